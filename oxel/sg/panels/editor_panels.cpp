// The editor's toolkit side: the "3D Scene" window, its root with the 3D
// view, the task modes strip, the heat chart, the camera toolbar, the left
// column and the groups of the tool windows, property panels and options.
// Every item has the id ui_id_base + a fixed offset; the application sends
// their events back to process_event.
#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "oxel/gl/splines/editor/curve_editor_interface_impl.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/custom_item.h"
#include "oxel/gl/ui/oglui/font_settings.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/running_toolkit.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/gl/ui/oglui/widget_gl.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

using oglui::toolkit;

// A strip without title bar that the operator cannot move.
oglui::widget* make_strip(int id) { return new oglui::widget("", id, true, false, true); }

constexpr int title_bar_height = 18;
constexpr int resize_border = 18;

}  // namespace

void sg_ui::build_oglui(std::int32_t base_id, const std::vector<std::int32_t>& drop_sources) {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  ui_id_base = base_id;
  ui_container_id = base_id + 1;
  drop_source_ids = drop_sources;
  auto* window = dynamic_cast<oglui::widget*>(ui->get_item(ui_container_id, oglui::type_widget));
  if (window != nullptr) {
    window->delete_all_items(true);
  } else {
    window = new oglui::widget("3D Scene", ui_container_id, true, true, false);
    window->set_layer(0);
    window->set_bar_height(title_bar_height);
    window->set_resize_grip_size(resize_border);
    // Its border drags resize it, as the other tool windows do.
    window->set_resizable(true);
    // Ctrl+Alt+Shift with Left, Up or Right fits it to a screen.
    window->set_fit_button(true);
    window->set_accept_drops(true);
    window->set_drop_ids(drop_source_ids);
    ui->add_container(window);
    window->set_position(0, 60);
  }
  if (sg_ != nullptr) {
    sg_->get_scene_presets().ui_id_base = ui_id_base + 500;
    sg_->get_scene_presets().editor_id_base = ui_id_base;
  }
  create_key_shortcuts();
  window->add_item(create_panels());
  create_menu_bar(window);
  // The curve editor's hidden panel, when new, does not come in front of the window.
  if (attach_curve_editor() && window->is_visible()) ui->set_foreground_container(window);
  dirty = true;
  layout_view_panel();
  update_oglui();
}

bool sg_ui::attach_curve_editor() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return false;
  const int first_id = ui_id_base + curve_editor_first_item;
  if (!curve_editor) curve_editor = std::make_unique<gl::splines::curve_editor_interface>("");
  bool created = false;
  if (curve_editor->get_base_id() != first_id || curve_editor->get_panel() == nullptr) {
    // A project load replaces the editor: the panel the former one left
    // under these ids goes, so that one panel answers them.
    const int panel_id = first_id + gl::splines::curve_editor_interface::panel_offset;
    if (auto* stale = dynamic_cast<oglui::container*>(ui->get_item(panel_id, oglui::type_widget)))
      ui->remove_container(stale, true);
    curve_editor->create(first_id);
    created = true;
  }
  curve_editor->set_grid_divisions(curve_editor_divisions);
  return created;
}

void sg_ui::build_window_anew() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  auto* window = dynamic_cast<oglui::widget*>(ui->get_item(ui_container_id, oglui::type_widget));
  if (window == nullptr) return;
  const bool shown = window->is_visible();
  const oglui::vector2i at = window->get_position();
  ui->remove_container(window, true);
  build_oglui(ui_id_base, drop_source_ids);
  if (auto* made = dynamic_cast<oglui::widget*>(ui->get_item(ui_container_id, oglui::type_widget))) {
    made->set_position(at.x(), at.y());
    if (made->is_visible() != shown) made->set_visible(shown);
  }
}

oglui::container* sg_ui::create_panels() {
  auto* root = make_strip(ui_id_base + view_window_item);
  root->set_layout_mode(oglui::layout_mode::row);
  root->set_resizable(true);
  root->set_scroll_bars(true, true);
  root->update_layout();
  root->set_allow_scroll_edit(false);
  auto* view = new oglui::widget_gl("View", ui_id_base + view_widget_item, true, false, true);
  view->set_ignore_global_brightness(false);
  if (view->get_height() > 0) view_aspect = static_cast<double>(view->get_width()) / view->get_height();
  oglui::container* modes = create_task_mode_panel();
  modes->set_position_policy(oglui::position_policy::top_right);
  auto* left = make_strip(ui_id_base + 26);
  left->set_spacing(0);
  left->set_margin(0);
  left->add_item(create_scene_primitives_panel());
  left->add_item(create_scene_presets_panel());
  left->set_position_policy(oglui::position_policy::top_left);
  oglui::container* properties = create_property_panels();
  properties->set_position(0, 0);
  root->add_item(view);
  root->add_item(create_heat_chart_panel());
  root->add_item(create_tool_windows());
  root->add_item(properties);
  root->add_item(create_task_options_panels());
  root->add_item(create_camera_toolbar());
  root->add_item(modes);
  root->add_item(left);
  root->set_min_size(800, 600);
  if (sg_ != nullptr) sg_->get_scene_presets().update_ui();
  return root;
}

oglui::container* sg_ui::create_task_mode_panel() {
  auto* strip = make_strip(ui_id_base + 85);
  strip->set_pointer_target(false);
  strip->set_layout_mode(oglui::layout_mode::row);
  for (const auto& [label, offset] : {std::pair{"Modeling", 1109}, std::pair{"Projection Study", 1111},
                                      std::pair{"Operation", 1112}, std::pair{"Calibration", 1110}})
    strip->add_item(new oglui::toggle(label, ui_id_base + offset, false));
  return strip;
}

oglui::container* sg_ui::create_heat_chart_panel() {
  auto* panel = make_strip(ui_id_base + 2351);
  panel->set_position(0, 0);
  auto* chart = new oglui::custom_item("Heat Chart", ui_id_base + 2352);
  chart->set_draw_callback([this](int id, const std::string& string_id, int x, int y, int w, int h, float alpha) {
    draw_heat_chart(id, string_id, x, y, w, h, alpha);
  });
  chart->set_size(100, 300);
  chart->set_pointer_target(false);
  panel->set_position(320, panel->get_position().y());
  panel->add_item(chart);
  return panel;
}

oglui::container* sg_ui::create_camera_toolbar() {
  auto* bar = make_strip(ui_id_base + 1141);
  bar->set_layout_mode(oglui::layout_mode::row);
  bar->set_margin(0);
  auto* toggles = make_strip(oglui::invalid_id);
  toggles->set_layout_mode(oglui::layout_mode::row);
  // Read from the left: V S R T.
  for (const auto& [label, offset, style] : {std::tuple{"V", 37, 83}, std::tuple{"S", 36, 81},
                                             std::tuple{"R", 35, 82}, std::tuple{"T", 34, 80}}) {
    auto* t = new oglui::toggle(label, ui_id_base + offset, false);
    t->set_style(style);
    t->set_size(22, 22);
    toggles->add_item(t);
  }
  auto* cameras = make_strip(oglui::invalid_id);
  cameras->set_layout_mode(oglui::layout_mode::row);
  cameras->add_item(new oglui::combo("camera", ui_id_base + 2372));
  bar->add_item(cameras);
  bar->add_item(toggles);
  return bar;
}

}  // namespace oxel::sg
