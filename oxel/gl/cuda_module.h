#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cuda/launch.h"
#include "platform/cuda/module.h"
#include "platform/cuda/result.h"

namespace oxel::gl {

// A kernel module loaded from a file path into the context current on the
// loading thread, with a fixed-size table of the kernels looked up by name.
// It has no lock: one thread loads and uses it.
class cuda_module {
 public:
  cuda_module(const std::string& path, int max_kernels, int max_globals, int max_tex_refs);
  ~cuda_module();
  cuda_module(const cuda_module&) = delete;
  cuda_module& operator=(const cuda_module&) = delete;

  // Loads the module (see the constructor); the console tells why a load fails.
  void modInitCTX(const std::string& path, int max_kernels, int max_globals, int max_tex_refs);

  // Looks the kernel up into the next table entry (counted even when the
  // lookup fails) and writes it to `function` when not null; callers ask for no
  // more kernels than the maximum given at load.
  platform::cuda::result get_function(const std::string& name, platform::cuda::function* function);

  bool is_loaded() const { return module_ != nullptr; }
  int get_kernel_count() const { return kernel_count_; }

 private:
  struct kernel_entry {
    platform::cuda::function function = nullptr;
    std::string name;
  };
  struct symbol_entry {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    std::string name;
  };

  std::string path_;
  int max_kernels_ = 0;
  int max_globals_ = 0;
  int max_tex_refs_ = 0;
  int kernel_count_ = 0;
  int global_count_ = 0;
  int tex_ref_count_ = 0;
  std::vector<kernel_entry> kernels_;
  std::vector<symbol_entry> globals_;
  std::vector<symbol_entry> tex_refs_;
  platform::cuda::module module_ = nullptr;
};

}  // namespace oxel::gl
