#pragma once

#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/skin.h"

namespace oxel::gl {
class texture;
class texture_rectangle;
}  // namespace oxel::gl

// Drawing helpers shared by the frame and the items; they draw with whatever
// program and colour are current.
namespace oxel::oglui::detail {

// The GL texture of the skin's picture for (style, state, variant 0), uploaded
// on first use; null when the skin has none or the picture is not a GL one.
gl::texture_rectangle* find_skin_texture(const skin& pictures, skin_style style, int state);

// Draws the rectangle texture over (x, y, w, h) with texel row 0 along the top
// edge; `mirror_x` and `mirror_y` flip it left to right and top to bottom.
void draw_texture(gl::texture& texture, float x, float y, float w, float h, bool mirror_x,
                  bool mirror_y);

// A quad of the current colour.
void draw_rectangle(float x, float y, float w, float h);

// A quad whose left and right edges take their own colours; each edge's top
// vertex takes `top_alpha` times the colour's alpha, the bottom one `bottom_alpha`.
void draw_horizontal_gradient(float x, float y, float w, float h, const color4& left,
                              const color4& right, float top_alpha, float bottom_alpha);

}  // namespace oxel::oglui::detail
