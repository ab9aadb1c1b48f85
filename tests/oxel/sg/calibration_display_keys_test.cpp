// The editor's calibration display options in their "<cdo>" form.
#include "oxel/sg/calibration_display_keys.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/log_level.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace {

// Reads into a copy of start, so a key missing from the text leaves start's value. Passing changed
// options instead of the defaults tells "kept" from "set to its default".
calibration_display_options read_back(const std::string& text, calibration_display_options start = {}) {
  std::istringstream in(text);
  start.read(in);
  return start;
}

// Sets the twelve keyed values and three others: display_grid, p3d_size and sel_cross_color. The
// pairs and colours use different numbers for source and destination, so that a key read into the
// wrong one shows.
calibration_display_options changed_options() {
  calibration_display_options o;
  o.display_grid = true;
  o.p3d_size = 3.5;
  o.sel_cross_color = {0.25, 0.5, 0.75};
  o.display_ident_text = false;
  o.display_ident_dot = false;
  o.gradient_show_positions = true;
  o.gradient_fuzzyness = 7.5f;
  o.solid_color = {0.1, 0.2, 0.3};
  o.gradient_src_color = {0.4, 0.5, 0.6};
  o.gradient_src_pos = {0.125, 0.875};
  o.gradient_dst_color = {0.7, 0.8, 0.9};
  o.gradient_dst_pos = {0.0625, 1.0};
  o.output_type = 3;
  o.test_pattern = 1;
  o.gradient_type = 1;
  return o;
}

// Compares the twelve keyed values and nothing else; the other three are checked by the tests
// themselves. A new keyed value has to be added here, in changed_options and in the tag order
// below, or its loss goes unnoticed.
void expect_keyed_fields_equal(const calibration_display_options& a, const calibration_display_options& b) {
  EXPECT_EQ(a.display_ident_text, b.display_ident_text);
  EXPECT_EQ(a.display_ident_dot, b.display_ident_dot);
  EXPECT_EQ(a.gradient_show_positions, b.gradient_show_positions);
  EXPECT_EQ(a.gradient_fuzzyness, b.gradient_fuzzyness);
  EXPECT_EQ(a.solid_color, b.solid_color);
  EXPECT_EQ(a.gradient_src_color, b.gradient_src_color);
  EXPECT_EQ(a.gradient_src_pos, b.gradient_src_pos);
  EXPECT_EQ(a.gradient_dst_color, b.gradient_dst_color);
  EXPECT_EQ(a.gradient_dst_pos, b.gradient_dst_pos);
  EXPECT_EQ(a.output_type, b.output_type);
  EXPECT_EQ(a.test_pattern, b.test_pattern);
  EXPECT_EQ(a.gradient_type, b.gradient_type);
}

TEST(calibration_display_options, written_and_read_back_keep_all_twelve_keyed_values) {
  const calibration_display_options written = changed_options();
  std::ostringstream out;
  written.write(out);
  const calibration_display_options read = read_back(out.str());
  expect_keyed_fields_equal(read, written);
  EXPECT_TRUE(read.display_grid);
  EXPECT_EQ(read.p3d_size, 3.5);
  EXPECT_EQ(read.sel_cross_color, written.sel_cross_color);
}

TEST(calibration_display_options, keyed_values_follow_sel_cross_color_in_their_order) {
  std::ostringstream out;
  changed_options().write(out);
  const std::string text = out.str();
  const char* const order[] = {"<sel_cross_color>",  "<display_ident_text>", "<display_ident_dot>",
                               "<gradient_show_positions>", "<gradient_fuzzyness>", "<solid_color>",
                               "<gradient_src_color>", "<gradient_src_pos>", "<gradient_dst_color>",
                               "<gradient_dst_pos>",   "<output_type>",      "<test_pattern>",
                               "<gradient_type>",      "</cdo>"};
  std::size_t at = 0;
  for (const char* tag : order) {
    // Each search starts at the tag found before it. A tag that stands too early in the text is
    // therefore not found, and the assertion names it.
    const std::size_t found = text.find(tag, at);
    ASSERT_NE(found, std::string::npos) << tag;
    at = found;
  }
  // Pins the form as well: tag, value and closing tag on lines of their own, a bool as 0 or 1 and
  // a pair separated by one space.
  EXPECT_NE(text.find("<display_ident_text>\n0\n</display_ident_text>\n"), std::string::npos);
  EXPECT_NE(text.find("<gradient_src_pos>\n0.125 0.875\n</gradient_src_pos>\n"), std::string::npos);
  EXPECT_NE(text.find("<gradient_type>\n1\n</gradient_type>\n"), std::string::npos);
}

