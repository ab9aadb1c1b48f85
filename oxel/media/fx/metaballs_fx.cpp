/*
 * Simulates the balls on the CPU and draws them in a single fragment program pass. Each render
 * measures the elapsed time, tops up or trims the list, moves and ages the balls, steers them,
 * then packs them into a float array for the program. The list and the last clock reading carry
 * over between frames, so init_gl has to set the clock before the first render or that step would
 * span the clock's whole reading. Positions live in a field whose shorter side is 1, independent
 * of the pixel size.
 */
#include "oxel/media/fx/metaballs_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "oxel/log_stream.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/time_fx_support.h"

namespace oxel::media::fx {

namespace {

constexpr int mb_power_id = 1;
constexpr int mb_count_id = 2;
constexpr int mb_hue_id = 3;
constexpr int mb_hue_distance_id = 4;
constexpr int mb_min_speed_id = 5;
constexpr int mb_max_speed_id = 6;
constexpr int mb_max_lifetime_id = 7;
constexpr int mb_attraction_id = 8;

// 60 Hz frames per millisecond.
constexpr double ball_frames_per_ms = 0.060024012;

}  // namespace

metaballs_fx::metaballs_fx() : light_fx(get_display_name(), "metaballs_fx", 0) {
  const auto slider = [&](const char* name, int id, double min, double max, double value) {
    add_parameter(fx_parameter(name, id, fx_parameter_type::slider, value, min, max, value, ""));
  };
  slider("Num_Metaballs", mb_count_id, 0, max_balls, 20);
  slider("Min_Speed", mb_min_speed_id, 0, 1, 0.1);
  slider("Max_Speed", mb_max_speed_id, 0, 1, 0.2);
  slider("Power", mb_power_id, 0, 20, 5);
  slider("Hue", mb_hue_id, 0, 360, 220);
  slider("Hue_Distance", mb_hue_distance_id, 0, 360, 20);
  slider("Max_Lifetime", mb_max_lifetime_id, 1, 1000, 600);
  slider("Attraction", mb_attraction_id, 0, 1, 0.01);
}

void metaballs_fx::init_gl() { last_time_ms_ = time.get_milliseconds(); }

void metaballs_fx::free_gl() {
  balls_.clear();
  output_texture_.reset();
}

int metaballs_fx::ball_count() {
  const double requested = get_parameter(mb_count_id).value;
  // A value that is not finite becomes 0, because clamp and the integer cast below cannot handle
  // NaN.
  const double held = std::isfinite(requested) ? std::clamp(requested, 0.0, static_cast<double>(max_balls)) : 0.0;
  // Remembering the requested value keeps a steady setting from logging every frame: 150 is held
  // to 100 and logged once, then stays quiet until a different value has to be held.
  if (held != requested && logged_count_ != requested) {
    logged_count_ = requested;
    log_warning.begin_message("fx") << "metaballs_fx : " << requested << " balls are held to " << held << log_end;
  }
  return static_cast<int>(held);
}

void metaballs_fx::render(int width, int height) {
  if (width < 1 || height < 1) return;
  // (1) Elapsed 60 Hz frames on the effect's clock.
  const std::int64_t now = time.get_milliseconds();
  // The difference is taken in whole milliseconds before narrowing to float, so a large clock
  // reading costs no precision. 17 ms gives about 1.02 frames.
  const auto d = static_cast<float>(static_cast<double>(now - last_time_ms_) * ball_frames_per_ms);
  last_time_ms_ = now;
  // (2) The field.
  const float ax = height < width ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  // At 1920 x 1080 the field is about 1.78 wide and 1 high; a square output gives 1 by 1.
  const float ay = width < height ? static_cast<float>(height) / static_cast<float>(width) : 1.0f;
  // (3), (4) As many balls as asked for.
  const auto lo = static_cast<float>(get_parameter(mb_min_speed_id).value * 0.01);
  // Keeps the random range in order when the minimum speed is set above the maximum. The default
  // minimum of 0.1 becomes 0.001 field units per frame.
  const auto hi = std::max(lo, static_cast<float>(get_parameter(mb_max_speed_id).value * 0.01));
  const auto power = static_cast<float>(get_parameter(mb_power_id).value);
  const auto hue = static_cast<float>(get_parameter(mb_hue_id).value);
  const auto hue_distance = static_cast<float>(get_parameter(mb_hue_distance_id).value);
  const auto max_lifetime = static_cast<float>(get_parameter(mb_max_lifetime_id).value);
  const std::size_t count = static_cast<std::size_t>(ball_count());
  const auto sign = [] { return random_int(0, 1) == 0 ? -1.0f : 1.0f; };
  // New balls start with radius 0 and grow in. Filling happens before the removals below, so a
  // ball lost in this frame is replaced in the next.
  while (balls_.size() < count) {
    ball b;
    b.x = random_float(0.0f, ax);
    b.y = random_float(0.0f, ay);
    b.vx = random_float(lo, hi);
    b.vx *= sign();
    b.vy = random_float(lo, hi);
    b.vy *= sign();
    b.max_radius = random_float(0.05f, 0.2f);
    float h = hue + random_float(-hue_distance, hue_distance);
    // One turn is enough while both hue sliders stay within 0 to 360: 350 + 20 = 370 wraps to 10,
    // stored as about 0.028.
    if (h < 0.0f) h += 360.0f;
    if (h > 360.0f) h -= 360.0f;
    b.hue = h / 360.0f;
    b.lifetime = random_float(10.0f, max_lifetime);
    balls_.push_back(b);
  }
  // A lowered count cuts balls from the end of the list at once, without letting them shrink.
  balls_.resize(std::min(balls_.size(), count));

  // (5) Moves, ages, grows or shrinks, and leaves.
  for (std::size_t i = 0; i < balls_.size();) {
    ball& b = balls_[i];
    b.x += d * b.vx;
    b.y += d * b.vy;
    b.lifetime -= d;
    // Growth and shrinking both run at 0.001 per frame, so a maximum radius of 0.1 takes about 100
    // frames each way.
    if (b.lifetime < 0.0f) b.radius -= d * 0.001f;
    else if (b.radius < b.max_radius) b.radius += d * 0.001f;
    b.radius = std::min(b.radius, b.max_radius);
    // The margin widens with the power so that a ball is not dropped the moment its centre leaves
    // the field: a maximum radius of 0.1 at power 5 lets it travel 0.5 past the edge.
    const float reach = b.max_radius * power;
    const bool spent = b.lifetime <= 0.0f && b.radius <= 0.0f;
    const bool outside = b.x + reach < 0.0f || b.y + reach < 0.0f || b.x - reach > ax || b.y - reach > ay;
    if (spent || outside) {
      // Erasing moves the next ball into slot i and invalidates b, so the loop continues without
      // advancing.
      balls_.erase(balls_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
  }

  // (6) Near balls steer towards each other at unchanged speed.
  const double attraction = get_parameter(mb_attraction_id).value;
  if (attraction > 0.0) {
    for (std::size_t q = 0; q < balls_.size(); ++q) {
      ball& bq = balls_[q];
      // The speed is read once because every turn below rescales to it. Only the positions of the
      // other balls are read, and those do not change here, so updating velocities in place does
      // not depend on the order of the balls.
      const float s = std::hypot(bq.vx, bq.vy);
      for (std::size_t o = 0; o < balls_.size(); ++o) {
        if (o == q) continue;
        const float dx = balls_[o].x - bq.x;
        const float dy = balls_[o].y - bq.y;
        const float f = std::hypot(dx, dy);
        if (!(f < 0.5f)) continue;
        // Two balls at the same point have no direction between them; zero avoids a division by
        // zero.
        const float ux = f > 0.0f ? dx / f : 0.0f;
        const float uy = f > 0.0f ? dy / f : 0.0f;
        // k is the share of the old velocity that is kept. Attraction 1 gives 0.95 and 0.01 gives
        // 0.999005; the next line raises it towards 0.9995 as the balls get closer, so near pairs
        // turn more gently. It applies once per neighbour and render, whatever the elapsed time.
        double k = (1.0 - attraction) * 0.0495 + 0.95;
        k = (0.9995 - k) * (0.5 - f) + k;
        const auto kf = static_cast<float>(k);
        float vx = ux * s * (1.0f - kf) + bq.vx * kf;
        float vy = uy * s * (1.0f - kf) + bq.vy * kf;
        const float length = std::hypot(vx, vy);
        // The length is zero for a ball at rest, or when the pull exactly cancels the old
        // velocity.
        if (length > 0.0f) {
          vx *= s / length;
          vy *= s / length;
        } else {
          vx = vy = 0.0f;
        }
        bq.vx = vx;
        bq.vy = vy;
      }
    }
  }

  // (7) The first 100 into the upload array.
  const int n = std::min(static_cast<int>(balls_.size()), max_balls);
  for (int i = 0; i < n; ++i) {
    const ball& b = balls_[static_cast<std::size_t>(i)];
    // Four floats per ball, so ball 3 fills slots 12 to 15. Slots beyond n keep older values,
    // which is why the count is passed along as its own parameter.
    upload_[4 * i] = b.x;
    upload_[4 * i + 1] = b.y;
    upload_[4 * i + 2] = b.radius;
    upload_[4 * i + 3] = b.hue;
  }

  // (8) The glow field over the output.
  output_texture_.allocate(width, height, GL_RGB8);
  glColor4f(1, 1, 1, 1);
  gl::cg::fragment_program* program = effect_fragment_program(get_display_name(), "render_metaballs_fp");
  const bool drawn = program != nullptr && program->is_loaded();
  if (drawn) {
    program->set_parameter_2f(0, static_cast<float>(width), static_cast<float>(height));
    if (n > 0) program->set_parameter_array_4f(1, 0, n, upload_.data());
    program->set_parameter_1f(2, static_cast<float>(n));
    program->set_parameter_1f(3, power);
    program->bind();
  }
  detail::draw_full(output_texture_);
  if (drawn) program->unbind();
}

}  // namespace oxel::media::fx
