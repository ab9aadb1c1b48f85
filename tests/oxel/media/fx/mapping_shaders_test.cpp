/*
 * Draws four mapping fragment programs and compares their pixels with the same formulas worked out
 * on the CPU. The first test pins the order and types of each program's uniforms; the second sets
 * parameters by those positions, so the two must change together. Each case in the second test
 * pairs a function that sets the program up with one that gives the expected colour at a point.
 * The cases sit in one table that is compared in a loop, and some are then drawn again by their
 * place in it for closer checks.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "oxel/media/fx/mapping_shaders.h"
#include "tests/oxel/media/fx/effect_shader_test_support.h"

namespace oxel::media::fx {
namespace {

using effect_test::contract_row;
using texel_picture = effect_test::picture;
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

class mapping_shaders_test : public effect_test::effect_shader_test {};

TEST_F(mapping_shaders_test, entries_list_their_uniforms_in_order) {
  // A uniform's place in its list is the index the next test sets it by: for the keystone 0 is the
  // texture, 1 the video size, 2 the soft edge and 3 the matrix. Moving one here without its set
  // call there sends a value to the wrong uniform.
  const std::vector<contract_row> rows = {
      {&projector_homography_shader_source,
       "projector_homography_fp",
       {{"video_texture", rect},
        {"video_tex_ratio", f2},
        {"soft_edge", f1},
        {"homography_inverse", uniform_type::float3x3}}},
      {&radial_distortion_shader_source,
       "radial_distortion_fp",
       {{"texture", rect}, {"tex_ratio", f2}, {"pixel_size", f2}, {"radial_params", f4}}},
      {&warp_map_shader_source,
       "warp_map_fp",
       {{"texture_warp", rect},
        {"texture_map", rect},
        {"texture_warp_size", f2},
        {"texture_map_size", f2},
        {"parameters", f3}}},
      {&rescale_shader_source, "rescale_fp", {{"texture", rect}, {"texture_size", f2}, {"blur", f2}}},
  };
  for (const contract_row& row : rows) effect_test::expect_contract(row);
}

using matrix3 = std::array<double, 9>;  // row-major

rgba_f homography(const texel_picture& video, const matrix3& h, float soft_edge, float u, float v) {
  const float x = static_cast<float>(h[0] * u + h[1] * v + h[2]);
  const float y = static_cast<float>(h[3] * u + h[4] * v + h[5]);
  const float z = static_cast<float>(h[6] * u + h[7] * v + h[8]);
  // The tiny addend keeps the division finite when z is 0 and is lost in rounding for a z such as
  // 1. The zero matrix gives 0 / 1e-28 = 0, so the point lands on the video's origin and not on a
  // NaN.
  const float vx = x / (z + 1e-28f) * static_cast<float>(video.width());
  const float vy = y / (z + 1e-28f) * static_cast<float>(video.height());
  if (vx < 0 || vy < 0 || vx > static_cast<float>(video.width()) || vy > static_cast<float>(video.height()))
    return {0, 0, 0, 0};
  rgba_f c = video.at(vx, vy);
  const float d = std::min(std::min(vx, vy), std::min(static_cast<float>(video.width()) - vx,
                                                      static_cast<float>(video.height()) - vy));
  // Inside the video d is at least 0, so a soft edge of 0 never enters the branch and never
  // divides by 0. At d = 1 a soft edge of 4 leaves a quarter of the colour and of the alpha.
  if (d < soft_edge)
    for (float& k : c) k *= d / soft_edge;
  return c;
}

// Lens settings and the mapping from an output point to the source point it shows. Offsets from
// the middle are multiplied by the aspect before the distance is taken and divided by it again at
// the end.
struct radial {
  std::array<float, 2> aspect;
  std::array<float, 4> params;  // Cx, Cy, K1, K2
  // The source point in 0-1, or nothing (discarded) outside.
  bool source(float px, float py, float& sx, float& sy) const {
    float ox = (px - 0.5f) * aspect[0], oy = (py - 0.5f) * aspect[1];
    // With no centre offset, an aspect of 1, K1 = -0.3 and K2 = 0.1, the point (1, 0.5) has r2 =
    // 0.25 and f = 0.93125, so sx = 0.965625. The centre offset is not taken off afterwards, so it
    // also shifts the picture as a whole.
    const float r2 = (ox + params[0]) * (ox + params[0]) + (oy + params[1]) * (oy + params[1]);
    const float f = 1 + params[2] * r2 + params[3] * r2 * r2;
    ox = (ox + params[0]) * f;
    oy = (oy + params[1]) * f;
    sx = ox / aspect[0] + 0.5f;
    sy = oy / aspect[1] + 0.5f;
    return sx >= 0 && sx <= 1 && sy >= 0 && sy <= 1;
  }
};

// An elevation of small steps: each channel 0-3 levels of 1/255.
std::vector<rgba_f> elevation_texels(std::mt19937& random, int count) {
  // At a warp scale of 2.55 one level on one channel moves the picture by 1 / 255 * 2.55 * 100 = 1
  // texel. Three colour channels of at most 3 levels therefore shift it by up to 9 texels along an
  // axis.
  std::uniform_int_distribution<int> level(0, 3);
  std::vector<rgba_f> texels(static_cast<std::size_t>(count));
  for (rgba_f& t : texels)
    for (float& v : t) v = static_cast<float>(level(random)) / 255.0f;
  return texels;
}

TEST_F(mapping_shaders_test, entries_match_their_reference) {
  std::mt19937 random = gl::test::seeded_generator("mapping shaders");
  constexpr int size = 32;
  const texel_picture image(size, size, effect_test::level_texels(random, size * size));
  const texel_picture video(24, 20, effect_test::level_texels(random, 24 * 20));
  const texel_picture elevation(16, 16, elevation_texels(random, 16 * 16));
  const texel_picture flat(16, 16, effect_test::flat_texels(16 * 16, {0.3f, 0.5f, 0.2f, 1}));

  // The matrix and the soft edge are captured by value because both functions run after this call
  // has returned; the video is captured by reference and must outlive the cases. A unit case hands
  // its reference u and v from 0 to 1.
  auto keystone = [&](std::string what, matrix3 h, float soft_edge) {
    return unit_case(std::move(what), &projector_homography_shader_source, "projector_homography_fp",
                     [&video, h, soft_edge](program& p) {
                       p.set_texture_parameter(0, video.name());
                       p.set_parameter_2f(1, 24, 20);
                       p.set_parameter_1f(2, soft_edge);
                       p.set_matrix_parameter(3, h.data());
                     },
                     [&video, h, soft_edge](float u, float v) { return homography(video, h, soft_edge, u, v); });
  };
  // A texel case hands over x and y in texels, hence the division by size. The aspect goes into
  // the uniform named pixel_size.
  auto lens = [&](std::string what, radial r) {
    return texel_case(std::move(what), &radial_distortion_shader_source, "radial_distortion_fp",
                      [&image, r](program& p) {
                        p.set_texture_parameter(0, image.name());
                        p.set_parameter_2f(1, size, size);
                        p.set_parameter_2f(2, r.aspect[0], r.aspect[1]);
                        p.set_parameter_4f(3, r.params[0], r.params[1], r.params[2], r.params[3]);
                      },
                      [&image, r](float x, float y) {
                        float sx = 0, sy = 0;
                        if (!r.source(x / size, y / size, sx, sy)) return rgba_f{0, 0, 0, 0};
                        return image.at(sx * size, sy * size);
                      });
  };
  auto warp = [&](std::string what, const texel_picture& e, float scale, float distance) {
    return unit_case(std::move(what), &warp_map_shader_source, "warp_map_fp",
                     [&image, &e, scale, distance](program& p) {
                       p.set_texture_parameter(0, e.name());
                       p.set_texture_parameter(1, image.name());
                       p.set_parameter_2f(2, 16, 16);
                       p.set_parameter_2f(3, size, size);
                       p.set_parameter_3f(4, scale, distance, 0);
                     },
                     [&image, &e, scale, distance](float u, float v) {
                       const float wx = u * 16, wy = v * 16;
                       const rgba_f c = e.at(wx, wy), cx = e.at(wx + distance, wy), cy = e.at(wx, wy + distance);
                       // Alpha takes no part in the slope. On a flat elevation both sums are 0 and
                       // the picture is read unmoved.
                       const float gx = (cx[0] - c[0]) + (cx[1] - c[1]) + (cx[2] - c[2]);
                       const float gy = (cy[0] - c[0]) + (cy[1] - c[1]) + (cy[2] - c[2]);
                       return image.at(u * size + gx * scale * 100, v * size + gy * scale * 100);
                     });
  };
  auto rescale = [&](float bx, float by) {
    return texel_case("rescale " + std::to_string(bx) + " x " + std::to_string(by), &rescale_shader_source,
                      "rescale_fp",
                      [&image, bx, by](program& p) {
                        p.set_texture_parameter(0, image.name());
                        p.set_parameter_2f(1, size, size);
                        p.set_parameter_2f(2, bx, by);
                      },
                      [&image, bx, by](float x, float y) {
                        // The loops run up to the fractional blur while the divisor is rounded
                        // down: 2 x 2 is four texels over 4, a mean, but 1.5 x 1.5 still takes
                        // steps 0 and 1 on each axis. A blur below 1 would make the divisor 0.
                        rgba_f sum{0, 0, 0, 0};
                        for (float j = 0; j < by; j += 1)
                          for (float i = 0; i < bx; i += 1)
                            for (int k = 0; k < 4; ++k)
                              sum[k] += image.at(x + i, y + j)[k] / (std::floor(bx) * std::floor(by));
                        return sum;
                      });
  };

  // The checks after the loop pick cases 0, 3, 7, 9, 11 and 12 by position, so add new cases at
  // the end or renumber those checks.
  const std::vector<reference_case> cases = {
      keystone("keystone, identity, soft edge 4", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 4),
      keystone("keystone, perspective", {1.2, 0.1, -0.1, 0.05, 1.1, -0.05, 0.1, 0.05, 1.0}, 3),
      keystone("keystone, shrunk picture, no soft edge", {1.6, 0, -0.3, 0, 1.5, -0.25, 0, 0, 1}, 0),
      lens("lens, identity", {{1, 1}, {0, 0, 0, 0}}),
      lens("lens, barrel with a centre offset", {{1.3f, 1}, {0.05f, -0.03f, 0.4f, 0.2f}}),
      lens("lens, pincushion", {{1, 1}, {0, 0, -0.3f, 0.1f}}),
      warp("warp on a bumpy elevation", elevation, 2.55f, 1),
      warp("flat elevation: unwarped", flat, 2.55f, 2),
      rescale(2, 2),
      rescale(1.5f, 1.5f),
      rescale(3, 1),
      // The inverse of an exactly singular homography is the zero matrix:
      // every pixel reads the video's origin, faded out by any soft edge.
      [&] {
        reference_case c = keystone("keystone, zero matrix, soft edge 2", {0, 0, 0, 0, 0, 0, 0, 0, 0}, 2);
        c.empty = true;  // transparent black throughout
        return c;
      }(),
      keystone("keystone, zero matrix, no soft edge", {0, 0, 0, 0, 0, 0, 0, 0, 0}, 0),
  };
  for (const reference_case& c : cases) effect_test::expect_reference(c);

  // The identity lens and the flat elevation give the texels back exactly.
  for (std::size_t index : {std::size_t{3}, std::size_t{7}}) {
    const std::vector<rgba_f> same = effect_test::draw_case(cases[index]);
    for (int i = 0; i < size * size; ++i)
      ASSERT_EQ(same[static_cast<std::size_t>(i)], image.at(effect_test::centre(i % size), effect_test::centre(i / size)))
          << cases[index].what << " " << i;
  }
  for (const rgba_f& p : effect_test::draw_case(cases[11])) ASSERT_EQ(p, (rgba_f{0, 0, 0, 0})) << cases[11].what;
  for (const rgba_f& p : effect_test::draw_case(cases[12])) ASSERT_EQ(p, video.at(0, 0)) << cases[12].what;
  // 1.5 x 1.5 sums four texels and divides by 1.
  const std::vector<rgba_f> summed = effect_test::draw_case(cases[9]);
  const rgba_f four = summed[static_cast<std::size_t>(5 * size + 5)];
  float want = 0;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) want += image.at(effect_test::centre(5 + i), effect_test::centre(5 + j))[0];
  EXPECT_NEAR(four[0], want, 1e-5f);
  // The identity keystone fades over the soft edge: the first pixel column
  // lies 0.375 video texels in, at 0.375 / 4 of the video.
  const std::vector<rgba_f> faded = effect_test::draw_case(cases[0]);
  // Column 0 has u = 0.5 / 32, which times 24 is 0.375. Row 16 lies at 10.3125 of 20, so the left
  // border is the nearest one and sets the fade.
  const rgba_f edge = video.at(0.375f, 16.5f / size * 20);
  EXPECT_NEAR(faded[static_cast<std::size_t>(16 * size)][3], edge[3] * 0.375f / 4, 1e-5f);
}

}  // namespace
}  // namespace oxel::media::fx
