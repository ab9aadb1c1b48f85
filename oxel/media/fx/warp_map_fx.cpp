/*
 * Displaces one picture by the slope of another in a fragment program, optionally feeding each
 * result into the next frame. Settings travel from the parameters to plain members through
 * apply_parameters and back through store_parameters, and render reads the members. In feedback
 * mode feedback_texture carries the picture from frame to frame, so render must draw, blend and
 * copy in that order.
 */
#include "oxel/media/fx/warp_map_fx.h"

#include <GL/glew.h>

#include "oxel/gl/gl_drawing.h"
#include "oxel/media/fx/filter_passes.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/time_fx_support.h"

namespace oxel::media::fx {

namespace {

constexpr int power_id = 3;
constexpr int distance_id = 4;
constexpr int blend_id = 5;
constexpr int use_blend_id = 7;

}  // namespace

warp_map_fx::warp_map_fx() : light_fx(get_display_name(), "warp_map_fx", 2) {
  add_parameter(fx_parameter("warp_power", power_id, fx_parameter_type::slider, 1.0, 0.0, 5.0, 1.0, ""));
  add_parameter(fx_parameter("warp_distance", distance_id, fx_parameter_type::slider, 1.0, 0.0, 20.0, 1.0, ""));
  add_parameter(fx_parameter("warp_blend", blend_id, fx_parameter_type::slider, 0.9, 0.0, 0.99, 0.9, ""));
  add_parameter(fx_parameter("use_warp_blend", use_blend_id, fx_parameter_type::toggle, 1.0, 0.0, 1.0, 1.0, ""));
}

// Once the texture is empty its validity test in render fails, and the displacement starts from
// the second input.
void warp_map_fx::free_gl() { feedback_texture.reset(); }

void warp_map_fx::apply_parameters() {
  warp_power = get_parameter_value(power_id);
  warp_distance = get_parameter_value(distance_id);
  warp_blend = get_parameter_value(blend_id);
  // The toggle is a number like the other parameters; 0.5 splits its two values, 0 and 1.
  use_warp_blend = get_parameter_value(use_blend_id) > 0.5;
}

void warp_map_fx::store_parameters() {
  set_parameter_value(power_id, warp_power, false);
  set_parameter_value(distance_id, warp_distance, false);
  set_parameter_value(blend_id, warp_blend, false);
  set_parameter_value(use_blend_id, use_warp_blend ? 1.0 : 0.0, false);
}

void warp_map_fx::render(int width, int height) {
  const std::vector<gl::texture_rectangle>& inputs = get_inputs();
  if (inputs.size() != 2) return;
  const gl::texture_rectangle* relief_input = filter::usable_input(inputs, 0);
  const gl::texture_rectangle* picture_input = filter::usable_input(inputs, 1);
  if (relief_input == nullptr || picture_input == nullptr) return;
  load_shaders();
  gl::cg::fragment_program* program = effect_fragment_program(get_display_name(), "warp_map_fp");
  if (program == nullptr || !program->is_loaded()) return;
  gl::texture_rectangle relief = *relief_input;
  gl::texture_rectangle picture = *picture_input;
  const filter::draw_state_scope kept(true);
  const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
  glDisable(GL_DEPTH_TEST);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  // The first frame in feedback mode has no earlier result, so it displaces the fresh picture.
  // Turning the mode off leaves the texture filled, and turning it on again continues from that
  // stored picture.
  const gl::texture_rectangle& displaced =
      use_warp_blend && feedback_texture.is_valid() ? feedback_texture : picture;
  program->set_texture_parameter(0, relief.get_id());
  program->set_texture_parameter(1, displaced.get_id());
  program->set_parameter_2f(2, static_cast<float>(relief.get_width()), static_cast<float>(relief.get_height()));
  // The feedback texture is copied at the target's size and can differ from the picture, so the
  // size sent is that of the texture really bound.
  program->set_parameter_2f(3, static_cast<float>(displaced.get_width()), static_cast<float>(displaced.get_height()));
  program->set_parameter_3f(4, static_cast<float>(warp_power), static_cast<float>(warp_distance), 0.0f);
  program->bind();
  gl::draw_quad(0.0f, 0.0f, 1.0f, 1.0f, GL_QUADS, true, false);
  program->unbind();
  if (use_warp_blend) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    // The constant alpha is the share of the fresh picture: with warp_blend 0.9 the target becomes
    // 0.1 * picture + 0.9 * displaced. The slider stops at 0.99, which still lets 0.01 of new
    // picture in.
    glBlendColor(1.0f, 1.0f, 1.0f, static_cast<float>(1.0 - warp_blend));
    picture.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
    // The copy comes after the blend so the next frame starts from the mixed picture. It also has
    // to follow the displaced draw, which may still be sampling this same texture.
    filter::copy_target(feedback_texture, width, height, GL_RGBA, GL_RGBA);
    glDisable(GL_BLEND);
  }
  if (depth == GL_TRUE) glEnable(GL_DEPTH_TEST);
}

void warp_map_fx::write(std::ostream& out) const {
  detail::write_record_open(out, get_class_name());
  // The tags differ from the member and parameter names: warp_scale holds warp_power,
  // gradient_distance holds warp_distance. They must match the names in read, or a saved value is
  // no longer found.
  out << "<warp_scale> " << fx_utils::savable(warp_power) << " </warp_scale> "
      << "<gradient_distance> " << fx_utils::savable(warp_distance) << " </gradient_distance> "
      << "<ghost_blend> " << fx_utils::savable(warp_blend) << " </ghost_blend> "
      << "<blur_size> " << fx_utils::savable(blur_size) << " </blur_size> "
      << "<use_motion_blur> " << (use_warp_blend ? 1 : 0) << " </use_motion_blur> ";
  detail::write_record_close(out, get_class_name());
}

void warp_map_fx::read(std::istream& in) {
  if (!detail::record_starts(in, get_class_name())) return;
  const std::vector<detail::record_field> fields{
      {"warp_scale", [this](std::istream& s) { s >> warp_power; }},
      {"gradient_distance", [this](std::istream& s) { s >> warp_distance; }},
      {"ghost_blend", [this](std::istream& s) { s >> warp_blend; }},
      {"blur_size", [this](std::istream& s) { s >> blur_size; }},
      {"use_motion_blur",
       [this](std::istream& s) {
         // Reading an int accepts any non-zero number as on, such as 2, which extracting a bool
         // would reject.
         int v = 0;
         s >> v;
         use_warp_blend = v != 0;
       }},
  };
  // The members now hold the loaded values; without copying them to the parameters, the next
  // apply_parameters would overwrite them with the old slider positions.
  if (detail::read_record(in, get_class_name(), fields)) store_parameters();
}

}  // namespace oxel::media::fx
