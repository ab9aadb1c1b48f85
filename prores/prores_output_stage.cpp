// Choice of the output kernels for a frame. Only `2vuy` has kernels so far;
// every other format, `l302` included, has none and is refused.

#include "kernels/prores/prores_2vuy.h"
#include "prores/prores_formats.h"
#include "prores/prores_internal.h"

bool prores_select_output_kernels(const prores_pixel_buffer& buffer, int chroma_format, int hshift,
                                  int vshift, bool alpha_present, prores_kernel_selection& s) {
  s = {};
  s.buffer = &buffer;
  s.chroma_format = chroma_format;
  s.alpha_present = alpha_present;
  s.direct_output = true;
  s.kernel_format = buffer.pixel_format;
  s.bytes_per_macroblock = (16 >> hshift) * prores_detail::format_info(s.kernel_format).bytes_per_pixel;
  if (s.kernel_format == prores_format_2vuy) {
    const prores_2vuy_kernels pair = prores_select_2vuy_kernels(chroma_format, hshift, vshift);
    s.aligned = pair.aligned;
    s.unaligned = pair.unaligned;
    s.store_fence = 0;
  }
  return s.unaligned != nullptr;
}
