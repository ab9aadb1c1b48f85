/*
 * Distorts the first input by drawing it through a mesh held in warp, and lets the pointer edit
 * that mesh. The column and row counts exist twice, in the grid and in the parameters:
 * apply_parameters carries them from the sliders to the grid, store_parameters from the grid to
 * the sliders. Pointer messages change warp directly, so the next render or draw_overlay shows the
 * result without a parameter being touched.
 */
#include "oxel/media/fx/fx_block_reading.h"
#include "oxel/media/fx/warp_fx.h"

#include <GL/glew.h>

#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/xml_utils.h"

namespace oxel::media::fx {

namespace {

constexpr int resolution_x_id = 4;
constexpr int resolution_y_id = 5;
constexpr int falloff_id = 3;
constexpr int point_size_id = 6;
constexpr int draw_points_id = 7;
constexpr int reset_id = 8;
// Scale of the shift drag: a pointer 0.2 of the preview's width from the anchor gives an offset of
// 0.2 * 0.00025 = 0.00005 for that message.
constexpr double fine_step = 0.00025;

enum button : int { left_button = 0, middle_button = 1, right_button = 2 };
enum state : int { pressed = 0, released = 1, dragged = 3 };

}  // namespace

warp_fx::warp_fx() : light_fx(get_display_name(), "warp_fx", 1) {
  warp.set_grid_size(5, 4, -1, -1, true);
  namespace kind = fx_parameter_type;
  add_parameter(fx_parameter("resolution x", resolution_x_id, kind::slider, 5.0, 2.0, 20.0, 5.0, ""));
  add_parameter(fx_parameter("resolution y", resolution_y_id, kind::slider, 4.0, 2.0, 20.0, 4.0, ""));
  add_parameter(fx_parameter("falloff", falloff_id, kind::slider, 0.0, 0.0, 1.0, 0.0, ""));
  add_parameter(fx_parameter("control points size", point_size_id, kind::slider, 6.0, 1.0, 20.0, 6.0, ""));
  add_parameter(fx_parameter("draw control points", draw_points_id, kind::toggle, 1.0, 0.0, 1.0, 1.0, ""));
  add_parameter(fx_parameter("reset", reset_id, kind::button, 0.0, 0.0, 1.0, 0.0, ""));
}

void warp_fx::apply_parameters() {
  const int x = static_cast<int>(get_parameter(resolution_x_id).value);
  const int y = static_cast<int>(get_parameter(resolution_y_id).value);
  // The grid is resized when a count really differs, so a change of falloff or point size leaves
  // dragged points alone. The casts drop fractions: a slider at 5.9 counts as 5.
  if (x != warp.get_x_axis_control_points() || y != warp.get_y_axis_control_points()) warp.set_grid_size(x, y, -1, -1, false);
  if (x < 2 || y < 2) store_parameters();
}

// Falloff, point size and the toggle live in the parameters alone, so the two counts are all there
// is to copy back.
void warp_fx::store_parameters() {
  set_parameter_value(resolution_x_id, warp.get_x_axis_control_points(), false);
  set_parameter_value(resolution_y_id, warp.get_y_axis_control_points(), false);
}

bool warp_fx::on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) {
  const bool handled = light_fx::on_panel_event(e, changed);
  // Reset is the one id of this effect above draw_points_id, so it rebuilds the grid whether or
  // not the base class handled the event.
  if (e.id - get_ui_id_base() > draw_points_id) {
    warp.set_grid_size(static_cast<int>(get_parameter(resolution_x_id).value),
                       static_cast<int>(get_parameter(resolution_y_id).value), -1, -1, true);
  } else if (!handled) {
    return false;
  }
  store_parameters();
  return true;
}

