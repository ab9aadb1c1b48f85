#pragma once

#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel::oglui::detail {

// Where an icon that keeps the aspect ratio draws its texture, relative to its corner.
struct icon_placement {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

// The texture fitted inside the item and centred across the side it does not fill.
icon_placement fit_icon_texture(const vector2i& item_size, const vector2i& texture_size);

}  // namespace oxel::oglui::detail
