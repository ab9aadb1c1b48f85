// The mapping manager's toolkit side: the mapped values reaching their local
// items (the queued events applied once per frame on the main thread), the
// feedback of local values to the sources, and the refresh of the editor.
#include <algorithm>
#include <cmath>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/mapping/mappable_object.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace oxel::mapping {

namespace {

constexpr int mode_push_to_toggle = 1, mode_relative_knob = 2, mode_relative_trigger = 3;

// The external value as a share of its rescale range, 0..1.
double external_share(const external_event_data& e) {
  double share = e.value;
  if (e.rescale_max != e.rescale_min) share = (e.value - e.rescale_min) / (e.rescale_max - e.rescale_min);
  return std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0.0;
}

oglui::item* local_item(const local_event_data& local) {
  return singleton<oglui::oglui_interface>::get_instance()->get_item_by_string_id(local.id, local.string_id,
                                                                                  local.item_type);
}

// The slider's current value moved by a relative knob: 0..63 up, 64 + n down
// by n steps of the external range / 128, held in the local rescale range.
double knob_value(const local_event_data& local, const external_event_data& external) {
  double current = local.rescale_min;
  if (const auto* s = dynamic_cast<const oglui::slider*>(local_item(local))) current = s->get_value();
  const int count = static_cast<int>(external.value);
  const double step = (external.rescale_max - external.rescale_min) * (count % 64) / 128.0;
  const double moved = count >= 64 ? current - step : current + step;
  return std::clamp(moved, std::min(local.rescale_min, local.rescale_max), std::max(local.rescale_min, local.rescale_max));
}

// The time-code slider takes the raw count, unclamped.
double knob_count(const local_event_data& local, const external_event_data& external) {
  double current = 0.0;
  if (const auto* s = dynamic_cast<const oglui::slider_ltc*>(local_item(local))) current = s->get_value();
  const int count = static_cast<int>(external.value);
  return count >= 64 ? current - (count - 64) : current + count;
}

// A relative trigger presses once the value moved past the threshold in its
// direction; a move the other way only takes a new reference.
bool relative_trigger_fires(local_event_data& local, const external_event_data& external) {
  const double threshold = external.rescale_max;
  const double change = external.value - local.last_value;
  if (std::abs(change) > std::abs(threshold) && (change > 0) == (threshold > 0) && change != 0.0) {
    local.last_value = external.value;
    return true;
  }
  if (change != 0.0 && (change > 0) != (threshold > 0)) local.last_value = external.value;
  return false;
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
  // The sources' threads copy the mappings' external events under the lock:
  // what changes those events here changes them under it too.
  std::unique_lock<std::recursive_mutex> lock(mutex_);
  if (legacy_conversion_pending_) {
    legacy_conversion_pending_ = false;
    bool converted = convert_legacy_tags(global_preset_);
    for (mapping_preset& preset : presets_) converted = convert_legacy_tags(preset) || converted;
    if (converted) {
      refresh_requested_ = true;
      update_oglui();
    }
  }
  std::map<std::int32_t, std::map<std::int32_t, double>> matched;
  std::map<std::string, std::vector<external_event_data>> queued;
  matched.swap(matched_mappings_);
  queued.swap(queued_external_events_);
  // The mappings to apply, taken first: applying may change the presets.
  std::vector<std::pair<std::int32_t, std::int32_t>> due;  // preset, mapping
  for (mapping_preset* preset : applying_presets()) {
    const auto values = matched.find(preset->id);
    for (auto& [type, list] : preset->mappings) {
      const auto events = queued.find(type);
      for (mapping_data& m : list) {
        if (!m.active) continue;
        bool apply = false;
        if (values != matched.end()) {
          if (const auto v = values->second.find(m.id); v != values->second.end()) {
            m.external_event.value = v->second;
            apply = true;
          }
        }
        if (events != queued.end()) {
          const std::string tag = m.external_event.get_tag_text();
          for (const external_event_data& e : events->second)
            if (e.get_tag_text() == tag) {
              m.external_event.value = e.value;
              apply = true;
            }
        }
        if (apply) due.emplace_back(preset->id, m.id);
      }
    }
  }
  // Applied unlocked: the application's handling may change the mappings.
  lock.unlock();
  for (const auto& [preset_id, mapping_id] : due) {
    mapping_data* stored = find_in_preset(preset_id, mapping_id);
    if (stored == nullptr) continue;  // removed by an earlier mapping's handling
    mapping_data applied = *stored;
    apply_mapping(applied);
    // The relative trigger's reference lives on in the stored mapping.
    if ((stored = find_in_preset(preset_id, mapping_id)) != nullptr)
      stored->local_event.last_value = applied.local_event.last_value;
  }
  if (sync_requested_) {
    sync_requested_ = false;
    send_all_feedback();
  }
}

void mapping_manager::apply_mapping(mapping_data& mapping) {
  if (!singleton<oglui::oglui_interface>::exists()) return;
  local_event_data& local = mapping.local_event;
  const external_event_data& external = mapping.external_event;
  const double share = external_share(external);
  const double scaled = local.rescale_min + (local.rescale_max - local.rescale_min) * share;
  const int mode = external.mapping_mode;
  oglui::event e;
  e.type = local.item_type;
  e.event_type = local.event_type;
  e.id = local.id;
  e.string_id = local.string_id;
  e.external_trigger = true;
  switch (local.item_type) {
    case oglui::type_slider:
      e.d_value = mode == mode_relative_knob ? knob_value(local, external) : scaled;
      break;
    case oglui::type_slider_ltc:
      e.d_value = mode == mode_relative_knob ? knob_count(local, external) : scaled;
      break;
    case oglui::type_toggle:
      if (mode == mode_push_to_toggle) {
        if (!(share > 0.5)) return;
        const auto* t = dynamic_cast<const oglui::toggle*>(local_item(local));
        e.b_value = t == nullptr || !t->get_value();
      } else {
        e.b_value = share > 0.5;
      }
      break;
    case oglui::type_button:
      if (mode == mode_relative_trigger) {
        if (!relative_trigger_fires(local, external)) return;
      } else if (!(share > 0.5 || external.rescale_min == external.rescale_max)) {
        return;
      }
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
  // Mapped changes are the outside world's, not steps the operator can undo.
  undo_manager* undo = singleton<undo_manager>::get_instance();
  const bool undo_was_on = undo->is_enable_;
  undo->is_enable_ = false;
  oglui::oglui_interface& ui = *singleton<oglui::oglui_interface>::get_instance();
  if (e.id != oglui::invalid_id) ui.apply_event(e);
  ui.dispatch_event(e);
  undo->is_enable_ = undo_was_on;
}

namespace {

// The local item's value as a share of the mapping's local rescale range.
bool local_share(const mapping_data& m, double& share) {
  if (!singleton<oglui::oglui_interface>::exists()) return false;
  const local_event_data& local = m.local_event;
  oglui::item* it = local_item(local);
  if (it == nullptr) return false;
  double value = 0.0;
  if (const auto* s = dynamic_cast<const oglui::slider*>(it)) value = s->get_value();
  else if (const auto* l = dynamic_cast<const oglui::slider_ltc*>(it)) value = l->get_value();
  else if (const auto* t = dynamic_cast<const oglui::toggle*>(it)) value = t->get_value() ? 1.0 : 0.0;
  else return false;
  const double span = local.rescale_max - local.rescale_min;
  share = span != 0.0 ? (value - local.rescale_min) / span : value;
  share = std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0.0;
  return true;
}

void feed_back(mappable_object& source, const mapping_data& m, double share) {
  const external_event_data& e = m.external_event;
  source.send_feedback(e, e.rescale_min + (e.rescale_max - e.rescale_min) * share);
}

}  // namespace

void mapping_manager::send_all_feedback() {
  for (mapping_preset* preset : applying_presets())
    for (const auto& [type, list] : preset->mappings) {
      mappable_object* source = find_mappable_object(type);
      if (source == nullptr) continue;
      for (const mapping_data& m : list) {
        double share = 0.0;
        if (m.active && local_share(m, share)) feed_back(*source, m, share);
      }
    }
}

void mapping_manager::on_local_event(const oglui::event& e) {
  if (e.id == base_id_ + create_event_offset && e.event_type == oglui::event_type::button_pressed) {
    on_mapping_event(e);
    return;
  }
  if (e.external_trigger) return;  // a mapped value is not sent back to where it came from
  for (mapping_preset* preset : applying_presets())
    for (const auto& [type, list] : preset->mappings) {
      mappable_object* source = nullptr;
      for (const mapping_data& m : list) {
        if (m.local_event.id != e.id || m.local_event.string_id != e.string_id || !m.active) continue;
        if (source == nullptr) source = find_mappable_object(type);
        double share = 0.0;
        if (source != nullptr && local_share(m, share)) feed_back(*source, m, share);
      }
    }
}

}  // namespace oxel::mapping
