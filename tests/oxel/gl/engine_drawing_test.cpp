/*
 * Draws through the engine into a 32 x 32 offscreen target and reads single pixels back to see
 * which were covered. Pixel n spans n to n + 1 with its centre at n + 0.5, hence the many
 * coordinates ending in .5 for points and lines. Colour, matrices and drawn pixels live in the GL
 * context, so the steps of a test build on one another until something clears or restores them.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "oxel/gl/engine.h"
#include "oxel/gl/gl_drawing.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::gl {
namespace {

using test::read_pixel;
using test::rgba;

// What an untouched pixel reads as, alpha included.
constexpr rgba black{0, 0, 0, 0};
constexpr rgba red{255, 0, 0, 255};

// A 32 x 32 target in pixel coordinates, drawing in opaque red.
class engine_drawing_test : public test::display_test {
 protected:
  void SetUp() override {
    display_test::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so without this check
    // the set-up would go on without a display.
    if (HasFatalFailure()) return;
    // GL calls need a current context, so the window comes before the target.
    window = test::make_current_window();
    target = std::make_unique<test::offscreen_target>(32, 32);
    ASSERT_TRUE(target->complete());
    gfx->set_color(1, 0, 0, 1);
  }
  // A deep orthographic view for solids, with the origin moved to (16, 16).
  void solid_view() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The range from -100 to 100 leaves room on both sides of z = 0 for solids centred on the
    // origin.
    glOrtho(0, 32, 0, 32, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(16, 16, 0);
  }

  // Members are destroyed in reverse order, so the target goes while its window still exists.
  std::unique_ptr<gl_window> window;
  std::unique_ptr<test::offscreen_target> target;
  engine* gfx = singleton<engine>::get_instance();
};

TEST_F(engine_drawing_test, rectangles_fill_exactly_their_area) {
  // Position and size: x covers pixels 4 to 13 and y covers 6 to 13, so the black checks sit one
  // pixel outside the edges.
  gfx->draw_rectangle(4, 6, 10, 8);
  EXPECT_EQ(read_pixel(4, 6), red);
  EXPECT_EQ(read_pixel(13, 13), red);
  EXPECT_EQ(read_pixel(14, 6), black);
  EXPECT_EQ(read_pixel(4, 14), black);
  EXPECT_EQ(read_pixel(3, 10), black);

  // Here the last two arguments are the opposite corner, not a size: pixels 20 to 27 across and 20
  // to 23 up.
  gfx->draw_rectangle_corners(20, 20, 28, 24);
  EXPECT_EQ(read_pixel(20, 20), red);
  EXPECT_EQ(read_pixel(27, 23), red);
  EXPECT_EQ(read_pixel(28, 23), black);
  EXPECT_EQ(read_pixel(27, 24), black);
}

TEST_F(engine_drawing_test, lines_and_outlines_touch_only_their_pixels) {
  // A y of 2.5 runs along the centres of row 2, so rounding cannot push the line into row 3.
  gfx->draw_line(2, 2.5f, 20, 2.5f);
  EXPECT_EQ(read_pixel(10, 2), red);
  EXPECT_EQ(read_pixel(10, 3), black);
  EXPECT_EQ(read_pixel(21, 2), black);

  // The far corner is at 14.5, 16.5, which puts the sides on columns 4 and 14 and the edges on
  // rows 6 and 16.
  gfx->draw_rectangle_outline(4.5f, 6.5f, 10, 10);
  EXPECT_EQ(read_pixel(4, 10), red);   // left side
  EXPECT_EQ(read_pixel(14, 10), red);  // right side
  EXPECT_EQ(read_pixel(9, 16), red);   // top
  EXPECT_EQ(read_pixel(9, 6), red);    // bottom, closing the loop
  EXPECT_EQ(read_pixel(9, 10), black);

  draw_line_2d(2, 28.5f, 20, 28.5f);
  EXPECT_EQ(read_pixel(10, 28), red);
  EXPECT_EQ(read_pixel(10, 27), black);
}

TEST_F(engine_drawing_test, points_triangles_and_coloured_vertex_lists) {
  gfx->draw_point(30.5f, 30.5f);
  EXPECT_EQ(read_pixel(30, 30), red);

  // The slanted side is x + y = 16. The centre of pixel (2, 2) sums to 5 and lies inside, that of
  // (12, 12) sums to 25 and lies outside.
  gfx->draw_triangle(0, 0, 16, 0, 0, 16);
  EXPECT_EQ(read_pixel(2, 2), red);
  EXPECT_EQ(read_pixel(12, 12), black);

  // Each entry holds four colour values and then the position; its own colour must win over the
  // red set by the fixture.
  gfx->draw_colored_vertices({{0, 1, 0, 1, 20.5f, 20.5f, 0}, {0, 0, 1, 1, 22.5f, 20.5f, 0}},
                             GL_POINTS);
  EXPECT_EQ(read_pixel(20, 20), (rgba{0, 255, 0, 255}));
  EXPECT_EQ(read_pixel(22, 20), (rgba{0, 0, 255, 255}));

  gfx->draw_colored_vertices_2d({{1, 1, 0, 1, 24.5f, 26.5f}, {0, 1, 1, 1, 26.5f, 26.5f}},
                                GL_POINTS);
  EXPECT_EQ(read_pixel(24, 26), (rgba{255, 255, 0, 255}));
  EXPECT_EQ(read_pixel(26, 26), (rgba{0, 255, 255, 255}));
  EXPECT_EQ(read_pixel(25, 26), black);
}

TEST_F(engine_drawing_test, textured_vertex_lists_take_their_positions_after_coordinates_and_normals) {
  // Two texels, green then blue, along s; each point samples one of them.
  const std::uint8_t texels[] = {0, 255, 0, 255, 0, 0, 255, 255};
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // The default minifying filter expects mipmaps, and with a single level the texture would be
  // incomplete and not applied. GL_NEAREST also keeps the two texels from blending.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  // The default mode multiplies the texel by the current colour, and green or blue times red would
  // come out black.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glEnable(GL_TEXTURE_2D);
  // The values 0.25 and 0.75 are the centres of the two texels along s. Reading the position from
  // the wrong offset would move the points off columns 5 and 7.
  gfx->draw_textured_vertices({{0.25f, 0.5f, 0, 0, 1, 5.5f, 9.5f, 0}, {0.75f, 0.5f, 0, 0, 1, 7.5f, 9.5f, 0}},
                              GL_POINTS);
  glDisable(GL_TEXTURE_2D);
  glDeleteTextures(1, &name);
  EXPECT_EQ(read_pixel(5, 9), (rgba{0, 255, 0, 255}));
  EXPECT_EQ(read_pixel(7, 9), (rgba{0, 0, 255, 255}));
  EXPECT_EQ(read_pixel(6, 9), black);
  // An empty list has to be accepted; no pixel is checked after it.
  gfx->draw_textured_vertices({}, GL_POINTS);
}

TEST_F(engine_drawing_test, a_shorter_textured_list_reuses_the_longer_array_and_draws_only_its_own_points) {
  // The 2D layout without a texture: the points take the current colour.
  std::vector<vertex_t2f_v2f> long_list(100);
  // The remainder folds the hundred points onto rows 0 to 29 of column 20, so they all stay inside
  // the target.
  for (int i = 0; i < 100; ++i) long_list[static_cast<std::size_t>(i)] = {0, 0, 20.5f, 0.5f + static_cast<float>(i % 30)};
  // The null pointer carries no data; its type picks the vertex layout whose capacity is asked
  // for.
  const auto capacity = [] { return engine::get_vertex_list_capacity(static_cast<const vertex_t2f_v2f*>(nullptr)); };
  // The capacity is read without an engine object and may already have been grown by an earlier
  // test, so the expectation below is the larger of this value and 100.
  const std::uint32_t before = capacity();
  gfx->draw_vertices(long_list, GL_POINTS);
  const std::uint32_t grown = capacity();
  EXPECT_EQ(grown, std::max(before, 100u));
  std::vector<vertex_t2f_v2f> short_list(10);
  // Ten points from x = 2.5 to 11.5, so pixel 12 is the first one past the end.
  for (int i = 0; i < 10; ++i) short_list[static_cast<std::size_t>(i)] = {0, 0, 2.5f + static_cast<float>(i), 3.5f};
  gfx->draw_vertices(short_list, GL_POINTS);
  EXPECT_EQ(capacity(), grown) << "the array of 100 is kept, not shrunk";
  EXPECT_EQ(read_pixel(2, 3), red);
  EXPECT_EQ(read_pixel(11, 3), red);
  EXPECT_EQ(read_pixel(12, 3), black) << "only the ten vertices of the short list";
  EXPECT_EQ(read_pixel(20, 29), red);
  // The layout with normals keeps its own array.
  gfx->draw_vertices(std::vector<vertex_t2f_n3f_v3f>{{0, 0, 0, 0, 1, 25.5f, 25.5f, 0}}, GL_POINTS);
  EXPECT_GE(engine::get_vertex_list_capacity(static_cast<const vertex_t2f_n3f_v3f*>(nullptr)), 1u);
  EXPECT_EQ(read_pixel(25, 25), red);
}

TEST_F(engine_drawing_test, scratch_array_grows_for_longer_lists_and_empty_lists_draw_nothing) {
  oxel::test::log_capture log;
  gfx->draw_float_vertices({}, GL_POINTS);
  gfx->draw_float_vertices({{0.5f, 0.5f}, {1.5f, 0.5f}}, GL_POINTS);
  std::vector<vertex_2f> row;
  // After lists of none and two, 32 points make a longer one; pixel 31 shows that its last vertex
  // arrived as well.
  for (int x = 0; x < 32; ++x) row.push_back({x + 0.5f, 4.5f});
  gfx->draw_float_vertices(row, GL_POINTS);
  EXPECT_EQ(read_pixel(1, 0), red);
  EXPECT_EQ(read_pixel(31, 4), red);
  EXPECT_TRUE(log.texts(ERROR).empty());
}

TEST_F(engine_drawing_test, disc_of_four_segments_is_a_diamond) {
  // With radius 8 the diamond is |dx| + |dy| <= 8 around (16, 16). The centre of pixel (12, 16)
  // gives 3.5 + 0.5 = 4, inside; that of (10, 10) gives 5.5 + 5.5 = 11, outside.
  gfx->draw_disc(8, 4, 16, 16);
  EXPECT_EQ(read_pixel(16, 16), red);
  EXPECT_EQ(read_pixel(12, 16), red);
  // Inside a round disc of that radius, outside the diamond.
  EXPECT_EQ(read_pixel(10, 10), black);

  // The diamond covered the centre pixel, so it is wiped before checking that zero and negative
  // segment counts draw nothing.
  glClear(GL_COLOR_BUFFER_BIT);
  gfx->draw_disc(8, 0, 16, 16);
  gfx->draw_disc(8, -1, 16, 16);
  EXPECT_EQ(read_pixel(16, 16), black);
}

TEST_F(engine_drawing_test, immediate_circle_in_a_unit_view_restores_the_matrices) {
  double projection_before[16], projection_after[16];
  gfx->get_projection_matrix(projection_before);
  // In the unit view 1 stands for 32 pixels, so the centre is at 16 and the radius is 8. Pixel
  // (20, 22) is off by 4.5 and 6.5, about 7.9 away and just inside; (16, 25) is 9.5 up and
  // outside.
  draw_circle(0.5f, 0.5f, 0.25f, 32, true);
  gfx->get_projection_matrix(projection_after);
  EXPECT_EQ(read_pixel(16, 16), red);
  EXPECT_EQ(read_pixel(16, 25), black);
  EXPECT_EQ(read_pixel(20, 22), red);
  // The comparison is exact, so a view undone by arithmetic instead of from a saved matrix could
  // fail on rounding.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(projection_after[i], projection_before[i]) << i;
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
}

// Whatever view was set, an identity view draws in clip space over the
// whole target, and both matrices come back at its end.
TEST_F(engine_drawing_test, identity_view_draws_in_clip_space_and_restores_the_matrices) {
  solid_view();
  double projection_before[16], projection_after[16], modelview_before[16], modelview_after[16];
  gfx->get_projection_matrix(projection_before);
  gfx->get_modelview_matrix(modelview_before);
  {
    // The inner block ends the life of the view, so the matrices are read again after they have
    // been restored.
    const identity_view view;
    // Clip coordinate -0.5 lands at (-0.5 + 1) / 2 * 32 = 8 and 0.5 at 24.
    glBegin(GL_QUADS);
    glVertex2f(-0.5f, -0.5f);
    glVertex2f(0.5f, -0.5f);
    glVertex2f(0.5f, 0.5f);
    glVertex2f(-0.5f, 0.5f);
    glEnd();
  }
  gfx->get_projection_matrix(projection_after);
  gfx->get_modelview_matrix(modelview_after);
  // The middle half of the target, pixels 8 to 23.
  EXPECT_EQ(read_pixel(8, 8), red);
  EXPECT_EQ(read_pixel(23, 23), red);
  EXPECT_EQ(read_pixel(7, 16), black);
  EXPECT_EQ(read_pixel(24, 16), black);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(projection_after[i], projection_before[i]) << i;
    EXPECT_EQ(modelview_after[i], modelview_before[i]) << i;
  }
  // The matrix mode is state of its own: both matrices could be right while later matrix calls
  // went to the wrong one.
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(engine_drawing_test, polygon_mode_lines_apply_to_front_faces_only) {
  gfx->set_polygon_mode(cull_face_mode::front, polygon_mode::line);
  // Counter-clockwise: a front face, drawn as its edges.
  gfx->draw_triangle(2.5f, 2.5f, 20.5f, 2.5f, 2.5f, 20.5f);
  EXPECT_EQ(read_pixel(10, 2), red);
  EXPECT_EQ(read_pixel(6, 6), black);
  // Clockwise: a back face, still filled.
  gfx->draw_triangle(24, 24, 24, 31, 31, 24);
  EXPECT_EQ(read_pixel(26, 26), red);

  // The face value 0 has no GL counterpart, so the call must warn and leave the polygon modes as
  // they were.
  oxel::test::log_capture log;
  gfx->set_polygon_mode(static_cast<cull_face_mode>(0), polygon_mode::point);
  EXPECT_EQ(log.count(WARNING, "mode not translated yet : 0"), 1);
  // GL_POLYGON_MODE yields two values, front and then back, so the array needs both places.
  GLint modes[2] = {0, 0};
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_LINE);
  EXPECT_EQ(modes[1], GL_FILL);
}

TEST_F(engine_drawing_test, solids_cover_their_silhouettes) {
  solid_view();
  // An edge of 8 around the moved origin runs from 12 to 20, covering pixels 12 to 19.
  gfx->draw_cube(8, {0, 0, 0});
  EXPECT_EQ(read_pixel(12, 16), red);
  EXPECT_EQ(read_pixel(19, 19), red);
  EXPECT_EQ(read_pixel(11, 16), black);
  EXPECT_EQ(read_pixel(20, 16), black);

  glClear(GL_COLOR_BUFFER_BIT);
  // A radius of 6 reaches up to y = 22, so row 21 is the last one covered.
  gfx->draw_sphere(6, 16, 8);
  EXPECT_EQ(read_pixel(16, 16), red);
  EXPECT_EQ(read_pixel(16, 21), red);
  EXPECT_EQ(read_pixel(16, 22), black);

  glClear(GL_COLOR_BUFFER_BIT);
  // A zero in either subdivision count must draw nothing.
  gfx->draw_sphere(6, 16, 0);
  gfx->draw_sphere(6, 0, 8);
  EXPECT_EQ(read_pixel(16, 16), black);

  // An open tube around the y axis, seen from the side: a rectangle.
  gfx->draw_cylinder(6, 10, 16);
  // Height 10 around y = 16 ends at 21, and radius 6 around x = 16 ends at 22, so row 20 and
  // column 21 are the last ones covered.
  EXPECT_EQ(read_pixel(16, 20), red);
  EXPECT_EQ(read_pixel(16, 21), black);
  EXPECT_EQ(read_pixel(21, 16), red);
  EXPECT_EQ(read_pixel(22, 16), black);
}

TEST_F(engine_drawing_test, capability_switches_follow_their_argument) {
  struct row {
    // The lambdas in the table capture nothing, which lets them convert to this plain function
    // pointer.
    void (*call)(engine&, bool);
    GLenum capability;
  };
  const row rows[] = {
      {[](engine& e, bool on) { e.enable_blend(on); }, GL_BLEND},
      {[](engine& e, bool on) { e.enable_cull_face(on); }, GL_CULL_FACE},
      {[](engine& e, bool on) { e.enable_depth_test(on); }, GL_DEPTH_TEST},
      {[](engine& e, bool on) { e.enable_lighting(on); }, GL_LIGHTING},
      {[](engine& e, bool on) { e.enable_line_smooth(on); }, GL_LINE_SMOOTH},
      {[](engine& e, bool on) { e.enable_line_stipple(on); }, GL_LINE_STIPPLE},
      {[](engine& e, bool on) { e.enable_multisample(on); }, GL_MULTISAMPLE},
      {[](engine& e, bool on) { e.enable_point_smooth(on); }, GL_POINT_SMOOTH},
      {[](engine& e, bool on) { e.enable_polygon_offset_fill(on); }, GL_POLYGON_OFFSET_FILL},
      {[](engine& e, bool on) { e.enable_polygon_offset_line(on); }, GL_POLYGON_OFFSET_LINE},
      {[](engine& e, bool on) { e.enable_polygon_smooth(on); }, GL_POLYGON_SMOOTH},
      {[](engine& e, bool on) { e.enable_texture_2d(on); }, GL_TEXTURE_2D},
  };
  for (const row& r : rows) {
    // Switching on and then off proves both directions whatever the state was before, and leaves
    // the capability off for the next row.
    r.call(*gfx, true);
    EXPECT_TRUE(glIsEnabled(r.capability)) << std::hex << r.capability;
    r.call(*gfx, false);
    EXPECT_FALSE(glIsEnabled(r.capability)) << std::hex << r.capability;
  }
}

TEST_F(engine_drawing_test, values_set_through_the_engine_read_back) {
  gfx->set_point_size(3);
  EXPECT_EQ(gfx->get_point_size(), 3);
  // GL itself would clamp a repeat of 0x1FF (511) to 256, so reading back 255 shows that the
  // engine limits the value first.
  gfx->set_line_stipple(0x1FF, 0xF0F0);
  std::uint16_t pattern = 0;
  gfx->get_line_stipple_pattern(pattern);
  EXPECT_EQ(pattern, 0xF0F0);
  GLint repeat = 0;
  glGetIntegerv(GL_LINE_STIPPLE_REPEAT, &repeat);
  EXPECT_EQ(repeat, 0xFF);

  gfx->set_color(color4d{0.0, 1.0, 0.0, 0.5});
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ(colour[1], 1.0f);
  EXPECT_EQ(colour[3], 0.5f);

  gfx->set_hint(hint_target::line_smooth, hint_mode::nicest);
  // The mode 7 has no translation; the hint set just before must survive this call.
  gfx->set_hint(hint_target::line_smooth, static_cast<hint_mode>(7));
  GLint hint = 0;
  glGetIntegerv(GL_LINE_SMOOTH_HINT, &hint);
  EXPECT_EQ(hint, GL_NICEST);

  gfx->push_ortho(0, 2, 0, 2, -1, 1);
  double projection[16];
  gfx->get_projection_matrix(projection);
  EXPECT_EQ(projection[0], 1.0);  // 2 / (right - left)
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  // push_ortho saves both matrices, so both pops are needed. The fixture's view then shows again,
  // with 2 / 32 for its width of 32 pixels.
  gfx->pop_projection();
  gfx->pop_modelview();
  gfx->get_projection_matrix(projection);
  EXPECT_EQ(projection[0], 2.0 / 32);
}

}  // namespace
}  // namespace oxel::gl
