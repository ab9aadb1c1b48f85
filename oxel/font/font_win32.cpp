/*
 * Compiles the printable characters of a face into OpenGL bitmap display lists and draws text by
 * calling them. wglUseFontBitmaps gets a rasterizer from the font_manager singleton, renders the
 * characters in two levels and stores list and metrics at the same index; needs_build_ turns false
 * only when that has run through. draw_text builds on demand and passes on only characters that
 * have lists.
 */
#include "oxel/font/font_win32.h"

#include <iostream>
#include <utility>
#include <vector>

#include "oxel/assert.h"
#include "oxel/font/font_manager.h"
#include "oxel/singleton.h"
#include "platform/window/window.h"

namespace oxel::gl {
namespace {

// Weights from semi-bold up draw bold strokes.
constexpr int bold_weight = 600;

// A rendered character as glBitmap wants it: one bit per pixel, the most
// significant first, rows of whole bytes from the bottom row up.
std::vector<GLubyte> bitmap_bits(const rendered_glyph& glyph) {
  const int row_bytes = (glyph.width + 7) / 8;
  std::vector<GLubyte> bits(static_cast<std::size_t>(row_bytes) * glyph.rows, 0);
  for (int r = 0; r < glyph.rows; ++r) {
    GLubyte* row = bits.data() + static_cast<std::size_t>(glyph.rows - 1 - r) * row_bytes;
    for (int c = 0; c < glyph.width; ++c)
      if (glyph.coverage[static_cast<std::size_t>(r) * glyph.width + c] >= 128)
        row[c >> 3] |= static_cast<GLubyte>(0x80 >> (c & 7));
  }
  return bits;
}

// Compiles one character's list: its bitmap, then the pen's move.
void compile_bitmap_list(GLuint list, const rendered_glyph* glyph) {
  glNewList(list, GL_COMPILE);
  // A character that did not render gets an empty list, so calling it draws nothing and leaves the
  // pen in place.
  if (glyph != nullptr) {
    const std::vector<GLubyte> bits = bitmap_bits(*glyph);
    // glBitmap takes the pen's place counted from the bitmap's lower-left corner. With left 1,
    // rows 12 and top 9 that is (-1, 3): the box starts one pixel right of the pen and reaches 3
    // below the baseline. A blank has no bits but still moves the pen by its advance.
    glBitmap(glyph->width, glyph->rows, static_cast<GLfloat>(-glyph->left),
             static_cast<GLfloat>(glyph->rows - glyph->top), static_cast<GLfloat>(glyph->advance), 0,
             bits.empty() ? nullptr : bits.data());
  }
  glEndList();
}

}  // namespace

std::string detail::printable_characters(const std::string& text) {
  std::string printable;
  printable.reserve(text.size());
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= bitmap_font_first_character &&
        code < bitmap_font_first_character + bitmap_font_character_count)
      printable.push_back(c);
  }
  return printable;
}

font::font(std::string face_name, int pixel_height, int weight)
    : face_name_(std::move(face_name)), pixel_height_(pixel_height), weight_(weight) {}

font::~font() { delete_lists(); }

void font::delete_lists() {
  if (list_base_ != 0) glDeleteLists(list_base_, bitmap_font_character_count);
  list_base_ = 0;
  needs_build_ = true;
}

void font::wglUseFontBitmaps() {
  const platform::window::context_handle device_context = platform::window::get_current_context();
  if (!OXEL_ASSERT(device_context != nullptr)) return;
  delete_lists();
  list_base_ = glGenLists(bitmap_font_character_count);

  auto rasterizer = singleton<font_manager>::get_instance()->open_rasterizer(face_name_, pixel_height_);
  if (!rasterizer || list_base_ == 0) {
    std::cout << "oxel::gl::font::wglUseFontBitmaps : error!!!" << std::endl;
    OXEL_ASSERT(0);
    // The reserved lists go back, so that failed attempts do not pile up.
    delete_lists();
    return;
  }
  rasterizer->set_monochrome(true);
  rasterizer->set_embolden(weight_ >= bold_weight);

  // Bitmaps are read from client memory with tightly packed rows.
  GLint unpack_buffer = 0;
  glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpack_buffer);
  // While an unpack buffer is bound, glBitmap takes its pointer as an offset into that buffer, so
  // none may be bound here.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
  std::array<bool, bitmap_font_character_count> measured{};
  for (int n = 0; n < bitmap_font_character_count; ++n) {
    rendered_glyph glyph;
    measured[n] = rasterizer->render(static_cast<unsigned>(bitmap_font_first_character + n), glyph);
    compile_bitmap_list(list_base_ + static_cast<GLuint>(n), measured[n] ? &glyph : nullptr);
    if (measured[n])
      metrics_[n] = {glyph.width, glyph.rows, glyph.left, glyph.top, glyph.advance, 0};
    else
      metrics_[n] = {};
  }
  glPopClientAttrib();
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpack_buffer));

  needs_build_ = false;
  // Checked only after the GL state is restored; a character that failed has an empty list and
  // zero metrics, and the font still counts as built.
  for (int n = 0; n < bitmap_font_character_count; ++n)
    OXEL_ASSERT(measured[n], "oxel::gl::font::wglUseFontBitmaps : a character has no metrics");
}

void font::draw_text(float x, float y, const std::string& text) {
  if (needs_build_) wglUseFontBitmaps();
  // Still true when the build failed, so nothing is drawn and the next call tries again.
  if (needs_build_) return;
  const std::string printable = detail::printable_characters(text);
  // The empty bitmap does the move because its shift is in window pixels, bypasses the matrices
  // and cannot make the raster position invalid, as an off-screen glRasterPos would.
  glRasterPos2f(0, 0);
  glBitmap(0, 0, 0, 0, x, y, nullptr);
  // Codes start at 32 and lists at list_base_, so 'A' (65) calls list_base_ + 33.
  glListBase(list_base_ - bitmap_font_first_character);
  glCallLists(static_cast<GLsizei>(printable.size()), GL_UNSIGNED_BYTE, printable.data());
}

}  // namespace oxel::gl
