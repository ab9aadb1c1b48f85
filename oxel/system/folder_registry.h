#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace oxel::system {

// The program's folders by id, filled by the application at start-up (and by
// imports for their temporary folders). Paths end with a separator.
class folder_registry {
 public:
  // Registers the path under the id, replacing the path of the same id.
  void set_folder(std::int32_t id, const std::string& path);
  // The path of the id, or a shared empty text for an id without a folder.
  // The reference stays valid until that id is replaced or unregistered.
  const std::string& get_folder(std::int32_t id) const;
  // Registers the path under the next id after the largest one, chosen and
  // taken under one lock (so two imports never share an id), and returns it.
  std::int32_t register_next_folder(const std::string& path);
  void unregister_folder(std::int32_t id);
  bool empty() const;
  // The largest registered id; -1 when none is registered.
  std::int32_t get_largest_id() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::int32_t, std::string> folders_;
};

}  // namespace oxel::system
