// The "Projector View" window of the editor: the projector selection list,
// the view of one device with the overlay, the calibration toggles and the
// quality legend over it, the column of tool windows, and below them the
// "Primitives Presets" window of the scene presets.
#include <algorithm>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/custom_item.h"
#include "oxel/gl/ui/oglui/font_settings.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/view_control_widget.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"

namespace oxel::sg {

namespace {

// Window, area and view share this grey, so any part of the area the view does not cover blends
// in.
const oglui::color4 view_grey{0.2, 0.2, 0.2, 1.0};

oglui::widget* view_strip(int id) { return new oglui::widget("", id, true, false, true); }

}  // namespace

// Builds the whole tree once and leaves showing, hiding and filling to the refresh. The caller
// receives the window, which holds everything created here. The ids matter more than the nesting,
// since the refresh finds the items through them.
oglui::container* sg_ui::create_tool_windows() {
  const int B = ui_id_base;
  auto* window = new oglui::widget("Projector View", B + projector_view_window_item, true, true, true);
  window->set_background_color(view_grey);
  auto* main_row = view_strip(oglui::invalid_id);
  main_row->set_layout_mode(oglui::layout_mode::row);

  auto* area = view_strip(B + floating_view_item);
  // Without margin or spacing the view and the overlay can take exactly the size of the area.
  area->set_margin(0);
  area->set_spacing(0);
  area->set_resizable(true);
  area->set_grip_corner(oglui::position_policy::top_left);
  area->set_min_size(projector_view_min_width, projector_view_min_height);
  area->set_size(fvs[0], fvs[1]);
  area->set_background_color(view_grey);
  area->set_force_draw_background(true);

  auto* view = new oglui::view_control_widget("View", B + view_widget_offset);
  view->set_accept_drops(true);
  view->set_drop_ids({B + 3});
  view->set_use_camera(false);
  view->set_background_color(view_grey);
  view->set_position_policy(oglui::position_policy::centre);
  view->set_size(area->get_width(), area->get_height());
  // The callbacks capture a bare this, so this object has to outlive the view and the overlay that
  // hold them.
  view->set_draw_callback([this](int w, int h, float alpha) { on_calibration_view_draw(w, h, alpha); });
  // Drags arrive through this callback as well as presses; on_calibration_view_mouse thins them
  // out by time.
  view->set_press_callback(
      [this](const oglui::mouse_state& mouse, int w, int h) { return on_calibration_view_mouse(mouse, w, h); });
  view->set_move_callback([this](const oglui::mouse_state& mouse, int w, int h) {
    // The local pointer is needed here, counted from the view's own corner, because the hover code
    // divides it by the view's width and height.
    on_calibration_view_hover({mouse.pointer_local.x(), mouse.pointer_local.y()}, w, h);
  });
  view->set_leave_callback([this] { on_calibration_view_leave(); });
  area->add_item(view);

  auto* overlay = new oglui::custom_item("Overlay", B + overlay_item);
  overlay->set_draw_callback([this](int id, const std::string& string_id, int x, int y, int w, int h, float alpha) {
    draw_projector_view_overlay(id, string_id, x, y, w, h, alpha);
  });
  // Same size and same centring as the view, so coordinates in the overlay match the picture
  // beneath. It is added after the view in order to lie over it.
  overlay->set_size(area->get_width(), area->get_height());
  overlay->set_position_policy(oglui::position_policy::centre);
  // The overlay covers the whole view. As a pointer target it would take the presses and moves
  // meant for the view under it.
  overlay->set_pointer_target(false);
  area->add_item(overlay);

  auto* toggles = view_strip(oglui::invalid_id);
  toggles->set_layout_mode(oglui::layout_mode::row);
  toggles->set_margin(1);
  toggles->set_spacing(2);
  toggles->set_position_policy(oglui::position_policy::top_right);
  // Both toggles start off whatever the calibration state is; the refresh sets them from cdo and
  // shows them only in Calibration.
  auto* locked = new oglui::toggle("Controls Locked", B + controls_locked_item, false);
  locked->set_style(132);
  locked->set_tooltip("Locks the Calibration controls in Calibration Tools.");
  auto* enable = new oglui::toggle("Enable Calibration", B + enable_calibration_item, false);
  enable->set_style(131);
  toggles->add_item(locked);
  toggles->add_item(enable);
  area->add_item(toggles);
  area->add_item(create_calibration_legend());

  auto* tools = view_strip(oglui::invalid_id);
  tools->set_margin(0);
  tools->set_spacing(0);
  // The order of these calls is the order in the column. Every tool window is created, whichever
  // device is viewed, and the refresh picks the ones that fit.
  tools->add_item(create_orientation_window());
  tools->add_item(create_twister_window());
  tools->add_item(create_input_tools_window());
  tools->add_item(create_projector_stats_window());
  tools->add_item(create_fixture_control_window());
  tools->add_item(create_led_options_window());
  tools->add_item(create_preview_window());
  // Minimum, maximum and size are all the same, so the column keeps its place and the view does
  // not shift as tool windows come and go.
  tools->set_min_size(tool_column_width, tool_column_height);
  tools->set_max_size(tool_column_width, tool_column_height);
  tools->set_size(tool_column_width, tool_column_height);

  main_row->add_item(create_projector_selection_panel());
  main_row->add_item(area);
  main_row->add_item(tools);

  auto* presets = new oglui::widget("Primitives Presets", B + 500, true, false, true);
  presets->set_layout_mode(oglui::layout_mode::row);
  // Without a scene graph at this moment the presets window is still made, but stays empty.
  if (sg_ != nullptr) presets->add_item(sg_->get_scene_presets().create_primitive_presets_window());
  window->add_item(main_row);
  window->add_item(presets);
  return window;
}

// Makes five rows of a colour swatch and a text, all blank and hidden. The rows stay in the tree
// and are reached by id, so showing a figure needs no new items.
oglui::container* sg_ui::create_calibration_legend() {
  auto* legend = view_strip(oglui::invalid_id);
  legend->set_layout_alignment(1, 1);
  legend->set_margin(0);
  legend->set_spacing(0);
  legend->set_position_policy(oglui::position_policy::top_left);
  oglui::font_settings font;
  font.size = 12;
  // The swatch is as high as a line of text but at least 12 pixels: a line height of 15 gives 15,
  // one of 10 gives 12.
  const int side = std::max(oglui::get_line_height(font), 12);
  for (int row = 0; row < 5; ++row) {
    auto* line = view_strip(oglui::invalid_id);
    line->set_layout_mode(oglui::layout_mode::row);
    line->set_margin(0);
    line->set_spacing(2);
    // Each row takes two ids, the even offset for the text and the odd one for the swatch. Row 2
    // has its text at 4 and its swatch at 5, and the five rows fill offsets 0 to 9, which nothing
    // else may use.
    auto* swatch = new oglui::toggle("", ui_id_base + legend_label_offset + 2 * row + 1, false);
    swatch->set_size(side, side);
    auto* text = new oglui::label("", ui_id_base + legend_label_offset + 2 * row);
    text->set_font(font);
    text->set_alignment(1, 1);
    // Shown by the refresh when a display under calibration has the figure.
    swatch->set_visible(false);
    text->set_visible(false);
    line->add_item(swatch);
    line->add_item(text);
    legend->add_item(line);
  }
  return legend;
}

}  // namespace oxel::sg
