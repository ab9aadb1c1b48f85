#pragma once

#include <istream>
#include <ostream>

#include "oxel/gl/ui/oglui/item.h"

namespace oxel::oglui {

// Selects a visible window [low, high] inside a range [min, max]: a track with
// the window between two knobs and a red line at a marked position. Dragging a
// knob moves one end, dragging elsewhere pans the window, the wheel zooms
// around the pointer, a double click brings the marked position into view.
// Names: the window event (kind 33, `auto_value`) is `post_move_window_event`;
// post_value_event is `post_range_event`.
class pan_zoom_slider : public item {
 public:
  // The window keeps at least this width when dragged or zoomed.
  static constexpr double min_window = 0.000005;

  pan_zoom_slider(int id, double low_value, double high_value, double min_value, double max_value);

  int get_type() const override;
  void render(const vector2i& origin, float alpha) override;
  bool on_mouse(mouse_state& mouse) override;
  // Follows the part under the pointer and shows the resize cursor over a knob.
  void on_mouse_enter(const vector2i& point) override;
  void on_mouse_leave() override;
  // `value_changed` sets the window, `auto_value` brings the marked position into view.
  void apply_event(const event& e) override;
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  // Shifts the window so that the marked position lands at that fraction of
  // it, as far as the range allows.
  void move_window(double fraction);
  // The ends held inside the range; a window that is not ordered is reported.
  void set_range(double low, double high);
  void set_low_value(double low);
  void set_high_value(double high);
  double get_low_value() const { return low_value_; }
  double get_high_value() const { return high_value_; }
  double get_min_value() const { return min_value_; }
  double get_max_value() const { return max_value_; }
  void set_cursor_value(double value) { cursor_value_ = value; }
  double get_cursor_value() const { return cursor_value_; }
  void set_knob_size(int size) { knob_size_ = size; }
  int get_knob_size() const { return knob_size_; }
  // -1 pointer away, 0 track, 1 window, 2 low knob, 3 high knob.
  int get_hover_part() const { return hover_part_; }

  // Posts `value_changed` with the window's ends in a_data and b_data.
  void post_range_event(bool need_remote_update);
  // The same as `auto_value`, after the window followed the marked position.
  void post_move_window_event(bool need_remote_update);
  // One step of the show's "follow" command: the window brought to the
  // marked position (as a double click does) and reported to every peer.
  void step();

 protected:
  double low_value_;
  double high_value_;
  double min_value_;
  double max_value_;
  double cursor_value_ = 0.0;
  bool grab_low_ = false;
  bool grab_high_ = false;
  bool grab_window_ = false;
  int hover_part_ = -1;
  int knob_size_ = 6;

 private:
  // The part under a local x: 0 track, 1 window, 2 low knob, 3 high knob.
  int part_at(int x) const;
  // The pixel of a value from the item's left edge.
  int pixel_of(double value) const;
  void drag_by(double step);
  // Centres the window on the value under the local x, inside the range.
  void recentre(int x);
  // A shift of the whole window cut so that it stays inside the range.
  double cut_shift(double shift) const;
};

}  // namespace oxel::oglui
