// The sources' side of the mapping manager: their registry and the events
// they report from their own threads. Needs no toolkit.
#include <algorithm>

#include "oxel/mapping/mapping_manager.h"

namespace oxel::mapping {

void mapping_manager::register_object(mappable_object* object) {
  if (object == nullptr) return;
  if (std::find(objects_.begin(), objects_.end(), object) == objects_.end()) objects_.push_back(object);
}

void mapping_manager::unregister_object(mappable_object* object) {
  const auto found = std::find(objects_.begin(), objects_.end(), object);
  if (found != objects_.end()) objects_.erase(found);
}

void mapping_manager::match_external_event(const std::string& device_type,
                                           const std::function<bool(external_event_data&)>& matches) {
  if (!matches || device_type == no_external_device_type) return;
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto found = mappings_.find(device_type);
  if (found == mappings_.end()) return;
  for (const mapping_data& m : found->second) {
    // A copy: the main thread reads the mapping's own event unlocked.
    external_event_data event = m.external_event;
    if (matches(event)) matched_mappings_[m.id] = event.value;
  }
}

std::map<std::int32_t, double> mapping_manager::take_matched_mappings() {
  std::map<std::int32_t, double> taken;
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  taken.swap(matched_mappings_);
  return taken;
}

std::map<std::int32_t, double> mapping_manager::get_matched_mappings() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return matched_mappings_;
}

}  // namespace oxel::mapping
