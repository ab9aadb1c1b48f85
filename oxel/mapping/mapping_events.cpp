// The sources' side of the mapping manager: their registry, the events they
// report from their own threads, and the conversion of older tag texts.
// Needs no toolkit.
#include <algorithm>

#include "oxel/mapping/mappable_object.h"
#include "oxel/mapping/mapping_manager.h"

namespace oxel::mapping {

// Carries what the external sources report into the manager. Registered sources are kept as plain
// pointers in registration order, and names are resolved against that list. Arriving events take
// two paths, both under the lock: match_external_event tests the mappings at once and stores
// matched values by preset and mapping id, while queue_external_event stores whole events by
// device type for a later reader. Tags in the older text form are handed to the source named by
// the mapping's device type.
void mapping_manager::register_mappable_object(mappable_object* object) {
  if (object == nullptr) return;
  if (std::find(objects_.begin(), objects_.end(), object) == objects_.end()) objects_.push_back(object);
}

void mapping_manager::unregister_mappable_object(mappable_object* object) {
  const auto found = std::find(objects_.begin(), objects_.end(), object);
  if (found != objects_.end()) objects_.erase(found);
}

mappable_object* mapping_manager::find_mappable_object(const std::string& name) const {
  for (mappable_object* object : objects_)
    if (object->get_name() == name) return object;
  return nullptr;
}

// The callback runs while the lock is held. The mutex is recursive, so a callback that calls a
// locking method of the manager on the same thread does not block itself.
void mapping_manager::match_external_event(const std::string& device_type,
                                           const std::function<bool(external_event_data&)>& matches) {
  if (!matches || device_type == no_external_device_type) return;
  // The presets change on the main thread only, under this lock.
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (const mapping_preset* preset : applying_presets()) {
    const auto found = preset->mappings.find(device_type);
    if (found == preset->mappings.end()) continue;
    for (const mapping_data& m : found->second) {
      // A copy: the main thread reads the mapping's own event unlocked. The
      // value reaches the mapping at the update, from the queue.
      external_event_data event = m.external_event;
      // Keyed by both ids because each preset numbers its own mappings. Two matches of mapping 3
      // with 0.2 and then 0.7 leave 0.7.
      if (matches(event)) matched_mappings_[preset->id][m.id] = event.value;
    }
  }
}

void mapping_manager::queue_external_event(const std::string& device_type, const external_event_data& event) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  queued_external_events_[device_type].push_back(event);
}

std::vector<external_event_data> mapping_manager::get_queued_external_events(const std::string& device_type) const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto found = queued_external_events_.find(device_type);
  return found == queued_external_events_.end() ? std::vector<external_event_data>{} : found->second;
}

std::map<std::int32_t, double> mapping_manager::take_matched_mappings(std::int32_t preset_id) {
  std::map<std::int32_t, double> taken;
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto found = matched_mappings_.find(preset_id);
  if (found == matched_mappings_.end()) return taken;
  // Swapping hands the values over without copying them. The emptied entry is then erased, so a
  // second call returns nothing until a new match arrives.
  taken.swap(found->second);
  matched_mappings_.erase(found);
  return taken;
}

std::map<std::int32_t, double> mapping_manager::get_matched_mappings(std::int32_t preset_id) const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto found = matched_mappings_.find(preset_id);
  return found == matched_mappings_.end() ? std::map<std::int32_t, double>{} : found->second;
}

bool mapping_manager::convert_legacy_tags(mapping_preset& preset) {
  bool converted = false;
  for (auto& [type, list] : preset.mappings)
    for (mapping_data& m : list) {
      if (m.external_event.tags.empty()) continue;
      mappable_object* source = find_mappable_object(m.external_device_type);
      if (source == nullptr) {
        legacy_conversion_pending_ = true;
        continue;
      }
      source->convert_legacy_tags(m.external_event);
      // Empty tags mark a mapping as done, so a repeated pass skips it; one whose source was not
      // found keeps its tags for the next try.
      m.external_event.tags.clear();
      converted = true;
    }
  return converted;
}

}  // namespace oxel::mapping
