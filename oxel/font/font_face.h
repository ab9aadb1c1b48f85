#pragma once

#include <cstdint>
#include <vector>

#include "oxel/font/font_glyph.h"
#include "oxel/font/font_style.h"
#include "oxel/gl/texture.h"

namespace oxel {

// One face of the font manager: the style that asked for it, whose glyph
// table holds the face's glyphs, and the atlas of 16 x 16 cells (codes 0 to
// 255 row by row) as luminance-alpha texels.
struct font_face {
  gl::font_style style;
  // From the top of a cell to the lowest bottom of a glyph: the line height.
  int text_height = 0;
  int cell_width = 0;
  int cell_height = 0;
  gl::texture_rectangle atlas;
  // The atlas texels while no GL context was current to take them; uploaded
  // and freed at the first drawing. Empty once uploaded.
  std::vector<std::uint8_t> pending_atlas;

  // The glyph of a code; null when the face has none for it.
  const font_glyph* find_glyph(int code) const {
    const auto found = style.glyphs.find(code);
    return found == style.glyphs.end() ? nullptr : &found->second;
  }
};

}  // namespace oxel
