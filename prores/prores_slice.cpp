// Slice decoding: the slice header, the entropy-coded coefficients of Y, Cb
// and Cr, and the reconstruction of every macroblock into the output kernel.

#include <cpuid.h>

#include <bit>
#include <cstring>

#include "prores/prores_internal.h"
#include "tables/prores/prores_tables.h"

namespace {

constexpr int max_slice_width = 8;
constexpr int max_blocks_per_macroblock = 12;
constexpr int max_run = 2015;
constexpr std::uint64_t max_level = 16383;

inline int log2_of(int power_of_two) { return std::countr_zero(static_cast<unsigned>(power_of_two)); }

}  // namespace

prores_slice_header prores_parse_slice_header(const prores_slice_job& job) {
  prores_slice_header h{};
  const prores_span bytes{job.data, job.bytes_left};
  const std::uint8_t first = bytes.at(0);
  const int header_size = first == 0x7F ? 8 : first >> 3;
  if (header_size == 0 || header_size >= job.size) return h;
  h.scale = prores_tables::quantiser_scale(bytes.at(1));
  h.y_size = static_cast<int>(bytes.be16(2));
  h.cb_size = static_cast<int>(bytes.be16(4));
  const int rest = job.size - header_size - h.y_size - h.cb_size;
  h.cr_size = job.picture->alpha_type != 0 ? static_cast<int>(bytes.be16(6)) : rest;
  h.alpha_size = rest - h.cr_size;
  if (h.cr_size < 0 || h.alpha_size < 0) return h;
  h.header_size = header_size;
  return h;
}

