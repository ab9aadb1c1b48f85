/*
 * Resolves module paths against the built-in table and gives out handles for them. Loading notes
 * the table entry and the calling thread's current context under a fresh serial number, and the
 * handle is that number cast to a pointer, never to be dereferenced. Function lookup goes from the
 * handle to the entry, checks that the owning context still lives, then searches the entry's
 * kernels by name. One mutex guards the registry.
 */
#include "platform/cuda/module.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/cuda/context.h"
#include "platform/cuda/cuda_internal.h"
#include "platform/cuda/kernels_internal.h"

namespace platform::cuda {
namespace {

struct loaded_module {
  const detail::built_in_module* source = nullptr;
  context owner = nullptr;
};

struct module_registry {
  std::mutex mutex;
  // Starts at 1 so that no module gets the null handle. Serials are not reused, so an unloaded
  // handle stays invalid.
  std::uintptr_t next_serial = 1;
  std::map<std::uintptr_t, loaded_module> modules;
};

module_registry& reg() {
  static module_registry r;
  return r;
}

// Both separators count, whichever comes last: "a/b\c.ptx" gives "c.ptx", and a path without one
// is returned whole.
std::string file_name_of(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

const detail::built_in_module* find_built_in(const std::string& path) {
  const std::string name = file_name_of(path);
  for (const detail::built_in_module& m : detail::built_in_modules())
    if (name == m.file_name) return &m;
  return nullptr;
}

// `out` is written only on success. `found` also hands the table entry back, from which the caller
// can word its log line.
result load(module& out, const std::string& path, const detail::built_in_module*& found) {
  const context owner = ctx_get_current();
  if (owner == nullptr) return result::invalid_context;
  found = find_built_in(path);
  if (found == nullptr) return result::not_found;
  module_registry& r = reg();
  std::lock_guard lock(r.mutex);
  const std::uintptr_t serial = r.next_serial++;
  r.modules[serial] = loaded_module{found, owner};
  out = reinterpret_cast<module>(serial);
  return result::success;
}

void write_info_log(const jit_options& options, const std::string& text) {
  if (options.info_log_buffer == nullptr || options.info_log_buffer_size == 0) return;
  // One byte is kept for the terminator: an 8-byte buffer takes at most 7 characters, and longer
  // text is cut.
  const std::size_t n = std::min(text.size(), options.info_log_buffer_size - 1);
  std::memcpy(options.info_log_buffer, text.data(), n);
  options.info_log_buffer[n] = '\0';
}

}  // namespace

bool is_built_in_module(const std::string& path) { return find_built_in(path) != nullptr; }

result module_load(module& out, const std::string& path) {
  const detail::built_in_module* found = nullptr;
  return load(out, path, found);
}

result module_load_jit(module& out, const std::string& path, const jit_options& options) {
  const detail::built_in_module* found = nullptr;
  const result r = load(out, path, found);
  if (r == result::success)
    write_info_log(options, std::string("built-in module ") + found->file_name + ": " +
                                std::to_string(found->kernels.size()) + " kernel(s)");
  return r;
}

result module_unload(module m) {
  module_registry& r = reg();
  std::lock_guard lock(r.mutex);
  return r.modules.erase(reinterpret_cast<std::uintptr_t>(m)) != 0 ? result::success
                                                                    : result::invalid_handle;
}

result module_get_function(function& out, module m, const std::string& name) {
  loaded_module loaded;
  {
    module_registry& r = reg();
    std::lock_guard lock(r.mutex);
    const auto it = r.modules.find(reinterpret_cast<std::uintptr_t>(m));
    if (it == r.modules.end()) return result::invalid_handle;
    // Copied so that the lock can be released before the context check; another thread may unload
    // the module meanwhile without affecting this lookup.
    loaded = it->second;
  }
  // A module goes with the context it was loaded into.
  if (!detail::is_live_context(loaded.owner)) return result::invalid_handle;
  for (const kernel& k : loaded.source->kernels)
    if (name == k.name) {
      // Points into the static kernel table, so the function outlives the module's unloading.
      out = &k;
      return result::success;
    }
  return result::not_found;
}

}  // namespace platform::cuda
