// The decoder's four calls: open, decode one frame, close, row bytes.

#include "prores/prores_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "prores/prores_formats.h"
#include "prores/prores_internal.h"
#include "tables/prores/prores_tables.h"

namespace {

constexpr int max_threads = 64;
constexpr std::uint32_t minimum_frame_size = 20;

// Rounds up to a multiple of 16, for sizes of zero or more: 1900 becomes 1904 and 1920 stays.
int a16(int x) { return (x + 15) / 16 * 16; }

struct frame_plan {
  prores_frame_header header;
  int hshift = 0;
  int vshift = 0;
  int reduce_rows = 0;  // o: 1 for modes 1 and 2
};

// The size rules: the buffer must hold the decoded picture, with whole
// macroblocks in every row.
bool buffer_fits(const prores_pixel_buffer& buffer, const frame_plan& plan) {
  const prores_detail::pixel_format_info format = prores_detail::format_info(buffer.pixel_format);
  const int w = plan.header.width;
  const int h = plan.header.height;
  const int m = plan.hshift;
  // Rows are compared through reduce_rows, not vshift, because a reduced interlaced frame has
  // vshift 0 yet yields half the rows. A 1920x1080 frame in mode 2 needs 960x540.
  if (buffer.width < (w >> m) || buffer.height < (h >> plan.reduce_rows)) return false;
  if (buffer.row_bytes < format.bytes_per_pixel * (w >> m) / format.divisor) return false;
  // v210 rows are written in whole groups of six pixels (16 bytes).
  if (buffer.pixel_format == prores_format_v210 && buffer.row_bytes < ((w >> m) + 5) / 6 * 16) return false;
  // A width that ends inside a macroblock needs room for the rounded width in memory, although the
  // buffer's stated width may stay smaller: 1900 pixels need space for 1904, or 952 in mode 2.
  if (w % 16 != 0 && buffer.pixel_format != prores_format_v210 &&
      buffer.row_bytes < format.bytes_per_pixel * (a16(w) >> m)) {
    return false;
  }
  return true;
}

// Fills what both pictures of a frame share, plus the data position. The caller still has to set
// the output fields and picture_rows before the layout is made. The context points at `selection`,
// which must outlive it.
void fill_picture(prores_picture_context& p, const frame_plan& plan, const prores_span& frame,
                  std::int64_t position, const prores_kernel_selection& selection,
                  const prores_alpha_info& alpha) {
  const prores_frame_header& h = plan.header;
  // The second picture's position comes from a size in the stream and may lie past the end; the
  // picture then gets no data instead of a pointer outside the frame.
  p.data = position < frame.length ? frame.data + position : nullptr;
  p.bytes_left = position < frame.length ? static_cast<std::int32_t>(frame.length - position) : 0;
  p.width = h.width;
  p.hshift = plan.hshift;
  p.vshift = plan.vshift;
  p.chroma_format = h.chroma_format;
  p.blocks_per_macroblock = h.chroma_format == 3 ? 12 : 8;
  p.scan = prores_tables::scan_for(h.interlace_mode != 0, plan.hshift);
  // Each halved direction halves the count: 64 at full size, 32 with one shift, 16 with both.
  p.coefficients_per_block = 64 >> (plan.hshift + plan.vshift);
  p.alpha_type = h.alpha_type;
  p.alpha_element_bytes = alpha.element_bytes;
  p.alpha_decoder = alpha.decoder;
  p.idct = prores_select_idct_kernel(plan.hshift, plan.vshift);
  p.idct_pair = prores_select_idct_pair_kernel(plan.hshift, plan.vshift);
  p.precision = prores_detail::format_info(selection.kernel_format).precision;
  p.selection = &selection;
  p.matrix_code = prores_colour_matrix_code(h.matrix_coefficients, h.height);
  std::memcpy(p.luma_matrix, h.luma_matrix, sizeof p.luma_matrix);
  std::memcpy(p.chroma_matrix, h.chroma_matrix, sizeof p.chroma_matrix);
  p.extra = 0;
}

}  // namespace

