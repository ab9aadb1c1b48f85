/*
 * Draws the input repeatedly in a unit-square projection, each copy placed by matrices and with
 * its scale and opacity factors raised to the power of its index. Render takes the copy count from
 * the parameters on each call, resizes the list of start times to match, works out the fade
 * weights from the effect's time and then draws from copy 0 upwards. Copies found by init_gl are
 * dated 0, while those added later get the current time. The matrices, current colour and blend
 * state that render changes are put back at its end.
 */
#include "oxel/media/fx/clone_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "oxel/media/fx/time_fx_support.h"

namespace oxel::media::fx {

namespace {

enum clone_id : int {
  iterations_id = 1, resize_x_id = 2, resize_y_id = 3, position_x_id = 4, position_y_id = 5, rotation_id = 6,
  scale_x_factor_id = 7, scale_y_factor_id = 8, opacity_factor_id = 9, rotation_factor_id = 10, blend_mode_id = 11,
  displacement_mode_id = 12, displacement_x_id = 13, displacement_y_id = 14, displacement_angle_id = 15,
  fade_in_time_id = 16,
};

// Turns by `degrees` about (x, y) with the x axis scaled by the aspect, so
// angles hold in pixels.
void rotate_about(double x, double y, double degrees, double aspect) {
  glTranslated(x, y, 0);
  // GL applies the last call first: move the pivot to the origin, undo the aspect, turn, redo it,
  // move back. At 200 x 100 the aspect is 0.5: an offset of (0.1, 0), 20 pixels, becomes (0.2, 0),
  // turns by 90 degrees to (0, 0.2) and is again 20 pixels long.
  glScaled(aspect, 1, 1);
  glRotated(degrees, 0, 0, 1);
  glScaled(1.0 / aspect, 1, 1);
  glTranslated(-x, -y, 0);
}

void set_clone_blend(int mode) {
  switch (mode) {
    case 1: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
    case 2: glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
    // Modes 3 to 6 change the equation as well as the factors. Mode 3 takes the copy away from the
    // target, mode 4 the target from the copy; for GL_MAX and GL_MIN the factors have no effect.
    case 3: glBlendEquation(GL_FUNC_REVERSE_SUBTRACT); glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
    case 4: glBlendEquation(GL_FUNC_SUBTRACT); glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
    case 5: glBlendEquation(GL_MAX); glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
    case 6: glBlendEquation(GL_MIN); glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
    case 7: glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); break;
    case 8: glBlendFunc(GL_DST_COLOR, GL_ZERO); break;
    case 9: glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR); break;
    default: break;
  }
}

}  // namespace

clone_fx::clone_fx() : light_fx(get_display_name(), "clone_fx", 1) {
  using T = fx_parameter;
  constexpr int s = fx_parameter_type::slider;
  add_parameter(T("iterations", iterations_id, s, 1, 1, max_copies, 1, ""));
  add_parameter(T("fade_in_time", fade_in_time_id, s, 0, 0, 120, 0, "iteration fade in time in seconds"));
  add_parameter(T("resize_x", resize_x_id, s, 1, 0, 1, 1, ""));
  add_parameter(T("resize_y", resize_y_id, s, 1, 0, 1, 1, ""));
  add_parameter(T("position_x", position_x_id, s, 0, -1, 1, 0, ""));
  add_parameter(T("position_y", position_y_id, s, 0, -1, 1, 0, ""));
  add_parameter(T("rotation", rotation_id, s, 0, 0, 360, 0, ""));
  add_parameter(T("scale_x_factor", scale_x_factor_id, s, 1, 0, 1, 1, ""));
  add_parameter(T("scale_y_factor", scale_y_factor_id, s, 1, 0, 1, 1, ""));
  add_parameter(T("opacity_factor", opacity_factor_id, s, 1, 0, 1, 1, ""));
  add_parameter(T("rotation_factor", rotation_factor_id, s, 0, -180, 180, 0, ""));
  // The second argument of each item is the case number in set_clone_blend, so the items can be
  // listed in another order than their numbers.
  fx_parameter& blend = add_parameter(T("Blend_Mode", blend_mode_id, fx_parameter_type::combo, 1, 1, 9, 1, ""));
  blend.add_item("Mix", 1);
  blend.add_item("Add", 2);
  blend.add_item("Mix Alpha", 7);
  blend.add_item("Multiply", 8);
  blend.add_item("Screen", 9);
  blend.add_item("Sub", 3);
  blend.add_item("Sub 2", 4);
  blend.add_item("Min", 6);
  blend.add_item("Max", 5);
  fx_parameter& mode =
      add_parameter(T("Displacement_Mode", displacement_mode_id, fx_parameter_type::combo, 0, 0, 1, 0, ""));
  mode.add_item("Translation", 0);
  mode.add_item("Rotation", 1);
  add_parameter(T("displacement_x", displacement_x_id, s, 0, -1, 1, 0, ""));
  add_parameter(T("displacement_y", displacement_y_id, s, 0, -1, 1, 0, ""));
  add_parameter(T("displacement_angle", displacement_angle_id, s, 0, -180, 180, 0, ""));
}

std::size_t clone_fx::get_copy_count() const {
  // The fraction is dropped: 2.7 gives 2 copies, 0.5 gives none and 35 gives 20. The negated test
  // below also turns a NaN into 0.
  const double n = get_parameter(iterations_id).value;
  // The slider's range: a count from a show above it would allocate and draw without end.
  if (!(n > 0)) return 0;
  return static_cast<std::size_t>(std::min(n, static_cast<double>(max_copies)));
}

