/*
 * Checks a widget's minimum size, its handling of a null child and its text record. sample_widget
 * supplies a filled widget whose record is written to a string and read into a fresh one; records
 * put together by hand then cover foreign tags, unknown tokens and missing closing tags. Reports
 * are counted by a log capture, which has to exist before the call it watches.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_level.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui::test {
namespace {

using widget_test = oglui_fixture;

TEST_F(widget_test, without_title_bar_its_minimum_is_the_button_height) {
  widget box("box", 3, true, false, true);
  EXPECT_EQ(box.get_type(), type_widget);
  EXPECT_EQ(box.get_min_size(), vector2i(0, 16));
}

TEST_F(widget_test, title_bar_makes_room_for_the_title_and_its_buttons) {
  widget window("window", 4, true, true, false);
  const int title = get_text_width("window", window.get_font());
  // The 40 is added to the title's width in the widget's own font, and the second 16 to the height
  // a widget without title bar has.
  EXPECT_EQ(window.get_min_size(), vector2i(title + 40, 16 + 16));
}

TEST_F(widget_test, null_item_is_ignored_without_a_report) {
  widget box("box", 3, true, false, true);
  oxel::test::log_capture log;
  box.add_item(nullptr);
  EXPECT_EQ(box.get_item_count(), 0);
  EXPECT_EQ(log.count(ERROR), 0);
  box.add_item(new probe_item("child", 5));
  EXPECT_EQ(box.get_item_count(), 1);
}

// A widget with its title, id, place and size set, as a record keeps them.
std::unique_ptr<widget> sample_widget() {
  auto w = std::make_unique<widget>("Mixer panel", 12, true, true, false);
  w->set_string_id("mixer");
  w->set_position(40, 50);
  w->set_size(300, 200);
  return w;
}

TEST_F(widget_test, record_nests_the_container_record_and_reads_back) {
  std::ostringstream out;
  sample_widget()->write(out);
  const std::string text = out.str();
  // rfind with position 0 can match only at the very start, so this tests for a prefix.
  EXPECT_EQ(text.rfind("<widget>\n<container_widget> ", 0), 0u) << text;
  EXPECT_NE(text.find(" </container_widget> </widget>\n"), std::string::npos) << text;

  widget copy("", 1, true, true, false);
  oxel::test::log_capture log;
  std::istringstream in(text + "next");
  copy.read(in);
  EXPECT_EQ(log.count(ERROR), 0);
  EXPECT_EQ(copy.get_label(), "Mixer panel");
  EXPECT_EQ(copy.get_id(), 12);
  EXPECT_EQ(copy.get_string_id(), "mixer");
  EXPECT_EQ(copy.get_position(), vector2i(40, 50));
  EXPECT_EQ(copy.get_size(), vector2i(300, 200));
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "next") << "the reader stops after its element";
}

// The first text has a tag that merely begins like the widget's own, so the whole token must
// match. After a foreign tag the reader goes back to where it began.
TEST_F(widget_test, another_element_is_left_in_the_stream) {
  for (const std::string text : {"<widget_gl> <container_widget> </container_widget> </widget_gl>",
                                 "<item> </item>", ""}) {
    SCOPED_TRACE(text);
    widget w("kept", 4, true, true, false);
    std::istringstream in(text);
    w.read(in);
    EXPECT_EQ(w.get_label(), "kept");
    // tellg returns -1 while the stream is in a failed state, which reading an empty text can lead
    // to, so the flags are cleared before the position is asked for.
    in.clear();
    EXPECT_EQ(in.tellg(), std::istream::pos_type(0));
  }
}

TEST_F(widget_test, unknown_tokens_are_skipped_and_broken_closings_reported) {
  std::ostringstream record;
  // The qualified call bypasses widget's own write, so record holds only the container's part, and
  // the cases put the tags around it by hand.
  sample_widget()->container::write(record);
  // In the second case the widget's closing tag arrives while the container's is awaited; that
  // single fault gives a single warning, and the label read before it is kept.
  const struct {
    std::string text;
    int warnings;
    const char* reported;
  } cases[] = {
      {"<widget> <future> 3 </future> <container_widget> " + record.str() +
           " </container_widget> </widget>",
       0, ""},
      {"<widget> <container_widget> " + record.str() + " </widget>", 1,
       "toolkit item record <widget> \"Mixer panel\": the saved record has \"</widget>\" where </container_widget> "
       "belongs"},
      {"<widget> <container_widget> " + record.str() + " </container_widget>", 1,
       "toolkit item record <widget> \"Mixer panel\": the saved record ends before </widget>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    widget w("", 1, true, true, false);
    oxel::test::log_capture log;
    std::istringstream in(c.text);
    w.read(in);
    EXPECT_EQ(log.count(ERROR), 0);
    EXPECT_EQ(log.count(WARNING), c.warnings);
    if (c.warnings) {
      EXPECT_EQ(log.count(WARNING, c.reported), 1);
    }
    EXPECT_EQ(w.get_label(), "Mixer panel") << "what was read stays";
  }
}

}  // namespace
}  // namespace oxel::oglui::test
