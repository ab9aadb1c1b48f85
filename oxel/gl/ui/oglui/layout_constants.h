#pragma once

// The numbers the toolkit's layout is driven by, named once for every item and
// container that sets them.
namespace oxel::oglui {

// `container::set_layout_mode`: how flowing children are placed.
namespace layout_mode {
inline constexpr int stacked = 0;  // top to bottom
inline constexpr int row = 1;      // one row, left to right
inline constexpr int grid = 2;
}  // namespace layout_mode

// `item::set_position_policy`: who places an item. From 2 to 10 the item is
// anchored in its parent's content, row by row from the top left corner.
namespace position_policy {
inline constexpr int absolute = 0;  // at its own position
inline constexpr int flow = 1;      // by the parent's layout
inline constexpr int top_left = 2;
inline constexpr int top_centre = 3;
inline constexpr int top_right = 4;
inline constexpr int middle_left = 5;
inline constexpr int centre = 6;
inline constexpr int middle_right = 7;
inline constexpr int bottom_left = 8;
inline constexpr int bottom_centre = 9;
inline constexpr int bottom_right = 10;
}  // namespace position_policy

// The scroll bar modes of a container, for either direction.
namespace scroll_mode {
inline constexpr int when_needed = 0;  // shown while the content does not fit
inline constexpr int never = 1;
inline constexpr int always = 2;
}  // namespace scroll_mode

}  // namespace oxel::oglui
