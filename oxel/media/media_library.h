#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "oxel/callback_list.h"
#include "oxel/media/media.h"

namespace oxel::media {

// The media items the program knows, by name, and the items that running
// media tasks hold. Users of a file (players, the show) register a callback
// that the library calls with an item's name when its state changes, for
// example when a task takes a file they may hold open. Thread-safe.
class media_library {
 public:
  using media_callback = callback_list<void(const std::string&)>;

  // Files the item under its name, replacing an item of that name.
  void add_media(const media& item);
  // A copy of the item of that name, or an empty item.
  media get_media(const std::string& name) const;

  // A running task holds the item: users must let go of its file. Each name
  // is held or not (locking twice and unlocking once frees it). Locking calls
  // the callbacks with the name.
  void lock_media(const std::string& name);
  void unlock_media(const std::string& name);
  // True while a running media task holds the item of that name.
  bool is_media_locked(const std::string& name) const;

  // The callback stays registered until the handle is destroyed.
  [[nodiscard]] std::unique_ptr<callback_handle> register_callback(media_callback::function_type callback);
  // Calls every registered callback with the name.
  void notify_media_changed(const std::string& name);
  std::size_t get_callback_count() const { return callbacks_.size(); }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, media> items_;
  std::set<std::string> locked_;
  media_callback callbacks_;
};

}  // namespace oxel::media