TEST(calibration_display_options, a_component_that_is_not_a_number_is_stored_as_zero) {
  calibration_display_options o;
  o.solid_color = {std::numeric_limits<double>::quiet_NaN(), 0.5, std::numeric_limits<double>::infinity()};
  std::ostringstream out;
  o.write(out);
  // The components are treated one by one: NaN and infinity become 0, the 0.5 between them stays.
  // Both the text and the value read back are checked.
  EXPECT_NE(out.str().find("<solid_color>\n0 0.5 0\n</solid_color>\n"), std::string::npos) << out.str();
  const math::vector<3, double> expected{0.0, 0.5, 0.0};
  EXPECT_EQ(read_back(out.str()).solid_color, expected);
}

TEST(calibration_display_options, missing_keys_keep_defaults_and_unknown_tokens_are_skipped) {
  const calibration_display_options defaults;
  const calibration_display_options read =
      read_back("<cdo>\n<display_grid>\n1\n</display_grid>\n<future_setting>\n4\n</future_setting>\n</cdo>\n",
                changed_options());
  // The unknown element, with its tag, number and closing tag, is passed over without disturbing
  // the rest; the twelve values absent from the text stay as changed_options set them.
  EXPECT_TRUE(read.display_grid);
  expect_keyed_fields_equal(read, changed_options());
  const calibration_display_options fresh = read_back("<cdo>\n</cdo>\n");
  expect_keyed_fields_equal(fresh, defaults);
  // Pins the defaults themselves, since comparing two default records would not notice a change in
  // them.
  EXPECT_TRUE(defaults.display_ident_text && defaults.display_ident_dot && !defaults.gradient_show_positions);
  EXPECT_EQ(defaults.gradient_fuzzyness, 1.0f);
  EXPECT_EQ(defaults.gradient_src_pos, (math::vector<2, double>{0.25, 0.5}));
  EXPECT_EQ(defaults.gradient_dst_pos, (math::vector<2, double>{0.75, 0.5}));
}

TEST(calibration_display_options, a_wrong_closing_tag_is_reported_and_the_value_kept) {
  test::log_capture log;
  const calibration_display_options read =
      read_back("<cdo>\n<output_type>\n2\n</test_pattern>\n<gradient_type>\n1\n</gradient_type>\n</cdo>\n");
  // The value is stored before its closing tag is checked, so 2 survives the wrong tag, and
  // reading goes on to the next key. Read on its own the block reports this as an ERROR; within
  // the editor's record it becomes that record's WARNING.
  EXPECT_EQ(read.output_type, 2);
  EXPECT_EQ(read.gradient_type, 1);
  EXPECT_EQ(log.count(ERROR, "</output_type>"), 1);
}

TEST(calibration_display_options, the_editor_takes_the_options_of_its_saved_block) {
  scene_graph scene;
  sg_ui& editor = scene.sg_ui_;
  std::istringstream in(
      "<sg_ui_data>\n<sg_cdo>\n<cdo>\n<output_type>\n2\n</output_type>\n<gradient_src_pos>\n0.5 0.25\n"
      "</gradient_src_pos>\n</cdo>\n</sg_cdo>\n</sg_ui_data>\n</scene>\n");
  // The text begins with the record's own tag and goes on with the end of the scene, as it would
  // in a saved one.
  editor.read_data(in);
  EXPECT_EQ(editor.cdo.output_type, 2);
  EXPECT_EQ(editor.cdo.gradient_src_pos, (math::vector<2, double>{0.5, 0.25}));
  // This key is missing from the block and keeps its default.
  EXPECT_EQ(editor.cdo.test_pattern, 0);
}

