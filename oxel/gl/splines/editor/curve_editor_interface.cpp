// The curve editor's panel and the operations its owner calls.
#include <algorithm>
#include <cstdint>

#include "oxel/bit_field.h"
#include "oxel/gl/splines/editor/curve_editor_interface_impl.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"
#include "platform/window/virtual_keys.h"

namespace oxel::gl::splines {
namespace {

// Used by both create and set_name, so the title keeps the same form after a rename.
constexpr const char* title_prefix = "Curve Editor - ";
constexpr const char* shortcut_group = "Curve Editor";
constexpr int import_style = 63;
constexpr int export_style = 62;
// The limits of the divisions slider; create clamps the widget's value to them before building it.
constexpr int min_divisions = 2;
constexpr int max_divisions = 100;
// Upper end of the four range sliders. set_range does not apply it.
constexpr double max_range = 500.0;

namespace vk = platform::window::vk;

// Nudges fire on the first press and on each auto-repeat of a held key.
constexpr std::uint32_t press_and_repeat = (1u << 1) | (1u << 2);

// Holds no item id: create derives it from the row's index, so moving a row changes what its key
// does.
struct shortcut_row {
  const char* action;
  int key;
  bool shift;
};

// In item-id order from base + 13.
constexpr shortcut_row shortcut_rows[] = {
    {"Increase X Value (small step)", vk::right, false},
    {"Decrease X Value (small step)", vk::left, false},
    {"Increase X Value (large step)", vk::right, true},
    {"Decrease X Value (large step)", vk::left, true},
    {"Increase Y Value (small step)", vk::up, false},
    {"Decrease Y Value (small step)", vk::down, false},
    {"Increase Y Value (large step)", vk::up, true},
    {"Decrease Y Value (large step)", vk::down, true},
    {"Select Next Control Point", vk::page_down, false},
    {"Select Previous Control Point", vk::page_up, false},
};

// The result is dereferenced unchecked, so the interface singleton has to exist before any call
// that reaches this.
oglui::oglui_interface& ui() { return *singleton<oglui::oglui_interface>::get_instance(); }

void warn(const std::string& text) { log_warning.begin_message("gl.splines") << text << log_end; }

// For layout only: no event case or lookup in the editor refers to these boxes, so they need no id
// of their own.
oglui::widget* anonymous_box(int layout_mode) {
  auto* box = new oglui::widget("", oglui::invalid_id, true, false, true);
  box->set_layout_mode(layout_mode);
  return box;
}

oglui::line* separator() { return new oglui::line("", oglui::invalid_id); }

}  // namespace

// Builds nothing on screen. Until create has run, the other methods find no panel or widget and at
// most update stored data.
curve_editor_interface::curve_editor_interface(const std::string& name) : name_(name) {}

// Builds the panel, the controls and the curve widget, then registers them. Curves added earlier
// are stored but none of them was made current, so set_current_curve has to be called afterwards
// to show one.
void curve_editor_interface::create(int base_id) {
  // Set first, since later lookups and process_event compute item ids from it.
  base_id_ = base_id;
  panel_ = new oglui::widget(title_prefix + name_, base_id + panel_offset, false, true, false);
  panel_->set_minimize_button(true);
  panel_->set_min_size(256, 256);
  panel_->set_layout_mode(1);

  // Made before the controls, because the slider and the toggle take their starting values from
  // it.
  widget_ = new curve_editor_widget("Curve Editor Widget", base_id + widget_offset);
  widget_->set_size(view_size, view_size);

  oglui::widget* controls = anonymous_box(0);
  oglui::widget* buttons = anonymous_box(1);
  auto* import_button = new oglui::button("", base_id + import_offset);
  import_button->set_style(import_style);
  auto* export_button = new oglui::button("", base_id + export_offset);
  export_button->set_style(export_style);
  buttons->add_item(import_button);
  buttons->add_item(export_button);
  controls->add_item(buttons);
  controls->add_item(separator());
  const double divisions = std::clamp(widget_->get_grid_divisions(), min_divisions, max_divisions);
  controls->add_item(new oglui::slider("Divisions", base_id + divisions_offset, divisions, min_divisions,
                                       max_divisions));
  controls->add_item(new oglui::toggle("Enable Ease Points", base_id + ease_points_offset,
                                       widget_->get_ease_points_enabled()));
  controls->add_item(new oglui::button("Reset View", base_id + reset_view_offset));
  controls->add_item(separator());
  // The bounds 0 to 1 are just a start; update_panel replaces them with the current range.
  controls->add_item(new oglui::slider_2d("Position", base_id + position_offset, oglui::vector2d(0.0, 0.0),
                                          oglui::vector2d(0.0, 0.0), oglui::vector2d(1.0, 1.0)));
  controls->add_item(separator());
  controls->add_item(new oglui::slider("Min X", base_id + min_x_offset, 0.0, 0.0, max_range));
  controls->add_item(new oglui::slider("Max X", base_id + max_x_offset, 1.0, 0.0, max_range));
  controls->add_item(new oglui::slider("Min Y", base_id + min_y_offset, 0.0, 0.0, max_range));
  controls->add_item(new oglui::slider("Max Y", base_id + max_y_offset, 1.0, 0.0, max_range));
  controls->add_item(separator());
  controls->add_item(new oglui::button("Reset Curve", base_id + reset_curve_offset));

  oglui::widget* curve_area = anonymous_box(0);
  // The margin counts on both sides, so a margin of 4 adds 8 pixels and the widget fits exactly at
  // its starting size.
  const int area_size = view_size + 2 * curve_area->get_margin();
  curve_area->set_min_size(area_size, area_size);
  // Equal minimum and maximum keep the area fixed, so a widget enlarged by zoom has to be scrolled
  // inside it.
  curve_area->set_max_size(area_size, area_size);
  curve_area->add_item(widget_);

  panel_->add_item(controls);
  panel_->add_item(curve_area);

  // Row i sends the event base_id + x_small_up_offset + i. The first eight rows are the nudges
  // process_event decodes by index; the last two have to line up with its offsets for selecting
  // the next and previous point.
  for (int i = 0; i < static_cast<int>(std::size(shortcut_rows)); ++i) {
    const shortcut_row& row = shortcut_rows[i];
    ui().add_key_shortcut(panel_->get_id(),
                          oglui::key_shortcut(row.action, shortcut_group, row.key, false, false, row.shift,
                                              base_id + x_small_up_offset + i,
                                              bit_field<std::uint32_t>(press_and_repeat), false));
  }
  // Registered once complete; update_panel and set_grid_divisions look the items up through the
  // same interface.
  ui().add_container(panel_);
}

// Looks the id up afresh on each call and gives null when no stored curve has it. Setters test for
// null and return without a warning.
curve_entry* curve_editor_interface::current_entry() {
  const auto found = curves_.find(current_curve_);
  return found == curves_.end() ? nullptr : &found->second;
}

// The widget works on a copy, so a change to the stored entry shows only after this runs again.
void curve_editor_interface::copy_current_to_widget() {
  if (curve_entry* entry = current_entry(); entry && widget_) widget_->set_curve(*entry);
}

// The first curve stored under an id wins: a second one is refused with a warning and does not
// replace it. The id -1 is refused because it stands for none.
void curve_editor_interface::add_curve(const curve_entry& entry) {
  if (entry.id == -1) {
    warn("curve_editor_interface::add_curve : invalid curve id");
    return;
  }
  if (has_curve(entry.id)) {
    warn("curve_editor_interface::add_curve : curve already added : " + entry.name);
    return;
  }
  curves_[entry.id] = entry;
  // Without a widget the curve is stored but does not become current.
  if (!widget_) return;
  current_curve_ = entry.id;
  copy_current_to_widget();
}

// Returns a separate copy, so the caller's edits do not reach the stored curve. An unknown id
// gives a warning and an empty curve.
curve_interface curve_editor_interface::get_curve(int id) const {
  const auto found = curves_.find(id);
  if (found == curves_.end()) {
    warn("curve_editor_interface::get_curve : invalid curve id");
    return curve_interface();
  }
  const curve_interface& stored = found->second.curve;
  // Copied member by member: a field added to curve_interface has to be added here too, or callers
  // get its default.
  curve_interface copy;
  copy.control_points = stored.control_points;
  copy.current_point = stored.current_point;
  copy.current_part = stored.current_part;
  copy.user_flag = stored.user_flag;
  return copy;
}

void curve_editor_interface::set_current_curve(int id) {
  // Unlike get_curve, an unknown id is passed over without a warning, and the current curve stays.
  if (!widget_ || !has_curve(id)) return;
  current_curve_ = id;
  copy_current_to_widget();
}

void curve_editor_interface::set_curve_color(double r, double g, double b, double a) {
  curve_entry* entry = current_entry();
  if (!entry) return;
  entry->color = {r, g, b, a};
  refresh_widget();
}

// Replaces the whole list and takes the ids in `points` as they are. The current point is left
// alone and may lie beyond a shorter list, which update_panel checks for.
void curve_editor_interface::set_control_points(const std::vector<control_point>& points) {
  curve_entry* entry = current_entry();
  if (!entry) return;
  entry->curve.control_points = points;
  refresh_widget();
}

void curve_editor_interface::set_curve_active(int active) {
  curve_entry* entry = current_entry();
  if (!entry) return;
  entry->active = active;
  refresh_widget();
}

// Stores the bounds only; the sliders follow at the next update_panel. Curve points stay in units
// of 0 to 1 and are not rescaled.
void curve_editor_interface::set_range(double min_x_value, double max_x_value, double min_y_value,
                                       double max_y_value) {
  min_x = min_x_value;
  max_x = max_x_value;
  min_y = min_y_value;
  max_y = max_y_value;
}

void curve_editor_interface::set_grid_divisions(int n) {
  // Zero and negative counts are ignored, as is a call before create.
  if (n <= 0 || !widget_) return;
  widget_->set_grid_divisions(n);
  // The cast gives null when the lookup yields no slider, and then just the widget is changed.
  if (auto* s = dynamic_cast<oglui::slider*>(ui().get_item(base_id_ + divisions_offset, oglui::type_slider)))
    s->set_value(n, false);
}

void curve_editor_interface::set_name(const std::string& name) {
  // Kept even without a panel, since create builds the title from it.
  name_ = name;
  if (panel_) panel_->set_label(title_prefix + name_);
}

void curve_editor_interface::show() {
  if (panel_) panel_->show();
}

void curve_editor_interface::refresh_widget() {
  if (!widget_) return;
  // Copied first, so that update_handles works on the new points and not on the widget's old ones.
  copy_current_to_widget();
  widget_->update_handles();
}

// Writes the editor's state into the controls: the current point's position, the range and the
// ease toggle. Controls that are not found are skipped one by one.
void curve_editor_interface::update_panel() {
  if (base_id_ == -1) return;
  const curve_entry* entry = current_entry();
  auto* position =
      dynamic_cast<oglui::slider_2d*>(ui().get_item(base_id_ + position_offset, oglui::type_slider_2d));
  if (position && entry) {
    const auto& points = entry->curve.control_points;
    const int current = entry->curve.current_point;
    // current_point can be -1 or point past the end of a list that was replaced; the slider then
    // keeps its last value.
    if (current >= 0 && current < static_cast<int>(points.size())) {
      const vector2d& p = points[current].position;
      // The bounds go in before the value, which may lie outside the old ones: after a change from
      // 0..1 to 0..200, a point at 0.25 is shown as 50.
      position->set_min_value(oglui::vector2d(min_x, min_y));
      position->set_max_value(oglui::vector2d(max_x, max_y));
      position->set_value(oglui::vector2d(min_x + (max_x - min_x) * p.x(), min_y + (max_y - min_y) * p.y()), true);
    }
  }
  // The ids and the values are paired by index, so both arrays have to keep the same order.
  const int range_ids[] = {min_x_offset, max_x_offset, min_y_offset, max_y_offset};
  const double range[] = {min_x, max_x, min_y, max_y};
  for (int i = 0; i < 4; ++i)
    if (auto* s = dynamic_cast<oglui::slider*>(ui().get_item(base_id_ + range_ids[i], oglui::type_slider)))
      s->set_value(range[i], false);
  if (widget_)
    if (auto* t = dynamic_cast<oglui::toggle*>(ui().get_item(base_id_ + ease_points_offset, oglui::type_toggle)))
      t->set_value(widget_->get_ease_points_enabled());
}

}  // namespace oxel::gl::splines
