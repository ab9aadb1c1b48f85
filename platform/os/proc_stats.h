#pragma once

#include <cstdint>
#include <optional>

// Machine and process figures read from /proc.
namespace platform::os {

// Processor time of all cores since boot, in clock ticks. Kernel time includes
// idle time, so busy time is user + kernel - idle.
struct system_times {
  std::uint64_t idle = 0;
  std::uint64_t kernel = 0;
  std::uint64_t user = 0;
};

std::optional<system_times> get_system_times();

// Percent of physical memory in use (whole number), nothing when unknown.
std::optional<unsigned> get_memory_load_percent();

// Bytes of this process resident in physical memory, 0 when unknown.
std::uint64_t get_resident_bytes();

}  // namespace platform::os
