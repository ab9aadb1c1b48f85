/*
 * Draws small textures into an 8 x 8 offscreen target and reads single pixels back to pin down
 * which texel lands where. Every texel has its own colour, so a flipped, transposed or shifted
 * mapping shows up as a wrong pixel. The parameterised test runs texture::draw over combinations
 * of texture kind, flip, transposition and immediate mode, with a small function per case giving
 * the expected texel. The tests on texture_quad_test cover draw_quad, the texture matrix, the unit
 * projection and opaque storage. Quads are drawn at one pixel per texel, so colours are compared
 * exactly.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/texture.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"

namespace oxel::gl {
namespace {

using test::read_pixel;
using test::rgba;

// A 4 x 2 texture whose texels all differ: texel (s, t) is (10 + 60 s, 20 + 100 t, 50, 255).
constexpr int tex_w = 4;
constexpr int tex_h = 2;

// The largest values used, texel (3, 1) = (190, 120, 50, 255), still fit a byte, so no two texels
// collide by wrapping.
rgba texel(int s, int t) { return {10 + 60 * s, 20 + 100 * t, 50, 255}; }

// Rows follow each other from t = 0 with s running fastest, the order in which GL takes an upload;
// 4 x 2 texels give 32 bytes.
std::vector<std::uint8_t> texel_bytes() {
  std::vector<std::uint8_t> bytes;
  for (int t = 0; t < tex_h; ++t)
    for (int s = 0; s < tex_w; ++s)
      for (int c : texel(s, t)) bytes.push_back(static_cast<std::uint8_t>(c));
  return bytes;
}

// The two differ in texture coordinates: a rectangle texture is addressed in texels, here 0..4 by
// 0..2, a 2D texture in 0..1.
enum class kind { rectangle, planar };

// Which texel pixel (px, py) of the drawn quad shows.
using texel_of = std::array<int, 2> (*)(int px, int py);

// One draw call and its expected picture. A transposed quad may cover 2 x 4 pixels instead of 4 x
// 2, and h may be negative, so the covered pixels are given apart from x, y, w and h.
struct draw_case {
  std::string name;
  kind k;
  bool flip;
  bool transposed;
  bool immediate;
  float x, y, w, h;
  int pixels_w, pixels_h;  // the pixels the quad covers, from (0, 0)
  texel_of expected;
};

void PrintTo(const draw_case& c, std::ostream* os) { *os << c.name; }

class texture_draw_test : public test::texture_test,
                          public ::testing::WithParamInterface<draw_case> {};

TEST_P(texture_draw_test, each_pixel_shows_the_texel_of_its_corner_mapping) {
  const draw_case& c = GetParam();
  test::offscreen_target target(8, 8);
  ASSERT_TRUE(target.complete());
  const auto bytes = texel_bytes();
  texture_rectangle rectangle;
  texture_2d planar;
  // The cast gives both arms the common type texture&; the two derived classes do not convert to
  // each other, so the expression would not compile without it.
  texture& tex = c.k == kind::rectangle ? static_cast<texture&>(rectangle) : planar;
  tex.create(tex_w, tex_h, bytes.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  tex.set_flip(c.flip);
  // Fixed-function texturing multiplies texels by the current colour by default; white leaves them
  // unchanged.
  glColor4f(1, 1, 1, 1);

  // Only the rectangle kind needs an open block for immediate mode. A 2D texture ignores the flag,
  // so its immediate case goes through the ordinary call below.
  if (c.immediate && c.k == kind::rectangle) {
    // The caller opens the block and binds; the handle only sends vertices.
    glEnable(tex.get_target());
    // Binding has to come before glBegin, since GL accepts little more than vertex data until
    // glEnd.
    tex.bind();
    glBegin(GL_QUADS);
    tex.draw(c.x, c.y, c.w, c.h, false, true, c.transposed);
    glEnd();
    tex.disable();
  } else {
    tex.draw(c.x, c.y, c.w, c.h, false, c.immediate, c.transposed);
  }
  // Catches a draw that opens its own block inside the caller's, which GL reports as an invalid
  // operation.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  for (int py = 0; py < c.pixels_h; ++py)
    for (int px = 0; px < c.pixels_w; ++px) {
      const auto st = c.expected(px, py);
      EXPECT_EQ(read_pixel(px, py), texel(st[0], st[1])) << "pixel " << px << ", " << py;
    }
  // The first column right of the quad must still hold the cleared colour, which catches a quad
  // drawn too wide.
  EXPECT_EQ(read_pixel(c.pixels_w, 0), (rgba{0, 0, 0, 0}));  // nothing beside the quad
}

std::array<int, 2> same(int px, int py) { return {px, py}; }
// The texture has two rows, so 1 - py exchanges them: pixel (2, 0) shows texel (2, 1).
std::array<int, 2> upside_down(int px, int py) { return {px, 1 - py}; }
// For a quad 2 wide and 4 tall: pixel (1, 3) shows texel (3, 1).
std::array<int, 2> swapped(int px, int py) { return {py, px}; }
// Swapped axes with t reversed, as a transposed draw inside an open block gives: pixel (0, 3)
// shows texel (3, 1).
std::array<int, 2> swapped_mirrored(int px, int py) { return {py, 1 - px}; }
// Swapped axes with both directions reversed: pixel (0, 0) shows texel (3, 1) and pixel (1, 3)
// shows texel (0, 0).
std::array<int, 2> swapped_turned(int px, int py) { return {3 - py, 1 - px}; }
// A half turn without swapping axes, so the quad stays 4 x 2: pixel (0, 0) shows texel (3, 1).
std::array<int, 2> turned(int px, int py) { return {3 - px, 1 - py}; }

// A negative height starts at y = 2 and runs down to 0, covering the same pixels upside down, so
// together with a flip it cancels out. Transposition depends on the path: inside an open block it
// gives swapped_mirrored instead of swapped, and it is ignored there once flip is set. For the 2D
// kind, flip plus transposition is a half turn.
INSTANTIATE_TEST_SUITE_P(
    kinds, texture_draw_test,
    ::testing::Values(
        draw_case{"rectangle_plain", kind::rectangle, false, false, false, 0, 0, 4, 2, 4, 2, same},
        draw_case{"rectangle_flip", kind::rectangle, true, false, false, 0, 0, 4, 2, 4, 2, upside_down},
        draw_case{"rectangle_negative_height", kind::rectangle, false, false, false, 0, 2, 4, -2, 4, 2,
                  upside_down},
        draw_case{"rectangle_negative_height_flip_cancels", kind::rectangle, true, false, false, 0, 2,
                  4, -2, 4, 2, same},
        draw_case{"rectangle_transposed", kind::rectangle, false, true, false, 0, 0, 2, 4, 2, 4, swapped},
        draw_case{"rectangle_flip_transposed", kind::rectangle, true, true, false, 0, 0, 2, 4, 2, 4,
                  swapped_turned},
        draw_case{"rectangle_immediate", kind::rectangle, false, false, true, 0, 0, 4, 2, 4, 2, same},
        draw_case{"rectangle_immediate_flip", kind::rectangle, true, false, true, 0, 0, 4, 2, 4, 2,
                  upside_down},
        draw_case{"rectangle_immediate_transposed", kind::rectangle, false, true, true, 0, 0, 2, 4, 2,
                  4, swapped_mirrored},
        draw_case{"rectangle_immediate_flip_ignores_transposed", kind::rectangle, true, true, true, 0,
                  0, 4, 2, 4, 2, upside_down},
        draw_case{"planar_plain", kind::planar, false, false, false, 0, 0, 4, 2, 4, 2, same},
        draw_case{"planar_flip", kind::planar, true, false, false, 0, 0, 4, 2, 4, 2, upside_down},
        draw_case{"planar_transposed", kind::planar, false, true, false, 0, 0, 2, 4, 2, 4, swapped},
        draw_case{"planar_flip_transposed", kind::planar, true, true, false, 0, 0, 4, 2, 4, 2, turned},
        draw_case{"planar_ignores_immediate", kind::planar, false, false, true, 0, 0, 4, 2, 4, 2,
                  same}),
    [](const auto& info) { return info.param.name; });

class texture_quad_test : public test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so this one has to stop
    // itself before making further GL calls.
    if (HasFatalFailure()) return;
    // Created here and not as a plain member, because members are constructed before SetUp has
    // run.
    target = std::make_unique<test::offscreen_target>(8, 8);
    ASSERT_TRUE(target->complete());
    glColor4f(1, 1, 1, 1);
  }
  std::unique_ptr<test::offscreen_target> target;
};

TEST_F(texture_quad_test, rectangle_matrix_lets_unit_coordinates_sample_the_whole_texture) {
  const auto bytes = texel_bytes();
  for (bool flip : {false, true}) {
    texture_rectangle tex;
    tex.create(tex_w, tex_h, bytes.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
    tex.set_flip(flip);
    // draw_quad sends coordinates from 0 to 1, which on a rectangle texture would stay within the
    // first texel; the matrix stretches them to 4 x 2 and also carries the flip.
    tex.set_texture_matrix(true);
    glEnable(GL_TEXTURE_RECTANGLE);
    tex.bind();
    draw_quad(0, 0, 4, 2, GL_QUADS, false, false);
    tex.disable();
    tex.reset_texture_matrix();
    for (int py = 0; py < 2; ++py)
      for (int px = 0; px < 4; ++px)
        EXPECT_EQ(read_pixel(px, py), flip ? texel(px, 1 - py) : texel(px, py))
            << "flip " << flip << " pixel " << px << ", " << py;
  }
  // The matrix mode is global GL state: left on the texture matrix, later modelview calls would
  // change the wrong matrix.
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(texture_quad_test, draw_quad_maps_corners_and_flipped_swaps_across_the_diagonal) {
  // A 2 x 2 texture: texel (s, t) is (10 + 60 s, 20 + 100 t, 50, 255).
  std::vector<std::uint8_t> bytes;
  // Built by hand because texel_bytes() emits rows of four texels, not two.
  for (int t = 0; t < 2; ++t)
    for (int s = 0; s < 2; ++s)
      for (int c : texel(s, t)) bytes.push_back(static_cast<std::uint8_t>(c));
  texture_2d tex;
  tex.create(2, 2, bytes.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  glEnable(GL_TEXTURE_2D);
  tex.bind();
  // Nearest filtering shows one unblended texel per pixel. The minifying filter matters too, since
  // GL's default for it expects mipmaps.
  tex.set_parameter(GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  tex.set_parameter(GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  draw_quad(0, 0, 2, 2, GL_QUADS, false, false);
  // Placed at x = 4, clear of the first quad. The four corners run around the outline, so the same
  // vertices work as a triangle fan.
  draw_quad(4, 0, 2, 2, GL_TRIANGLE_FAN, false, true);
  tex.disable();
  EXPECT_EQ(read_pixel(0, 0), texel(0, 0));
  EXPECT_EQ(read_pixel(1, 0), texel(1, 0));
  EXPECT_EQ(read_pixel(0, 1), texel(0, 1));
  EXPECT_EQ(read_pixel(1, 1), texel(1, 1));
  // Flipped: (x, y) shows (1, 1), (x+w, y) shows (1, 0), (x, y+h) shows (0, 1).
  EXPECT_EQ(read_pixel(4, 0), texel(1, 1));
  EXPECT_EQ(read_pixel(5, 0), texel(1, 0));
  EXPECT_EQ(read_pixel(4, 1), texel(0, 1));
  EXPECT_EQ(read_pixel(5, 1), texel(0, 0));
}

TEST_F(texture_quad_test, unit_ortho_draw_fills_the_viewport_and_restores_the_matrices) {
  const auto bytes = texel_bytes();
  texture_rectangle tex;
  tex.create(tex_w, tex_h, bytes.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  // The unit square fills the whole viewport, so a 4 x 2 viewport gives one pixel per texel.
  glViewport(0, 0, 4, 2);
  double projection_before[16];
  glGetDoublev(GL_PROJECTION_MATRIX, projection_before);
  tex.draw(0, 0, 1, 1, true, false, false);
  // The full viewport of the target is put back once the draw is done.
  glViewport(0, 0, 8, 8);
  for (int px = 0; px < 4; ++px) EXPECT_EQ(read_pixel(px, 1), texel(px, 1));
  double projection_after[16];
  glGetDoublev(GL_PROJECTION_MATRIX, projection_after);
  // Compared without tolerance: the draw has to put the caller's matrix back exactly, or later
  // draws would land elsewhere.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(projection_before[i], projection_after[i]);
}

// Opaque storage: 4-byte pixels whose fourth byte is not 255 still draw as an
// opaque RGB picture; 3-byte uploads into it keep working; it goes back to
// no pool, so a plain RGB texture never gets its storage.
TEST_F(texture_quad_test, opaque_storage_draws_as_rgb_whatever_the_fourth_byte_and_is_never_pooled) {
  std::vector<std::uint8_t> bgrx;
  std::vector<std::uint8_t> rgb;
  for (int t = 0; t < tex_h; ++t)
    for (int s = 0; s < tex_w; ++s) {
      const rgba c = texel(s, t);
      // The fourth byte is 0, 7, 14 or 21 depending on the column, never 255, so taking it for
      // alpha would leave the blended picture almost black.
      bgrx.insert(bgrx.end(), {static_cast<std::uint8_t>(c[2]), static_cast<std::uint8_t>(c[1]),
                               static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(7 * s)});
      // One higher in every channel than the first picture, so the later 3-byte upload can be told
      // from the pixels already there.
      rgb.insert(rgb.end(), {static_cast<std::uint8_t>(c[0] + 1), static_cast<std::uint8_t>(c[1] + 1),
                             static_cast<std::uint8_t>(c[2] + 1)});
    }
  set_recycling(true);
  texture_rectangle tex;
  tex.create(tex_w, tex_h, rgb.data(), GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, false);  // plain storage first
  tex.create_opaque(tex_w, tex_h, bgrx.data(), GL_BGRA, false);
  EXPECT_EQ(tex.get_format(), GL_RGB);
  // Blending makes alpha visible: with an alpha of 1 the source replaces the target and 255 is
  // read back, with a smaller one the cleared background shows through.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  tex.draw(0, 0, tex_w, tex_h, false, false, false);
  glDisable(GL_BLEND);
  for (int py = 0; py < tex_h; ++py)
    for (int px = 0; px < tex_w; ++px) EXPECT_EQ(read_pixel(px, py), texel(px, py)) << "pixel " << px << ", " << py;

  const GLuint id = tex.get_id();
  tex.create(tex_w, tex_h, rgb.data(), GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, false);
  EXPECT_EQ(tex.get_id(), id);  // the same storage takes the 3-byte upload
  tex.draw(0, 0, tex_w, tex_h, false, false, false);
  // Texel (1, 1) is (70, 120, 50), so the second upload must show (71, 121, 51), opaque.
  EXPECT_EQ(read_pixel(1, 1), (rgba{texel(1, 1)[0] + 1, texel(1, 1)[1] + 1, texel(1, 1)[2] + 1, 255}));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // Recycling is on, so ordinary storage would be pooled by this reset; opaque storage is queued
  // instead and gc() deletes it.
  tex.reset();
  manager->gc();
  EXPECT_EQ(manager->get_recycle_pool_size(), 0u);
  EXPECT_FALSE(test::name_exists(id));
}

}  // namespace
}  // namespace oxel::gl
