#pragma once

#include <string>

#include "oxel/font/font_text.h"
#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel::oglui {

// The last text an item drew, its size in pixels and the font manager's record
// of it, kept by the item so that the interface's text drawing renders a text
// again only when it changed.
struct item_texture {
  std::string text;
  vector2i size;
  font_text record;
};

}  // namespace oxel::oglui
