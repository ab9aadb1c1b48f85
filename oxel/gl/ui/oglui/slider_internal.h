#pragma once

#include <functional>
#include <memory>
#include <string>

#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel::oglui {
class container;
class item;
struct event;
}  // namespace oxel::oglui

// What the value sliders share: the pointer handling of their relative drags
// and the texts and positions of their values.
namespace oxel::oglui::detail {

// The drag state of one slider class (one drag at a time): where the drag's
// reference point is and whether the pointer moved since the press.
struct slider_drag {
  vector2i anchor;
  bool moved = false;
};

// The system cursor hides while a slider is dragged and shows again after.
void hide_slider_cursor();
void show_slider_cursor();
// Puts the system cursor over a toolkit point of an item that is zoomable or not.
void move_cursor_to(const vector2i& point, bool zoomable);

// The value in fixed notation; a negative precision means the stream's default (6).
std::string fixed_text(double value, int precision);
// Reads a typed number: the whole text (blanks around it aside) must be one
// finite number. False, and the value unchanged, otherwise.
bool read_number(const std::string& text, double& value);

// Text modes of the editor's label: a number, one or two numbers, a time code.
inline constexpr int edit_mode_number = 3;
inline constexpr int edit_mode_number_pair = 4;
inline constexpr int edit_mode_time_code = 5;

// The pixels of `length` that a value covers from the range's start: truncated
// and held inside [0, length]; all of it when the value reaches the maximum or
// the range is empty.
int filled_pixels(double value, double min_value, double max_value, int length);

}  // namespace oxel::oglui::detail
