#pragma once

#include <cstdint>

#include "kernels/cuda/particle_records.h"
#include "platform/cuda/gl_interop.h"

namespace cuda_kernels {

// Counts the RGBA pixels of a registered GL pixel buffer of width x height
// into the four device histograms of `histogram` (cleared by the caller: the
// kernel only adds). Nothing for a null resource or no pixel; a failed map,
// pointer or unmap call prints its "ERROR CUDA" line.
void color_correction_histogram_entry_point(platform::cuda::graphics_resource resource, std::uint32_t width,
                                            std::uint32_t height, const color_correction_histogram& histogram);

}  // namespace cuda_kernels
