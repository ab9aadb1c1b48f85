/*
 * Moves a set of particles along directions taken from a noise image and draws their paths as
 * glowing trails. Each render advances the noise, reads it back into directions_, tops up or cuts
 * the particle list, moves the particles and then turns their velocities for the next move.
 * draw_streaks comes last and adds the new lines to the faded picture of the frame before, which
 * canvas_ carries from frame to frame. The order matters: draw_noise uses a corner of the output
 * as scratch space, and draw_streaks clears it before the final picture is drawn.
 */
#include "oxel/media/fx/vector_flow_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "oxel/color_utils.h"
#include "oxel/gl/gl_drawing.h"
#include "oxel/log_stream.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/filter_passes.h"
#include "oxel/media/fx/time_fx_support.h"

namespace oxel::media::fx {

namespace {

constexpr int vf_power_id = 1;
constexpr int vf_count_id = 2;
constexpr int vf_hue_id = 3;
constexpr int vf_hue_distance_id = 4;
constexpr int vf_min_speed_id = 5;
constexpr int vf_max_speed_id = 6;
constexpr int vf_max_lifetime_id = 7;
constexpr int vf_attraction_id = 8;
constexpr int vf_feedback_id = 9;
constexpr int vf_flow_rate_id = 10;

// These ids belong to the embedded noise generator, not to this effect; the two sets overlap, so 2
// is the particle count here but the noise size there.
constexpr int vf_noise_size_id = 2;
constexpr int vf_noise_z_slice_id = 4;
constexpr int vf_noise_scale_id = 5;
constexpr int vf_noise_damping_id = 6;

// Time units (about 1/60 s) per millisecond.
constexpr double flow_units_per_ms = 0.060024012;

// Uniform between a and b, in either order.
float flow_uniform(float a, float b) { return random_float(std::min(a, b), std::max(a, b)); }

}  // namespace

vector_flow_fx::vector_flow_fx() : light_fx(get_display_name(), "vector_flow_fx", 1) {
  const auto slider = [&](const char* name, int id, double min, double max, double value) {
    add_parameter(fx_parameter(name, id, fx_parameter_type::slider, value, min, max, value, ""));
  };
  slider("Num_Particles", vf_count_id, 0, max_particles, 1000);
  slider("Min_Speed", vf_min_speed_id, 0, 1, 0.4);
  slider("Max_Speed", vf_max_speed_id, 0, 1, 0.6);
  slider("Power", vf_power_id, 0, 1, 0.1);
  slider("Hue", vf_hue_id, 0, 360, 220);
  slider("Hue_Distance", vf_hue_distance_id, 0, 360, 20);
  slider("Max_Lifetime", vf_max_lifetime_id, 1, 10000, 5000);
  slider("Attraction", vf_attraction_id, 0, 100, 10);
  slider("Feedback", vf_feedback_id, 0, 1, 0.997);
  slider("Flow_Rate", vf_flow_rate_id, 0, 1, 0.1);
  noise_.set_parameter_value(vf_noise_size_id, 75, true);
  noise_.set_parameter_value(vf_noise_scale_id, 1.33, true);
  noise_.set_parameter_value(vf_noise_damping_id, 64, true);
}

void vector_flow_fx::normalise(float& x, float& y) {
  const float length = std::sqrt(x * x + y * y);
  if (length == 0.0f) {
    x = y = 0.0f;
    return;
  }
  x /= length;
  y /= length;
}

void vector_flow_fx::init_gl() { last_time_ms_ = time.get_milliseconds(); }

void vector_flow_fx::free_gl() {
  noise_.release_gl_resources();
  particles_.clear();
  noise_target_.reset();
  streak_target_.reset();
  canvas_.reset();
}

// Returns a whole number from 0 to max_particles, whatever the parameter holds: 2500 gives 1000,
// -3 gives 0, and so does a value that is not finite. logged_count_ remembers the last value
// reported, so a steady 2500 is not logged on every frame.
int vector_flow_fx::particle_count() {
  const double requested = get_parameter(vf_count_id).value;
  const double held = std::isfinite(requested) ? std::clamp(requested, 0.0, static_cast<double>(max_particles)) : 0.0;
  if (held != requested && logged_count_ != requested) {
    logged_count_ = requested;
    log_warning.begin_message("fx") << "vector_flow_fx : " << requested << " particles are held to " << held
                                    << log_end;
  }
  return static_cast<int>(held);
}

// Fills directions_ with the stretched noise, one pixel for each 8 by 8 block of output: 1920 by
// 1080 gives 240 by 135. Outputs smaller than 8 pixels still get one, so the texture is never
// empty.
void vector_flow_fx::draw_noise(int width, int height) {
  const int nw = std::max(1, width / 8);
  const int nh = std::max(1, height / 8);
  noise_target_.allocate(nw, nh, GL_RGB8);
  noise_framebuffer_.bind();
  noise_framebuffer_.attach_texture(noise_target_, 0);
  noise_framebuffer_.push_viewport(0, 0, nw, nh);
  {
    const gl::unit_view view;
    glClear(GL_COLOR_BUFFER_BIT);
    noise_.process(nw, nh);
  }
  noise_framebuffer_.pop_viewport();
  noise_framebuffer_.unbind();
  // Levels stretched, drawn into a corner of the host's target and read back.
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glViewport(viewport[0], viewport[1], nw, nh);
  gl::cg::fragment_program* stretch = effect_fragment_program(get_display_name(), "equalize_fp");
  // Without the program the noise is drawn as it is; the particles still get directions, just from
  // unstretched levels.
  const bool stretched = stretch != nullptr && stretch->is_loaded();
  if (stretched) {
    stretch->set_texture_parameter(0, noise_target_.get_id());
    stretch->bind();
  }
  glColor4f(1, 1, 1, 1);
  detail::draw_full(noise_target_);
  if (stretched) stretch->unbind();
  if (directions_.width() != nw || directions_.height() != nh) directions_ = oxel::picture<3>(nw, nh);
  // The lookup in render expects rows without padding. At a width of 135 a row is 405 bytes, which
  // the usual alignment of 4 would pad to 408.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(viewport[0], viewport[1], nw, nh, GL_BGR, GL_UNSIGNED_BYTE, directions_.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// Builds the new picture in streak_target_ from the old canvas and this frame's lines, keeps a
// copy in canvas_ for the next frame, then draws it to the output.
void vector_flow_fx::draw_streaks(int width, int height) {
  streak_target_.allocate(width, height, GL_RGBA32F);
  if (!canvas_.is_valid() || canvas_.get_width() != width || canvas_.get_height() != height)
    canvas_.allocate(width, height, GL_RGBA32F);
  const auto feedback = static_cast<float>(get_parameter(vf_feedback_id).value);
  const double hue = get_parameter(vf_hue_id).value / 360.0;
  const double power = get_parameter(vf_power_id).value;
  streak_framebuffer_.bind();
  streak_framebuffer_.attach_texture(streak_target_, 0);
  streak_framebuffer_.push_viewport(0, 0, width, height);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  // Colours add up, so crossing trails grow brighter: at a power of 0.1, ten streaks on one spot
  // reach full strength.
  glBlendFunc(GL_ONE, GL_ONE);
  glLineWidth(2.0f);
  glColor4f(feedback, feedback, feedback, 1.0f);
  detail::draw_full(canvas_);
  {
    const gl::unit_view view;
    // With texturing left on, the lines would be coloured by whatever texture is bound instead of
    // by their own hue.
    glDisable(GL_TEXTURE_RECTANGLE);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_LINES);
    for (const flow_particle& p : particles_) {
      std::array<double, 3> rgb{};
      color_utils::hsv_to_rgb(rgb, hue + p.hue_offset, 1.0, power);
      glColor4d(rgb[0], rgb[1], rgb[2], 1.0);
      glVertex2f(p.previous_x, p.previous_y);
      glVertex2f(p.x, p.y);
    }
    glEnd();
  }
  // Must run while the streak framebuffer is still bound, as it copies from there.
  canvas_.copy_from_framebuffer(0, 0, width, height, GL_RGBA32F, GL_RGBA, GL_FLOAT);
  streak_framebuffer_.pop_viewport();
  streak_framebuffer_.unbind();
  glDisable(GL_BLEND);
  // Also wipes the noise image that draw_noise left in the corner of the output.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColor4f(1, 1, 1, 1);
  detail::draw_full(streak_target_);
}

void vector_flow_fx::render(int width, int height) {
  if (width < 1 || height < 1) return;
  const filter::draw_state_scope kept;
  GLfloat line_width = 1.0f;
  // Line width and depth test are saved by hand and put back at the end, since draw_streaks sets
  // its own width and the drawing here must not be depth tested.
  glGetFloatv(GL_LINE_WIDTH, &line_width);
  const bool depth_test = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
  glDisable(GL_DEPTH_TEST);

  // (1) Elapsed time units on the effect's clock.
  const std::int64_t now = time.get_milliseconds();
  // At 60 frames a second about 16.7 ms pass, which gives a d of about 1. If the clock stands
  // still, d is 0 and the particles neither move nor age.
  const auto d = static_cast<float>(static_cast<double>(now - last_time_ms_) * flow_units_per_ms);
  last_time_ms_ = now;
  // (2), (3) The noise field moves on and is read back.
  const double flow_rate = get_parameter(vf_flow_rate_id).value;
  // The slice advances by a fixed step per render and not by elapsed time: a flow rate of 0.1 adds
  // 0.001 each frame.
  noise_.set_parameter_value(vf_noise_z_slice_id, noise_.get_parameter(vf_noise_z_slice_id).value + flow_rate * 0.01, true);
  draw_noise(width, height);

  // (4) As many particles as asked for.
  const std::size_t count = static_cast<std::size_t>(particle_count());
  const auto min_speed = static_cast<float>(get_parameter(vf_min_speed_id).value);
  // A maximum below the minimum is raised to it, so all new particles then get the minimum speed.
  const auto max_speed = std::max(static_cast<float>(get_parameter(vf_max_speed_id).value), min_speed);
  const auto hue_distance = static_cast<float>(get_parameter(vf_hue_distance_id).value / 360.0);
  const auto max_lifetime = static_cast<float>(get_parameter(vf_max_lifetime_id).value);
  while (particles_.size() < count) {
    flow_particle p;
    p.x = p.previous_x = flow_uniform(0.0f, 1.0f);
    p.y = p.previous_y = flow_uniform(0.0f, 1.0f);
    // The sliders count in hundredths of the unit square per time unit: 0.4 to 0.6 becomes 0.004
    // to 0.006, roughly a quarter to a third of the picture per second. The velocity starts at 0,
    // so a new particle stays in place until the turning step below has given it a direction.
    p.speed = flow_uniform(min_speed * 0.01f, max_speed * 0.01f);
    p.hue_offset = flow_uniform(-hue_distance, hue_distance);
    p.life = flow_uniform(10.0f, max_lifetime);
    particles_.push_back(p);
  }
  // Cuts the list when the count was lowered; it never grows here, as the loop above has already
  // filled it.
  particles_.resize(std::min(particles_.size(), count));

  // (5) Moves, wraps round the edges and ages.
  for (std::size_t i = 0; i < particles_.size();) {
    flow_particle& p = particles_[i];
    p.previous_x = p.x;
    p.previous_y = p.y;
    p.x += d * p.velocity_x;
    p.y += d * p.velocity_y;
    bool wrapped = false;
    for (float* c : {&p.x, &p.y}) {
      if (*c < 0.0f) {
        *c += 1.0f;
        wrapped = true;
      } else if (*c > 1.0f) {
        *c -= 1.0f;
        wrapped = true;
      }
    }
    // Without this a particle going from 0.999 to 1.004, wrapped to 0.004, would draw a line right
    // across the picture.
    if (wrapped) {
      p.previous_x = p.x;
      p.previous_y = p.y;
    }
    p.life -= d;
    if (!(p.life > 0.0f)) {
      particles_.erase(particles_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
  }

  // (6) Velocities turn towards the noise field's direction.
  const double attraction = get_parameter(vf_attraction_id).value;
  const int pw = directions_.width();
  const int ph = directions_.height();
  if (attraction > 0.0 && pw > 0 && ph > 0) {
    // keep is the share of the old velocity that remains. An attraction of 10 gives 0.5045 on this
    // line and 0.752 after the next, so about a quarter of each new velocity comes from the noise.
    // An attraction of 0 skips the whole step.
    double l = (1.0 - attraction) * 0.04949999 + 0.95;
    l = (0.9995 - l) * 0.5 + l;
    const auto keep = static_cast<float>(l);
    const std::uint8_t* bytes = directions_.data();
    for (flow_particle& p : particles_) {
      // One wrap takes off just 1.0, so a particle can still lie outside the square after a long
      // gap between frames; it has no pixel to look up and keeps its velocity.
      if (!(p.speed > 0.0f) || !(p.x > 0.0f && p.x < 1.0f && p.y > 0.0f && p.y < 1.0f)) continue;
      const int px = std::min(static_cast<int>(static_cast<float>(pw) * p.x), pw - 1);
      // Both y and the rows read by glReadPixels run from the bottom up, so no flip is needed.
      const int py = std::min(static_cast<int>(static_cast<float>(ph) * p.y), ph - 1);
      const std::uint8_t* b = bytes + 3 * (static_cast<std::size_t>(py) * static_cast<std::size_t>(pw) + px);
      const int mean = (b[0] + b[1] + b[2]) / 3;
      // Maps brightness to a full turn: a mean of 0 points right, 64 gives about 1.58 radians and
      // points up, and 255 is back at the right.
      const float a = static_cast<float>(mean) / 255.0f * 2.0f * 3.1416f;
      float dx = std::cos(a);
      float dy = std::sin(a);
      normalise(dx, dy);
      p.velocity_x = dx * p.speed * (1.0f - keep) + keep * p.velocity_x;
      p.velocity_y = dy * p.speed * (1.0f - keep) + keep * p.velocity_y;
      // Blending two directions shortens the vector; scaling it to length 1 and then by speed
      // keeps the particle at its own pace while it turns.
      normalise(p.velocity_x, p.velocity_y);
      p.velocity_x *= p.speed;
      p.velocity_y *= p.speed;
    }
  }

  // (7) The streaks over the faded canvas.
  draw_streaks(width, height);
  glLineWidth(line_width);
  if (depth_test) glEnable(GL_DEPTH_TEST);
}

}  // namespace oxel::media::fx
