#include "oxel/system/folder_registry.h"

namespace oxel::system {

void folder_registry::set_folder(std::int32_t id, const std::string& path) {
  std::lock_guard lock(mutex_);
  folders_[id] = path;
}

const std::string& folder_registry::get_folder(std::int32_t id) const {
  static const std::string none;
  std::lock_guard lock(mutex_);
  const auto found = folders_.find(id);
  return found == folders_.end() ? none : found->second;
}

std::int32_t folder_registry::register_next_folder(const std::string& path) {
  std::lock_guard lock(mutex_);
  const std::int32_t id = folders_.empty() ? 0 : folders_.rbegin()->first + 1;
  folders_[id] = path;
  return id;
}

void folder_registry::unregister_folder(std::int32_t id) {
  std::lock_guard lock(mutex_);
  folders_.erase(id);
}

bool folder_registry::empty() const {
  std::lock_guard lock(mutex_);
  return folders_.empty();
}

std::int32_t folder_registry::get_largest_id() const {
  std::lock_guard lock(mutex_);
  return folders_.empty() ? -1 : folders_.rbegin()->first;
}

}  // namespace oxel::system
