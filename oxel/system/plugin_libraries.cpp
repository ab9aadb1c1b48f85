#include "oxel/system/plugin_libraries.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "oxel/log_stream.h"

namespace oxel::system {

int plugin_libraries::load(const std::string& folder, const std::string& extension, bool any_case) {
  const auto lower = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
  };
  std::vector<std::string> candidates;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string found = it->path().extension().string();
    if (it->is_regular_file(error) && (any_case ? lower(found) == lower(extension) : found == extension))
      candidates.push_back(it->path().string());
  }
  std::sort(candidates.begin(), candidates.end());
  return load_files(candidates, folder);
}

void plugin_libraries::scan_tree(const std::string& folder, const std::string& extension) {
  folder_ = folder;
  by_name_.clear();
  std::vector<std::string> found;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file(error) && it->path().extension() == extension) found.push_back(it->path().string());
  }
  std::sort(found.begin(), found.end());
  for (const std::string& path : found) by_name_[std::filesystem::path(path).stem().string()] = path;
}

int plugin_libraries::load_tree(const std::string& folder, const std::string& extension) {
  scan_tree(folder, extension);
  std::vector<std::string> kept;
  for (const auto& entry : by_name_) kept.push_back(entry.second);
  return load_files(kept, folder);
}

std::string plugin_libraries::get_path(const std::string& name) const {
  const auto it = by_name_.find(name);
  return it == by_name_.end() ? std::string() : it->second;
}

int plugin_libraries::load_files(const std::vector<std::string>& candidates, const std::string& folder) {
  if (candidates.empty()) {
    log_info.begin_message("plugins") << "No " << kind_ << " plug-in to load in " << folder
                                      << oxel::log_end;
    return 0;
  }
  int loaded = 0;
  for (const std::string& path : candidates) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* reason = ::dlerror();
      log_warning.begin_message("plugins") << kind_ << " plug-in " << path << " cannot be loaded: "
                                           << (reason != nullptr ? reason : "unknown reason")
                                           << oxel::log_end;
      continue;
    }
    if (accept_ && !accept_(handle, path)) {
      ::dlclose(handle);
      continue;
    }
    handles_.push_back(handle);
    files_.push_back(path);
    ++loaded;
  }
  return loaded;
}

void plugin_libraries::release() {
  for (void* handle : handles_) ::dlclose(handle);
  handles_.clear();
  files_.clear();
  by_name_.clear();
}

}  // namespace oxel::system