void clone_fx::init_gl() { copy_start_ms_.assign(get_copy_count(), 0); }

std::int64_t clone_fx::get_fade_in_ms() const {
  return static_cast<std::int64_t>(get_parameter(fade_in_time_id).value * 1000.0);
}

void clone_fx::render(int width, int height) {
  const gl::texture_rectangle* input_ptr = detail::valid_input(get_inputs(), 0);
  if (input_ptr == nullptr || width < 1 || height < 1) return;
  gl::texture_rectangle input = *input_ptr;
  const auto value = [this](int id) { return get_parameter(id).value; };
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, 1, 0, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  const bool blending = glIsEnabled(GL_BLEND) == GL_TRUE;
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  GLint equation_rgb = GL_FUNC_ADD;
  GLint equation_alpha = GL_FUNC_ADD;
  glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation_rgb);
  glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &equation_alpha);
  // The caller's blend factors come back too: its next draw must not blend with ours.
  GLint factors[4] = {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO};
  glGetIntegerv(GL_BLEND_SRC_RGB, &factors[0]);
  glGetIntegerv(GL_BLEND_DST_RGB, &factors[1]);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &factors[2]);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &factors[3]);
  // Copy 0 is drawn without blending, straight over the cleared target; the loop turns blending on
  // from copy 1.
  glDisable(GL_BLEND);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColor4f(1, 1, 1, 1);

  const double rx = value(resize_x_id), ry = value(resize_y_id);
  const double px = value(position_x_id), py = value(position_y_id);
  const double aspect = static_cast<double>(height) / width;
  // This turn stays on the modelview matrix for the whole loop, so it rotates the complete
  // arrangement about the centre of copy 0.
  rotate_about(rx / 2 + px, ry / 2 + py, value(rotation_id), aspect);
  const int mode = detail::to_int(value(blend_mode_id));
  set_clone_blend(mode);
  const bool rotation_mode = detail::to_int(value(displacement_mode_id)) == 1;
  // In rotation mode the displacement pair serves as the pivot of the turn in the loop, so it must
  // not shift the copies too.
  const double t = rotation_mode ? 0.0 : value(displacement_x_id);
  const double u = rotation_mode ? 0.0 : value(displacement_y_id);

  const std::size_t n = get_copy_count();
  const std::int64_t fade_ms = get_fade_in_ms();
  const std::int64_t now = time.get_milliseconds();
  // Only new entries receive the current time. Lowering the count drops the tail, so copies
  // brought back later fade in again.
  copy_start_ms_.resize(n, now);
  last_weights_.assign(n, 1.0);
  for (std::size_t j = 0; j < n; ++j) {
    if (fade_ms < 1) continue;
    // Started at 1000 with a fade of 2000, a copy at 1500 has 1500 ms remaining and weighs 1 -
    // 0.75 = 0.25. The clamp gives 0 if the time runs back before the start.
    const std::int64_t remaining = std::max<std::int64_t>(0, copy_start_ms_[j] + fade_ms - now);
    last_weights_[j] = std::clamp(1.0 - static_cast<double>(remaining) / static_cast<double>(fade_ms), 0.0, 1.0);
  }

  for (std::size_t j = 0; j < n; ++j) {
    const double jj = static_cast<double>(j);
    if (j >= 1) glEnable(GL_BLEND);
    // Any factor to the power 0 is 1, even 0 itself, so copy 0 keeps its full size and opacity. A
    // factor of 0.5 gives 1, 0.5, 0.25.
    const double kx = std::pow(value(scale_x_factor_id), jj);
    const double ky = std::pow(value(scale_y_factor_id), jj);
    const double o = std::pow(value(opacity_factor_id), jj);
    const double w = last_weights_[j];
    // These modes do not multiply the source colour by its alpha, so the opacity has to go into
    // the colour components as well.
    if (mode == 5 || mode == 6) glColor4d(o, o, o, w);
    else if (mode == 7 || mode == 9) glColor4d(o, o, o, o * w);
    else glColor4d(1, 1, 1, o * w);
    glPushMatrix();
    if (rotation_mode) rotate_about(value(displacement_x_id), value(displacement_y_id), jj * value(displacement_angle_id), aspect);
    const double ox = jj * t + px, oy = jj * u + py;
    rotate_about(rx / 2 + ox, ry / 2 + oy, jj * value(rotation_factor_id), aspect);
    // The first term keeps a shrunken copy centred: with rx = 1, kx = 0.5 and ox = 0 it starts at
    // 0.25 and is 0.5 wide, so its middle stays at 0.5.
    input.draw(static_cast<float>((1 - kx) * rx / 2 + ox), static_cast<float>((1 - ky) * ry / 2 + oy),
               static_cast<float>(kx * rx), static_cast<float>(ky * ry), false, false, false);
    glPopMatrix();
  }

  // The modelview stack is popped last, which leaves it as the current matrix mode.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  if (blending) glEnable(GL_BLEND);
  else glDisable(GL_BLEND);
  glColor4fv(colour);
  // RGB and alpha may have had different settings, so both pairs are restored separately.
  glBlendEquationSeparate(static_cast<GLenum>(equation_rgb), static_cast<GLenum>(equation_alpha));
  glBlendFuncSeparate(static_cast<GLenum>(factors[0]), static_cast<GLenum>(factors[1]), static_cast<GLenum>(factors[2]),
                      static_cast<GLenum>(factors[3]));
}

}  // namespace oxel::media::fx
