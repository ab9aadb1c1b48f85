/*
 * Builds two seeded lookup tables on the CPU, uploads them as float textures and draws a quad
 * whose fragment program turns them into noise. apply_parameters copies the parameters into public
 * fields, which render passes to the program on each draw. Only the volume size and the seed
 * affect the tables; rebuild_if_changed compares them with the values last built, so the other
 * settings cost no upload. Table building needs a GL context, which is why init_gl does the first
 * build.
 */
#include "oxel/media/fx/perlin_noise.h"

#include <GL/glew.h>

#include <cmath>
#include <numbers>
#include <random>

#include "oxel/gl/gl_drawing.h"

namespace oxel::media::fx {

namespace {

enum noise_id : int { noise_size_id = 2, noise_seed_id = 3, noise_z_slice_id = 4, noise_scale_id = 5, noise_damping_id = 6, noise_x_offset_id = 7, noise_y_offset_id = 8 };

// A double in [0, 1) from two successive 32-bit outputs, the first the low half.
double noise_canonical(std::mt19937& generator) {
  // Separate statements fix the order of the two draws; within one expression the compiler could
  // swap them and change the table for a seed.
  const double a = static_cast<double>(generator());
  const double b = static_cast<double>(generator());
  return (a + b * 4294967296.0) / 18446744073709551616.0;
}

// A uniform integer in 0..k by rejection from 32-bit outputs.
std::uint32_t noise_uniform_upto(std::mt19937& generator, std::uint32_t k) {
  // 64 bits wide, so that k + 1 cannot wrap to zero at the largest k.
  const std::uint64_t range = static_cast<std::uint64_t>(k) + 1;
  constexpr std::uint64_t top = 4294967295u;
  // Redraws values from the incomplete last block, which would favour small remainders. For k = 2
  // the range is 3 and only 4294967295 is rejected; for k = 1 the range divides 2^32 evenly, so
  // the second test accepts every value.
  std::uint64_t r = generator();
  while (!(r / range < top / range || top % range == k)) r = generator();
  return static_cast<std::uint32_t>(r % range);
}

gl::cg::fragment_program* noise_program() {
  return effect_fragment_program(perlin_noise::get_display_name(), "perlin_spatial");
}

}  // namespace

perlin_noise::perlin_noise() : light_fx(get_display_name(), "perlin_noise", 1) {
  add_parameter({"noise_volume_size", noise_size_id, fx_parameter_type::slider, 256, 1, 4096, 256, "X,Y & Z dimension of the noise volume"});
  add_parameter({"random_seed", noise_seed_id, fx_parameter_type::slider, 124898974, 1, 2147483647, 124898974, "random seed"});
  add_parameter({"noise_z_slice", noise_z_slice_id, fx_parameter_type::slider, 0.5, 0, 1, 0.5, "z position in noise volume for spatial perlin"});
  add_parameter({"noise_scale", noise_scale_id, fx_parameter_type::slider, 1, 1, 100, 1, "how quickly the noise varies"});
  add_parameter({"noise_damping", noise_damping_id, fx_parameter_type::slider, 10, 1, 100, 10, "a damping on the noise scale"});
  add_parameter({"noise_x_offset", noise_x_offset_id, fx_parameter_type::slider, 0, 0, 100, 0, ""});
  add_parameter({"noise_y_offset", noise_y_offset_id, fx_parameter_type::slider, 0, 0, 100, 0, ""});
}

std::vector<std::array<float, 3>> perlin_noise::make_gradient_table(std::uint32_t size, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<std::array<float, 3>> table;
  table.reserve(size);
  // Loops on the table's size, not on a counter, so a skipped candidate is replaced by a new draw
  // and the result has exactly size entries.
  while (table.size() < size) {
    const double theta = noise_canonical(generator) * std::numbers::pi;
    const double phi = noise_canonical(generator) * 2.0 * std::numbers::pi;
    const double x = std::sin(theta) * std::cos(phi), y = std::sin(theta) * std::sin(phi), z = std::cos(theta);
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length > 0.0)
      table.push_back({static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length)});
  }
  return table;
}

std::vector<std::uint32_t> perlin_noise::make_permutation_table(std::uint32_t size, std::uint32_t seed) {
  std::vector<std::uint32_t> table(size);
  for (std::uint32_t i = 0; i < size; ++i) table[i] = i;
  std::mt19937 generator(seed);
  // Entry k swaps with one at 0..k, itself included, so indices stay in range and the table
  // remains a permutation. Sizes 0 and 1 skip the loop.
  for (std::uint32_t k = 1; k < size; ++k) std::swap(table[k], table[noise_uniform_upto(generator, k)]);
  return table;
}

