#pragma once

#include <string>

#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel::gl {
struct font_style;
}

namespace oxel::oglui {

// The font an item writes its text in: a face file name and a pixel size.
struct font_settings {
  std::string name = "default_font";
  unsigned size = 11;
  color4 color{1.0, 1.0, 1.0, 1.0};
};

// The font manager's style for the font (its colour stays the item's own).
gl::font_style style_of(const font_settings& font);
// Pixel width of the text in the font; 0 when the face cannot be loaded.
int get_text_width(const std::string& text, const font_settings& font);
// Line height of the font in pixels; 0 when the face cannot be loaded.
int get_line_height(const font_settings& font);

}  // namespace oxel::oglui
