/*
 * Runs small Cg and GLSL-style texts through fragment_program and compares the pixels with values
 * worked out on the CPU. The path is the same in the tests here: load a text with its entry name,
 * bind, set uniforms by index, draw one quad over the target, unbind and read back. Uniforms are
 * addressed by their order of declaration, so changing a text's declarations also means changing
 * the indices in the setter calls. Expected values lie outside 0 to 1 in places, so the target has
 * to keep unclamped results.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "oxel/gl/cg/fragment_program.h"
#include "platform/cg/cg.h"
#include "tests/oxel/gl/shader_test_support.h"

namespace oxel::gl::cg {
namespace {

using test::rgba_f;
using test::shader_target;

using cg_library_test = test::shader_test;

// Texts without a version line are written for the Cg library.
TEST_F(cg_library_test, library_functions_behave_as_cg_ones) {
  shader_target target(1, 1, true);
  ASSERT_TRUE(target.complete());
  fragment_program program;
  program.load(
      "uniform vec4 x;\n"
      "uniform vec4 y;\n"
      "void library_fp() {\n"
      "  gl_FragColor = vec4(fmod(x.x, y.x), frac(x.y), saturate(x.z), lerp(x.w, y.w, 0.25));\n"
      "}\n",
      "library_fp");
  ASSERT_TRUE(program.is_loaded());
  // The first row tells fmod from GLSL's mod: fmod(-3.5, 2) keeps the sign of x and gives -1.5,
  // where mod would give 0.5. In the same row frac(-0.25) is 0.75, because it subtracts the floor,
  // saturate(1.5) is 1, and lerp(2, 6, 0.25) is 3.
  const struct {
    rgba_f x, y, expected;
  } cases[] = {
      {{-3.5f, -0.25f, 1.5f, 2.0f}, {2.0f, 0, 0, 6.0f}, {-1.5f, 0.75f, 1.0f, 3.0f}},
      {{3.5f, 2.75f, -0.5f, 0.0f}, {-2.0f, 0, 0, 1.0f}, {1.5f, 0.75f, 0.0f, 0.25f}},
      {{7.0f, 0.0f, 0.5f, 1.0f}, {2.5f, 0, 0, 1.0f}, {2.0f, 0.0f, 0.5f, 1.0f}},
  };
  for (const auto& c : cases) {
    program.bind();
    // Index 0 is "x" and index 1 is "y", in the order the text declares them.
    program.set_parameter_4f(0, c.x[0], c.x[1], c.x[2], c.x[3]);
    program.set_parameter_4f(1, c.y[0], c.y[1], c.y[2], c.y[3]);
    test::draw_texel_quad(1, 1);
    program.unbind();
    const rgba_f got = target.read()[0];
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], c.expected[k], 1e-5) << "x " << c.x[k] << " component " << k;
  }
}

TEST_F(cg_library_test, noise_matches_its_cpp_twin) {
  constexpr int size = 16;
  shader_target target(size, size, true);
  ASSERT_TRUE(target.complete());
  fragment_program program;
  program.load(
      "uniform vec3 origin;\n"
      "void noise_fp() {\n"
      "  vec3 p = origin + vec3(gl_FragCoord.xy * 0.37, gl_FragCoord.x * 0.11);\n"
      "  gl_FragColor = vec4(noise(p), noise(p.xy), noise(p.x), 1.0);\n"
      "}\n",
      "noise_fp");
  ASSERT_TRUE(program.is_loaded());
  auto random = test::seeded_generator("noise");
  std::uniform_real_distribution<float> offset(-100.0f, 100.0f);
  const float ox = offset(random), oy = offset(random), oz = offset(random);
  program.bind();
  program.set_parameter_3f(0, ox, oy, oz);
  test::draw_texel_quad(size, size);
  program.unbind();
  const std::vector<rgba_f> pixels = target.read();
  bool varies = false;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // gl_FragCoord lies at pixel centres, so pixel 0 has the coordinate 0.5. Without the half
      // the CPU positions would be shifted against those of the shader.
      const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
      // Must repeat the shader's expression for p exactly; z follows the x coordinate, not y.
      const float px = ox + fx * 0.37f, py = oy + fy * 0.37f, pz = oz + fx * 0.11f;
      const rgba_f& got = pixels[static_cast<std::size_t>(y * size + x)];
      EXPECT_NEAR(got[0], platform::cg::reference_noise(px, py, pz), 1e-3) << x << "," << y;
      // The shader's two- and one-argument noise must equal the three-dimensional noise with the
      // left-out coordinates at 0.
      EXPECT_NEAR(got[1], platform::cg::reference_noise(px, py, 0), 1e-3) << x << "," << y;
      EXPECT_NEAR(got[2], platform::cg::reference_noise(px, 0, 0), 1e-3) << x << "," << y;
      // Guards against a noise that is zero everywhere on both sides, which would pass the
      // comparisons above.
      varies = varies || std::abs(got[0]) > 0.05f;
    }
  EXPECT_TRUE(varies) << "noise is not flat";
  // The noise vanishes at whole-number positions, negative ones included.
  EXPECT_EQ(platform::cg::reference_noise(3, -7, 12), 0.0f);
}

// One text, two entries: each program has the shared uniform and its own.
TEST_F(cg_library_test, each_entry_of_a_text_gets_its_own_uniforms) {
  shader_target target(1, 1, true);
  ASSERT_TRUE(target.complete());
  // The ENTRY_ blocks rely on load defining the symbol that belongs to the requested entry, so a
  // program sees only its own block. "scale" stands outside the blocks and has index 0 in both
  // programs.
  const std::string source =
      "uniform float scale;\n"
      "#ifdef ENTRY_first_fp\n"
      "uniform vec4 first_colour;\n"
      "void first_fp() { gl_FragColor = first_colour * scale; }\n"
      "#endif\n"
      "#ifdef ENTRY_second_fp\n"
      "uniform float second_unused;\n"
      "uniform vec4 second_colour;\n"
      "void second_fp() { gl_FragColor = second_colour + scale; }\n"
      "#endif\n";
  fragment_program first;
  fragment_program second;
  first.load(source, "first_fp");
  second.load(source, "second_fp");
  ASSERT_TRUE(first.is_loaded());
  ASSERT_TRUE(second.is_loaded());
  first.bind();
  first.set_parameter_1f(0, 2.0f);
  first.set_parameter_4f(1, 0.25f, 0.5f, 1.0f, 1.5f);
  test::draw_texel_quad(1, 1);
  first.unbind();
  rgba_f got = target.read()[0];
  // Colour times scale, such as 0.25 * 2 = 0.5. The inputs and results are exact in binary
  // floating point, so equality needs no tolerance.
  EXPECT_EQ(got, (rgba_f{0.5f, 1.0f, 2.0f, 3.0f}));
  second.bind();
  second.set_parameter_1f(0, 1.0f);
  // "second_unused" holds index 1 although the entry never reads it, so the colour is at index 2.
  // Numbering only the active uniforms would break this call.
  second.set_parameter_4f(2, 0.25f, 0.5f, 1.0f, 1.5f);
  test::draw_texel_quad(1, 1);
  second.unbind();
  got = target.read()[0];
  EXPECT_EQ(got, (rgba_f{1.25f, 1.5f, 2.0f, 2.5f}));
}

}  // namespace
}  // namespace oxel::gl::cg
