#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernels/cuda/particle_records.h"

// Device memory of the particle kernels: one-call copies of host records and
// lists, and the long-lived buffers modules keep (masks, counters). Every
// helper leaves a null pointer (or a zero count) when the device has no room.
namespace cuda_kernels {

// Device bytes, cleared; null when they cannot be had.
void* allocate_device_bytes(std::size_t bytes);
void free_device_bytes(void* ptr);

// A device copy of the booster record; null for a null record or no room.
particle_booster_data* upload_record_to_device(const particle_booster_data* record);
// A device copy of the light list; null for an empty list or no room.
particle_light_data* upload_array_to_device(const std::vector<particle_light_data>& lights);
// Replaces the device copy of a mask list: the old one is freed, and an empty
// list leaves null.
void upload_masks_to_device(std::uint32_t*& device_masks, const std::vector<std::uint32_t>& masks);
// Sets the count and, when no array is held, allocates `count` cleared
// records; on failure the count is 0 and the answer false.
bool alloc_device_conditions(parameter_conditions& conditions, std::uint32_t count);
// One 32-bit device counter, allocated when the pointer is null.
void ensure_device_counter(std::int32_t*& counter);

// The four arrays of a texture record for width x height texels, cleared
// (an array already there is kept); on any failure all four are freed and
// the answer is false.
bool alloc_particle_texture_data_gpu(particle_texture_data& data, std::uint32_t width, std::uint32_t height);
// Frees the four arrays; the size becomes 0 x 0.
void free_particle_texture_data_gpu(particle_texture_data& data);

template <class T>
void free_device_buffer(T*& ptr) {
  if (ptr != nullptr) free_device_bytes(ptr);
  ptr = nullptr;
}

}  // namespace cuda_kernels
