#pragma once

#include <memory>
#include <string>

#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel {
struct font_text;
}

namespace oxel::oglui {

// The last text an item drew, its size in pixels and the font manager's record
// of it, kept by the item so that the interface's text drawing renders a text
// again only when it changed. The record is held by pointer so that the
// items' headers need not see the GL types it is made of.
struct item_texture {
  std::string text;
  vector2i size;
  std::shared_ptr<font_text> record;
};

}  // namespace oxel::oglui
