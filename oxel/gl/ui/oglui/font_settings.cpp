#include "oxel/gl/ui/oglui/font_settings.h"

#include "oxel/font/font_manager.h"
#include "oxel/singleton.h"

namespace oxel::oglui {

int get_text_width(const std::string& text, const font_settings& font) {
  return singleton<font_manager>::get_instance()->get_text_width(text, font.name,
                                                                  static_cast<int>(font.size));
}

int get_line_height(const font_settings& font) {
  return singleton<font_manager>::get_instance()->get_text_height(font.name,
                                                                   static_cast<int>(font.size));
}

}  // namespace oxel::oglui
