// Fixture templates: the typed control record, its type defaults, and the
// template's tagged element written and read back.
#include "oxel/io/dmx/fixture_template.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace oxel::io::dmx {
namespace {

// A control's key is (break - 1) * 512 + channel, so a fresh control, in break 1 on channel 0,
// gets key 0. The template holds its controls in a map sorted by that key, so walking it visits
// break 1 before break 2 as long as the channels stay within 0 to 511.
TEST(fixture_control, a_default_control_sits_at_key_0_with_fine_channel_1_and_breaks_sort_after_each_other) {
  fixture_control c;
  EXPECT_EQ(c.get_key(), 0);
  EXPECT_EQ(c.dmx_channel_fine, 1);
  EXPECT_EQ(c.channel_depth, 1);
  EXPECT_EQ(c.min_value, 0.0);
  EXPECT_EQ(c.max_value, 100.0);
  EXPECT_EQ(c.control_type, 1);
  EXPECT_EQ(c.selected_predefined_value, -2);

  // The control of break 2 goes in first, so the order checked below comes from the keys and not
  // from the order of the calls: 0 * 512 + 511 = 511 stands directly before 1 * 512 + 0 = 512.
  fixture_template t;
  fixture_control second_break;
  second_break.break_group_value_ = 2;
  fixture_control last_of_first;
  last_of_first.dmx_channel = 511;
  t.set_control(second_break);
  t.set_control(last_of_first);
  ASSERT_EQ(t.controls.size(), 2u);
  EXPECT_EQ(t.controls.begin()->first, 511);
  EXPECT_EQ(t.controls.rbegin()->first, 512) << "break 2, channel 0";
}

TEST(fixture_control, set_type_applies_the_types_defaults_only_on_a_change_or_when_forced) {
  // The label is checked through get_control_type_defaults alone, because set_type does not copy
  // it into the control: the name stays what the user typed.
  struct row {
    std::int32_t type;
    const char* label;
    std::int32_t depth;
    double value, min, max;
  };
  // Every type's defaults; an unknown type takes those of type 0.
  const row rows[] = {
      {0, "Manual", 1, 0, 0, 255}, {1, "Slider", 1, 0, 0, 255}, {2, "Combo", 1, 0, 0, 255},
      {3, "Pan", 1, 0, 0, 255}, {4, "Tilt", 1, 0, 0, 255}, {5, "Zoom", 2, 0, 0, 1},
      {6, "Focus", 1, 0, 0, 255}, {7, "Intensity", 1, 0, 0, 255}, {8, "Color Red", 2, 1, 0, 1},
      {9, "Color Green", 2, 1, 0, 1}, {10, "Color Blue", 2, 1, 0, 1}, {11, "Frost", 2, 0.1, 0, 1},
      {12, "Gobo Index", 1, 0, 0, 255}, {13, "Gobo Speed", 2, 0, -1, 1}, {14, "Iris", 2, 1, 0, 1},
      {15, "Target offset X", 2, 0, -5, 5}, {16, "Target offset Y", 2, 0, -5, 5},
      {17, "Target offset Z", 2, 0, -5, 5}, {18, "Enable Tracking", 2, 0, 0, 1}, {19, "Ostrel ID", 2, 0, 0, 65535},
      {20, "Zoom Target Diameter", 2, 0, 0, 65.535}, {21, "Vertical Dampening", 2, 0, 0, 100},
      {22, "Minimum Movement", 2, 0, 0, 655.35}, {23, "Flip Fade In", 2, 2, 0, 65.535},
      {24, "Flip Spin Duration", 2, 5, 0, 65.535}, {25, "Flip Fade Out", 2, 2, 0, 65.535},
      {26, "Blocker Fade In", 2, 2, 0, 65.535}, {27, "Blocker Fade out", 2, 2, 0, 65.535},
      {28, "Virtual Intensity", 2, 1, 0, 1}, {29, "Blobify Distance", 1, 0, 0, 10},
      {30, "Blobify Transition Time", 1, 0, 0, 10}, {31, "Blobify Diameter", 1, 0, 0, 10},
      {32, "Tracking Enable Fade", 1, 0, 0, 10}, {33, "Tracker Lost Fade", 1, 0, 0, 10},
      {34, "Manual", 1, 0, 0, 255}, {-1, "Manual", 1, 0, 0, 255},
  };
  // The known types run from 0 to 33. The rows 34 and -1 lie one step beyond either end, so the
  // fallback to type 0 is checked above and below the table.
  for (const row& r : rows) {
    SCOPED_TRACE(r.type);
    EXPECT_STREQ(get_control_type_defaults(r.type).label, r.label);
    fixture_control c;
    // Name and channel get values unlike those of a fresh control, "Control" and 0, so the checks
    // after set_type can tell a field left alone from one that was reset.
    c.name = "Kept";
    c.dmx_channel = 9;
    c.is_inverted = true;
    c.control_type = -100;  // so that every row is a change
    c.set_type(r.type, false);
    EXPECT_EQ(c.control_type, r.type);
    EXPECT_EQ(c.channel_depth, r.depth);
    EXPECT_DOUBLE_EQ(c.value, r.value);
    EXPECT_DOUBLE_EQ(c.min_value, r.min);
    EXPECT_DOUBLE_EQ(c.max_value, r.max);
    EXPECT_EQ(c.name, "Kept");
    EXPECT_EQ(c.dmx_channel, 9);
    EXPECT_TRUE(c.is_inverted);
  }
  // A fresh control has type 1, so the first call is a change and loads the range 0 to 255. The
  // second call meets the type it already has and must leave -270 to 270 and the value 12 alone;
  // the third passes the force flag and loads the defaults over them.
  fixture_control user;
  user.set_type(3, false);
  user.min_value = -270.0;
  user.max_value = 270.0;
  user.value = 12.0;
  user.set_type(3, false);
  EXPECT_EQ(user.min_value, -270.0) << "the same type keeps the user's range";
  EXPECT_EQ(user.value, 12.0);
  user.set_type(3, true);
  EXPECT_EQ(user.min_value, 0.0) << "forced, it resets";
  EXPECT_EQ(user.max_value, 255.0);
  EXPECT_EQ(user.value, 0.0);
}

// A template with every field set, two breaks, a multi-line name and
// predefined values.
fixture_template full_template() {
  // A text is written on a line of its own between its tags. A line break inside it therefore has
  // to be written as &#10; and turned back when it is read, which this name exercises.
  fixture_template t(7, "Spot\nsecond line");
  t.ft_name = "Spot Type";
  t.ft_mode = "Mode 2";
  fixture_control pan;
  pan.name = "Pan";
  // The type is set before the other fields because a forced set_type overwrites depth, value and
  // range. Called after the lines below, it would bring back depth 1, value 0 and the range 0 to
  // 255, and the round trip would no longer carry the user's numbers.
  pan.set_type(3, true);
  pan.dmx_channel = 4;
  // The fine channel 30 differs from 4 + 1 = 5, the number the reader fills in when the tag is
  // absent. Finding 30 again shows that the tag itself was written and read.
  pan.dmx_channel_fine = 30;
  pan.channel_depth = 2;
  // This number has more digits than the six a stream writes by default, so its tail is lost:
  // -270.123456789 becomes -270.123 in the text, and 1.0 / 3.0 below becomes 0.333333. The reading
  // side is compared with the shortened numbers.
  pan.min_value = -270.123456789;
  pan.max_value = 270.0;
  pan.value = 1.0 / 3.0;
  pan.is_inverted = true;
  pan.is_visible = false;
  // The numbers are given out of order; the map keeps them ascending, with -3 before 10.
  pan.predefined_values = {{10, "Home"}, {-3, "Back stop"}};
  pan.selected_predefined_value = 10;
  fixture_control gobo;
  // An empty name is unlike the "Control" of a fresh control, so a reader that skipped the empty
  // text and left the default in place would be noticed.
  gobo.name = "";
  gobo.set_type(12, true);
  // The break is set before set_control, which files the control under the key it has at that
  // moment: break 2 on channel 0 gives 1 * 512 + 0 = 512, while pan goes to key 4.
  gobo.break_group_value_ = 2;
  t.set_control(pan);
  t.set_control(gobo);
  return t;
}

TEST(fixture_template, written_and_read_back_keeps_every_field_but_the_selected_predefined_value) {
  const fixture_template written = full_template();
  std::ostringstream out;
  written.write_xml(out);
  const std::string text = out.str();
  // Searching backwards from position 0 can match at the very start only, so this tests a prefix:
  // the id comes first, then the name with its line break escaped.
  EXPECT_EQ(text.rfind(" <fixture_template>\n  <id>\n7\n</id>\n <name>\nSpot&#10;second line\n</name>\n", 0), 0u) << text;
  EXPECT_NE(text.find(" <predefined_value>\n <value>\n-3\n</value>\n <name>\nBack stop\n</name>\n\n</predefined_value>\n"),
            std::string::npos);
  EXPECT_NE(text.find(" <min_value>\n-270.123\n</min_value>\n"), std::string::npos) << "six significant digits";
  EXPECT_TRUE(text.ends_with("</break>\n\n</fixture_control>\n </fixture_template>\n ")) << text;

  // The reading template starts with id -1 and another name, so 7 and "Spot" can come only from
  // the text. The tag added behind the element shows how far the reader goes; the white space that
  // ends the written text keeps it a token of its own.
  fixture_template read(-1, "fixture");
  std::istringstream in(text + "<next>");
  read.read_xml(in);
  EXPECT_EQ(read.id, 7);
  EXPECT_EQ(read.name, "Spot\nsecond line");
  EXPECT_EQ(read.ft_name, "Spot Type");
  EXPECT_EQ(read.ft_mode, "Mode 2");
  // The lookups below use at(), which throws on a missing key; the size is asserted first so that
  // a lost control ends the test with a plain message.
  ASSERT_EQ(read.controls.size(), 2u);
  const fixture_control& pan = read.controls.at(4);
  EXPECT_EQ(pan.name, "Pan");
  EXPECT_EQ(pan.control_type, 3);
  EXPECT_EQ(pan.dmx_channel_fine, 30);
  EXPECT_EQ(pan.channel_depth, 2);
  EXPECT_DOUBLE_EQ(pan.min_value, -270.123);
  EXPECT_DOUBLE_EQ(pan.value, 0.333333);
  EXPECT_TRUE(pan.is_inverted);
  EXPECT_FALSE(pan.is_visible);
  EXPECT_EQ(pan.predefined_values, (std::map<std::int32_t, std::string>{{-3, "Back stop"}, {10, "Home"}}));
  EXPECT_EQ(pan.selected_predefined_value, -2) << "not saved";
  const fixture_control& gobo = read.controls.at(512);
  EXPECT_EQ(gobo.name, "") << "an empty text reads back empty";
  EXPECT_EQ(gobo.break_group_value_, 2);
  EXPECT_EQ(gobo.control_type, 12);
  std::string next;
  in >> next;
  EXPECT_EQ(next, "<next>") << "the reader stops after its element";
}

TEST(fixture_template, reading_takes_fine_channels_flags_and_duplicate_keys_control_by_control) {
  // The numbers stand between white space, while a name takes the line between its tags. The
  // second control holds an <unknown> tag with no closing tag: the reader passes over it, still
  // finds the control's end, and logs nothing about it.
  std::istringstream in(
      "<fixture_template> <name>\nHead\n</name>\n"
      "<fixture_control> <dmx_channel> 5 </dmx_channel> <is_inverted> 2 </is_inverted> </fixture_control>\n"
      "<fixture_control> <dmx_channel> 8 </dmx_channel> <dmx_channel_fine> 3 </dmx_channel_fine>"
      " <is_inverted> -1 </is_inverted> <unknown> 9 </fixture_control>\n"
      "<fixture_control> <dmx_channel> 20 </dmx_channel> <is_inverted> 0 </is_inverted> </fixture_control>\n"
      "<fixture_control> <name>\nlater\n</name>\n <dmx_channel> 20 </dmx_channel> <control_type> 5 </control_type>"
      " </fixture_control>\n"
      "</fixture_template>");
  fixture_template t(3, "old");
  // This control sits at key 0, which the text does not use. If reading added to the old controls
  // instead of replacing them, the template would end with four controls and not three.
  t.set_control(fixture_control{});
  test::log_capture log;
  t.read_xml(in);
  EXPECT_EQ(t.id, 3) << "no <id>: kept";
  EXPECT_EQ(t.name, "Head");
  ASSERT_EQ(t.controls.size(), 3u) << "the old controls are gone and key 20 holds one control";
  EXPECT_EQ(t.controls.at(5).dmx_channel_fine, 6) << "without the tag: channel + 1";
  // A flag is read as a number and its sign matters: 2 gives true and -1 gives false. A plain test
  // for non-zero would turn the -1 of channel 8 into true.
  EXPECT_TRUE(t.controls.at(5).is_inverted) << "2 is true";
  EXPECT_EQ(t.controls.at(8).dmx_channel_fine, 3) << "the tag is kept";
  EXPECT_FALSE(t.controls.at(8).is_inverted) << "-1 is false";
  EXPECT_EQ(t.controls.at(20).name, "Control") << "the first of two on one key";
  EXPECT_EQ(t.controls.at(20).control_type, 1);
  // Comparing the whole list also shows that the missing fine channel tags and the unknown tag
  // cause no warnings of their own.
  EXPECT_EQ(log.texts(WARNING), std::vector<std::string>{"fixture template \"Head\": control \"later\" (break 1, DMX "
                                                         "channel 20) is on the channel of control \"Control\" (break "
                                                         "1, DMX channel 20); \"later\" is left out"});
}

// Controls whose breaks and channels differ but whose keys meet: the first
// read stays, the later is left out with a warning naming both.
TEST(fixture_template, two_controls_on_one_key_keep_the_first_and_name_both) {
  struct row {
    std::int32_t first_break, first_channel, later_break, later_channel, key;
  };
  // Both controls of a row get the same (break - 1) * 512 + channel. In the second row 0 * 512 +
  // 511 and 1 * 512 - 1 both give 511; in the third 2 * 512 - 1024 gives 0. In the last row the
  // later control has the lower break, 6 * 512 + 512 = 3584, and still loses: the order of reading
  // decides, not the break.
  const row rows[] = {
      {1, 512, 2, 0, 512},
      {1, 511, 2, -1, 511},
      {1, 0, 3, -1024, 0},
      {1, 0, 1, 0, 0},
      {8, 0, 7, 512, 7 * 512},
  };
  for (const row& r : rows) {
    std::ostringstream text;
    text << "<fixture_template> <name>\nT\n</name>\n";
    // The lambda appends to the shared text, so the order of its calls is the order of the
    // controls in the record: C is always read before D.
    const auto control = [&text](const char* name, std::int32_t group, std::int32_t channel) {
      text << "<fixture_control> <name>\n"
           << name << "\n</name>\n <break> " << group << " </break> <dmx_channel> " << channel
           << " </dmx_channel> </fixture_control>\n";
    };
    control("C", r.first_break, r.first_channel);
    control("D", r.later_break, r.later_channel);
    text << "</fixture_template>";
    SCOPED_TRACE(text.str());
    test::log_capture log;
    std::istringstream in(text.str());
    fixture_template t;
    t.read_xml(in);
    ASSERT_EQ(t.controls.size(), 1u);
    ASSERT_EQ(t.controls.count(r.key), 1u);
    EXPECT_EQ(t.controls.at(r.key).name, "C");
    // The warning gives break and channel of both controls, because a key alone does not tell them
    // apart: 512 may be channel 512 of break 1 or channel 0 of break 2.
    std::ostringstream warning;
    warning << "fixture template \"T\": control \"D\" (break " << r.later_break << ", DMX channel " << r.later_channel
            << ") is on the channel of control \"C\" (break " << r.first_break << ", DMX channel " << r.first_channel
            << "); \"D\" is left out";
    EXPECT_EQ(log.texts(WARNING), std::vector<std::string>{warning.str()});
  }
}

TEST(fixture_template, a_stream_at_another_element_keeps_its_position_and_the_template) {
  // A filled template makes a read begun by mistake visible. The old controls may be dropped only
  // after the reader has recognised its own opening tag, so the name and both controls have to
  // survive here.
  fixture_template t = full_template();
  std::istringstream in("<fixture> <id> 4 </id>");
  t.read_xml(in);
  EXPECT_EQ(t.name, "Spot\nsecond line");
  EXPECT_EQ(t.controls.size(), 2u);
  // The tag comes out whole, so whatever the reader looked at was given back and the caller can
  // hand the same stream to another reader.
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<fixture>");
}

TEST(fixture_template, a_wrong_closing_tag_is_reported_and_reading_goes_on) {
  test::log_capture log;
  // Here </name> stands where the id should end. The reader takes it as the end of that field,
  // keeps the 4 and goes on to <ft_mode>. The text holds no name, so the warning calls the
  // template by its default name, "fixture".
  std::istringstream in("<fixture_template> <id> 4 </name> <ft_mode>\nM\n</ft_mode>\n </fixture_template>");
  fixture_template t;
  t.read_xml(in);
  EXPECT_EQ(t.id, 4);
  EXPECT_EQ(t.ft_mode, "M");
  EXPECT_EQ(log.count(WARNING, "fixture template \"fixture\": the saved record has \"</name>\" where </id> belongs"), 1)
      << ::testing::PrintToString(log.texts(WARNING));
  EXPECT_EQ(log.count(WARNING), 1) << "reported once, never asserted";
  EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
}

// Every number that places a control is checked before the control is
// keyed: a break or a channel out of range leaves the control out with one
// warning naming it, a fine channel or a depth out of range is replaced,
// and the controls around it read as written.
TEST(fixture_template, numbers_that_place_a_control_are_checked_before_it_is_keyed) {
  struct row {
    const char* fields;  // inside <fixture_control> of the control "C"
    bool kept;
    // These are compared for kept controls only; in the rows of controls left out the zeros carry
    // no meaning.
    std::int32_t key, channel, fine, depth;
    const char* warning;  // after "fixture template \"T\", control \"C\": "; empty: none
  };
  // Both limits belong to the channel range: 16777216 is kept, -16777217 is not. The fine channel
  // may also be channel + 1 beyond the limit, so 16777217 passes beside channel 16777216, while
  // 2147483647 on channel 5 becomes 6. A replaced depth follows the control's type: 1 for the
  // default type 1, 2 for type 5. Several findings on one control are joined by "; " into one
  // warning.
  const row rows[] = {
      {"<break> 55555555 </break>", false, 0, 0, 0, 0, "break 55555555 is outside 1 to 8; the control is left out"},
      {"<break> -2147483648 </break>", false, 0, 0, 0, 0,
       "break -2147483648 is outside 1 to 8; the control is left out"},
      {"<break> 0 </break>", false, 0, 0, 0, 0, "break 0 is outside 1 to 8; the control is left out"},
      {"<break> 9 </break> <dmx_channel> 2147483647 </dmx_channel>", false, 0, 0, 0, 0,
       "break 9 is outside 1 to 8; DMX channel 2147483647 is outside -16777216 to 16777216; the control is left out"},
      {"<break> 2 </break> <dmx_channel> 2147483647 </dmx_channel>", false, 0, 0, 0, 0,
       "DMX channel 2147483647 is outside -16777216 to 16777216; the control is left out"},
      {"<dmx_channel> -16777217 </dmx_channel>", false, 0, 0, 0, 0,
       "DMX channel -16777217 is outside -16777216 to 16777216; the control is left out"},
      {"<break> 8 </break> <dmx_channel> 511 </dmx_channel>", true, 7 * 512 + 511, 511, 512, 1, ""},
      // Outside the break's window, as the editor keeps a typed channel.
      {"<dmx_channel> -1 </dmx_channel>", true, -1, -1, 0, 1, ""},
      {"<break> 8 </break> <dmx_channel> 16777216 </dmx_channel>", true, 7 * 512 + 16777216, 16777216, 16777217, 1,
       ""},
      {"<dmx_channel> 16777216 </dmx_channel> <dmx_channel_fine> 16777217 </dmx_channel_fine>", true, 16777216,
       16777216, 16777217, 1, ""},
      {"<dmx_channel> 5 </dmx_channel> <dmx_channel_fine> 2147483647 </dmx_channel_fine>", true, 5, 5, 6, 1,
       "fine channel 2147483647 is outside -16777216 to 16777216, channel + 1 is taken"},
      {"<dmx_channel> 5 </dmx_channel> <channel_depth> 0 </channel_depth>", true, 5, 5, 6, 1,
       "depth 0 is outside 1 to 2, the type's is taken"},
      {"<control_type> 5 </control_type> <channel_depth> 2147483647 </channel_depth>", true, 0, 0, 1, 2,
       "depth 2147483647 is outside 1 to 2, the type's is taken"},
      // Numbers that do not read are named as the file holds them, never
      // read as 0.
      {"<dmx_channel> 2147483648 </dmx_channel>", false, 0, 0, 0, 0,
       "DMX channel \"2147483648\" does not read as a number; the control is left out"},
      {"<break> 8 </break> <dmx_channel> 99999999999 </dmx_channel>", false, 0, 0, 0, 0,
       "DMX channel \"99999999999\" does not read as a number; the control is left out"},
      {"<dmx_channel> -2147483649 </dmx_channel>", false, 0, 0, 0, 0,
       "DMX channel \"-2147483649\" does not read as a number; the control is left out"},
      {"<dmx_channel> five </dmx_channel>", false, 0, 0, 0, 0,
       "DMX channel \"five\" does not read as a number; the control is left out"},
      {"<dmx_channel> </dmx_channel>", false, 0, 0, 0, 0,
       "DMX channel \"\" does not read as a number; the control is left out"},
      // The control's end where its channel belongs still ends it.
      {"<dmx_channel>", false, 0, 0, 0, 0,
       "DMX channel \"</fixture_control>\" does not read as a number; the control is left out"},
      {"<break> 2147483648 </break> <dmx_channel> 3 </dmx_channel>", false, 0, 0, 0, 0,
       "break \"2147483648\" does not read as a number; the control is left out"},
      {"<break> x </break> <dmx_channel> 2147483648 </dmx_channel>", false, 0, 0, 0, 0,
       "break \"x\" does not read as a number; DMX channel \"2147483648\" does not read as a number; the control "
       "is left out"},
      {"<dmx_channel> 5 </dmx_channel> <dmx_channel_fine> 4294967296 </dmx_channel_fine>", true, 5, 5, 6, 1,
       "fine channel \"4294967296\" does not read as a number, channel + 1 is taken"},
      {"<control_type> 5 </control_type> <channel_depth> deep </channel_depth>", true, 0, 0, 1, 2,
       "depth \"deep\" does not read as a number, the type's is taken"},
      {"<dmx_channel> 5 </dmx_channel> <control_type> 2147483648 </control_type> <max_value> 1e999 </max_value>",
       true, 5, 5, 6, 1,
       "type \"2147483648\" does not read as a number, 1 is kept; highest value \"1e999\" does not read as a "
       "number, 100 is kept"},
      {"<dmx_channel> 5 </dmx_channel> <predefined_value> <value> 3000000000 </value> <name>\nOpen\n</name>\n"
       "</predefined_value>",
       true, 5, 5, 6, 1, "predefined value \"3000000000\" does not read as a number, \"Open\" is left out"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.fields);
    test::log_capture log;
    // The row's fields land between two good controls on 100 and 200, keys that no row uses. The
    // leading std::string makes each + join text. In the row with a bare <dmx_channel>, the next
    // token is </fixture_control>; it must still end the control, or the one on 200 would be lost
    // with it.
    std::istringstream in(std::string("<fixture_template> <name>\nT\n</name>\n"
                                      "<fixture_control> <dmx_channel> 100 </dmx_channel> </fixture_control>\n"
                                      "<fixture_control> <name>\nC\n</name>\n ") +
                          r.fields +
                          " </fixture_control>\n"
                          "<fixture_control> <dmx_channel> 200 </dmx_channel> </fixture_control>\n"
                          "</fixture_template>");
    fixture_template t;
    t.read_xml(in);
    EXPECT_EQ(t.controls.count(100), 1u) << "the control before";
    EXPECT_EQ(t.controls.count(200), 1u) << "the control after";
    ASSERT_EQ(t.controls.size(), r.kept ? 3u : 2u);
    if (r.kept) {
      ASSERT_EQ(t.controls.count(r.key), 1u);
      const fixture_control& c = t.controls.at(r.key);
      EXPECT_EQ(c.name, "C");
      EXPECT_EQ(c.dmx_channel, r.channel);
      EXPECT_EQ(c.dmx_channel_fine, r.fine);
      EXPECT_EQ(c.channel_depth, r.depth);
    }
    // The whole list is compared, so a warning about a neighbouring control, or a second one about
    // C, fails the row as well.
    const std::vector<std::string> warnings = log.texts(WARNING);
    if (*r.warning == '\0') {
      EXPECT_TRUE(warnings.empty()) << ::testing::PrintToString(warnings);
    } else {
      EXPECT_EQ(warnings, std::vector<std::string>{std::string("fixture template \"T\", control \"C\": ") + r.warning});
    }
  }
}

}  // namespace
}  // namespace oxel::io::dmx
