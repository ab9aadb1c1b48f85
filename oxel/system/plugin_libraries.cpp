#include "oxel/system/plugin_libraries.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>

#include "oxel/log_stream.h"

namespace oxel::system {

int plugin_libraries::load(const std::string& folder, const std::string& extension) {
  std::vector<std::string> candidates;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file(error) && it->path().extension() == extension)
      candidates.push_back(it->path().string());
  }
  std::sort(candidates.begin(), candidates.end());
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
}

}  // namespace oxel::system
