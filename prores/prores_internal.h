#pragma once
// The decoder's records: parsed headers, picture contexts, the frame's kernel
// selection and the jobs the workers run. Included by the decoder's own files
// and its tests.

#include <cstdint>
#include <vector>

#include "kernels/prores/prores_idct.h"
#include "kernels/prores/prores_output_kernel.h"
#include "prores/prores_bit_reader.h"
#include "prores/prores_decoder.h"

// Frame data: reads at or past the end yield 0.
struct prores_span {
  const std::uint8_t* data;
  std::int32_t length;
  std::uint8_t at(std::int64_t i) const { return i >= 0 && i < length ? data[i] : 0; }
  std::uint32_t be16(std::int64_t i) const { return (std::uint32_t{at(i)} << 8) | at(i + 1); }
  std::uint32_t be32(std::int64_t i) const { return (be16(i) << 16) | be16(i + 2); }
};

struct prores_frame_header {
  int header_size;
  int width;
  int height;
  int chroma_format;
  int interlace_mode;
  int matrix_coefficients;
  int alpha_type;
  bool load_luma;
  bool load_chroma;
  std::uint8_t luma_matrix[64];
  std::uint8_t chroma_matrix[64];
};

struct prores_kernel_selection {
  const prores_pixel_buffer* buffer;
  int chroma_format;
  bool alpha_present;
  bool direct_output;
  std::uint32_t kernel_format;
  int bytes_per_macroblock;
  prores_output_kernel unaligned;
  prores_output_kernel aligned;
  int store_fence;
};

// Decodes a slice's alpha plane (samples per row x rows, at full resolution)
// and writes one element per sample in the requested format's form.
using prores_alpha_decoder = void (*)(prores_bit_reader& reader, std::uint8_t* plane, int stride,
                                      int samples_per_row, int rows);

struct prores_alpha_info {
  int alpha_type;
  int element_bytes;  // 0 when no alpha is decoded
  prores_alpha_decoder decoder;
};

struct prores_picture_context {
  const std::uint8_t* data;  // the picture's first byte
  std::int32_t bytes_left;   // from there to the end of the frame data (0 when past it)
  std::uint8_t* output_base;
  std::int32_t output_stride;
  std::int32_t output_rows;
  int width;
  int picture_rows;
  int hshift;
  int vshift;
  int chroma_format;
  int blocks_per_macroblock;
  const std::uint8_t* scan;
  int coefficients_per_block;
  int alpha_type;
  int alpha_element_bytes;
  prores_alpha_decoder alpha_decoder;
  prores_idct_kernel idct;
  prores_idct_kernel idct_pair;  // two blocks at once; null when there is none
  int precision;
  const prores_kernel_selection* selection;
  int matrix_code;
  std::uint8_t luma_matrix[64];
  std::uint8_t chroma_matrix[64];
  std::intptr_t extra;
};

struct prores_picture_layout {
  int header_size;
  int log2_slice_width;
  int macroblock_columns;
  int macroblock_rows;
  int slices_per_row;
  int slices;
};

struct prores_slice_job {
  const std::uint8_t* data;
  std::int32_t bytes_left;
  std::int32_t size;
  std::int32_t width;
  std::int32_t rows;
  prores_output_kernel output_kernel;
  std::uint8_t* output;
  std::int32_t output_stride;
  std::uint8_t* alpha;
  std::int32_t alpha_stride;
  const prores_picture_context* picture;
};

struct prores_row_job {
  prores_slice_job* first_slice;
  std::int32_t slice_count;
  std::int32_t macroblock_columns;
  std::uint8_t* output_row;
};

// The part of a worker's context the slice decoder uses.
// Where a component's coefficient counter (scan position * block count +
// block) puts each coefficient, from the start of its first block; kept for
// the layout it was built for.
struct prores_coefficient_offsets {
  const std::uint8_t* scan = nullptr;  // nullptr = not built
  int log2_block_count = 0;
  int log2_block_distance = 0;
  int coefficients_per_block = 0;
  std::uint16_t offset[64 * 32];
};
// Builds `offsets` for the layout unless it already holds it.
void prores_prepare_offsets(prores_coefficient_offsets& offsets, int log2_block_count, int coefficients_per_block,
                            int log2_block_distance, const std::uint8_t* scan);

