#pragma once

#include <array>
#include <map>
#include <string>
#include <utility>

#include "oxel/font/font_glyph.h"

namespace oxel::gl {

// How a text is written: a face (a font file name, with or without its
// extension) at a pixel size, and a colour. The font manager keys its faces
// by (name, size); the glyph table is empty in a caller's style and filled
// in the copy a loaded face keeps.
struct font_style {
  font_style() = default;
  font_style(std::string font_name, int pixel_size)
      : name(std::move(font_name)), size(pixel_size) {}

  std::string name;
  int size = 0;
  std::array<double, 4> color{1.0, 1.0, 1.0, 1.0};
  std::map<int, font_glyph> glyphs;
};

}  // namespace oxel::gl
