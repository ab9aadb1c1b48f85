#pragma once

namespace oxel::oglui::detail {

// Skin styles of a container's decorations.
inline constexpr int title_bar_style = 7;
inline constexpr int minimize_button_style = 10;
inline constexpr int fit_button_style = 11;
inline constexpr int info_button_style = 14;
inline constexpr int resize_grip_style = 41;
inline constexpr int folded_button_style = 146;
inline constexpr int unfolded_button_style = 147;

}  // namespace oxel::oglui::detail
