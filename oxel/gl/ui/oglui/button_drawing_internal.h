#pragma once

#include "oxel/gl/ui/oglui/oglui_types.h"

// Drawing helpers of the small item classes (buttons, toggles, check boxes,
// lines, icons), which keep their vertices relative to the item's corner.
namespace oxel::oglui::detail {

// The GL colour set to exactly (r, g, b, a) and the toolkit program's colorize
// mode and intensity set, with the global brightness applied.
void set_flat_state(float r, float g, float b, float a, int colorize, float intensity);

// Moves the model-view origin to the item's corner for its lifetime, so that
// vertices built relative to the corner land where the item is drawn.
class origin_translation {
 public:
  explicit origin_translation(const vector2i& origin);
  ~origin_translation();
  origin_translation(const origin_translation&) = delete;
  origin_translation& operator=(const origin_translation&) = delete;
};

}  // namespace oxel::oglui::detail
