/*
 * Turns a rectangle of toolkit points into a GL box and cuts it to the scissor box in force, so
 * nested calls can only shrink the area drawn to. The state is read from and written to the shared
 * scissor_state, and only an overlap is written, so the result tells the caller whether the box
 * now set is the rectangle's.
 */
#include <algorithm>
#include <array>

#include "oxel/gl/scissor_state.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_scissor_internal.h"
#include "oxel/singleton.h"

namespace oxel::oglui::detail {

bool clip_to_rectangle(const oglui_interface& ui, bool zoomable, const vector2i& top_left,
                       const vector2i& bottom_right) {
  const vector2i a = zoomable ? ui.to_window_position(top_left) : ui.to_unzoomed_window_position(top_left);
  const vector2i b =
      zoomable ? ui.to_window_position(bottom_right) : ui.to_unzoomed_window_position(bottom_right);
  const int surface_height = ui.get_screen_height();
  // GL counts rows from the bottom.
  const std::array<int, 4> box = {a.x(), surface_height - b.y(), b.x() - a.x(), b.y() - a.y()};
  gl::scissor_state* scissor = singleton<gl::scissor_state>::get_instance();
  std::array<int, 4> current;
  bool enabled = false;
  scissor->get(current, enabled);
  if (!enabled) current = {0, 0, ui.get_screen_width(), surface_height};
  // Compares edges, not sizes: {10, 20, 100, 50} within {50, 0, 200, 40} gives left 50, bottom 20,
  // right 110, top 40.
  const int left = std::max(box[0], current[0]);
  const int bottom = std::max(box[1], current[1]);
  const int right = std::min(box[0] + box[2], current[0] + current[2]);
  const int top = std::min(box[1] + box[3], current[1] + current[3]);
  if (right <= left || top <= bottom) return false;
  scissor->set(left, bottom, right - left, top - bottom);
  scissor->enable(true);
  return true;
}

}  // namespace oxel::oglui::detail
