// Frame and picture headers, the slice index and the cutting of a picture
// into row jobs and slice jobs.

#include <algorithm>
#include <bit>
#include <cstring>

#include "prores/prores_internal.h"

namespace {

constexpr int compact_header_size = 24;
constexpr int minimum_header_size = 20;
constexpr int minimum_picture_header_size = 8;

// Reads past the end yield 0, so a frame too short to hold both marker bytes counts as not
// compact.
bool is_compact(const prores_span& frame, std::int64_t position) {
  return frame.at(position + 4) == 0x01 && frame.at(position + 5) == 0x12;
}

// Leaves both load flags false, since this form carries no matrices; the caller then fills in the
// flat ones.
int parse_compact(const prores_span& frame, std::int64_t p, prores_frame_header& h) {
  h.header_size = compact_header_size;
  h.width = static_cast<int>(frame.be16(p + 6));
  h.height = static_cast<int>(frame.be16(p + 8));
  const std::uint8_t interlace = frame.at(p + 16);
  // Below 0x40 gives 0; otherwise the low four bits choose: 0x4E gives 2, 0x41 gives 1.
  h.interlace_mode = interlace < 0x40 ? 0 : ((interlace & 0x0F) == 0x0E ? 2 : 1);
  h.chroma_format = frame.at(p + 17) >> 6;
  h.matrix_coefficients = frame.at(p + 20);
  h.alpha_type = 0;
  h.load_luma = false;
  h.load_chroma = false;
  return h.header_size;
}

}  // namespace

// Returns the header size, or 0 on rejection, when `h` holds only zeros and the size just read.
int prores_parse_frame_header(const prores_span& frame, std::int64_t p, prores_frame_header& h) {
  std::memset(&h, 0, sizeof h);
  if (is_compact(frame, p)) {
    parse_compact(frame, p, h);
  } else {
    h.header_size = static_cast<int>(frame.be16(p));
    if (h.header_size < minimum_header_size || frame.at(p + 3) > 1) return 0;
    h.width = static_cast<int>(frame.be16(p + 8));
    h.height = static_cast<int>(frame.be16(p + 10));
    const std::uint8_t format = frame.at(p + 12);
    h.chroma_format = format >> 6;
    h.interlace_mode = (format >> 2) & 3;
    h.matrix_coefficients = frame.at(p + 16);
    h.alpha_type = frame.at(p + 17) & 0x0F;
    h.load_luma = (frame.at(p + 19) & 2) != 0;
    h.load_chroma = (frame.at(p + 19) & 1) != 0;
    // The matrices are packed: chroma starts at p + 84 after a luma matrix, but at p + 20 when
    // there is none.
    std::int64_t m = p + 20;
    if (h.load_luma) {
      for (int i = 0; i < 64; ++i) h.luma_matrix[i] = frame.at(m + i);
      m += 64;
    }
    if (h.load_chroma) {
      for (int i = 0; i < 64; ++i) h.chroma_matrix[i] = frame.at(m + i);
    }
  }
  // Luma must be settled first, because a missing chroma matrix copies it, whether loaded or flat.
  if (!h.load_luma) std::memset(h.luma_matrix, 4, sizeof h.luma_matrix);
  if (!h.load_chroma) std::memcpy(h.chroma_matrix, h.luma_matrix, sizeof h.chroma_matrix);
  return h.header_size;
}

// Returns 0 unless the whole header lies inside the frame. `log2_slice_width` may be null and is
// written only on success, with 0 to 3, so slices span 1 to 8 macroblocks.
int prores_parse_picture_header(const prores_span& frame, std::int64_t position,
                                int* log2_slice_width) {
  // The size sits in the top five bits: 0x40 gives 8.
  const int size = frame.at(position) >> 3;
  if (size < minimum_picture_header_size || frame.length - position < size) return 0;
  if (log2_slice_width) *log2_slice_width = (frame.at(position + 7) >> 4) & 3;
  return size;
}

std::uint32_t prores_picture_size(const prores_span& frame, std::int64_t position) {
  return frame.be32(position + 1);
}

