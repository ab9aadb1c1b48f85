#pragma once

#include <cstddef>
#include <string>

#include "platform/cuda/launch.h"
#include "platform/cuda/result.h"

// Kernel modules. The kernels are compiled into the program, so loading a
// module resolves the file name of its path (after the last '/' or '\') in the
// program's table of built-in modules; no file is read. A module is loaded
// into the context current on the calling thread.
namespace platform::cuda {

struct module_object;
using module = module_object*;  // null: none

// Options of a load from module text. The info log receives a line about the load.
struct jit_options {
  std::size_t info_log_buffer_size = 0;
  char* info_log_buffer = nullptr;
  unsigned max_registers = 0;  // 0: no limit
};

// True when the path's file name names a built-in module.
bool is_built_in_module(const std::string& path);
// Loads a binary module by path.
result module_load(module& out, const std::string& path);
// Loads a module from its text form by path, with options.
result module_load_jit(module& out, const std::string& path, const jit_options& options);
result module_unload(module m);
// The module's kernel of that name; not_found when it has none.
result module_get_function(function& out, module m, const std::string& name);

}  // namespace platform::cuda
