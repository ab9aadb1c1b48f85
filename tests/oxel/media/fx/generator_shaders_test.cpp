/*
 * Checks the generator shaders (colour bars, gradients, solid colour, gradient noise) against CPU
 * versions of the same formulas. One test compares each entry's uniform list with a written
 * contract; the positions in that list are the indices the setters use later. The other test
 * builds a table of cases, each pairing a setter that loads uniforms with a function that gives
 * the expected colour of a pixel. The gradient and noise structs hold the parameters once, so the
 * drawn picture and the expectation come from the same numbers. After the table has been compared,
 * a few cases are drawn again, picked by their place in it, to check exact 8-bit levels and the
 * period of the noise.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "oxel/media/fx/generator_shaders.h"
#include "tests/oxel/media/fx/effect_shader_test_support.h"

namespace oxel::media::fx {
namespace {

using effect_test::contract_row;
using effect_test::reference_case;
using effect_test::rgba_f;
using effect_test::uniform_type;

class generator_shaders_test : public effect_test::effect_shader_test {};

TEST_F(generator_shaders_test, entries_list_their_uniforms_in_order) {
  // The order inside each inner list matters: set_parameter calls below address uniforms by
  // position, so a uniform moved here needs its index moved in the matching setter too.
  const std::vector<contract_row> rows = {
      {&smpte_bars_shader_source, "fp_smpte_bars_75", {}},
      {&smpte_bars_shader_source, "fp_smpte_bars_100", {}},
      {&gradient_shader_source,
       "fp_rectangular_gradient",
       {{"s_pos", uniform_type::float2},
        {"f_col", uniform_type::float4},
        {"f_pos", uniform_type::float2},
        {"s_col", uniform_type::float4},
        {"fuzzyness", uniform_type::float1}}},
      {&gradient_shader_source,
       "fp_circular_gradient",
       {{"center_pos", uniform_type::float2},
        {"final_color", uniform_type::float4},
        {"circle_params", uniform_type::float2},
        {"start_color", uniform_type::float4},
        {"image_dims", uniform_type::float2},
        {"fuzzyness", uniform_type::float1}}},
      {&solid_color_shader_source, "fp_solid_color", {{"output_color", uniform_type::float4}}},
      {&perlin_shader_source,
       "perlin_spatial",
       {{"gradients", uniform_type::sampler_rect},
        {"permutations", uniform_type::sampler_rect},
        {"noise_dims", uniform_type::float3},
        {"input_dims", uniform_type::float3},
        {"noise_space_parameters", uniform_type::float3},
        {"noise_scale_parameters", uniform_type::float2}}},
  };
  for (const contract_row& row : rows) effect_test::expect_contract(row);
}

// The bars at a scale, as the text lays them out.
rgba_f bars(float u, float v, float scale) {
  // Scales the range above a black level of 0.04, which itself stays fixed: 0.75 gives 0.72 + 0.04
  // = 0.76, and 1 gives exactly 1.
  const float m = scale * (1.0f - 0.04f) + 0.04f;
  const rgba_f white{m, m, m, 1}, yellow{m, m, 0, 1}, cyan{0, m, m, 1}, green{0, m, 0, 1}, magenta{m, 0, m, 1},
      red{m, 0, 0, 1}, blue{0, 0, m, 1}, black{0.04f, 0.04f, 0.04f, 1};
  // Seven equal columns; the min keeps u = 1, which would give 7, inside the seven-entry arrays.
  const int column = std::min(6, static_cast<int>(u * 7.0f));
  // Bands are tested from high v to low with strict comparisons, so v = 0.25 already belongs to
  // the narrow band below.
  if (v > 0.25f) return std::array{white, yellow, cyan, green, magenta, red, blue}[static_cast<std::size_t>(column)];
  if (v > 0.1875f) return std::array{blue, black, magenta, black, cyan, black, white}[static_cast<std::size_t>(column)];
  // The lowest band ignores the scale. Its left 0.535 is split into three equal patches, each
  // about 0.178 wide.
  if (u < 0.535f) {
    if (u < 0.535f / 3.0f) return {0, 0.13f, 0.3f, 1};
    if (u < 0.535f * 2.0f / 3.0f) return {1, 1, 1, 1};
    return {0.2f, 0, 0.4f, 1};
  }
  if (u < 1.0f - 2.0f / 7.0f) return black;
  // Three strips, each 1/21 wide, run from u = 5/7 to 6/7 with levels 0, 0.04 and 0.08: just below
  // black, black, and just above it.
  if (u < 1.0f - 2.0f / 7.0f + 1.0f / 21.0f) return {0, 0, 0, 1};
  if (u < 1.0f - 2.0f / 7.0f + 2.0f / 21.0f) return black;
  if (u < 1.0f - 1.0f / 7.0f) return {0.08f, 0.08f, 0.08f, 1};
  return black;
}

// s is the weight of c1 and is not clamped, so a value outside 0 to 1 extrapolates: s = 1.5 gives
// 1.5 * c1 - 0.5 * c2.
rgba_f blend(const rgba_f& c1, const rgba_f& c2, float s) {
  rgba_f out;
  for (int k = 0; k < 4; ++k) out[k] = s * c1[k] + (1.0f - s) * c2[k];
  return out;
}

struct rectangular {
  std::array<float, 2> s_pos, f_pos;
  rgba_f s_col, f_col;
  float fuzzyness;
  rgba_f at(float u, float v) const {
    // The floor keeps the divisor f * w above zero when fuzzyness is 0.
    const float f = std::max(0.001f, fuzzyness / 10.0f);
    const float w = std::hypot(f_pos[0] - s_pos[0], f_pos[1] - s_pos[1]);
    // Must come before the direction is computed, since coinciding points would make its length
    // zero and divide 0 by 0.
    if (w <= 0.0f) return blend(f_col, s_col, 0.5f);
    const float cx = (f_pos[0] - s_pos[0]) / 2 + s_pos[0], cy = (f_pos[1] - s_pos[1]) / 2 + s_pos[1];
    // (ex, ey) is the unit vector from the midpoint towards f_pos.
    const float ex = (f_pos[0] - cx) / std::hypot(f_pos[0] - cx, f_pos[1] - cy);
    const float ey = (f_pos[1] - cy) / std::hypot(f_pos[0] - cx, f_pos[1] - cy);
    // Signed distance from the midpoint along that direction, so colour is constant across it. The
    // blend is 0.5 at the midpoint and reaches 0 and 1 at a distance of f * w on either side.
    const float d = ex * u + ey * v - (ex * cx + ey * cy);
    return blend(f_col, s_col, 0.5f + d / (f * w) * 0.5f);
  }
  // Indices follow the uniform list of fp_rectangular_gradient, which interleaves positions and
  // colours, unlike the members above.
  void set(gl::cg::fragment_program& p) const {
    p.set_parameter_2f(0, s_pos[0], s_pos[1]);
    p.set_parameter_4f(1, f_col[0], f_col[1], f_col[2], f_col[3]);
    p.set_parameter_2f(2, f_pos[0], f_pos[1]);
    p.set_parameter_4f(3, s_col[0], s_col[1], s_col[2], s_col[3]);
    p.set_parameter_1f(4, fuzzyness);
  }
};

struct circular {
  std::array<float, 2> centre, params, dims;
  rgba_f final_color, start_color;
  float fuzzyness;
  rgba_f at(float u, float v) const {
    const float cx = centre[0] * dims[0], cy = centre[1] * dims[1], px = u * dims[0], py = v * dims[1];
    // Both radii scale with the width dims[0], so the shape does not stretch with the height.
    // params[1] widens only the horizontal radius: the ellipse case gets 0.35 * 32 = 11.2 by 0.2 *
    // 32 = 6.4 pixels.
    const float rx = (params[0] + params[1]) * dims[0], ry = params[0] * dims[0];
    // Fuzzyness moves the outer edge out and the inner edge in by the same share: radius 8 with
    // 0.2 gives 9.6 and 6.4.
    const float f = std::max(0.01f, fuzzyness);
    const float ox = effect_test::unguarded_divide(px - cx, rx * (1 + f)), oy = effect_test::unguarded_divide(py - cy, ry * (1 + f));
    // Without the max, fuzzyness above 1 would give a negative radius whose sign vanishes on
    // squaring, and an inner ellipse would reappear: 9.6 * (1 - 1.5) = -4.8 would act like 4.8.
    const float ix = effect_test::unguarded_divide(px - cx, std::max(0.0f, rx * (1 - f)));
    const float iy = effect_test::unguarded_divide(py - cy, std::max(0.0f, ry * (1 - f)));
    const float od = ox * ox + oy * oy, id = ix * ix + iy * iy;
    if (od >= 1) return final_color;
    if (id < 1) return start_color;
    // The weight is the squared distance relative to the outer edge, so final_color is reached
    // smoothly there; at the inner edge of the circle case it is (6.4 / 9.6)^2, about 0.44.
    return blend(final_color, start_color, od);
  }
  void set(gl::cg::fragment_program& p) const {
    p.set_parameter_2f(0, centre[0], centre[1]);
    p.set_parameter_4f(1, final_color[0], final_color[1], final_color[2], final_color[3]);
    p.set_parameter_2f(2, params[0], params[1]);
    p.set_parameter_4f(3, start_color[0], start_color[1], start_color[2], start_color[3]);
    p.set_parameter_2f(4, dims[0], dims[1]);
    p.set_parameter_1f(5, fuzzyness);
  }
};

// Gradient noise over a lattice of n points per axis: permutation texels hold
// (k + 0.5) / n so that each index falls in the middle of a texel.
struct perlin {
  int n = 4;
  std::vector<rgba_f> gradient_texels, permutation_texels;
  std::array<float, 3> space;
  float scale;
  explicit perlin(std::mt19937& random, std::array<float, 3> space_parameters, float scale_x)
      : space(space_parameters), scale(scale_x) {
    gradient_texels = effect_test::random_texels(random, n, -1.0f, 1.0f);
    // A shuffled identity list, so each index from 0 to n - 1 occurs exactly once.
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), random);
    for (int k : order) permutation_texels.push_back({(static_cast<float>(k) + 0.5f) / static_cast<float>(n), 0, 0, 1});
  }
  rgba_f at(float u, float v) const {
    const float nf = static_cast<float>(n);
    auto perm = [&](float x) {
      const int i = std::clamp(static_cast<int>(std::floor(x)), 0, n - 1);
      return permutation_texels[static_cast<std::size_t>(i)][0];
    };
    // Hashes a lattice corner to a gradient by chaining three lookups. Each lookup times nf gives
    // k + 0.5, and that half keeps the following floor on the intended index despite rounding. The
    // cg_fmod wraps corner n back to 0, which makes the pattern repeat.
    auto fold = [&](float gx, float gy, float gz) {
      float t = perm(std::floor(effect_test::cg_fmod(gx, nf)) + 0.5f) * nf;
      t = perm(std::floor(effect_test::cg_fmod(t + gy, nf)) + 0.5f) * nf;
      t = perm(std::floor(effect_test::cg_fmod(t + gz, nf)) + 0.5f) * nf;
      return gradient_texels[static_cast<std::size_t>(std::clamp(static_cast<int>(std::floor(t)), 0, n - 1))];
    };
    // The third coordinate does not depend on the pixel, so the picture is one slice through the
    // 3D noise: 0.1 * 4 * 4 = 1.6 for the case below.
    float q[3] = {u * nf * scale, v * nf * scale, space[2] * nf * scale};
    q[0] = effect_test::cg_fmod(q[0] + space[0], nf);
    q[1] = effect_test::cg_fmod(q[1] + space[1], nf);
    q[2] = effect_test::cg_fmod(q[2], nf);
    float g[3], f[3], w[3];
    for (int k = 0; k < 3; ++k) {
      g[k] = std::floor(q[k]);
      f[k] = q[k] - g[k];
      // The quintic fade 6f^5 - 15f^4 + 10f^3 goes from 0 to 1 with zero slope and curvature at
      // both ends, which hides the cell borders; f = 0.5 gives 0.5.
      w[k] = f[k] * f[k] * f[k] * (f[k] * (f[k] * 6 - 15) + 10);
    }
    // Dot product of the corner's gradient with the offset from that corner to the point; the
    // gradient's fourth component is unused.
    auto weight = [&](float a, float b, float c) {
      const rgba_f gr = fold(g[0] + a, g[1] + b, g[2] + c);
      return gr[0] * (f[0] - a) + gr[1] * (f[1] - b) + gr[2] * (f[2] - c);
    };
    const float x00 = effect_test::lerpf(weight(0, 0, 0), weight(1, 0, 0), w[0]);
    const float x10 = effect_test::lerpf(weight(0, 1, 0), weight(1, 1, 0), w[0]);
    const float x01 = effect_test::lerpf(weight(0, 0, 1), weight(1, 0, 1), w[0]);
    const float x11 = effect_test::lerpf(weight(0, 1, 1), weight(1, 1, 1), w[0]);
    // The eight corners are joined along x, then y, then z, each with its own fade weight.
    const float val = effect_test::lerpf(effect_test::lerpf(x00, x10, w[1]), effect_test::lerpf(x01, x11, w[1]), w[2]);
    const float c = (1 + val) / 2;
    return {c, c, c, 1};
  }
};

TEST_F(generator_shaders_test, entries_match_their_reference) {
  std::mt19937 random = gl::test::seeded_generator("generator shaders");
  constexpr int size = 32;
  // Adapts a function of u and v to the pixel signature the cases take. It copies fn, but the
  // lambdas passed in may still refer to locals of this test.
  auto uv = [](auto fn) { return [fn](int x, int y) { return fn(effect_test::unit(x, size), effect_test::unit(y, size)); }; };

  // f is 0.5 and w is 0.5, so the blend is 0.5 + 2 * (u - 0.5): 0 at s_pos, 1 at f_pos, and beyond
  // that range towards the left and right borders.
  const rectangular horizontal{{0.25f, 0.5f}, {0.75f, 0.5f}, {0.1f, 0.2f, 0.9f, 1}, {0.8f, 0.6f, 0.0f, 0.5f}, 5.0f};
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  // Draws from the same generator as the noise below, so adding or moving a draw changes the later
  // random values as well.
  const rectangular diagonal{{unit(random), unit(random)}, {unit(random), unit(random)},
                             {unit(random), unit(random), unit(random), 1}, {unit(random), unit(random), unit(random), 1},
                             unit(random) * 10};
  const rectangular coinciding{{0.4f, 0.4f}, {0.4f, 0.4f}, {0.2f, 0.4f, 0.6f, 1}, {0.8f, 0.0f, 0.2f, 0}, 3.0f};
  // The points are 1 apart and f is 0.001, so the blend changes by 500 per unit of distance and
  // any rounding in d grows with it.
  const rectangular sharp{{0.1f, 0.1f}, {0.9f, 0.7f}, {0, 0, 0, 1}, {1, 1, 1, 1}, 0.0f};
  const circular circle{{0.5f, 0.5f}, {0.25f, 0.0f}, {32, 32}, {1, 0, 0, 1}, {0, 0, 1, 0.5f}, 0.2f};
  const circular circle_no_fuzz{{0.5f, 0.5f}, {0.25f, 0.0f}, {32, 32}, {1, 1, 0, 1}, {0, 1, 1, 1}, 0.0f};
  const circular ellipse{{0.4f, 0.6f}, {0.2f, 0.15f}, {32, 32}, {0.2f, 0.3f, 0.4f, 1}, {0.9f, 0.8f, 0.7f, 1}, 0.5f};
  const circular no_inner{{0.5f, 0.5f}, {0.3f, 0.0f}, {32, 32}, {1, 1, 1, 1}, {0, 0, 0, 1}, 1.5f};
  const rgba_f solid{0.3f, 0.6f, 0.9f, 0.25f};

  const perlin noise(random, {0.3f, 0.7f, 0.1f}, 4.0f);
  // Both pictures must outlive the last draw, because set_noise asks for their names whenever a
  // case is drawn.
  effect_test::picture gradients(noise.n, 1, noise.gradient_texels);
  effect_test::picture permutations(noise.n, 1, noise.permutation_texels);
  auto set_noise = [&](gl::cg::fragment_program& p) {
    p.set_texture_parameter(0, gradients.name());
    p.set_texture_parameter(1, permutations.name());
    // The literal 4s are the lattice size and must agree with noise.n.
    p.set_parameter_3f(2, 4, 4, 4);
    p.set_parameter_3f(3, size, size, 1);
    p.set_parameter_3f(4, noise.space[0], noise.space[1], noise.space[2]);
    p.set_parameter_2f(5, noise.scale, 0);
  };

  // The checks after the loop pick the first, second and last entries by position, so new cases
  // belong between them. The setters and expectations capture the locals above by reference.
  const std::vector<reference_case> cases = {
      {"bars at 75 %", &smpte_bars_shader_source, "fp_smpte_bars_75", nullptr,
       uv([](float u, float v) { return bars(u, v, 0.75f); }), true},
      {"bars at 100 %", &smpte_bars_shader_source, "fp_smpte_bars_100", nullptr,
       uv([](float u, float v) { return bars(u, v, 1.0f); }), true},
      {"horizontal ramp, extrapolated", &gradient_shader_source, "fp_rectangular_gradient",
       [&](gl::cg::fragment_program& p) { horizontal.set(p); }, uv([&](float u, float v) { return horizontal.at(u, v); }),
       true},
      {"random ramp", &gradient_shader_source, "fp_rectangular_gradient",
       [&](gl::cg::fragment_program& p) { diagonal.set(p); }, uv([&](float u, float v) { return diagonal.at(u, v); }),
       true, 1e-3f},
      {"coinciding points: the mean", &gradient_shader_source, "fp_rectangular_gradient",
       [&](gl::cg::fragment_program& p) { coinciding.set(p); },
       [](int, int) { return rgba_f{0.5f, 0.2f, 0.4f, 0.5f}; }, true},
      {"fuzzyness 0 takes 0.001", &gradient_shader_source, "fp_rectangular_gradient",
       [&](gl::cg::fragment_program& p) { sharp.set(p); }, uv([&](float u, float v) { return sharp.at(u, v); }), true,
       1e-2f},
      {"circle", &gradient_shader_source, "fp_circular_gradient", [&](gl::cg::fragment_program& p) { circle.set(p); },
       uv([&](float u, float v) { return circle.at(u, v); }), true},
      {"circle, fuzzyness 0 takes 0.01", &gradient_shader_source, "fp_circular_gradient",
       [&](gl::cg::fragment_program& p) { circle_no_fuzz.set(p); },
       uv([&](float u, float v) { return circle_no_fuzz.at(u, v); }), true},
      {"ellipse wider than tall", &gradient_shader_source, "fp_circular_gradient",
       [&](gl::cg::fragment_program& p) { ellipse.set(p); }, uv([&](float u, float v) { return ellipse.at(u, v); }),
       true},
      {"fuzzyness above 1: no inner ellipse", &gradient_shader_source, "fp_circular_gradient",
       [&](gl::cg::fragment_program& p) { no_inner.set(p); }, uv([&](float u, float v) { return no_inner.at(u, v); }),
       true},
      {"solid colour", &solid_color_shader_source, "fp_solid_color",
       [&](gl::cg::fragment_program& p) { p.set_parameter_4f(0, solid[0], solid[1], solid[2], solid[3]); },
       [&](int, int) { return solid; }, true},
      {"gradient noise", &perlin_shader_source, "perlin_spatial", set_noise,
       uv([&](float u, float v) { return noise.at(u, v); }), true, 1e-3f},
  };
  for (const reference_case& c : cases) effect_test::expect_reference(c);

  // Values a viewer reads: 75 % bars at 0.76 (194 on 8 bits), 100 % at 1.
  const std::vector<rgba_f> bars_75 = effect_test::draw_case(cases[0]);
  const std::vector<rgba_f> bars_100 = effect_test::draw_case(cases[1]);
  // Row 30 lies in the upper band. Pixel 1 falls in column 0, and pixel 6 in column 1, since 6 * 7
  // / 32 is about 1.3.
  const rgba_f white_75 = bars_75[static_cast<std::size_t>(30 * size + 1)];
  const rgba_f yellow_75 = bars_75[static_cast<std::size_t>(30 * size + 6)];
  EXPECT_EQ(std::lround(white_75[0] * 255), 194);
  EXPECT_EQ(std::lround(yellow_75[1] * 255), 194);
  EXPECT_EQ(std::lround(yellow_75[2] * 255), 0);
  EXPECT_EQ(std::lround(bars_100[static_cast<std::size_t>(30 * size + 1)][0] * 255), 255);
  // The noise repeats every lattice period: 1 / scale of the output, 8 pixels here.
  const std::vector<rgba_f> noise_pixels = effect_test::draw_case(cases.back());
  // The coordinate advances by n * scale = 16 across 32 pixels and wraps at 4, hence the period of
  // 8. The bound on x keeps the partner pixel in the same row.
  for (int y = 0; y < size; y += 3)
    for (int x = 0; x + 8 < size; x += 5)
      EXPECT_NEAR(noise_pixels[static_cast<std::size_t>(y * size + x)][0],
                  noise_pixels[static_cast<std::size_t>(y * size + x + 8)][0], 1e-4f)
          << x << "," << y;
}

}  // namespace
}  // namespace oxel::media::fx
