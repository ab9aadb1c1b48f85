#include "oxel/system/shared_library.h"

#include <dlfcn.h>

namespace oxel::system {

bool shared_library::open(const std::string& path) {
  close();
  error_.clear();
  // An empty path would hand back the program itself.
  if (path.empty()) {
    error_ = "empty path";
    return false;
  }
  // RTLD_LOCAL: two plug-ins may export the same names.
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = ::dlerror();
    error_ = reason != nullptr ? reason : "unknown reason";
    return false;
  }
  return true;
}

void* shared_library::symbol(const char* name) const {
  if (handle_ == nullptr || name == nullptr) return nullptr;
  return ::dlsym(handle_, name);
}

void shared_library::close() {
  if (handle_ == nullptr) return;
  ::dlclose(handle_);
  handle_ = nullptr;
}

}  // namespace oxel::system
