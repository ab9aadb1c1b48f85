// Frame, picture and slice headers, the slice index, and coefficient
// decoding of corrupt components.

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <random>
#include <string>

#include "prores/prores_internal.h"
#include "tables/prores/prores_tables.h"
#include "tests/prores/prores_fixture.h"

namespace {

// Writes bits most significant first, for hand-made components.
class bit_writer {
 public:
  bit_writer& put(const char* bits) {
    for (const char* p = bits; *p; ++p) {
      if (*p == ' ') continue;
      if (count_ % 8 == 0) bytes_.push_back(0);
      if (*p == '1') bytes_.back() |= static_cast<std::uint8_t>(0x80 >> (count_ % 8));
      ++count_;
    }
    return *this;
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  // The codeword of `value` in a codebook (the inverse of decode_codeword).
  bit_writer& put_codeword(std::uint32_t value, std::uint8_t codebook) {
    const int switch_point = codebook & 3;
    const int exp_order = (codebook >> 2) & 7;
    const int rice_order = codebook >> 5;
    std::string code;
    if (value < (static_cast<std::uint32_t>(switch_point + 1) << rice_order)) {
      code.assign(value >> rice_order, '0');
      code += '1';
      for (int b = rice_order - 1; b >= 0; --b) code += ((value >> b) & 1) ? '1' : '0';
    } else {
      const std::uint32_t raw = value + (1u << exp_order) - (static_cast<std::uint32_t>(switch_point + 1) << rice_order);
      const int significant = 32 - std::countl_zero(raw);
      code.assign(static_cast<std::size_t>(significant + switch_point - exp_order), '0');
      for (int b = significant - 1; b >= 0; --b) code += ((raw >> b) & 1) ? '1' : '0';
    }
    return put(code.c_str());
  }

 private:
  std::vector<std::uint8_t> bytes_;
  int count_ = 0;
};

TEST(prores_headers, compact_header_fields_and_interlace_byte) {
  struct interlace_case {
    std::uint8_t byte;
    int mode;
  };
  const interlace_case cases[] = {{0x00, 0}, {0x3F, 0}, {0x40, 1}, {0x41, 1}, {0x4E, 2}, {0xFE, 2}, {0x4F, 1}};
  for (const interlace_case& c : cases) {
    std::vector<std::uint8_t> f(24, 0);
    f[3] = 200;
    f[4] = 0x01;
    f[5] = 0x12;
    f[6] = 0x07, f[7] = 0x80;  // 1920
    f[8] = 0x04, f[9] = 0x38;  // 1080
    f[16] = c.byte;
    f[17] = 0xC0;  // 4:4:4
    f[20] = 9;
    prores_frame_header h{};
    ASSERT_EQ(prores_parse_frame_header({f.data(), 24}, 0, h), 24);
    EXPECT_EQ(h.interlace_mode, c.mode) << std::hex << int{c.byte};
    EXPECT_EQ(h.width, 1920);
    EXPECT_EQ(h.height, 1080);
    EXPECT_EQ(h.chroma_format, 3);
    EXPECT_EQ(h.matrix_coefficients, 9);
    EXPECT_EQ(h.alpha_type, 0);
    EXPECT_EQ(h.luma_matrix[63], 4);
    EXPECT_EQ(h.chroma_matrix[0], 4);
  }
}

std::vector<std::uint8_t> standard_header(int size, std::uint8_t flags) {
  std::vector<std::uint8_t> h(static_cast<std::size_t>(std::max(size, 20)), 0);
  h[0] = static_cast<std::uint8_t>(size >> 8);
  h[1] = static_cast<std::uint8_t>(size);
  h[3] = 1;
  h[8] = 0x02, h[9] = 0x40;  // 576
  h[10] = 0x02, h[11] = 0x40;
  h[12] = 0x84;  // 4:2:2, top field first
  h[16] = 2;
  h[17] = 0x02;
  h[19] = flags;
  for (std::size_t i = 20; i < h.size(); ++i) h[i] = static_cast<std::uint8_t>(i);
  return h;
}

TEST(prores_headers, standard_header_matrices_and_sizes) {
  // Both matrices loaded: luma from byte 20, chroma from byte 84; 148 bytes in all.
  std::vector<std::uint8_t> h = standard_header(148, 0x03);
  prores_frame_header parsed{};
  ASSERT_EQ(prores_parse_frame_header({h.data(), 148}, 0, parsed), 148);
  EXPECT_EQ(parsed.luma_matrix[0], 20);
  EXPECT_EQ(parsed.luma_matrix[63], 83);
  EXPECT_EQ(parsed.chroma_matrix[0], 84);
  EXPECT_EQ(parsed.chroma_matrix[63], 147);
  EXPECT_EQ(parsed.interlace_mode, 1);
  EXPECT_EQ(parsed.alpha_type, 2);
  // Only luma loaded: chroma uses it. None loaded: all 4, and the size still places the picture.
  h = standard_header(84, 0x02);
  ASSERT_EQ(prores_parse_frame_header({h.data(), 84}, 0, parsed), 84);
  EXPECT_EQ(parsed.chroma_matrix[5], 25);
  h = standard_header(40, 0x00);
  ASSERT_EQ(prores_parse_frame_header({h.data(), 40}, 0, parsed), 40);
  EXPECT_EQ(parsed.luma_matrix[10], 4);
  EXPECT_EQ(parsed.chroma_matrix[10], 4);
  // Rejected: size below 20, version 2.
  h = standard_header(19, 0);
  EXPECT_EQ(prores_parse_frame_header({h.data(), 20}, 0, parsed), 0);
  h = standard_header(20, 0);
  h[3] = 2;
  EXPECT_EQ(prores_parse_frame_header({h.data(), 20}, 0, parsed), 0);
}

TEST(prores_headers, colour_matrix_code) {
  struct matrix_case {
    int coefficients, height, code;
  };
  const matrix_case cases[] = {{1, 480, 1}, {6, 1080, 6}, {9, 576, 9}, {2, 1080, 1},
                               {2, 576, 6}, {0, 720, 1}, {0, 719, 6}, {5, 2160, 1}};
  for (const matrix_case& c : cases) {
    EXPECT_EQ(prores_colour_matrix_code(c.coefficients, c.height), c.code) << c.coefficients << " " << c.height;
  }
}

TEST(prores_headers, picture_header_size_and_bytes_left) {
  const std::uint8_t eight[8] = {0x40, 0, 0, 0, 0, 0, 0, 0x30};
  int log2 = -1;
  EXPECT_EQ(prores_parse_picture_header({eight, 8}, 0, &log2), 8);
  EXPECT_EQ(log2, 3);
  EXPECT_EQ(prores_parse_picture_header({eight, 7}, 0, &log2), 0);
  const std::uint8_t seven[8] = {0x38, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(prores_parse_picture_header({seven, 8}, 0, &log2), 0);
}

prores_picture_context picture_of(const std::vector<std::uint8_t>& bytes, int width, int rows) {
  prores_picture_context p{};
  p.data = bytes.data();
  p.bytes_left = static_cast<std::int32_t>(bytes.size());
  p.width = width;
  p.picture_rows = rows;
  p.output_rows = rows;
  p.output_stride = 4096;
  return p;
}

TEST(prores_headers, width_1000_with_slices_of_8_gives_10_slices_per_row) {
  std::vector<std::uint8_t> bytes(8 + 2 * 20, 0);
  bytes[0] = 0x40;
  bytes[7] = 0x30;  // L = 3
  for (int i = 0; i < 20; ++i) bytes[8 + 2 * i + 1] = 3;  // every slice 3 bytes, more than the data holds
  bytes.resize(bytes.size() + 10, 0xEE);                  // 10 bytes of slice data
  prores_picture_context picture = picture_of(bytes, 1000, 32);
  std::vector<std::uint8_t> output(32 * 4096);
  picture.output_base = output.data();
  const prores_picture_layout layout = prores_layout_picture(picture);
  EXPECT_EQ(layout.macroblock_columns, 63);
  EXPECT_EQ(layout.macroblock_rows, 2);
  EXPECT_EQ(layout.slices_per_row, 10);
  EXPECT_EQ(layout.slices, 20);
  std::vector<prores_row_job> rows(2);
  std::vector<prores_slice_job> slices(20);
  prores_build_row_jobs(layout, picture, rows.data(), slices.data());
  const int widths[10] = {8, 8, 8, 8, 8, 8, 8, 4, 2, 1};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(slices[i].width, widths[i]) << i;
  // The data runs out in the fourth slice: it is cut, later slices get size 0.
  const int sizes[5] = {3, 3, 3, 1, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(slices[i].size, sizes[i]) << i;
  EXPECT_EQ(slices[19].size, 0);
  EXPECT_EQ(rows[1].first_slice, &slices[10]);
  EXPECT_EQ(rows[0].output_row, output.data());
  EXPECT_EQ(rows[1].output_row - rows[0].output_row, 16 * 4096);
  EXPECT_EQ(slices[0].rows, 16);
}

// A parse with no output picture (headers only) keeps every row's output null.
TEST(prores_headers, rows_without_an_output_picture_stay_null) {
  std::vector<std::uint8_t> bytes(8 + 2 * 20, 0);
  bytes[0] = 0x40;
  bytes[7] = 0x30;
  const prores_picture_context picture = picture_of(bytes, 1000, 32);
  const prores_picture_layout layout = prores_layout_picture(picture);
  std::vector<prores_row_job> rows(layout.macroblock_rows);
  std::vector<prores_slice_job> slices(layout.slices);
  prores_build_row_jobs(layout, picture, rows.data(), slices.data());
  for (const prores_row_job& row : rows) EXPECT_EQ(row.output_row, nullptr);
}

TEST(prores_headers, slice_header_sizes_and_scales) {
  struct slice_case {
    std::vector<std::uint8_t> bytes;
    int size;
    int alpha_type;
    prores_slice_header expected;
  };
  const slice_case cases[] = {
      // 0x7F counts as an 8-byte header.
      {{0x7F, 0, 0, 10, 0, 10, 0, 0}, 60, 0, {8, 1, 10, 10, 32, 0}},
      {{6 << 3, 200, 0, 10, 0, 10}, 60, 0, {6, 416, 10, 10, 34, 0}},
      {{6 << 3, 250, 0, 10, 0, 10}, 60, 0, {6, 512, 10, 10, 34, 0}},
      // With alpha the Cr size is in the header and the rest is alpha.
      {{8 << 3, 64, 0, 10, 0, 10, 0, 12}, 60, 1, {8, 64, 10, 10, 12, 20}},
      // Failures: header as large as the slice, header size 0, negative Cr or alpha.
      {{8 << 3, 1}, 8, 0, {0, 0, 0, 0, 0, 0}},
      {{0x07, 1}, 60, 0, {0, 0, 0, 0, 0, 0}},
      {{6 << 3, 1, 0, 40, 0, 40}, 60, 0, {0, 0, 0, 0, 0, 0}},
      {{8 << 3, 1, 0, 10, 0, 10, 0, 40}, 60, 2, {0, 0, 0, 0, 0, 0}},
  };
  for (const slice_case& c : cases) {
    prores_picture_context picture{};
    picture.alpha_type = c.alpha_type;
    prores_slice_job job{};
    job.data = c.bytes.data();
    job.bytes_left = static_cast<std::int32_t>(c.bytes.size());
    job.size = c.size;
    job.picture = &picture;
    const prores_slice_header h = prores_parse_slice_header(job);
    EXPECT_EQ(h.header_size, c.expected.header_size) << int{c.bytes[0]};
    if (c.expected.header_size == 0) continue;
    EXPECT_EQ(h.scale, c.expected.scale);
    EXPECT_EQ(h.y_size, c.expected.y_size);
    EXPECT_EQ(h.cb_size, c.expected.cb_size);
    EXPECT_EQ(h.cr_size, c.expected.cr_size);
    EXPECT_EQ(h.alpha_size, c.expected.alpha_size);
  }
}

// Decodes a luma component of 4 blocks into a buffer of exactly 4 x 64
// coefficients on the heap, so a store past it is caught by the sanitizer.
std::vector<std::int16_t> decode_component(const std::vector<std::uint8_t>& bytes, int j = 64) {
  auto coefficients = std::make_unique<std::int16_t[]>(static_cast<std::size_t>(4 * j));
  prores_bit_reader reader;
  prores_bit_reader_init(reader, bytes.data(), static_cast<int>(bytes.size()));
  prores_decode_coefficients(reader, coefficients.get(), 2, j, j == 64 ? 6 : (j == 32 ? 5 : 4),
                             prores_tables::scan_for(false, j == 16 ? 1 : 0));
  return {coefficients.get(), coefficients.get() + 4 * j};
}

TEST(prores_headers, dc_values_and_a_first_ac_coefficient) {
  // DC 0: "100000"; differences with codebook 0x70: "1001" = 1 -> -1; then
  // codebook 0x28: "10" = 0, which also clears the negative sign; then codebook
  // 0x04: "010" = 1 -> -1 again. AC: run "1" (0) with codebook 0x04, level "1"
  // (0 -> 1) with 0x05, sign "1".
  bit_writer bits;
  bits.put("100000").put("1001").put("10").put("010").put("1 1 1");
  const std::vector<std::int16_t> c = decode_component(bits.bytes());
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[64], -1);
  EXPECT_EQ(c[128], -1);
  EXPECT_EQ(c[192], -2);
  // Scan position 1 of block 0 is raster index 1.
  EXPECT_EQ(c[1], -1);
  int nonzero = 0;
  for (std::int16_t v : c) nonzero += v != 0;
  EXPECT_EQ(nonzero, 4);
}

TEST(prores_headers, a_run_past_the_last_position_ends_the_component) {
  // After the DCs, a run of 300 (17-bit exp-Golomb code with codebook 0x04)
  // carries the counter from 4 to 304, past the 256 positions of 4 blocks: the
  // component ends and no store happens (an equality test would store far
  // outside the buffer). A valid pair follows that must not be decoded.
  bit_writer bits;
  bits.put("100000").put("1000").put("1").put("1");
  bits.put("00000000 100101101").put("1").put("0");
  bits.put("1 1 0");
  const std::vector<std::int16_t> c = decode_component(bits.bytes());
  for (std::int16_t v : c) EXPECT_EQ(v, 0);
  // The same at the reduced sizes.
  for (int j : {32, 16}) {
    for (std::int16_t v : decode_component(bits.bytes(), j)) EXPECT_EQ(v, 0);
  }
  // An even code after a negative difference is negative too: "1001" (-1)
  // then codebook 0x28 "11" (1: magnitude 1, odd, turned by the last sign: +1).
  bit_writer turned;
  turned.put("100000").put("1001").put("11").put("1");
  const std::vector<std::int16_t> t = decode_component(turned.bytes());
  EXPECT_EQ(t[64], -1);
  EXPECT_EQ(t[128], 0);
}

TEST(prores_headers, a_codeword_longer_than_32_bits_ends_the_component) {
  // DC 1 ("100010"), then 16 zeros and a 1 with codebook 0x70: 2 x 16 + 4 = 36 bits.
  bit_writer bits;
  bits.put("100010").put("0000000000000000 1").put("1111 1111 1111 1111 1111");
  const std::vector<std::int16_t> c = decode_component(bits.bytes());
  EXPECT_EQ(c[0], 1);
  for (std::size_t i = 1; i < c.size(); ++i) EXPECT_EQ(c[i], 0) << i;
}

// High-bitrate components code most coefficients in codewords longer than
// the step table holds: random long runs and levels, coded with the context
// codebooks, come back at their scan positions with their signs.
TEST(prores_headers, long_codewords_decode_at_their_positions) {
  using namespace prores_tables;
  const unsigned seed = 130;
  std::mt19937 random(seed);
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial) + ", seed " + std::to_string(seed));
    bit_writer bits;
    bits.put("100000").put("1000").put("1").put("1");  // DCs 0, 0, 0, 0
    std::vector<std::int16_t> expected(4 * 64, 0);
    const std::uint8_t* scan = scan_for(false, 0);
    std::uint32_t previous_run = 4;
    std::uint32_t previous_level = 2;
    for (int n = 4;;) {
      const std::uint32_t run = random() % 4 == 0 ? random() % 40 : random() % 3;
      const std::uint32_t level = random() % 8 == 0 ? 1 + random() % 8 : 9 + random() % 6000;
      if (n + static_cast<int>(run) >= 4 * 64) break;
      n += static_cast<int>(run);
      const bool negative = random() % 2 == 1;
      bits.put_codeword(run, codebooks[run_codebook_position(previous_run)]);
      bits.put_codeword(level - 1, codebooks[level_codebook_position(previous_level)]);
      bits.put(negative ? "1" : "0");
      expected[static_cast<std::size_t>((n & 3) * 64 + scan[n >> 2])] =
          static_cast<std::int16_t>(negative ? -static_cast<int>(level) : static_cast<int>(level));
      previous_run = run;
      previous_level = level;
      ++n;
    }
    EXPECT_EQ(decode_component(bits.bytes()), expected);
  }
}

