/*
 * Draws with the LED processor's fragment program and compares the pixels with values worked out
 * on the CPU. The first test pins the order of the uniforms, and the second relies on it by
 * setting parameters through the indices 0 to 3. Texture coordinates are in texels, and several
 * quads run past the edges of the 100 by 8 picture to exercise the horizontal wrap. The reference
 * cases vary tint, brightness and contrast, then a last draw checks the wrap texel by texel.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "oxel/sg/led_processor_shaders.h"
#include "oxel/sg/projection_shaders.h"
#include "tests/oxel/media/fx/effect_shader_test_support.h"

namespace oxel::led_processor_shader_checks {
namespace {

namespace et = media::fx::effect_test;
using et::picture;
using et::reference_case;
using et::rgba_f;
using et::uniform_type;
using program = gl::cg::fragment_program;

// Built on first use: the text it joins is another library's global.
const std::string& led_source() {
  // Static storage also keeps the address valid for the reference cases, which hold a pointer to
  // this string.
  static const std::string text = sg::with_color_correction(sg::led_processor_shader_source);
  return text;
}

class led_processor_shaders_test : public et::effect_shader_test {};

TEST_F(led_processor_shaders_test, entries_list_their_uniforms_in_order) {
  et::expect_contract({&led_source(),
                       "led_processor_render_fp",
                       {{"texture", uniform_type::sampler_rect},
                        {"tex_size", uniform_type::float2},
                        {"brightness", uniform_type::float1},
                        {"contrast", uniform_type::float1}}});
}

TEST_F(led_processor_shaders_test, entries_match_their_reference) {
  std::mt19937 random = gl::test::seeded_generator("led processor shaders");
  const picture input(100, 8, et::level_texels(random, 100 * 8));
  struct setting {
    const char* what;
    float brightness, contrast;
    float u0, u1;  // horizontal texel coordinates across the quad
    rgba_f colour;
  };
  std::vector<reference_case> cases;
  for (const setting& s : {setting{"neutral over a quad wrapping to the left", 0, 1, -10, 10, {1, 1, 1, 1}},
                           setting{"offset and gain, tinted", 0.1f, 1.7f, 30, 62, {0.5f, 0.8f, 1, 0.6f}},
                           setting{"negative offset, unclamped", -0.4f, 2.5f, -40, 120, {1, 0.9f, 0.7f, 1}}}) {
    reference_case c{s.what, &led_source(), "led_processor_render_fp",
                     [&input, s](program& p) {
                       p.set_texture_parameter(0, input.name());
                       p.set_parameter_2f(1, 100, 8);
                       p.set_parameter_1f(2, s.brightness);
                       p.set_parameter_1f(3, s.contrast);
                     },
                     [&input, s](int x, int y) {
                       const float u = s.u0 + (s.u1 - s.u0) * et::unit(x, 32);
                       const float v = 8 * et::unit(y, 32);
                       // Adding the width keeps the dividend positive for these ranges: u = -10
                       // becomes 90, and u = 110 becomes 210, which wraps to 10.
                       const rgba_f t = input.at(et::cg_fmod(u + 100, 100), v);
                       rgba_f out;
                       for (std::size_t k = 0; k < 4; ++k) out[k] = s.colour[k] * t[k];
                       // Brightness goes in before the gain, and alpha gets neither. With -0.4 and
                       // 2.5, a tinted level of 0.5 gives 0.25, and 0.2 gives -0.5, which stays
                       // unclamped.
                       for (std::size_t k = 0; k < 3; ++k) out[k] = (out[k] + s.brightness) * s.contrast;
                       return out;
                     }};
    c.colour = s.colour;
    c.draw = [s](int w, int h) {
      glColor4f(s.colour[0], s.colour[1], s.colour[2], s.colour[3]);
      glBegin(GL_QUADS);
      glTexCoord2f(s.u0, 0);
      glVertex2f(0, 0);
      glTexCoord2f(s.u1, 0);
      glVertex2f(static_cast<float>(w), 0);
      glTexCoord2f(s.u1, 8);
      glVertex2f(static_cast<float>(w), static_cast<float>(h));
      glTexCoord2f(s.u0, 8);
      glVertex2f(0, static_cast<float>(h));
      glEnd();
    };
    cases.push_back(c);
  }
  for (const reference_case& c : cases) et::expect_reference(c);

  // The quad from u = -10 to 10: its left half shows texels 90 to 99 of the
  // picture, its right half texels 0 to 9.
  gl::cg::fragment_program led;
  led.load(led_source(), "led_processor_render_fp");
  ASSERT_TRUE(led.is_loaded());
  // Twenty pixels for twenty texels puts each pixel centre on a texel centre: pixel 0 samples u =
  // -9.5, which wraps to 90.5.
  gl::test::shader_target target(20, 1, true);
  led.bind();
  led.set_texture_parameter(0, input.name());
  led.set_parameter_2f(1, 100, 8);
  // Zero brightness, unit contrast and a white colour leave texels unchanged, so the comparison
  // below can be exact.
  led.set_parameter_1f(2, 0);
  led.set_parameter_1f(3, 1);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(-10, 0.5f);
  glVertex2f(0, 0);
  glTexCoord2f(10, 0.5f);
  glVertex2f(20, 0);
  glTexCoord2f(10, 0.5f);
  glVertex2f(20, 1);
  glTexCoord2f(-10, 0.5f);
  glVertex2f(0, 1);
  glEnd();
  led.unbind();
  const std::vector<rgba_f> row = target.read();
  for (int x = 0; x < 20; ++x) {
    const int texel = x < 10 ? 90 + x : x - 10;
    EXPECT_EQ(row[static_cast<std::size_t>(x)], input.at(static_cast<float>(texel) + 0.5f, 0.5f)) << "pixel " << x;
  }
}

}  // namespace
}  // namespace oxel::led_processor_shader_checks
