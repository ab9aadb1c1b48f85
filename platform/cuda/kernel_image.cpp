/*
 * Keeps a process-wide, mutex-guarded map from integer handles to spans of kernels; registration
 * adds an entry, unregistration drops it, and name lookup scans what remains.
 */
#include "platform/cuda/kernel_image.h"

#include <map>
#include <mutex>

namespace platform::cuda {
namespace {

struct image_state {
  std::mutex mutex;
  // The spans don't own their kernels, so a registered array must outlive its registration.
  std::map<kernel_image, std::span<const kernel>> images;
  kernel_image next = 1;
};

image_state& state() {
  static image_state s;
  return s;
}

}  // namespace

kernel_image register_kernel_image(std::span<const kernel> kernels) {
  image_state& s = state();
  std::lock_guard lock(s.mutex);
  const kernel_image handle = s.next++;
  s.images.emplace(handle, kernels);
  return handle;
}

void unregister_kernel_image(kernel_image image) {
  image_state& s = state();
  std::lock_guard lock(s.mutex);
  s.images.erase(image);
}

function find_registered_kernel(const std::string& symbol) {
  image_state& s = state();
  std::lock_guard lock(s.mutex);
  // Handles grow and the map is ordered, so among duplicate names the earliest image still
  // registered wins.
  for (const auto& [handle, kernels] : s.images)
    for (const kernel& k : kernels)
      if (symbol == k.name) return &k;
  return nullptr;
}

}  // namespace platform::cuda
