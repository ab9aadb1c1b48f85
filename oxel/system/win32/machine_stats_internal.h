#pragma once

#include <cstdint>
#include <optional>

#include "platform/os/proc_stats.h"

namespace oxel::win32::detail {

// Busy share of processor time between two samples of the system times,
// computed on the low 32 bits of each count so that counters may wrap.
class cpu_usage_sampler {
 public:
  // -1 for a missing sample (the previous one is kept); 0 for the first one.
  double sample(const std::optional<platform::os::system_times>& times);

 private:
  bool started_ = false;
  std::uint32_t idle_ = 0;
  std::uint32_t kernel_ = 0;
  std::uint32_t user_ = 0;
};

}  // namespace oxel::win32::detail
