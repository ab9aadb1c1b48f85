// The host of the I/O modules: the ".io" record (one section per module in
// offset order, read in any order, sections of no reader kept as they
// stand), the "I/O Manager" pages and the routing of events and requests.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/io_module.h"
#include "oxel/io/io_module_interface.h"
#include "oxel/io/kalvex/ostrel_io_module.h"
#include "oxel/io/kalvex/ostrel_manager.h"
#include "oxel/log_level.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/singleton.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::io {
namespace {

using kalvex::ostrel_manager;

// A module with a one-value record "<value> v </value>" (or none when
// `has_reader` is false), that keeps what the host asks of it.
class value_module : public io_module {
 public:
  // Without a `calls` list, update() and post_update() leave no trace; several modules may share
  // one list to show their order.
  value_module(int type, bool has_reader, std::vector<std::string>* calls = nullptr)
      : type_(type), has_reader_(has_reader), calls_(calls) {}
  int get_type() const override { return type_; }
  void set_enabled(bool on) override { active = on; }
  bool is_enabled() const override { return active; }
  void update() override {
    if (calls_ != nullptr) calls_->push_back(get_name());
  }
  // The prefix keeps the two passes apart in the shared list.
  void post_update() override {
    if (calls_ != nullptr) calls_->push_back("post " + get_name());
  }
  void reset() override { value = "reset"; }
  void on_ui_event(const oglui::event& e) override { events.push_back(e.id); }
  // Keeps the id the host passes, not the one in the event, so tests can see what the host
  // subtracted.
  void on_mouse_event(const oglui::mouse_event&, int relative_id) override { pointer_ids.push_back(relative_id); }
  // Reads three tokens split at white space: from "<value> 9 </value>" the value becomes "9", so a
  // test value must not contain blanks. Without a reader the stream is left untouched, and the
  // host then has to keep the section's text itself.
  std::istream& read_xml(std::istream& in) override {
    if (!has_reader_) return in;
    std::string token;
    in >> token >> value >> token;
    return in;
  }
  // Writes nothing without a reader, so whatever stands in such a module's section came from the
  // host.
  std::ostream& write_xml(std::ostream& out) override {
    if (has_reader_) out << "<value> " << value << " </value>";
    return out;
  }
  std::string value = "none";
  bool active = true;
  std::vector<int> events;
  std::vector<int> pointer_ids;

 private:
  int type_;
  bool has_reader_;
  std::vector<std::string>* calls_;
};

// The exact layout the host writes, line ends included, since tests compare whole texts. An empty
// body gives "\n<MIDI>\n\n</MIDI>\n".
std::string section(const std::string& tag, const std::string& body) {
  return "\n<" + tag + ">\n" + body + "\n</" + tag + ">\n";
}

std::string record(const std::string& sections) {
  return "\n<io_module_interface>\n" + sections + "\n</io_module_interface>\n";
}

class io_module_file : public ::testing::Test {
 protected:
  // Registered out of offset order on purpose: the order 2000, 9000, 15000 in the written record
  // must then come from the host.
  void SetUp() override {
    host.register_module(9000, &router);
    host.register_module(2000, &midi);
    host.register_module(15000, &beacons);
  }
  // Both managers are process-wide. Destroying them keeps one test's code length or mappings from
  // reaching the next.
  void TearDown() override {
    singleton<ostrel_manager>::destroy_instance();
    singleton<mapping::mapping_manager>::destroy_instance();
  }
  std::string written() const {
    std::ostringstream out;
    host.write_xml(out);
    return out.str();
  }
  void read(const std::string& text) {
    std::istringstream in(text);
    host.read_xml(in);
  }
  // The beacon module's section holds the values of this shared manager, so tests set and check
  // them here and not on the module.
  ostrel_manager& settings() { return *singleton<ostrel_manager>::get_instance(); }

