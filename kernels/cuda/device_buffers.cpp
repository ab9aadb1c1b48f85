#include "kernels/cuda/device_buffers.h"

#include "platform/cuda/memory.h"

namespace cuda_kernels {

namespace pc = platform::cuda;

void* allocate_device_bytes(std::size_t bytes) {
  pc::device_ptr ptr = 0;
  if (pc::mem_alloc(ptr, bytes) != pc::result::success) return nullptr;
  if (pc::mem_set(ptr, 0, bytes) != pc::result::success) {
    pc::mem_free(ptr);
    return nullptr;
  }
  return reinterpret_cast<void*>(ptr);
}

void free_device_bytes(void* ptr) { pc::mem_free(reinterpret_cast<pc::device_ptr>(ptr)); }

namespace {

template <class T>
T* upload(const T* host, std::size_t count) {
  if (host == nullptr || count == 0) return nullptr;
  void* device = allocate_device_bytes(sizeof(T) * count);
  if (device == nullptr) return nullptr;
  pc::memcpy_host_to_device(reinterpret_cast<pc::device_ptr>(device), host, sizeof(T) * count);
  return static_cast<T*>(device);
}

}  // namespace

particle_booster_data* upload_record_to_device(const particle_booster_data* record) { return upload(record, 1); }

particle_light_data* upload_array_to_device(const std::vector<particle_light_data>& lights) {
  return upload(lights.data(), lights.size());
}

void upload_masks_to_device(std::uint32_t*& device_masks, const std::vector<std::uint32_t>& masks) {
  free_device_buffer(device_masks);
  device_masks = upload(masks.data(), masks.size());
}

bool alloc_device_conditions(parameter_conditions& conditions, std::uint32_t count) {
  conditions.count = count;
  if (conditions.conditions == nullptr && count > 0) {
    conditions.conditions =
        static_cast<parameter_condition*>(allocate_device_bytes(sizeof(parameter_condition) * count));
    if (conditions.conditions == nullptr) {
      conditions.count = 0;
      return false;
    }
  }
  return true;
}

void ensure_device_counter(std::int32_t*& counter) {
  if (counter == nullptr) counter = static_cast<std::int32_t*>(allocate_device_bytes(sizeof(std::int32_t)));
}

}  // namespace cuda_kernels
