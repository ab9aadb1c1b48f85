/*
 * Compiles small GLSL sources through fragment_program, sets their uniforms by index, draws quads
 * and checks the pixels and the error log. An index is the place of a supported uniform in the
 * source text, so the numbers passed to the setters follow from the declarations above them. A
 * program is loaded first; values may then be set before or after bind, and they show in quads
 * drawn until unbind. Failures are reported in the log and leave the program unloaded or the
 * parameter unchanged, which is why many tests capture the log before loading.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxel/gl/cg/fragment_program.h"
#include "platform/cg/cg.h"
#include "tests/oxel/gl/cg_test_support.h"
#include "tests/support/cout_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/packed_text_packer.h"

namespace oxel::gl::cg {
namespace {

using gl::test::draw_quad;
using gl::test::read_pixel;
using gl::test::rgba;

// An untouched pixel has alpha 0 as well, which sets it apart from one that a program painted
// opaque black.
constexpr rgba black{0, 0, 0, 0};

// The entry is an ordinary function instead of main, so load needs its name as well as the text.
// The only parameter, fill_colour, has index 0.
const std::string fill_source =
    "#version 120\n"
    "uniform vec4 fill_colour;\n"
    "void fill_fp()\n"
    "{\n"
    "  gl_FragColor = fill_colour;\n"
    "}\n";

using fragment_program_test = gl::test::program_test;

// No window was opened in this process: there is no GL to compile with.
TEST(fragment_program_without_gl, load_logs_the_missing_context_and_binding_is_harmless) {
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  fragment_program program;
  program.load(fill_source, "fill_fp");
  EXPECT_FALSE(program.is_loaded());
  EXPECT_EQ(log.count(ERROR, "unable to load fragment program:\nfill_fp\n"), 1);
  EXPECT_EQ(log.count(ERROR, "no current GL context"), 1);
  // Nothing is expected of these three calls except that they return with no program loaded and no
  // context.
  program.bind();
  program.set_parameter_4f(0, 1, 1, 1, 1);
  program.unbind();
}

TEST_F(fragment_program_test, uniform_colour_fills_exactly_the_drawn_quad) {
  fragment_program program;
  program.load(fill_source, "fill_fp");
  ASSERT_TRUE(program.is_loaded());
  program.bind();
  program.set_parameter_4f(0, 0.2f, 0.6f, 1.0f, 1.0f);
  // Red is the fixed-function colour. It must not show while the program is bound, and it must
  // show again after unbind.
  glColor4f(1, 0, 0, 1);
  draw_quad(4, 4, 12, 12);
  program.unbind();

  // 0.2, 0.6 and 1.0 of 255 are 51, 153 and 255. The quad runs from 4 up to but not including 12,
  // so 11 is the last pixel painted and 12 the first left alone.
  EXPECT_EQ(read_pixel(4, 4), (rgba{51, 153, 255, 255}));
  EXPECT_EQ(read_pixel(11, 11), (rgba{51, 153, 255, 255}));
  EXPECT_EQ(read_pixel(12, 4), black);
  EXPECT_EQ(read_pixel(4, 12), black);

  // Unbound, the fixed-function colour draws again.
  draw_quad(20, 20, 24, 24);
  EXPECT_EQ(read_pixel(21, 21), (rgba{255, 0, 0, 255}));
}

// The driver drops the unused uniform and orders the rest its own way; the
// indices follow the text.
TEST_F(fragment_program_test, indices_follow_declaration_order_including_unused_uniforms) {
  fragment_program program;
  // The declarations are out of alphabetical order and one is unused, so indices sorted by name or
  // taken from the driver's list of active uniforms would hit the wrong parameter.
  program.load(
      "#version 120\n"
      "uniform vec4 zeta;\n"
      "uniform float unused_gain;\n"
      "uniform vec4 alpha;\n"
      "uniform float amount;\n"
      "void pick_fp() { gl_FragColor = mix(zeta, alpha, amount); }\n",
      "pick_fp");
  ASSERT_TRUE(program.is_loaded());
  program.bind();
  program.set_parameter_4f(0, 1, 0, 0, 1);  // zeta
  program.set_parameter_1f(1, 7.0f);        // unused_gain: accepted, reaches nothing
  program.set_parameter_4f(2, 0, 0, 1, 1);  // alpha
  program.set_parameter_1f(3, 0.0f);        // amount
  draw_quad(0, 0, 8, 8);
  // An amount of 0 shows zeta, red, and 1 shows alpha, blue. The change is made while the program
  // is bound and affects only the second quad.
  program.set_parameter_1f(3, 1.0f);
  draw_quad(8, 0, 16, 8);
  program.unbind();

  EXPECT_EQ(read_pixel(2, 2), (rgba{255, 0, 0, 255}));
  EXPECT_EQ(read_pixel(10, 2), (rgba{0, 0, 255, 255}));
}

TEST_F(fragment_program_test, wrong_type_and_bad_index_set_nothing_and_are_logged) {
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  fragment_program program;
  program.load(fill_source, "fill_fp");
  ASSERT_TRUE(program.is_loaded());
  // Green is set first, and before bind. The four bad calls that follow would each bring in red if
  // they got through.
  program.set_parameter_4f(0, 0, 1, 0, 1);
  program.set_parameter_2f(0, 1, 1);        // a float4 parameter
  program.set_parameter_3f(0, 1, 1, 1);
  program.set_parameter_4f(1, 1, 0, 0, 1);  // past the end
  program.set_parameter_4f(-1, 1, 0, 0, 1);
  program.bind();
  draw_quad(0, 0, 8, 8);
  program.unbind();

  EXPECT_EQ(read_pixel(2, 2), (rgba{0, 255, 0, 255}));
  // The setters of the wrong size give this message, and the indices 1 and -1 fail the range
  // condition below, so each kind is counted twice.
  EXPECT_EQ(log.count(ERROR, "unable to set fragment_program parameter in : fill_fp\n"), 2);
  EXPECT_EQ(log.count(ERROR, "parameter_id >= 0 && parameter_id < static_cast< int >( parameters_.size() )"), 2);
}

TEST_F(fragment_program_test, broken_source_logs_the_compiler_message_and_draws_nothing) {
  oxel::test::log_capture log;
  fragment_program program;
  program.load("#version 120\nvoid broken_fp() { gl_FragColor = undefined_value; }\n", "broken_fp");
  EXPECT_FALSE(program.is_loaded());
  // Fatal, so the search below has a message to find. The name of the entry comes first and the
  // compiler's text after it.
  ASSERT_EQ(log.count(ERROR, "unable to load fragment program:\nbroken_fp\nCg Error # :"), 1);
  const auto errors = log.texts(ERROR);
  std::string load_error;
  for (const std::string& text : errors)
    if (text.find("unable to load fragment program") != std::string::npos) load_error = text;
  // The compiler names what it could not find.
  EXPECT_NE(load_error.find("undefined_value"), std::string::npos) << load_error;

  // Setters of an unloaded program do nothing; binding it draws nothing.
  program.set_parameter_4f(0, 1, 1, 1, 1);
  program.bind();
  // White would show if drawing fell back to the fixed-function colour, so a black pixel proves
  // that nothing was drawn.
  glColor4f(1, 1, 1, 1);
  draw_quad(0, 0, 16, 16);
  program.unbind();
  EXPECT_EQ(read_pixel(4, 4), black);
}

TEST_F(fragment_program_test, missing_entry_and_bad_entry_name_fail_like_a_broken_source) {
  oxel::test::log_capture log;
  fragment_program program;
  program.load(fill_source, "other_fp");
  EXPECT_FALSE(program.is_loaded());
  // An entry has to be a bare function name. This one carries code after the name and is refused
  // with a message of its own.
  program.load(fill_source, "fill_fp(); discard");
  EXPECT_FALSE(program.is_loaded());
  EXPECT_EQ(log.count(ERROR, "unable to load fragment program:\nother_fp\n"), 1);
  EXPECT_EQ(log.count(ERROR, "is not a function name"), 1);

  // A later good source loads in the same program.
  program.load(fill_source, "fill_fp");
  EXPECT_TRUE(program.is_loaded());
}

TEST_F(fragment_program_test, packed_source_is_unpacked_and_compiled) {
  fragment_program program;
  // load takes the packed form through the same call as plain text, and the parameter indices come
  // from the unpacked source.
  program.load(oxel::test::pack_text({fill_source}), "fill_fp");
  ASSERT_TRUE(program.is_loaded());
  program.bind();
  program.set_parameter_4f(0, 1, 1, 0, 1);
  draw_quad(0, 0, 4, 4);
  program.unbind();
  EXPECT_EQ(read_pixel(1, 1), (rgba{255, 255, 0, 255}));
}

TEST_F(fragment_program_test, reloading_replaces_the_parameters_and_their_order) {
  fragment_program program;
  program.load(fill_source, "fill_fp");
  // Loads over a loaded program without unload. Index 0 was a vec4 and is now a float, so a
  // parameter list left from the first source would refuse the calls below.
  program.load(
      "#version 120\n"
      "uniform float red;\n"
      "uniform vec4 base;\n"
      "void add_fp() { gl_FragColor = base + vec4(red, 0.0, 0.0, 0.0); }\n",
      "add_fp");
  ASSERT_TRUE(program.is_loaded());
  program.bind();
  program.set_parameter_1f(0, 1.0f);
  program.set_parameter_4f(1, 0, 0, 1, 1);
  draw_quad(0, 0, 4, 4);
  program.unbind();
  // base gives blue and red adds 1 to the first channel, which makes magenta; it comes out only if
  // both parameters arrived.
  EXPECT_EQ(read_pixel(1, 1), (rgba{255, 0, 255, 255}));
}

TEST_F(fragment_program_test, unsupported_and_struct_parameters_are_not_indexed) {
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  oxel::test::cout_capture out;
  fragment_program program;
  // Of these four uniforms only the last is of a supported type. The others take no index, so
  // shown is 0 although it is declared last.
  program.load(
      "#version 120\n"
      "struct tint { vec4 colour; };\n"
      "uniform tint unused_tint;\n"
      "uniform sampler1D ramp;\n"
      "uniform int count;\n"
      "uniform vec4 shown;\n"
      "void shown_fp() { gl_FragColor = shown; }\n",
      "shown_fp");
  ASSERT_TRUE(program.is_loaded());
  program.bind();
  program.set_parameter_4f(0, 0, 1, 1, 1);  // "shown": the only parameter
  draw_quad(0, 0, 4, 4);
  program.unbind();
  EXPECT_EQ(read_pixel(1, 1), (rgba{0, 255, 255, 255}));
  EXPECT_EQ(log.count(ERROR, "using unsupported parameter type: ramp"), 1);
  EXPECT_EQ(log.count(ERROR, "using unsupported parameter type: count"), 1);
  EXPECT_EQ(out.text(), "") << "reported in the log, not on the standard output";
  // One assertion each for ramp and count; the struct is passed over without one.
  EXPECT_EQ(log.count(ERROR, "Assertion: 0\n"), 2);
}

TEST_F(fragment_program_test, arrays_and_row_major_matrices_reach_their_uniforms) {
  fragment_program program;
  // An array takes one index however many elements it has: palette is 0, transform 1, shades 2 and
  // choice 3. choice picks which of the other three a quad shows.
  program.load(
      "#version 120\n"
      "uniform vec4 palette[3];\n"
      "uniform mat4 transform;\n"
      "uniform vec3 shades[2];\n"
      "uniform float choice;\n"
      "void table_fp()\n"
      "{\n"
      "  if (choice < 0.5) gl_FragColor = palette[2];\n"
      "  else if (choice < 1.5) gl_FragColor = transform * vec4(0.0, 0.0, 0.0, 1.0);\n"
      "  else gl_FragColor = vec4(shades[1], 1.0);\n"
      "}\n",
      "table_fp");
  ASSERT_TRUE(program.is_loaded());
  const float colours[] = {1, 0, 0, 1, 0, 1, 0, 1};
  // The arguments after the index are the first element and the number of elements. palette[2]
  // therefore gets the second group of four values, green.
  program.set_parameter_array_4f(0, 1, 2, colours);  // elements 1 and 2
  // Row-major: the translation is the last column.
  const double matrix[16] = {1, 0, 0, 0.2, 0, 1, 0, 0.6, 0, 0, 1, 0, 0, 0, 0, 1};
  // Multiplying by (0, 0, 0, 1) picks out the last column, (0.2, 0.6, 0, 1), which reads back as
  // 51, 153, 0, 255. Taken by columns instead, the same numbers would give opaque black.
  program.set_matrix_parameter(1, matrix);
  const float shades[] = {1, 1, 1, 0, 0, 1};
  // Two elements of three floats each, packed without padding, so shades[1] is (0, 0, 1), blue.
  program.set_parameter_array_3f(2, 0, 2, shades);
  program.bind();
  program.set_parameter_1f(3, 0);
  draw_quad(0, 0, 4, 4);
  program.set_parameter_1f(3, 1);
  draw_quad(4, 0, 8, 4);
  program.set_parameter_1f(3, 2);
  draw_quad(8, 0, 12, 4);
  program.unbind();
  EXPECT_EQ(read_pixel(1, 1), (rgba{0, 255, 0, 255}));
  EXPECT_EQ(read_pixel(5, 1), (rgba{51, 153, 0, 255}));
  EXPECT_EQ(read_pixel(9, 1), (rgba{0, 0, 255, 255}));
}

// Two rectangle textures of one texel each, read at the fragment's window position.
TEST_F(fragment_program_test, rectangle_samplers_take_their_textures_on_their_own_units) {
  GLuint textures[2];
  glGenTextures(2, textures);
  const unsigned char texels[2][4] = {{255, 0, 0, 255}, {0, 0, 255, 255}};
  for (int i = 0; i < 2; ++i) {
    glBindTexture(GL_TEXTURE_RECTANGLE, textures[i]);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels[i]);
  }
  // Nothing stays bound, so the colours can only come from textures that the program binds itself.
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);

  oxel::test::log_capture log;
  fragment_program program;
  // Rectangle samplers belong to GLSL itself from version 1.40 on, so this source asks for a later
  // version than the others. Their coordinates count texels, which makes (0.5, 0.5) the centre of
  // the only one.
  program.load(
      "#version 150 compatibility\n"
      "uniform sampler2DRect left_image;\n"
      "uniform sampler2DRect right_image;\n"
      "void split_fp()\n"
      "{\n"
      "  vec2 texel = vec2(0.5, 0.5);\n"
      "  gl_FragColor = gl_FragCoord.x < 16.0 ? texture(left_image, texel)\n"
      "                                       : texture(right_image, texel);\n"
      "}\n",
      "split_fp");
  ASSERT_TRUE(program.is_loaded());
  // Textures are given before bind. If both samplers read the same unit, the two halves of the
  // quad would have the same colour.
  program.set_texture_parameter(0, textures[0]);
  program.set_texture_parameter(1, textures[1]);
  program.set_parameter_4f(0, 1, 1, 1, 1);  // a sampler: refused
  program.bind();
  draw_quad(0, 0, 32, 4);
  program.unbind();
  // Fragments are sampled at pixel centres, so pixel 2 has x = 2.5, left of the split at 16, and
  // pixel 30 has x = 30.5, right of it.
  EXPECT_EQ(read_pixel(2, 1), (rgba{255, 0, 0, 255}));
  EXPECT_EQ(read_pixel(30, 1), (rgba{0, 0, 255, 255}));
  EXPECT_EQ(log.count(ERROR, "unable to set fragment_program parameter in : split_fp"), 1);
  glDeleteTextures(2, textures);
}

TEST_F(fragment_program_test, unload_keeps_a_shared_context_and_releases_its_own) {
  // The caller creates this context and destroys it. A program given a context only uses it, so
  // neither unload nor the destructor at the end of the block may end it.
  platform::cg::context_handle shared = platform::cg::create_context();
  {
    fragment_program program(shared);
    program.load(fill_source, "fill_fp");
    EXPECT_TRUE(program.is_loaded());
    program.unload();
    EXPECT_FALSE(program.is_loaded());
    EXPECT_TRUE(platform::cg::is_context(shared));
    // Loading again after unload works in the same shared context.
    program.load(fill_source, "fill_fp");
    EXPECT_TRUE(program.is_loaded());
  }
  // Checked again here because the program's destructor has run since the last check.
  EXPECT_TRUE(platform::cg::is_context(shared));
  platform::cg::destroy_context(shared);
  EXPECT_FALSE(platform::cg::is_context(shared));

  // Built without a context, this program has to get one of its own for load, and unload gives it
  // up.
  fragment_program own;
  own.unload();  // never loaded: nothing to do
  own.load(fill_source, "fill_fp");
  own.unload();
  EXPECT_FALSE(own.is_loaded());
}

}  // namespace
}  // namespace oxel::gl::cg
