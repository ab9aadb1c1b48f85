#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include "oxel/gl/splines/curve_interface_impl.h"
#include "oxel/gl/ui/oglui/color_curves.h"
#include "oxel/gl/ui/oglui/item.h"

namespace oxel::oglui {

// Edits the red, green, blue and master tone curves of a colour correction in
// a square plot: a left click adds a point to each active curve or grabs the
// one under the pointer, a drag moves it, a right click removes it. Every
// change sends all four curves as text.
class color_curves_editor_widget : public item {
 public:
  static constexpr int curve_count = color_curves::count;
  // Points closer than this in both x and y are under the pointer.
  static constexpr int pick_distance = 15;

  color_curves_editor_widget(const std::string& label, int id);

  int get_type() const override;
  void init_geometry() override;
  void build_geometry() override;
  // Background, quarter grid, the four curves, the selected points and the input marker.
  void draw(const vector2i& origin, float alpha) override;
  bool on_mouse(mouse_state& mouse) override;
  // The <color_curves_editor_widget> record holds only the base record: the owner sets the curves.
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;
  // A point under the pointer is shown selected while it hovers.
  void on_mouse_enter(const vector2i& point) override;
  void on_mouse_leave() override;

  // Replaces the four curves and clears the selection.
  void set_curves(const color_curves& curves);
  const color_curves& get_curves() const { return curves_; }
  // Stores where the plot is drawn and rebuilds the screen points when it moved or was resized.
  void update_plot_area(const vector2i& position, const vector2i& size);
  // Each curve's point records with their positions in surface pixels.
  void update_screen_points();
  // For each active curve the first point within `pick_distance` of the
  // surface point becomes the selection; others get -1.
  void select_points_at(const vector2i& point);
  // A `value_changed` event of type 33 with the curves as text in s_value.
  void post_curves_event(bool b_value);

  void set_curve_active(int curve, bool active);
  bool is_curve_active(int curve) const;
  // The selected point's index, -1 when none (or no such curve).
  int get_selected_point(int curve) const;
  const std::vector<gl::splines::control_point>& get_screen_points(int curve) const;
  // A fraction of the width in 0..1 shows a red input-level line; anything else none.
  void set_marker_position(float position) { marker_position_ = position; }
  // Multiplies the alpha of the background.
  void set_opacity(float opacity) { opacity_ = opacity; }

 protected:
  void clear_selection();
  // Moves curve `c`'s point at `index` to its place in x order, keeping the
  // first point first and the last one last; returns the new index.
  int reorder_point(int c, int index);
  bool left_button(const mouse_state& mouse);
  bool right_button(const mouse_state& mouse);
  bool drag_selection(const mouse_state& mouse);

  std::array<bool, curve_count> curve_active_{false, false, false, true};
  color_curves curves_;
  std::array<std::vector<gl::splines::control_point>, curve_count> screen_points_;
  std::array<gl::splines::control_point, curve_count> grabbed_points_;
  std::array<int, curve_count> selected_point_{-1, -1, -1, -1};
  vector2i plot_position_;
  vector2i plot_size_;
  float marker_position_ = -1.0f;
  float opacity_ = 1.0f;
};

namespace detail {

// Each curve's point count, then x and y of each point, every number followed
// by a blank; numbers that are not finite are written as 0.
std::string color_curves_text(const color_curves& curves);
// Reads that text back into four curves; false, with `curves` untouched, when
// a count or a coordinate is missing or unreadable or a count is negative or
// above `color_curves::max_points`.
bool read_color_curves_text(const std::string& text, std::array<color_curves::curve, color_curves::count>& curves);

}  // namespace detail

}  // namespace oxel::oglui
