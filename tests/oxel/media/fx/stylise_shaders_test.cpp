/*
 * Draws fragment programs of picture effects and compares their pixels with the same arithmetic
 * redone in C++. The first test pins the uniforms of each listed entry. The second builds input
 * pictures from a seeded generator and describes a case by two lambdas, one that binds the
 * uniforms and one that computes the expected colour at a point. The binding lambdas address
 * uniforms by position, so they rely on the order that the first test checks. After the main loop
 * a few cases are drawn again, picked by their index in the list, so the order of that list
 * matters too.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "oxel/media/fx/stylise_shaders.h"
#include "platform/cg/cg.h"
#include "tests/oxel/media/fx/effect_shader_test_support.h"

namespace oxel::media::fx {
namespace {

using effect_test::contract_row;
using effect_test::picture;
using effect_test::reference_case;
using effect_test::rgba_f;
using effect_test::texel_case;
using effect_test::uniform_type;
using effect_test::unit_case;
using program = gl::cg::fragment_program;

using effect_test::rect;
using effect_test::f1;
using effect_test::f2;
using effect_test::f3;
using effect_test::f4;

class stylise_shaders_test : public effect_test::effect_shader_test {};

// A row ties a source and an entry name to its uniforms, in declaration order. The source is
// needed beside the name because sobel_fp exists in both the halftoning and the toon source, with
// a float in one and a float3 in the other. A uniform's place in its row is the index used further
// down: parameters of halftoning_fp is the fifth, hence set_parameter_4f(4, ...).
TEST_F(stylise_shaders_test, entries_list_their_uniforms_in_order) {
  const std::vector<contract_row> rows = {
      {&halftoning_shader_source, "blur_x_fp", {{"texture", rect}, {"blur_x", f1}}},
      {&halftoning_shader_source, "blur_y_fp", {{"texture", rect}, {"blur_x", f1}}},
      {&halftoning_shader_source, "sobel_fp", {{"texture", rect}, {"dist", f1}}},
      {&halftoning_shader_source,
       "halftoning_fp",
       {{"texture", rect},
        {"texture_noise", rect},
        {"texture_size", f3},
        {"texture_noise_size", f3},
        {"parameters", f4}}},
      {&halftoning_shader_source, "halftoning_2_fp", {{"texture", rect}, {"texture_size", f3}, {"parameters", f2}}},
      {&halftoning_shader_source, "pixelize_fp", {{"texture", rect}, {"texture_size", f3}, {"parameters", f3}}},
      {&halftoning_shader_source,
       "special_anisotropic_fp",
       {{"texture", rect}, {"texture_sobel", rect}, {"parameters", f3}, {"edge_color", f3}}},
      {&toon_shader_source,
       "toon_fp",
       {{"texture", rect}, {"texture_sobel", rect}, {"quantize", f3}, {"params", f3}}},
      {&toon_shader_source, "sobel_fp", {{"texture", rect}, {"params", f3}}},
      {&toon_shader_source, "anisotropic_fp", {{"texture", rect}, {"texture_sobel", rect}, {"params", f3}}},
      {&tile_shader_source,
       "tile_fp",
       {{"texture", rect},
        {"texture_size", f2},
        {"texture_tile", rect},
        {"texture_tile_size", f2},
        {"tile_res", f2},
        {"parameters", f3}}},
      {&glass_shader_source, "glass_fp", {{"texture", rect}, {"texture_size", f3}, {"parameters", f3}}},
      {&shadow_enhancer_shader_source, "shadow_enhancer_fp", {{"texture", rect}, {"params", f3}}},
      {&vquantize_shader_source, "vquantize_fp", {{"texture", rect}, {"texture_size", f2}, {"params", f4}}},
      {&threshold_mask_shader_source, "threshold_fp", {{"texture", rect}, {"parameters", f2}}},
      {&threshold_mask_shader_source,
       "mask_fp",
       {{"texture", rect}, {"texture_mask", rect}, {"texture_size", f2}, {"texture_mask_size", f2}}},
      {&equalize_shader_source, "equalize_fp", {{"texture", rect}, {"tex_ratio", f2}, {"equalize_params", f3}}},
      {&equalize_shader_source,
       "equalize_histogram_fp",
       {{"texture", rect}, {"histogram", rect}, {"tex_ratio", f2}, {"histogram_size", f1}}},
  };
  for (const contract_row& row : rows) effect_test::expect_contract(row);
}

std::array<float, 3> sobel(const picture& p, float x, float y, float d) {
  const rgba_f l = p.at(x - d, y), r = p.at(x + d, y), b = p.at(x, y - d), t = p.at(x, y + d);
  return {std::abs(l[0] - r[0]) + std::abs(b[0] - t[0]), std::abs(l[1] - r[1]) + std::abs(b[1] - t[1]),
          std::abs(l[2] - r[2]) + std::abs(b[2] - t[2])};
}

// Mean of the texels along one axis. A fractional radius is cut down to a whole one: 2.7 gives
// offsets -2 to 2, five texels, and the divisor 2 * 2 + 1 = 5, so the weights add up to 1. Radius
// 0 leaves one texel with weight 1, which is the picture itself.
rgba_f box_blur(const picture& p, float x, float y, float radius, bool vertical) {
  const float r = std::trunc(radius);
  rgba_f sum{0, 0, 0, 0};
  for (float i = -r; i <= r; i += 1) {
    const rgba_f t = vertical ? p.at(x, y + i) : p.at(x + i, y);
    for (int k = 0; k < 4; ++k) sum[k] += t[k] / (2 * std::floor(radius) + 1);
  }
  return sum;
}

// Averages along one axis without crossing edges. params[0] is the reach in texels and params[1]
// picks the axis, below 0.5 horizontal and otherwise vertical. The centre counts with weight 1,
// then each direction is walked outwards until the reach or a strong edge ends it. On flat ground
// a reach of 3 mixes 7 texels of equal weight.
std::array<float, 3> diffusion(const picture& p, const picture& edges, float x, float y, std::array<float, 3> params) {
  std::array<float, 3> sum = {p.at(x, y)[0], p.at(x, y)[1], p.at(x, y)[2]};
  float n = 1;
  for (float step : {1.0f, -1.0f})
    for (float i = step; std::abs(i) <= params[0]; i += step) {
      const float ox = params[1] < 0.5f ? i : 0, oy = params[1] < 0.5f ? 0 : i;
      const float s = edges.at(x + ox, y + oy)[0];
      // The break leaves the inner loop alone, so an edge on one side does not stop the walk on
      // the other. The edge texel itself is not mixed in. Weaker edges count for less: a strength
      // of 0.05 gives the weight 0.95.
      if (s > 0.1f) break;
      const float w = 1 - s;
      n += w;
      const rgba_f t = p.at(x + ox, y + oy);
      for (int k = 0; k < 3; ++k) sum[k] += w * t[k];
    }
  // n starts at 1 for the centre, so this cannot divide by zero even when both walks end at their
  // first step.
  for (float& v : sum) v /= n;
  return sum;
}

// Posterises a colour in HSV and darkens it along edges. The edge term is subtracted after the way
// back to RGB and nothing is clamped here: a black texel on an edge of 0.5 with power 0.5 comes
// out as -0.25.
rgba_f toon(const picture& p, const picture& edges, float x, float y, std::array<float, 3> quantize, float power) {
  const rgba_f c = p.at(x, y);
  auto hsv = effect_test::rgb_2_hsv(c[0], c[1], c[2]);
  // The boost is scaled by the brightness before that is rounded below; swapping the two steps
  // would give other saturations.
  hsv[1] *= quantize[1] * hsv[2];
  // A saturation of 1 would take the smallest channel to 0. Stopping at 0.99 leaves it a hundredth
  // of the largest one.
  if (hsv[1] >= 1) hsv[1] = 0.99f;
  // Rounds the brightness to the nearest of quantize[2] steps. With 5 steps 0.47 becomes
  // floor(2.35 + 0.5) / 5 = 0.4.
  hsv[2] = std::floor(hsv[2] * quantize[2] + 0.5f) / quantize[2];
  const auto rgb = effect_test::hsv_2_rgb_fraction(hsv[0], hsv[1], hsv[2]);
  const float e = edges.at(x, y)[0] * power;
  return {rgb[0] - e, rgb[1] - e, rgb[2] - e, 1};
}

// A picture of edge strengths: mostly flat, some weak and some strong edges.
std::vector<rgba_f> edge_texels(std::mt19937& random, int count) {
  // The levels fall on both sides of the limits in the references. 0, 0.01 and 0.02 are below the
  // 0.03 of the special anisotropic case and 0.05 is above it, 0.2 stops the walk in diffusion at
  // 0.1, and 0.5 alone passes the 0.3 at which the edge colour is painted.
  const std::array<float, 6> levels = {0.0f, 0.01f, 0.02f, 0.05f, 0.2f, 0.5f};
  std::uniform_int_distribution<std::size_t> pick(0, levels.size() - 1);
  std::vector<rgba_f> texels(static_cast<std::size_t>(count));
  for (rgba_f& t : texels) t = {levels[pick(random)], 0, 0, 1};
  return texels;
}

TEST_F(stylise_shaders_test, entries_match_their_reference) {
  // One generator feeds the pictures in turn, so a picture added between two others changes the
  // texels of those after it.
  std::mt19937 random = gl::test::seeded_generator("stylise shaders");
  constexpr int size = 32;
  const picture image(size, size, effect_test::level_texels(random, size * size));
  const picture edges(size, size, edge_texels(random, size * size));
  const picture no_edges(size, size, effect_test::flat_texels(size * size, {0, 0, 0, 1}));
  const picture noise(8, 8, effect_test::random_texels(random, 64));
  // The left half almost black (below 0.01), the right half the image.
  std::vector<rgba_f> dark_texels = effect_test::level_texels(random, size * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size / 2; ++x) dark_texels[static_cast<std::size_t>(y * size + x)] = {0.008f, 0.004f, 0.0f, 1};
  const picture dark(size, size, dark_texels);
  const picture tile(size, size, effect_test::level_texels(random, size * size));
  const picture mask(size, size, effect_test::level_texels(random, size * size));
  const picture histogram(64, 1, effect_test::random_texels(random, 64));

  // The lambdas of a case run later, when the case is drawn. The radius is therefore captured by
  // value, as it ends with this call, while the pictures are captured by reference and have to
  // live to the end of the test.
  auto blur = [&](const char* entry, float radius) {
    // Goes through std::string because comparing two const char pointers would compare addresses,
    // not letters.
    const bool vertical = std::string(entry) == "blur_y_fp";
    return texel_case(std::string(entry) + " " + std::to_string(radius), &halftoning_shader_source, entry,
                      [&image, radius](program& p) {
                        p.set_texture_parameter(0, image.name());
                        p.set_parameter_1f(1, radius);
                      },
                      [&image, radius, vertical](float x, float y) { return box_blur(image, x, y, radius, vertical); });
  };
  // Its cases are built with unit_case, whose reference gets u and v as fractions of the picture
  // and scales them by size itself. The four parameters are the noise threshold, the distance for
  // the edges, their strength and the shift of the noise. source is a reference to one of the
  // test's pictures, so capturing it by reference stays valid after this call.
  auto halftone = [&](std::string what, const picture& source, std::array<float, 4> parameters) {
    return unit_case(std::move(what), &halftoning_shader_source, "halftoning_fp",
                     [&source, &noise, parameters](program& p) {
                       p.set_texture_parameter(0, source.name());
                       p.set_texture_parameter(1, noise.name());
                       p.set_parameter_3f(2, size, size, 1);
                       p.set_parameter_3f(3, 8, 8, 1);
                       p.set_parameter_4f(4, parameters[0], parameters[1], parameters[2], parameters[3]);
                     },
                     [&source, &noise, parameters](float u, float v) {
                       const float tx = u * size, ty = v * size;
                       const rgba_f c = source.at(tx, ty);
                       const float intensity = (c[0] + c[1] + c[2]) / 3;
                       // The 8 x 8 noise is stretched once over the picture, then shifted and
                       // wrapped. With a shift of 0.25, u = 0.99 gives 7.92 + 0.25 = 8.17, which
                       // wraps to 0.17.
                       const rgba_f n = noise.at(effect_test::cg_fmod(u * 8 + parameters[3], 8),
                                                 effect_test::cg_fmod(v * 8 + parameters[3], 8));
                       // The first test keeps near-black texels black. In the dark picture the
                       // mean is 0.004; without that test a noise value above 0.25 would lift the
                       // product over the threshold of 0.001 and turn the pixel white.
                       float g = intensity < 0.01f ? 0.0f : (intensity * n[0] > parameters[0] ? 1.0f : 0.0f);
                       const auto s = sobel(source, tx, ty, parameters[1]);
                       // Edges darken dots and gaps alike, so g goes below 0 where an edge crosses
                       // a black pixel.
                       g -= (s[0] + s[1] + s[2]) * 0.33f * parameters[2];
                       return rgba_f{g, g, g, c[3]};
                     });
  };
  auto pixelize = [&](float blocks) {
    return texel_case("pixelize into " + std::to_string(blocks), &halftoning_shader_source, "pixelize_fp",
                      [&image, blocks](program& p) {
                        p.set_texture_parameter(0, image.name());
                        p.set_parameter_3f(1, size, size, 1);
                        p.set_parameter_3f(2, blocks, blocks, 0);
                      },
                      [&image, blocks](float x, float y) {
                        // Each texel takes the colour found at the middle of its block. With 12
                        // blocks the ratio is 12 / 32 = 0.375: x = 5.5 gives 2.0625, block 2, and
                        // the sample sits at 2.5 / 0.375 = 6.67. With 32 blocks the ratio is 1 and
                        // each texel centre maps to itself.
                        const float ratio = blocks / size;
                        return image.at((std::floor(x * ratio) + 0.5f) / ratio, (std::floor(y * ratio) + 0.5f) / ratio);
                      });
  };
  // e refers to the picture that the caller passes, edges or no_edges, so the reference capture
  // outlives this call. The quantize values and the power are copied.
  auto toon_case = [&](std::string what, const picture& e, std::array<float, 3> quantize, float power) {
    return texel_case(std::move(what), &toon_shader_source, "toon_fp",
                      [&image, &e, quantize, power](program& p) {
                        p.set_texture_parameter(0, image.name());
                        p.set_texture_parameter(1, e.name());
                        p.set_parameter_3f(2, quantize[0], quantize[1], quantize[2]);
                        p.set_parameter_3f(3, power, 0, 0);
                      },
                      [&image, &e, quantize, power](float x, float y) { return toon(image, e, x, y, quantize, power); });
  };
  auto anisotropic = [&](std::array<float, 3> params) {
    return texel_case("anisotropic " + std::to_string(params[0]) + " " + std::to_string(params[1]),
                      &toon_shader_source, "anisotropic_fp",
                      [&image, &edges, params](program& p) {
                        p.set_texture_parameter(0, image.name());
                        p.set_texture_parameter(1, edges.name());
                        p.set_parameter_3f(2, params[0], params[1], params[2]);
                      },
                      [&image, &edges, params](float x, float y) {
                        const auto d = diffusion(image, edges, x, y, params);
                        return rgba_f{d[0], d[1], d[2], 1};
                      });
  };

  // The checks after the loop pick cases by position: 2 is the blur of radius 0, 5 the dark
  // halftoning, 7 pixelize at full size and 11 the boosted toon. A case inserted before one of
  // them shifts these numbers, so add new ones at the end or adjust the indexes.
  const std::vector<reference_case> cases = {
      blur("blur_x_fp", 2.7f),
      blur("blur_y_fp", 1.0f),
      blur("blur_x_fp", 0.0f),
      texel_case("sobel at 2", &halftoning_shader_source, "sobel_fp",
                 [&](program& p) {
                   p.set_texture_parameter(0, image.name());
                   p.set_parameter_1f(1, 2);
                 },
                 [&](float x, float y) {
                   const auto s = sobel(image, x, y, 2);
                   return rgba_f{s[0], s[1], s[2], 1};
                 }),
      halftone("halftoning", image, {0.3f, 1, 0.5f, 0.25f}),
      halftone("halftoning: dark pixels black whatever the noise", dark, {0.001f, 1, 0.5f, 0.25f}),
      unit_case("halftone dots", &halftoning_shader_source, "halftoning_2_fp",
                [&](program& p) {
                  p.set_texture_parameter(0, image.name());
                  p.set_parameter_3f(1, size, size, 1);
                  p.set_parameter_2f(2, 0.6f, 0.3f);
                },
                [&](float u, float v) {
                  // The cell is (1 - 0.3 + 0.1) / 20 = 0.04 of the picture, 1.28 texels here, so
                  // 25 cells fit across.
                  const float s = (1 - 0.3f + 0.1f) / 20, cell = size * s;
                  const float tx = u * size, ty = v * size;
                  const float cx = std::floor(tx / cell) * cell, cy = std::floor(ty / cell) * cell;
                  const rgba_f c = image.at(cx, cy);
                  const float intensity = (c[0] + c[1] + c[2]) * 0.33f;
                  const float d = std::hypot(tx - cx - cell / 2, ty - cy - cell / 2) / (cell / 2);
                  // d is the distance to the middle of the cell in half cells, 1 at the sides and
                  // about 1.41 in the corners. The dot grows with the intensity read at the cell's
                  // lower corner: 0.5 fills up to d = 0.6. White has the intensity 0.99 and
                  // reaches 1.19, so the corners stay black even there.
                  const float g = d < intensity * 2 * 0.6f ? 1.0f : 0.0f;
                  return rgba_f{g, g, g, c[3]};
                }),
      pixelize(size),
      pixelize(12),
      texel_case("special anisotropic", &halftoning_shader_source, "special_anisotropic_fp",
                 [&](program& p) {
                   p.set_texture_parameter(0, image.name());
                   p.set_texture_parameter(1, edges.name());
                   p.set_parameter_3f(2, 0.8f, 0.3f, 0);
                   p.set_parameter_3f(3, 0.1f, 0.9f, 0.2f);
                 },
                 [&](float x, float y) {
                   rgba_f c = image.at(x, y);
                   float n = 1;
                   for (float j = -1; j <= 1; j += 1)
                     for (float i = -1; i <= 1; i += 1) {
                       // The loop also visits the centre, which is already in c. On flat ground
                       // the centre thus weighs 2 and n ends at 10. If no neighbour is below 0.03,
                       // n stays 1 and the colour is unchanged.
                       const float w = edges.at(x + i, y + j)[0] < 0.03f ? 1.0f : 0.0f;
                       n += w;
                       for (int k = 0; k < 3; ++k) c[k] += w * image.at(x + i, y + j)[k];
                     }
                   for (int k = 0; k < 3; ++k) c[k] /= n;
                   if (edges.at(x, y)[0] > 0.3f) c = {0.1f, 0.9f, 0.2f, c[3]};
                   // A painted edge is recognised by its red of exactly 0.1 and escapes the
                   // darkening. The other pixels are scaled by 0.8 in all four channels, alpha
                   // included.
                   if (c[0] != 0.1f)
                     for (float& v : c) v *= 0.8f;
                   return c;
                 }),
      toon_case("toon", edges, {0, 2, 5}, 0.5f),
      toon_case("toon, saturation boosted beyond 1", no_edges, {0, 100, 255}, 0.0f),
      texel_case("toon edges", &toon_shader_source, "sobel_fp",
                 [&](program& p) {
                   p.set_texture_parameter(0, image.name());
                   p.set_parameter_3f(1, 1, 0.1f, 2);
                 },
                 [&](float x, float y) {
                   const auto s = sobel(image, x, y, 1);
                   // 0.1 is taken off each channel's edge strength before it is doubled. A flat
                   // area thus gives 0.33 * 3 * -0.2 = -0.198, which the reference leaves
                   // negative.
                   const float g = 0.33f * ((s[0] - 0.1f) * 2 + (s[1] - 0.1f) * 2 + (s[2] - 0.1f) * 2);
                   return rgba_f{g, g, g, 1};
                 }),
      anisotropic({3, 0, 0}),
      anisotropic({2, 1, 0}),
      unit_case("tile", &tile_shader_source, "tile_fp",
                [&](program& p) {
                  p.set_texture_parameter(0, image.name());
                  p.set_parameter_2f(1, size, size);
                  p.set_texture_parameter(2, tile.name());
                  p.set_parameter_2f(3, size, size);
                  p.set_parameter_2f(4, 3, 3);
                  p.set_parameter_3f(5, 1.5f, 0, 0);
                },
                [&](float u, float v) {
                  // Three cells across 32 texels, 10.67 texels each. Each cell shows the whole
                  // tile picture: texel position 16 lies 5.33 into its cell, which is half of it,
                  // and reads the tile at 16.
                  const float cell = size / 3.0f;
                  const float tx = effect_test::cg_fmod(u * size, cell) / cell * size;
                  const float ty = effect_test::cg_fmod(v * size, cell) / cell * size;
                  const rgba_f a = tile.at(tx, ty), b = image.at(u * size, v * size);
                  return rgba_f{a[0] * b[0] * 1.5f, a[1] * b[1] * 1.5f, a[2] * b[2] * 1.5f, 1};
                }),
      texel_case("glass", &glass_shader_source, "glass_fp",
                 [&](program& p) {
                   p.set_texture_parameter(0, image.name());
                   p.set_parameter_3f(1, size, size, 1);
                   p.set_parameter_3f(2, 1, 4, 3);
                 },
                 [&](float x, float y) {
                   // Four vertical strips of 8 texels, each shifting its texels sideways by -1.5
                   // up to 1.5. At x = 4.5 the fraction is 0.5625, so d = 0.0625 * 3 = 0.1875. The
                   // noise below is taken at the shifted place too.
                   const float d = (x / size * 4 - std::floor(x / size * 4) - 0.5f) * 3;
                   const float tx = x + d;
                   const float n = platform::cg::reference_noise(tx, y, 0);
                   rgba_f sum{0, 0, 0, 0};
                   // Twenty rows from y - 10 to y + 9. The upper end is left out, which fits the
                   // division by 20.
                   for (float i = -10; i < 10; i += 1)
                     for (int k = 0; k < 4; ++k) sum[k] += image.at(tx, y + i)[k];
                   for (float& s : sum) s = s / 20 + n;
                   return sum;
                 }),
      texel_case("shadow enhancer", &shadow_enhancer_shader_source, "shadow_enhancer_fp",
                 [&](program& p) {
                   p.set_texture_parameter(0, image.name());
                   p.set_parameter_3f(1, 1, 0, 0);
                 },
                 [&](float x, float y) {
                   const float gx = image.at(x - 1, y)[0] - image.at(x + 1, y)[0];
                   const float gy = image.at(x, y - 1)[0] - image.at(x, y + 1)[0];
                   // One direction above 0.05 is enough for both to be written. With gx = 0.1 and
                   // gy = -0.01 the result is 0.75, 0.25: the weak direction still stores its
                   // sign, and 0 means no difference at all.
                   if (!(std::abs(gx) > 0.05f || std::abs(gy) > 0.05f)) return rgba_f{0, 0, 0, 1};
                   auto sign = [](float g) { return g > 0 ? 0.75f : (g < 0 ? 0.25f : 0.0f); };
                   return rgba_f{sign(gx), sign(gy), 0, 1};
                 }),
      texel_case("vquantize", &vquantize_shader_source, "vquantize_fp",
                 [&](program& p) {
                   p.set_texture_parameter(0, image.name());
                   p.set_parameter_2f(1, size, size);
                   p.set_parameter_4f(2, 0.9f, 0.4f, 0.9f, 0.9f);
                 },
                 [&](float x, float y) {
                   const rgba_f c = image.at(x, y);
                   const float i = (c[0] + c[1] + c[2]) * 0.333f;
                   // Stretches what lies above the limit of 0.4 over the whole range: an intensity
                   // of 0.7 gives 0.3 / 0.6 = 0.5. The unstretched intensity goes into alpha.
                   const float g = i > 0.4f ? (i - 0.4f) / 0.6f : 0.0f;
                   return rgba_f{g, g, g, i};
                 }),
      texel_case("threshold", &threshold_mask_shader_source, "threshold_fp",
                 [&](program& p) {
                   p.set_texture_parameter(0, image.name());
                   p.set_parameter_2f(1, 0.5f, 0);
                 },
                 [&](float x, float y) {
                   const rgba_f c = image.at(x, y);
                   // The weights add up to 0.99, so a middle grey of 0.5 gives 0.495 and turns
                   // black. Alpha is kept on both sides of the limit.
                   return 0.33f * (c[0] + c[1] + c[2]) > 0.5f ? c : rgba_f{0, 0, 0, c[3]};
                 }),
      [&] {
        // Built in a lambda that is called at once, since the drawing colour has to be set on the
        // finished case before it enters the const list.
        reference_case c = texel_case("mask", &threshold_mask_shader_source, "mask_fp",
                                      [&](program& p) {
                                        p.set_texture_parameter(0, image.name());
                                        p.set_texture_parameter(1, mask.name());
                                        p.set_parameter_2f(2, size, size);
                                        p.set_parameter_2f(3, size, size);
                                      },
                                      [&](float x, float y) {
                                        rgba_f c = image.at(x, y);
                                        const rgba_f m = mask.at(x, y);
                                        // A black mask texel leaves the full 0.6, a white one 0.01
                                        // * 0.6 = 0.006. The 0.6 is the alpha of the colour set
                                        // below; the two have to change together.
                                        c[3] = (1 - (m[0] + m[1] + m[2]) * 0.33f) * 0.6f;
                                        return c;
                                      });
        c.colour = {1, 1, 1, 0.6f};
        return c;
      }(),
      texel_case("equalize", &equalize_shader_source, "equalize_fp",
                 [&](program& p) {
                   p.set_texture_parameter(0, image.name());
                   p.set_parameter_2f(1, size, size);
                   p.set_parameter_3f(2, 0.2f, 0.8f, 0.7f);
                 },
                 [&](float x, float y) {
                   rgba_f c = image.at(x, y);
                   // Mixes 70 percent of the stretched value with the original. 0.5 stays 0.5, 0.8
                   // becomes 0.8 + 0.7 * 0.2 = 0.94, and values below 0.2 move further down.
                   for (int k = 0; k < 3; ++k) c[k] = effect_test::lerpf(c[k], (c[k] - 0.2f) / (0.8f - 0.2f), 0.7f);
                   return c;
                 }),
      texel_case("equalize by histogram", &equalize_shader_source, "equalize_histogram_fp",
                 [&](program& p) {
                   p.set_texture_parameter(0, image.name());
                   p.set_texture_parameter(1, histogram.name());
                   p.set_parameter_2f(2, size, size);
                   p.set_parameter_1f(3, 64);
                 },
                 [&](float x, float y) {
                   const rgba_f c = image.at(x, y);
                   // Maps the mean to one of 64 bins, 0 to 63. The 0.001 keeps a mean whose
                   // product rounds to just under a whole number from dropping one bin. White
                   // lands in 63, the last one. The lookup adds 0.5 to hit the centre of the bin's
                   // texel, and its red replaces the brightness while hue and saturation stay.
                   const float bin = std::floor((c[0] + c[1] + c[2]) / 3.0f * 63.0f + 0.001f);
                   auto hsv = effect_test::rgb_2_hsv(c[0], c[1], c[2]);
                   hsv[2] = histogram.at(bin + 0.5f, 0.5f)[0];
                   const auto rgb = effect_test::hsv_2_rgb_fraction(hsv[0], hsv[1], hsv[2]);
                   return rgba_f{rgb[0], rgb[1], rgb[2], c[3]};
                 }),
  };
  for (const reference_case& c : cases) effect_test::expect_reference(c);

  // Two passes of radius 3 make the 7 x 7 box.
  const std::vector<rgba_f> across = effect_test::draw_case(blur("blur_x_fp", 3));
  const picture first_pass(size, size, across);
  reference_case down = texel_case("7 x 7 box", &halftoning_shader_source, "blur_y_fp",
                                   [&](program& p) {
                                     p.set_texture_parameter(0, first_pass.name());
                                     p.set_parameter_1f(1, 3);
                                   },
                                   [&](float x, float y) {
                                     rgba_f sum{0, 0, 0, 0};
                                     for (int j = -3; j <= 3; ++j)
                                       for (int i = -3; i <= 3; ++i)
                                         for (int k = 0; k < 4; ++k)
                                           sum[k] += image.at(x + static_cast<float>(i), y + static_cast<float>(j))[k] / 49;
                                     return sum;
                                   });
  effect_test::expect_reference(down);
  // Radius 0 and pixelize at the texture size give the texels back exactly.
  for (std::size_t index : {std::size_t{2}, std::size_t{7}}) {
    // The comparison is exact, without the tolerance a blend of several texels would need: both
    // cases reduce to reading one texel at its centre.
    const std::vector<rgba_f> same = effect_test::draw_case(cases[index]);
    for (int i = 0; i < size * size; ++i)
      ASSERT_EQ(same[static_cast<std::size_t>(i)], image.at(effect_test::centre(i % size), effect_test::centre(i / size)))
          << cases[index].what << " " << i;
  }
  // Dark pixels are black even with the noise threshold near 0.
  const std::vector<rgba_f> halftoned = effect_test::draw_case(cases[5]);
  // The outer columns are left out because the edge term reads one texel to each side: column 15
  // sees column 16, which holds bright texels, and column 0 reads outside the picture. In between
  // the dark half is flat, so nothing is subtracted and exactly 0 is left.
  for (int y = 0; y < size; ++y)
    for (int x = 1; x < size / 2 - 1; ++x) EXPECT_EQ(halftoned[static_cast<std::size_t>(y * size + x)][0], 0.0f);
  // A boosted saturation stays below 1: every colour keeps a little of its
  // smallest channel.
  const std::vector<rgba_f> toon_pixels = effect_test::draw_case(cases[11]);
  // With a saturation of 0.99 the smallest channel is 0.01 of the largest, such as 0.008 beside
  // 0.8. The factor 0.0099 and the 1e-6 leave room for rounding. no_edges and a power of 0 make
  // sure that no edge term is subtracted.
  for (const rgba_f& p : toon_pixels) {
    const float high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
    EXPECT_GE(low, high * 0.0099f - 1e-6f);
  }
}

}  // namespace
}  // namespace oxel::media::fx
