#pragma once

#include <map>
#include <string>
#include <vector>

#include "oxel/gl/splines/editor/curve_editor_widget_impl.h"

namespace oxel::oglui {
struct event;
class widget;
}  // namespace oxel::oglui

namespace oxel::gl::splines {

// A floating toolkit panel in which the operator shapes named curves: the
// curve itself in a curve editor widget, beside it the grid, handle, position,
// range and reset controls, keyboard nudges, zoom and pan of the view, and
// ".crv" import and export. It owns the curves; the toolkit owns the panel.
class curve_editor_interface {
 public:
  // Offsets from the base id of the panel's items and of the events it handles.
  enum item_offset : int {
    panel_offset = 1,
    widget_offset = 2,
    import_offset = 3,
    divisions_offset = 4,
    position_offset = 5,
    min_x_offset = 6,
    max_x_offset = 7,
    min_y_offset = 8,
    max_y_offset = 9,
    reset_curve_offset = 10,
    export_offset = 11,
    ease_points_offset = 12,
    x_small_up_offset = 13,
    select_next_offset = 21,
    select_previous_offset = 22,
    reset_view_offset = 23,
    import_result_offset = 24,
    export_result_offset = 25,
  };
  // Size of the editing area and the zoom limits of the widget, in pixels.
  static constexpr int view_size = 500;
  static constexpr int max_view_size = 5000;

  explicit curve_editor_interface(const std::string& name);
  virtual ~curve_editor_interface() = default;
  curve_editor_interface(const curve_editor_interface&) = delete;
  curve_editor_interface& operator=(const curve_editor_interface&) = delete;

  // Builds the hidden panel with item ids from `base_id` + 1, registers its
  // key shortcuts and the panel as a top-level container of the toolkit.
  void create(int base_id);
  // Stores a copy of the entry (refused for id -1 or an id already present);
  // with a panel it becomes the curve shown.
  void add_curve(const curve_entry& entry);
  // A copy of the curve's points, current point and part and user flag; an
  // unknown id is reported and gives an empty curve.
  curve_interface get_curve(int id) const;
  bool has_curve(int id) const { return curves_.count(id) != 0; }
  // Shows the curve in the widget when there is a widget and the id is known.
  void set_current_curve(int id);
  void set_curve_color(double r, double g, double b, double a);
  // Replaces the current curve's points and shows them.
  void set_control_points(const std::vector<control_point>& points);
  void set_curve_active(int active);
  void set_range(double min_x_value, double max_x_value, double min_y_value, double max_y_value);
  // Ignored for n <= 0 or without a panel.
  void set_grid_divisions(int n);
  void set_name(const std::string& name);
  void show();
  // Copies the current curve into the widget and places its handles.
  void refresh_widget();
  // Shows the current point and the value range in the panel's sliders; the owner calls it from its updates.
  void update_panel();
  // Applies one toolkit event of the panel's items; false when it is none of theirs.
  bool process_event(const oglui::event& e);
  // Replaces the current curve by the curve of a ".crv" file; a file that
  // cannot be read whole is refused with a warning and the curve kept.
  void on_import(const std::string& path);
  // Writes the current curve to the ".crv" file (the extension added when the path lacks it).
  void export_curve(const std::string& path);

  int get_base_id() const { return base_id_; }
  int get_current_curve() const { return current_curve_; }
  const std::string& get_name() const { return name_; }
  curve_editor_widget* get_widget() const { return widget_; }
  oglui::widget* get_panel() const { return panel_; }

  double min_x = 0.0;
  double max_x = 1.0;
  double min_y = 0.0;
  double max_y = 1.0;

 private:
  curve_entry* current_entry();
  // Copies the current curve into the widget (as `refresh_widget` without the handles).
  void copy_current_to_widget();
  void reset_curve();
  void zoom(const oglui::event& e);
  void pan(const oglui::event& e);
  void apply_curve_changed(const oglui::event& e);
  void apply_position_slider(const oglui::event& e);
  void open_file_dialog(bool import);

  int base_id_ = -1;
  std::string name_;
  std::map<int, curve_entry> curves_;
  int current_curve_ = -1;
  curve_editor_widget* widget_ = nullptr;
  oglui::widget* panel_ = nullptr;
};

}  // namespace oxel::gl::splines
