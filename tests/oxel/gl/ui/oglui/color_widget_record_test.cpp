/*
 * Writes a picker and a curves editor to a text stream, checks the record's layout, and reads it
 * into a second widget made with another name and id. Comparing the two shows which state a record
 * carries and which stays as the reading widget had it. Damaged records are then read under a log
 * capture, where a wrong closing tag must give a warning and no error.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "oxel/gl/ui/oglui/color_curves_editor_widget.h"
#include "oxel/gl/ui/oglui/color_picker.h"
#include "oxel/log_level.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

using test::oglui_fixture;
using color_widget_record = oglui_fixture;

TEST_F(color_widget_record, a_picker_keeps_its_identities_but_not_its_colour_nor_form) {
  color_picker written("picker", 7);
  written.set_string_id("shared picker");
  // The line breaks inside the string must come out as &#10;, because the record puts the value on
  // a line of its own. The empty preview string below becomes an empty line.
  written.set_target(500, "wall\n\nleft side");
  written.set_preview(501, "");
  written.set_color(color4(0.1, 0.2, 0.3, 1.0));
  mouse_state m;
  // A press and a release on the expander turn the picker compact, so that the record holds 0 for
  // is_extended, unlike a new picker.
  m.pointer_local = vector2i(70, 185);
  m.state = 0;
  written.on_mouse(m);
  m.state = 1;
  written.on_mouse(m);
  ASSERT_FALSE(written.is_extended());
  std::stringstream text;
  written.write(text);
  const std::string record = text.str();
  // With a start position of 0, rfind returns 0 only if the record begins with this text.
  EXPECT_EQ(record.rfind("<color_picker>\n<color_picker_item> <item>", 0), 0u) << record;
  EXPECT_NE(record.find("</item>\n </color_picker_item> <c_id> 500 </c_id> <c_sid>\nwall&#10;&#10;left side\n</c_sid>\n"
                        "<lb_id> 501 </lb_id> <lb_sid>\n\n</lb_sid>\n<is_extended> 0 </is_extended> "
                        "</color_picker>\n"),
            std::string::npos)
      << record;

  color_picker read("other", 8);
  read.set_target(9, "stale");
  // Added behind the record in the same stream, to show afterwards where reading ended.
  text << "<after/>";
  oxel::test::log_capture log;
  read.read(text);
  EXPECT_EQ(log.count(ERROR), 0);
  EXPECT_EQ(read.get_string_id(), "shared picker");
  EXPECT_EQ(read.get_target_id(), 500);
  EXPECT_EQ(read.get_target_string_id(), "wall\n\nleft side");
  EXPECT_EQ(read.get_preview_id(), 501);
  EXPECT_EQ(read.get_preview_string_id(), "");
  EXPECT_TRUE(read.is_extended()) << "a read picker keeps the form it was made with";
  EXPECT_EQ(read.get_color(), color4(1, 1, 1, 1));
  std::string next;
  text >> next;
  EXPECT_EQ(next, "<after/>") << "the reader stops after its closing tag";
}

TEST_F(color_widget_record, a_picker_reader_leaves_other_records_alone_and_reports_bad_closing_tags) {
  color_picker p("picker", 7);
  p.set_target(3, "kept");
  std::istringstream other("<label_item> 1 </label_item>");
  p.read(other);
  // Nothing may be consumed from a record of another type, so that its own reader can still start
  // at the opening tag.
  EXPECT_EQ(other.tellg(), 0);
  EXPECT_EQ(p.get_target_id(), 3);

  oxel::test::log_capture log;
  // The unknown element is passed over, c_id is closed by the wrong tag, and lb_id is well formed
  // to show that reading recovers.
  std::istringstream broken(
      "<color_picker>\n<unknown> 4 </unknown> <c_id> 12 </lb_id> <lb_id> 13 </lb_id> </color_picker>\n");
  p.read(broken);
  EXPECT_EQ(p.get_target_id(), 12) << "the value is kept after a wrong closing tag";
  EXPECT_EQ(p.get_preview_id(), 13) << "reading goes on";
  EXPECT_EQ(log.count(WARNING,
                      "toolkit item record <color_picker> \"picker\": the saved record has \"</lb_id>\" where </c_id>"),
            1);
  EXPECT_EQ(log.count(ERROR), 0);
}

TEST_F(color_widget_record, a_curves_editor_record_holds_the_base_record_only) {
  color_curves_editor_widget written("curves", 33);
  written.set_string_id("grade");
  color_curves curves = color_curves::identity();
  auto& red = curves.curves[color_curves::red];
  // The extra point makes the red curve differ from identity, and its 0.7 is the text searched for
  // in the record.
  red.insert(red.begin() + 1, color_curves::point(0.5, 0.7));
  written.set_curves(curves);
  std::stringstream text;
  written.write(text);
  EXPECT_EQ(text.str().rfind("<color_curves_editor_widget>\n<base> <item>", 0), 0u) << text.str();
  EXPECT_EQ(text.str().find("0.7"), std::string::npos) << "the curves are not saved";
  const std::string tail = " </base> </color_curves_editor_widget>\n";
  // Compares the end of the record; the subtraction relies on the record being at least as long as
  // the tail.
  EXPECT_EQ(text.str().substr(text.str().size() - tail.size()), tail);

  color_curves_editor_widget read("other", 34);
  read.set_curves(color_curves::identity());
  oxel::test::log_capture clean;
  read.read(text);
  EXPECT_EQ(clean.count(ERROR), 0);
  EXPECT_EQ(read.get_string_id(), "grade");
  EXPECT_EQ(read.get_curves().curves, color_curves::identity().curves);

  oxel::test::log_capture log;
  std::istringstream broken("<color_curves_editor_widget>\n<base> </wrong> </color_curves_editor_widget>\n");
  // The warning names "curves" although this widget was made as "other": the name came in with the
  // good record read before.
  read.read(broken);
  EXPECT_EQ(log.count(WARNING, "toolkit item record <color_curves_editor_widget> \"curves\": the saved record has "
                               "\"</wrong>\" where </base> belongs"),
            1);
  EXPECT_EQ(log.count(ERROR), 0);
}

}  // namespace
}  // namespace oxel::oglui