prores_handle prores_decoder_open(std::int32_t thread_count, prores_thread_start_hook hook) {
  // Zero or less asks for the default count, and either way the result is capped: 100 becomes 64.
  int count = thread_count <= 0 ? prores_default_thread_count() : thread_count;
  count = std::min(count, max_threads);
  auto* decoder = new prores_decoder;
  // Stored before the pool starts, because the pool is handed the address of this member and not
  // of the parameter.
  decoder->hook = hook;
  decoder->pool = prores_pool_start(count, &decoder->hook);
  if (!decoder->pool) {
    delete decoder;
    throw std::bad_alloc();
  }
  prores_decoder** cell = nullptr;
  try {
    cell = new prores_decoder*(decoder);
  } catch (...) {
    // The pool was given a pointer into the decoder, so it has to stop before the decoder is
    // deleted.
    prores_pool_stop(decoder->pool);
    delete decoder;
    throw;
  }
  return cell;
}

// A null handle is accepted. The cell itself is freed as well, so the handle must not be used
// again after this call.
void prores_decoder_close(prores_handle handle) {
  if (!handle) return;
  if (prores_decoder* decoder = *handle) {
    prores_pool_stop(decoder->pool);
    delete decoder;
  }
  *handle = nullptr;
  delete handle;
}

std::int32_t prores_decoder_get_row_bytes(std::int32_t width, std::uint32_t pixel_format,
                                          std::int32_t decode_mode) {
  // Rows are sized in steps of 48 pixels and 128 bytes: 1280 pixels take 27 steps, 3456 bytes. The
  // decode mode plays no part here.
  if (pixel_format == prores_format_v210) return (width + 47) / 48 * 128;
  const int b = prores_detail::format_info(pixel_format).bytes_per_pixel;
  const int d = decode_mode == 2 ? 2 : 1;
  // Only mode 2 halves the width. At 4 bytes per pixel a width of 1900 gives 1904 / 2 * 4 = 3808
  // bytes, already a multiple of 16.
  return a16(b * (a16(width) / d));
}

