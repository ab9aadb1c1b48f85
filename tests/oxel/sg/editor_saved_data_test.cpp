// The editor's saved settings: the <sg_ui_data> record with its <cdo> and
// <pss> records, as written, read back, and read when damaged.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_level.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace {

// An editor whose every saved member differs from its default.
void change_every_setting(sg_ui& editor, std::int32_t selected) {
  // The id comes from the caller because it must exist in the scene that reads the record. A model
  // the scene lacks is read back as -1, and the round trip would fail.
  editor.selected_sg_model = selected;
  editor.selected_reference_model = 5;
  editor.task_mode = 2;
  editor.sg_tm = 1;
  editor.view_control.set_position({1.5, 2.5, 4.0});
  editor.view_control.view_fovy = 40.0;
  editor.show_grid = false;
  editor.view_size = {800, 450};
  editor.rendering_mode = 3;
  editor.cdo.display_grid = true;
  editor.cdo.p3d_size = 3.5;
  // The fractions are sums of powers of two, such as 0.125 and 0.0625. They print in full with a
  // stream's default six digits, so writing, reading and writing again gives the same text.
  editor.cdo.gradient_src_pos = {0.125, 0.875};
  editor.cdo.gradient_dst_pos = {0.0625, 1.0};
  editor.fvs = {500, 300};
  // Two blanks in the middle and one at the end would be lost if the filter were read word by
  // word.
  editor.search_filter = "front  wall ";
  editor.search_display_filter = "";
  editor.sav = true;
  editor.pss = {2, 20, 400};
  editor.v3vwm = 2;
  editor.vcom = 3;
  editor.ps_bg = {0.5, 0.25, 1.0};
  editor.o_bg = {0.0, 0.0, 0.5};
  editor.m_bg = {0.125, 0.25, 0.375};
  editor.twister_sigma = 0.5;
}

// Used both against the literal text and to compare two editors, where equal text stands for equal
// saved settings.
std::string written(const sg_ui& editor) {
  std::ostringstream out;
  editor.write_data(out);
  return out.str();
}

// One scene is the source with changed settings, the other the target with default ones. Keeping
// them apart means that a value found in the target can only have come from the record or from the
// defaults.
class editor_saved_data : public ::testing::Test {
 protected:
  void SetUp() override {
    // The primitive must be made first, since its id is one of the settings.
    selected = scene.add_primitive("wall", nullptr)->get_id();
    change_every_setting(scene.sg_ui_, selected);
  }
  // Loads into the second scene's editor. The source stays as SetUp left it, so it can still be
  // compared afterwards.
  void read(const std::string& text) {
    std::istringstream in(text);
    again.sg_ui_.read_data(in);
  }

  scene_graph scene;
  // A second scene with the same primitive ids.
  scene_graph again;
  std::int32_t selected = -1;
};

