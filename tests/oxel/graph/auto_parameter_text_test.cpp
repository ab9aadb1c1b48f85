// The tagged texts of the auto parameter kinds, their visits and the
// running clock of the time kind.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/graph/auto_parameter_registry.h"
#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace oxel {
namespace {

// Writes into a new stream each time, so the result holds this parameter's text alone and two
// results can be compared as strings.
std::string text_of(const auto_parameter& p) {
  std::ostringstream out;
  p.write(out);
  return out.str();
}

// The text between "<value>\n" and "\n</value>" of a kind's element.
std::string value_line(const std::string& text) {
  // The 8 is the length of "<value>\n", which puts begin on the first character of the content.
  // The text must contain the element, since a failed search is not checked for.
  const auto begin = text.find("<value>\n") + 8;
  return text.substr(begin, text.find("\n</value>", begin) - begin);
}

TEST(auto_parameter_text, number_kinds_write_value_default_and_range_with_finite_values_only) {
  // The numbers after the id are value, default, minimum and maximum, and the value line keeps
  // that order. The NaN is replaced on writing, so the text reads "0.25 0.25 0 2".
  auto_parameter_float nan_gain("Gain", 4, std::numeric_limits<float>::quiet_NaN(), 0.25f, 0, 2);
  EXPECT_EQ(value_line(text_of(nan_gain)), "0.25 0.25 0 2") << "a value that is not finite is saved as the default";
  auto_parameter_float back;
  std::istringstream in(text_of(nan_gain));
  back.read(in);
  EXPECT_EQ(back.value, 0.25f);
  EXPECT_EQ(back.max_value, 2.0f);

  const auto_parameter_float2 offset("Offset", 7, {1, 2}, {0, 0}, {10, 10}, {"X", "Y"});
  const std::string text = text_of(offset);
  // This constructor takes no separate default: the starting value 1 2 serves as one, which is why
  // the pair appears twice before the minimum 0 0 and the maximum 10 10.
  EXPECT_EQ(value_line(text), "1 2 1 2 0 0 10 10");
  EXPECT_NE(text.find("<type>\nauto_parameter_float2\n</type>"), std::string::npos);
  // The closing tag with its newline is 25 characters long, so finding it at size minus 25 means
  // that nothing follows it.
  EXPECT_EQ(text.rfind("</auto_parameter_float2>\n"), text.size() - 25) << "the closing tag ends the text";

  auto_parameter_float4 colour("Tint", 1, {0.5f, 1, 2, 3}, {0, 0, 0, 0}, {4, 4, 4, 4}, {"R", "G", "B", "A"});
  // Set after construction, so the default still holds 1 for this component. The text then carries
  // that 1, and the value reads back as 0.5 1 2 3.
  colour.value[1] = std::numeric_limits<float>::infinity();
  auto_parameter_float4 colour_back;
  std::istringstream colour_in(text_of(colour));
  colour_back.read(colour_in);
  EXPECT_EQ(colour_back.value, (std::array<float, 4>{0.5f, 1, 2, 3}));
  EXPECT_EQ(colour_back.max_value[3], 4.0f);
  EXPECT_EQ(colour_back.labels[0], "") << "labels come from the owner";

  auto_parameter_int count("Count", 2, -3, 1, -10, 10);
  auto_parameter_int count_back;
  std::istringstream count_in(text_of(count));
  count_back.read(count_in);
  // Writing the parameter that was read back checks all four numbers with one string.
  EXPECT_EQ(value_line(text_of(count_back)), "-3 1 -10 10");
}

TEST(auto_parameter_text, the_base_element_keeps_id_name_and_flags) {
  auto_parameter_button reset("Reset Time", 12);
  // Two flags are cleared and is_enabled is left set, so a reader that mixed up the flags would be
  // noticed below.
  reset.is_visible = false;
  reset.auto_undo_redo = false;
  // Calling rfind with position 0 can match only at the start, so this tests a prefix. Kinds with
  // data of their own put this element inside a <base> element within their own tag.
  EXPECT_EQ(text_of(reset).rfind("<auto_parameter>\n<id>\n12\n</id>\n<type>\nauto_parameter_button\n</type>\n", 0), 0u)
      << "the button writes the base element alone";
  auto_parameter_button back;
  std::istringstream in(text_of(reset));
  back.read(in);
  EXPECT_EQ(back.s_value, "Reset Time");
  EXPECT_EQ(back.id, 12);
  EXPECT_FALSE(back.is_visible);
  EXPECT_TRUE(back.is_enabled);
  EXPECT_FALSE(back.auto_undo_redo);

  auto_parameter_text unnamed("", 3, "one\ntwo");
  // Starts with a name and text that differ from the saved ones, so the empty name has to
  // overwrite "old name" and cannot pass by being skipped.
  auto_parameter_text unnamed_back("old name", 0, "old");
  std::istringstream text_in(text_of(unnamed));
  unnamed_back.read(text_in);
  EXPECT_EQ(unnamed_back.s_value, "");
  EXPECT_EQ(unnamed_back.text, "one\ntwo");
  EXPECT_TRUE(unnamed_back.is_expandable);
}

TEST(auto_parameter_text, another_kinds_text_is_left_unread_and_a_wrong_closing_tag_is_logged) {
  const auto_parameter_int count("Count", 2, 5, 0, 0, 9);
  std::istringstream in(text_of(count));
  auto_parameter_float f;
  f.read(in);
  // An id still at -1 shows that the float reader took nothing from the int's text, which holds
  // the id 2.
  EXPECT_EQ(f.id, -1);
  // On a failed stream tellg returns -1, so a 0 also shows that the stream is still usable for the
  // int reader below.
  EXPECT_EQ(in.tellg(), 0) << "the stream is put back";
  auto_parameter_int i;
  i.read(in);
  EXPECT_EQ(i.value, 5) << "the right reader then reads it";

  test::log_capture log;
  // The record has no <base> and one wrong closing tag. The value 1 is still taken, and reading
  // continues past the kind's own closing tag, so "after" is the next word in the stream.
  std::istringstream broken("<auto_parameter_bool> <value> 1 </wrong> </auto_parameter_bool> after");
  auto_parameter_bool flag;
  flag.read(broken);
  EXPECT_TRUE(flag.value);
  EXPECT_EQ(log.count(WARNING, "where </value> belongs"), 1);
  std::string rest;
  broken >> rest;
  EXPECT_EQ(rest, "after");
}

// A damaged parameter record is one warning naming the parameter (never the
// reader's source file), however many of its levels the fault throws off.
TEST(auto_parameter_text, a_damaged_record_gives_one_warning_naming_the_parameter) {
  // Leaves <base> and <auto_parameter> open, so each row decides how they are closed or lost. The
  // id and name come before the damage, which lets the warning name the parameter.
  const std::string base = "<base> <auto_parameter> <id> 4 </id> <s_value>\nLoop\n</s_value> ";
  struct row {
    std::string text, warning;
  };
  for (const row& r : std::vector<row>{
           {"<auto_parameter_bool> " + base + "</auto_parameter> </base> <value> 1 </wrong> </auto_parameter_bool>",
            "parameter \"Loop\" (id 4): the saved record has \"</wrong>\" where </value> belongs; reading goes on"},
           {"<auto_parameter_bool> " + base + "<is_visible> 0 </is_vis> </auto_parameter> </base> <value> 1 </value> "
            "</auto_parameter_bool>",
            "parameter \"Loop\" (id 4): the saved record has \"</is_vis>\" where </is_visible> belongs"},
           // The base's closing tag is lost: its reader reads on through the
           // kind's tags, and the kind's reader then finds the text ended.
           {"<auto_parameter_bool> " + base + "</base> <value> 1 </value> </auto_parameter_bool>",
            "parameter \"Loop\" (id 4): the saved record has \"</auto_parameter_bool>\" where </auto_parameter> "
            "belongs; reading goes on"},
           {"<auto_parameter_bool> " + base, "parameter \"Loop\" (id 4): the saved record ends before </auto_parameter>"}}) {
    SCOPED_TRACE(r.text);
    std::istringstream in(r.text);
    // Made anew for each row, so the counts below cover this row's messages alone.
    test::log_capture log;
    auto_parameter_bool flag;
    flag.read(in);
    // What was read before the damage has to survive it.
    EXPECT_EQ(flag.id, 4);
    EXPECT_EQ(flag.s_value, "Loop");
    EXPECT_EQ(log.count(WARNING, r.warning), 1) << ::testing::PrintToString(log.texts(WARNING));
    // Counted without a text filter: together with the check above, the expected warning must be
    // the only one. A second warning from an outer level would make this 2.
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
  }
}

TEST(auto_parameter_text, a_selection_keeps_its_items_and_the_name_of_the_chosen_value) {
  auto_parameter_selection shape("Shape", 9, {{0, "Sword Shape"}, {1, "Ball Shape"}}, 1);
  EXPECT_EQ(shape.selected_name, "Ball Shape");
  // The constructor that takes items sets this flag; a selection made by the registry with no
  // items starts with it off.
  EXPECT_TRUE(shape.is_expandable);
  // No item has this name, so finding it after the read proves that the name itself is saved and
  // is not looked up again from the value 1.
  shape.selected_name = "kept as read";
  auto_parameter_selection back;
  std::istringstream in(text_of(shape));
  back.read(in);
  EXPECT_EQ(back.value, 1);
  EXPECT_EQ(back.selected_name, "kept as read");
  ASSERT_EQ(back.items.size(), 2u);
  EXPECT_EQ(back.items[0].name, "Sword Shape");
  EXPECT_EQ(back.items[1].value, 1);
  EXPECT_EQ(back.s_value, "Shape");
  // The constructor does look the name up, and no item has the value 5.
  EXPECT_EQ(auto_parameter_selection("Shape", 9, shape.items, 5).selected_name, "");
}

TEST(auto_parameter_text, a_time_parameter_saves_no_clock_and_refreshes_while_it_runs) {
  auto_parameter_time t;
  // A new clock runs at speed 1, which would make the first needs_refresh check below fail.
  t.clock.set_play_speed(0);  // as owners do
  t.s_value = "Clock";
  // Moves the clock away from 0, so that the 0 found in the parameter read back shows that this
  // time was not carried over.
  t.clock.set_time_now(timing::time(5e6));
  const std::string text = text_of(t);
  EXPECT_EQ(text.find("<value>"), std::string::npos);
  EXPECT_NE(text.find("<base>"), std::string::npos);
  auto_parameter_time back;
  std::istringstream in(text);
  back.read(in);
  EXPECT_EQ(back.s_value, "Clock");
  EXPECT_EQ(back.clock.get_current_time().get_usec(), 0.0) << "the clock is not read";

  EXPECT_FALSE(t.needs_refresh());
  // Running backwards counts as running: a speed other than 0 asks for a refresh, whatever its
  // sign.
  t.clock.set_play_speed(-0.5);
  EXPECT_TRUE(t.needs_refresh());
  EXPECT_FALSE(t.needs_rebuild());
  // Rebuilding depends on this state and not on the clock, which was already running when
  // needs_rebuild gave false.
  t.refresh_state = auto_parameter::refresh_rebuild;
  EXPECT_TRUE(t.needs_rebuild());
}

// Records which visit a parameter's accept calls.
class visit_recorder : public auto_parameter_visitor {
 public:
  // Holds the visits in call order. Each entry is the kind's type name without "auto_parameter_",
  // such as "float3", so a test can put the prefix back and compare with type().
  std::vector<std::string> visits;
  void visit_color_interpolation(auto_parameter_color_interpolation&) override { visits.push_back("color_interpolation"); }
  void visit_condition(auto_parameter_condition&) override { visits.push_back("condition"); }
  void visit_float3_interpolation(auto_parameter_float3_interpolation&) override { visits.push_back("float3_interpolation"); }
  void visit_float_interpolation(auto_parameter_float_interpolation&) override { visits.push_back("float_interpolation"); }
  void visit_color_picker(auto_parameter_color_picker&) override { visits.push_back("color_picker"); }
  void visit_time(auto_parameter_time&) override { visits.push_back("time"); }
  void visit_text(auto_parameter_text&) override { visits.push_back("text"); }
  void visit_selection(auto_parameter_selection&) override { visits.push_back("selection"); }
  void visit_float4(auto_parameter_float4&) override { visits.push_back("float4"); }
  void visit_float3(auto_parameter_float3&) override { visits.push_back("float3"); }
  void visit_float2(auto_parameter_float2&) override { visits.push_back("float2"); }
  void visit_float(auto_parameter_float&) override { visits.push_back("float"); }
  void visit_int(auto_parameter_int&) override { visits.push_back("int"); }
  void visit_bool(auto_parameter_bool&) override { visits.push_back("bool"); }
  void visit_button(auto_parameter_button&) override { visits.push_back("button"); }
};

TEST(auto_parameter_text, each_kind_accepts_the_visit_of_its_kind_and_reads_its_own_text) {
  std::vector<std::unique_ptr<auto_parameter>> kinds;
  // Names without the framework's prefix are skipped, because the registry may also hold kinds
  // that have no visit in the recorder, such as a test's own probe.
  for (const std::string& name : get_auto_parameter_registry().get_type_names())
    if (name.rfind("auto_parameter_", 0) == 0) kinds.push_back(get_auto_parameter_registry().create(name));
  // Added by hand because the registry has no creator for this kind. For the same reason the fresh
  // copy below is made directly when the type is float4.
  kinds.push_back(std::make_unique<auto_parameter_float4>());
  visit_recorder recorder;
  for (auto& p : kinds) {
    p->accept(recorder);
    EXPECT_EQ("auto_parameter_" + recorder.visits.back(), p->type());
    // Every kind's text reads back into a fresh parameter of the kind and writes the same.
    p->s_value = "Name " + p->type();
    // The id and name differ from a new parameter's -1 and empty name, so a reader that did
    // nothing would fail the comparison of the two texts.
    p->id = 40;
    auto fresh = p->type() == "auto_parameter_float4" ? std::make_unique<auto_parameter_float4>()
                                                       : get_auto_parameter_registry().create(p->type());
    std::istringstream in(text_of(*p));
    fresh->read(in);
    EXPECT_EQ(text_of(*fresh), text_of(*p)) << p->type();
  }
  // Fourteen kinds from the registry and float4 make 15. The check inside the loop looks at the
  // last visit only, so this total is what catches an accept that calls two.
  EXPECT_EQ(recorder.visits.size(), 15u);
}

TEST(auto_parameter_text, particle_kinds_keep_interpolator_slider_range_and_colour) {
  auto_parameter_float3_interpolation size;
  EXPECT_EQ(size.interpolator.interpolation, 3u) << "linear when created";
  EXPECT_EQ(size.interpolator.param, 1.0f);
  // The interpolator's range and the slider's get different numbers from here on, so swapping the
  // two on writing or reading would show.
  size.interpolator.value = {1, 2, 3};
  size.interpolator.min = {0.5f, 0, 0};
  size.interpolator.max = {4, 5, 6};
  size.interpolator.interpolation = 5;
  size.interpolator.param = 0.25f;
  size.min = {-1, -2, -3};
  size.max = {7, 8, 9};
  const std::string text = text_of(size);
  // Both ranges use the tags <min> and <max>. The interpolator's pair is nested in its own element
  // and the slider's pair follows it, so the level alone tells them apart.
  EXPECT_NE(text.find("<float3_interpolator>\n<val>\n1 2 3\n</val>\n<min>\n0.5 0 0\n</min>\n<max>\n4 5 6\n</max>\n"
                      "<interpolation>\n5\n</interpolation>\n<param>\n0.25\n</param>\n</float3_interpolator>\n"
                      "<min>\n-1 -2 -3\n</min>\n<max>\n7 8 9\n</max>\n</auto_parameter_float3_interpolation>"),
            std::string::npos)
      << text;
  auto_parameter_float3_interpolation back;
  std::istringstream in(text);
  back.read(in);
  EXPECT_EQ(back.interpolator.min.x, 0.5f) << "the interpolator's min is not the slider's";
  EXPECT_EQ(back.interpolator.value.z, 3.0f);
  EXPECT_EQ(back.min, size.min);
  EXPECT_EQ(back.max, size.max);
  EXPECT_EQ(back.interpolator.interpolation, 5u);
  EXPECT_EQ(back.interpolator.param, 0.25f);

  auto_parameter_float_interpolation alpha;
  // The interpolator's maximum is 0.75 and the slider's is 2, so the checks after reading can tell
  // which is which.
  alpha.interpolator.max = 0.75f;
  alpha.max = 2;
  auto_parameter_float_interpolation alpha_back;
  std::istringstream alpha_in(text_of(alpha));
  alpha_back.read(alpha_in);
  EXPECT_EQ(alpha_back.interpolator.max, 0.75f);
  EXPECT_EQ(alpha_back.max, 2.0f);
  EXPECT_NE(text_of(alpha).find("<float_interpolator>"), std::string::npos);

  auto_parameter_color_picker tint;
  tint.value = {0.25f, 0.5f, 1};
  // A colour saves its three components alone, with no default or range after them as the number
  // kinds have.
  EXPECT_EQ(value_line(text_of(tint)), "0.25 0.5 1");
  auto_parameter_color_picker tint_back;
  std::istringstream tint_in(text_of(tint));
  tint_back.read(tint_in);
  EXPECT_EQ(tint_back.value, tint.value);

  // Only the starting state is checked here; the saved text of this kind is covered by the test
  // that goes through all the kinds.
  auto_parameter_condition condition;
  EXPECT_EQ(condition.condition.high_value, 1.0f);
  EXPECT_FALSE(condition.remove_requested);
}

}  // namespace
}  // namespace oxel
