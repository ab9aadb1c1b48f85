/*
 * Writes sliders and a time bar as tagged text records and reads them back into items built with
 * other values, so a match can only come from the record. The reader is also given shuffled,
 * unknown and badly closed tags, and a record of another type. Both directions work on plain
 * string streams, which lets the tests check where reading stops as well as what it stores.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "oxel/gl/ui/oglui/pan_zoom_slider.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/time_bar_widget.h"
#include "oxel/log_level.h"
#include "oxel/timing/frame_rate.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

using slider_record = test::oglui_fixture;

// Works for any item with a write method that takes an output stream; the result can be fed
// straight to the read method of a second item.
template <typename T>
std::string text_of(const T& it) {
  std::ostringstream out;
  it.write(out);
  return out.str();
}

TEST_F(slider_record, a_slider_comes_back_with_its_stored_members_only) {
  slider s("Gain", 12, 0.1234567891234, -2.0, 3.5);
  s.set_precision(4);
  s.set_edit_precision(7);
  s.set_vertical(true);
  s.set_show_value(false);
  s.set_editable(false);
  s.set_string_id("gain_a");
  const std::string text = text_of(s);
  // A search backwards that may only match at position 0 is a test for the beginning of the text.
  EXPECT_EQ(text.rfind("<slider>\n<slider_item> <item>", 0), 0u) << text;
  EXPECT_NE(text.find("<value> 0.1234567891234 </value>"), std::string::npos) << "every digit";
  EXPECT_NE(text.find("<vertical> 1 </vertical>"), std::string::npos);

  slider copy("", 1, 0.0, 0.0, 1.0);
  // The extra tag stands right behind the record. Finding it whole afterwards shows that read
  // consumed its own closing tag and nothing more.
  std::istringstream in(text + "<after>");
  copy.read(in);
  EXPECT_EQ(copy.get_id(), 12);
  EXPECT_EQ(copy.get_string_id(), "gain_a");
  EXPECT_DOUBLE_EQ(copy.get_value(), 0.1234567891234);
  EXPECT_DOUBLE_EQ(copy.get_min_value(), -2.0);
  EXPECT_DOUBLE_EQ(copy.get_max_value(), 3.5);
  EXPECT_EQ(copy.get_precision(), 4);
  EXPECT_EQ(copy.get_edit_precision(), 7);
  EXPECT_TRUE(copy.is_vertical());
  EXPECT_FALSE(copy.is_value_shown());
  EXPECT_FALSE(copy.is_editable());
  // The text needs the label, the value and the precision together: 0.12345... at 4 digits is
  // 0.1235. A text cached by the constructor would still show the old value.
  EXPECT_EQ(copy.get_value_text(), "Gain: 0.1235") << "refreshed after reading";
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "<after>");
}

TEST_F(slider_record, readers_take_tags_in_any_order_skip_strangers_and_report_bad_closings) {
  slider s("", 1, 0.0, 0.0, 1.0);
  // Has to exist before the read, since it counts the warnings logged while it lives.
  oxel::test::log_capture log;
  // One record holds four cases: an unknown tag, max_value ahead of value, a value closed by the
  // wrong tag, and a minimum that is no number. The wrong closing costs a warning, yet its 12 is
  // kept, even above the new maximum of 9.
  std::istringstream in("<slider>\n<stranger> 4 </stranger> <max_value> 9 </max_value> "
                        "<value> 12 </min_value> <min_value> x </min_value> </slider>\n");
  s.read(in);
  EXPECT_DOUBLE_EQ(s.get_max_value(), 9.0);
  EXPECT_DOUBLE_EQ(s.get_value(), 12.0) << "taken without clamping";
  EXPECT_DOUBLE_EQ(s.get_min_value(), 0.0) << "an unreadable value changes nothing";
  EXPECT_EQ(log.count(WARNING, "toolkit item record <slider>: the saved record has \"</min_value>\" where </value> "
                               "belongs"),
            1);

  // The reader looks at the opening tag and, when it isn't its own, puts the stream back, so a
  // caller can offer the same record to another reader.
  std::istringstream other("<slider_ltc> </slider_ltc>");
  s.read(other);
  std::string first;
  other >> first;
  EXPECT_EQ(first, "<slider_ltc>") << "another record is left in the stream";
}

TEST_F(slider_record, the_other_sliders_and_the_time_bar_come_back_whole) {
  const std::int64_t rate = timing::get_frame_rate_milli();
  // The time code checked below depends on the rate: 95.5 frames are cut to 95 = 3 * 25 + 20,
  // which reads 00:00:03:20. The stored value keeps its half frame.
  timing::set_frame_rate_milli(25000);
  slider_ltc ltc("Pos", 3, 95.5, 10.0, 5000.0);
  ltc.set_show_value(false);
  slider_ltc ltc_copy("", 1, 0.0, 0.0, 0.0);
  std::istringstream ltc_in(text_of(ltc));
  ltc_copy.read(ltc_in);
  EXPECT_DOUBLE_EQ(ltc_copy.get_value(), 95.5);
  EXPECT_DOUBLE_EQ(ltc_copy.get_min_value(), 10.0);
  EXPECT_DOUBLE_EQ(ltc_copy.get_max_value(), 5000.0);
  EXPECT_FALSE(ltc_copy.is_value_shown());
  EXPECT_EQ(ltc_copy.get_value_text(), "00:00:03:20");

  slider_2d pad("Pad", 4, {0.25, -0.5}, {-1.0, -2.0}, {1.0, 2.0});
  slider_2d pad_copy("", 1, {0.0, 0.0}, {0.0, 0.0}, {1.0, 1.0});
  std::istringstream pad_in(text_of(pad));
  pad_copy.read(pad_in);
  EXPECT_EQ(pad_copy.get_value(), vector2d(0.25, -0.5));
  EXPECT_EQ(pad_copy.get_min_value(), vector2d(-1.0, -2.0));
  EXPECT_EQ(pad_copy.get_max_value(), vector2d(1.0, 2.0));

  pan_zoom_slider zoom(5, 0.2, 0.7, 0.0, 1.0);
  zoom.set_knob_size(9);
  pan_zoom_slider zoom_copy(1, 0.0, 1.0, 0.0, 1.0);
  std::istringstream zoom_in(text_of(zoom));
  zoom_copy.read(zoom_in);
  EXPECT_DOUBLE_EQ(zoom_copy.get_low_value(), 0.2);
  EXPECT_DOUBLE_EQ(zoom_copy.get_high_value(), 0.7);
  EXPECT_EQ(zoom_copy.get_knob_size(), 9);

  time_bar_widget bar(6);
  // One time object is filled again for each setter. The three different values read back at the
  // end show that the bar keeps its own copy of each.
  timing::time t;
  t.from_frames(1234);
  bar.set_current_time(t);
  t.from_frames(99);
  bar.set_reference_time(t);
  t.from_frames(5000);
  bar.set_max_time_frame(t);
  bar.set_division_interval(200);
  bar.set_show_reference_time(true);
  const std::string bar_text = text_of(bar);
  EXPECT_NE(bar_text.find("<current_time> <time>"), std::string::npos) << bar_text;
  time_bar_widget bar_copy(1);
  std::istringstream bar_in(bar_text);
  bar_copy.read(bar_in);
  EXPECT_EQ(bar_copy.get_current_time().to_frames(), 1234);
  EXPECT_EQ(bar_copy.get_reference_time().to_frames(), 99);
  EXPECT_EQ(bar_copy.get_max_time_frame().to_frames(), 5000);
  EXPECT_EQ(bar_copy.get_id(), 6);
  // Put back by hand because this fixture doesn't do it. The checks above are EXPECTs, which carry
  // on after a failure; an ASSERT would return early and leave 25 fps to later tests.
  timing::set_frame_rate_milli(rate);
}

}  // namespace
}  // namespace oxel::oglui
