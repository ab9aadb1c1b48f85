/*
 * Draws short texts into an offscreen framebuffer, reads the pixels back and checks where the ink
 * falls, and compares the face's atlas texture with freshly rasterized glyphs. text_target sets a
 * projection in window pixels and returns the red channel, which ink_box reduces to the bounds the
 * tests compare with the measured width and height. The drawing tests build their target before
 * the first drawing call, because the target's constructor sets the matrices and the colour. They
 * also need a current context; the last test releases it on purpose and makes it current again.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

#include "oxel/font/font_manager.h"
#include "oxel/font/font_manager_internal.h"
#include "tests/oxel/font/font_test_support.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/temp_folder.h"

namespace oxel {
namespace {

// Besides the framebuffer, read() and ink_box index by this size, so an image passed to the
// helpers has to be exactly target_width x target_height bytes.
constexpr int target_width = 160;
constexpr int target_height = 64;

// One byte per pixel of a target, row 0 at the top.
using image = std::vector<std::uint8_t>;

// A framebuffer viewed as the toolkit views its windows: pixels, y downwards.
class text_target : public gl::test::offscreen_target {
 public:
  // Leaves GL_MODELVIEW as the matrix mode and white at full alpha as the colour, so that drawn
  // text shows up in the red channel that read() returns.
  text_target() : offscreen_target(target_width, target_height) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is given as target_height and top as 0, which turns y downwards: y = 0 is the upper
    // edge and y = 64 the lower one.
    glOrtho(0, target_width, target_height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glColor4f(1, 1, 1, 1);
  }
  // Red channel of every pixel, row 0 at the top.
  image read() const {
    image rgba(static_cast<std::size_t>(target_width) * target_height * 4);
    // Alignment 1 keeps the rows free of padding, as the index arithmetic below assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, target_width, target_height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    image red(static_cast<std::size_t>(target_width) * target_height);
    // OpenGL returns the bottom row first, so row y from the top is row 63 - y of the buffer.
    // Pixel (0, 0) is taken from byte (63 * 160 + 0) * 4.
    for (int y = 0; y < target_height; ++y)
      for (int x = 0; x < target_width; ++x)
        red[static_cast<std::size_t>(y) * target_width + x] =
            rgba[(static_cast<std::size_t>(target_height - 1 - y) * target_width + x) * 4];
    return red;
  }
};

struct box {
  int left, top, right, bottom;  // right and bottom exclusive
};

// The smallest box around the lit pixels; empty (right <= left) when none is lit.
box ink_box(const image& pixels) {
  // Starts inside out, so the first lit pixel sets all four sides: a single one at (5, 7) gives
  // {5, 7, 6, 8}. With no lit pixel, right and bottom stay 0.
  box b{target_width, target_height, 0, 0};
  for (int y = 0; y < target_height; ++y)
    for (int x = 0; x < target_width; ++x)
      if (pixels[static_cast<std::size_t>(y) * target_width + x] != 0) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x + 1);
        b.bottom = std::max(b.bottom, y + 1);
      }
  return b;
}

// A lit pixel makes right at least 1, so 0 can only mean that none was found.
bool is_dark(const image& pixels) { return ink_box(pixels).right == 0; }

// Luminance and alpha of each texel, rows from the first uploaded.
image luminance_alpha_texels(const gl::texture_rectangle& atlas) {
  // Two bytes per texel: luminance at the even index, alpha at the odd one.
  image texels(static_cast<std::size_t>(atlas.get_width()) * atlas.get_height() * 2);
  glBindTexture(GL_TEXTURE_RECTANGLE, atlas.get_id());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  return texels;
}

class font_drawing : public gl::test::texture_test {};

// Renders a few codes again with a separate rasterizer and compares whole cells of the uploaded
// texture with the result, so the glyph table, the cell positions and the texels are checked
// against one source.
TEST_F(font_drawing, the_atlas_holds_each_code_lifted_in_the_corner_of_its_cell) {
  test::system_fonts fonts;
  const font_face* face = fonts.get_face(test::sans(14));
  ASSERT_NE(face, nullptr);
  ASSERT_TRUE(face->atlas.is_valid()) << "uploaded at once with a context current";
  EXPECT_TRUE(face->pending_atlas.empty());
  EXPECT_EQ(face->atlas.get_width(), 16 * face->cell_width);
  EXPECT_EQ(face->atlas.get_height(), 16 * face->cell_height);

  const image texels = luminance_alpha_texels(face->atlas);
  const auto rasterizer = fonts.open_rasterizer("DejaVuSans", 14);
  ASSERT_NE(rasterizer, nullptr);
  const int w = face->atlas.get_width();
  // The codes include one that reaches below the baseline, a wide one, a digit and one above 127.
  // 'A' is 65, so its cell is in column 65 % 16 = 1 and row 65 / 16 = 4.
  for (const int code : {int{'A'}, int{'g'}, int{'W'}, int{'0'}, 0xe9}) {
    SCOPED_TRACE(static_cast<int>(code));
    const font_glyph& g = face->style.glyphs.at(code);
    EXPECT_EQ(g.x, (code % 16) * face->cell_width);
    EXPECT_EQ(g.y, (code / 16) * face->cell_height);
    rendered_glyph expected;
    ASSERT_TRUE(rasterizer->render(static_cast<unsigned>(code), expected));
    ASSERT_EQ(g.width, expected.width);
    ASSERT_EQ(g.rows, expected.rows);
    // The rasterizer's top grows upwards while the table's grows downwards from the upper edge,
    // hence the subtraction.
    EXPECT_EQ(g.top, face->cell_height - expected.top);
    int mismatches = 0;
    for (int y = 0; y < face->cell_height; ++y)
      for (int x = 0; x < face->cell_width; ++x) {
        const std::uint8_t* t = &texels[(static_cast<std::size_t>(g.y + y) * w + g.x + x) * 2];
        // The rest of the cell must be 0 in both channels; leftovers there would mean that a glyph
        // was copied outside its own rectangle.
        const bool inside = x < g.width && y < g.rows;
        const std::uint8_t want =
            inside ? detail::lift_coverage(expected.coverage[static_cast<std::size_t>(y) * g.width + x]) : 0;
        if (t[0] != want || t[1] != want) ++mismatches;
      }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST_F(font_drawing, text_lights_its_box_and_nothing_else) {
  test::system_fonts fonts;
  const auto style = test::sans(16);
  const int width = fonts.get_text_width("Wig", style);
  const int height = fonts.get_text_height(style);
  text_target target;
  ASSERT_TRUE(target.complete());
  // Alignment 6 puts the point at the lower left corner of the text box, so the ink has to lie in
  // x from 20 to 20 + width and in y from 40 - height to 40.
  const font_text record = fonts.create_text("Wig", 20, 40, style, 6);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  ASSERT_NE(record.vertices, nullptr);
  EXPECT_EQ(record.text, "Wig");
  // The record refers to the atlas of the face instead of holding a texture of its own.
  EXPECT_TRUE(record.texture.shares_record_with(fonts.get_face(style)->atlas));

  const box b = ink_box(target.read());
  ASSERT_GT(b.right, b.left) << "the text was drawn";
  EXPECT_GE(b.left, 20);
  EXPECT_LE(b.right, 20 + width);
  EXPECT_GE(b.top, 40 - height);
  EXPECT_LE(b.bottom, 40);
  // The bounds above would also hold for a single dot; these two ask for ink across most of the
  // box.
  EXPECT_GT(b.right - b.left, width * 3 / 4) << "all three characters";
  EXPECT_GT(b.bottom - b.top, height / 2);
}

struct alignment_case {
  // Column plus three times row: 0, 1, 2 put the point at the left, centre or right of the text,
  // and rows 0, 1, 2 at its top, middle or bottom. So 4 is the centre both ways.
  int alignment;
  // The box the text must stay in, from the width w and height h of the text drawn at (80, 32).
  box (*expected)(int w, int h);
};

class font_alignment : public font_drawing, public ::testing::WithParamInterface<alignment_case> {};

TEST_P(font_alignment, places_the_text_box_around_the_point) {
  test::system_fonts fonts;
  const auto style = test::sans(16);
  const int w = fonts.get_text_width("Hxy", style);
  const int h = fonts.get_text_height(style);
  text_target target;
  fonts.create_text("Hxy", 80, 32, style, GetParam().alignment);
  const box b = ink_box(target.read());
  const box e = GetParam().expected(w, h);
  ASSERT_GT(b.right, b.left);
  EXPECT_GE(b.left, e.left);
  EXPECT_LE(b.right, e.right);
  EXPECT_GE(b.top, e.top);
  EXPECT_LE(b.bottom, e.bottom);
}

// The centred box is written as 32 + h / 2 - h and not as 32 - h / 2 because the halves are
// truncated: with h = 13 the bottom is 38 and the top 25, where 32 - 6 would give 26.
INSTANTIATE_TEST_SUITE_P(
    boxes, font_alignment,
    ::testing::Values(
        alignment_case{0, [](int w, int h) { return box{80, 32, 80 + w, 32 + h}; }},
        alignment_case{4, [](int w, int h) { return box{80 - w / 2, 32 + h / 2 - h, 80 - w / 2 + w, 32 + h / 2}; }},
        alignment_case{8, [](int w, int h) { return box{80 - w, 32 - h, 80, 32}; }}));

TEST_F(font_drawing, a_record_redraws_the_same_pixels_elsewhere) {
  test::system_fonts fonts;
  const auto style = test::sans(14);
  image first;
  font_text record;
  {
    // The inner scope ends the first target before the second is made, while the record lives on
    // and is drawn into the new one.
    text_target target;
    record = fonts.create_text("Redraw", 10, 30, style, 6);
    first = target.read();
  }
  // Two dark images would also compare equal below.
  ASSERT_FALSE(is_dark(first));
  text_target target;
  fonts.draw_text(record, 10 + 7, 30 + 5);
  const image moved = target.read();
  int mismatches = 0;
  // Compares the part that both images contain: the pixel at (10, 30) in the first against the one
  // at (17, 35) in the second.
  for (int y = 0; y + 5 < target_height; ++y)
    for (int x = 0; x + 7 < target_width; ++x)
      if (first[static_cast<std::size_t>(y) * target_width + x] !=
          moved[static_cast<std::size_t>(y + 5) * target_width + x + 7])
        ++mismatches;
  EXPECT_EQ(mismatches, 0);
}

TEST_F(font_drawing, nothing_is_drawn_for_an_empty_text_or_a_broken_face) {
  test::temp_folder folder;
  std::ofstream(folder.file("broken.ttf")) << "not a font";
  test::system_fonts fonts;
  fonts.set_fonts_folder(folder.path());
  text_target target;
  const font_text empty = fonts.create_text("", 10, 30, test::sans(14), 0);
  EXPECT_EQ(empty.vertices, nullptr);
  const font_text broken = fonts.create_text("abc", 10, 30, gl::font_style("broken", 14), 0);
  EXPECT_EQ(broken.vertices, nullptr);
  EXPECT_TRUE(broken.text.empty());
  // Drawing a record without vertices must leave the target dark and raise no GL error.
  fonts.draw_text(broken, 10, 30);
  EXPECT_TRUE(is_dark(target.read()));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Loading and measuring work without a context; the texels wait in pending_atlas until a drawing
// call finds a context, which uploads them into the same face object and empties the buffer.
TEST_F(font_drawing, a_face_loaded_without_context_gets_its_atlas_at_the_first_drawing) {
  test::system_fonts fonts;
  const auto style = test::sans(12);
  ASSERT_TRUE(window->get_context()->release_current());
  const font_face* face = fonts.get_face(style);
  ASSERT_NE(face, nullptr);
  EXPECT_FALSE(face->atlas.is_valid());
  // 16 x 16 cells at two bytes per texel: a 10 x 12 cell would give 160 * 192 * 2 = 61440 bytes.
  EXPECT_EQ(face->pending_atlas.size(),
            static_cast<std::size_t>(16 * face->cell_width) * 16 * face->cell_height * 2);
  EXPECT_GT(fonts.get_text_width("measured", style), 0);
  EXPECT_EQ(fonts.create_text("no context", 0, 20, style, 6).vertices, nullptr);

  ASSERT_TRUE(window->get_context()->make_current());
  text_target target;
  const font_text record = fonts.create_text("drawn", 10, 30, style, 6);
  EXPECT_TRUE(face->atlas.is_valid());
  EXPECT_TRUE(face->pending_atlas.empty());
  EXPECT_NE(record.vertices, nullptr);
  EXPECT_FALSE(is_dark(target.read()));
}

}  // namespace
}  // namespace oxel
