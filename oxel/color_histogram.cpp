#include "oxel/color_histogram.h"

namespace oxel {

void color_histogram::release() {
  sizes.fill(0);
  for (auto& buffer : buffers) buffer.reset();
}

void color_histogram::allocate() {
  sizes.fill(0);
  for (auto& buffer : buffers)
    if (!buffer) buffer = std::make_unique<std::uint32_t[]>(bin_count);  // value-initialised: zeros
}

}  // namespace oxel