bool warp_fx::on_mouse_event(const oglui::mouse_event& e) {
  if (e.width <= 0 || e.height <= 0) return false;
  // Positions become fractions of the preview, which makes picking independent of its size: x 320
  // in a width of 640 gives 0.5. The check above keeps the division from meeting a zero size.
  const vector2 p{static_cast<double>(e.x) / e.width, static_cast<double>(e.y) / e.height};
  const auto px = static_cast<float>(p.x());
  const auto py = static_cast<float>(p.y());
  const auto falloff = static_cast<float>(get_parameter(falloff_id).value);
  const bool left_or_middle = e.button == left_button || e.button == middle_button;
  if (e.state == pressed && left_or_middle) {
    warp.select_nearest_point(px, py, e.ctrl_down && falloff == 0.0f);
    // The fine move is measured from where this drag began.
    drag_anchor = p;
    return true;
  }
  if (e.state == pressed && e.button == right_button) {
    warp.select_nearest_line(px, py, e.ctrl_down ? 2 : 1);
    return true;
  }
  if (e.state == released && e.button == right_button) {
    // Letting go of the right button passes count 0 and a position outside the preview, where the
    // press passed 1 or 2.
    warp.select_nearest_line(-1.0f, -1.0f, 0);
    return true;
  }
  if (e.state == released && left_or_middle) return true;
  if (e.state == dragged && e.button == left_button) {
    // A negative anchor coordinate means there is no start yet, so the drag begins at this message
    // and its first offset is 0.
    if (drag_anchor.x() < 0.0) drag_anchor.x() = p.x();
    if (drag_anchor.y() < 0.0) drag_anchor.y() = p.y();
    if (e.shift_down) {
      // The distance runs from the press, not from the last message, so holding the pointer
      // further away gives larger steps.
      const vector2 d = p - drag_anchor;
      warp.apply_gaussian_offset(static_cast<float>(d.x() * fine_step), static_cast<float>(-d.y() * fine_step), falloff);
    } else {
      warp.move_selection_to(px, py, falloff);
    }
    return true;
  }
  if (e.state == dragged && e.button == right_button) {
    // Ctrl is read again for each message, not remembered from the press. The axis that is not
    // being moved gets -1.
    if (e.ctrl_down) warp.move_selected_lines_to(-1.0f, py);
    else warp.move_selected_lines_to(px, -1.0f);
    return true;
  }
  return false;
}

void warp_fx::draw_overlay(int /*width*/, int /*height*/) {
  // Point size and smoothing are global GL state, so both are read first and put back for whatever
  // draws next.
  GLfloat size = 1.0f;
  glGetFloatv(GL_POINT_SIZE, &size);
  const GLboolean smooth = glIsEnabled(GL_POINT_SMOOTH);
  glEnable(GL_POINT_SMOOTH);
  glPointSize(static_cast<float>(get_parameter(point_size_id).value));
  warp.draw(static_cast<float>(get_parameter(falloff_id).value), false);
  glPointSize(size);
  if (!smooth) glDisable(GL_POINT_SMOOTH);
}

void warp_fx::render(int /*width*/, int /*height*/) {
  const auto& inputs = get_inputs();
  if (inputs.empty() || !inputs[0].is_valid()) return;
  gl::texture_rectangle input = inputs[0];
  const auto falloff = static_cast<float>(get_parameter(falloff_id).value);
  glColor4f(1, 1, 1, 1);
  input.enable();
  input.bind();
  input.set_texture_matrix(true);
  {
    // The mesh maps 0..1 onto the whole target itself.
    const gl::identity_view view;
    warp.draw_mesh(falloff);
  }
  input.reset_texture_matrix();
  input.disable();
  if (get_parameter(draw_points_id).value > 0.0) {
    GLfloat size = 1.0f;
    glGetFloatv(GL_POINT_SIZE, &size);
    glPointSize(static_cast<float>(get_parameter(point_size_id).value));
    warp.draw(falloff, true);
    glPointSize(size);
  }
}

void warp_fx::write(std::ostream& out) const {
  out << "<warp_fx>\n<ts> ";
  gl::splines::warp::write(out, warp);
  out << " </ts>\n</warp_fx>\n";
}

void warp_fx::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "warp_fx")) return;
  const xml_utils::record_scope record = block_reading::effect_record("warp_fx");
  std::string token;
  // Unknown tokens are skipped. The loop also ends when the stream runs out, which is why the last
  // token is checked against the closing tag afterwards.
  while (in >> token && token != "</warp_fx>") {
    if (token != "<ts>") continue;
    gl::splines::warp::read(in, warp);
    block_reading::expect_close(in, "</ts>");
  }
  block_reading::closes(xml_utils::token_met(in, token), "</warp_fx>");
  // Without this the sliders would keep their old counts, and the next apply_parameters would
  // resize the grid just loaded.
  store_parameters();
}

}  // namespace oxel::media::fx
