/*
 * Draws the first input through the glass_fp program, driven by three settings. The members are
 * what render and write use; apply_parameters copies the panel's values into them and
 * store_parameters copies them back. A changed slider therefore shows only after apply_parameters,
 * and read finishes with store_parameters to keep both sides equal.
 */
#include "oxel/media/fx/glass_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "oxel/media/fx/filter_passes.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/time_fx_support.h"

namespace oxel::media::fx {

namespace {

// The ids tie each parameter made in the constructor to its member in apply_parameters and
// store_parameters, so they must stay distinct.
constexpr int distortion_id = 3;
constexpr int blur_id = 4;
constexpr int division_id = 5;

// The integer part of a slider value; a value out of int's range (a wild
// show) is kept to the slider's bounds first.
int division_of(double value) { return static_cast<int>(std::trunc(std::isfinite(value) ? std::clamp(value, -1e6, 1e6) : 0.0)); }

}  // namespace

glass_fx::glass_fx() : light_fx(get_display_name(), "glass_fx", 1) {
  add_parameter(fx_parameter("glass_distortion_x", distortion_id, fx_parameter_type::slider, 1.0, 0.0, 100.0, 1.0, ""));
  add_parameter(fx_parameter("glass_blur_y", blur_id, fx_parameter_type::slider, 1.0, 0.0, 100.0, 1.0, ""));
  add_parameter(fx_parameter("glass_division", division_id, fx_parameter_type::slider, 50.0, 0.0, 100.0, 50.0, ""));
}

void glass_fx::apply_parameters() {
  distortion_x = get_parameter_value(distortion_id);
  glass_blur = get_parameter_value(blur_id);
  // Fractions are dropped, so 49.9 gives 49, and NaN or infinity gives 0.
  division = division_of(get_parameter_value(division_id));
}

void glass_fx::store_parameters() {
  set_parameter_value(distortion_id, distortion_x, false);
  set_parameter_value(blur_id, glass_blur, false);
  set_parameter_value(division_id, division, false);
}

void glass_fx::render(int /*width*/, int /*height*/) {
  const gl::texture_rectangle* first = filter::usable_input(get_inputs(), 0);
  if (first == nullptr) return;
  load_shaders();
  gl::cg::fragment_program* program = effect_fragment_program(get_display_name(), "glass_fp");
  // The early returns come before the draw state is touched, so a missing input or program leaves
  // the target as it was.
  if (program == nullptr || !program->is_loaded()) return;
  gl::texture_rectangle input = *first;
  const filter::draw_state_scope kept(true);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  program->set_texture_parameter(0, input.get_id());
  program->set_parameter_3f(1, static_cast<float>(input.get_width()), static_cast<float>(input.get_height()), 0.0f);
  // The order here is blur, division, distortion, unlike the member order; a swap would still
  // compile.
  program->set_parameter_3f(2, static_cast<float>(glass_blur), static_cast<float>(division),
                            static_cast<float>(distortion_x));
  filter::texture_pass(program, input);
}

void glass_fx::write(std::ostream& out) const {
  detail::write_record_open(out, get_class_name());
  // The tag names must match those in read.
  out << "<glass_distortion_x> " << fx_utils::savable(distortion_x) << " </glass_distortion_x> "
      << "<glass_blur_y> " << fx_utils::savable(glass_blur) << " </glass_blur_y> "
      << "<glass_division> " << division << " </glass_division> ";
  detail::write_record_close(out, get_class_name());
}

void glass_fx::read(std::istream& in) {
  if (!detail::record_starts(in, get_class_name())) return;
  // Each reader assigns its member directly; the parameters follow only when read_record reports
  // success.
  const std::vector<detail::record_field> fields{
      {"glass_distortion_x", [this](std::istream& s) { s >> distortion_x; }},
      {"glass_blur_y", [this](std::istream& s) { s >> glass_blur; }},
      {"glass_division", [this](std::istream& s) { s >> division; }},
  };
  if (detail::read_record(in, get_class_name(), fields)) store_parameters();
}

}  // namespace oxel::media::fx
