#include "oxel/sg/model_library.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace oxel::sg {

std::shared_ptr<model_library::loaded_model> model_library::load_model(const std::string& path) {
  std::ifstream in(path);
  if (!in) return nullptr;
  auto model = std::make_shared<loaded_model>();
  const auto slash = path.find_last_of("/\\");
  model->name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 2 || line[0] != 'v' || (line[1] != ' ' && line[1] != '\t')) continue;
    std::istringstream fields(line.substr(2));
    std::array<double, 3> v{};
    if (!(fields >> v[0] >> v[1] >> v[2])) continue;
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) continue;
    model->vertices.push_back(v);
  }
  if (model->vertices.empty()) return nullptr;
  return model;
}

void model_library::add_model(const std::string& name) {
  auto model = std::make_shared<loaded_model>();
  model->name = name;
  std::lock_guard lock(mutex_);
  models_.push_back(model);
  names_.emplace(name, model);
}

void model_library::add_model(std::shared_ptr<loaded_model> model) {
  if (!model) return;
  remove_model(model->name);
  std::lock_guard lock(mutex_);
  models_.push_back(model);
  names_.emplace(model->name, model);
}

std::shared_ptr<model_library::loaded_model> model_library::find_model(const std::string& name) const {
  std::lock_guard lock(mutex_);
  for (auto it = models_.rbegin(); it != models_.rend(); ++it)
    if ((*it)->name == name) return *it;
  return nullptr;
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
