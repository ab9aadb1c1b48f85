#pragma once

#include <functional>
#include <memory>
#include <string>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel::oglui {
class container;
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

// Whether a key message opens a slider's in-place editor: the first press of
// F2 with neither Ctrl, Alt nor Shift held, on an editable slider.
bool asks_for_value_editor(int key, int key_phase, bool editable);

// Text modes of the editor's label: a number, one or two numbers, a time code.
inline constexpr int edit_mode_number = 3;
inline constexpr int edit_mode_number_pair = 4;
inline constexpr int edit_mode_time_code = 5;

// The pixels of `length` that a value covers from the range's start: truncated
// and held inside [0, length]; all of it when the value reaches the maximum or
// the range is empty.
int filled_pixels(double value, double min_value, double max_value, int length);

// A slider's `value_changed` event with its type, id and string id: a number
// travels in `d_value`, a pair in `a_data` and `b_data`.
event make_value_event(const item& slider, double value);
event make_value_event(const item& slider, const vector2d& value);

// Posts the slider's value event with the two flags; with undo and redo values
// it carries an undo and a redo event holding them.
template <typename Value>
void post_value_event(item& slider, const Value& value, bool need_remote_update, bool b_value,
                      const Value* undo_value = nullptr, const Value* redo_value = nullptr) {
  event e = make_value_event(slider, value);
  e.need_remote_update = need_remote_update;
  e.b_value = b_value;
  if (undo_value && redo_value) {
    e.undo_event = std::make_unique<event>(make_value_event(slider, *undo_value));
    e.redo_event = std::make_unique<event>(make_value_event(slider, *redo_value));
  }
  slider.post_event(std::move(e));
}

// The event of a finished drag or typed edit: with undo and redo when the
// slider posts undo on release and the value moved from where the edit began;
// the edit's start then becomes the value.
template <typename Value>
void post_finished_edit(item& slider, const Value& value, Value& edit_start_value, bool undo_on_release,
                        bool b_value) {
  if (undo_on_release && value != edit_start_value)
    post_value_event(slider, value, true, b_value, &edit_start_value, &value);
  else
    post_value_event(slider, value, true, b_value);
  edit_start_value = value;
}

}  // namespace oxel::oglui::detail
