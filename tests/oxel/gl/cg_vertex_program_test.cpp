/*
 * Draws small quads through vertex programs and reads single pixels to see where they landed and
 * in which colour. The fixture supplies a current context and a 32 x 32 target in pixel
 * coordinates, so a shift of 16 in a uniform is a shift of 16 pixels. Parameters are set by
 * declaration index, before or after binding, and reach the vertices when a quad is drawn with the
 * program bound. The later tests cover matrices taken from the GL state and texts that fail to
 * compile or declare a refused type, where the log is checked as well as the picture.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>

#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/cg/vertex_program.h"
#include "platform/cg/cg.h"
#include "tests/oxel/gl/cg_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/expect_assertions.h"

namespace oxel::gl::cg {
namespace {

using gl::test::draw_quad;
using gl::test::read_pixel;
using gl::test::rgba;

// What an untouched pixel of the target reads as, alpha included.
constexpr rgba black{0, 0, 0, 0};
constexpr rgba red{255, 0, 0, 255};
constexpr double identity_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Moves every vertex by a uniform offset and passes the colour on.
const std::string shift_source =
    "#version 120\n"
    "uniform float unused_scale;\n"
    "uniform vec2 shift;\n"
    "void shift_vp()\n"
    "{\n"
    "  gl_Position = gl_ModelViewProjectionMatrix * (gl_Vertex + vec4(shift, 0.0, 0.0));\n"
    "  gl_FrontColor = gl_Color;\n"
    "}\n";

using vertex_program_test = gl::test::program_test;

// The quad covers 0 to 8 on both axes and moves by (16, 8) to x 16 to 24 and y 8 to 16. Pixel (20,
// 12) is therefore inside it, and (4, 4) shows that nothing stayed at the old place.
TEST_F(vertex_program_test, uniform_offset_moves_the_quad_by_index) {
  vertex_program program;
  program.load(shift_source, "shift_vp");
  ASSERT_TRUE(program.is_initialized());
  program.set_parameter_2f(1, 16, 8);  // index 1: "shift", after the unused one
  program.bind();
  glColor4f(1, 0, 0, 1);
  draw_quad(0, 0, 8, 8);
  program.unbind();

  EXPECT_EQ(read_pixel(20, 12), red);
  EXPECT_EQ(read_pixel(4, 4), black);
}

TEST_F(vertex_program_test, a_setter_of_another_type_logs_and_sets_nothing) {
  oxel::test::log_capture log;
  vertex_program program;
  program.load(shift_source, "shift_vp");
  // Sets a known shift of zero first, so that a wrong setter which did take effect would move the
  // quad.
  program.set_parameter_2f(1, 0, 0);
  program.set_parameter_1f(1, 16);                   // "shift" is a float2
  program.set_parameter_4f(1, 16, 16, 0, 0);
  program.set_matrix_parameter(0, identity_matrix);  // "unused_scale" is a float
  // One entry for each of the three mismatched calls. The text ends in a newline, which is part of
  // the match.
  EXPECT_EQ(log.count(ERROR, "unable to set vertex_program parameter in : shift_vp\n"), 3);
  program.bind();
  glColor4f(1, 0, 0, 1);
  draw_quad(0, 0, 8, 8);
  program.unbind();
  EXPECT_EQ(read_pixel(4, 4), red) << "the quad stays where it was";
  EXPECT_EQ(read_pixel(20, 12), black);
}

// The two program kinds are switched independently: unbinding one must leave the other active.
// Each of the three quads starts in its own band of y, so its place tells whether the vertex
// program ran and its colour whether the fragment program did.
TEST_F(vertex_program_test, vertex_and_fragment_programs_bind_and_unbind_apart) {
  vertex_program mover;
  mover.load(shift_source, "shift_vp");
  fragment_program painter;
  painter.load("#version 120\nuniform vec4 paint;\nvoid paint_fp() { gl_FragColor = paint; }\n",
               "paint_fp");
  ASSERT_TRUE(painter.is_loaded());
  mover.set_parameter_2f(1, 16, 0);
  painter.set_parameter_4f(0, 0, 1, 0, 1);
  glColor4f(1, 0, 0, 1);

  mover.bind();
  painter.bind();
  draw_quad(0, 0, 8, 8);  // moved and painted green
  painter.unbind();
  draw_quad(0, 16, 8, 24);  // moved, fixed-function red
  mover.unbind();
  painter.bind();
  draw_quad(0, 8, 8, 16);  // in place, painted green
  painter.unbind();

  // Moved by 16 and painted: both programs were active.
  EXPECT_EQ(read_pixel(20, 4), (rgba{0, 255, 0, 255}));
  // Moved but in the current colour: unbinding the painter left the mover bound.
  EXPECT_EQ(read_pixel(20, 20), red);
  // In place but painted: the mover was off and the painter worked without it.
  EXPECT_EQ(read_pixel(4, 12), (rgba{0, 255, 0, 255}));
  EXPECT_EQ(read_pixel(4, 4), black);
  EXPECT_EQ(read_pixel(4, 20), black);
}

TEST_F(vertex_program_test, state_matrix_parameter_takes_the_current_transform) {
  vertex_program program;
  program.load(
      "#version 120\n"
      "uniform mat4 view_projection;\n"
      "void own_matrix_vp()\n"
      "{\n"
      "  gl_Position = view_projection * gl_Vertex;\n"
      "  gl_FrontColor = gl_Color;\n"
      "}\n",
      "own_matrix_vp");
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(16, 0, 0);
  // Takes the product of the matrices as they are at this call, so it has to come after
  // glTranslatef.
  program.set_state_matrix_parameter(0, state_matrix::modelview_projection, matrix_transform::identity);
  // Clears the model-view matrix before the draw. The quad can then land at x 16 to 24 only if the
  // uniform kept the earlier transform instead of following the GL state.
  glLoadIdentity();
  program.bind();
  glColor4f(1, 0, 0, 1);
  draw_quad(0, 0, 8, 8);
  program.unbind();
  EXPECT_EQ(read_pixel(20, 4), red);
  EXPECT_EQ(read_pixel(4, 4), black);
}

TEST_F(vertex_program_test, inverse_state_matrix_undoes_the_transform) {
  vertex_program program;
  program.load(
      "#version 120\n"
      "uniform mat4 undo;\n"
      "void undo_vp()\n"
      "{\n"
      "  gl_Position = gl_ModelViewProjectionMatrix * (undo * gl_Vertex);\n"
      "  gl_FrontColor = gl_Color;\n"
      "}\n",
      "undo_vp");
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(16, 8, 0);
  glScalef(2, 2, 1);
  // The shader applies the inverse first and the full transform after it, so the two model-view
  // steps cancel and only the projection is left. Without the inverse the 4 x 4 quad would cover x
  // 16 to 24 and y 8 to 16, where (18, 10) is checked to be empty.
  program.set_state_matrix_parameter(0, state_matrix::modelview, matrix_transform::inverse);
  program.bind();
  glColor4f(1, 0, 0, 1);
  draw_quad(0, 0, 4, 4);  // lands where it would without the model-view transform
  program.unbind();
  glLoadIdentity();
  EXPECT_EQ(read_pixel(2, 2), red);
  EXPECT_EQ(read_pixel(18, 10), black);
}

TEST_F(vertex_program_test, broken_source_logs_and_leaves_a_program_that_draws_nothing) {
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  vertex_program program;
  program.load("#version 120\nvoid broken_vp() { gl_Position = missing * gl_Vertex; }\n",
               "broken_vp");
  // A failed load still counts as initialized, so this flag does not tell whether the text
  // compiled.
  EXPECT_TRUE(program.is_initialized());
  const auto errors = log.texts(ERROR);
  std::string load_error;
  // Picks the load error by its fixed beginning, since the compiler's message after it differs
  // between drivers. Only the name of the undeclared variable is looked for in the rest.
  for (const std::string& text : errors)
    if (text.rfind("unable to load vertex program:\nbroken_vp\nCg Error # :", 0) == 0) load_error = text;
  EXPECT_NE(load_error.find("missing"), std::string::npos) << load_error;
  EXPECT_EQ(log.count(ERROR, "Assertion: 0\n"), 0) << "a text that does not compile is logged, not asserted";

  program.set_parameter_2f(0, 1, 1);  // nothing loaded: sets nothing
  program.bind();
  glColor4f(1, 1, 1, 1);
  // Covers the whole target, so a fallback to fixed-function drawing would turn the pixel white.
  draw_quad(0, 0, 32, 32);
  program.unbind();
  EXPECT_EQ(read_pixel(16, 16), black);

  // After destroy_program the next load starts again.
  program.destroy_program();
  EXPECT_FALSE(program.is_initialized());
  program.load(shift_source, "shift_vp");
  EXPECT_TRUE(program.is_initialized());
  program.set_parameter_2f(1, 0, 0);
  program.bind();
  // The current colour is still the white set before the failed draw, hence the white pixel
  // expected below.
  draw_quad(0, 0, 4, 4);
  program.unbind();
  EXPECT_EQ(read_pixel(1, 1), (rgba{255, 255, 255, 255}));
}

// A refused uniform costs one log entry and one assertion but does not fail the load. It gets no
// index, so the uniforms declared after it move down by one.
TEST_F(vertex_program_test, sampler3d_is_refused_with_an_error_entry) {
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  vertex_program program;
  program.load(
      "#version 120\n"
      "uniform sampler3D volume;\n"
      "uniform vec2 shift;\n"
      "void volume_vp() { gl_Position = gl_ModelViewProjectionMatrix * (gl_Vertex + vec4(shift, 0.0, 0.0)); }\n",
      "volume_vp");
  EXPECT_EQ(log.count(ERROR, "using unsupported parameter type: volume"), 1);
  EXPECT_EQ(log.count(ERROR, "Assertion: 0\n"), 1);
  program.set_parameter_2f(0, 16, 0);  // "shift" moved to index 0
  program.bind();
  glColor4f(1, 0, 0, 1);
  draw_quad(0, 0, 4, 4);
  program.unbind();
  EXPECT_EQ(read_pixel(17, 1), red);
}

}  // namespace
}  // namespace oxel::gl::cg
