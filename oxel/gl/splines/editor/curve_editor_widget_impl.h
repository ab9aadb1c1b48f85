#pragma once

#include <array>
#include <string>

#include "oxel/gl/splines/curve_interface_impl.h"
#include "oxel/gl/ui/oglui/item.h"

namespace oxel::gl::splines {

// One named curve as the curve editor stores it and its widget edits it.
struct curve_entry {
  // 0: shown dimmed and not editable.
  int active = 0;
  // The curve's key in the curve editor; -1 invalid.
  int id = -1;
  std::string name;
  std::array<double, 4> color{1.0, 1.0, 1.0, 1.0};
  curve_interface curve;
};

// The toolkit item in which one curve is edited: double click adds a point,
// dragging moves points and handles, the right button removes points, the
// wheel and the middle button ask the owner to zoom and pan. It edits its own
// copy and reports each edit as an event the owner applies to its curve.
class curve_editor_widget : public oglui::item {
 public:
  curve_editor_widget(const std::string& name, int id);

  int get_type() const override;
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;
  void draw(const oglui::vector2i& origin, float alpha) override;
  bool on_mouse(oglui::mouse_state& mouse) override;
  // Marks the hover without changing the cursor.
  void on_mouse_enter(const oglui::vector2i& point) override;
  void on_mouse_leave() override;

  void set_grid_divisions(int divisions);
  int get_grid_divisions() const { return grid_divisions_; }
  // Moves the current point by (dx, dy) in curve units from where it was when
  // it became current, keeping its handles' slopes and the points' x order.
  void move_current_control_point(double dx, double dy);
  // Moves the curve's current point to p in the unit square.
  void set_current_point_position(const vector2d& p);
  void select_point(int index);
  void store_drag_start();
  // Puts the handles of interpolated points at a third of their intervals and
  // places their drawn positions 50 pixels from the point.
  void update_handles();
  // Makes the point or handle nearest the pointer (item pixels) current.
  void pick(int x, int y);
  // Reports the edited curve as its text, with `starting` true on the press that begins an edit.
  void post_curve_changed(bool starting);

  curve_entry& get_curve() { return curve_; }
  void set_curve(const curve_entry& entry) { curve_ = entry; }
  int get_current_index() const { return current_index_; }
  int get_current_part() const { return current_part_; }
  void set_ease_points_enabled(bool on) { ease_points_enabled_ = on; }
  bool get_ease_points_enabled() const { return ease_points_enabled_; }
  // Where the widget was last drawn, in surface pixels.
  void set_draw_rectangle(const oglui::vector2i& origin, const oglui::vector2i& size) {
    draw_origin_ = origin;
    draw_size_ = size;
  }

 private:
  bool valid_index(int index) const {
    return index >= 0 && index < static_cast<int>(curve_.curve.control_points.size());
  }
  void add_point_at(double x, double y);
  void drag_handle(int part, const oglui::vector2i& pointer);

  curve_entry curve_;
  control_point drag_start_;
  int current_index_ = -1;
  int current_part_ = -1;
  oglui::vector2i draw_origin_{0, 0};
  oglui::vector2i draw_size_{0, 0};
  oglui::vector2i pan_anchor_{-1, -1};
  bool ease_points_enabled_ = true;
  int grid_divisions_ = 4;
};

}  // namespace oxel::gl::splines
