#include "oxel/sg/device_model_library.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace oxel::sg {

namespace {

// The text after the tag up to the next "<", without the blanks around it.
std::string tag_text(const std::string& text, const std::string& tag) {
  const std::size_t at = text.find(tag);
  if (at == std::string::npos) return {};
  const std::size_t from = at + tag.size();
  const std::size_t to = text.find('<', from);
  std::string value = text.substr(from, to == std::string::npos ? std::string::npos : to - from);
  const std::size_t first = value.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const std::size_t last = value.find_last_not_of(" \t\r\n");
  return value.substr(first, last - first + 1);
}

}  // namespace

void device_model_library::set_folder(const std::string& folder) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    folder_ = folder;
  }
  load();
}

bool device_model_library::parse(const std::string& text, device_model& out) {
  const std::string kind = tag_text(text, "<device_type>");
  if (kind == "projector_device") out.device_type = 4;
  else if (kind == "camera_device") out.device_type = 5;
  else if (kind == "moving_light_device") out.device_type = 10;
  else return false;
  out.model_name = tag_text(text, "<model_name>");
  out.model_file_name = tag_text(text, "<model_file_name>");
  return true;
}

void device_model_library::load() {
  std::string folder;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    models_.clear();
    folder = folder_;
  }
  if (folder.empty()) return;
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".bmi") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    device_model model;
    if (parse(text.str(), model)) add(model);
  }
}

void device_model_library::add(const device_model& model) {
  const std::lock_guard<std::mutex> lock(mutex_);
  models_[model.device_type].push_back(model);
}

device_model device_model_library::find(const std::string& model_name, std::int32_t device_type) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (device_type == -1) {
    for (auto list = models_.rbegin(); list != models_.rend(); ++list)
      for (const device_model& m : list->second)
        if (m.model_name == model_name) return m;
    return {};
  }
  const auto list = models_.find(device_type);
  if (list == models_.end()) return {};
  for (const device_model& m : list->second)
    if (m.model_name == model_name) return m;
  return {};
}

int device_model_library::index_of(const device_model* model) {
  if (model == nullptr) return -1;
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto list = models_.find(model->device_type);
  if (list == models_.end()) return -1;
  for (std::size_t i = 0; i < list->second.size(); ++i)
    if (list->second[i].model_file_name == model->model_file_name) return static_cast<int>(i);
  return -1;
}

std::vector<device_model> device_model_library::get_models(std::int32_t device_type) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto list = models_.find(device_type);
  return list == models_.end() ? std::vector<device_model>() : list->second;
}

}  // namespace oxel::sg