// Codes 1, 6 and 9 pass through; for others the height decides: 720 rows give 1, 576 give 6.
int prores_colour_matrix_code(int matrix_coefficients, int height) {
  if (matrix_coefficients == 1 || matrix_coefficients == 6 || matrix_coefficients == 9) {
    return matrix_coefficients;
  }
  return height >= 720 ? 1 : 6;
}

// An all-zero layout means there is nothing to decode: null data, a rejected picture header or an
// empty picture.
prores_picture_layout prores_layout_picture(const prores_picture_context& picture) {
  prores_picture_layout layout{};
  const prores_span span{picture.data, picture.bytes_left};
  int log2_width = 0;
  const int header_size = picture.data ? prores_parse_picture_header(span, 0, &log2_width) : 0;
  if (header_size == 0) return layout;
  layout.header_size = header_size;
  layout.log2_slice_width = log2_width;
  layout.macroblock_columns = (picture.width + 15) / 16;
  layout.macroblock_rows = (picture.picture_rows + 15) / 16;
  const int full = 1 << log2_width;
  // Full-width slices, then one per set bit of the remainder: 45 columns at width 8 make 5 +
  // popcount(5) = 7 slices. This must match the halving in prores_build_row_jobs, which writes
  // that many jobs per row.
  layout.slices_per_row = (layout.macroblock_columns >> log2_width) +
                          std::popcount(static_cast<unsigned>(layout.macroblock_columns & (full - 1)));
  layout.slices = layout.macroblock_rows * layout.slices_per_row;
  if (layout.macroblock_columns == 0 || layout.macroblock_rows == 0) layout = {};
  return layout;
}

// The caller provides room for `macroblock_rows` row jobs and `slices` slice jobs. Each slice job
// keeps a pointer to `picture`, which must therefore outlive the jobs and stay in place.
void prores_build_row_jobs(const prores_picture_layout& layout, const prores_picture_context& picture,
                           prores_row_job* row, prores_slice_job* slice) {
  const prores_span span{picture.data, picture.bytes_left};
  std::int64_t table = layout.header_size;
  // The index holds a two-byte size per slice, right after the picture header; slice data follows
  // it back to back.
  std::int64_t position = table + 2 * static_cast<std::int64_t>(layout.slices);
  std::int64_t available = std::max<std::int64_t>(0, span.length - position);
  int p = picture.picture_rows >> picture.vshift;
  int q = picture.output_rows;
  std::uint8_t* output_row = picture.output_base;
  const int full = 1 << layout.log2_slice_width;
  for (int r = 0; r < layout.macroblock_rows; ++r, ++row) {
    // Bounded by the picture rows and the output rows still left: 1080 full-height rows give 67
    // jobs of 16 rows and a last one of 8. Once either runs out, later jobs get 0 rows but still
    // consume their index entries.
    const int t = std::max(0, std::min({16 >> picture.vshift, p, q}));
    row->first_slice = slice;
    row->slice_count = layout.slices_per_row;
    row->macroblock_columns = layout.macroblock_columns;
    row->output_row = output_row;
    int left = layout.macroblock_columns;
    int width = full;
    while (left > 0) {
      while (width > left) width /= 2;
      // Cutting each size to what remains keeps the slices inside the data. If the index itself
      // runs past the end, sizes are 0 and the clamp below parks the pointer at the end.
      const std::int64_t size = std::min<std::int64_t>(span.be16(table), available);
      slice->data = picture.data + std::min<std::int64_t>(position, span.length);
      // Counts to the end of the frame data, not of this slice; `size` is the slice's own share.
      slice->bytes_left = static_cast<std::int32_t>(std::max<std::int64_t>(0, span.length - position));
      slice->size = static_cast<std::int32_t>(size);
      slice->width = width;
      slice->rows = t;
      slice->picture = &picture;
      slice->output_kernel = nullptr;
      slice->output = nullptr;
      slice->output_stride = 0;
      slice->alpha = nullptr;
      slice->alpha_stride = 0;
      position += size;
      table += 2;
      available -= size;
      left -= width;
      ++slice;
    }
    p -= t;
    q -= t;
    // Header-only parses have no output picture: a null row stays null
    // (moving a null pointer is undefined).
    if (t > 0 && output_row) output_row += static_cast<std::ptrdiff_t>(t) * picture.output_stride;
  }
}
