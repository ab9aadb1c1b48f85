#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/cuda/kernels_internal.h"

namespace platform::cuda::detail {
namespace {

template <typename T>
T param(void* const* params, int index) {
  T value;
  std::memcpy(&value, params[index], sizeof value);
  return value;
}

}  // namespace

void passthru_nv12(const thread_position& at, void* const* params) {
  const auto src = param<std::uint64_t>(params, 0);
  const auto src_pitch = static_cast<std::int64_t>(param<int>(params, 1));
  const auto dst = param<std::uint64_t>(params, 2);
  const auto dst_pitch = static_cast<std::int64_t>(param<int>(params, 3));
  const int width = param<int>(params, 4);
  const int height = param<int>(params, 5);

  const std::int64_t x = (static_cast<std::int64_t>(at.block_idx.x) * at.block_dim.x + at.thread_idx.x) * 2;
  const std::int64_t y = static_cast<std::int64_t>(at.block_idx.y) * at.block_dim.y + at.thread_idx.y;
  if (x >= width || y >= height) return;
  const auto count = static_cast<std::size_t>(std::min<std::int64_t>(2, width - x));

  auto* const from = reinterpret_cast<const std::uint8_t*>(src);
  auto* const to = reinterpret_cast<std::uint8_t*>(dst);
  std::memcpy(to + y * dst_pitch + x, from + y * src_pitch + x, count);
  if (y < height / 2)
    std::memcpy(to + (height + y) * dst_pitch + x, from + (height + y) * src_pitch + x, count);
}

}  // namespace platform::cuda::detail
