// The second stage of a row job, after all of its slices: the packers that
// turn intermediate rows into the requested format, and the 4:2:2 chroma
// fix-ups of y416 and r4fl, which need the next macroblock's first pixel.

#include "kernels/prores/prores_families.h"
#include "prores/prores_internal.h"

void prores_finish_job(const prores_kernel_selection& selection, const std::uint8_t* intermediate,
                       int intermediate_row_bytes, const std::uint8_t* alpha, int alpha_row_bytes,
                       std::uint8_t* output, int output_stride, int width, int rows, int matrix_code,
                       std::intptr_t extra) {
  (void)intermediate;
  (void)intermediate_row_bytes;
  (void)alpha;
  (void)alpha_row_bytes;
  (void)matrix_code;
  (void)extra;
  if (width <= 0 || rows <= 0) return;
  if (selection.chroma_format == 2) {
    const std::uint32_t format = selection.buffer->pixel_format;
    if (format == prores_format_y416) prores_y416_chroma_fixup(output, output_stride, width, rows);
    if (format == prores_format_r4fl) prores_r4fl_chroma_fixup(output, output_stride, width, rows);
  }
}