  io_module_interface host;
  // The type decides the section's tag: 4 is written as Matrix_Switcher and 18, below, as MIDI.
  value_module router{4, true};
  value_module midi{18, false};
  kalvex::ostrel_io_module beacons{false};
};

// Ends with a line end of its own, and section() adds another, so a blank line stands before
// </Ostrels>. The 12 and 40 match what the golden test sets in the manager.
const std::string beacon_body =
    "<ostrel_mgr>\n<lt_code_length>\n12\n</lt_code_length>\n<lt_decoding_window>\n40\n</lt_decoding_window>\n"
    "</ostrel_mgr>\n";

TEST_F(io_module_file, sections_are_written_in_offset_order_and_read_back_in_any_order) {
  router.value = "7";
  settings().set_lt_code_length(12);
  settings().set_lt_decoding_window(40);
  // Offsets 2000, 9000, 15000 in that order. The MIDI module writes nothing, yet its empty section
  // is there.
  const std::string golden =
      record(section("MIDI", "") + section("Matrix_Switcher", "<value> 7 </value>") + section("Ostrels", beacon_body));
  EXPECT_EQ(written(), golden);

  // Changed after writing, so the values expected below can only come from the record.
  router.value = "1";
  settings().set_lt_code_length(10);
  // The sections stand in the reverse of their offset order, and the MIDI one is left out.
  read(record(section("Ostrels", beacon_body) + section("Matrix_Switcher", "<value> 9 </value>")));
  EXPECT_EQ(router.value, "9");
  EXPECT_EQ(settings().get_lt_code_length(), 12);
  EXPECT_EQ(settings().get_lt_decoding_window(), 40);

  // A record without a module's section leaves that module as it is; a
  // section of no registered module is skipped.
  read(record(section("Projector_Devices", "<value> 3 </value>")));
  EXPECT_EQ(router.value, "9");
  // Not a record: nothing is read and the stream is where it was.
  std::istringstream other("<show>\n</show>\n");
  host.read_xml(other);
  EXPECT_EQ(other.tellg(), 0);
}

TEST_F(io_module_file, a_module_without_a_reader_gets_its_section_back_byte_for_byte) {
  // Attributes, double blanks, indentation and trailing blank lines: details that parsing and
  // writing again would lose, so only a verbatim copy passes.
  const std::string later = "\n<midi_interface version=\"3\">\n  <port> A  B </port>\n</midi_interface>\n\n";
  read(record(section("MIDI", later) + section("Matrix_Switcher", "<value> 5 </value>")));
  const std::string text = written();
  EXPECT_NE(text.find("\n<MIDI>\n" + later + "\n</MIDI>\n"), std::string::npos) << text;
  // Read and written again, still the same.
  read(text);
  // Compares the whole record, so a line end gained or lost at either edge of the kept text would
  // show.
  EXPECT_EQ(written(), text);
  // A new project drops the kept text; the module's state is reset.
  host.reset_all();
  EXPECT_EQ(router.value, "reset");
  // The section itself remains with an empty body; only the kept text is gone.
  EXPECT_NE(written().find(section("MIDI", "")), std::string::npos);
  // A section cut short keeps nothing.
  read("\n<io_module_interface>\n<MIDI>\n<midi_interface>\n");
  EXPECT_NE(written().find(section("MIDI", "")), std::string::npos);
}

TEST_F(io_module_file, older_sections_reach_the_mappings_and_the_renamed_module) {
  // Type 19 has the tag Network_Protocol. The record below uses the older UDP_Protocol, which must
  // lead to the same module.
  value_module protocol(19, true);
  host.register_module(13000, &protocol);
  const std::string mappings =
      "<I/O_Mapping>\n<mapping_manager>\n<next_generate_mapping_data_id>\n41\n</next_generate_mapping_data_id>\n"
      "</mapping_manager>\n</I/O_Mapping>\n";
  // Both older sections come before Matrix_Switcher, so the router gets its 8 only if each of them
  // was consumed exactly to its end.
  read(record(mappings + "<UDP_Protocol>\n<value> udp </value>\n</UDP_Protocol>\n" +
              section("Matrix_Switcher", "<value> 8 </value>")));
  EXPECT_EQ(protocol.value, "udp");
  EXPECT_EQ(router.value, "8") << "the sections after them are read";
  EXPECT_TRUE(singleton<mapping::mapping_manager>::get_instance()->are_mappings_changed()) << "the mappings were read";
  const std::string text = written();
  EXPECT_EQ(text.find("I/O_Mapping"), std::string::npos) << "never written";
  // What was read under the older tag is saved under the present one.
  EXPECT_NE(text.find(section("Network_Protocol", "<value> udp </value>")), std::string::npos);

  // Without a "Network Protocol" module the older section is skipped.
  io_module_interface other;
  // This host knows only the router. The 6 must not end up there, and `protocol`, unknown to this
  // host, keeps "udp".
  other.register_module(9000, &router);
  std::istringstream in(record("<UDP_Protocol>\n<value> 6 </value>\n</UDP_Protocol>\n" +
                               section("Matrix_Switcher", "<value> 4 </value>")));
  other.read_xml(in);
  EXPECT_EQ(router.value, "4");
  EXPECT_EQ(protocol.value, "udp");
}

// A section without its closing tag is kept up to the next one and goes
// back the same, save after save: no line end is added at each round.
TEST_F(io_module_file, a_section_kept_without_its_closing_tag_is_written_back_unchanged_save_after_save) {
  // The kept text runs on to the record's closing tag, so the line ends before that tag are part
  // of the question: once with one extra, once with three.
  for (const std::string& after : {std::string("\n"), std::string("\n\n\n")}) {
    read(record(section("Matrix_Switcher", "<value> 2 </value>") + "\n<Ostrels>\n" + beacon_body + after));
    // Each round is compared with this first save, not with the one before it, so even slow growth
    // would be seen.
    const std::string first = written();
    EXPECT_NE(first.find("\n<Ostrels>\n" + beacon_body), std::string::npos) << first;
    std::string text = first;
    for (int round = 1; round <= 3; ++round) {
      // A new capture in each round. The closing tag is still absent from the saved text, so every
      // load reports it again, exactly once.
      test::log_capture log;
      read(text);
      EXPECT_EQ(log.count(ERROR, "<Ostrels> could not be read (no closing tag"), 1) << round;
      text = written();
      EXPECT_EQ(text, first) << "round " << round;
    }
  }
}

TEST_F(io_module_file, files_are_loaded_and_saved_and_a_missing_one_changes_nothing) {
  test::temp_folder folder;
  router.value = "3";
  ASSERT_TRUE(host.save(folder.file("show.io")));
  // Moved away from the saved 3, so only a real load can bring it back.
  router.value = "0";
  ASSERT_TRUE(host.load(folder.file("show.io")));
  EXPECT_EQ(router.value, "3");

  // The folder "none" does not exist. Opening a file does not create folders, so saving fails just
  // as loading does.
  const std::string missing = folder.file("none/show.io");
  // The message is expected on stderr, so a log capture alone would not do here.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(host.load(missing));
  EXPECT_FALSE(host.save(missing));
  const std::string errors = testing::internal::GetCapturedStderr();
  // Loading and saving report the same text, hence the message twice.
  EXPECT_EQ(errors, "error: \nunable to find file : " + missing + "\nerror: \nunable to find file : " + missing + "\n");
  EXPECT_EQ(router.value, "3");
}

TEST(io_module_host, modules_step_in_offset_order_and_events_reach_the_block_that_holds_them) {
  std::vector<std::string> calls;
  value_module midi(18, false, &calls), inputs(2, false, &calls), joystick(20, false, &calls);
  io_module_interface host;
  // Registered from the highest offset down, so the order of the calls and pages below must come
  // from sorting.
  host.register_module(19000, &joystick);
  host.register_module(5000, &inputs);
  host.register_module(2000, &midi);
  host.register_module(3000, &midi);  // registered already: kept where it is
  // A null module must leave no entry: the steps below would call through it, and the panel would
  // get a fourth tab.
  host.register_module(4000, nullptr);
  host.update();
  host.post_update_modules();
  // MIDI appears once in each pass although it was registered twice, and every update comes before
  // the first post-update.
  EXPECT_EQ(calls, (std::vector<std::string>{"MIDI", "Input Devices", "DirectInput", "post MIDI", "post Input Devices",
                                             "post DirectInput"}));

  // Widget ids are this base plus the module's offset plus an id within its block, so base + 5001
  // is id 1 of "Input Devices".
  const int base = 10147000;
  host.on_ui_event(oglui::event(0, base + 5001));
  EXPECT_TRUE(inputs.events.empty()) << "no panel yet";
  oglui::widget parent("parent", 1, true, true, false);
  // The base is first handed to the host here; before this the host has no panel and passes no
  // events on.
  host.build_ui(base, 6, &parent);
  ASSERT_NE(host.get_panel(), nullptr);
  EXPECT_EQ(host.get_panel()->get_label(), "I/O Manager");
  EXPECT_EQ(host.get_panel()->get_position().y(), 32) << "several pages under a parent";
  ASSERT_EQ(host.get_panel()->get_tab_count(), 3);
  // A page's id is base plus offset. Page 1 is the module at 5000, though it was registered second
  // of the three and MIDI last.
  EXPECT_EQ(host.get_panel()->get_tab(1)->get_id(), base + 5000);
  EXPECT_EQ(host.get_panel()->get_tab(1)->get_label(), "Input Devices");
  // Header: 18-pixel title bar and resize grip, the tab bar right under the
  // title bar; the layout value is the page grid's width in tabs.
  oglui::tab_widget& panel = *host.get_panel();
  EXPECT_EQ(panel.get_bar_size().y(), 18);
  EXPECT_EQ(panel.get_resize_grip_size(), oglui::vector2i(18, 18));
  EXPECT_EQ(panel.get_tab_bar_mode(), 1);
  EXPECT_EQ(panel.get_list_width_in_rows(), 6);
  // The bar position and list width below are checked after a layout pass.
  panel.update_layout();
  ASSERT_NE(panel.get_tab_bar(), nullptr);
  EXPECT_EQ(panel.get_tab_bar()->get_position().y(), 18 + 2);
  ASSERT_NE(panel.get_tab_row(2), nullptr);
  // Six item widths plus 20 pixels, although there are only three tabs: the width follows the
  // layout value, not the number of pages.
  EXPECT_EQ(panel.get_tab_list()->get_width(), 6 * panel.get_tab_list()->get_items_size().x() + 20)
      << "six tabs wide";
  struct route {
    int id;
    const value_module* to;
  };
  // A block covers 1000 ids, so 2999 and 19999 are the last ones of theirs, while 1999 and 20000
  // lie just outside. 4500 falls where the null module was offered and reaches nobody.
  for (const route& r : {route{base + 5001, &inputs}, route{base + 4500, nullptr}, route{base + 1999, nullptr},
                         route{base + 2999, &midi}, route{base + 19999, &joystick}, route{base + 20000, nullptr}}) {
    // Events pile up over the rows, so growth is measured. The total over all modules shows that
    // no second module got the event too.
    const std::size_t before = r.to != nullptr ? r.to->events.size() : 0;
    const std::size_t all = midi.events.size() + inputs.events.size() + joystick.events.size();
    host.on_ui_event(oglui::event(0, r.id));
    EXPECT_EQ(midi.events.size() + inputs.events.size() + joystick.events.size(), all + (r.to != nullptr ? 1 : 0))
        << r.id;
    if (r.to != nullptr) { EXPECT_EQ(r.to->events.size(), before + 1) << r.id; }
  }
  const test::log_capture log;
  const test::expect_assertions second_panel;
  oglui::tab_widget* first = host.get_panel();
  // Building twice is a caller's error: it raises an assertion and an error line, and the first
  // panel stays in place.
  host.build_ui(base, 6, &parent);
  EXPECT_EQ(host.get_panel(), first);
  EXPECT_EQ(log.count(ERROR, "io_modules_root_w_ == 0"), 1);
}

TEST(io_module_host, pointer_events_reach_the_first_block_that_holds_them_with_the_host_relative_id) {
  value_module first(18, false), second(2, false), third(20, false), overlapping(17, false);
  const int base = 10147000;
  oglui::mouse_event e;
  struct route {
    int relative_id;
    value_module* to;
  };
  {
    // A host of its own in an inner scope, gone before the overlapping layout is set up with
    // another.
    io_module_interface host;
    host.register_module(0, &first);
    host.register_module(1000, &second);
    e.item_id = base + 10;
    host.on_mouse_event(e);
    EXPECT_TRUE(first.pointer_ids.empty()) << "no panel yet";
    oglui::widget parent("parent", 1, true, true, false);
    host.build_ui(base, 6, &parent);
    // Modules at 0 and 1000 only: 2999 lies in no block, nor do ids below the base.
    for (const route& r : {route{10, &first}, route{1999, &second}, route{2999, nullptr}, route{-1, nullptr}}) {
      // Emptied for each row, so the whole list can be compared: one id for the expected module,
      // none for the other.
      first.pointer_ids.clear();
      second.pointer_ids.clear();
      e.item_id = base + r.relative_id;
      host.on_mouse_event(e);
      // The id delivered is relative to the host's base, not to the module: the module at 1000
      // sees 1999, not 999.
      for (value_module* m : {&first, &second})
        EXPECT_EQ(m->pointer_ids, m == r.to ? std::vector<int>{r.relative_id} : std::vector<int>{}) << r.relative_id;
    }
  }
  first.pointer_ids.clear();
  io_module_interface host;
  // This block covers 2000 to 2999 and the next one 2500 to 3499, so 500 ids belong to both.
  host.register_module(2000, &third);
  host.register_module(2500, &overlapping);
  oglui::widget parent("parent", 1, true, true, false);
  host.build_ui(base, 6, &parent);
  // 2999 goes to the module at 2000 unreduced by its offset; in the overlap
  // (2500 to 2999) the lower offset wins, past it the upper block takes over.
  for (const route& r : {route{2999, &third}, route{2600, &third}, route{3000, &overlapping},
                         route{3499, &overlapping}, route{3500, nullptr}}) {
    third.pointer_ids.clear();
    overlapping.pointer_ids.clear();
    e.item_id = base + r.relative_id;
    host.on_mouse_event(e);
    for (value_module* m : {&third, &overlapping})
      EXPECT_EQ(m->pointer_ids, m == r.to ? std::vector<int>{r.relative_id} : std::vector<int>{}) << r.relative_id;
  }
}

TEST(io_module_host, the_panel_is_shown_and_hidden_through_its_visibility) {
  io_module_interface host;
  // Must be harmless without a panel, and the request is not reported as displayed.
  host.show_panel(true);
  EXPECT_FALSE(host.is_displayed()) << "nothing before the panel is built";
  oglui::widget parent("parent", 1, true, true, false);
  host.build_ui(10147000, 6, &parent);
  // Hidden first and then shown, so the result does not depend on the state in which a panel is
  // built.
  host.show_panel(false);
  EXPECT_FALSE(host.is_displayed());
  host.show_panel(true);
  EXPECT_TRUE(host.is_displayed());
}

TEST(io_module_host, requests_and_the_active_switch_refresh_the_right_pages) {
  // In offset order these become pages 0, 1 and 2; the page descriptions below are looked up by
  // that index.
  value_module midi(18, false), inputs(2, false), morvane(1, false);
  io_module_interface host;
  host.register_module(2000, &midi);
  host.register_module(5000, &inputs);
  host.register_module(6000, &morvane);
  oglui::widget parent("parent", 1, true, true, false);
  host.build_ui(10147000, 6, &parent);

  io_module_request request;
  request.command = 1;
  // The bits stand for module types, not offsets or pages. None of the three modules has type 20.
  request.module_types.set_bit_value(20, true);
  inputs.callback(request);
  EXPECT_FALSE(midi.is_ui_update_requested() || inputs.is_ui_update_requested()) << "bit 20 names no module";
  request.module_types.set_bit_value(2, true);
  // Sent through one module and meant for another: the MIDI module asks, and only the module of
  // type 2 is marked. Bit 20 is still set and does no harm.
  midi.callback(request);
  EXPECT_TRUE(inputs.is_ui_update_requested());
  EXPECT_FALSE(midi.is_ui_update_requested());

  // Unchanged answers refresh nothing; a module switched off shows the inactive text.
  const test::log_capture log;
  const test::expect_assertions no_warning_icon;
  // The modules start out active, so this changes no answer and the page keeps its empty
  // description.
  host.set_enabled_all(true);
  EXPECT_EQ(host.get_panel()->get_page_description(0), "");
  host.set_enabled_all(false);
  EXPECT_FALSE(midi.active);
  // Type 1 is left out of the common switch, which is also why page 2 keeps its empty description
  // below.
  EXPECT_TRUE(morvane.active) << "type 1 is never switched";
  EXPECT_EQ(host.get_panel()->get_page_description(0), io_module_interface::inactive_page_text);
  EXPECT_EQ(host.get_panel()->get_page_description(2), "");
  // The inactive text comes with a warning icon. It is asked for on the pages of the two modules
  // switched off, and not on the third.
  EXPECT_EQ(log.count(ERROR, "skin_warning_14 not present"), 2) << "no skin here: one per inactive page";
  // Kind 2 asks for the same refresh.
  midi.active = true;
  request.command = 2;
  inputs.callback(request);
  // The request still names only types 20 and 2, yet the page of type 18 is brought up to date as
  // well.
  EXPECT_EQ(host.get_panel()->get_page_description(0), "");
  // The input module is still off, so the refresh must leave its text standing.
  EXPECT_EQ(host.get_panel()->get_page_description(1), io_module_interface::inactive_page_text);
}

}  // namespace
}  // namespace oxel::io
