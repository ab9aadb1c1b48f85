/*
 * Renders single characters of an open FreeType face into coverage bytes with their placement.
 * render loads the glyph, thickens it if asked, rasterizes it and has copy_coverage bring
 * FreeType's grey or one-bit bitmap into one layout. The object owns the face and releases it at
 * the end.
 */
#include "oxel/font/font_rasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <cstdlib>
#include <utility>

namespace oxel {
namespace {

// FreeType's 26.6 fixed-point values in whole pixels, rounding toward zero.
int to_pixels(long value) { return static_cast<int>(value / 64); }

// Copies a grey or one-bit bitmap as one coverage byte per pixel; rows may be
// padded and may run upwards in memory (negative pitch).
bool copy_coverage(const FT_Bitmap& bitmap, rendered_glyph& out) {
  const int width = static_cast<int>(bitmap.width);
  const int rows = static_cast<int>(bitmap.rows);
  const bool grey = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
  if (!grey && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return false;
  out.width = width;
  out.rows = rows;
  out.coverage.assign(static_cast<std::size_t>(width) * rows, 0);
  const int stride = std::abs(bitmap.pitch);
  for (int r = 0; r < rows; ++r) {
    const int memory_row = bitmap.pitch < 0 ? rows - 1 - r : r;
    const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(memory_row) * stride;
    std::uint8_t* target = out.coverage.data() + static_cast<std::size_t>(r) * width;
    for (int c = 0; c < width; ++c) {
      // One-bit pixels are packed eight to a byte, leftmost in the top bit: column 10 is bit 0x20
      // of byte 1.
      if (grey)
        target[c] = source[c];
      else
        target[c] = (source[c >> 3] & (0x80 >> (c & 7))) != 0 ? 255 : 0;
    }
  }
  return true;
}

}  // namespace

font_rasterizer::font_rasterizer(FT_FaceRec_* face, std::string path)
    : face_(face), path_(std::move(path)) {}

font_rasterizer::~font_rasterizer() {
  if (face_ != nullptr) FT_Done_Face(face_);
}

bool font_rasterizer::render(unsigned code, rendered_glyph& out) const {
  const FT_Int32 target = monochrome_ ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL;
  // A character the font lacks still loads, as the font's missing-glyph shape, so that alone does
  // not make render return false.
  if (FT_Load_Char(face_, code, FT_LOAD_DEFAULT | target) != 0) return false;
  FT_GlyphSlot slot = face_->glyph;
  // This has to come before rendering, as it changes the outline, and before the advance is read,
  // which it widens.
  if (embolden_) FT_GlyphSlot_Embolden(slot);
  if (FT_Render_Glyph(slot, monochrome_ ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
    return false;
  // The output is written only from here on, so a false result leaves it as it was.
  if (!copy_coverage(slot->bitmap, out)) return false;
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.advance = to_pixels(slot->advance.x);
  return true;
}

}  // namespace oxel
