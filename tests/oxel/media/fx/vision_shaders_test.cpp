/*
 * Checks the vision fragment programs against C++ versions of the same arithmetic. One test
 * compares the uniforms of ten entries, in order, with a table, and that order fixes the parameter
 * indices the second test uses when it binds textures and numbers. The second test fills pictures
 * from a seeded generator, then pairs a binding function with a reference function for each case
 * and hands both to the shared fixture helpers. Afterwards it draws four of the cases again by
 * their position in the list and checks properties that the references alone would not make
 * obvious.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "oxel/media/fx/vision_shaders.h"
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
using effect_test::picture_size;

class vision_shaders_test : public effect_test::effect_shader_test {};

TEST_F(vision_shaders_test, entries_list_their_uniforms_in_order) {
  std::vector<effect_test::uniform> gray = {{"tex_ratio", uniform_type::float2}, {"params", uniform_type::float4}};
  // Static and filled once, so the strings stay put and the c_str() pointers taken from them below
  // remain valid while the table is checked.
  static const std::array<std::string, 16> pattern_names = [] {
    std::array<std::string, 16> names;
    for (int k = 0; k < 8; ++k) {
      // Pattern k goes to slot 2k and its inverse to slot 2k + 1, so pattern 3 is at 6 and 7. The
      // pictures of gray_patterns are stored in the same order.
      names[static_cast<std::size_t>(2 * k)] = "tex_" + std::to_string(k);
      names[static_cast<std::size_t>(2 * k + 1)] = "tex_" + std::to_string(k) + "_i";
    }
    return names;
  }();
  // The sixteen samplers follow tex_ratio and params, which puts them at parameter indices 2 to
  // 17. The Gray code case binds picture k at k + 2 for this reason.
  for (const std::string& name : pattern_names) gray.push_back({name.c_str(), rect});
  // The position of a uniform in its row is the index passed to the set_parameter and
  // set_texture_parameter calls in the reference test. Reordering a row means renumbering those
  // calls too.
  const std::vector<contract_row> rows = {
      {&depth_segmentation_shader_source,
       "depth_background_fp",
       {{"texture", rect}, {"texture_background", rect}, {"weight", f1}}},
      {&depth_segmentation_shader_source,
       "depth_movement_fp",
       {{"texture", rect}, {"texture_background", rect}, {"threshold", f1}}},
      {&depth_segmentation_shader_source,
       "background_fp",
       {{"texture", rect}, {"texture_background", rect}, {"weight", f1}}},
      {&depth_segmentation_shader_source,
       "segmentation_fp",
       {{"texture", rect},
        {"texture_background", rect},
        {"threshold", f1},
        {"low_threshold", f1},
        {"high_threshold", f1}}},
      {&movement_shader_source,
       "movement_fp",
       {{"texture_1", rect}, {"texture_2", rect}, {"offset", f1}, {"scale", f1}}},
      {&movement_shader_source,
       "variance_fp",
       {{"offset", f1},
        {"scale", f1},
        {"texture_1", rect},
        {"texture_2", rect},
        {"texture_3", rect},
        {"texture_4", rect}}},
      {&movement_shader_source,
       "motion_blur_fp",
       {{"mode", f1}, {"offset", f1}, {"scale", f1}, {"texture_1", rect}, {"texture_2", rect}}},
      {&movement_shader_source,
       "simple_optical_flow_fp",
       {{"offset", f1}, {"scale", f1}, {"distance", f1}, {"texture_0", rect}, {"texture_1", rect}}},
      {&gray_code_shader_source, "gray_inverted_fp", gray},
      {&gray_code_shader_source,
       "filtering_fp",
       {{"tex_0", rect}, {"tex_ratio", uniform_type::float2}, {"params", uniform_type::float4}}},
  };
  for (const contract_row& row : rows) effect_test::expect_contract(row);
}

// Both limits are strict, so depths of exactly 0.05f and 0.95f count as valid.
bool invalid(float d) { return d < 0.05f || d > 0.95f; }
float grey(const rgba_f& p) { return 0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2]; }
// The factor is 0.33 and not a third, so three channels of 1 give 0.99. The reference must keep
// this to agree with the shader's numbers.
float dot33(float a, float b, float c) { return (a + b + c) * 0.33f; }

// A running mean that moves the background 1/w of the way to the current pixel: w = 1 returns the
// current pixel and w = 4 keeps three quarters of the background. The callers raise w to at least
// 1, since a smaller w would give the background a negative share. Alpha is fixed at 1.
rgba_f average(const rgba_f& background, const rgba_f& current, float w) {
  rgba_f out{0, 0, 0, 1};
  for (std::size_t k = 0; k < 3; ++k) out[k] = ((w - 1) * background[k] + current[k]) / w;
  return out;
}

// Eight Gray-coded patterns and their inverses for a code per pixel; some
// pixels have their pair 6 (or 7) flat.
struct gray_patterns {
  // codes and flat run row by row from pixel 0, the same order as the texels and the drawn
  // results, so one index i serves them all.
  std::vector<int> codes;
  std::vector<bool> flat;
  std::vector<picture> pictures;  // pattern 0, inverse 0, pattern 1, ...
  gray_patterns(std::mt19937& random) {
    std::uniform_int_distribution<int> code(0, 255);
    std::uniform_int_distribution<int> chance(0, 9);
    std::vector<std::vector<rgba_f>> texels(16, std::vector<rgba_f>(picture_size * picture_size));
    for (int i = 0; i < picture_size * picture_size; ++i) {
      const int c = code(random);
      // Binary to Gray code: c = 5 (101) gives 101 ^ 010 = 111, which is 7. Neighbouring codes
      // then differ in a single pattern.
      const int g = c ^ (c >> 1);
      const bool is_flat = chance(random) == 0;
      codes.push_back(c);
      flat.push_back(is_flat);
      for (int k = 0; k < 8; ++k) {
        const bool bit = (g >> k) & 1;
        float on = bit ? 0.8f : 0.2f, off = bit ? 0.2f : 0.8f;
        // Making pattern and inverse equal gives a difference of 0, which is under decode's
        // threshold of 0.1, so the pixel must come out marked. The code drawn for it is still
        // recorded but cannot be read back.
        if (is_flat && k == 6) on = off = 0.5f;
        texels[static_cast<std::size_t>(2 * k)][static_cast<std::size_t>(i)] = {on, on, on, 1};
        texels[static_cast<std::size_t>(2 * k + 1)][static_cast<std::size_t>(i)] = {off, off, off, 1};
      }
    }
    // Reserving all sixteen places keeps the pictures already built from being relocated while the
    // later ones are added.
    pictures.reserve(16);
    for (auto& t : texels) pictures.emplace_back(picture_size, picture_size, std::move(t));
  }
  // The reference for gray_inverted_fp. A bit is set where a pattern is brighter than its inverse,
  // and the Gray code is turned back to binary and scaled to 0..1 in red. Green 0.5 goes with a
  // decoded pixel, blue 1 with a marked one.
  rgba_f decode(float x, float y, float patterns, float threshold) const {
    float i[8], inv[8];
    float alpha = 1;
    for (int k = 0; k < 8; ++k) {
      const rgba_f a = pictures[static_cast<std::size_t>(2 * k)].at(x, y);
      const rgba_f b = pictures[static_cast<std::size_t>(2 * k + 1)].at(x, y);
      i[k] = 0.33f * (a[0] + a[1] + a[2]);
      inv[k] = 0.33f * (b[0] + b[1] + b[2]);
      // Alpha gathers the brightness of all sixteen pictures on top of 1. With levels of 0.8 and
      // 0.2, or 0.5 twice, a pair adds 0.99, so the sum is about 8.92 whatever the code.
      alpha += i[k] + inv[k];
    }
    // Pairs 6 and 7 are tested even when fewer patterns are decoded, so a flat pixel is marked
    // with a count of three as well.
    if (std::abs(i[6] - inv[6]) < threshold || std::abs(i[7] - inv[7]) < threshold) return {0, 0, 1, alpha};
    int code = 0;
    // The added 0.1 keeps the comparison of a float count off the exact integer. With patterns =
    // 3, 3.1 exceeds 1, 2 and 3 but not 4, so bits 0 to 2 are read.
    for (int k = 0; k < 8; ++k)
      if (patterns + 0.1f > static_cast<float>(k + 1) && i[k] > inv[k]) code |= 1 << k;
    // Folding by doubling shifts makes each bit the XOR of itself and all higher bits, which
    // undoes c ^ (c >> 1). Gray 7 becomes 7 ^ 3 = 4, then 4 ^ 1 = 5. Eight bits are finished after
    // the shift by 4, and the larger shifts change nothing.
    for (int s : {1, 2, 4, 8, 16}) code ^= code >> s;
    return {static_cast<float>(code) / 255, 0.5f, 0, alpha};
  }
};

TEST_F(vision_shaders_test, entries_match_their_reference) {
  // One generator feeds all the pictures in turn, so adding or moving a draw changes the contents
  // of everything made after it.
  std::mt19937 random = gl::test::seeded_generator("vision shaders");
  const picture depth(picture_size, picture_size, effect_test::level_texels(random, picture_size * picture_size));
  const picture learnt(picture_size, picture_size, effect_test::level_texels(random, picture_size * picture_size));
  const picture frame_1(picture_size, picture_size, effect_test::level_texels(random, picture_size * picture_size));
  const picture frame_2(picture_size, picture_size, effect_test::level_texels(random, picture_size * picture_size));
  const picture frame_3(picture_size, picture_size, effect_test::level_texels(random, picture_size * picture_size));
  const picture frame_4(picture_size, picture_size, effect_test::level_texels(random, picture_size * picture_size));
  const gray_patterns patterns(random);
  // A decoded image of 4 x 4 blocks of one code, some pixels isolated codes,
  // some marked.
  std::vector<rgba_f> decoded_texels(static_cast<std::size_t>(picture_size * picture_size));
  std::uniform_int_distribution<int> chance(0, 9);
  for (int y = 0; y < picture_size; ++y)
    for (int x = 0; x < picture_size; ++x) {
      rgba_f& t = decoded_texels[static_cast<std::size_t>(y * picture_size + x)];
      // The block at column 1, row 0 holds code 12 and its right-hand neighbour 14. Red carries
      // the code over 255 and green 0.5, the form that decode gives an unmarked pixel.
      t = {static_cast<float>((x / 4 + 8 * (y / 4)) * 2 + 10) / 255, 0.5f, 0, 1};
      const int c = chance(random);
      // Codes from 160 up, 3 apart from column to column, so isolated pixels side by side do not
      // support each other within the tolerance of 2/255.
      if (c == 0) t[0] = static_cast<float>(160 + 3 * x) / 255;
      if (c == 1) t = {0, 0, 1, 1};
    }
  const picture decoded(picture_size, picture_size, decoded_texels);

  auto pair_case = [&](std::string what, const char* entry, std::function<void(program&)> set,
                       std::function<rgba_f(const rgba_f&, const rgba_f&)> f) {
    // f is captured by value because the parameter is gone once pair_case returns, while the case
    // is drawn later. The pictures are captured by reference and have to outlive the list of
    // cases.
    return texel_case(std::move(what), &depth_segmentation_shader_source, entry, std::move(set),
                      [&, f](float x, float y) { return f(depth.at(x, y), learnt.at(x, y)); });
  };
  auto set_pair = [&](std::vector<float> values) {
    return [&, values](program& p) {
      p.set_texture_parameter(0, depth.name());
      p.set_texture_parameter(1, learnt.name());
      // The numbers start at index 2, after the two textures, so the segmentation case fills 2, 3
      // and 4 with its threshold, low and high limits.
      for (std::size_t i = 0; i < values.size(); ++i) p.set_parameter_1f(static_cast<int>(i) + 2, values[i]);
    };
  };
  auto motion = [&](float mode) {
    return texel_case("motion, mode " + std::to_string(mode), &movement_shader_source, "motion_blur_fp",
                      [&, mode](program& p) {
                        p.set_parameter_1f(0, mode);
                        p.set_parameter_1f(1, 0.05f);
                        p.set_parameter_1f(2, 3);
                        p.set_texture_parameter(3, frame_1.name());
                        p.set_texture_parameter(4, frame_2.name());
                      },
                      [&, mode](float x, float y) {
                        const rgba_f a = frame_1.at(x, y), b = frame_2.at(x, y);
                        float d[3];
                        // Mode 0 takes the absolute difference, mode 1 the second frame minus the
                        // first and mode 2 the reverse. The limits at 0.5 and 1.5 allow for the
                        // mode being passed as a float.
                        for (std::size_t k = 0; k < 3; ++k)
                          d[k] = mode > 1.5f ? a[k] - b[k] : (mode > 0.5f ? b[k] - a[k] : std::abs(a[k] - b[k]));
                        const float g = (dot33(d[0], d[1], d[2]) - 0.05f) * 3;
                        return rgba_f{g, g, g, 1};
                      });
  };
  auto gray = [&](std::string what, float count) {
    return unit_case(std::move(what), &gray_code_shader_source, "gray_inverted_fp",
                     [&, count](program& p) {
                       p.set_parameter_2f(0, picture_size, picture_size);
                       // The first component is the least contrast of a pair and the third the
                       // number of patterns. Both must match the values given to decode below.
                       p.set_parameter_4f(1, 0.1f, 0, count, 0);
                       for (int k = 0; k < 16; ++k)
                         p.set_texture_parameter(k + 2, patterns.pictures[static_cast<std::size_t>(k)].name());
                     },
                     [&, count](float u, float v) { return patterns.decode(u * picture_size, v * picture_size, count, 0.1f); });
  };
  auto majority = [&](float window) {
    return unit_case("majority over " + std::to_string(window), &gray_code_shader_source, "filtering_fp",
                     [&, window](program& p) {
                       p.set_texture_parameter(0, decoded.name());
                       p.set_parameter_2f(1, picture_size, picture_size);
                       p.set_parameter_4f(2, window, 0, 0, 0);
                     },
                     [&, window](float u, float v) {
                       const float x = u * picture_size, y = v * picture_size;
                       // The window is rounded to the nearest whole number: 3 stays 3 and 2.4
                       // becomes 2.
                       const int n = static_cast<int>(std::floor(window + 0.5f));
                       const rgba_f c = decoded.at(x, y);
                       int count = 0;
                       // The window starts at the pixel and runs towards larger x and y; it is not
                       // centred on it.
                       for (int j = 0; j < n; ++j)
                         for (int i = 0; i < n; ++i) {
                           const rgba_f s = decoded.at(x + static_cast<float>(i), y + static_cast<float>(j));
                           // Marked samples, with blue 1, never vote. A marked centre has red 0
                           // while the smallest code is 10/255, so it finds no support at all.
                           if (s[2] < 0.5f && std::abs(s[0] - c[0]) < 2.0f / 255) ++count;
                         }
                       // More than half must agree: five of nine for a window of 3, and three of
                       // four for a window of 2. Otherwise the pixel becomes {0, 1, 1} with its
                       // own alpha.
                       return count > (n * n) / 2 ? c : rgba_f{0, 1, 1, c[3]};
                     });
  };

  const std::vector<reference_case> cases = {
      pair_case("depth background", "depth_background_fp", set_pair({0.004f}),
                [](const rgba_f& c, const rgba_f& b) {
                  // An invalid current depth gets w = 1000 and hardly counts, a valid one over an
                  // invalid background gets w = 1 and replaces it, and two valid depths get 0.004
                  // * 1000 = 4.
                  const float w = std::max(invalid(c[0]) ? 1000.0f : (invalid(b[0]) ? 1.0f : 0.004f * 1000), 1.0f);
                  return average(b, c, w);
                }),
      pair_case("depth movement", "depth_movement_fp", set_pair({0.2f}),
                [](const rgba_f& c, const rgba_f& b) {
                  rgba_f out{c[0], c[1], c[2], 1};
                  // A valid depth over an invalid background is kept as movement, because there is
                  // nothing to compare it with.
                  if (invalid(c[0]) || (!invalid(b[0]) && std::abs(b[0] - c[0]) < 0.2f)) out = {0, 0, 0, 1};
                  return out;
                }),
      pair_case("grey background", "background_fp", set_pair({0.0005f}),
                [](const rgba_f& c, const rgba_f& b) {
                  // A brighter pixel gets w = 5 and is blended in slowly. For a darker or equal
                  // one 0.5 is raised to 1, so the background takes the current pixel at once.
                  const float w = std::max(grey(c) > grey(b) ? 0.0005f * 10000 : 0.0005f * 1000, 1.0f);
                  return average(b, c, w);
                }),
      pair_case("segmentation", "segmentation_fp", set_pair({0.1f, 0.2f, 0.85f}),
                [](const rgba_f& c, const rgba_f& b) {
                  float v = grey(c) > grey(b) + 0.1f ? 1.0f : 0.0f;
                  // The two limits override the comparison with the background: below 0.2 is
                  // background and above 0.85 is foreground, whatever was learnt.
                  if (grey(c) < 0.2f) v = 0;
                  if (grey(c) > 0.85f) v = 1;
                  return rgba_f{v, v, v, 1};
                }),
      texel_case("movement", &movement_shader_source, "movement_fp",
                 [&](program& p) {
                   p.set_texture_parameter(0, frame_1.name());
                   p.set_texture_parameter(1, frame_2.name());
                   p.set_parameter_1f(2, 0.2f);
                   p.set_parameter_1f(3, 1.5f);
                 },
                 [&](float x, float y) {
                   const rgba_f a = frame_1.at(x, y), b = frame_2.at(x, y);
                   const float g =
                       (std::abs(b[0] - a[0]) + std::abs(b[1] - a[1]) + std::abs(b[2] - a[2]) - 0.2f) * 1.5f;
                   return rgba_f{g, g, g, 1};
                 }),
      texel_case("variance", &movement_shader_source, "variance_fp",
                 [&](program& p) {
                   p.set_parameter_1f(0, 0.02f);
                   p.set_parameter_1f(1, 4);
                   p.set_texture_parameter(2, frame_1.name());
                   p.set_texture_parameter(3, frame_2.name());
                   p.set_texture_parameter(4, frame_3.name());
                   p.set_texture_parameter(5, frame_4.name());
                 },
                 [&](float x, float y) {
                   const std::array<rgba_f, 4> t = {frame_1.at(x, y), frame_2.at(x, y), frame_3.at(x, y),
                                                    frame_4.at(x, y)};
                   float s = 0;
                   for (std::size_t k = 0; k < 3; ++k) {
                     // Standard deviation over the four frames, dividing by four. A channel
                     // reading 0, 0, 1, 1 has mean 0.5 and deviation 0.5, adding 0.15; three such
                     // channels give (0.45 - 0.02) * 4 = 1.72.
                     const float m = (t[0][k] + t[1][k] + t[2][k] + t[3][k]) / 4;
                     float var = 0;
                     for (const rgba_f& f : t) var += (m - f[k]) * (m - f[k]);
                     s += std::sqrt(var / 4) * 0.3f;
                   }
                   const float g = (s - 0.02f) * 4;
                   return rgba_f{g, g, g, 1};
                 }),
      motion(0),
      motion(1),
      motion(2),
      texel_case("optical flow", &movement_shader_source, "simple_optical_flow_fp",
                 [&](program& p) {
                   p.set_parameter_1f(0, 0.5f);
                   p.set_parameter_1f(1, 2);
                   p.set_parameter_1f(2, 1);
                   p.set_texture_parameter(3, frame_1.name());
                   p.set_texture_parameter(4, frame_2.name());
                 },
                 [&](float x, float y) {
                   const rgba_f a = frame_1.at(x, y), b = frame_2.at(x, y);
                   auto d = [](const rgba_f& p, const rgba_f& q) { return dot33(p[0] - q[0], p[1] - q[1], p[2] - q[2]); };
                   const float diff = d(b, a);
                   // The slope is the difference between the texels on either side, averaged over
                   // both frames so that neither is favoured.
                   const float gx = (d(frame_1.at(x + 1, y), frame_1.at(x - 1, y)) + d(frame_2.at(x + 1, y), frame_2.at(x - 1, y))) / 2;
                   const float gy = (d(frame_1.at(x, y + 1), frame_1.at(x, y - 1)) + d(frame_2.at(x, y + 1), frame_2.at(x, y - 1))) / 2;
                   const float g = std::sqrt(gx * gx + gy * gy);
                   // A pixel without slope has no direction, and the test on g avoids dividing 0
                   // by 0. Its flow is 0, which the next step stores as 0.5.
                   const float vx = g > 0 ? diff * gx / g * 2 : 0, vy = g > 0 ? diff * gy / g * 2 : 0;
                   return rgba_f{vx / 2 + 0.5f, vy / 2 + 0.5f,
                                 dot33(std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])), 1};
                 }),
      gray("Gray code, eight patterns", 8),
      gray("Gray code, three patterns", 3),
      majority(3),
      majority(2.4f),
  };
  for (const reference_case& c : cases) effect_test::expect_reference(c);

  // Three patterns give codes below 8; flat pairs are marked blue. Eight
  // patterns give every pixel its code back.
  const std::vector<rgba_f> eight = effect_test::draw_case(cases[10]);
  for (int i = 0; i < picture_size * picture_size; ++i) {
    if (!patterns.flat[static_cast<std::size_t>(i)]) {
      EXPECT_EQ(std::lround(eight[static_cast<std::size_t>(i)][0] * 255), patterns.codes[static_cast<std::size_t>(i)])
          << i;
    }
  }
  const std::vector<rgba_f> three = effect_test::draw_case(cases[11]);
  int marked = 0;
  for (int i = 0; i < picture_size * picture_size; ++i) {
    const rgba_f& p = three[static_cast<std::size_t>(i)];
    if (patterns.flat[static_cast<std::size_t>(i)]) {
      EXPECT_EQ(p[2], 1.0f) << i;
      ++marked;
    } else {
      // Only the range is checked, since dropping the high bits changes the result: code 8 is Gray
      // 1100, its low three bits 100 decode to 7, and not to 8 & 7 = 0.
      EXPECT_LT(std::lround(p[0] * 255), 8) << i;
    }
  }
  EXPECT_GT(marked, 0);
  // Isolated codes and marked pixels inside a block are rejected.
  const std::vector<rgba_f> filtered = effect_test::draw_case(cases[12]);
  // Stopping three short of the edge keeps the whole 3 x 3 window inside the picture.
  for (int y = 0; y < picture_size - 3; ++y)
    for (int x = 0; x < picture_size - 3; ++x) {
      const rgba_f c = decoded.at(effect_test::centre(x), effect_test::centre(y));
      // Isolated codes in one column are equal, but a window holds at most three pixels of that
      // column, fewer than the five needed.
      if (c[2] > 0.5f || c[0] * 255 > 150) {
        EXPECT_EQ(filtered[static_cast<std::size_t>(y * picture_size + x)], (rgba_f{0, 1, 1, c[3]})) << x << "," << y;
      }
    }
  // An invalid current depth moves the background 1/1000 of the way.
  const std::vector<rgba_f> learning = effect_test::draw_case(cases[0]);
  for (int i = 0; i < picture_size * picture_size; ++i) {
    const rgba_f c = depth.at(effect_test::centre(i % picture_size), effect_test::centre(i / picture_size));
    const rgba_f b = learnt.at(effect_test::centre(i % picture_size), effect_test::centre(i / picture_size));
    if (invalid(c[0])) {
      // Green is compared because red decides validity. From 0.5 towards 0.9 the step is 0.0004,
      // well above the tolerance of 0.00001.
      EXPECT_NEAR(learning[static_cast<std::size_t>(i)][1], b[1] + (c[1] - b[1]) / 1000, 1e-5f) << i;
    }
  }
}

}  // namespace
}  // namespace oxel::media::fx