// A text that ends inside the options read within the editor's record is
// that record's one warning, as a closing tag out of place in them is.
TEST(calibration_display_options, a_fault_within_the_editor_record_is_its_one_warning) {
  struct row {
    const char* what;
    std::string text;
    std::string warning;
    int output_type;
  };
  const row rows[] = {
      {"a closing tag out of place", "<sg_ui_data>\n<sg_cdo>\n<cdo>\n<output_type>\n2\n</test_pattern>\n</cdo>\n"
                                     "</sg_cdo>\n</sg_ui_data>\n",
       "scene editor record <sg_ui_data>: the saved record has \"</test_pattern>\" where </output_type> belongs", 2},
      {"a text that ends inside the options", "<sg_ui_data>\n<sg_cdo>\n<cdo>\n<output_type>\n2\n</output_type>\n",
       "scene editor record <sg_ui_data>: the saved record ends before </cdo>", 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    scene_graph scene;
    test::log_capture log;
    std::istringstream in(r.text);
    scene.sg_ui_.read_data(in);
    EXPECT_EQ(scene.sg_ui_.cdo.output_type, r.output_type);
    EXPECT_EQ(log.count(WARNING, r.warning + "; reading goes on"), 1) << ::testing::PrintToString(log.texts(WARNING));
    // Counts both levels together: the fault inside the options must not also appear as an ERROR
    // of their own beside the record's warning.
    EXPECT_EQ(log.count(WARNING) + log.count(ERROR), 1) << ::testing::PrintToString(log.texts(ERROR));
  }
}

// The calibration display exists only in calibration task mode and only
// for the device kinds; another kind is reported on the "Scene" channel.
TEST(calibration_display, only_a_device_in_calibration_mode_is_the_display) {
  scene_graph scene;
  sg_ui& editor = scene.sg_ui_;
  primitive* lens = scene.add_primitive("Projector", nullptr);
  primitive* led = scene.add_primitive("LED Processor", nullptr);
  primitive* wall = scene.add_primitive("wall", nullptr);
  ASSERT_NE(led, nullptr);
  // The row for the LED processor rests on this type; without the check a wrong kind would show up
  // as a puzzling failure further down.
  ASSERT_EQ(led->type(), led_processor_type);
  // Four different cases give nullptr, but only the wall is reported: it exists and is no device.
  // Being outside calibration mode, an unknown id and -1 are ordinary states and stay silent.
  const struct {
    const char* what;
    std::int32_t mode, id;
    primitive* expected;
    int warnings;
  } rows[] = {
      {"a projector outside calibration mode", 0, lens->get_id(), nullptr, 0},
      {"a projector", 1, lens->get_id(), lens, 0},
      {"an LED processor", 1, led->get_id(), led, 0},
      {"an object", 1, wall->get_id(), nullptr, 1},
      {"no such primitive", 1, 999, nullptr, 0},
      {"none", 1, -1, nullptr, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // A new capture for each row, so the warnings of one row do not count for the next.
    test::log_capture log;
    editor.task_mode = row.mode;
    editor.selected_calibration_display_id = row.id;
    EXPECT_EQ(editor.get_selected_calibration_display(), row.expected);
    EXPECT_EQ(log.count(WARNING, "sg_ui::get_selected_calibration_display() : invalid calibration display"),
              row.warnings);
    for (const auto& m : log.messages()) EXPECT_EQ(m.channel, "global.Scene");
  }
}

// Choosing a display moves the device's calibration flag and tells the
// auto-calibration service; a saved editor block chooses its display again.
TEST(calibration_display, choosing_a_display_moves_the_flag_and_selects_it_in_the_service) {
  // There is one service for the whole process, so it keeps its selection while the scenes of this
  // test come and go. Both scenes below report to the same one.
  auto* service = singleton<calibration::structured_light_auto_calibration>::get_instance();
  scene_graph scene;
  auto* left = dynamic_cast<projector*>(scene.add_primitive("Projector", nullptr));
  auto* right = dynamic_cast<projector*>(scene.add_primitive("Projector", nullptr));
  ASSERT_TRUE(left != nullptr && right != nullptr);
  scene.sg_ui_.set_selected_calibration_display(left->get_id());
  EXPECT_TRUE(left->selected_for_calibration);
  EXPECT_EQ(service->get_selected_device(), left->get_id());
  scene.sg_ui_.set_selected_calibration_display(right->get_id());
  // Choosing another display has to clear the flag on the previous one, so that the two projectors
  // are not both marked.
  EXPECT_FALSE(left->selected_for_calibration);
  EXPECT_TRUE(right->selected_for_calibration);
  EXPECT_EQ(scene.sg_ui_.selected_calibration_display_id, right->get_id());
  EXPECT_EQ(service->get_selected_device(), right->get_id());
  // An id of -1 chooses none: the flag of the last device goes, and the service is told as well.
  scene.sg_ui_.set_selected_calibration_display(-1);
  EXPECT_FALSE(right->selected_for_calibration);
  EXPECT_EQ(service->get_selected_device(), -1);

  // The scene section names the left projector in its editor block.
  std::ostringstream out;
  scene.write_xml(out);
  std::string text = out.str();
  // The scene was written with nothing selected. Putting the left projector's id into the text
  // gives a saved selection without the first scene or the service having it, so what the second
  // scene shows can only come from reading.
  const std::string none = "<selected_calibration_display_id> -1 </selected_calibration_display_id>";
  const auto at = text.find(none);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, none.size(),
               "<selected_calibration_display_id> " + std::to_string(left->get_id()) +
                   " </selected_calibration_display_id>");
  scene_graph again;
  std::istringstream in(text);
  again.read_xml(in);
  auto* read_left = dynamic_cast<projector*>(again.get_primitive(left->get_id()));
  ASSERT_NE(read_left, nullptr);
  EXPECT_TRUE(read_left->selected_for_calibration);
  EXPECT_EQ(again.sg_ui_.selected_calibration_display_id, left->get_id());
  EXPECT_EQ(service->get_selected_device(), left->get_id());
  service->select_view_by_input(-1);
}

}  // namespace
}  // namespace oxel::sg
