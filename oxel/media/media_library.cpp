#include "oxel/media/media_library.h"

namespace oxel::media {

void media_library::add_media(const media& item) {
  if (item.empty()) return;
  std::lock_guard lock(mutex_);
  items_[item.get_name()] = item;
}

media media_library::get_media(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const auto found = items_.find(name);
  return found == items_.end() ? media{} : found->second;
}

void media_library::lock_media(const std::string& name) {
  {
    std::lock_guard lock(mutex_);
    locked_.insert(name);
  }
  // Outside the library's lock: callbacks ask is_media_locked.
  notify_media_changed(name);
}

void media_library::unlock_media(const std::string& name) {
  std::lock_guard lock(mutex_);
  locked_.erase(name);
}

bool media_library::is_media_locked(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return locked_.count(name) != 0;
}

std::unique_ptr<callback_handle> media_library::register_callback(media_callback::function_type callback) {
  return callbacks_.add_callback(std::move(callback));
}

void media_library::notify_media_changed(const std::string& name) { callbacks_.call(name); }

}  // namespace oxel::media
