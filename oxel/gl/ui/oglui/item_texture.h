#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel {
struct font_text;
}

namespace oxel::oglui {

// The texts an item drew in its last frames, each with the font manager's
// laid-out record of it, so that the interface's text drawing lays a text out
// again only when it is new. An item may draw several texts through one cache
// in a frame (the lines of a label, the ticks of a time bar): each keeps its
// own record while it is drawn every frame. The records are held by pointer
// so that the items' headers need not see the GL types they are made of.
struct item_texture {
  struct line {
    std::string text;
    std::string font_name;
    unsigned font_size = 0;
    std::shared_ptr<font_text> record;
    std::uint64_t frame = 0;  // the interface's frame that last drew it
  };
  std::vector<line> lines;
  std::uint64_t frame = 0;  // the frame of the last draw through this cache
  std::size_t next = 0;     // where the next lookup starts: texts come in the same order every frame
};

}  // namespace oxel::oglui
