// The time-code panel's events: the input list, and the settings of one
// input, on a panel whose id base is 800.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/audio/audio_device_manager.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/io/midi_interface.h"
#include "oxel/singleton.h"
#include "oxel/show/show_data.h"
#include "oxel/show/time_code_parameters.h"
#include "oxel/show/ui/show_panels.h"
#include "platform/midi/midi_system.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show {
namespace {

// Ids handed to the panel are this number plus an offset. The bare offsets 71, 74, 79 and 85 in
// the window tests below therefore mean the items 871, 874, 879 and 885.
constexpr int base = 800;

// Each test starts with a built panel and one input, which has id 1 and is selected. The fixture
// owns the show data and the panel works on it through a plain pointer.
class time_code_events_test : public test_support::show_test {
 protected:
  // The base id has to be known before events are sent, so the panel is built before the first
  // input is added. A fatal failure here makes GoogleTest skip the test body, so tests may use
  // first without checking it.
  void SetUp() override {
    show_test::SetUp();
    data = std::make_unique<show_data>();
    panel.set_show_data(data.get());
    panel.build_oglui(base);
    first = panel.add_time_code_parameters();
    ASSERT_NE(first, nullptr);
  }
  // The panel is a member and lives on after data is reset. Its decoders are therefore dropped
  // while the inputs they belong to still exist, and the base fixture is taken down last.
  void TearDown() override {
    panel.clear_decoders();
    data.reset();
    show_test::TearDown();
  }
  // Events from the input list share one item id. What happened is told by event_type, and
  // caller_id tells which input's row it happened to, whether or not that input is selected.
  oglui::event list_event(int type, int caller) {
    oglui::event e(type, base + time_code_interface::list_offset);
    e.event_type = type;
    e.caller_id = caller;
    return e;
  }
  // Events from the settings name their input as decimal text in string_id, unlike list events,
  // which use caller_id. setting(midi_offset, 1) gives the id 800 + midi_offset and the string_id
  // "1".
  oglui::event setting(int offset, int input_id) {
    oglui::event e(0, base + offset);
    e.string_id = std::to_string(input_id);
    return e;
  }

