/*
 * Measures text through the one shared font manager. Both measuring functions build their style
 * with style_of, so widths and heights refer to the same face and size.
 */
#include "oxel/gl/ui/oglui/font_settings.h"

#include "oxel/font/font_manager.h"
#include "oxel/font/font_style.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
gl::font_style style_of(const font_settings& font) {
  return gl::font_style(font.name, static_cast<int>(font.size));
}

int get_text_width(const std::string& text, const font_settings& font) {
  return singleton<font_manager>::get_instance()->get_text_width(text, style_of(font));
}

int get_line_height(const font_settings& font) {
  return singleton<font_manager>::get_instance()->get_text_height(style_of(font));
}

}  // namespace oxel::oglui