std::int32_t prores_decoder_decode_frame(prores_handle handle, const std::uint8_t* data,
                                         std::int32_t length, const prores_pixel_buffer* buffer_in,
                                         std::int32_t decode_mode, bool skip_alpha) {
  if (!handle || !*handle || !data || !buffer_in) return prores_error_null_argument;
  prores_decoder& decoder = **handle;
  const prores_pixel_buffer buffer = *buffer_in;

  // Frame size and header.
  const prores_span frame{data, std::max<std::int32_t>(length, 0)};
  const std::uint32_t frame_size = frame.be32(0);
  if (frame_size <= minimum_frame_size || frame_size > static_cast<std::uint32_t>(frame.length)) {
    return prores_error_malformed_frame;
  }
  // Bytes 4 and 5 tell whether the header starts at the very beginning or after the first eight
  // bytes; the picture positions below count from there.
  const std::int64_t header_position = frame.at(4) == 0x01 && frame.at(5) == 0x12 ? 0 : 8;
  frame_plan plan;
  if (prores_parse_frame_header(frame, header_position, plan.header) == 0) {
    return prores_error_malformed_frame;
  }
  const prores_frame_header& h = plan.header;
  // Any other mode value decodes at full size.
  const int mode = decode_mode == 1 || decode_mode == 2 ? decode_mode : 0;
  plan.reduce_rows = mode != 0 ? 1 : 0;
  plan.hshift = mode == 2 ? 1 : 0;
  const bool interlaced = h.interlace_mode != 0;
  // A reduced interlaced frame gets its half height by decoding one field only, so its blocks keep
  // their full height. A progressive one halves each block instead.
  plan.vshift = interlaced ? 0 : plan.reduce_rows;

  if (!buffer_fits(buffer, plan)) return prores_error_buffer_too_small;
  const prores_alpha_info alpha = prores_select_alpha_decoder(h.alpha_type, buffer.pixel_format, skip_alpha);
  prores_kernel_selection selection;
  if (!prores_select_output_kernels(buffer, h.chroma_format, plan.hshift, plan.vshift, alpha.decoder != nullptr,
                                    selection)) {
    return prores_error_no_output_kernel;
  }
  // The field order below treats whatever is not 1 as bottom field first, so 3 has to be turned
  // away before it.
  if (h.interlace_mode == 3) return prores_error_interlace_mode;

  // The coded pictures to decode and where their rows go.
  prores_picture_context pictures[2];
  prores_picture_layout layouts[2];
  int picture_count = 1;
  const std::int64_t first_position = header_position + h.header_size;
  fill_picture(pictures[0], plan, frame, first_position, selection, alpha);
  pictures[0].output_base = buffer.base;
  pictures[0].output_stride = buffer.row_bytes;
  pictures[0].output_rows = buffer.height;
  if (!interlaced) {
    pictures[0].picture_rows = h.height;
  } else if (mode != 0) {
    // Only the first coded field is decoded. With an odd height the top field has the extra row:
    // 487 rows split into 244 and 243.
    pictures[0].picture_rows = h.interlace_mode == 1 ? (h.height + 1) / 2 : h.height / 2;
  } else {
    picture_count = 2;
    const std::int64_t second_position = first_position + prores_picture_size(frame, first_position);
    fill_picture(pictures[1], plan, frame, second_position, selection, alpha);
    // The top field comes first with interlace mode 1, the bottom field with mode 2.
    prores_picture_context& top = h.interlace_mode == 1 ? pictures[0] : pictures[1];
    prores_picture_context& bottom = h.interlace_mode == 1 ? pictures[1] : pictures[0];
    // Twice the stride interleaves the fields: the top one fills rows 0, 2, 4 and the bottom one,
    // starting a row lower, fills 1, 3, 5. `pictures` itself stays in stream order.
    for (prores_picture_context* p : {&top, &bottom}) p->output_stride = 2 * buffer.row_bytes;
    top.picture_rows = (h.height + 1) / 2;
    top.output_base = buffer.base;
    top.output_rows = (buffer.height + 1) / 2;
    bottom.picture_rows = h.height / 2;
    bottom.output_base = buffer.base + buffer.row_bytes;
    bottom.output_rows = buffer.height / 2;
  }
  // The pictures are counted before any job is built, so the job arrays get their final size once
  // and a malformed picture ends the call with nothing posted.
  int total_rows = 0;
  int total_slices = 0;
  for (int i = 0; i < picture_count; ++i) {
    layouts[i] = prores_layout_picture(pictures[i]);
    if (layouts[i].macroblock_rows == 0 || layouts[i].slices == 0) return prores_error_malformed_frame;
    total_rows += layouts[i].macroblock_rows;
    total_slices += layouts[i].slices;
  }

  // The arrays belong to the decoder and are reused for the next frame, so one handle can decode
  // only one frame at a time. The pointers below are taken after resizing, which may move the
  // storage.
  decoder.row_jobs.resize(static_cast<std::size_t>(total_rows));
  decoder.slice_jobs.resize(static_cast<std::size_t>(total_slices));
  prores_row_job* row = decoder.row_jobs.data();
  prores_slice_job* slice = decoder.slice_jobs.data();
  for (int i = 0; i < picture_count; ++i) {
    prores_build_row_jobs(layouts[i], pictures[i], row, slice);
    // The second picture's jobs follow directly: if the first has 34 macroblock rows, the second
    // starts at index 34.
    row += layouts[i].macroblock_rows;
    slice += layouts[i].slices;
  }
  prores_post_jobs(decoder.pool, decoder.row_jobs.data(), total_rows);
  // This is the size the frame states, which may be less than `length` when more bytes follow it.
  return static_cast<std::int32_t>(frame_size);
}
