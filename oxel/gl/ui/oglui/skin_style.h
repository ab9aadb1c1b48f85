#pragma once

namespace oxel::oglui {

// The integer style of an item, naming the skin pictures it is drawn with.
using skin_style = int;

// The style that draws no picture: the skin never holds it, and asking for it
// succeeds with no texture.
inline constexpr skin_style no_texture_style = 46;

// The states an item asks the skin for. Hover has no pictures of its own and
// falls back to the free picture, as the selected state does when a style has
// no selected picture.
inline constexpr int skin_state_free = 1;
inline constexpr int skin_state_hover = 2;
inline constexpr int skin_state_selected = 3;

}  // namespace oxel::oglui
