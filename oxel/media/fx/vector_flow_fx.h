#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/media/fx/perlin_noise.h"
#include "oxel/picture/picture.h"

namespace oxel::media::fx {

// The "vector_flow" effect: particles drift through a slowly changing noise
// field, which an embedded noise generator renders at an eighth of the
// output size every frame, each leaving a streak from its previous to its
// current place on a canvas that fades by the feedback factor. It moves on
// the effect's clock (time), so under an owner that leaves the clock alone
// nothing moves. Its input is not read. Saved through the base's form.
class vector_flow_fx : public light_fx {
 public:
  // The most particles, the top of "Num_Particles".
  static constexpr int max_particles = 1000;

  // Positions in the unit square (y up); life in time units of about 1/60 s.
  struct flow_particle {
    float previous_x = 0.0f;
    float previous_y = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float velocity_x = 0.0f;
    float velocity_y = 0.0f;
    float speed = 0.0f;
    float hue_offset = 0.0f;
    float life = 0.0f;
  };

  vector_flow_fx();
  static std::string get_display_name() { return "vector_flow"; }
  // Compiles the effect's program and the noise generator's once, at
  // registration; without a current GL context it compiles nothing and a
  // later call does it.
  static void load_shaders() {
    load_effect_programs(get_display_name());
    perlin_noise::load_shaders();
  }
  // Scales (x, y) to length 1 in place; (0, 0) stays (0, 0).
  static void normalise(float& x, float& y);

  // The clock's milliseconds become the last time: the first frame moves nothing.
  void init_gl() override;
  // Drops the particles, resets the textures and releases the noise generator.
  void free_gl() override;
  void render(int width, int height) override;

  const std::vector<flow_particle>& get_particles() const { return particles_; }
  // Replaces the particles (a host seeding them); the next render fills up
  // or cuts the list to "Num_Particles" as usual.
  void set_particles(std::vector<flow_particle> particles) { particles_ = std::move(particles); }
  const perlin_noise& get_noise() const { return noise_; }
  const oxel::picture<3>& get_directions() const { return directions_; }

 private:
  // "Num_Particles", held to 0 to 1000 (one log line per value held).
  int particle_count();
  void draw_noise(int width, int height);
  void draw_streaks(int width, int height);

  perlin_noise noise_;
  std::vector<flow_particle> particles_;
  std::int64_t last_time_ms_ = 0;
  gl::framebuffer noise_framebuffer_{0};
  gl::texture_rectangle noise_target_;
  gl::framebuffer streak_framebuffer_{0};
  gl::texture_rectangle streak_target_;
  gl::texture_rectangle canvas_;
  oxel::picture<3> directions_;
  double logged_count_ = 0.0;
};

}  // namespace oxel::media::fx
