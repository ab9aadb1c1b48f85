#pragma once

#include <cmath>
#include <cstdint>

#include "kernels/cuda/particle_records.h"

// What the particle kernels share, per particle: the state tests, the random
// draws and the evaluation of the interpolators over a particle's life.
namespace cuda_kernels {

// Alive: 0 < life <= lifetime (a life that is not a number is not).
inline bool particle_alive(const particle_cluster& c, int i) {
  return c.life[i] > 0.0f && c.life[i] <= c.lifetime[i];
}
// Alive and on the processing module's path.
inline bool particle_active(const particle_cluster& c, int i) { return particle_alive(c, i) && c.selected[i] != 0; }
// Born in this step: the life equals the lifetime exactly.
inline bool particle_born(const particle_cluster& c, int i) { return c.life[i] == c.lifetime[i]; }
// A slot an emission may fill.
inline bool particle_free(const particle_cluster& c, int i) { return !particle_alive(c, i); }

// The random draws of one particle: a linear congruential step on the state
// before the first draw, then one xor-shift round per draw.
class particle_random {
 public:
  explicit particle_random(std::uint32_t state) : state_(state) {}
  // A value in [0, 1] (rounding may give 1).
  float next() {
    if (first_) {
      state_ = state_ * 1103515245u + 12345u;
      first_ = false;
    }
    const std::uint32_t t = state_ ^ (state_ << 21) ^ (state_ >> 14);
    state_ = t ^ (t << 4);
    return static_cast<float>(state_) / 4294967296.0f;
  }
  float between(float a, float b) { return a + (b - a) * next(); }
  std::uint32_t state() const { return state_; }

 private:
  std::uint32_t state_;
  bool first_ = true;
};

namespace detail {

// The share of the way from `min` to `max` an interpolation gives at life
// fraction t, or a negative value when it leaves the value as it is.
inline float interpolation_share(std::uint32_t mode, float param, float t, bool& use_max_or_min) {
  use_max_or_min = false;
  switch (mode) {
    case interpolation_none: return 0.0f;
    case interpolation_linear: return t;
    case interpolation_strobe: {
      if (!(param >= 1.0f)) return -1.0f;
      const int k = static_cast<int>(t * param);
      use_max_or_min = true;
      return (k % 2) != 0 ? 1.0f : 0.0f;
    }
    case interpolation_sinusoidal: {
      if (!(param > 0.0f)) return -1.0f;
      const float a = static_cast<float>(static_cast<double>(param + param) * M_PI);
      const float b = t * a;
      return static_cast<float>((std::sin(static_cast<double>(b) - M_PI / 2.0) + 1.0) * 0.5);
    }
    default: return -1.0f;
  }
}

inline float toward(float min, float max, float s, bool exact) {
  if (exact) return s != 0.0f ? max : min;
  return min + s * (max - min);
}

}  // namespace detail

// Sets `value` for a particle with that life and lifetime.
inline void evaluate_interpolator(float_interpolator& f, float life, float lifetime) {
  const float t = 1.0f - life / lifetime;
  bool exact = false;
  const float s = detail::interpolation_share(f.interpolation, f.param, t, exact);
  if (s < 0.0f) return;
  f.value = detail::toward(f.min, f.max, s, exact);
}

inline void evaluate_interpolator(float3_interpolator& f, float life, float lifetime) {
  const float t = 1.0f - life / lifetime;
  bool exact = false;
  const float s = detail::interpolation_share(f.interpolation, f.param, t, exact);
  if (s < 0.0f) return;
  f.value = {detail::toward(f.min.x, f.max.x, s, exact), detail::toward(f.min.y, f.max.y, s, exact),
             detail::toward(f.min.z, f.max.z, s, exact)};
}

// The value an interpolator starts a particle's life with.
inline void start_interpolator(float_interpolator& f, particle_random& r) {
  if (f.interpolation == interpolation_none) f.value = f.min;
  else if (f.interpolation == interpolation_random) f.value = r.between(f.min, f.max);
}

inline void start_interpolator(float3_interpolator& f, particle_random& r) {
  if (f.interpolation == interpolation_none) {
    f.value = f.min;
  } else if (f.interpolation == interpolation_random) {
    f.value.x = r.between(f.min.x, f.max.x);
    f.value.y = r.between(f.min.y, f.max.y);
    f.value.z = r.between(f.min.z, f.max.z);
  }
}

// The birth of the particle in slot i from the rules, its random state
// starting at `state`. Position, previous position and branch bits are left
// to the locators and the update step.
inline void birth_particle(const particle_cluster& c, int i, const particle_emit_rules& rules, std::uint32_t state) {
  particle_random r(state);
  c.channel[i] = rules.channel;
  const float life = r.between(rules.lifetime[0], rules.lifetime[1]);
  c.life[i] = life;
  c.lifetime[i] = life;
  c.mass[i] = r.between(rules.mass[0], rules.mass[1]);
  if (rules.velocity_mode == 0) {
    const float speed = r.between(rules.velocity[0], rules.velocity[1]);
    const float phi = r.between(rules.phi[0], rules.phi[1]);
    const float cos_min = std::cos(rules.theta[0]);
    const float z = cos_min + r.next() * (std::cos(rules.theta[1]) - cos_min);
    const float theta = std::acos(z);
    c.velocity[i] = {speed * std::sin(theta) * std::cos(phi), speed * std::sin(theta) * std::sin(phi), speed * z};
  }
  const int lower = rules.sprite_index[0];
  const int higher = rules.sprite_index[1];
  const int sprite = static_cast<int>(static_cast<float>(higher - lower + 1) * (r.next() - 0.00001f) +
                                      static_cast<float>(lower));
  c.sprite_index[i] = static_cast<std::uint8_t>(sprite < 0 ? 0 : sprite);
  c.color[i] = rules.color;
  start_interpolator(c.color[i], r);
  c.alpha[i] = rules.alpha;
  start_interpolator(c.alpha[i], r);
  c.size[i] = rules.size;
  start_interpolator(c.size[i], r);
  c.rotation_axis[i] = rules.rotation_axis;
  start_interpolator(c.rotation_axis[i], r);
  c.rotation_angle[i] = rules.rotation_angle;
  start_interpolator(c.rotation_angle[i], r);
  c.random_state[i] = r.state();
}

}  // namespace cuda_kernels
