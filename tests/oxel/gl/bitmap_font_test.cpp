/*
 * Draws short texts with font, which draws from display lists, and with Font_GL, which draws from
 * a texture, and compares the pixels left in a small offscreen target. Both kinds build themselves
 * at their first drawing, so metrics, lists and texture can be inspected only after a draw or an
 * explicit wglUseFontBitmaps. Faces come from the folder held by the shared font_manager, which
 * the fixture sets before a test and destroys after it. Pictures pass through drawn, which yields
 * one byte per pixel, so two renderings can be compared as plain vectors.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "oxel/font/font_gl.h"
#include "oxel/font/font_manager.h"
#include "oxel/font/font_win32.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::gl {
namespace {

// Width and height of the target in pixels, and also the row stride of an image: pixel (x, y) is
// at y * side + x.
constexpr int side = 96;
using image = std::vector<std::uint8_t>;  // red of each pixel, row 0 at the bottom

// A current context, the faces of fonts-dejavu-core as the fonts folder, and
// a target viewed in pixels with y upwards, where text is blended as white.
class bitmap_font : public test::texture_test {
 protected:
  // A fatal failure in the base SetUp only returns from that function, so it is checked here
  // before going on. The folder has to be set before a font opens its face.
  void SetUp() override {
    test::texture_test::SetUp();
    if (HasFatalFailure()) return;
    singleton<font_manager>::get_instance()->set_fonts_folder("/usr/share/fonts/truetype/dejavu");
  }
  // The manager goes away with each test, so a folder changed by one test does not reach the next.
  void TearDown() override {
    singleton<font_manager>::destroy_instance();
    test::texture_test::TearDown();
  }
};

// Text is blended over what is there, so unlit parts of a glyph leave the target as it was. The
// current colour is set here because it tints what is drawn.
void blend_white() {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1, 1, 1, 1);
}

// Keeps the first byte of each RGBA group: pixel (2, 1) has index 1 * 96 + 2 = 98, and its red is
// byte 392. It reads the target bound at the time, so it has to run while that target exists.
image read_red() {
  std::vector<std::uint8_t> rgba(side * side * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  image red(side * side);
  for (std::size_t i = 0; i < red.size(); ++i) red[i] = rgba[i * 4];
  return red;
}

// The lit pixels' box {left, bottom, right, top}, right and top exclusive; left == side when dark.
std::vector<int> ink_box(const image& pixels) {
  // The box starts inside out, so the first lit pixel sets all four sides. A single lit pixel at
  // (5, 7) gives {5, 7, 6, 8}, while a dark picture keeps {96, 96, 0, 0}.
  std::vector<int> b{side, side, 0, 0};
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      if (pixels[y * side + x] != 0) {
        b[0] = std::min(b[0], x);
        b[1] = std::min(b[1], y);
        b[2] = std::max(b[2], x + 1);
        b[3] = std::max(b[3], y + 1);
      }
  return b;
}

// What a drawing leaves on a fresh cleared target.
template <typename Draw>
image drawn(Draw draw) {
  // The target lives until the function returns, and the result of read_red is made before it is
  // destroyed.
  test::offscreen_target target(side, side);
  blend_white();
  draw();
  glDisable(GL_BLEND);
  return read_red();
}

TEST_F(bitmap_font, builds_one_list_and_metrics_per_printable_character) {
  font raster("DejaVuSans", 16, 400);
  EXPECT_TRUE(raster.needs_build());
  raster.wglUseFontBitmaps();
  // Fatal, because the list names and metrics below mean nothing if the build failed.
  ASSERT_FALSE(raster.needs_build());
  for (int n = 0; n < bitmap_font_character_count; ++n)
    EXPECT_EQ(glIsList(raster.get_list_base() + n), GL_TRUE) << n;
  const auto& m = raster.get_glyph_metrics();
  // The metrics start at the first printable character, so a character code has to be shifted
  // before it is used as an index.
  const auto of = [&](char c) { return m[c - bitmap_font_first_character]; };
  EXPECT_GT(of('W').cell_inc_x, of('i').cell_inc_x);
  EXPECT_GT(of(' ').cell_inc_x, 0);
  // black_box_y is the height of the ink and origin_y its top above the baseline. A glyph 12 high
  // with its top at 9 has 3 rows below the baseline; equal values, as for H, mean it has none.
  EXPECT_GT(of('g').black_box_y, of('g').origin_y) << "g reaches below the baseline";
  EXPECT_EQ(of('H').origin_y, of('H').black_box_y) << "H stands on the baseline";
  // The base is noted first, since the names must still be known after delete_lists to see that
  // they are gone.
  const GLuint base = raster.get_list_base();
  raster.delete_lists();
  EXPECT_EQ(glIsList(base), GL_FALSE);
  EXPECT_TRUE(raster.needs_build());
}

TEST_F(bitmap_font, a_bold_weight_draws_more_pixels) {
  const auto ink = [](int weight) {
    font raster("DejaVuSans", 16, weight);
    // There is no explicit build here: draw_text builds the lists when they are missing.
    const image pixels = drawn([&] { raster.draw_text(10, 40, "Bold"); });
    return std::count_if(pixels.begin(), pixels.end(), [](std::uint8_t v) { return v != 0; });
  };
  EXPECT_GT(ink(700), ink(400));
}

TEST_F(bitmap_font, without_a_context_the_font_stays_unbuilt) {
  font raster("DejaVuSans", 16, 400);
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  ASSERT_TRUE(window->get_context()->release_current());
  raster.wglUseFontBitmaps();
  // The context comes back before the expectations, so that the font's destructor and TearDown run
  // with one current even if an expectation fails.
  ASSERT_TRUE(window->get_context()->make_current());
  EXPECT_TRUE(raster.needs_build());
  EXPECT_EQ(log.count(ERROR, "device_context"), 1);
}

TEST_F(bitmap_font, a_face_that_cannot_be_opened_reports_and_returns_its_lists) {
  oxel::test::temp_folder folder;
  // The stream is a temporary that closes at the end of this statement, so the text is in the file
  // before the font tries to open it.
  std::ofstream(folder.file("broken.ttf")) << "not a font";
  singleton<font_manager>::get_instance()->set_fonts_folder(folder.path());
  // Takes a list name and gives it straight back, only to learn where the next free names start.
  const GLuint before = glGenLists(1);
  glDeleteLists(before, 1);

  font raster("broken", 16, 400);
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  ::testing::internal::CaptureStdout();
  // Standard output is captured around this call alone, so the message found in it comes from the
  // failed build.
  raster.draw_text(0, 0, "text");
  const std::string console = ::testing::internal::GetCapturedStdout();
  // The log writer may print to the console meanwhile; the line is whole.
  EXPECT_NE(console.find("oxel::gl::font::wglUseFontBitmaps : error!!!\n"), std::string::npos);
  EXPECT_TRUE(raster.needs_build()) << "the next drawing tries again";
  EXPECT_GE(log.count(ERROR), 1);
  EXPECT_EQ(raster.get_list_base(), 0u);
  // Whatever names the attempt reserved lie between these two.
  const GLuint after = glGenLists(1);
  glDeleteLists(after, 1);
  // Kept names would push the next free name up, and each one between would be reported. When the
  // names were returned and the same one is handed out again, after equals before and the loop
  // does not run.
  for (GLuint name = before; name < after; ++name)
    EXPECT_EQ(glIsList(name), GL_FALSE) << "list " << name << " was kept";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(bitmap_font, texture_font_draws_the_raster_font_pixels_at_the_baseline) {
  font raster("DejaVuSans", 16, 700);
  Font_GL textured("DejaVuSans", 16, 700, false);
  const image expected = drawn([&] { raster.draw_text(20, 40, "Hg"); });
  const image actual = drawn([&] { textured.draw_text(20, 40, "Hg"); });
  // Two dark pictures would compare equal, so the expected one must first be shown to hold ink.
  ASSERT_NE(ink_box(expected)[0], side) << "the raster font drew";
  EXPECT_EQ(actual, expected);
  const auto b = ink_box(actual);
  EXPECT_GE(b[0], 20);
  // The pen starts at 20 and the text width is the sum of the pen moves, so the ink has to end by
  // 20 plus that width.
  EXPECT_LE(b[2], 20 + textured.get_text_width("Hg"));
  EXPECT_LT(b[1], 40) << "g descends below the baseline";
  EXPECT_GT(b[3], 40);
}

TEST_F(bitmap_font, the_first_drawing_builds_without_touching_the_caller_state_or_picture) {
  Font_GL textured("DejaVuSans", 14, 400, false);
  EXPECT_EQ(textured.get_text_width("AB"), 0) << "nothing is measured before the build";
  test::offscreen_target target(side, side);
  // Scissor test, blending and a clear colour other than the default are set as the caller's
  // state, which building the texture must leave as found. The clear colour is only set and not
  // used to clear, so the target stays dark for ink_box.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, side, side);
  glClearColor(0.25f, 0, 0, 0);
  blend_white();
  ::testing::internal::CaptureStdout();
  textured.draw_text(50, 50, "AB");
  const std::string console = ::testing::internal::GetCapturedStdout();
  // The size is read after the drawing because the texture does not exist before it; the expected
  // message is put together from it.
  const int w = textured.get_texture().get_width();
  const int h = textured.get_texture().get_height();
  const auto prepared = console.find("Font_GL readback prepare: " + std::to_string(w) + " x " +
                                     std::to_string(h) + "\n");
  EXPECT_NE(prepared, std::string::npos) << console;
  const auto initialized = console.find("Font_GL : initialized\n");
  EXPECT_NE(initialized, std::string::npos) << console;
  EXPECT_GT(initialized, prepared) << console;
  EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_TRUE);
  GLfloat clear[4] = {0, 0, 0, 0};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(clear[0], 0.25f);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);

  const auto b = ink_box(read_red());
  EXPECT_GE(b[0], 50) << "no character was drawn into the caller's picture while building";
  // The texture's rows reach the baseline offset below the pen, so ink may start that far under y
  // = 50 but no lower.
  EXPECT_GE(b[1], 50 - textured.get_baseline_offset());
  EXPECT_LE(b[2], 50 + textured.get_text_width("AB"));
  const auto& m = textured.get_glyph_metrics();
  // The metrics begin at the space, code 32, so 'A', code 65, is entry 33.
  EXPECT_EQ(textured.get_text_width("AB"), m['A' - 32].cell_inc_x + m['B' - 32].cell_inc_x);
}

TEST_F(bitmap_font, each_character_follows_the_pen_move_of_the_one_before) {
  Font_GL textured("DejaVuSans", 16, 400, false);
  const image together = drawn([&] { textured.draw_text(10, 30, "AB"); });
  // Measured after the first drawing, as the width is 0 until the font is built. The assertion
  // keeps a zero width from drawing both letters at the same place.
  const int a = textured.get_text_width("A");
  ASSERT_GT(a, 0);
  const image apart = drawn([&] {
    textured.draw_text(10, 30, "A");
    textured.draw_text(static_cast<float>(10 + a), 30, "B");
  });
  EXPECT_EQ(together, apart);
}

TEST_F(bitmap_font, characters_without_list_are_skipped) {
  Font_GL textured("DejaVuSans", 16, 400, false);
  const image plain = drawn([&] { textured.draw_text(10, 30, "AB"); });
  // Another font's lists take the names after this font's, where bytes
  // above 127 would land.
  Font_GL neighbour("DejaVuSans", 16, 400, false);
  drawn([&] { neighbour.draw_text(0, 20, "x"); });
  // Only A and B are printable among these seven bytes. The zero is added as a char because a
  // literal would end at it, and "B" is a literal of its own because \x80B would be read as one
  // longer escape. Where char is signed, \xe9 is negative, so the test covers indices on both
  // sides of the range.
  const std::string with_others = std::string("A\xe9\x01") + '\0' + "\x80" "B\xff";
  const image mixed = drawn([&] { textured.draw_text(10, 30, with_others); });
  EXPECT_EQ(mixed, plain);
  EXPECT_EQ(textured.get_text_width(with_others), textured.get_text_width("AB"));
}

TEST_F(bitmap_font, flipping_mirrors_each_glyph_at_the_same_pen_positions) {
  Font_GL upright("DejaVuSans", 16, 400, false);
  Font_GL flipped("DejaVuSans", 16, 400, true);
  const image normal = drawn([&] { upright.draw_text(10, 40, "Fg"); });
  const image mirrored = drawn([&] { flipped.draw_text(10, 40, "Fg"); });
  ASSERT_EQ(upright.get_baseline_offset(), flipped.get_baseline_offset());
  // Row of the target where the texture's lowest row lands. Both fonts must share the baseline
  // offset for the mirrored rows to pair up.
  const int bottom = 40 - upright.get_baseline_offset();
  const int height = upright.get_texture().get_height();
  // Keeps the highest row read below, bottom + height - 1, inside the image.
  ASSERT_LE(bottom + height, side);
  ASSERT_NE(ink_box(normal)[0], side);
  int mismatches = 0;
  // Row r counted from the bottom is compared with row r counted from the top: with a height of
  // 20, row 0 pairs with row 19. Differences are counted so that a failure gives one message
  // rather than one per pixel.
  for (int r = 0; r < height; ++r)
    for (int x = 0; x < side; ++x)
      if (normal[(bottom + r) * side + x] != mirrored[(bottom + height - 1 - r) * side + x])
        ++mismatches;
  EXPECT_EQ(mismatches, 0);
}

TEST_F(bitmap_font, the_texture_alpha_is_its_colour) {
  Font_GL textured("DejaVuSans", 16, 400, false);
  // The picture is not used; drawing is what creates the texture read next.
  drawn([&] { textured.draw_text(0, 20, "x"); });
  texture_rectangle tex = textured.get_texture();
  const std::vector<std::uint8_t> texels = test::read_texture_rgba(tex);
  ASSERT_FALSE(texels.empty());
  int lit = 0;
  int unequal = 0;
  for (std::size_t i = 0; i < texels.size(); i += 4) {
    if (texels[i + 3] == 255) ++lit;
    if (texels[i] != texels[i + 3] || texels[i + 1] != texels[i + 3] || texels[i + 2] != texels[i + 3])
      ++unequal;
  }
  // An all-zero texture would also have equal channels, so some fully lit texels are required.
  EXPECT_GT(lit, 0);
  EXPECT_EQ(unequal, 0);
}

TEST_F(bitmap_font, a_new_size_rebuilds_and_the_same_size_keeps_everything) {
  Font_GL textured("DejaVuSans", 12, 400, false);
  drawn([&] { textured.draw_text(0, 20, "x"); });
  // The names are noted while the font is built, to tell later whether they were kept or deleted.
  const GLuint lists = textured.get_list_base();
  const GLuint name = textured.get_texture().get_id();
  const int width = textured.get_text_width("Size");

  textured.set_size(12);
  EXPECT_FALSE(textured.is_dirty());
  EXPECT_EQ(textured.get_list_base(), lists);
  EXPECT_EQ(textured.get_texture().get_id(), name);

  // A different size drops lists, texture and metrics at once, and the new ones come with the next
  // drawing. In between the text width is 0.
  textured.set_size(24);
  EXPECT_EQ(textured.get_size(), 24);
  EXPECT_TRUE(textured.is_dirty());
  EXPECT_EQ(glIsList(lists), GL_FALSE);
  EXPECT_FALSE(textured.get_texture().is_valid());
  EXPECT_EQ(textured.get_text_width("Size"), 0);
  drawn([&] { textured.draw_text(0, 40, "x"); });
  EXPECT_FALSE(textured.is_dirty());
  EXPECT_GT(textured.get_text_width("Size"), width);
}

TEST_F(bitmap_font, two_size_changes_before_drawing_build_once_at_the_last_size) {
  Font_GL changed("DejaVuSans", 12, 400, false);
  drawn([&] { changed.draw_text(0, 20, "x"); });
  // Neither change is followed by a drawing, so size 20 is never seen in the pixels. The result
  // must match a font created at 28, with nothing left from 12 or 20.
  changed.set_size(20);
  changed.set_size(28);
  EXPECT_TRUE(changed.is_dirty());
  Font_GL fresh("DejaVuSans", 28, 400, false);
  const image expected = drawn([&] { fresh.draw_text(10, 40, "AB"); });
  const image actual = drawn([&] { changed.draw_text(10, 40, "AB"); });
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(changed.get_text_width("AB"), fresh.get_text_width("AB"));
}

}  // namespace
}  // namespace oxel::gl
