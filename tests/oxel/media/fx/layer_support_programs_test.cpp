/*
 * Renders small quads through three sets of shader programs and compares each pixel read back with
 * the same arithmetic done on the CPU. The two correction tests share one pattern: random texels
 * go into a rectangle texture, random settings go both to the program and to a C++ formula, and
 * pixel i of the target is held against texel i. Program parameters are set by position, so the
 * plain test that pins the uniform order underpins the numbers used in the colour-correction test.
 * The UV test uses no texture; its expected colours follow from the vertex positions alone.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/cg/vertex_program.h"
#include "oxel/media/fx/transform_shader_sources.h"
#include "platform/cg/uniform_declarations_internal.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/oxel/media/fx/layer_program_reference.h"

// The texts other renderers build their programs from: the colour-correction
// entry, the two-overload lite correction and the UV-layout programs.
namespace oxel::media::fx {
namespace {

using gl::test::rect_texture;
using gl::test::rgba_f;
using gl::test::shader_target;
using test::layer_settings;
using test::vec3;
using test::vec4;

constexpr int size = 16;

// Channels are whole multiples of 1/255, values that an 8-bit texture can hold without rounding.
// The generator comes by reference and is advanced, so the settings a test draws afterwards depend
// on how many texels were drawn first.
std::vector<rgba_f> random_texels(std::mt19937& random, int count) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<rgba_f> texels(static_cast<std::size_t>(count));
  for (rgba_f& t : texels)
    for (float& v : t) v = static_cast<float>(byte(random)) / 255.0f;
  return texels;
}

// The library text goes first because GLSL needs a function declared before the code that calls
// it.
std::string colour_correction_text() { return color_correction_shader_library + color_correction_shader_source; }

// The position in this list is the number passed to the set_parameter calls in the next test:
// texture is 0, bc is 1, curves_color_map is 11 and its options are 12. Moving a uniform in the
// shader therefore means renumbering those calls. Only text is parsed here, so the drawing fixture
// is not used.
TEST(color_correction_shader_source, lists_its_13_uniforms_in_order) {
  std::vector<std::string> names;
  for (const auto& d : platform::cg::detail::parse_uniform_declarations(colour_correction_text(), "color_correction_fp"))
    names.push_back(d.name);
  // Comparing whole vectors catches a missing, an extra and a moved uniform alike.
  EXPECT_EQ(names, (std::vector<std::string>{"texture", "bc", "hsl", "gamma", "gain", "invert", "input_levels",
                                             "output_levels", "shadows", "midtones", "highlights", "curves_color_map",
                                             "curves_color_map_options"}));
}

// Adds nothing to its base; it gives the drawing tests a suite name of their own.
class layer_support_programs_test : public gl::test::shader_test {};

// The colour-correction entry: the texel times the vertex colour, its colour
// corrected as the layer programs do; on random settings, 1 LSB.
TEST_F(layer_support_programs_test, colour_correction_entry_matches_the_reference) {
  auto random = gl::test::seeded_generator("colour correction entry");
  const auto texels = random_texels(random, size * size);
  const rect_texture layer(size, size, texels);
  std::vector<rgba_f> curve_texels(256);
  // Each channel gets a different curve, so a lookup in the wrong channel changes the result.
  // Entry 51 has v = 0.2 and holds 0.04, 0.8, about 0.447 and 0.2.
  for (int i = 0; i < 256; ++i) {
    const float v = static_cast<float>(i) / 255.0f;
    curve_texels[static_cast<std::size_t>(i)] = {v * v, 1 - v, std::sqrt(v), v};
  }
  const rect_texture curves(256, 1, curve_texels, true);
  // The reference reads the very table that was uploaded, by whole index. It captures the vector
  // by reference, so curve_texels has to outlive it.
  const test::curve_map curve_map = [&](int i) {
    const rgba_f& t = curve_texels[static_cast<std::size_t>(i)];
    return vec4{t[0], t[1], t[2], t[3]};
  };
  gl::cg::fragment_program program;
  program.load(colour_correction_text(), "color_correction_fp");
  ASSERT_TRUE(program.is_loaded());
  std::uniform_real_distribution<float> unit(0, 1);
  // Maps a draw from [0, 1) linearly onto the range: with -0.4 and 0.4, a draw of 0.75 gives 0.2.
  // Each call uses up one draw, so adding or moving a setting changes the values that follow it.
  auto in_range = [&](float low, float high) { return low + (high - low) * unit(random); };
  for (int round = 0; round < 6; ++round) {
    layer_settings s;
    s.bc = {in_range(-0.4f, 0.4f), in_range(-0.5f, 0.5f)};
    s.hsl = {in_range(0, 360), in_range(0, 2), in_range(-0.5f, 0.5f)};
    s.gamma = {in_range(0.5f, 2), in_range(0.5f, 2), in_range(0.5f, 2)};
    s.gain = {in_range(0.5f, 1.5f), in_range(0.5f, 1.5f), in_range(0.5f, 1.5f)};
    // The first two flags are each on in about half the rounds; the third stays off.
    s.invert = {unit(random) < 0.5f ? 1.0f : 0.0f, unit(random) < 0.5f ? 1.0f : 0.0f, 0};
    // The low level stays at or below 0.2 and the high one at or above 0.8, so the two never meet
    // or cross.
    s.input_levels = {in_range(0, 0.2f), in_range(0.8f, 1)};
    s.output_levels = {in_range(0, 0.2f), in_range(0.8f, 1)};
    s.shadows = {in_range(0, 360), in_range(-1, 1)};
    s.midtones = {in_range(0, 360), in_range(-1, 1)};
    s.highlights = {in_range(0, 360), in_range(-1, 1)};
    // The first option alternates, giving three rounds with 1 and three with 0.
    s.curves_color_map_options = {round % 2 == 0 ? 1.0f : 0.0f, 4};
    const rgba_f colour = {1, in_range(0.5f, 1), 1, in_range(0.25f, 1)};
    shader_target target(size, size, false);
    ASSERT_TRUE(target.complete());
    program.bind();
    program.set_texture_parameter(0, layer.name());
    program.set_parameter_2f(1, s.bc[0], s.bc[1]);
    program.set_parameter_3f(2, s.hsl[0], s.hsl[1], s.hsl[2]);
    program.set_parameter_3f(3, s.gamma[0], s.gamma[1], s.gamma[2]);
    program.set_parameter_3f(4, s.gain[0], s.gain[1], s.gain[2]);
    program.set_parameter_3f(5, s.invert[0], s.invert[1], s.invert[2]);
    program.set_parameter_2f(6, s.input_levels[0], s.input_levels[1]);
    program.set_parameter_2f(7, s.output_levels[0], s.output_levels[1]);
    program.set_parameter_2f(8, s.shadows[0], s.shadows[1]);
    program.set_parameter_2f(9, s.midtones[0], s.midtones[1]);
    program.set_parameter_2f(10, s.highlights[0], s.highlights[1]);
    program.set_texture_parameter(11, curves.name());
    program.set_parameter_2f(12, s.curves_color_map_options[0], s.curves_color_map_options[1]);
    gl::test::draw_texel_quad(size, size, colour);
    program.unbind();
    const auto pixels = target.read();
    int failures = 0;
    // Reporting stops after five bad pixels a round, and the break below limits each pixel to its
    // first bad channel, so a broken shader does not flood the log.
    for (std::size_t i = 0; i < pixels.size() && failures < 5; ++i) {
      const rgba_f& t = texels[i];
      // The vertex colour is multiplied in before the correction, not after it. Alpha bypasses the
      // correction and is just the product of the two alphas.
      const vec3 rgb = test::color_correction({colour[0] * t[0], colour[1] * t[1], colour[2] * t[2]}, s, curve_map);
      const vec4 want = {rgb[0], rgb[1], rgb[2], colour[3] * t[3]};
      // A target made with false reads back on a 0 to 255 scale, so the wanted value is scaled and
      // rounded first: 0.502 becomes 128, and 127 to 129 pass. The other two drawing tests pass
      // true and compare on a 0 to 1 scale.
      for (std::size_t k = 0; k < 4; ++k)
        if (std::abs(pixels[i][k] - std::round(want[k] * 255.0f)) > 1.0f) {
          ADD_FAILURE() << "round " << round << " pixel " << i << " channel " << k << ": " << pixels[i][k]
                        << " against " << want[k] * 255.0f;
          ++failures;
          break;
        }
    }
  }
}

// The lite correction: a brightness, gain and exponent on three channels,
// and a contrast curve, gain and exponent on one.
TEST_F(layer_support_programs_test, lite_correction_overloads_match_their_formulas) {
  // The argument type picks the overload: t.rgb calls the vec3 one and t.a the float one, so a
  // single draw checks both. The declaration order makes the texture parameter 0 and the
  // correction vector parameter 1.
  const std::string entry = R"glsl(
uniform sampler2DRect texture;
uniform vec3 correction_parameters;
void lite_check_fp() {
  vec4 t = texture2DRect(texture, gl_TexCoord[0].xy);
  gl_FragColor = vec4(color_correction(t.rgb, correction_parameters),
                      color_correction(t.a, correction_parameters));
}
)glsl";
  auto random = gl::test::seeded_generator("lite correction");
  const auto texels = random_texels(random, size * size);
  const rect_texture layer(size, size, texels);
  gl::cg::fragment_program program;
  program.load(color_correction_lite_source + entry, "lite_check_fp");
  ASSERT_TRUE(program.is_loaded());
  std::uniform_real_distribution<float> unit(0, 1);
  for (int round = 0; round < 6; ++round) {
    // The single-channel curve needs c <= 1 after the gain: gain at most 1.
    const vec3 p = {0.2f + 1.8f * unit(random), 0.4f + 0.6f * unit(random), 0.5f + 1.5f * unit(random)};
    // The tolerance of 1e-4 is far finer than an 8-bit step of about 0.004, so this target has to
    // keep more precision than the one above.
    shader_target target(size, size, true);
    ASSERT_TRUE(target.complete());
    program.bind();
    program.set_texture_parameter(0, layer.name());
    program.set_parameter_3f(1, p[0], p[1], p[2]);
    gl::test::draw_texel_quad(size, size);
    program.unbind();
    const auto pixels = target.read();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      // For the colour channels the exponent comes first, then the gain, then the added
      // brightness: 0.25 with p = {0.3, 0.8, 0.5} gives 0.5 * 0.8 + 0.3 = 0.7.
      const rgba_f& t = texels[i];
      for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(pixels[i][k], std::min(std::pow(t[k], p[2]) * p[1] + p[0], 1.0f), 1e-4)
            << "round " << round << " pixel " << i << " channel " << k;
      float c = t[3] * p[1];
      // Here p[0] is the contrast exponent, not an addend. With p[0] = 2, c = 0.8 gives 1 - 0.5 *
      // 0.4^2 = 0.92 and c = 0.25 gives 0.5 * 0.5^2 = 0.125; both halves meet at 0.5. A c above 1
      // would put a negative base into pow.
      c = c > 0.5f ? 1 - 0.5f * std::pow(2 * (1 - c), p[0]) : 0.5f * std::pow(2 * c, p[0]);
      EXPECT_NEAR(pixels[i][3], std::min(std::pow(c, p[2]), 1.0f), 1e-4) << "round " << round << " pixel " << i;
    }
  }
}

// The UV programs draw a mesh laid out by its texture coordinates, each
// pixel showing its position mapped from [-clamp, clamp] to [0, 1].
TEST_F(layer_support_programs_test, uv_programs_write_positions_at_their_texture_coordinates) {
  gl::cg::vertex_program vertex;
  gl::cg::fragment_program fragment;
  vertex.load(swap_uv_3d_shader_source, "swap_uv_3d_vp");
  fragment.load(swap_uv_3d_shader_source, "swap_uv_3d_fp");
  ASSERT_TRUE(vertex.is_initialized());
  ASSERT_TRUE(fragment.is_loaded());
  const float clamp_value = 10;
  // Positions linear in (u, v), so both triangles of the quad interpolate them exactly.
  const auto position = [](float u, float v) { return vec3{8 * u - 4, 9 - 12 * v, 3 * u + 2 * v - 5}; };
  shader_target target(size, size, true);
  ASSERT_TRUE(target.complete());
  vertex.set_parameter_1f(0, clamp_value);
  vertex.bind();
  fragment.bind();
  glBegin(GL_QUADS);
  // The corners go around the square in order, as GL_QUADS requires. The texture coordinate
  // decides where a corner lands and the vertex position decides its colour.
  for (const auto& [u, v] : {std::pair{0.0f, 0.0f}, std::pair{1.0f, 0.0f}, std::pair{1.0f, 1.0f}, std::pair{0.0f, 1.0f}}) {
    const vec3 p = position(u, v);
    glTexCoord2f(u, v);
    glVertex3f(p[0], p[1], p[2]);
  }
  glEnd();
  fragment.unbind();
  vertex.unbind();
  const auto pixels = target.read();
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i) {
      // Fragments are sampled at pixel centres, hence the half. Pixel (0, 0) has u = v = 0.03125,
      // so x is -3.75 and the red channel should be (-0.375 + 1) / 2 = 0.3125.
      const vec3 p = position((static_cast<float>(i) + 0.5f) / size, (static_cast<float>(j) + 0.5f) / size);
      const rgba_f& got = pixels[static_cast<std::size_t>(j * size + i)];
      for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], (p[k] / clamp_value + 1) / 2, 1e-4) << "pixel " << i << "," << j << " channel " << k;
      EXPECT_EQ(got[3], 1.0f);
    }
}

}  // namespace
}  // namespace oxel::media::fx
