/*
 * Gives the particle kernels zero-filled device memory and copies host data into it. Allocations
 * go through allocate_device_bytes, so failure reaches callers as a null pointer, not as an error
 * code. Uploads take a new block on each call, while the long-lived buffers are allocated only
 * where their pointer is still null.
 */
#include "kernels/cuda/device_buffers.h"

#include <type_traits>

#include "platform/cuda/memory.h"

namespace cuda_kernels {

namespace pc = platform::cuda;

void* allocate_device_bytes(std::size_t bytes) {
  pc::device_ptr ptr = 0;
  if (pc::mem_alloc(ptr, bytes) != pc::result::success) return nullptr;
  // Fresh device memory holds arbitrary bytes, and counters allocated here are expected to start
  // at 0. A block that cannot be cleared is given back, so non-null also means cleared.
  if (pc::mem_set(ptr, 0, bytes) != pc::result::success) {
    pc::mem_free(ptr);
    return nullptr;
  }
  return reinterpret_cast<void*>(ptr);
}

void free_device_bytes(void* ptr) { pc::mem_free(reinterpret_cast<pc::device_ptr>(ptr)); }

namespace {

// Copies raw bytes, so T must be trivially copyable and any pointer inside a record arrives
// unchanged.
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
  // Freeing first means the old and new lists never occupy device memory together; if the upload
  // then fails, the pointer is null, not stale.
  free_device_buffer(device_masks);
  device_masks = upload(masks.data(), masks.size());
}

bool alloc_device_conditions(parameter_conditions& conditions, std::uint32_t count) {
  conditions.count = count;
  if (conditions.conditions == nullptr && count > 0) {
    conditions.conditions =
        static_cast<parameter_condition*>(allocate_device_bytes(sizeof(parameter_condition) * count));
    // A zero count keeps users of the record from indexing a null array.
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

bool alloc_particle_texture_data_gpu(particle_texture_data& data, std::uint32_t width, std::uint32_t height) {
  data.width = width;
  data.height = height;
  // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits.
  const std::size_t texels = static_cast<std::size_t>(width) * height;
  const auto ensure = [](auto*& array, std::size_t bytes) {
    if (array == nullptr) array = static_cast<std::remove_reference_t<decltype(array)>>(allocate_device_bytes(bytes));
    return array != nullptr;
  };
  // Stops at the first failed allocation. An empty size such as 640 x 0 also falls through to the
  // release below, dropping arrays held from before.
  if (texels > 0 && ensure(data.colors, texels * sizeof(uchar4)) && ensure(data.positions, texels * sizeof(float3)) &&
      ensure(data.valid_count, sizeof(std::uint32_t)) && ensure(data.valid_indices, texels * sizeof(std::uint32_t)))
    return true;
  free_particle_texture_data_gpu(data);
  return false;
}

void free_particle_texture_data_gpu(particle_texture_data& data) {
  free_device_buffer(data.colors);
  free_device_buffer(data.positions);
  free_device_buffer(data.valid_count);
  free_device_buffer(data.valid_indices);
  data.width = 0;
  data.height = 0;
}

}  // namespace cuda_kernels