// The record as the format gives it, line by line; the view's own record
// comes from the view.
TEST_F(editor_saved_data, the_writer_gives_each_of_the_24_pieces_in_order) {
  // The view's part is produced by the view itself, so this test doesn't break when only the
  // view's format changes.
  std::ostringstream view;
  scene.sg_ui_.view_control.save_xml(view);
  // Flags appear as 0 or 1 and whole doubles without a point: the position {0.0625, 1.0} gives
  // "0.0625 1". The empty display filter still takes a line of its own. <pss> appears twice, once
  // as the setting's element and once as the record inside it.
  const std::string golden =
      "<sg_ui_data>\n"
      "<selected_sg_model> " + std::to_string(selected) + " </selected_sg_model>\n"
      "<selected_reference_model> 5 </selected_reference_model>\n"
      "<selected_calibration_display_id> -1 </selected_calibration_display_id>\n"
      "<task_mode>\n2\n</task_mode>\n"
      "<sg_tm>\n1\n</sg_tm>\n"
      "<view_control> " + view.str() + " </view_control>\n"
      "<show_grid> 0 </show_grid>\n"
      "<show_axis> 1 </show_axis>\n"
      "<view_size> 800 450 </view_size>\n"
      "<rendering_mode> 3 </rendering_mode>\n"
      "<sg_cdo> <cdo>\n"
      "<display_grid>\n1\n</display_grid>\n<display_ident>\n0\n</display_ident>\n"
      "<display_zoom>\n0\n</display_zoom>\n<display_preview>\n1\n</display_preview>\n"
      "<p3d_size>\n3.5\n</p3d_size>\n<p2d_size>\n4\n</p2d_size>\n<line_width>\n1\n</line_width>\n"
      "<window_zoom>\n1\n</window_zoom>\n"
      "<display_calib_cross>\n1\n</display_calib_cross>\n<display_calib_line>\n1\n</display_calib_line>\n"
      "<lock_control>\n0\n</lock_control>\n"
      "<bg_color>\n1 0 0\n</bg_color>\n<mesh_color>\n1 1 1\n</mesh_color>\n<cross_color>\n0 1 0\n</cross_color>\n"
      "<sel_cross_color>\n1 1 1\n</sel_cross_color>\n"
      "<display_ident_text>\n1\n</display_ident_text>\n<display_ident_dot>\n1\n</display_ident_dot>\n"
      "<gradient_show_positions>\n0\n</gradient_show_positions>\n<gradient_fuzzyness>\n1\n</gradient_fuzzyness>\n"
      "<solid_color>\n1 1 1\n</solid_color>\n<gradient_src_color>\n1 1 1\n</gradient_src_color>\n"
      "<gradient_src_pos>\n0.125 0.875\n</gradient_src_pos>\n<gradient_dst_color>\n0 0 0\n</gradient_dst_color>\n"
      "<gradient_dst_pos>\n0.0625 1\n</gradient_dst_pos>\n"
      "<output_type>\n0\n</output_type>\n<test_pattern>\n0\n</test_pattern>\n<gradient_type>\n0\n</gradient_type>\n"
      "</cdo>\n"
      " </sg_cdo>\n"
      "<sg_fvs> 500 300 </sg_fvs>\n"
      "<search_filter>\nfront  wall \n</search_filter>\n"
      "<search_display_filter>\n\n</search_display_filter>\n"
      "<sav>\n1\n</sav>\n"
      "<pss>\n<pss>\n<mode> 2 </mode>\n<lmin> 20 </lmin>\n<lmax> 400 </lmax>\n</pss>\n</pss>\n"
      "<v3vwm>\n2\n</v3vwm>\n"
      "<vcom>\n3\n</vcom>\n"
      "<ps_bg>\n0.5 0.25 1\n</ps_bg>\n"
      "<o_bg>\n0 0 0.5\n</o_bg>\n"
      "<m_bg>\n0.125 0.25 0.375\n</m_bg>\n"
      "<twister_sigma>\n0.5\n</twister_sigma>\n"
      "</sg_ui_data>\n";
  EXPECT_EQ(written(scene.sg_ui_), golden);
}

TEST_F(editor_saved_data, every_saved_member_returns_and_the_unsaved_flags_stay_as_they_were) {
  // Both flags are on in the source, but only silent_calibration is on in the target. That enable
  // stays off shows that the flag doesn't travel, and that the other stays on shows that loading
  // doesn't reset the unsaved flags.
  scene.sg_ui_.cdo.enable = true;
  scene.sg_ui_.cdo.silent_calibration = true;
  // The target needs a primitive under the same id, or the selected model would be read as -1.
  // Both scenes number their first added primitive alike, and the assertion holds the test to
  // that.
  ASSERT_EQ(again.add_primitive("wall", nullptr)->get_id(), selected);
  again.sg_ui_.cdo.silent_calibration = true;
  const std::string text = written(scene.sg_ui_);
  read(text);
  // This one comparison covers everything that is written. The checks after it name single
  // members, which makes a failure easier to place.
  EXPECT_EQ(written(again.sg_ui_), text);
  EXPECT_EQ(again.sg_ui_.selected_sg_model, selected);
  EXPECT_EQ(again.sg_ui_.search_filter, "front  wall ") << "blanks kept: the filter is a whole line";
  EXPECT_EQ(again.sg_ui_.search_display_filter, "");
  EXPECT_EQ(again.sg_ui_.cdo.gradient_src_pos, scene.sg_ui_.cdo.gradient_src_pos);
  EXPECT_EQ(again.sg_ui_.cdo.gradient_dst_pos, scene.sg_ui_.cdo.gradient_dst_pos);
  EXPECT_EQ(again.sg_ui_.view_control.get_position(), scene.sg_ui_.view_control.get_position());
  EXPECT_DOUBLE_EQ(again.sg_ui_.view_control.view_fovy, 40.0);
  EXPECT_EQ(again.sg_ui_.pss, scene.sg_ui_.pss);
  EXPECT_FALSE(again.sg_ui_.cdo.enable) << "never saved: as it was before the load";
  EXPECT_TRUE(again.sg_ui_.cdo.silent_calibration);
  EXPECT_TRUE(again.sg_ui_.dirty) << "the filter rebuilds the primitive list";
}