TEST(prores_headers, random_components_stay_inside_their_buffers) {
  const unsigned seed = 4242;
  std::mt19937 random(seed);
  for (int trial = 0; trial < 3000; ++trial) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(random() % 64));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random() & (trial % 2 ? 0xFF : 0x0F));
    for (int j : {64, 32, 16}) decode_component(bytes, j);
  }
  SUCCEED() << "seed " << seed;
}

TEST(prores_headers, truncated_frames_are_refused_and_cut_frames_decode_safely) {
  const std::vector<std::uint8_t> frame =
      prores_test::read_bytes(std::string(PRORES_FRAMES_DIR) + "/noisy_hq.bin");
  ASSERT_GT(frame.size(), 200u);
  prores_handle handle = prores_decoder_open(2, nullptr);
  const int row_bytes = prores_decoder_get_row_bytes(64, prores_format_2vuy, 0);
  for (std::size_t cut = 1; cut < frame.size(); cut += 37) {
    prores_test::canary_buffer out(64, 48, row_bytes);
    // The size field promises more than there is: refused, nothing written.
    EXPECT_EQ(prores_decoder_decode_frame(handle, frame.data(), static_cast<int>(cut), &out.buffer, 0, false), -2);
    EXPECT_TRUE(out.canaries_intact());
    // The size field made to match the cut: decoded as far as the bytes go, or refused.
    std::vector<std::uint8_t> cut_frame(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(cut));
    if (cut >= 4) {
      for (int i = 0; i < 4; ++i) cut_frame[i] = static_cast<std::uint8_t>(cut >> (24 - 8 * i));
    }
    const std::int32_t result = prores_decoder_decode_frame(handle, cut_frame.data(),
                                                            static_cast<int>(cut_frame.size()), &out.buffer, 0, false);
    EXPECT_TRUE(result == static_cast<std::int32_t>(cut) || result == -2) << "cut " << cut << " result " << result;
    EXPECT_TRUE(out.canaries_intact()) << "cut " << cut;
  }
  prores_decoder_close(handle);
}

}  // namespace
