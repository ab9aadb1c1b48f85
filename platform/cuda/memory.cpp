/*
 * Hands out zero-filled host memory as device memory and keeps account of it. A mutex-guarded map
 * records each block's size, so that freeing can recognise the address and give the bytes back to
 * the running total. That total is shared by all devices and is compared with the size of
 * whichever device is current. The set and copy calls work straight on the addresses without
 * consulting the map.
 */
#include "platform/cuda/memory.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/cuda/device.h"

namespace platform::cuda {
namespace {

struct memory_state {
  std::mutex mutex;
  std::map<device_ptr, std::size_t> blocks;
  std::uint64_t used = 0;
};

memory_state& state() {
  static memory_state s;
  return s;
}

// Falls back to device 0 while none is set. A failed query gives 0, which makes every allocation
// fail.
std::uint64_t device_total() {
  const int device = get_device() >= 0 ? get_device() : 0;
  device_properties p;
  return get_device_properties(p, device) == result::success ? p.total_global_mem : 0;
}

}  // namespace

result mem_alloc(device_ptr& out, std::size_t bytes) {
  if (bytes == 0) return result::invalid_value;
  const std::uint64_t total = device_total();
  memory_state& s = state();
  std::lock_guard lock(s.mutex);
  // The first test keeps the unsigned subtraction from wrapping, as `used` may exceed the total of
  // a newly chosen, smaller device. With 100 bytes in total and 70 used, 30 still fit and 31 do
  // not.
  if (s.used > total || bytes > total - s.used) return result::memory_allocation;
  void* block = std::calloc(1, bytes);
  if (block == nullptr) return result::memory_allocation;
  out = reinterpret_cast<device_ptr>(block);
  s.blocks.emplace(out, bytes);
  s.used += bytes;
  return result::success;
}

result mem_free(device_ptr ptr) {
  if (ptr == 0) return result::success;
  memory_state& s = state();
  std::lock_guard lock(s.mutex);
  const auto found = s.blocks.find(ptr);
  if (found == s.blocks.end()) return result::invalid_value;
  s.used -= found->second;
  s.blocks.erase(found);
  std::free(reinterpret_cast<void*>(ptr));
  return result::success;
}

result mem_set(device_ptr ptr, int value, std::size_t bytes) {
  if (ptr == 0 && bytes != 0) return result::invalid_value;
  if (bytes != 0) std::memset(reinterpret_cast<void*>(ptr), value, bytes);
  return result::success;
}

result memcpy_host_to_device(device_ptr dst, const void* src, std::size_t bytes) {
  if (bytes == 0) return result::success;
  if (dst == 0 || src == nullptr) return result::invalid_value;
  std::memcpy(reinterpret_cast<void*>(dst), src, bytes);
  return result::success;
}

result memcpy_device_to_host(void* dst, device_ptr src, std::size_t bytes) {
  if (bytes == 0) return result::success;
  if (dst == nullptr || src == 0) return result::invalid_value;
  std::memcpy(dst, reinterpret_cast<const void*>(src), bytes);
  return result::success;
}

result memcpy_device_to_device(device_ptr dst, device_ptr src, std::size_t bytes) {
  if (bytes == 0) return result::success;
  if (dst == 0 || src == 0) return result::invalid_value;
  // Unlike the host copies, source and destination may overlap here.
  std::memmove(reinterpret_cast<void*>(dst), reinterpret_cast<const void*>(src), bytes);
  return result::success;
}

result mem_get_info(std::uint64_t& free_bytes, std::uint64_t& total_bytes) {
  total_bytes = device_total();
  memory_state& s = state();
  std::lock_guard lock(s.mutex);
  free_bytes = s.used < total_bytes ? total_bytes - s.used : 0;
  return result::success;
}

}  // namespace platform::cuda
