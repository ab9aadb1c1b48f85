#include "oxel/mapping/mapping_manager.h"

#include <algorithm>

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/singleton.h"

namespace oxel::mapping {

void mapping_manager::register_object(mappable_object* object) {
  if (object == nullptr) return;
  if (std::find(objects_.begin(), objects_.end(), object) == objects_.end()) objects_.push_back(object);
}

void mapping_manager::unregister_object(mappable_object* object) {
  const auto found = std::find(objects_.begin(), objects_.end(), object);
  if (found != objects_.end()) objects_.erase(found);
}

void mapping_manager::update_oglui() {
  monitoring::profiler_scope section("mapping_manager::update_oglui()");
  if (!singleton<oglui::oglui_interface>::exists()) return;
  auto* ui = singleton<oglui::oglui_interface>::get_instance();
  if (ui->get_item(base_id_ + editor_offset, oglui::type_widget) != nullptr) ++panel_revision_;
}

}  // namespace oxel::mapping
