/*
 * Writes small widgets as text records, reads them back into other widgets, and feeds in damaged
 * records. A record wraps the base item's record in a tag of its own, followed by the fields the
 * widget adds; some kinds write the base record alone. The expected texts are therefore put
 * together from base_of and the widget's own part. A reader takes exactly its own element from the
 * stream, which the tests verify by looking at the token that follows.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oglui_test_support.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/button_variants.h"
#include "oxel/gl/ui/oglui/check_box.h"
#include "oxel/gl/ui/oglui/custom_item.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/icon.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

using test::oglui_fixture;
using test::ui;

using widget_records = oglui_fixture;

// The call is virtual, so this gives the full record of the actual widget type.
std::string written(const item& it) {
  std::ostringstream out;
  it.write(out);
  return out.str();
}

std::string base_of(const item& it) {
  std::ostringstream out;
  // The qualified name bypasses the override and writes just the base part, even for a button or
  // an icon.
  it.item::write(out);
  return out.str();
}

TEST_F(widget_records, button_record_nests_the_base_record_and_reads_back_into_a_fresh_button) {
  button source("Start", 4);
  source.set_string_id("show.start");
  source.set_action_on_mouse_down(true);
  const std::string text = written(source);
  EXPECT_EQ(text, "<button>\n<button_item> " + base_of(source) +
                      " </button_item> <action_on_mouse_down> 1 </action_on_mouse_down> "
                      "<send_event_on_button_hold> 0 </send_event_on_button_hold> </button>\n");

  button copy("Other", 1);
  // Set to the opposite of what the record holds, so that the false found afterwards must have
  // been read and is not merely the default.
  copy.set_send_event_on_button_hold(true);
  std::istringstream in(text + "next");
  copy.read(in);
  EXPECT_EQ(copy.get_label(), "Start");
  EXPECT_EQ(copy.get_id(), 4);
  EXPECT_EQ(copy.get_string_id(), "show.start");
  EXPECT_TRUE(copy.is_action_on_mouse_down());
  EXPECT_FALSE(copy.is_send_event_on_button_hold());
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "next") << "the reader stops after </button>";
  // Writing the copy again must give the same text, which also covers written fields that have no
  // check of their own above.
  EXPECT_EQ(written(copy), text);
}

TEST_F(widget_records, button_reads_an_older_bare_base_record_and_leaves_other_records_alone) {
  button old("Old", 6);
  // A base record without the surrounding button tag is accepted too. It carries no button fields,
  // so those are left as they were.
  std::istringstream bare(base_of(old));
  button copy("New", 1);
  copy.set_action_on_mouse_down(true);
  copy.read(bare);
  EXPECT_EQ(copy.get_label(), "Old");
  EXPECT_TRUE(copy.is_action_on_mouse_down()) << "its own members keep their values";

  for (item* reader : std::vector<item*>{&copy, new toggle("t", 2, false), new line("l", 3), new icon("i", 4)}) {
    // No reader in the list owns this tag, so each must leave it as the next token in the stream.
    std::istringstream other("<label>\n<label_item> </label_item> </label>\n");
    reader->read(other);
    std::string first;
    other >> first;
    EXPECT_EQ(first, "<label>") << reader->get_type();
    // The first entry is a local object, and the other three were created with new for this loop.
    if (reader != &copy) delete reader;
  }
}

TEST_F(widget_records, toggle_record_sets_the_state_without_posting_anything) {
  std::vector<event> events;
  ui().set_event_callback([&events](event& e) {
    events.push_back(e);
    return true;
  });
  toggle source("Mute", 11, true);
  source.set_editable(true);
  const std::string text = written(source);
  // The search text begins at the end of the nested base record, which ties the toggle's own
  // fields to their place and order after it.
  EXPECT_NE(text.find(" </toggle_item> <value> 1 </value> <action_on_mouse_down> 0 </action_on_mouse_down> "
                      "<editable> 1 </editable> </toggle>\n"),
            std::string::npos)
      << text;
  toggle copy("x", 1, false);
  std::istringstream in(text);
  copy.read(in);
  // Events are delivered before the list is checked; otherwise one that was still queued would go
  // unnoticed.
  ui().deliver_events();
  EXPECT_TRUE(copy.get_value());
  EXPECT_TRUE(copy.is_editable());
  EXPECT_EQ(copy.get_label(), "Mute");
  EXPECT_TRUE(events.empty());
}

TEST_F(widget_records, line_and_icon_records_read_back_and_the_line_keeps_its_cursor) {
  line source("split", 5);
  source.set_vertical(true);
  source.set_manipulable(true);
  source.set_line_width(2.5f);
  line copy("x", 1);
  std::istringstream in(written(source));
  copy.read(in);
  EXPECT_TRUE(copy.is_vertical());
  EXPECT_TRUE(copy.is_manipulable());
  EXPECT_FLOAT_EQ(copy.get_line_width(), 2.5f);
  EXPECT_EQ(copy.get_cursor(), cursor_arrow) << "reading stores the values only";

  icon picture("logo", 8);
  // An icon adds no fields, so its record is the base record inside the two pairs of tags.
  EXPECT_EQ(written(picture), "<icon>\n<icon_item> " + base_of(picture) + " </icon_item> </icon>\n");
  icon icon_copy("x", 1);
  std::istringstream icon_in(written(picture));
  icon_copy.read(icon_in);
  EXPECT_EQ(icon_copy.get_label(), "logo");
}

TEST_F(widget_records, check_box_custom_item_and_button_variants_keep_the_plain_or_button_record) {
  check_box box("Loop", 3, true);
  // The box is checked, yet its record equals the plain base record, so the state is lost when it
  // is saved and read back.
  EXPECT_EQ(written(box), base_of(box)) << "the state is not saved";
  custom_item custom("plot", 4);
  EXPECT_EQ(written(custom), base_of(custom));
  expand_button expand;
  // The expand button is tested by its opening tag alone: it is saved as a button and has no tag
  // of its own.
  EXPECT_EQ(written(expand).rfind("<button>\n", 0), 0u);
}

// A damaged toggle record with what must be left after reading it. The toggle starts with both
// flags false, so a true afterwards was taken from the record.
struct broken_case {
  const char* name;
  std::string record;
  std::string reported;  // the text logged
  int level;             // at this level
  bool value;            // the toggle's state afterwards
  bool editable;         // the field after the broken one was still read
};

void PrintTo(const broken_case& c, std::ostream* os) { *os << c.name; }

class broken_toggle_record : public oglui_fixture, public ::testing::WithParamInterface<broken_case> {};

TEST_P(broken_toggle_record, is_reported_and_read_on) {
  const broken_case& c = GetParam();
  oxel::test::log_capture log;
  toggle t("t", 1, false);
  std::istringstream in(c.record);
  t.read(in);
  EXPECT_EQ(t.get_value(), c.value);
  EXPECT_EQ(t.is_editable(), c.editable);
  EXPECT_EQ(log.count(c.level, c.reported), 1) << c.reported;
  // Warnings and errors are counted together, so one fault in a record must not set off a second
  // message at either level.
  EXPECT_EQ(log.count(WARNING) + log.count(ERROR), 1) << "one report";
}

// A wrong closing tag keeps the value 1 just read, an unreadable word leaves the old false, and in
// both cases the editable field that follows is still read. The record cut short keeps its value
// but never reaches the second field, so editable stays false.
INSTANTIATE_TEST_SUITE_P(
    records, broken_toggle_record,
    ::testing::Values(
        broken_case{"wrong_closing_tag", "<toggle> <value> 1 </editable> <editable> 1 </editable> </toggle>",
                    "toolkit item record <toggle> \"t\": the saved record has \"</editable>\" where </value> belongs",
                    WARNING, true, true},
        broken_case{"unreadable_value", "<toggle> <value> maybe </value> <editable> 1 </editable> </toggle>",
                    "<value>", ERROR, false, true},
        broken_case{"record_cut_short", "<toggle> <value> 1 </value>",
                    "toolkit item record <toggle> \"t\": the saved record ends before </toggle>", WARNING, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace oxel::oglui