namespace {

// One component's coefficients while its AC codewords are read: what the
// loop carries from coefficient to coefficient.
struct coefficient_lane {
  prores_bit_reader reader;
  std::int16_t* first;
  const std::uint16_t* offsets;  // of the counter's coefficients from `first`
  int limit;                     // counter value past the last coefficient
  int n;      // counter: scan position * block count + block
  std::size_t row;  // offset of the current class's row in the step table
};

// Reads the component's DC coefficients (the first coded as is, the others as
// differences) and readies the lane for its AC ones; false when the component
// ends among its DC coefficients.
[[gnu::always_inline]] inline bool start_lane(coefficient_lane& lane, std::int16_t* first,
                                             const prores_coefficient_offsets& offsets) {
  using namespace prores_tables;
  prores_bit_reader& reader = lane.reader;
  const int log2_block_distance = offsets.log2_block_distance;
  const int block_count = 1 << offsets.log2_block_count;
  std::uint32_t bits = prores_bit_reader_peek(reader);
  if (bits == 0) return false;
  codeword cw = decode_codeword(bits, first_dc_codebook);
  if (cw.length == 0) return false;
  prores_bit_reader_skip(reader, cw.length);
  // Sums wrap: the DC is held as a signed 16-bit value.
  std::uint32_t dc = (cw.value & 1) ? 0u - ((cw.value >> 1) + 1) : cw.value >> 1;
  first[0] = static_cast<std::int16_t>(dc);
  std::uint32_t magnitude = 3;
  bool negative = false;
  for (int b = 1; b < block_count; ++b) {
    bits = prores_bit_reader_peek(reader);
    if (bits == 0) return false;
    cw = decode_codeword(bits, codebooks[dc_codebook_position(magnitude)]);
    if (cw.length == 0) return false;
    prores_bit_reader_skip(reader, cw.length);
    magnitude = static_cast<std::uint32_t>((std::uint64_t{cw.value} + 1) >> 1);
    const bool odd = (cw.value & 1) != 0;
    negative = magnitude != 0 && (odd != negative);
    dc += negative ? 0u - magnitude : magnitude;
    first[b << log2_block_distance] = static_cast<std::int16_t>(dc);
  }
  lane.first = first;
  lane.offsets = offsets.offset;
  lane.limit = offsets.coefficients_per_block << offsets.log2_block_count;
  lane.n = block_count;
  lane.row = std::size_t{step_class(4, 2)} << run_level_bits;
  return true;
}

// A coefficient whose codewords the step table does not hold: its run and
// level decoded one by one, then the sign. The lane goes in and out by value,
// so the loops keep theirs in registers.
struct long_coefficient {
  bool ok;  // false when the component ends
  std::uint32_t run;
  std::int16_t value;
  prores_bit_reader reader;
  std::uint32_t row;
};
[[gnu::noinline]] long_coefficient read_long_codewords(prores_bit_reader reader, std::uint32_t row,
                                                        std::uint32_t bits) {
  using namespace prores_tables;
  long_coefficient out{};
  const int run_book = step_run_books[row / step_level_classes];
  const int level_book = step_level_books[row % step_level_classes];
  codeword cw = decode_codeword(bits, codebooks[run_book]);
  if (cw.length == 0) return out;
  prores_bit_reader_skip(reader, cw.length);
  const std::uint32_t run = cw.value;
  bits = prores_bit_reader_peek(reader);
  if (bits == 0) return out;
  cw = decode_codeword(bits, codebooks[level_book]);
  if (cw.length == 0) return out;
  prores_bit_reader_skip(reader, cw.length);
  const std::uint64_t level = std::uint64_t{cw.value} + 1;
  const bool sign = prores_bit_reader_read(reader, 1) != 0;
  if (run > max_run || level > max_level) return out;
  out.ok = true;
  out.run = run;
  out.value = static_cast<std::int16_t>(sign ? -static_cast<int>(level) : static_cast<int>(level));
  out.reader = reader;
  out.row = step_class(run, level);
  return out;
}

// The same read from the window's loaded bits alone, which after the step's
// top-up hold every codeword of a coefficient but a pathological one. The
// result (eight bytes) comes back in a register: the reader above goes
// through the stack and is read back whole, a stalled load per coefficient,
// which high-bitrate slices pay for most of their coefficients.
struct windowed_coefficient {
  std::uint16_t run;
  std::int16_t value;
  std::uint8_t length;  // bits of the run, the level and the sign
  std::uint8_t row;
  bool ok;    // false when the component ends
  bool fits;  // false when the loaded bits may not hold the whole coefficient
};
[[gnu::noinline]] windowed_coefficient read_long_codewords(std::uint64_t window, int valid, std::uint32_t entry) {
  using namespace prores_tables;
  windowed_coefficient out{};
  const codeword run = decode_codeword(static_cast<std::uint32_t>(window >> 32), step::run_codebook(entry));
  if (run.length == 0) return out;
  // The bits past `valid` read as zeros: a level taken from them is no level.
  const std::uint32_t rest = static_cast<std::uint32_t>((window << run.length) >> 32);
  if (rest == 0) {
    out.fits = run.length + 32 <= valid;
    return out;
  }
  const codeword level = decode_codeword(rest, step::level_codebook(entry));
  const int length = run.length + level.length + 1;
  if (level.length == 0 || length > valid) {
    out.fits = level.length != 0 || run.length + 32 <= valid;
    return out;
  }
  out.fits = true;
  const std::uint64_t magnitude = std::uint64_t{level.value} + 1;
  if (run.value > max_run || magnitude > max_level) return out;
  const bool sign = ((window << (length - 1)) >> 63) != 0;
  out.ok = true;
  out.run = static_cast<std::uint16_t>(run.value);
  out.value = static_cast<std::int16_t>(sign ? -static_cast<int>(magnitude) : static_cast<int>(magnitude));
  out.length = static_cast<std::uint8_t>(length);
  out.row = static_cast<std::uint8_t>(step_class(run.value, magnitude));
  return out;
}

// Tops the window up without a branch on the bits left in it: the next eight
// bytes go in under the window's bits (any bits of them already there are the
// same stream bits), and the whole bytes below the window's 64th bit count as
// read, which leaves at least 56 loaded bits. Near the component's end, the
// reader's own refill.
[[gnu::always_inline]] inline void top_up(prores_bit_reader& r) {
  if (r.end - r.position >= 8) [[likely]] {
    std::uint64_t word;
    std::memcpy(&word, r.position, 8);
    r.window |= __builtin_bswap64(word) >> r.valid;
    const int bytes = (63 - r.valid) >> 3;
    r.position += bytes;
    r.valid += 8 * bytes;
  } else if (r.valid < 32) {
    prores_detail::refill(r);
  }
}

// The coefficient of a step entry that holds no whole coefficient. Most hold
// a short run's codeword: only the level is left, decoded here from the
// window. The rest, and levels the loaded bits may not hold, take the
// out-of-line readers.
[[gnu::always_inline]] inline bool read_long_coefficient(coefficient_lane& lane, std::uint32_t e, std::uint32_t& run,
                                                         std::int16_t& value) {
  using namespace prores_tables;
  prores_bit_reader& r = lane.reader;
  top_up(r);
  const std::uint32_t bits = prores_bit_reader_peek(r);
  if (bits == 0) return false;
  if (const std::uint32_t run_length = step::run_length(e); run_length != 0) [[likely]] {
    const std::uint32_t rest = static_cast<std::uint32_t>((r.window << run_length) >> 32);
    if (rest != 0) [[likely]] {
      const codeword level = decode_codeword(rest, step::level_codebook(e));
      const int length = static_cast<int>(run_length) + level.length + 1;
      if (level.length != 0 && length <= r.valid) [[likely]] {
        if (level.value >= max_level) return false;  // a level over the largest
        const std::uint32_t magnitude = level.value + 1;
        const bool negative = ((r.window << (length - 1)) >> 63) != 0;
        r.window <<= length;
        r.valid -= length;
        run = step::long_run(e);
        value = static_cast<std::int16_t>(negative ? -static_cast<int>(magnitude) : static_cast<int>(magnitude));
        lane.row = std::size_t{step_class(run, magnitude)} << run_level_bits;
        return true;
      }
    }
  }
  if (const windowed_coefficient w = read_long_codewords(r.window, r.valid, e); w.fits) [[likely]] {
    if (!w.ok) return false;
    r.window <<= w.length;
    r.valid -= w.length;
    run = w.run;
    value = w.value;
    lane.row = std::size_t{w.row} << run_level_bits;
    return true;
  }
  const long_coefficient c =
      read_long_codewords(lane.reader, static_cast<std::uint32_t>(lane.row >> run_level_bits), bits);
  if (!c.ok) return false;
  run = c.run;
  value = c.value;
  lane.reader = c.reader;
  lane.row = std::size_t{c.row} << run_level_bits;
  return true;
}

// One AC coefficient of the lane, interleaved over the blocks by scan
// position; false once the component ends. The window is topped up when
// `fresh`, else only when fewer than 32 loaded bits are left: after a top-up
// two table steps (10 bits at most each) leave at least 36, so the loops top
// up on every third step and skip the load on the chain of the other two.
template <bool fresh>
[[gnu::always_inline]] inline bool step_lane(coefficient_lane& lane, const std::uint32_t* table) {
  using namespace prores_tables;
  prores_bit_reader& r = lane.reader;
  if constexpr (fresh) {
    top_up(r);
  } else if (r.valid < 32) [[unlikely]] {
    top_up(r);
  }
  // Ten zero bits look up an entry of length 0 in every row: the check for
  // the component's end (32 zero bits) is left to the long path.
  const std::uint32_t e = table[lane.row + static_cast<std::size_t>(r.window >> (64 - run_level_bits))];
  std::uint32_t run;
  std::int16_t value;
  if (step::length(e) != 0) [[likely]] {
    r.window <<= step::length(e);
    r.valid -= static_cast<int>(step::length(e));
    run = step::run(e);
    value = step::level(e);
    lane.row = step::next_row(e);
  } else if (!read_long_coefficient(lane, e, run, value)) {
    return false;
  }
  // A run can carry the counter past the last position, not just onto it.
  const int n = lane.n + static_cast<int>(run);
  if (n >= lane.limit) return false;
  lane.first[lane.offsets[n]] = value;
  lane.n = n + 1;
  return true;
}

// Three steps of a lane, the first with a top-up; false once it ends.
[[gnu::always_inline]] inline bool step_lane_3(coefficient_lane& lane, const std::uint32_t* table) {
  return step_lane<true>(lane, table) && step_lane<false>(lane, table) && step_lane<false>(lane, table);
}

// Steps a lane to its component's end; the copy keeps its state in registers.
[[gnu::always_inline]] inline void finish_lane(coefficient_lane& lane, const std::uint32_t* table) {
  coefficient_lane l = lane;
  while (step_lane_3(l, table)) {
  }
  lane = l;
}

// A component's coded bytes and where its coefficients go.
struct coded_component {
  const std::uint8_t* bytes;
  int size;
  std::int16_t* first;
  const prores_coefficient_offsets* offsets;
};

// Readies `lane` for the next component of the queue that has coefficients
// to read; false when none is left.
[[gnu::always_inline]] inline bool start_next(coefficient_lane& lane, const coded_component* queue, int count,
                                              int& next) {
  while (next < count) {
    const coded_component& k = queue[next++];
    prores_bit_reader_init(lane.reader, k.bytes, k.size);
    if (start_lane(lane, k.first, *k.offsets)) return true;
  }
  return false;
}

// The components of one or two slices in two lanes, a coefficient of each
// lane in turn, so that the two chains of dependent table loads overlap; a
// lane that ends takes the next component of the queue, so that one lane
// runs alone only for the last. Each component has bytes and coefficients of
// its own, so the order gives the same coefficients as decoding them one
// after another.
[[gnu::always_inline]] inline void decode_components_body(const coded_component* queue, int count) {
  const std::uint32_t* table = prores_tables::step_table();
  int next = 0;
  coefficient_lane y;
  coefficient_lane c;
  bool y_live = start_next(y, queue, count, next);
  bool c_live = start_next(c, queue, count, next);
  while (y_live && c_live) {
    // Copies that never leave the loop, so their state stays in registers.
    coefficient_lane a = y;
    coefficient_lane b = c;
    do {
      y_live = step_lane<true>(a, table);
      c_live = step_lane<true>(b, table);
      if (!(y_live && c_live)) break;
      y_live = step_lane<false>(a, table);
      c_live = step_lane<false>(b, table);
      if (!(y_live && c_live)) break;
      y_live = step_lane<false>(a, table);
      c_live = step_lane<false>(b, table);
    } while (y_live && c_live);
    // A lane that ended takes the next component; the other goes on from
    // where it is.
    y = a;
    c = b;
    if (!y_live) y_live = start_next(y, queue, count, next);
    if (!c_live) c_live = start_next(c, queue, count, next);
  }
  if (y_live) finish_lane(y, table);
  if (c_live) finish_lane(c, table);
}

// The same code twice: for any x86-64 processor, and for those with BMI2 and
// LZCNT, whose shifts by a register count take one operation instead of
// three (two per coefficient: the window's consumption and its top-up) and
// whose leading-zero count needs no test for zero.
void decode_components_plain(const coded_component* queue, int count) { decode_components_body(queue, count); }
[[gnu::target("bmi2,lzcnt")]] void decode_components_bmi2(const coded_component* queue, int count) {
  decode_components_body(queue, count);
}

bool has_bmi2_and_lzcnt() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0 || (b & (1u << 8)) == 0) return false;  // BMI2
  if (__get_cpuid(0x80000001u, &a, &b, &c, &d) == 0) return false;
  return (c & (1u << 5)) != 0;  // LZCNT
}

