#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "noise_gradient" effect: grey gradient noise, a slice at a chosen depth
// through a cubic lattice of N cells whose gradients and permutation come
// from a seeded Mersenne Twister. The two tables are built on the CPU and
// uploaded as N x 1 float textures, only when N or the seed changes; the
// fragment program evaluates the noise per pixel. Its one input is not read.
class perlin_noise : public light_fx {
 public:
  perlin_noise();
  static std::string get_display_name() { return "noise_gradient"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  // N unit vectors from MT19937 seeded with `seed`: two 53-bit canonical
  // draws per candidate (polar angle, then azimuth), zero vectors skipped.
  static std::vector<std::array<float, 3>> make_gradient_table(std::uint32_t size, std::uint32_t seed);
  // 0..N-1 shuffled from the front with a fresh MT19937 seeded with `seed`.
  static std::vector<std::uint32_t> make_permutation_table(std::uint32_t size, std::uint32_t seed);

  // Builds the tables when N or the seed differs from those they were built with.
  void init_gl() override;
  // The tables survive a release; the destructor frees them.
  void free_gl() override {}
  // Draws the unit quad with the noise program; no projection of its own.
  void render(int width, int height) override;
  void apply_parameters() override;
  void store_parameters() override;

  // How many times both tables were built, for hosts that watch the cost.
  int get_table_builds() const { return table_builds_; }
  const gl::texture_rectangle& get_gradient_texture() const { return gradient_texture_; }
  const gl::texture_rectangle& get_permutation_texture() const { return permutation_texture_; }

  std::uint32_t noise_volume_size = 256;
  std::uint32_t random_seed = 124898974;
  float noise_z_slice = 0.5f;
  float noise_scale = 1.0f;
  float noise_damping = 10.0f;
  float noise_x_offset = 0.0f;
  float noise_y_offset = 0.0f;

 private:
  void rebuild_if_changed();
  void build_gradient_table();
  void build_permutation_table();

  std::uint32_t built_volume_size_ = 0;
  std::uint32_t built_seed_ = 0;
  int table_builds_ = 0;
  gl::texture_rectangle permutation_texture_;
  gl::texture_rectangle gradient_texture_;
};

}  // namespace oxel::media::fx
