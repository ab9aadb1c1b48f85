#pragma once

#include "oxel/gl/ui/oglui/widget.h"

namespace oxel::oglui::detail {

// Skin styles of the tab bar's parts.
inline constexpr int tab_combo_style = 74;
inline constexpr int scroll_left_style = 75;
inline constexpr int scroll_right_style = 76;
inline constexpr int action_button_style = 77;
inline constexpr int tab_row_style = 78;
inline constexpr int docked_icon_style = 100;
inline constexpr int detached_icon_style = 101;
// Close button of a window: the cross, and the pin of a detached page.
inline constexpr int close_cross_style = 12;
inline constexpr int close_pin_style = 13;
// Gap between the title bar and the tab bar, and room left under the bar without a page.
inline constexpr int tab_bar_gap = 2;
inline constexpr int empty_page_room = 10;
// Extra width of a page grid sized in rows.
inline constexpr int page_grid_extra_width = 20;

// An anonymous row of the tab bar without margins, spacing or scroll bars:
// the bar itself (with its background) and the row that clips the tab strip.
class tab_bar_box : public widget {
 public:
  explicit tab_bar_box(bool draw_background);
};

}  // namespace oxel::oglui::detail
