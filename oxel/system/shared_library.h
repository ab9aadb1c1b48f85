#pragma once

#include <string>

namespace oxel::system {

// One shared object loaded by path whose exports are looked up by name (an
// effect plug-in, say). Loading runs the library's code: callers load only
// files from the program's own plug-in folders. Not copyable; unloads when
// it goes.
class shared_library {
 public:
  shared_library() = default;
  ~shared_library() { close(); }
  shared_library(const shared_library&) = delete;
  shared_library& operator=(const shared_library&) = delete;

  // Unloads what is held, then loads `path`; false, with the loader's reason
  // kept, when it does not load.
  bool open(const std::string& path);
  // The export of that name, null when there is none or nothing is loaded.
  void* symbol(const char* name) const;
  // Unloads the library; nothing when none is held.
  void close();
  bool is_open() const { return handle_ != nullptr; }
  // Why the last open failed; empty after a success.
  const std::string& get_error() const { return error_; }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace oxel::system