TEST_F(editor_saved_data, elements_come_in_any_order_and_unknown_ones_are_passed_over) {
  // The unknown element has another one nested in it, so skipping must run to the matching closing
  // tag. The nested records are shuffled too: <lmax> stands before <mode>, and <gradient_type>
  // before <display_grid>.
  read("<sg_ui_data>\n<later_setting> 4 <inner> 5 </inner> </later_setting>\n<m_bg>\n0.5 0.5 0.5\n</m_bg>\n"
       "<pss>\n<pss>\n<lmax> 90 </lmax>\n<mode> 0 </mode>\n</pss>\n</pss>\n"
       "<sg_cdo> <cdo>\n<gradient_type>\n2\n</gradient_type>\n<display_grid>\n1\n</display_grid>\n</cdo>\n </sg_cdo>\n"
       "<search_filter>\n a  b\n</search_filter>\n<task_mode>\n3\n</task_mode>\n</sg_ui_data>\nafter");
  const sg_ui& e = again.sg_ui_;
  EXPECT_EQ(e.m_bg, (math::vector<3, double>{0.5, 0.5, 0.5}));
  // The record gives mode 0 and lmax 90 but no lmin. The 10 in the middle is the value the editor
  // had before.
  EXPECT_EQ(e.pss, (projection_study_settings{0, 10, 90}));
  EXPECT_EQ(e.cdo.gradient_type, 2);
  EXPECT_TRUE(e.cdo.display_grid);
  EXPECT_EQ(e.search_filter, " a  b");
  EXPECT_EQ(e.task_mode, 3);
  EXPECT_EQ(e.vcom, 0) << "absent elements keep their values";
}

