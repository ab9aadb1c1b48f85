/*
 * Checks vertex arrays kept in client memory or in GL buffer objects, and the buffer handles on
 * their own. An array goes through allocate, map_buffer, writes, unmap_buffer and then a draw;
 * some tests leave that order on purpose to pin down what is reported and what still works. The
 * client-memory tests at the top make no window current, whereas the others need a current context
 * and mostly judge a draw by pixels read back from an offscreen target.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "oxel/gl/gl_vertex.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::gl {
namespace {

using test::display_test;
using test::make_current_window;
using test::offscreen_target;
using test::read_pixel;
using test::rgba;

constexpr rgba black{0, 0, 0, 0};
constexpr rgba white{255, 255, 255, 255};
constexpr rgba red{255, 0, 0, 255};

// The defaults differ by layout: here the one with a normal starts as opaque black, the one
// without as opaque white. Reading the second vertex shows that the defaults do not stop at the
// first.
TEST(gl_vertex_array, fresh_client_vertices_take_the_layout_defaults) {
  gl_vertex_array<vertex_c4f_n3f_v3f> lit;
  ASSERT_TRUE(lit.allocate(2, GL_STREAM_DRAW));
  vertex_c4f_n3f_v3f* v = lit.map_buffer();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ((std::vector<float>{v[1].r, v[1].g, v[1].b, v[1].a}), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ((std::vector<float>{v[1].nx, v[1].ny, v[1].nz}), (std::vector<float>{0, 0, 1}));
  lit.unmap_buffer();

  gl_vertex_array<vertex_c4f_v3f> coloured;
  coloured.allocate(1, GL_STREAM_DRAW);
  const vertex_c4f_v3f* c = coloured.map_buffer();
  EXPECT_EQ((std::vector<float>{c->r, c->g, c->b, c->a, c->x, c->y, c->z}),
            (std::vector<float>{1, 1, 1, 1, 0, 0, 0}));
  coloured.unmap_buffer();
}

// A size of zero counts as success although map_buffer then returns null, so a caller has to test
// the pointer and not just the result of allocate.
TEST(gl_vertex_array, allocating_zero_client_vertices_frees_the_array) {
  gl_vertex_array<vertex_2f> array;
  array.allocate(3, GL_STREAM_DRAW);
  EXPECT_TRUE(array.allocate(0, GL_STREAM_DRAW));
  EXPECT_EQ(array.get_size(), 0u);
  EXPECT_EQ(array.map_buffer(), nullptr);
  array.unmap_buffer();
}

TEST(gl_vertex_array, one_mapped_array_per_layout_in_the_whole_program) {
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  gl_vertex_array<color_vertex_2f> first, second;
  gl_vertex_array<vertex_2f> other_layout;
  first.allocate(1, GL_STREAM_DRAW);
  second.allocate(1, GL_STREAM_DRAW);
  other_layout.allocate(1, GL_STREAM_DRAW);

  first.map_buffer();
  other_layout.map_buffer();
  EXPECT_EQ(log.count(ERROR, "gl_vertex_array::map_buffer : a buffer is already mapped"), 0);
  // The second map is reported and still hands out the vertices.
  EXPECT_NE(second.map_buffer(), nullptr);
  EXPECT_EQ(log.count(ERROR, "gl_vertex_array::map_buffer : a buffer is already mapped"), 1);
  const auto texts = log.texts(ERROR);
  ASSERT_FALSE(texts.empty());
  EXPECT_NE(texts.front().find("oxel/gl/gl_vertex"), std::string::npos) << texts.front();

  // The two arrays of one layout share a single mapping. The unmap of second ends it, so first
  // finds nothing to unmap and gives the one error; other_layout has its own mapping and unmaps
  // quietly.
  second.unmap_buffer();
  other_layout.unmap_buffer();
  first.unmap_buffer();
  EXPECT_EQ(log.count(ERROR, "gl_vertex_array::unmap_buffer : no buffer was mapped"), 1);
}

TEST(gl_vertex_array, client_copies_carry_their_own_vertices) {
  gl_vertex_array<vertex_2f> original;
  original.allocate(2, GL_STREAM_DRAW);
  original.map_buffer()[1] = {3, 4};
  original.unmap_buffer();

  gl_vertex_array<vertex_2f> copy(original);
  vertex_2f* v = copy.map_buffer();
  ASSERT_EQ(copy.get_size(), 2u);
  EXPECT_EQ(v[1].x, 3);
  EXPECT_EQ(v[1].y, 4);
  v[1].x = 9;
  copy.unmap_buffer();
  EXPECT_EQ(original.map_buffer()[1].x, 3);
  original.unmap_buffer();

  gl_vertex_array<vertex_2f> assigned(true);
  assigned = original;
  EXPECT_FALSE(assigned.uses_vbo());
  EXPECT_EQ(assigned.map_buffer()[1].y, 4);
  assigned.unmap_buffer();
}

using gl_vertex_draw_test = display_test;

// Four white points on the pixels (0..3, 0) of an 8 x 1 target.
gl_vertex_array<vertex_c4f_v3f> four_points() {
  gl_vertex_array<vertex_c4f_v3f> points;
  points.allocate(4, GL_STREAM_DRAW);
  vertex_c4f_v3f* v = points.map_buffer();
  for (int i = 0; i < 4; ++i) {
    // Puts the point on a pixel centre: i = 2 gives x = 2.5, inside pixel 2. The colour is left at
    // its default, which is the white that the tests look for.
    v[i].x = i + 0.5f;
    v[i].y = 0.5f;
  }
  points.unmap_buffer();
  return points;
}

TEST_F(gl_vertex_draw_test, draw_arrays_draws_only_ranges_inside_the_array) {
  auto window = make_current_window();
  offscreen_target target(8, 1);
  ASSERT_TRUE(target.complete());
  auto points = four_points();

  // 2 + 3 = 5 goes past the 4 vertices, and the whole call is dropped instead of being cut to
  // points 2 and 3.
  points.draw_arrays(GL_POINTS, 2, 3);
  points.draw_arrays(GL_POINTS, 0xFFFFFFFFu, 2);  // would wrap to 1 in 32 bits
  for (int x = 0; x < 4; ++x) EXPECT_EQ(read_pixel(x, 0), black) << x;

  // 1 + 3 = 4 ends exactly at the size and is still allowed.
  points.draw_arrays(GL_POINTS, 1, 3);
  EXPECT_EQ(read_pixel(0, 0), black);
  EXPECT_EQ(read_pixel(1, 0), white);
  EXPECT_EQ(read_pixel(3, 0), white);
  EXPECT_EQ(read_pixel(4, 0), black);
}

TEST_F(gl_vertex_draw_test, drawing_a_mapped_array_is_reported_and_still_draws) {
  auto window = make_current_window();
  offscreen_target target(8, 1);
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  auto points = four_points();
  points.map_buffer();
  points.draw_arrays(GL_POINTS, 0, 1);
  points.draw_elements(GL_POINTS, {3});
  points.unmap_buffer();
  EXPECT_EQ(log.count(ERROR, "gl_vertex_array::draw_arrays : buffer is still mapped"), 1);
  EXPECT_EQ(log.count(ERROR, "gl_vertex_array::draw_elements : buffer is still mapped"), 1);
  EXPECT_EQ(read_pixel(0, 0), white);
  EXPECT_EQ(read_pixel(3, 0), white);
}

TEST_F(gl_vertex_draw_test, buffer_mode_maps_writes_and_draws_from_the_buffer) {
  auto window = make_current_window();
  offscreen_target target(16, 16);
  gl_vertex_array<color_vertex_2f> quad(true);
  ASSERT_TRUE(quad.allocate(4, GL_DYNAMIC_DRAW));
  color_vertex_2f* v = quad.map_buffer();
  ASSERT_NE(v, nullptr);
  GLint bound = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  EXPECT_NE(bound, 0);
  const float corners[4][2] = {{2, 2}, {2, 10}, {10, 2}, {10, 10}};
  for (int i = 0; i < 4; ++i) v[i] = {1, 0, 0, 1, corners[i][0], corners[i][1]};
  quad.unmap_buffer();
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  // A buffer left bound would make later client-memory pointers count as offsets into it.
  EXPECT_EQ(bound, 0);

  quad.draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
  EXPECT_EQ(read_pixel(2, 2), red);
  EXPECT_EQ(read_pixel(9, 9), red);
  // The quad spans 2 to 10 and a pixel is filled when its centre lies inside: 9.5 does, 10.5 and
  // 1.5 do not.
  EXPECT_EQ(read_pixel(10, 10), black);
  EXPECT_EQ(read_pixel(1, 5), black);
  EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));

  // The same vertices through indices: the upper-right triangle only.
  glClear(GL_COLOR_BUFFER_BIT);
  // Corners (2, 10), (10, 10), (10, 2), cut off by the line x + y = 12. The centre of pixel (9, 8)
  // sums to 18 and is inside, that of (3, 2) sums to 6 and is outside.
  quad.draw_elements(GL_TRIANGLES, {1, 3, 2});
  EXPECT_EQ(read_pixel(9, 8), red);
  EXPECT_EQ(read_pixel(3, 2), black);
}

TEST_F(gl_vertex_draw_test, buffer_that_cannot_be_made_leaves_an_empty_array) {
  auto window = make_current_window();
  oxel::test::log_capture log;
  EXPECT_EQ(gl_vbo::create(-1, GL_STATIC_DRAW, nullptr), nullptr);
  EXPECT_EQ(log.count(ERROR, "gl_vbo::create() failed."), 1);

  // 2^29 vertices of 8 bytes do not fit the buffer's int size.
  gl_vertex_array<vertex_2f> huge(true);
  // 2^29 * 8 = 2^32, above the int limit of 2^31 - 1 and equal to 0 if cut to 32 bits, so the size
  // has to be checked before it is narrowed.
  EXPECT_FALSE(huge.allocate(1u << 29, GL_STREAM_DRAW));
  EXPECT_EQ(huge.get_size(), 0u);
  EXPECT_EQ(log.count(ERROR, "gl_vertex_array::allocate : too many vertices"), 1);
  EXPECT_EQ(huge.map_buffer(), nullptr);
  huge.unmap_buffer();
  offscreen_target target(4, 1);
  huge.draw_arrays(GL_POINTS, 0, 1);
  EXPECT_EQ(read_pixel(0, 0), black);
}

TEST_F(gl_vertex_draw_test, buffer_names_are_deleted_by_the_pending_flush_not_by_the_handle) {
  auto window = make_current_window();
  const float data[2] = {1, 2};
  auto vbo = gl_vbo::create(sizeof(data), GL_STATIC_DRAW, data);
  ASSERT_NE(vbo, nullptr);
  const GLuint name = vbo->get_id();
  EXPECT_EQ(vbo->get_size(), static_cast<int>(sizeof(data)));
  // Dropping the handle just queues the name. The GL delete acts on the current context, so the
  // flush has to run while the context that owns the buffer is current.
  vbo.reset();
  EXPECT_TRUE(glIsBuffer(name));
  gl_vbo::delete_pending_buffers();
  EXPECT_FALSE(glIsBuffer(name));

  auto kept = gl_vbo::create(8, GL_STATIC_DRAW, nullptr);
  const GLuint kept_name = kept->get_id();
  kept.reset();
  // Forgets the queued names without deleting them, so the flush that follows has nothing to do
  // and the buffer lives on.
  gl_vbo::discard_pending_buffers();
  gl_vbo::delete_pending_buffers();
  EXPECT_TRUE(glIsBuffer(kept_name));
}

TEST_F(gl_vertex_draw_test, vbo_map_binds_its_buffer_and_unmap_unbinds) {
  auto window = make_current_window();
  const float data[2] = {5, 6};
  auto first = gl_vbo::create(sizeof(data), GL_STATIC_DRAW, data);
  auto second = gl_vbo::create(sizeof(data), GL_STATIC_DRAW, nullptr);
  // Binds the other buffer first, so that reading 6 shows map switching to its own. The unmap then
  // leaves 0 bound, not second.
  second->bind();
  const auto* mapped = static_cast<const float*>(first->map(GL_READ_ONLY));
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(mapped[1], 6);
  GLint bound = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), first->get_id());
  first->unmap();
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);
}

}  // namespace
}  // namespace oxel::gl
