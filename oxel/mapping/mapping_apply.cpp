// The mapping manager's toolkit side: the mapped values reaching their local
// items (the queued mappings applied once per frame on the main thread) and
// the refresh of the mapping editor.
#include <algorithm>
#include <cmath>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/singleton.h"

namespace oxel::mapping {

namespace {

// The external value as a share of its rescale range, 0..1.
double external_share(const external_event_data& e) {
  double share = e.value;
  if (e.rescale_max != e.rescale_min) share = (e.value - e.rescale_min) / (e.rescale_max - e.rescale_min);
  return std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0.0;
}

}  // namespace

void mapping_manager::update_oglui() {
  monitoring::profiler_scope section("mapping_manager::update_oglui()");
  if (!singleton<oglui::oglui_interface>::exists()) return;
  auto* ui = singleton<oglui::oglui_interface>::get_instance();
  if (ui->get_item(base_id_ + editor_offset, oglui::type_widget) != nullptr) ++panel_revision_;
}

void mapping_manager::update() {
  const monitoring::profiler_scope section("mapping_manager::update()");
  const std::map<std::int32_t, double> matched = take_matched_mappings();
  std::vector<mapping_data> applied;
  {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (const auto& [id, value] : matched)
      for (auto& [type, list] : mappings_)
        for (mapping_data& m : list)
          if (m.id == id && m.active) {
            m.external_event.value = value;
            applied.push_back(m);
          }
  }
  // Applied unlocked: the application's handling may change the mappings.
  for (const mapping_data& m : applied) apply_mapping(m);
}

void mapping_manager::apply_mapping(const mapping_data& mapping) const {
  if (!singleton<oglui::oglui_interface>::exists()) return;
  const local_event_data& local = mapping.local_event;
  const external_event_data& external = mapping.external_event;
  const double share = external_share(external);
  const double scaled = local.rescale_min + (local.rescale_max - local.rescale_min) * share;
  oglui::event e;
  e.type = local.item_type;
  e.event_type = local.event_type;
  e.id = local.id;
  e.string_id = local.string_id;
  e.external_trigger = true;
  switch (local.item_type) {
    case oglui::type_slider:
    case oglui::type_slider_ltc:
      e.d_value = scaled;
      break;
    case oglui::type_toggle:
      e.b_value = share > 0.5;
      break;
    case oglui::type_button:
      if (!(share > 0.5 || external.rescale_min == external.rescale_max)) return;
      break;
    case oglui::type_combo: {
      const int last = static_cast<int>(local.max_value) - 1;
      const int index = std::clamp(static_cast<int>(scaled), static_cast<int>(local.min_value), std::max(last, 0));
      if (index < 0 || index >= static_cast<int>(local.l_values.size())) return;
      e.i_value = local.l_values[static_cast<std::size_t>(index)];
      break;
    }
    case oglui::type_list:
      e.i_value = static_cast<std::int32_t>(local.value);
      e.caller_id = static_cast<std::int32_t>(local.list_caller_id);
      break;
    default:
      break;
  }
  oglui::oglui_interface& ui = *singleton<oglui::oglui_interface>::get_instance();
  if (e.id != oglui::invalid_id) ui.apply_event(e);
  ui.dispatch_event(e);
}

}  // namespace oxel::mapping