struct alignas(16) prores_slice_scratch {
  std::int16_t luma_matrix[64];
  std::int16_t chroma_matrix[64];
  int scale;  // the quantiser scale the matrices were built for, 0 = none
  // Of the two slices decoded together.
  prores_coefficient_offsets luma_offsets[2];
  prores_coefficient_offsets chroma_offsets[2];
};

// A worker's row buffer: 16 rows, grown when a job needs wider rows.
struct prores_row_buffer {
  std::uint8_t* data = nullptr;  // 16-byte aligned
  std::int32_t capacity = 0;     // row bytes it was sized for
  std::int32_t row_bytes = 0;    // of the current job
  // False when the memory cannot be had.
  bool grow(std::int32_t bytes);
  void release();
};

struct alignas(64) prores_worker_context {
  prores_row_buffer intermediate;
  prores_row_buffer alpha;
  prores_slice_scratch scratch;
  ~prores_worker_context() {
    intermediate.release();
    alpha.release();
  }
};

// Headers (frame_header.cpp).
int prores_parse_frame_header(const prores_span& frame, std::int64_t position,
                              prores_frame_header& header);
// Size of the picture header at `position` (0 when rejected) and its log2 slice width.
int prores_parse_picture_header(const prores_span& frame, std::int64_t position,
                                int* log2_slice_width);
std::uint32_t prores_picture_size(const prores_span& frame, std::int64_t position);
int prores_colour_matrix_code(int matrix_coefficients, int height);
prores_picture_layout prores_layout_picture(const prores_picture_context& picture);
void prores_build_row_jobs(const prores_picture_layout& layout, const prores_picture_context& picture,
                           prores_row_job* first_row, prores_slice_job* first_slice);

// Slices (slice.cpp).
struct prores_slice_header {
  int header_size;  // 0 = the slice fails
  int scale;
  int y_size;
  int cb_size;
  int cr_size;
  int alpha_size;
};
prores_slice_header prores_parse_slice_header(const prores_slice_job& job);
void prores_decode_coefficients(prores_bit_reader& reader, std::int16_t* first, int log2_block_count,
                                int coefficients_per_block, int log2_block_distance,
                                const std::uint8_t* scan);
void prores_decode_slice(prores_slice_scratch& scratch, const prores_slice_job& job);
// The slices of a row job, two at a time: their components share the two
// lanes of the entropy decode.
void prores_decode_slices(prores_slice_scratch& scratch, const prores_slice_job* jobs, int count);

// Output selection (output_stage.cpp).
prores_alpha_info prores_select_alpha_decoder(int alpha_type, std::uint32_t pixel_format, bool skip_alpha);
bool prores_select_output_kernels(const prores_pixel_buffer& buffer, int chroma_format, int hshift,
                                  int vshift, bool alpha_present, prores_kernel_selection& selection);
// The second stage of a job: packers of the intermediate formats and the
// 4:2:2 chroma fix-ups (finish.cpp).
void prores_finish_job(const prores_kernel_selection& selection, const std::uint8_t* intermediate,
                       int intermediate_row_bytes, const std::uint8_t* alpha, int alpha_row_bytes,
                       std::uint8_t* output, int output_stride, int width, int rows, int matrix_code,
                       std::intptr_t extra);

// Pool (pool.cpp).
struct prores_thread_pool;
prores_thread_pool* prores_pool_start(int thread_count, const prores_thread_start_hook* hook);
void prores_pool_stop(prores_thread_pool* pool);
void prores_post_jobs(prores_thread_pool* pool, prores_row_job* first, int count);
int prores_default_thread_count();
int prores_pool_thread_count(const prores_thread_pool* pool);
void prores_run_row_job(prores_worker_context& worker, const prores_row_job& job);

struct prores_decoder {
  std::vector<prores_row_job> row_jobs;
  std::vector<prores_slice_job> slice_jobs;
  prores_thread_pool* pool = nullptr;
  prores_thread_start_hook hook = nullptr;
};
