// The task-mode "Options" panels of the 3D Scene window: one per task mode,
// their icon buttons and sub-panels, the copies of the blending and fade
// panels, the calibration settings and the modeling operations' parameters.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "oxel/blending/blending_tools.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/gl/ui/oglui/check_box.h"
#include "oxel/gl/ui/oglui/color_picker.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/oxel/sg/editor_test_helpers.h"

namespace oxel::sg {
namespace {

using oglui::test::ui;
using oxel::sg::editor_helpers::base;
// Builds the editor's panels in a UI and drives them by ids, which are offsets from base. Input
// goes through process_event as a press, a changed value or a picked colour; the cases also set
// editor fields such as task_mode, cdo and pss directly. Either way update_oglui is what carries
// the editor's state into the widgets, so a case calls it before reading them back. Ids counted
// from presets_base belong to the blending and fade panels, which exist in several copies with the
// same ids and must be looked up inside one holder.
constexpr int presets_base = base + 500;

class task_options : public oglui::test::oglui_fixture {
 protected:
  void SetUp() override {
    oglui_fixture::SetUp();
    ui().set_surface_size(1920, 1080);
    // The panels are built from the same base that the helpers below add to their offsets; with
    // another base no lookup would find its item.
    editor().build_oglui(base, {});
  }
  void TearDown() override {
    // The model library is a singleton that outlives the fixture, so it is reloaded before the
    // next case can see what this one left there.
    singleton<model_library>::get_instance()->reload();
    oglui_fixture::TearDown();
  }
  sg_ui& editor() { return scene.sg_ui_; }
  // Null when the id is missing or names something other than a container, which is why callers
  // assert on it or hand it to in().
  oglui::container* panel(int offset) {
    return dynamic_cast<oglui::container*>(ui().get_item_in_container(base + 1, base + offset, oglui::type_widget));
  }
  // False for a missing item as well as for a hidden one, so a false result alone does not prove
  // that the panel exists.
  bool shown(int offset) {
    oglui::item* it = ui().get_item_in_container(base + 1, base + offset, 0);
    return it != nullptr && it->is_visible();
  }
  // Returns what process_event returns, that is, whether the editor took the event. With network
  // set, the press counts as one that came from another server.
  bool process(int offset, int event_type, bool network = false) {
    oglui::event e;
    e.id = base + offset;
    e.event_type = event_type;
    e.network_event = network;
    return editor().process_event(e);
  }
  // The items of one id inside a task-mode panel.
  static std::vector<oglui::item*> in(oglui::container* holder, int id, int type) {
    // A null holder gives an empty list, so a check on the size fails cleanly instead of
    // dereferencing null.
    return holder != nullptr ? holder->find_items(id, type) : std::vector<oglui::item*>{};
  }

