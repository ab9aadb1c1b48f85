/*
 * Draws the fragment programs of the time effects over pictures of random texels and compares them
 * with the same formulas worked out on the CPU. A first test checks the order of the uniforms,
 * because the second binds them by index alone. There, small lambdas pair a function that binds
 * the inputs with one that gives the expected colour at a texel centre. These capture the pictures
 * and the frame volume by reference, so the cases have to be drawn while those locals exist. A
 * last pass draws one fade again and looks for exact copies of the brighter input.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "oxel/media/fx/time_shaders.h"
#include "tests/oxel/media/fx/effect_shader_test_support.h"

namespace oxel::media::fx {
namespace {

using effect_test::contract_row;
using effect_test::picture;
using effect_test::reference_case;
using effect_test::rgba_f;
using effect_test::texel_case;
using effect_test::uniform_type;
using program = gl::cg::fragment_program;

using effect_test::rect;
using effect_test::f1;
using effect_test::f2;
using effect_test::f3;

class time_shaders_test : public effect_test::effect_shader_test {};

TEST_F(time_shaders_test, entries_list_their_uniforms_in_order) {
  // The position in a row is the index that the setters below use: index 2 of blend_fade_fp is its
  // fade factor. Reordering a program's uniforms would send values to the wrong ones.
  const std::vector<contract_row> rows = {
      {&delay_shader_source, "delay_fp", {{"texture_1", rect}, {"texture_2", rect}}},
      {&feedback_shader_source, "blend_fade_fp", {{"texture_mb", rect}, {"texture", rect}, {"parameters", f1}}},
      {&feedback_shader_source, "display_fp", {{"texture", rect}, {"texture_size", f2}, {"display_params", f3}}},
      {&time_displacement_shader_source,
       "time_displacement",
       {{"mask", rect}, {"tex_3d", uniform_type::sampler_3d}, {"dimensions", f2}, {"offset", f1}, {"scale", f1}}},
      {&reveal_video_shader_source,
       "reveal_video",
       {{"mask", rect}, {"tex_3d", uniform_type::sampler_3d}, {"dimensions", f2}}},
  };
  for (const contract_row& row : rows) effect_test::expect_contract(row);
}

using frame_stack = effect_test::volume;

// The three weights add up to 1, so white gives 1 and black 0. The black and white masks below
// therefore reach the two ends of the depth formulas.
float luma(const rgba_f& c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; }

TEST_F(time_shaders_test, entries_match_their_reference) {
  // The pictures take their texels from this one generator in turn, so a new draw in between
  // changes every picture after it.
  std::mt19937 random = gl::test::seeded_generator("time shaders");
  constexpr int size = 32;
  const picture current(size, size, effect_test::level_texels(random, size * size));
  const picture trail(size, size, effect_test::level_texels(random, size * size));
  const picture mask(size, size, effect_test::level_texels(random, size * size));
  const picture black(size, size, effect_test::flat_texels(size * size, {0, 0, 0, 1}));
  const picture white(size, size, effect_test::flat_texels(size * size, {1, 1, 1, 1}));
  const frame_stack frames(size, size, 8, effect_test::random_texels(random, size * size * 8));

  // Equal brightness sums sit on the branch: either result holds there.
  auto mixed = [&](float x, float y, float b) {
    // The factor b is the trail's share, in alpha too: with 0.8 a pixel is a fifth new picture and
    // four fifths trail, with 0 it is the new picture.
    const rgba_f a = current.at(x, y), m = trail.at(x, y);
    rgba_f out;
    for (int k = 0; k < 4; ++k) out[k] = a[k] * (1 - b) + m[k] * b;
    return out;
  };
  auto fade = [&](float b) {
    reference_case c = texel_case("blend fade " + std::to_string(b), &feedback_shader_source, "blend_fade_fp",
                      [&, b](program& p) {
                        // The trail goes first and the new picture second. Swapped, the brightness
                        // test would favour the old pixel.
                        p.set_texture_parameter(0, trail.name());
                        p.set_texture_parameter(1, current.name());
                        p.set_parameter_1f(2, b);
                      },
                      [&, b](float x, float y) {
                        const rgba_f a = current.at(x, y), m = trail.at(x, y);
                        // The comparison is strict, so equal sums take the mix.
                        if (a[0] + a[1] + a[2] > m[0] + m[1] + m[2]) return a;
                        rgba_f out;
                        for (int k = 0; k < 4; ++k) out[k] = a[k] * (1 - b) + m[k] * b;
                        return out;
                      });
    c.alternative = [&, b](int x, int y) {
      const float cx = effect_test::centre(x), cy = effect_test::centre(y);
      const rgba_f a = current.at(cx, cy), m = trail.at(cx, cy);
      const float sa = a[0] + a[1] + a[2], sm = m[0] + m[1] + m[2];
      // Sums at least 1e-5 apart leave no doubt about the branch, and the alternative repeats the
      // main expectation. Closer sums give the result of the opposite branch.
      if (std::abs(sa - sm) >= 1e-5f) return sa > sm ? a : mixed(cx, cy, b);
      return sa > sm ? mixed(cx, cy, b) : a;  // the other branch
    };
    return c;
  };
  auto displace = [&](std::string what, const picture& m, float offset, float scale) {
    return texel_case(std::move(what), &time_displacement_shader_source, "time_displacement",
                      [&m, &frames, offset, scale](program& p) {
                        p.set_texture_parameter(0, m.name());
                        p.set_texture_parameter(1, frames.name());
                        p.set_parameter_2f(2, size, size);
                        p.set_parameter_1f(3, offset);
                        p.set_parameter_1f(4, scale);
                      },
                      [&m, &frames, offset, scale](float x, float y) {
                        // A white mask reads at the offset and a black one at offset - scale, here
                        // 0.8 - 0.5 = 0.3. The random mask with 0.9 and 0.7 stays between 0.2 and
                        // 0.9.
                        const float z = offset - (1 - luma(m.at(x, y))) * scale;
                        // The volume takes coordinates from 0 to 1, while the rectangle textures
                        // are read in texels, hence the division.
                        return frames.at(x / size, y / size, z);
                      });
  };
  auto reveal = [&](std::string what, const picture& m) {
    return texel_case(std::move(what), &reveal_video_shader_source, "reveal_video",
                      [&m, &frames](program& p) {
                        p.set_texture_parameter(0, m.name());
                        p.set_texture_parameter(1, frames.name());
                        p.set_parameter_2f(2, size, size);
                      },
                      [&m, &frames](float x, float y) { return frames.at(x / size, y / size, luma(m.at(x, y))); });
  };

  const std::vector<reference_case> cases = {
      texel_case("frame difference", &delay_shader_source, "delay_fp",
                 [&](program& p) {
                   p.set_texture_parameter(0, current.name());
                   p.set_texture_parameter(1, trail.name());
                 },
                 [&](float x, float y) {
                   const rgba_f a = current.at(x, y), b = trail.at(x, y);
                   const float g =
                       (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2])) * 0.3333f;
                   // The alpha is 1 whatever the inputs hold, and the grey of a full difference is
                   // 0.9999, not 1.
                   return rgba_f{g, g, g, 1};
                 }),
      fade(0.8f),
      fade(0.0f),
      texel_case("display", &feedback_shader_source, "display_fp",
                 [&](program& p) {
                   p.set_texture_parameter(0, current.name());
                   p.set_parameter_2f(1, size, size);
                   p.set_parameter_3f(2, 0.05f, 1.3f, 2.2f);
                 },
                 [&](float x, float y) {
                   rgba_f c = current.at(x, y);
                   // Gain, then power, then offset: 0.5 becomes 0.65, about 0.388 and then 0.438.
                   // The alpha is left as it was.
                   for (int k = 0; k < 3; ++k) c[k] = std::pow(c[k] * 1.3f, 2.2f) + 0.05f;
                   return c;
                 }),
      displace("time displacement by a mask", mask, 0.9f, 0.7f),
      displace("black mask reads offset - scale", black, 0.8f, 0.5f),
      displace("white mask reads offset", white, 0.4f, 0.3f),
      reveal("reveal by a mask", mask),
      reveal("black mask reveals depth 0", black),
      reveal("white mask reveals depth 1", white),
  };
  for (const reference_case& c : cases) {
    reference_case loose = c;
    loose.tolerance = 1e-3f;  // pow on the driver
    // The looser tolerance is chosen by the case's text, so the two strings must stay the same.
    effect_test::expect_reference(c.what == "display" ? loose : c);
  }

  // The brighter new pixel is kept unchanged, whatever the fade.
  const std::vector<rgba_f> faded = effect_test::draw_case(cases[1]);
  int kept = 0;
  for (int i = 0; i < size * size; ++i) {
    const rgba_f a = current.at(effect_test::centre(i % size), effect_test::centre(i / size));
    const rgba_f m = trail.at(effect_test::centre(i % size), effect_test::centre(i / size));
    // This margin is wider than the 1e-5 within which either branch is accepted, so a pixel that
    // passes was surely kept.
    if (a[0] + a[1] + a[2] > m[0] + m[1] + m[2] + 1e-4f) {
      EXPECT_EQ(faded[static_cast<std::size_t>(i)], a) << i;
      ++kept;
    }
  }
  // Without a counted pixel the loop would have proved nothing.
  EXPECT_GT(kept, 0);
}

}  // namespace
}  // namespace oxel::media::fx
