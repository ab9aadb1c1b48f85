#pragma once

#include <cstdint>
#include <string>

// The program's own folders and folder creation.
namespace oxel::win32 {

struct make_directory_result {
  std::int32_t code = 2;  // 0 created, 1 already existed, 2 failed
  std::string message;    // why it failed, for the caller's own message
};

// The process's working folder; empty when it cannot be read.
std::string get_current_directory();
bool change_directory(const std::string& path);

// The running executable's full path and its folder (without a trailing
// separator), read once.
const std::string& get_executable_path();
const std::string& get_executable_directory();

bool is_directory(const std::string& path);

// Creates one folder level.
make_directory_result make_directory(const std::string& path);
// With `recursive`, creates every missing level and stops at the first failure.
make_directory_result make_directories(const std::string& path, bool recursive);

}  // namespace oxel::win32
