#pragma once

#include <string>

#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel::oglui {

// The last text an item drew and its size in pixels, kept by the item so that
// the interface's text drawing renders a text again only when it changed.
struct item_texture {
  std::string text;
  vector2i size;
};

}  // namespace oxel::oglui
