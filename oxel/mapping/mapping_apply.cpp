// The mapping manager's toolkit side: the mapped values reaching their local
// items (the queued events applied once per frame on the main thread), the
// feedback of local values to the sources, and the refresh of the editor.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>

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

void mapping_manager::update() {
  const monitoring::profiler_scope section("mapping_manager::update()");
  std::map<std::int32_t, std::map<std::int32_t, double>> matched;
  std::map<std::string, std::vector<external_event_data>> queued;
  {
    // The sources' threads copy the mappings' external events under the
    // lock: what changes those events here changes them under it too.
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (legacy_conversion_pending_) {
      legacy_conversion_pending_ = false;
      bool converted = convert_legacy_tags(global_preset_);
      for (mapping_preset& preset : presets_) converted = convert_legacy_tags(preset) || converted;
      if (converted) {
        refresh_requested_ = true;
        update_oglui();
      }
    }
    matched.swap(matched_mappings_);
    queued.swap(queued_external_events_);
  }
  // The matches first, then learning, then the captured events: a mapping
  // just learned takes the event it was learned from.
  apply_due_mappings([&matched](std::int32_t preset_id, const std::string&, mapping_data& m) {
    const auto values = matched.find(preset_id);
    if (values == matched.end()) return false;
    const auto v = values->second.find(m.id);
    if (v == values->second.end()) return false;
    m.external_event.value = v->second;
    return true;
  });
  pair_learned_item(queued);
  apply_due_mappings([&queued](std::int32_t, const std::string& type, mapping_data& m) {
    const auto events = queued.find(type);
    if (events == queued.end()) return false;
    bool apply = false;
    const std::string tag = m.external_event.get_tag_text();
    for (const external_event_data& e : events->second)
      if (e.get_tag_text() == tag) {
        m.external_event.value = e.value;
        apply = true;
      }
    return apply;
  });
  if (sync_requested_) {
    sync_requested_ = false;
    send_all_feedback();
  }
  if (refresh_requested_) {
    refresh_requested_ = false;
    update_oglui();
  }
}

void mapping_manager::apply_due_mappings(
    const std::function<bool(std::int32_t, const std::string&, mapping_data&)>& takes_value) {
  // The mappings to apply, taken first: applying may change the presets.
  std::vector<std::pair<std::int32_t, std::int32_t>> due;  // preset, mapping
  // Where each id of a preset was first seen (device list, index): the one
  // `find_in_preset` answers while the lists stay as they are.
  struct place {
    std::string type;  // a copy: a handling may drop the list
    std::size_t index;
  };
  std::unordered_map<std::uint64_t, place> first_places;
  const auto key = [](std::int32_t preset_id, std::int32_t mapping_id) {
    return (std::uint64_t{static_cast<std::uint32_t>(preset_id)} << 32) | static_cast<std::uint32_t>(mapping_id);
  };
  {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (mapping_preset* preset : applying_presets())
      for (auto& [type, list] : preset->mappings)
        for (mapping_data& m : list)
          if (m.active && takes_value(preset->id, type, m)) due.emplace_back(preset->id, m.id);
    // A few due mappings are found faster by the search itself.
    constexpr std::size_t indexed_from = 32;
    if (due.size() >= indexed_from)
      for (mapping_preset* preset : applying_presets())
        for (const auto& [type, list] : preset->mappings)
          for (std::size_t i = 0; i < list.size(); ++i)
            if (!first_places.contains(key(preset->id, list[i].id)))
              first_places.emplace(key(preset->id, list[i].id), place{type, i});
  }
  // The stored mapping, from its first place while that still holds it (a
  // handling that changed the lists makes it search again).
  const auto stored_mapping = [&](std::int32_t preset_id, std::int32_t mapping_id) -> mapping_data* {
    const auto seen = first_places.find(key(preset_id, mapping_id));
    mapping_preset* preset = seen != first_places.end() ? find_preset(preset_id) : nullptr;
    if (preset != nullptr) {
      const auto list = preset->mappings.find(seen->second.type);
      if (list != preset->mappings.end() && seen->second.index < list->second.size() &&
          list->second[seen->second.index].id == mapping_id)
        return &list->second[seen->second.index];
    }
    return find_in_preset(preset_id, mapping_id);
  };
  // Applied unlocked: the application's handling may change the mappings.
  for (const auto& [preset_id, mapping_id] : due) {
    mapping_data* stored = stored_mapping(preset_id, mapping_id);
    if (stored == nullptr) continue;  // removed by an earlier mapping's handling
    mapping_data applied = *stored;
    apply_mapping(applied);
    // The relative trigger's reference lives on in the stored mapping.
    if ((stored = stored_mapping(preset_id, mapping_id)) != nullptr)
      stored->local_event.last_value = applied.local_event.last_value;
  }
}

void mapping_manager::pair_learned_item(const std::map<std::string, std::vector<external_event_data>>& queued) {
  if (!learning_ || mapping_question_open_ || learned_local_event_.id == unlearned_event().id) return;
  for (const auto& [device, events] : queued) {
    if (events.empty() || find_mappable_object(device) == nullptr) continue;
    mapping_data mapping;
    mapping.external_device_type = device;
    mapping.local_event = learned_local_event_;
    mapping.external_event = events.front();
    mapping.dynamic = false;
    mapping.active = true;
    mappings_changed_ = true;
    confirm_mapping(mapping);
    return;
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

void mapping_manager::set_learning(bool on) {
  learning_ = on;
  learned_local_event_ = unlearned_event();
  mapping_question_open_ = false;
  update_oglui();
}

void mapping_manager::on_local_event(const oglui::event& e) {
  // The panel's own items (its handler takes them, the create event among
  // them), mapped values and cue replays are not the operator's touches.
  if (e.id >= base_id_ && e.id <= base_id_ + panel_last) return;
  if (e.external_trigger || e.cue_trigger) return;
  if (e.event_type != oglui::event_type::button_pressed && e.event_type != oglui::event_type::value_changed &&
      e.event_type != oglui::event_type::selection_changed)
    return;
  if (e.event_type == oglui::event_type::selection_changed && e.type == oglui::type_tab_widget) return;
  if (learning_) {
    local_event_data touched;
    touched.name = e.event_name;
    touched.id = e.id;
    touched.string_id = e.string_id;
    touched.item_type = e.type;
    touched.event_type = e.event_type;
    set_local_event_range(touched, e);
    const bool other_item =
        touched.id != learned_local_event_.id || touched.string_id != learned_local_event_.string_id;
    learned_local_event_ = std::move(touched);
    if (other_item) update_oglui();
  }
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
