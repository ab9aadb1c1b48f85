// The second stage of a row job, after all of its slices and its store
// fence: the packers that turn intermediate rows into the requested format
// (v216 rows of 4:2:2 frames into the RGB formats, w216 rows into v210), and
// the 4:2:2 chroma fix-ups of y416 and r4fl, which need the first pixel of the
// next macroblock.

#include "kernels/prores/prores_families.h"
#include "kernels/prores/prores_packers.h"
#include "prores/prores_internal.h"

void prores_finish_job(const prores_kernel_selection& selection, const std::uint8_t* intermediate,
                       int intermediate_row_bytes, const std::uint8_t* alpha, int alpha_row_bytes,
                       std::uint8_t* output, int output_stride, int width, int rows, int matrix_code,
                       std::intptr_t) {
  if (width <= 0 || rows <= 0) return;
  const std::uint32_t format = selection.buffer->pixel_format;
  if (!selection.direct_output) {
    if (format == prores_format_v210) {
      prores_pack_v210(intermediate, intermediate_row_bytes, output, output_stride, width, rows);
    } else {
      // l302 and any other format have no packer.
      const bool with_alpha = selection.alpha_present && alpha != nullptr;
      if (const prores_rgb_packer packer = prores_select_rgb_packer(format, with_alpha)) {
        packer(intermediate, intermediate_row_bytes, with_alpha ? alpha : nullptr, alpha_row_bytes, output,
               output_stride, width, rows, matrix_code);
      }
    }
  }
  if (selection.chroma_format == 2) {
    if (format == prores_format_y416) prores_y416_chroma_fixup(output, output_stride, width, rows);
    if (format == prores_format_r4fl) prores_r4fl_chroma_fixup(output, output_stride, width, rows);
  }
}
