// What the report viewer's items do: its views table's header sorts the
// rows, its role menu sets the calibration role of the chosen views.
#include <mutex>

#include "oxel/calibration_tools/calibration_report_widget.h"
#include "oxel/calibration_tools/slac_panel_items.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/gl/ui/oglui/event.h"

namespace oxel::calibration {

bool structured_light_auto_calibration::on_views_table_event(oglui::event& e) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  oglui::calibration_report_widget* viewer = runner_.get_report_widget();
  if (viewer == nullptr) return false;
  const int b = e.id - (oglui_base_id_ + slac_panel_items::report_viewer);
  if (b == 0 && e.event_type == oglui::event_type::column_command) {
    viewer->sort_views(e.i_value, e.b_value);
    return true;
  }
  if (b != oglui::calibration_report_widget::role_menu_offset) return false;
  viewer->on_role_menu(
      [this](std::int32_t id) { return scene_link_ != nullptr ? scene_link_->get_view_calibration(id) : nullptr; }, e);
  return true;
}

}  // namespace oxel::calibration
