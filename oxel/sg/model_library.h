#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace oxel::sg {

// The process-wide library of loaded mesh models (a singleton), guarded by
// its mutex. A stand-in until the scene graph loads models: it keeps each
// loaded model's name and the name map, which is what deleting a 3D-model
// media item touches.
class model_library {
 public:
  struct loaded_model {
    std::string name;
  };

  // Registers a loaded model under its name (several may share one).
  void add_model(const std::string& name);
  // Detaches every loaded model of that name and drops the name's entries.
  void remove_model(const std::string& name);
  std::size_t get_model_count() const;
  std::size_t get_name_count(const std::string& name) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<loaded_model>> models_;
  std::multimap<std::string, std::weak_ptr<loaded_model>> names_;
};

}  // namespace oxel::sg