  std::unique_ptr<show_data> data;
  time_code_interface panel;
  // Borrowed from the show data's list. A test that deletes input 1 must not use this pointer
  // afterwards.
  time_code_parameters* first = nullptr;
};

// Ids come from a counter in the list, not from the number of entries. Insertion reports false and
// changes nothing for a null pointer, an id already present, or an input whose id was left unset.
TEST(time_code_list_test, an_inserted_id_moves_the_next_id_past_it_and_clear_keeps_the_count) {
  time_code_list list;
  ASSERT_NE(list.create_time_code(), nullptr);
  ASSERT_NE(list.create_time_code(), nullptr);
  ASSERT_EQ(list.create_time_code()->id, 3);
  auto seven = std::make_shared<time_code_parameters>();
  seven->id = 7;
  EXPECT_TRUE(list.insert(seven));
  auto again = std::make_shared<time_code_parameters>();
  again->id = 7;
  EXPECT_FALSE(list.insert(again));
  auto negative = std::make_shared<time_code_parameters>();
  EXPECT_FALSE(list.insert(negative));
  EXPECT_FALSE(list.insert(nullptr));
  // Created ids run 1, 2, 3. Inserting id 7 moves the counter so that the next created input gets
  // 9 and not 8; the refused inserts after it have no further effect. The default name is built
  // from the same id.
  time_code_parameters* next = list.create_time_code();
  EXPECT_EQ(next->id, 9);
  EXPECT_EQ(next->name, "Time Code 9");
  // Clearing empties the map but leaves the counter alone, so the next input is 10. An id used
  // before the clear is not handed out again for a different input.
  list.clear();
  EXPECT_TRUE(list.time_codes.empty());
  EXPECT_EQ(list.create_time_code()->id, 10);
}

// SetUp already made input 1, so the first add gives two inputs and selects id 2. Each new input
// also gets its own decoder, stored under the same id.
TEST_F(time_code_events_test, adding_selects_the_new_input_and_only_a_local_add_starts_a_rename) {
  oglui::event add(0, base + time_code_interface::add_offset);
  EXPECT_TRUE(panel.oglui_callback(add));
  EXPECT_EQ(data->time_codes.time_codes.size(), 2u);
  EXPECT_EQ(panel.selected_id, 2);
  EXPECT_EQ(panel.decoders.count(2), 1u);
  EXPECT_EQ(panel.rename_starts, 1);
  // An add marked as a network event changes the show and the selection as a local one does, but
  // the rename count stays at 1, so no name edit opens for it.
  oglui::event replayed(0, base + time_code_interface::add_offset);
  replayed.network_event = true;
  EXPECT_TRUE(panel.oglui_callback(replayed));
  EXPECT_EQ(data->time_codes.time_codes.size(), 3u);
  EXPECT_EQ(panel.selected_id, 3);
  EXPECT_EQ(panel.rename_starts, 1);
}

TEST_F(time_code_events_test, the_list_selects_renames_and_deleting_the_last_input_leaves_a_new_one) {
  oglui::event add(0, base + time_code_interface::add_offset);
  // Marked as a network event so that the add does not begin a rename, which would mix with the
  // rename event sent below.
  add.network_event = true;
  ASSERT_TRUE(panel.oglui_callback(add));
  oglui::event select = list_event(oglui::event_type::selection_changed, 1);
  EXPECT_TRUE(panel.oglui_callback(select));
  EXPECT_EQ(panel.selected_id, 1);
  // Input 1 is selected at this point while the event names input 2, so the new name must follow
  // caller_id and not the selection.
  oglui::event rename = list_event(oglui::event_type::rename, 2);
  rename.s_value = "Stage Left";
  EXPECT_TRUE(panel.oglui_callback(rename));
  EXPECT_EQ(data->time_codes.find_time_code(2)->name, "Stage Left");

  // button_pressed on a list row deletes that row's input. The first event removes the selected
  // input 1. The second removes input 2, the last one left, and the panel puts a fresh input in
  // its place, so the list is not left empty.
  oglui::event remove_one = list_event(oglui::event_type::button_pressed, 1);
  EXPECT_TRUE(panel.oglui_callback(remove_one));
  oglui::event remove_two = list_event(oglui::event_type::button_pressed, 2);
  EXPECT_TRUE(panel.oglui_callback(remove_two));
  ASSERT_EQ(data->time_codes.time_codes.size(), 1u);
  const time_code_parameters& left = *data->time_codes.time_codes.begin()->second;
  EXPECT_EQ(left.id, 3);
  EXPECT_EQ(left.name, "Time Code 3");
  // Decoders follow the list: those of inputs 1 and 2 are gone, and the replacement has both a
  // decoder and the selection. Its id is 3 because the ids of deleted inputs are not used again.
  EXPECT_EQ(panel.decoders.size(), 1u);
  EXPECT_EQ(panel.decoders.count(3), 1u);
  EXPECT_EQ(panel.selected_id, 3);
}

// One table drives the settings whose fields are ints. A row holds the event to send, the field it
// should change, and the value expected there afterwards.
TEST_F(time_code_events_test, each_setting_reaches_the_input_of_its_string_id) {
  struct row {
    int offset;
    int i_value;
    // Only the samples row uses this. The sample count arrives as a double and loses its fraction
    // without rounding, so 2048.9 is stored as 2048.
    double d_value;
    bool b_value;
    // A pointer to member lets one loop check a different field of the same input for each row.
    int time_code_parameters::* field;
    int expected;
  };
  // Order matters, because the input is not reset between rows. Linear (0) comes after midi (1)
  // and os clock (2), and add (0) after subtract (1), so that reaching 0 is a real change. The
  // mode and operation rows send zeros and false: there the item's id alone decides the value.
  const row rows[] = {
      {time_code_interface::midi_offset, 0, 0.0, false, &time_code_parameters::mode, 1},
      {time_code_interface::os_clock_offset, 0, 0.0, false, &time_code_parameters::mode, 2},
      {time_code_interface::linear_offset, 0, 0.0, false, &time_code_parameters::mode, 0},
      {time_code_interface::device_offset, 3, 0.0, false, &time_code_parameters::device, 3},
      {time_code_interface::midi_device_offset, 2, 0.0, false, &time_code_parameters::midi, 2},
      {time_code_interface::channel_offset, 5, 0.0, false, &time_code_parameters::channel, 5},
      {time_code_interface::samples_offset, 0, 2048.9, false, &time_code_parameters::samples, 2048},
      {time_code_interface::fps_offset, 25000, 0.0, false, &time_code_parameters::fps, 25000},
      {time_code_interface::offset_subtract_offset, 0, 0.0, false, &time_code_parameters::offset_op, 1},
      {time_code_interface::offset_add_offset, 0, 0.0, false, &time_code_parameters::offset_op, 0},
  };
  for (const row& r : rows) {
    oglui::event e = setting(r.offset, first->id);
    e.i_value = r.i_value;
    e.d_value = r.d_value;
    e.b_value = r.b_value;
    EXPECT_TRUE(panel.oglui_callback(e)) << r.offset;
    EXPECT_EQ((*first).*(r.field), r.expected) << r.offset;
  }
  // enable is a bool, which the table's pointer to an int member cannot name, so it is checked
  // apart.
  oglui::event off = setting(time_code_interface::enable_offset, first->id);
  EXPECT_TRUE(panel.oglui_callback(off));
  EXPECT_FALSE(first->enable);

  // No such input, no number, or an id the panel does not know: not claimed.
  oglui::event unknown_input = setting(time_code_interface::midi_offset, 42);
  EXPECT_FALSE(panel.oglui_callback(unknown_input));
  oglui::event no_number = setting(time_code_interface::midi_offset, first->id);
  // Input 1 does exist, so this shows that the whole text must be a number; a leading digit is not
  // enough.
  no_number.string_id = "1x";
  EXPECT_FALSE(panel.oglui_callback(no_number));
  // The input id is valid here, so the refusal comes from the item offset alone.
  oglui::event other = setting(99, first->id);
  EXPECT_FALSE(panel.oglui_callback(other));
}

// The offset is kept in milliseconds. 01:02:03:15 is 3723 seconds and 15 frames; at 30 frames a
// second 15 frames are 500 ms, which gives 3723500.
TEST_F(time_code_events_test, the_offset_field_takes_a_time_code_and_keeps_the_offset_for_anything_else) {
  oglui::event typed = setting(time_code_interface::offset_text_offset, first->id);
  typed.s_value = "01:02:03:15";
  EXPECT_TRUE(panel.oglui_callback(typed));
  EXPECT_EQ(first->offset, 3723500);
  // Text that is empty, not a number, or signed leaves the earlier offset in place. The event is
  // still claimed, so a true result means the item belongs to the panel, not that the value was
  // accepted.
  for (const char* text : {"", "abc", "+00:00:01:00", "-5"}) {
    oglui::event bad = setting(time_code_interface::offset_text_offset, first->id);
    bad.s_value = text;
    EXPECT_TRUE(panel.oglui_callback(bad)) << text;
    EXPECT_EQ(first->offset, 3723500) << text;
  }
}

TEST_F(time_code_events_test, a_panel_not_built_claims_nothing_and_the_view_toggle_switches) {
  // This second panel works on the same show data but build_oglui was not called on it, so it has
  // no base to match ids against. The input count staying at 1 proves that the refused add did not
  // reach the show.
  time_code_interface unbuilt;
  unbuilt.set_show_data(data.get());
  oglui::event add(0, base + time_code_interface::add_offset);
  EXPECT_FALSE(unbuilt.oglui_callback(add));
  EXPECT_EQ(data->time_codes.time_codes.size(), 1u);
  // The event carries no wanted state: each one flips compact_view, so sending the same event
  // twice returns to the full view.
  oglui::event toggle(0, base + time_code_interface::toggle_view_offset);
  EXPECT_TRUE(panel.oglui_callback(toggle));
  EXPECT_TRUE(panel.compact_view);
  EXPECT_TRUE(panel.oglui_callback(toggle));
  EXPECT_FALSE(panel.compact_view);
}

// The window under the toolkit: built hidden, shown by the menu's path.
class time_code_window_test : public time_code_events_test {
 protected:
  void SetUp() override {
    // The toolkit has to exist before the base SetUp calls build_oglui, so that the panel has
    // somewhere to put its window.
    singleton<oglui::oglui_interface>::get_instance();
    time_code_events_test::SetUp();
  }
  // The reverse of SetUp: the window goes first, while both the toolkit and the show data are
  // alive, and the toolkit goes last.
  void TearDown() override {
    panel.remove_window();
    time_code_events_test::TearDown();
    singleton<oglui::oglui_interface>::destroy_instance();
  }
  // Takes an offset, not a full id, so item(74) looks for 874 among the items of the window.
  oglui::item* item(int offset) {
    return dynamic_cast<oglui::container*>(panel.window)->find_item(base + offset, oglui::type_any);
  }
  // A failed assertion in a helper returns from the helper only; the calling test carries on with
  // its next line.
  void send(int offset, int input) {
    oglui::event e = setting(offset, input);
    ASSERT_TRUE(panel.oglui_callback(e));
  }
};

// Of the two parameter boxes, 74 shows in linear mode and 79 in midi mode. In system clock mode
// both are hidden.
TEST_F(time_code_window_test, the_mode_picks_the_parameter_box_and_the_offset_reads_as_a_code) {
  ASSERT_NE(panel.window, nullptr);
  EXPECT_FALSE(panel.is_oglui_displayed());
  panel.show_panel(true);
  panel.update_oglui();
  EXPECT_TRUE(item(74)->is_visible());
  EXPECT_FALSE(item(79)->is_visible());
  // Device -1: no channels to choose.
  EXPECT_EQ(dynamic_cast<oglui::combo*>(item(time_code_interface::channel_offset))->get_item_count(), 0);
  // No update_oglui call follows, so the callback itself must refresh the boxes and the toggles.
  send(time_code_interface::midi_offset, first->id);
  EXPECT_FALSE(item(74)->is_visible());
  EXPECT_TRUE(item(79)->is_visible());
  EXPECT_TRUE(dynamic_cast<oglui::toggle*>(item(time_code_interface::midi_offset))->get_value());
  EXPECT_FALSE(dynamic_cast<oglui::toggle*>(item(time_code_interface::linear_offset))->get_value());
  send(time_code_interface::os_clock_offset, first->id);
  EXPECT_FALSE(item(74)->is_visible());
  EXPECT_FALSE(item(79)->is_visible());
  // Written straight to the input and not sent as an event, so the panel must be updated before
  // the label can change. 500 ms at 30 frames a second read as frame 15.
  first->offset = 3723500;
  panel.update_oglui();
  EXPECT_EQ(item(time_code_interface::offset_text_offset)->get_label(), "01:02:03:15");
  EXPECT_EQ(item(85)->get_label(), "Time Code 1");
  // Every item names the selected input.
  EXPECT_EQ(item(time_code_interface::fps_offset)->get_string_id(), "1");
}

// Rows count from 0 while ids start at 1, so the newly added and selected input 2 sits at row
// index 1. The settings then carry the string id "2", which sends their events to that input.
TEST_F(time_code_window_test, the_list_shows_every_input_and_the_view_toggle_keeps_only_the_display) {
  panel.show_panel(true);
  oglui::event add(0, base + time_code_interface::add_offset);
  ASSERT_TRUE(panel.oglui_callback(add));
  auto* rows = dynamic_cast<oglui::list*>(item(time_code_interface::list_offset));
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->get_row_count(), 2);
  EXPECT_EQ(rows->get_list_item(1)->get_label(), "Time Code 2");
  EXPECT_EQ(rows->get_selected_index(), 1);
  EXPECT_EQ(item(time_code_interface::enable_offset)->get_string_id(), "2");
  oglui::event toggle(0, base + time_code_interface::toggle_view_offset);
  ASSERT_TRUE(panel.oglui_callback(toggle));
  // In the compact view the name item 85 is no longer displayed, while the preview item 71 stays.
  EXPECT_FALSE(item(85)->is_displayed());
  EXPECT_TRUE(item(71)->is_displayed());
  ASSERT_TRUE(panel.oglui_callback(toggle));
  EXPECT_TRUE(item(85)->is_displayed());
}

