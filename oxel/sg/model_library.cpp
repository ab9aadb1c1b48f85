#include "oxel/sg/model_library.h"

#include <algorithm>

namespace oxel::sg {

void model_library::add_model(const std::string& name) {
  std::lock_guard lock(mutex_);
  auto model = std::make_shared<loaded_model>(loaded_model{name});
  models_.push_back(model);
  names_.emplace(name, model);
}

void model_library::remove_model(const std::string& name) {
  std::lock_guard lock(mutex_);
  models_.erase(std::remove_if(models_.begin(), models_.end(),
                               [&name](const std::shared_ptr<loaded_model>& m) { return m->name == name; }),
                models_.end());
  names_.erase(name);
}

std::size_t model_library::get_model_count() const {
  std::lock_guard lock(mutex_);
  return models_.size();
}

std::size_t model_library::get_name_count(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return names_.count(name);
}

}  // namespace oxel::sg