void decode_components(const coded_component* queue, int count) {
  static const bool bmi2 = has_bmi2_and_lzcnt();
  if (bmi2) {
    decode_components_bmi2(queue, count);
  } else {
    decode_components_plain(queue, count);
  }
}

}  // namespace

void prores_prepare_offsets(prores_coefficient_offsets& offsets, int log2_block_count, int coefficients_per_block,
                            int log2_block_distance, const std::uint8_t* scan) {
  if (offsets.scan == scan && offsets.log2_block_count == log2_block_count &&
      offsets.log2_block_distance == log2_block_distance && offsets.coefficients_per_block == coefficients_per_block) {
    return;
  }
  const int limit = coefficients_per_block << log2_block_count;
  for (int n = 0; n < limit; ++n) {
    const int block = n & ((1 << log2_block_count) - 1);
    offsets.offset[n] = static_cast<std::uint16_t>((block << log2_block_distance) + scan[n >> log2_block_count]);
  }
  offsets.scan = scan;
  offsets.log2_block_count = log2_block_count;
  offsets.log2_block_distance = log2_block_distance;
  offsets.coefficients_per_block = coefficients_per_block;
}

void prores_decode_coefficients(prores_bit_reader& reader, std::int16_t* first, int log2_block_count,
                                int coefficients_per_block, int log2_block_distance,
                                const std::uint8_t* scan) {
  prores_coefficient_offsets offsets;
  prores_prepare_offsets(offsets, log2_block_count, coefficients_per_block, log2_block_distance, scan);
  coefficient_lane lane;
  lane.reader = reader;
  if (start_lane(lane, first, offsets)) {
    finish_lane(lane, prores_tables::step_table());
  }
  reader = lane.reader;
}

