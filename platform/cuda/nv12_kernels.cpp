/*
 * Copies NV12 frames on behalf of kernel threads, each of which moves two horizontally adjacent
 * pixels. Both entry points decode the parameter list into an `nv12_copy` and turn grid positions
 * into pixel coordinates; the block form decodes once and loops over its threads. Threads write
 * separate bytes, so blocks need no ordering.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/cuda/kernels_internal.h"

namespace platform::cuda::detail {
namespace {

// Copying the bytes puts no alignment demand on the caller's storage, but `T` must have the type
// the caller stored there.
template <typename T>
T param(void* const* params, int index) {
  T value;
  std::memcpy(&value, params[index], sizeof value);
  return value;
}

struct nv12_copy {
  const std::uint8_t* src;
  std::int64_t src_pitch;
  std::uint8_t* dst;
  std::int64_t dst_pitch;
  std::int64_t width;
  std::int64_t height;

  explicit nv12_copy(void* const* params)
      : src(reinterpret_cast<const std::uint8_t*>(param<std::uint64_t>(params, 0))),
        src_pitch(param<int>(params, 1)),
        dst(reinterpret_cast<std::uint8_t*>(param<std::uint64_t>(params, 2))),
        dst_pitch(param<int>(params, 3)),
        width(param<int>(params, 4)),
        height(param<int>(params, 5)) {}

  // One thread's share: two pixels of a luma row and, in the top half, the
  // two bytes below them in the chroma plane.
  void pixel_pair(std::int64_t x, std::int64_t y) const {
    // A grid rounded up to whole blocks reaches past the frame; those threads do nothing.
    if (x >= width || y >= height) return;
    const std::int64_t luma_from = y * src_pitch + x;
    const std::int64_t luma_to = y * dst_pitch + x;
    // With an odd width the last pair has just one pixel.
    const bool two = x + 1 < width;
    dst[luma_to] = src[luma_from];
    if (two) dst[luma_to + 1] = src[luma_from + 1];
    // Chroma rows follow the luma rows at the same pitch: with height 4, rows 0 and 1 also copy
    // rows 4 and 5.
    if (y < height / 2) {
      const std::int64_t chroma_from = (height + y) * src_pitch + x;
      const std::int64_t chroma_to = (height + y) * dst_pitch + x;
      dst[chroma_to] = src[chroma_from];
      if (two) dst[chroma_to + 1] = src[chroma_from + 1];
    }
  }
};

std::int64_t first_x(const thread_position& at) {
  return static_cast<std::int64_t>(at.block_idx.x) * at.block_dim.x;
}
std::int64_t first_y(const thread_position& at) {
  return static_cast<std::int64_t>(at.block_idx.y) * at.block_dim.y;
}

}  // namespace

void passthru_nv12(const thread_position& at, void* const* params) {
  const nv12_copy copy(params);
  copy.pixel_pair((first_x(at) + at.thread_idx.x) * 2, first_y(at) + at.thread_idx.y);
}

void passthru_nv12_block(const thread_position& block, void* const* params) {
  const nv12_copy copy(params);
  for (std::uint32_t ty = 0; ty < block.block_dim.y; ++ty)
    for (std::uint32_t tx = 0; tx < block.block_dim.x; ++tx)
      copy.pixel_pair((first_x(block) + tx) * 2, first_y(block) + ty);
}

}  // namespace platform::cuda::detail