void perlin_noise::build_gradient_table() {
  const std::vector<std::array<float, 3>> table = make_gradient_table(noise_volume_size, random_seed);
  gradient_texture_.create(static_cast<int>(noise_volume_size), 1, table.data(), GL_RGB, GL_RGB32F, GL_FLOAT, false);
}

void perlin_noise::build_permutation_table() {
  const std::vector<std::uint32_t> table = make_permutation_table(noise_volume_size, random_seed);
  // Scales entries into 0 to below 1: with N = 256, entry 128 is stored as 0.5. Each value is
  // repeated in all three channels to fill an RGB texel.
  const float step = 1.0f / static_cast<float>(noise_volume_size);
  std::vector<float> texels;
  texels.reserve(table.size() * 3);
  for (const std::uint32_t p : table)
    for (int channel = 0; channel < 3; ++channel) texels.push_back(static_cast<float>(p) * step);
  permutation_texture_.create(static_cast<int>(noise_volume_size), 1, texels.data(), GL_RGB, GL_RGB32F, GL_FLOAT,
                              false);
}

void perlin_noise::rebuild_if_changed() {
  // Both tables depend on both values, so a change in either rebuilds the pair. The built values
  // start at 0, which differs from the default size of 256, so the first call builds.
  if (noise_volume_size == built_volume_size_ && random_seed == built_seed_) return;
  build_gradient_table();
  built_volume_size_ = noise_volume_size;
  build_permutation_table();
  built_seed_ = random_seed;
  ++table_builds_;
}

void perlin_noise::init_gl() {
  load_shaders();
  rebuild_if_changed();
}

void perlin_noise::render(int width, int height) {
  gl::cg::fragment_program* program = noise_program();
  if (program == nullptr || !program->is_loaded() || !gradient_texture_.is_valid() || !permutation_texture_.is_valid())
    return;
  const float n = static_cast<float>(noise_volume_size);
  program->set_texture_parameter(0, gradient_texture_.get_id());
  program->set_texture_parameter(1, permutation_texture_.get_id());
  program->set_parameter_3f(2, n, n, n);
  program->set_parameter_3f(3, static_cast<float>(width), static_cast<float>(height), n);
  program->set_parameter_3f(4, n * noise_x_offset, n * noise_y_offset, noise_z_slice);
  // The defaults give 1 / 10 = 0.1 as the first value. noise_damping must not be zero here; its
  // slider starts at 1.
  program->set_parameter_2f(5, noise_scale / noise_damping, noise_damping);
  program->bind();
  gl::draw_quad(0, 0, 1, 1, GL_QUADS, false, false);
  program->unbind();
}

void perlin_noise::apply_parameters() {
  // The tables need the GL context: before the first processing the next
  // init_gl builds them.
  const std::uint32_t size = static_cast<std::uint32_t>(get_parameter(noise_size_id).value);
  // A size of 0 would give empty tables and a division by zero in the texel step, so 256 takes its
  // place.
  noise_volume_size = size == 0 ? 256 : size;
  if (is_initialised()) rebuild_if_changed();
  random_seed = static_cast<std::uint32_t>(get_parameter(noise_seed_id).value);
  // When size and seed both change on an initialised effect, the tables are built twice: above
  // with the new size and old seed, then here with both new.
  if (is_initialised()) rebuild_if_changed();
  noise_z_slice = static_cast<float>(get_parameter(noise_z_slice_id).value);
  noise_scale = static_cast<float>(get_parameter(noise_scale_id).value);
  noise_damping = static_cast<float>(get_parameter(noise_damping_id).value);
  noise_x_offset = static_cast<float>(get_parameter(noise_x_offset_id).value);
  noise_y_offset = static_cast<float>(get_parameter(noise_y_offset_id).value);
}

void perlin_noise::store_parameters() {
  // Writes back the size in use, so a 0 replaced in apply_parameters is stored as 256.
  set_parameter_value(noise_size_id, noise_volume_size, false);
  set_parameter_value(noise_z_slice_id, noise_z_slice, false);
  set_parameter_value(noise_seed_id, random_seed, false);
  set_parameter_value(noise_scale_id, noise_scale, false);
  set_parameter_value(noise_damping_id, noise_damping, false);
  set_parameter_value(noise_x_offset_id, noise_x_offset, false);
  set_parameter_value(noise_y_offset_id, noise_y_offset, false);
}

}  // namespace oxel::media::fx