// The entries of a combo as "name=id", the selected one marked with "*".
std::vector<std::string> entries(const oglui::combo& combo) {
  // An empty combo gives an empty vector. If the selected index matches no row, no entry gets the
  // mark.
  std::vector<std::string> out;
  for (int i = 0; i < combo.get_item_count(); ++i)
    out.push_back((i == combo.get_selected_index() ? "*" : "") + combo.get_item(i)->name + "=" +
                  std::to_string(combo.get_item(i)->id));
  return out;
}

TEST_F(time_code_window_test, the_device_combos_list_the_audio_device_its_channels_and_the_midi_inputs) {
  audio::audio_device_manager& audio = *singleton<audio::audio_device_manager>::get_instance();
  io::midi_interface& midi = *singleton<io::midi_interface>::get_instance();
  // Both managers are singletons that outlive the test. The destructor puts them back even when an
  // ASSERT returns early.
  struct restore {
    audio::audio_device_manager& audio;
    io::midi_interface& midi;
    ~restore() {
      audio.stop_device();
      audio.set_output_channel_count(2);
      audio.set_device_id_text("");
      midi.set_system(nullptr);
    }
  } restored{audio, midi};
  audio.set_output_channel_count(8);
  audio.start_device(48000, 256);
  first->device = 0;
  panel.show_panel(true);
  auto* devices = dynamic_cast<oglui::combo*>(item(time_code_interface::device_offset));
  auto* channels = dynamic_cast<oglui::combo*>(item(time_code_interface::channel_offset));
  ASSERT_NE(devices, nullptr);
  ASSERT_NE(channels, nullptr);
  struct id_case {
    const char* id_text;
    const char* entry;
  };
  // The number in front of a device name counts from 1, while the entry's id is the index from 0.
  // The id text "Out 1-8" is appended to the name; an empty text and "Master Volume" leave the
  // plain name.
  for (const id_case c : {id_case{"", "*1- Simulated audio device=0"}, id_case{"Out 1-8", "*1- Simulated audio device - Out 1-8=0"},
                          id_case{"Master Volume", "*1- Simulated audio device=0"}}) {
    // Adds the id text to a failure message, since the cases share the same check.
    SCOPED_TRACE(c.id_text);
    audio.set_device_id_text(c.id_text);
    panel.update_oglui();
    EXPECT_EQ(entries(*devices), (std::vector<std::string>{c.entry}));
  }
  // A fresh input's channel 1 is the second entry; the device has eight.
  EXPECT_EQ(entries(*channels),
            (std::vector<std::string>{"Channel 1=0", "*Channel 2=1", "Channel 3=2", "Channel 4=3", "Channel 5=4",
                                      "Channel 6=5", "Channel 7=6", "Channel 8=7"}));
  // A device index past the list has no channels.
  first->device = 1;
  // The list holds one device, at index 0, so index 1 matches nothing and the eight channels
  // listed before must be cleared.
  panel.update_oglui();
  EXPECT_EQ(channels->get_item_count(), 0);

  midi.set_system(std::make_unique<platform::midi::simulated_system>(std::vector<std::string>{"MTC In", "Keys"}));
  send(time_code_interface::midi_offset, first->id);
  // The stored value is the index from 0, so 1 marks the entry shown as "2- Keys".
  first->midi = 1;
  panel.update_oglui();
  auto* inputs = dynamic_cast<oglui::combo*>(item(time_code_interface::midi_device_offset));
  ASSERT_NE(inputs, nullptr);
  EXPECT_EQ(entries(*inputs), (std::vector<std::string>{"1- MTC In=0", "*2- Keys=1"}));
}

}  // namespace
}  // namespace oxel::show
