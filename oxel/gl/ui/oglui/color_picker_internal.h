#pragma once

#include "oxel/gl/ui/oglui/oglui_types.h"

// The picker's geometry, shared by its pointer handling, its drawing and the tests.
namespace oxel::oglui::detail {

// Sizes of a picker `width` pixels wide, in whole pixels as the pointer sees them.
struct color_picker_layout {
  explicit color_picker_layout(int width);

  // The part (color_picker::part) under the local point; bars and swatches only when extended.
  int part_at(const vector2i& point, bool extended) const;

  int width;
  // The wheel's radius; its centre is (radius + 10, radius + 40).
  int radius;
  int diameter;
  // Length of each bar.
  int bar_length;
  // Side of a swatch.
  int swatch;
};

}  // namespace oxel::oglui::detail
