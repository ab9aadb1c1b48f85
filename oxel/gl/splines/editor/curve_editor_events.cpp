// What the curve editor does with the events of its panel's items.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "oxel/gl/splines/editor/curve_editor_interface_impl.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/file_dialog.h"
#include "oxel/gl/ui/oglui/run_file_dialog.h"
#include "oxel/log_stream.h"
#include "oxel/system/win32/program_folders.h"
#include "oxel/xml_utils.h"

namespace oxel::gl::splines {
namespace {

// Keyboard nudges in curve units, in the order of their item ids.
constexpr double nudge_steps[] = {0.002, -0.002, 0.02, -0.02};
// In pixels per zoom event of direction 1 or -1.
constexpr int zoom_step = 50;

double clamped_share(double value) { return std::clamp(value, 0.0, 1.0); }

// One zoom step of a side: 50 pixels, computed as the step relative to the side.
int zoomed_side(int side, double direction) {
  // The sign is turned round: a direction of 1 takes about 50 pixels off the side and -1 adds as
  // many, before the clamp. The side is a divisor and must not be 0.
  const double step = (-static_cast<double>(zoom_step) / side) * side * direction;
  return std::clamp(side + static_cast<int>(std::trunc(step)), curve_editor_interface::view_size,
                    curve_editor_interface::max_view_size);
}

}  // namespace

// Maps the event's id to an offset from base_id_ and acts on it. True means the event belongs to
// this editor, even if it had no effect; false leaves it to others.
bool curve_editor_interface::process_event(const oglui::event& e) {
  // -1 means create has not run, so no item ids exist yet.
  if (base_id_ == -1) return false;
  const int action = e.id - base_id_;
  // These two offsets bound the range handled here; an item placed outside it would not reach the
  // switches.
  if (action < widget_offset || action > export_result_offset) return false;
  const bool opens_files = action == import_offset || action == export_offset ||
                           action == import_result_offset || action == export_result_offset;
  // Remote copies of an event never touch the local file system.
  if (opens_files && e.network_event) return true;

  // These cases work without the widget; those needing it stand in the second switch, behind the
  // null test.
  switch (action) {
    case import_offset:
      open_file_dialog(true);
      return true;
    case export_offset:
      open_file_dialog(false);
      return true;
    case import_result_offset:
      // The result of the dialog started by open_file_dialog comes back as this later event.
      // Without the flag, or with an empty text, it is consumed and nothing is imported.
      if (e.b_value && !e.s_value.empty()) on_import(e.s_value);
      return true;
    case export_result_offset:
      if (e.b_value && !e.s_value.empty()) export_curve(e.s_value);
      return true;
    case min_x_offset:
      min_x = e.d_value;
      return true;
    case max_x_offset:
      max_x = e.d_value;
      return true;
    case min_y_offset:
      min_y = e.d_value;
      return true;
    case max_y_offset:
      max_y = e.d_value;
      return true;
    case reset_curve_offset:
      reset_curve();
      return true;
    default:
      break;
  }
  if (!widget_) return true;
  switch (action) {
    case widget_offset:
      if (e.event_type == oglui::event_type::zoom) zoom(e);
      else if (e.event_type == oglui::event_type::move) pan(e);
      else if (e.event_type == oglui::event_type::value_changed) apply_curve_changed(e);
      break;
    case divisions_offset:
      // Goes straight to the widget and not through the editor's own set_grid_divisions, which
      // would also write the value back to the slider.
      widget_->set_grid_divisions(static_cast<int>(e.d_value));
      break;
    case position_offset:
      apply_position_slider(e);
      break;
    case ease_points_offset:
      widget_->set_ease_points_enabled(e.b_value);
      break;
    case select_next_offset:
      widget_->select_point(widget_->get_current_index() + 1);
      break;
    case select_previous_offset:
      widget_->select_point(widget_->get_current_index() - 1);
      break;
    case reset_view_offset:
      widget_->set_size(view_size, view_size);
      break;
    default: {
      // Eight consecutive ids, x first and then y, each with the four steps in order. Nudge 5 has
      // 5 % 4 = 1 and is not below 4, so it moves y by -0.002. shortcut_rows has to keep the same
      // order.
      const int nudge = action - x_small_up_offset;
      if (nudge >= 0 && nudge < 8) {
        const double d = nudge_steps[nudge % 4];
        if (nudge < 4) widget_->move_current_control_point(d, 0.0);
        else widget_->move_current_control_point(0.0, d);
        // Called after the move, as in apply_position_slider, so that it works on the moved point.
        widget_->store_drag_start();
      }
      break;
    }
  }
  return true;
}

void curve_editor_interface::zoom(const oglui::event& e) {
  const int width = zoomed_side(widget_->get_width(), e.d_value);
  const int height = zoomed_side(widget_->get_height(), e.d_value);
  // Resized before scrolling, because the shares below are fractions of the new size: a_data of
  // 300 on a width of 600 scrolls to 0.5.
  widget_->set_size(width, height);
  if (oglui::container* parent = widget_->get_parent()) {
    parent->set_horizontal_scroll(clamped_share(e.a_data / width));
    parent->set_vertical_scroll(clamped_share(e.b_data / height));
  }
}

void curve_editor_interface::pan(const oglui::event& e) {
  oglui::container* parent = widget_->get_parent();
  if (!parent) return;
  // The drag is subtracted as a fraction of the widget's size: from 0.5, a drag of 60 pixels on a
  // width of 600 gives 0.4.
  const double horizontal = parent->get_horizontal_scroll_bar().get_value() - e.a_data / widget_->get_width();
  const double vertical = parent->get_vertical_scroll_bar().get_value() - e.b_data / widget_->get_height();
  parent->set_horizontal_scroll(clamped_share(horizontal));
  parent->set_vertical_scroll(clamped_share(vertical));
}

void curve_editor_interface::apply_curve_changed(const oglui::event& e) {
  // The event names its curve by id, which need not be the current one; an unknown id is ignored.
  const auto found = curves_.find(e.i_value);
  if (found == curves_.end()) return;
  std::istringstream text(e.s_value);
  // A text without a curve section would read as a curve of no points and
  // wipe the stored one; such an event is refused.
  if (!xml_utils::read_open_tag(text, "curve_interface")) {
    log_warning.begin_message("gl.splines")
        << "curve_editor_interface::process_event : the changed curve holds no <curve_interface> section; the curve is kept"
        << log_end;
    return;
  }
  // The test above consumed the opening tag, which read_xml has to find again itself.
  text.seekg(0);
  curve_interface fresh;
  fresh.read_xml(text);
  // Only the points are taken over. The current point, part and user flag are not in the text, so
  // copying the whole of `fresh` would reset them.
  found->second.curve.control_points = fresh.control_points;
}

void curve_editor_interface::apply_position_slider(const oglui::event& e) {
  // Both spans are divisors below, so an empty range turns the slider off.
  if (min_x == max_x || min_y == max_y) return;
  // Turns range values into curve units: with a range of 0 to 200, a slider value of 50 becomes
  // 0.25. update_panel does the reverse.
  widget_->set_current_point_position(
      vector2d((e.a_data - min_x) / (max_x - min_x), (e.b_data - min_y) / (max_y - min_y)));
  widget_->store_drag_start();
  // The widget edits its own copy of the curve, so the result is brought back to the stored entry;
  // the entry's other fields stay.
  if (curve_entry* entry = current_entry()) entry->curve = widget_->get_curve().curve;
}

void curve_editor_interface::reset_curve() {
  // The range is reset even when there is no current curve.
  set_range(0.0, 1.0, 0.0, 1.0);
  curve_entry* entry = current_entry();
  if (!entry) return;
  curve_interface& curve = entry->curve;
  // Emptied first, so the two points added below get the ids 0 and 1.
  curve.clear_control_points();
  const auto append = [&curve](const vector2d& position, const vector2d& ease_in, const vector2d& ease_out) {
    control_point p;
    p.position = position;
    p.ease_in = ease_in;
    p.ease_out = ease_out;
    p.interpolation = 1;
    curve.add_control_point(p);
  };
  // With the inner handles at thirds of the diagonal, the curve is the straight line y = x. The
  // outer handles lie on their points, as no segment uses them.
  append(vector2d(0.0, 0.0), vector2d(0.0, 0.0), vector2d(0.333333, 0.333333));
  append(vector2d(1.0, 1.0), vector2d(0.666666, 0.666666), vector2d(1.0, 1.0));
  curve.current_point = 1;
  refresh_widget();
}

// Only starts a dialog. The choice arrives later in process_event under the matching result id,
// which is where the file work begins.
void curve_editor_interface::open_file_dialog(bool import) {
  // No system dialog exists here: the toolkit's dialog serves both settings
  // of "Use new file dialog".
  const std::vector<oglui::file_filter> filters{{"Curve files (*.crv)", {"*.crv"}}};
  const std::string folder = win32::get_current_directory();
  if (import)
    oglui::run_file_dialog(base_id_ + import_result_offset, filters, folder, oglui::file_dialog::open_file,
                           "Import curve", "Import", false);
  else
    oglui::run_file_dialog(base_id_ + export_result_offset, filters, folder, oglui::file_dialog::save_file,
                           "Export curve", "Export", false);
}

}  // namespace oxel::gl::splines