namespace {

// A slice between its entropy decode and its reconstruction.
struct decoded_slice {
  prores_slice_header header;
  alignas(16) std::int16_t coefficients[max_slice_width * max_blocks_per_macroblock * 64];
};

int chroma_blocks_of(const prores_picture_context& picture) {
  return picture.chroma_format == 3 ? 4 : 2;  // per component and macroblock
}

// Parses the slice's header, clears its coefficients and queues its three
// components; false when the slice fails.
bool queue_slice(decoded_slice& slice, prores_coefficient_offsets& luma_offsets,
                 prores_coefficient_offsets& chroma_offsets, const prores_slice_job& job, coded_component* queue) {
  const prores_picture_context& picture = *job.picture;
  slice.header = prores_parse_slice_header(job);
  const prores_slice_header& header = slice.header;
  if (header.header_size == 0) return false;
  const int width = job.width;
  const int chroma_blocks = chroma_blocks_of(picture);
  const int j = picture.coefficients_per_block;
  const int log2_j = log2_of(j);
  const int blocks_per_macroblock = 4 + 2 * chroma_blocks;
  std::memset(slice.coefficients, 0, sizeof(std::int16_t) * blocks_per_macroblock * width * j);
  prores_prepare_offsets(luma_offsets, log2_of(4 * width), j, log2_j, picture.scan);
  prores_prepare_offsets(chroma_offsets, log2_of(chroma_blocks * width), j, log2_j + 1, picture.scan);
  const std::uint8_t* y_bytes = job.data + header.header_size;
  const std::uint8_t* cb_bytes = y_bytes + header.y_size;
  std::int16_t* chroma = slice.coefficients + 4 * width * j;
  queue[0] = {y_bytes, header.y_size, slice.coefficients, &luma_offsets};
  queue[1] = {cb_bytes, header.cb_size, chroma, &chroma_offsets};
  queue[2] = {cb_bytes + header.cb_size, header.cr_size, chroma + chroma_offsets.coefficients_per_block,
              &chroma_offsets};
  return true;
}

// The alpha plane, then the inverse transforms and the output kernel of
// every macroblock.
void reconstruct_slice(prores_slice_scratch& scratch, const decoded_slice& slice, const prores_slice_job& job) {
  const prores_picture_context& picture = *job.picture;
  const prores_slice_header& header = slice.header;
  if (header.scale != scratch.scale) {
    for (int i = 0; i < 64; ++i) {
      scratch.luma_matrix[i] = static_cast<std::int16_t>(header.scale * picture.luma_matrix[i]);
      scratch.chroma_matrix[i] = static_cast<std::int16_t>(header.scale * picture.chroma_matrix[i]);
    }
    scratch.scale = header.scale;
  }

  const int width = job.width;
  const int chroma_blocks = chroma_blocks_of(picture);
  const int j = picture.coefficients_per_block;
  const int blocks_per_macroblock = 4 + 2 * chroma_blocks;
  const std::int16_t* coefficients = slice.coefficients;
  const std::int16_t* chroma = coefficients + 4 * width * j;
  alignas(16) std::int16_t samples[max_slice_width * max_blocks_per_macroblock * 64];

  // The alpha plane, at full resolution whatever the shifts.
  if (picture.alpha_decoder && job.alpha) {
    prores_bit_reader reader;
    const std::uint8_t* alpha_bytes =
        job.data + header.header_size + header.y_size + header.cb_size + header.cr_size;
    prores_bit_reader_init(reader, alpha_bytes, header.alpha_size);
    picture.alpha_decoder(reader, job.alpha, job.alpha_stride, 16 * width, job.rows << picture.vshift);
  }

  const prores_kernel_selection& selection = *picture.selection;
  const std::ptrdiff_t alpha_step = 16 * picture.alpha_element_bytes;
  // Blocks two at a time where a kernel takes two (the counts are even).
  const prores_idct_kernel idct = picture.idct_pair ? picture.idct_pair : picture.idct;
  const int per_call = picture.idct_pair ? 2 : 1;
  for (int k = 0; k < width; ++k) {
    std::int16_t* mb = samples + k * blocks_per_macroblock * j;
    for (int b = 0; b < 4; b += per_call) {
      idct(coefficients + (4 * k + b) * j, mb + b * j, picture.precision, scratch.luma_matrix);
    }
    for (int b = 0; b < 2 * chroma_blocks; b += per_call) {
      idct(chroma + (2 * chroma_blocks * k + b) * j, mb + (4 + b) * j, picture.precision, scratch.chroma_matrix);
    }
    job.output_kernel(job.output + static_cast<std::ptrdiff_t>(k) * selection.bytes_per_macroblock, mb,
                      job.output_stride, job.rows, job.alpha ? job.alpha + k * alpha_step : nullptr,
                      job.alpha_stride, picture.matrix_code, picture.extra);
  }
}

}  // namespace

