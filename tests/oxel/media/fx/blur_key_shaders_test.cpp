/*
 * Checks the fragment programs of the blur, keying, defocus, retinal and particle shader texts.
 * One test compares each entry's uniforms with a listed contract; the other draws each entry and
 * compares the result with a CPU function that restates its arithmetic for one pixel. Those
 * functions and the two key structs come first, then the second test builds its pictures, wraps
 * program setup and expected value into reference cases, and runs them in order. Some cases are
 * drawn again by their index for exact checks, so their positions in the list matter.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "oxel/media/fx/blur_key_shaders.h"
#include "tests/oxel/media/fx/effect_shader_test_support.h"

namespace oxel::media::fx {
namespace {

using effect_test::contract_row;
using key_picture = effect_test::picture;
using effect_test::reference_case;
using effect_test::rgba_f;
using effect_test::uniform_type;
using program = gl::cg::fragment_program;

using effect_test::rect;
using effect_test::f1;
using effect_test::f2;
using effect_test::f3;

class blur_key_shaders_test : public effect_test::effect_shader_test {};

// The place of a uniform in its row is the index the setters use later: tolerance stands at 4 in
// the chroma key row, and chroma_key::set fills it with set_parameter_1f(4, ...). Reordering
// uniforms in a shader text therefore means changing both the row and the setters.
TEST_F(blur_key_shaders_test, entries_list_their_uniforms_in_order) {
  std::vector<contract_row> rows;
  for (const std::string* keying : {&chroma_keying_shader_source, &keyer_shader_source}) {
    rows.push_back({keying, "gauss_x_fp", {{"texture", rect}, {"parameters", f2}}});
    rows.push_back({keying, "gauss_y_fp", {{"texture", rect}, {"parameters", f2}}});
    rows.push_back({keying, "edge_thin_fp", {{"texture", rect}, {"parameters", f2}}});
  }
  rows.push_back({&chroma_keying_shader_source,
                  "chroma_keying_fp",
                  {{"texture", rect},
                   {"tex_ratio", f2},
                   {"color_mode", f1},
                   {"key_color", f3},
                   {"tolerance", f1},
                   {"feather", f1},
                   {"invert", f1},
                   {"intensity_threshold", f1}}});
  rows.push_back({&keyer_shader_source,
                  "keyer_fp",
                  {{"texture", rect},
                   {"tex_ratio", f2},
                   {"keyed_color", f3},
                   {"keyed_width", f3},
                   {"keyed_soft", f3},
                   {"params", f3}}});
  // These entries share their names with those of the keying texts but take three parameters
  // instead of two: radius, sigma and displacement. An entry is therefore identified by its source
  // together with its name.
  rows.push_back({&blur_gauss_shader_source, "gauss_x_fp", {{"texture", rect}, {"parameters", f3}}});
  rows.push_back({&blur_gauss_shader_source, "gauss_y_fp", {{"texture", rect}, {"parameters", f3}}});
  rows.push_back({&blur_gauss_shader_source, "glow_sources_fp", {{"texture", rect}, {"parameters", f2}}});
  rows.push_back({&blur_gauss_shader_source,
                  "glow_fp",
                  {{"texture", rect},
                   {"texture_blur", rect},
                   {"tex_ratio", f2},
                   {"tex_blur_ratio", f2},
                   {"parameters", f2}}});
  rows.push_back({&defocus_shader_source,
                  "defocus_fp",
                  {{"texture", rect},
                   {"tex_ratio", f2},
                   {"texture_pattern", rect},
                   {"texture_pattern_size", f2},
                   {"blur_radius", f1},
                   {"glow_threshold", f1},
                   {"glow_power", f1}}});
  rows.push_back({&retinal_shader_source, "blur_box_x_fp", {{"texture_map", rect}}});
  rows.push_back({&retinal_shader_source, "blur_box_y_fp", {{"texture_map", rect}}});
  rows.push_back({&retinal_shader_source, "retinal_fp", {{"tex_video", rect}, {"retinal_power", f2}}});
  rows.push_back({&particle_generative_shader_source, "gauss_fp", {{"texture", uniform_type::sampler_2d}}});
  rows.push_back({&particle_generative_shader_source, "alpha_fp", {{"texture", rect}}});
  for (const contract_row& row : rows) effect_test::expect_contract(row);
}

// The curve is wide: at i = -r the exponent is -0.125, so the weight is still about 0.88 of the
// centre's. The factor 2.5 cancels once the sum is divided by the weights. r must not be 0.
float bell(float i, float r) {
  const float a = i / (2 * r);
  return 2.5f * std::pow(2.71f, -(a * a) / 2);
}

// The keying texts' alpha blur: colour of the centre, alpha blurred.
rgba_f alpha_blur(const key_picture& p, float x, float y, float r, int dx, int dy) {
  rgba_f c = p.at(x, y);
  float sum = 0, weights = 0;
  // The range is half open: radius 2 samples -2 to 1, radius 2.5 samples -2 to 2. An integer
  // radius thus leans to the negative side by one sample.
  for (float i = std::trunc(-r); i < r; i += 1) {
    const float w = bell(i, r);
    sum += w * p.at(x + i * static_cast<float>(dx), y + i * static_cast<float>(dy))[3];
    weights += w;
  }
  c[3] = effect_test::unguarded_divide(sum, weights);
  return c;
}

// Erodes the alpha by taking the smallest value in a square around the pixel, while the colour
// stays that of the centre.
rgba_f edge_thin(const key_picture& p, float x, float y, float r) {
  rgba_f c = p.at(x, y);
  // Unlike the blur, both ends are included, so radius 1 covers 3 by 3 texels and 2.5 covers 5 by
  // 5. Radius 0 visits the centre alone and changes nothing.
  for (float i = std::trunc(-r); i <= r; i += 1)
    for (float j = std::trunc(-r); j <= r; j += 1) c[3] = std::min(c[3], p.at(x + i, y + j)[3]);
  return c;
}

// Holds one setting of the chroma key, with set handing it to the program and at working out the
// colour expected from it. Both must read the same fields, or the comparison would test two
// different keys.
struct chroma_key {
  float mode;
  std::array<float, 3> key;
  float tolerance, feather, invert, threshold;
  void set(program& p, GLuint texture) const {
    p.set_texture_parameter(0, texture);
    // The size is written out here, so pictures keyed through this struct have to be 32 by 32, as
    // the test's constant is.
    p.set_parameter_2f(1, 32, 32);
    p.set_parameter_1f(2, mode);
    p.set_parameter_3f(3, key[0], key[1], key[2]);
    p.set_parameter_1f(4, tolerance);
    p.set_parameter_1f(5, feather);
    p.set_parameter_1f(6, invert);
    p.set_parameter_1f(7, threshold);
  }
  rgba_f at(const rgba_f& c1) const {
    rgba_f c2 = c1;
    // c2 is the fully keyed texel and differs from c1 in alpha alone, so the blend further down
    // changes nothing but alpha.
    c2[3] = 0;
    rgba_f out = c2;
    const auto hsv = effect_test::rgb_2_hsv(c1[0], c1[1], c1[2]);
    // Mode 0 takes the RGB distance divided by 3, so black against white is about 0.577 and not 1.
    // Mode 1 compares the hue as a fraction of a turn with key[0] and ignores the other two key
    // values.
    const float d = mode < 0.5f ? std::sqrt((c1[0] - key[0]) * (c1[0] - key[0]) + (c1[1] - key[1]) * (c1[1] - key[1]) +
                                            (c1[2] - key[2]) * (c1[2] - key[2])) /
                                      3
                                : std::abs(hsv[0] / 360 - key[0]);
    // A texel is keyed only if it is close to the key and also bright enough; one darker than the
    // threshold keeps its alpha however close its colour is.
    if (d > tolerance || hsv[2] < threshold) {
      out = c1;
      const float e = d - tolerance;
      // With tolerance 0.12 and feather 0.08, a distance of 0.16 gives e = 0.04 and so half the
      // alpha. A feather of 0 never reaches the division: e is then below 0 only for a texel let
      // in for being dark, and the second condition rejects that one.
      if (e < feather && hsv[2] >= threshold)
        for (int k = 0; k < 4; ++k) out[k] = effect_test::lerpf(c2[k], c1[k], e / feather);
    }
    // Inversion comes last so that it also turns the feathered edge round: an alpha of 0.25
    // becomes 0.75.
    if (invert > 0.5f) out[3] = 1 - out[3];
    return out;
  }
};

// params holds three switches: the first compares in HSV instead of RGB, the second tints keyed
// texels red instead of leaving their colour, the third inverts the alpha.
struct keyer {
  std::array<float, 3> colour, width, params;
  void set(program& p, GLuint texture) const {
    p.set_texture_parameter(0, texture);
    p.set_parameter_2f(1, 32, 32);
    p.set_parameter_3f(2, colour[0], colour[1], colour[2]);
    p.set_parameter_3f(3, width[0], width[1], width[2]);
    p.set_parameter_3f(4, 0.5f, 0.5f, 0.5f);
    p.set_parameter_3f(5, params[0], params[1], params[2]);
  }
  rgba_f at(const rgba_f& t) const {
    std::array<float, 3> c = {t[0], t[1], t[2]};
    // The alpha of the input is dropped: the result starts opaque, and only the key and the
    // inversion change it.
    rgba_f out = {t[0], t[1], t[2], 1};
    if (params[0] > 0.5f) {
      // The comparison is made on the converted copy, while out keeps the RGB colour. Dividing the
      // hue by 360 brings it to the scale of colour and width.
      c = effect_test::rgb_2_hsv(t[0], t[1], t[2]);
      c[0] /= 360;
    }
    bool inside = true;
    // All three channels must lie strictly within their widths, so a channel exactly one width
    // away is not keyed.
    for (int k = 0; k < 3; ++k) inside = inside && std::abs(c[k] - colour[k]) < width[k];
    if (inside) {
      // With params[1] = 1 a keyed texel of 0.7, 0.4, 0.6 moves four fifths of the way to pure red
      // and becomes 0.94, 0.08, 0.12.
      if (params[1] > 0.5f)
        for (int k = 0; k < 3; ++k) out[k] = effect_test::lerpf(out[k], k == 0 ? params[1] : 0.0f, 0.8f);
      out[3] = 0;
    }
    if (params[2] > 0.5f) out[3] = 1 - out[3];
    return out;
  }
};

// The gauss blur of the blur text: all four channels, horizontal sigma
// (m R / 2), vertical (m R 2).
rgba_f gauss_blur(const key_picture& p, float x, float y, std::array<float, 3> parameters, bool vertical) {
  const float r = parameters[0], m = parameters[1], d = parameters[2];
  const float sigma = vertical ? m * r * 2 : m * r / 2;
  const float s = sigma * sigma;
  rgba_f sum{0, 0, 0, 0};
  float weights = 0;
  for (float i = std::trunc(-r); i < r; i += 1) {
    // The case of radius 2.5, sigma 1, displacement 2 across has s = 1.25 squared = 1.5625 and
    // samples at -4, -2, 0, 2 and 4 texels. The weights follow i and not the stretched offset, so
    // the outermost still count about 0.28 of the centre. Below 0.05 the bell takes over, which
    // avoids dividing by s = 0.
    const float w = m < 0.05f ? bell(i, r) : std::pow(2.71f, -(i * i) / (2 * s)) / std::pow(2 * 3.14f * s, 0.5f);
    const rgba_f t = vertical ? p.at(x, y + i * d) : p.at(x + i * d, y);
    for (int k = 0; k < 4; ++k) sum[k] += w * t[k];
    weights += w;
  }
  for (float& v : sum) v = effect_test::unguarded_divide(v, weights);
  return sum;
}

// Averages five texels along the direction given by dx and dy. The alpha starts at 1 and is left
// out of both loops, so the result is opaque whatever the input holds.
rgba_f box(const key_picture& p, float x, float y, int dx, int dy) {
  rgba_f sum{0, 0, 0, 1};
  for (int i = -2; i <= 2; ++i) {
    const rgba_f t = p.at(x + static_cast<float>(i * dx), y + static_cast<float>(i * dy));
    for (int k = 0; k < 3; ++k) sum[k] += t[k];
  }
  for (int k = 0; k < 3; ++k) sum[k] /= 5;
  return sum;
}

rgba_f defocus(const key_picture& p, const key_picture& pattern, float x, float y, float radius, float threshold,
               float power) {
  // The centre texel enters once with weight 1 before the loops, which then visit it again with
  // its pattern weight. This keeps sum at 1 or more for a pattern without negative values, so an
  // all-black pattern returns the centre unchanged.
  rgba_f acc = p.at(x, y);
  float sum = 1;
  // Maps the sample square onto the 8 by 8 pattern around its middle: radius 2 gives a scale of 2,
  // so i from -2 to 2 reads the pattern from 0 to 8. The radius must not be 0.
  const float cx = 4, cy = 4, scale = 8 / (2 * radius);
  for (float i = std::trunc(-radius); i <= radius; i += 1)
    for (float j = std::trunc(-radius); j <= radius; j += 1) {
      rgba_f col = p.at(x + i, y + j);
      // The minus sign reads the pattern upside down relative to the picture; an asymmetric
      // pattern is needed to notice it.
      const float f = pattern.at(cx + i * scale, cy - j * scale)[0];
      // The pattern weight counts in the threshold test: a texel with channel sum 1.5 has 0.495,
      // which at f = 0.5 is below the threshold of 0.3 but at f = 0.8 gives 0.396 and is boosted.
      // The boost covers alpha too.
      if ((col[0] + col[1] + col[2]) * 0.33f * f > threshold)
        for (float& v : col) v *= power;
      for (int k = 0; k < 4; ++k) acc[k] += f * col[k];
      sum += f;
    }
  for (float& v : acc) v /= sum;
  return acc;
}

TEST_F(blur_key_shaders_test, entries_match_their_reference) {
  std::mt19937 random = gl::test::seeded_generator("blur and key shaders");
  constexpr int size = 32;
  const key_picture image(size, size, effect_test::level_texels(random, size * size));
  // Half the picture grey (hue -1), the rest coloured.
  std::vector<rgba_f> greys = effect_test::level_texels(random, size * size);
  // The width is even, so stepping by two turns whole columns grey: the even ones.
  for (std::size_t i = 0; i < greys.size(); i += 2) greys[i] = {greys[i][0], greys[i][0], greys[i][0], greys[i][3]};
  const key_picture grey_image(size, size, greys);
  // One opaque column: which pixels see it shows the kernel's sample range.
  std::vector<rgba_f> column = effect_test::flat_texels(size * size, {0.5f, 0.5f, 0.5f, 0});
  // The colour is the same everywhere and only the alpha of column 10 differs, so a change in the
  // output alpha can come only from that column.
  for (int y = 0; y < size; ++y) column[static_cast<std::size_t>(y * size + 10)][3] = 1;
  const key_picture impulse(size, size, column);
  const key_picture small_blur(16, 16, effect_test::level_texels(random, 16 * 16));
  std::vector<rgba_f> pattern_texels = effect_test::random_texels(random, 64);
  const key_picture pattern(8, 8, pattern_texels);
  const key_picture black_pattern(8, 8, effect_test::flat_texels(64, {0, 0, 0, 1}));
  // Sprites are rectangle textures, read in texel coordinates.
  const key_picture sprite(size, size, effect_test::random_texels(random, size * size));

  const chroma_key rgb_key{0, {0.2f, 0.7f, 0.3f}, 0.12f, 0.08f, 0, 0.15f};
  const chroma_key hue_key{1, {0.33f, 0, 0}, 0.1f, 0.1f, 1, 0.1f};
  // Greys have hue -1, which becomes -1/360 after scaling. The tolerance of 0.001 is narrower than
  // the 0.0028 between that and hue 0, so pure reds are not keyed along with them.
  const chroma_key grey_key{1, {-1.0f / 360.0f, 0, 0}, 0.001f, 0.0f, 0, 0.0f};
  const keyer rgb_keyer{{0.5f, 0.5f, 0.5f}, {0.3f, 0.35f, 0.4f}, {0, 1, 0}};
  const keyer hsv_keyer{{0.5f, 0.5f, 0.5f}, {0.3f, 0.4f, 0.45f}, {1, 0, 1}};

  using effect_test::texel_case;
  // The lambdas keep a reference to the picture and run only when a case is drawn, so p must be a
  // named picture that outlives the list, never a temporary. The radius and direction are copied
  // because they end with this call.
  auto keying_blur = [&](const std::string* source, const char* entry, const key_picture& p, float r, int dx, int dy) {
    return texel_case(std::string(entry) + " radius " + std::to_string(r), source, entry,
                      [&p, r](program& prog) {
                        prog.set_texture_parameter(0, p.name());
                        prog.set_parameter_2f(1, r, 0);
                      },
                      [&p, r, dx, dy](float x, float y) { return alpha_blur(p, x, y, r, dx, dy); });
  };
  auto edge = [&](const std::string* source, float r) {
    return texel_case("edge_thin_fp radius " + std::to_string(r), source, "edge_thin_fp",
                      [&image, r](program& prog) {
                        prog.set_texture_parameter(0, image.name());
                        prog.set_parameter_2f(1, r, 0);
                      },
                      [&image, r](float x, float y) { return edge_thin(image, x, y, r); });
  };
  auto blur = [&](const char* entry, std::array<float, 3> parameters, bool vertical) {
    return texel_case(std::string(entry) + " sigma " + std::to_string(parameters[1]), &blur_gauss_shader_source,
                      entry,
                      [&image, parameters](program& prog) {
                        prog.set_texture_parameter(0, image.name());
                        prog.set_parameter_3f(1, parameters[0], parameters[1], parameters[2]);
                      },
                      [&image, parameters, vertical](float x, float y) {
                        return gauss_blur(image, x, y, parameters, vertical);
                      });
  };
  // Built directly as a reference_case, whose expected value receives whole pixel numbers, so
  // centre() turns them into the texel coordinates defocus expects.
  auto defocus_case = [&](std::string what, const key_picture& shape, float radius) {
    reference_case c{std::move(what), &defocus_shader_source, "defocus_fp",
                     [&image, &shape, radius](program& prog) {
                       prog.set_texture_parameter(0, image.name());
                       prog.set_parameter_2f(1, size, size);
                       prog.set_texture_parameter(2, shape.name());
                       prog.set_parameter_2f(3, 8, 8);
                       prog.set_parameter_1f(4, radius);
                       prog.set_parameter_1f(5, 0.3f);
                       prog.set_parameter_1f(6, 2.0f);
                     },
                     [&image, &shape, radius](int x, int y) {
                       return defocus(image, shape, effect_test::centre(x), effect_test::centre(y), radius, 0.3f, 2.0f);
                     },
                     true};
    return c;
  };

  // The checks after the loop pick cases by index: 4 is the impulse blur, 5 the erosion of radius
  // 0, 19 the defocus with the black pattern. Add new cases after these, or adjust the indexes.
  std::vector<reference_case> cases = {
      keying_blur(&chroma_keying_shader_source, "gauss_x_fp", image, 2.0f, 1, 0),
      keying_blur(&chroma_keying_shader_source, "gauss_y_fp", image, 2.5f, 0, 1),
      keying_blur(&keyer_shader_source, "gauss_x_fp", image, 3.0f, 1, 0),
      keying_blur(&keyer_shader_source, "gauss_y_fp", image, 1.0f, 0, 1),
      keying_blur(&chroma_keying_shader_source, "gauss_x_fp", impulse, 1.0f, 1, 0),
      edge(&chroma_keying_shader_source, 0.0f),
      edge(&chroma_keying_shader_source, 1.0f),
      edge(&keyer_shader_source, 2.5f),
      texel_case("chroma key by RGB distance", &chroma_keying_shader_source, "chroma_keying_fp",
                 [&](program& p) { rgb_key.set(p, image.name()); },
                 [&](float x, float y) { return rgb_key.at(image.at(x, y)); }),
      texel_case("chroma key by hue, inverted", &chroma_keying_shader_source, "chroma_keying_fp",
                 [&](program& p) { hue_key.set(p, grey_image.name()); },
                 [&](float x, float y) { return hue_key.at(grey_image.at(x, y)); }),
      texel_case("greys key at hue -1", &chroma_keying_shader_source, "chroma_keying_fp",
                 [&](program& p) { grey_key.set(p, grey_image.name()); },
                 [&](float x, float y) { return grey_key.at(grey_image.at(x, y)); }),
      texel_case("keyer in RGB, keyed shown red", &keyer_shader_source, "keyer_fp",
                 [&](program& p) { rgb_keyer.set(p, image.name()); },
                 [&](float x, float y) { return rgb_keyer.at(image.at(x, y)); }),
      texel_case("keyer in HSV, inverted", &keyer_shader_source, "keyer_fp",
                 [&](program& p) { hsv_keyer.set(p, image.name()); },
                 [&](float x, float y) { return hsv_keyer.at(image.at(x, y)); }),
      blur("gauss_x_fp", {3, 0.0f, 1}, false),
      blur("gauss_x_fp", {2.5f, 1.0f, 2}, false),
      blur("gauss_y_fp", {3, 0.5f, 1}, true),
      texel_case("glow sources", &blur_gauss_shader_source, "glow_sources_fp",
                 [&](program& p) {
                   p.set_texture_parameter(0, image.name());
                   p.set_parameter_2f(1, 0.5f, 0);
                 },
                 [&](float x, float y) {
                   const rgba_f c = image.at(x, y);
                   return 0.33f * (c[0] + c[1] + c[2]) > 0.5f ? c : rgba_f{0, 0, 0, 0};
                 }),
      texel_case("glow over a half-size blur", &blur_gauss_shader_source, "glow_fp",
                 [&](program& p) {
                   p.set_texture_parameter(0, image.name());
                   p.set_texture_parameter(1, small_blur.name());
                   p.set_parameter_2f(2, 32, 32);
                   p.set_parameter_2f(3, 16, 16);
                   p.set_parameter_2f(4, 0.7f, 0);
                 },
                 [&](float x, float y) {
                   rgba_f c = image.at(x, y);
                   // Both textures are read in texel coordinates, so a position in the full
                   // picture is halved for the blur: pixel centre 5.5 reads it at 2.75.
                   const rgba_f b = small_blur.at(x / 2, y / 2);
                   // The sum is not limited here: a channel of 1 over a blur of 1 gives 1.7.
                   for (int k = 0; k < 4; ++k) c[k] += 0.7f * b[k];
                   return c;
                 }),
      defocus_case("defocus through a pattern", pattern, 2.0f),
      defocus_case("black pattern: the centre texel", black_pattern, 2.0f),
      texel_case("box blur across", &retinal_shader_source, "blur_box_x_fp",
                 [&](program& p) { p.set_texture_parameter(0, image.name()); },
                 [&](float x, float y) { return box(image, x, y, 1, 0); }),
      texel_case("box blur down", &retinal_shader_source, "blur_box_y_fp",
                 [&](program& p) { p.set_texture_parameter(0, image.name()); },
                 [&](float x, float y) { return box(image, x, y, 0, 1); }),
      texel_case("retinal red", &retinal_shader_source, "retinal_fp",
                 [&](program& p) {
                   p.set_texture_parameter(0, image.name());
                   p.set_parameter_2f(1, 0.07f, 5);
                 },
                 [&](float x, float y) {
                   // Only the red channel counts, scaled by 0.07 * 10 = 0.7: a red of 0.5 gives an
                   // opaque grey of 0.35.
                   const float r = image.at(x, y)[0] * 0.07f * 10;
                   return rgba_f{r, r, r, 1};
                 }),
  };
  reference_case round_sprite{"round sprite", &particle_generative_shader_source, "gauss_fp", nullptr,
                              [](int x, int y) {
                                const float d = std::hypot(effect_test::unit(x, size) - 0.5f,
                                                           effect_test::unit(y, size) - 0.5f);
                                // k is 1 in the middle of the sprite, 0 on the circle that touches
                                // its edges, and negative beyond it, near -0.41 in the corners.
                                const float k = 1 - 2 * d;
                                return rgba_f{0.8f * k, 0.6f * k, 0.4f * k, 0.5f * k};
                              },
                              true};
  // The drawing colour has to repeat the factors written in the expected value above, since the
  // lambda does not read this field.
  round_sprite.colour = {0.8f, 0.6f, 0.4f, 0.5f};
  cases.push_back(round_sprite);
  reference_case textured_sprite{"textured sprite", &particle_generative_shader_source, "alpha_fp",
                                 [&](program& p) { p.set_texture_parameter(0, sprite.name()); },
                                 [&](int x, int y) {
                                   rgba_f t = sprite.at(effect_test::centre(x), effect_test::centre(y));
                                   const rgba_f colour{0.8f, 0.6f, 0.4f, 0.5f};
                                   for (int k = 0; k < 4; ++k) t[k] *= colour[k];
                                   return t;
                                 },
                                 false};
  textured_sprite.colour = {0.8f, 0.6f, 0.4f, 0.5f};
  cases.push_back(textured_sprite);
  for (const reference_case& c : cases) effect_test::expect_reference(c);

  // An integer radius samples -R .. R - 1: with R = 1 the opaque column 10
  // reaches pixels 10 and 11, not 9.
  const std::vector<rgba_f> spread = effect_test::draw_case(cases[4]);
  // Pixel 10 reads columns 9 and 10 and gets 2.5 / 4.71, about 0.53, of the opaque alpha; pixel 11
  // reads column 10 at offset -1 and gets about 0.47. Pixels 9 and 12 read only transparent
  // texels, so exact zeros can be asked for.
  EXPECT_EQ(spread[static_cast<std::size_t>(5 * size + 9)][3], 0.0f);
  EXPECT_GT(spread[static_cast<std::size_t>(5 * size + 10)][3], 0.4f);
  EXPECT_GT(spread[static_cast<std::size_t>(5 * size + 11)][3], 0.4f);
  EXPECT_EQ(spread[static_cast<std::size_t>(5 * size + 12)][3], 0.0f);
  // Radius 0 erodes nothing; a black aperture leaves the centre texel.
  const std::vector<rgba_f> unchanged = effect_test::draw_case(cases[5]);
  const std::vector<rgba_f> centre_only = effect_test::draw_case(cases[19]);
  // A step of 37 in rows of 32 moves one row on and five columns across each time, so the 28
  // pixels checked are spread over the picture and not lined up in one column.
  for (int i = 0; i < size * size; i += 37) {
    const rgba_f t = image.at(effect_test::centre(i % size), effect_test::centre(i / size));
    EXPECT_EQ(unchanged[static_cast<std::size_t>(i)], t) << i;
    EXPECT_EQ(centre_only[static_cast<std::size_t>(i)], t) << i;
  }
}

}  // namespace
}  // namespace oxel::media::fx