  scene_graph scene;
};

TEST_F(task_options, the_group_holds_the_four_panels_and_shows_the_one_of_the_task_mode) {
  oglui::container* group = panel(2347);
  ASSERT_NE(group, nullptr);
  std::vector<int> order;
  for (oglui::item* child : group->get_items()) order.push_back(child->get_id() - base);
  // The order in the group is not the order of the modes: 2703 belongs to mode 0, 2353 to mode 2,
  // 2330 to mode 3 and 1116 to mode 1.
  EXPECT_EQ(order, (std::vector<int>{2703, 2353, 2330, 1116}));
  for (oglui::item* child : group->get_items()) {
    EXPECT_EQ(child->get_label(), "Options");
    EXPECT_GE(child->get_min_size().x(), 160);
  }
  const std::pair<int, int> panels[] = {{0, 2703}, {1, 1116}, {2, 2353}, {3, 2330}};
  for (const auto& [mode, shown_panel] : panels) {
    SCOPED_TRACE(mode);
    editor().task_mode = mode;
    editor().update_oglui();
    // All four panels are checked for each mode, so a panel left visible from the mode before
    // would fail here.
    for (const auto& [other_mode, other] : panels) EXPECT_EQ(shown(other), other == shown_panel) << other;
  }
}

TEST_F(task_options, sub_panels_start_hidden_and_keep_their_state_across_task_modes) {
  for (int sub : {2705, 2348, 2331, 2383, 2355, 1120, 1121, 5000}) EXPECT_FALSE(shown(sub)) << sub;
  EXPECT_EQ(singleton<calibration::structured_light_auto_calibration>::get_instance()->get_settings_panel(),
            panel(5000))
      << "the auto-calibration fills the SLAC Options container";
  editor().task_mode = 3;
  ASSERT_TRUE(process(2349, oglui::event_type::button_pressed));
  EXPECT_TRUE(shown(2348));
  // Opening 2331 has to close 2348, which the press before had opened.
  ASSERT_TRUE(process(2350, oglui::event_type::button_pressed));
  EXPECT_FALSE(shown(2348)) << "one sub-panel at a time";
  EXPECT_TRUE(shown(2331));
  // The detour through mode 1 hides the whole mode 3 panel; coming back must neither close 2331
  // nor reopen 2348.
  editor().task_mode = 1;
  editor().update_oglui();
  editor().task_mode = 3;
  editor().update_oglui();
  EXPECT_TRUE(shown(2330));
  EXPECT_TRUE(shown(2331)) << "as the operator left it";
  // A press that arrived from another server changes nothing.
  process(2350, oglui::event_type::button_pressed, true);
  EXPECT_TRUE(shown(2331));
}

TEST_F(task_options, the_calibration_icons_choose_the_page_of_vcom) {
  editor().task_mode = 1;
  struct step {
    int button;
    int vcom;
  };
  // Pressing the button of the open page closes it (2324 gives 1, then 0), while pressing another
  // button switches at once: 2325 goes from 1 to 2 without passing 0.
  for (const step s : {step{2324, 1}, step{2324, 0}, step{2324, 1}, step{2325, 2}, step{2326, 3}, step{2326, 0}}) {
    SCOPED_TRACE(s.button);
    process(s.button, oglui::event_type::button_pressed);
    EXPECT_EQ(editor().vcom, s.vcom);
    // The press changes vcom; the three sub-panels are compared after the refresh that reads it.
    editor().update_oglui();
    EXPECT_EQ(shown(1120), s.vcom == 1);
    EXPECT_EQ(shown(1121), s.vcom == 2);
    EXPECT_EQ(shown(5000), s.vcom == 3);
  }
  // vcom is 0 here, so the same press made locally would have turned it to 2.
  process(2325, oglui::event_type::button_pressed, true);
  EXPECT_EQ(editor().vcom, 0) << "another server's press";
}

TEST_F(task_options, the_blending_and_fade_copies_each_follow_the_shared_settings) {
  // The flag says whether the holder also has a copy of the fade panel; 2353 has the blending copy
  // alone.
  const std::pair<int, bool> holders[] = {{1116, true}, {2330, true}, {2353, false}};
  for (const auto& [holder, fades] : holders) {
    SCOPED_TRACE(holder);
    EXPECT_EQ(in(panel(holder), presets_base + 43, oglui::type_widget).size(), 1u);
    EXPECT_EQ(in(panel(holder), presets_base + 73, oglui::type_widget).size(), fades ? 1u : 0u);
  }
  auto* types = dynamic_cast<oglui::combo*>(in(panel(2353), presets_base + 46, oglui::type_combo).front());
  std::vector<std::string> names;
  for (int i = 0; i < types->get_item_count(); ++i) names.push_back(types->get_item(i)->name);
  EXPECT_EQ(names, (std::vector<std::string>{"p-space v3.4 (GPU)", "p-space v3.5 (RT GPU)", "p-space v3.5 (static)"}));

  struct row {
    int type;
    bool options, compute;
  };
  // A reference into the scene's presets, so one write here has to reach the copies in all three
  // holders.
  blending::blending_tools& o = scene.get_scene_presets().get_blending().options;
  for (const row r : {row{7, false, false}, row{6, true, true}, row{8, false, true}}) {
    SCOPED_TRACE(r.type);
    o.blending_type = r.type;
    editor().update_oglui();
    for (const auto& [holder, fades] : holders) {
      // The two items follow the type separately: type 6 shows both, type 7 hides both, and type 8
      // shows the button but not the options.
      EXPECT_EQ(in(panel(holder), presets_base + 94, oglui::type_widget).front()->is_visible(), r.options) << holder;
      EXPECT_EQ(in(panel(holder), presets_base + 47, oglui::type_button).front()->is_visible(), r.compute) << holder;
    }
  }
  // "fade in" moved in the Operation copy shows in the calibration copy.
  oglui::event fade;
  fade.id = presets_base + 75;
  fade.event_type = oglui::event_type::value_changed;
  fade.d_value = 4.5;
  // The event names the slider by id and not by copy, so its value goes to the shared setting and
  // from there to every copy at the next refresh.
  ASSERT_TRUE(editor().process_event(fade));
  editor().update_oglui();
  auto* copy = dynamic_cast<oglui::slider*>(in(panel(1120), presets_base + 75, oglui::type_slider).front());
  EXPECT_DOUBLE_EQ(copy->get_value(), 4.5);
}

TEST_F(task_options, the_calibration_settings_show_cdo_and_the_colours_go_to_the_task_modes_background) {
  oglui::container* settings = panel(1120);
  ASSERT_NE(settings, nullptr);
  // The ident options start from cdo's defaults and are never refreshed.
  for (int box : {2404, 2405})
    EXPECT_TRUE(dynamic_cast<oglui::check_box*>(settings->find_item(base + box, oglui::type_check_box))->get_value());
  EXPECT_EQ(dynamic_cast<oglui::combo*>(settings->find_item(base + 2406, oglui::type_combo))->get_selected_id(), 0);
  // Unlike the ident options above, these two widgets are refreshed from cdo each time
  // update_oglui runs.
  editor().cdo.display_grid = true;
  editor().cdo.window_zoom = 2.5;
  editor().update_oglui();
  EXPECT_TRUE(dynamic_cast<oglui::toggle*>(settings->find_item(base + 1117, oglui::type_toggle))->get_value());
  EXPECT_DOUBLE_EQ(dynamic_cast<oglui::slider*>(settings->find_item(base + 1122, oglui::type_slider))->get_value(), 2.5);

  // "Background Color" in Projection Study aims the picker at ps_bg; its
  // result goes there and nowhere else.
  editor().task_mode = 2;
  editor().ps_bg = {0.1, 0.2, 0.3};
  process(1123, oglui::event_type::button_pressed);
  ASSERT_TRUE(ui().is_color_picker_shown());
  // The picker is aimed at 1127, not at the id of the button that opened it. Its result comes back
  // as an event with that target id, which is how the editor knows which colour to store.
  EXPECT_EQ(ui().get_color_picker()->get_target_id(), base + 1127);
  EXPECT_DOUBLE_EQ(ui().get_color_picker()->get_color()[1], 0.2);
  oglui::event picked;
  picked.id = base + 1127;
  picked.a_data = 0.5;
  picked.b_data = 0.6;
  picked.c_data = 0.7;
  editor().process_event(picked);
  EXPECT_EQ(editor().ps_bg, (math::vector<3, double>{0.5, 0.6, 0.7}));
  // Still the default red: the same button would aim at another background in another task mode,
  // so a wrong target could show up here.
  EXPECT_EQ(editor().cdo.bg_color, (math::vector<3, double>{1.0, 0.0, 0.0}));

  // "Reset Colors" restores the calibration colours only.
  editor().cdo.bg_color = {0.0, 0.0, 1.0};
  editor().cdo.cross_color = {1.0, 0.0, 1.0};
  editor().m_bg = {0.4, 0.4, 0.4};
  editor().o_bg = {0.5, 0.0, 0.0};
  // Blue goes back to red and magenta to green in cdo, while the three other backgrounds, ps_bg
  // with its picked colour among them, must keep their values.
  process(1131, oglui::event_type::button_pressed);
  EXPECT_EQ(editor().cdo.bg_color, (math::vector<3, double>{1.0, 0.0, 0.0}));
  EXPECT_EQ(editor().cdo.cross_color, (math::vector<3, double>{0.0, 1.0, 0.0}));
  EXPECT_EQ(editor().m_bg, (math::vector<3, double>{0.4, 0.4, 0.4}));
  EXPECT_EQ(editor().ps_bg, (math::vector<3, double>{0.5, 0.6, 0.7}));
  EXPECT_EQ(editor().o_bg, (math::vector<3, double>{0.5, 0.0, 0.0}));
}

TEST_F(task_options, a_picker_request_from_another_server_opens_nothing) {
  for (int button : {1123, 1124, 1125, 1126, 2408}) {
    // The picker is a window on this machine, so a press made elsewhere must not pop it up here.
    process(button, oglui::event_type::button_pressed, true);
    EXPECT_FALSE(ui().is_color_picker_shown()) << button;
  }
}

TEST_F(task_options, the_operation_buttons_carry_their_sliders_values) {
  const auto set = [&](int offset, double value) {
    dynamic_cast<oglui::slider*>(panel(2705)->find_item(base + offset, oglui::type_slider))->set_value(value, false);
  };
  set(2707, 2.7);
  set(2708, 5.0);
  set(2709, 40.9);
  oglui::event triangulate;
  triangulate.id = base + 2706;
  // The sliders were set without sending an event, so the values can come from the widgets alone.
  // Fractions are cut, not rounded: 2.7 becomes 2 and 40.9 becomes 40, where rounding would give 3
  // and 41.
  editor().read_operation_parameters(triangulate);
  EXPECT_DOUBLE_EQ(triangulate.a_data, 2.0);
  EXPECT_DOUBLE_EQ(triangulate.b_data, 5.0);
  EXPECT_DOUBLE_EQ(triangulate.c_data, 40.0);

  // Moving "Search Radius" alone changes no editor setting; the alignment
  // button then carries it with the anisotropy.
  const std::string before = editor().write_data_text();
  set(10076, 3.5);
  oglui::event radius;
  radius.id = base + 10076;
  radius.event_type = oglui::event_type::value_changed;
  radius.d_value = 3.5;
  editor().process_event(radius);
  // The text of the stored settings serves as a snapshot: an equal text means the slider's value
  // lives in the widget and is not saved.
  EXPECT_EQ(editor().write_data_text(), before);
  oglui::event align;
  align.id = base + 10077;
  editor().read_operation_parameters(align);
  EXPECT_DOUBLE_EQ(align.a_data, 3.5);
  // The anisotropy slider was not touched, so 0.75 is the value it was built with.
  EXPECT_DOUBLE_EQ(align.b_data, 0.75);

  // Another server's event runs with what it carries.
  oglui::event remote;
  remote.id = base + 2706;
  remote.network_event = true;
  remote.a_data = 4.0;
  // The local slider still stands at 2.7, so reading it would overwrite the 4.0 with 2.0.
  editor().read_operation_parameters(remote);
  EXPECT_DOUBLE_EQ(remote.a_data, 4.0);
}

TEST_F(task_options, the_projection_study_panel_shows_pss_and_stores_whole_lux) {
  auto* rigid_points = dynamic_cast<oglui::combo*>(panel(2348)->find_item(base + 11002, oglui::type_combo));
  ASSERT_NE(rigid_points, nullptr);
  EXPECT_EQ(rigid_points->get_item_count(), 0) << "the rigid-points combo is created empty";
  oglui::event lux;
  lux.id = base + 2385;
  lux.event_type = oglui::event_type::value_changed;
  lux.d_value = 123.9;
  editor().process_event(lux);
  // The fraction is cut on storing: 123.9 becomes 123, and the refresh below brings the slider to
  // 123.0 as well.
  EXPECT_EQ(editor().pss.lmin, 123);
  editor().pss.lmax = 1500;
  editor().pss.mode = 2;
  editor().task_mode = 2;
  editor().update_oglui();
  EXPECT_DOUBLE_EQ(dynamic_cast<oglui::slider*>(panel(2383)->find_item(base + 2385, oglui::type_slider))->get_value(), 123.0);
  EXPECT_DOUBLE_EQ(dynamic_cast<oglui::slider*>(panel(2383)->find_item(base + 2386, oglui::type_slider))->get_value(), 1500.0);
  EXPECT_EQ(dynamic_cast<oglui::combo*>(panel(2383)->find_item(base + 2384, oglui::type_combo))->get_selected_id(), 2);
}

}  // namespace
}  // namespace oxel::sg