void prores_decode_slice(prores_slice_scratch& scratch, const prores_slice_job& job) {
  decoded_slice slice;
  coded_component queue[3];
  if (!queue_slice(slice, scratch.luma_offsets[0], scratch.chroma_offsets[0], job, queue)) return;
  decode_components(queue, 3);
  reconstruct_slice(scratch, slice, job);
}

void prores_decode_slices(prores_slice_scratch& scratch, const prores_slice_job* jobs, int count) {
  int i = 0;
  for (; i + 1 < count; i += 2) {
    // Two slices' components in one queue: both lumas first, then the chroma
    // components, so that the shorter ones fill in at the end.
    decoded_slice slices[2];
    coded_component parts[2][3];
    bool live[2];
    for (int s = 0; s < 2; ++s) {
      live[s] = queue_slice(slices[s], scratch.luma_offsets[s], scratch.chroma_offsets[s], jobs[i + s], parts[s]);
    }
    coded_component queue[6];
    int queued = 0;
    for (int part = 0; part < 3; ++part) {
      for (int s = 0; s < 2; ++s) {
        if (live[s]) queue[queued++] = parts[s][part];
      }
    }
    decode_components(queue, queued);
    for (int s = 0; s < 2; ++s) {
      if (live[s]) reconstruct_slice(scratch, slices[s], jobs[i + s]);
    }
  }
  if (i < count) prores_decode_slice(scratch, jobs[i]);
}
