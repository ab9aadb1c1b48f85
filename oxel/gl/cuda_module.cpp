#include "oxel/gl/cuda_module.h"

#include <algorithm>
#include <iostream>

namespace oxel::gl {

namespace cu = platform::cuda;

namespace {

// The console line of a module that cannot be found: the path right-aligned in 36 columns.
std::string not_found_line(const std::string& path) {
  std::string padded = path;
  if (padded.size() < 36) padded.insert(0, 36 - padded.size(), ' ');
  return ">> modInitCTX() <" + padded + "> not found!\n";
}

}  // namespace

cuda_module::cuda_module(const std::string& path, int max_kernels, int max_globals, int max_tex_refs) {
  modInitCTX(path, max_kernels, max_globals, max_tex_refs);
}

cuda_module::~cuda_module() {
  if (module_ != nullptr) cu::module_unload(module_);
}

void cuda_module::modInitCTX(const std::string& path, int max_kernels, int max_globals,
                             int max_tex_refs) {
  max_kernels_ = max_kernels;
  max_globals_ = max_globals;
  max_tex_refs_ = max_tex_refs;
  path_ = path;
  // The kernels are built into the program: a path "opens" when its file name
  // names a built-in module.
  if (path.empty() || !cu::is_built_in_module(path)) {
    std::cout << not_found_line(path) << std::flush;
    return;
  }
  cu::module loaded = nullptr;
  if (path.find(".ptx") == std::string::npos) {
    if (cu::module_load(loaded, path) != cu::result::success) {
      std::cout << "cuModuleLoad error!\n" << std::flush;
      return;
    }
  } else {
    char info_log[1024] = {};
    cu::jit_options options;
    options.info_log_buffer_size = sizeof info_log;
    options.info_log_buffer = info_log;
    options.max_registers = 32;
    if (cu::module_load_jit(loaded, path, options) != cu::result::success) {
      std::cout << "cuModuleLoadDataEx error!\n" << std::flush;
      return;
    }
  }
  if (module_ != nullptr) cu::module_unload(module_);
  module_ = loaded;
  kernels_.assign(static_cast<std::size_t>(std::max(max_kernels_, 0)), kernel_entry{});
  globals_.assign(static_cast<std::size_t>(std::max(max_globals_, 0)), symbol_entry{});
  tex_refs_.assign(static_cast<std::size_t>(std::max(max_tex_refs_, 0)), symbol_entry{});
  kernel_count_ = 0;
  global_count_ = 0;
  tex_ref_count_ = 0;
}

cu::result cuda_module::get_function(const std::string& name, cu::function* function) {
  cu::function found = nullptr;
  const cu::result r = module_ == nullptr ? cu::result::invalid_handle
                                          : cu::module_get_function(found, module_, name);
  // More lookups than the table holds would write past it: those are answered
  // but not stored.
  if (kernel_count_ >= 0 && kernel_count_ < static_cast<int>(kernels_.size())) {
    kernel_entry& entry = kernels_[static_cast<std::size_t>(kernel_count_)];
    entry.function = found;
    entry.name = name;
  }
  ++kernel_count_;
  if (function != nullptr) *function = found;
  return r;
}

}  // namespace oxel::gl