TEST_F(editor_saved_data, damaged_records_keep_what_can_be_read) {
  // Each row also states where the stream must stand afterwards, because the record can be
  // followed by other data that its caller still has to read.
  struct row {
    const char* what;
    std::string text;
    std::string next;  // the token after what the reader took
    int warnings;
    const char* named;  // a text the warnings hold
  };
  // The rows differ in how far the reader goes. A foreign element is left unread, and a wrong
  // closing tag inside the record is passed. A foreign closing tag at the end stops the reader and
  // stays in the stream.
  const row rows[] = {
      {"a stream at another element", "  <other> 1", "<other>", 0, ""},
      {"a wrong closing tag", "<sg_ui_data>\n<task_mode>\n2\n</sg_tm>\n<vcom>\n3\n</vcom>\n</sg_ui_data>\nafter", "after", 1,
       "scene editor record <sg_ui_data>: the saved record has \"</sg_tm>\" where </task_mode> belongs"},
      {"a record cut off before its element's end",
       "<sg_ui_data>\n<task_mode>\n2\n</task_mode>\n<vcom>\n3\n</vcom>\n</sg_ui>\nafter", "</sg_ui>", 1,
       "scene editor record <sg_ui_data>: the saved record has \"</sg_ui>\" where </sg_ui_data> belongs"},
      {"a model the scene does not hold", "<sg_ui_data>\n<selected_sg_model> 999 </selected_sg_model>\n</sg_ui_data>\nafter",
       "after", 0, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    scene_graph fresh;
    // 12 is neither the default nor the "none" value, so the last check can tell an untouched
    // selection from one that was reset.
    fresh.sg_ui_.selected_sg_model = 12;
    test::log_capture log;
    std::istringstream in(r.text);
    fresh.sg_ui_.read_data(in);
    // Taking the next token from the same stream shows exactly where read_data() stopped.
    std::string next;
    in >> next;
    EXPECT_EQ(next, r.next);
    EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
    EXPECT_EQ(log.count(WARNING), r.warnings) << ::testing::PrintToString(log.texts(WARNING));
    // Rows without a warning have no text to look for, so the wording is checked only where one is
    // expected.
    if (r.warnings > 0) { EXPECT_EQ(log.count(WARNING, r.named), r.warnings); }
    const bool read_any = r.next != "<other>";
    // The expectation follows from the text: a row that holds the element must give its value,
    // otherwise the default 0 stays. This includes the 2 whose closing tag is wrong, so the value
    // is kept despite the tag.
    EXPECT_EQ(fresh.sg_ui_.task_mode, r.text.find("<task_mode>") != std::string::npos ? 2 : 0);
    EXPECT_EQ(fresh.sg_ui_.vcom, r.text.find("<vcom>") != std::string::npos ? 3 : 0);
    // Model 999 is not in the empty scene, so 12 turns into -1. The other rows name no model and
    // leave 12 alone.
    EXPECT_EQ(fresh.sg_ui_.selected_sg_model, read_any && r.text.find("999") != std::string::npos ? -1 : 12);
  }
}

// A new editor's calibration display colours are the toolkit's default ones
// (white sources, a black destination), whatever colours the interface was
// given before the editor was made: a project's first editor and one made
// later (a reset project's) save the same record.
TEST(editor_defaults, calibration_display_colours_are_the_toolkits_defaults_whenever_the_editor_is_made) {
  // The toolkit is one instance for the whole process. The test notes whether it was there
  // already, so that it can leave things as it found them.
  const bool toolkit_was_there = singleton<oglui::oglui_interface>::exists();
  oglui::oglui_interface* toolkit = singleton<oglui::oglui_interface>::get_instance();
  const oglui::color4 secondary = toolkit->get_secondary_color();
  const oglui::color4 tertiary = toolkit->get_tertiary_color();
  const auto first = std::make_unique<scene_graph>();
  // Neither colour is white or black, so an editor that took over the interface's colours would
  // show them in the checks below.
  toolkit->set_secondary_color({0.75, 0.75, 0.75, 1.0});
  toolkit->set_tertiary_color({0.25, 0.5, 0.125, 1.0});
  const auto later = std::make_unique<scene_graph>();
  // Put back before the first check and after both editors are made, so the changed colours last
  // only as long as they are needed.
  toolkit->set_secondary_color(secondary);
  toolkit->set_tertiary_color(tertiary);
  // An instance that was there before this test may be in use by others and is kept. Only one made
  // here is removed.
  if (!toolkit_was_there) singleton<oglui::oglui_interface>::destroy_instance();

  const auto text = [](const math::vector<3, double>& c) {
    std::ostringstream out;
    out << c[0] << " " << c[1] << " " << c[2];
    return out.str();
  };
  for (const scene_graph* made : {first.get(), later.get()}) {
    SCOPED_TRACE(made == first.get() ? "first" : "later");
    EXPECT_EQ(text(made->sg_ui_.cdo.solid_color), "1 1 1");
    EXPECT_EQ(text(made->sg_ui_.cdo.gradient_src_color), "1 1 1");
    EXPECT_EQ(text(made->sg_ui_.cdo.gradient_dst_color), "0 0 0");
  }
  // The three colours were checked one by one. This also rules out a difference in any other
  // setting that is saved.
  EXPECT_EQ(written(later->sg_ui_), written(first->sg_ui_));
}

}  // namespace
}  // namespace oxel::sg
