/*
 * Makes a feedback picture: each frame is computed from the input, a noise field and the picture
 * the previous frame left in paint_. A render runs three offscreen passes in a fixed order, since
 * each feeds a later one: noise, the same noise with its levels stretched, and the input redrawn
 * at the output size. The last step draws into whatever target the caller has bound, with those
 * results and paint_ as textures, then copies that target back into paint_. restart_ marks a frame
 * that must not build on the old picture.
 */
#include "oxel/media/fx/liquid_paint_fx.h"

#include <GL/glew.h>

#include "oxel/gl/gl_drawing.h"
#include "oxel/media/fx/filter_passes.h"
#include "oxel/media/fx/time_fx_support.h"

namespace oxel::media::fx {

namespace {

constexpr int lp_power_id = 1;
constexpr int lp_melt_id = 2;
constexpr int lp_liquidness_id = 3;
constexpr int lp_noise_rate_id = 4;
constexpr int lp_threshold_id = 5;

// These ids belong to noise_, not to this effect. The numbers 2, 4 and 5 occur in both groups with
// different meanings, so an id must go to the object it was declared for.
constexpr int lp_noise_size_id = 2;
constexpr int lp_noise_z_slice_id = 4;
constexpr int lp_noise_scale_id = 5;
constexpr int lp_noise_damping_id = 6;

// Binds the framebuffer with the texture (allocated w x h) and its viewport.
void liquid_begin_pass(gl::framebuffer& framebuffer, gl::texture_rectangle& texture, int w, int h, GLint format) {
  // The texture gets its size before it is attached and drawn into. Each begin needs its
  // liquid_end_pass before the next one starts, or the viewport stack and the framebuffer binding
  // no longer match.
  texture.allocate(w, h, format);
  framebuffer.bind();
  framebuffer.attach_texture(texture, 0);
  framebuffer.push_viewport(0, 0, w, h);
}

void liquid_end_pass(gl::framebuffer& framebuffer) {
  framebuffer.pop_viewport();
  framebuffer.unbind();
}

}  // namespace

liquid_paint_fx::liquid_paint_fx() : light_fx(get_display_name(), "liquid_paint_fx", 1) {
  const auto slider = [&](const char* name, int id, double min, double max, double value) {
    add_parameter(fx_parameter(name, id, fx_parameter_type::slider, value, min, max, value, ""));
  };
  slider("Power", lp_power_id, 0, 10, 10);
  slider("Melt_Factor", lp_melt_id, 0, 1, 0.1);
  slider("Liquidness", lp_liquidness_id, 0, 1, 1);
  slider("Noise_Rate", lp_noise_rate_id, 0, 1, 0.1);
  slider("Noise_Threshold", lp_threshold_id, 0, 1, 0.1);
  noise_.set_parameter_value(lp_noise_size_id, 300, true);
  noise_.set_parameter_value(lp_noise_scale_id, 1, true);
  noise_.set_parameter_value(lp_noise_damping_id, 15, true);
}

void liquid_paint_fx::free_gl() {
  noise_.release_gl_resources();
  noise_texture_.reset();
  equalized_texture_.reset();
  input_copy_.reset();
  paint_.reset();
  noise_framebuffer_.destroy();
  equalize_framebuffer_.destroy();
  input_framebuffer_.destroy();
}

void liquid_paint_fx::render(int width, int height) {
  const gl::texture_rectangle* input_ptr =
      get_input_count() >= 1 ? detail::valid_input(get_inputs(), 0) : nullptr;
  if (input_ptr == nullptr || width < 1 || height < 1) return;
  gl::texture_rectangle input = *input_ptr;
  const filter::draw_state_scope kept(true);
  const detail::depth_test_off depth;
  // The window of the downward smear drives a loop per pixel: held to its range.
  const double power = detail::bounded(get_parameter(lp_power_id), get_parameter(lp_power_id).value);
  const double melt = get_parameter(lp_melt_id).value;
  const double liquidness = get_parameter(lp_liquidness_id).value;
  const double threshold = get_parameter(lp_threshold_id).value;
  // The step is per rendered frame, not per unit of time: at the default rate of 0.1 the slice
  // moves 0.1 * 0.001 = 0.0001 a frame. Frames that returned early above do not advance it.
  noise_.set_parameter_value(lp_noise_z_slice_id,
                             noise_.get_parameter(lp_noise_z_slice_id).value + get_parameter(lp_noise_rate_id).value * 0.001,
                             true);

  // The noise field.
  liquid_begin_pass(noise_framebuffer_, noise_texture_, width, height, GL_RGB8);
  glClear(GL_COLOR_BUFFER_BIT);
  {
    // The inner braces end the view's lifetime before the pass is closed.
    const gl::unit_view view;
    noise_.process(width, height);
  }
  liquid_end_pass(noise_framebuffer_);

  // Its levels stretched.
  liquid_begin_pass(equalize_framebuffer_, equalized_texture_, width, height, GL_RGB8);
  glColor4f(1, 1, 1, 1);
  gl::cg::fragment_program* stretch = effect_fragment_program(get_display_name(), "equalize_fp");
  const bool stretched = stretch != nullptr && stretch->is_loaded();
  // Without the program the noise is still drawn, unstretched, so the paint step has a field to
  // read.
  if (stretched) {
    stretch->set_texture_parameter(0, noise_texture_.get_id());
    stretch->bind();
  }
  detail::draw_full(noise_texture_);
  if (stretched) stretch->unbind();
  liquid_end_pass(equalize_framebuffer_);

  // This frame's input at the output size.
  liquid_begin_pass(input_framebuffer_, input_copy_, width, height, GL_RGBA8);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColor4f(1, 1, 1, 1);
  detail::draw_full(input);
  liquid_end_pass(input_framebuffer_);

  // The paint, into the owner's target, and kept for the next frame.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColor4f(1, 1, 1, 1);
  paint_.allocate(width, height, GL_RGBA);
  gl::cg::fragment_program* liquid = effect_fragment_program(get_display_name(), "liquid_fp");
  if (liquid != nullptr && liquid->is_loaded()) {
    liquid->set_texture_parameter(0, input_copy_.get_id());
    // This is still the previous frame's result, because the capture comes after the draw.
    liquid->set_texture_parameter(1, paint_.get_id());
    liquid->set_texture_parameter(2, equalized_texture_.get_id());
    // A melt of 0 gives a black frame, so whatever paint_ held before a restart is dropped and the
    // capture below stores black as the new starting picture.
    liquid->set_parameter_1f(3, restart_ ? 0.0f : static_cast<float>(melt));
    liquid->set_parameter_1f(4, static_cast<float>(liquidness));
    liquid->set_parameter_1f(5, static_cast<float>(power));
    liquid->set_parameter_1f(6, static_cast<float>(threshold));
    liquid->bind();
    detail::draw_full(input_copy_);
    liquid->unbind();
  }
  detail::capture_target(paint_, width, height, GL_RGBA, GL_RGB);
  restart_ = false;
}

}  // namespace oxel::media::fx
