// `2vuy` output kernels: the code mapping, the vector kernels against the
// plain ones, the rows they touch and the 4:4:4 chroma they keep.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kernels/prores/prores_2vuy.h"

namespace {

// Holds twelve blocks of 64 samples, zeroed unless a test fills them. Blocks 0 to 3 are luma and
// the rest chroma. For the smaller shapes the blocks are packed closer, so the tail of the array
// stays unused.
struct alignas(16) macroblock {
  std::int16_t v[12 * 64] = {};
};

// A row has at most 32 written bytes (16 pixels of 2 bytes), so at least 32 bytes of every stride
// must keep the canary.
constexpr int stride = 64;
constexpr std::uint8_t canary = 0x5A;

struct shape {
  int chroma_format, hshift, vshift;
};
constexpr shape all_shapes[] = {{2, 0, 0}, {2, 0, 1}, {2, 1, 0}, {2, 1, 1},
                                {3, 0, 0}, {3, 0, 1}, {3, 1, 0}, {3, 1, 1}};

// Runs one kernel into a canary-filled buffer and returns the whole buffer, guard bytes and offset
// included. Comparing two results therefore also compares what was left untouched, but only
// results of the same offset match. Offset 0 gives a 16-byte aligned destination.
std::vector<std::uint8_t> run(prores_output_kernel kernel, const macroblock& mb, int rows, int offset) {
  alignas(16) std::uint8_t out[16 + 17 * stride];
  std::fill(std::begin(out), std::end(out), canary);
  kernel(out + 16 + offset, mb.v, stride, rows, nullptr, 0, 1, 0);
  return {std::begin(out), std::end(out)};
}

TEST(prores_2vuy, code_mapping_holds_samples_to_1_through_254) {
  // The code is sample + 128, clamped: -126 gives 2, -127 gives 1 without clamping, and 127 would
  // give 255 but is held to 254.
  const std::pair<int, int> cases[] = {{-129, 1}, {-128, 1}, {-127, 1}, {-126, 2}, {0, 128},
                                       {126, 254}, {127, 254}, {500, 254}, {-1000, 1}};
  for (auto [sample, code] : cases) EXPECT_EQ(prores_kernels::code_2vuy(sample), code) << sample;
  // The vector kernels map the same way: a flat macroblock of each sample.
  for (auto [sample, code] : cases) {
    macroblock mb;
    for (auto& s : mb.v) s = static_cast<std::int16_t>(sample);
    const auto out = run(prores_select_2vuy_kernels(2, 0, 0).aligned, mb, 1, 0);
    // One row is 16 pixels of 2 bytes; luma and chroma share the mapping, so all 32 bytes are
    // equal.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(out[16 + i], code) << sample;
  }
}

TEST(prores_2vuy, vector_kernels_equal_the_reference_at_every_shape_and_offset) {
  const unsigned seed = 7711;
  std::mt19937 random(seed);
  // The range passes both clamps: -200 + 128 is below 1 and 200 + 128 is above 254.
  std::uniform_int_distribution<int> sample(-200, 200);
  for (const shape& s : all_shapes) {
    const prores_2vuy_kernels pair = prores_select_2vuy_kernels(s.chroma_format, s.hshift, s.vshift);
    const prores_output_kernel reference = prores_kernels::reference_2vuy_kernel(s.chroma_format, s.hshift, s.vshift);
    ASSERT_NE(pair.aligned, nullptr);
    ASSERT_NE(pair.unaligned, nullptr);
    // Each row count up to the full height is tried, 16 rows or 8 with vshift 1, so a kernel must
    // also stop in the middle of a block.
    for (int rows = 1; rows <= (16 >> s.vshift); ++rows) {
      macroblock mb;
      for (auto& v : mb.v) v = static_cast<std::int16_t>(sample(random));
      const auto expected = run(reference, mb, rows, 0);
      EXPECT_EQ(run(pair.aligned, mb, rows, 0), expected)
          << "seed " << seed << " format " << s.chroma_format << " shape " << s.hshift << s.vshift << " rows " << rows;
      for (int offset : {6, 8}) {
        // The reference runs again at the same offset because run() keeps the shift in the bytes
        // it returns.
        const auto shifted = run(reference, mb, rows, offset);
        EXPECT_EQ(run(pair.unaligned, mb, rows, offset), shifted)
            << "seed " << seed << " offset " << offset << " rows " << rows;
      }
    }
  }
}

TEST(prores_2vuy, writes_only_the_rows_asked_for_over_the_macroblock_width) {
  struct rows_case {
    shape s;
    int rows;
  };
  const rows_case cases[] = {{{2, 0, 0}, 1}, {{2, 0, 0}, 9}, {{2, 1, 1}, 3}, {{3, 1, 0}, 5}, {{3, 0, 1}, 8}};
  for (const rows_case& c : cases) {
    macroblock mb;  // all samples 0: every written byte becomes 128
    // 16 pixels of 2 bytes, or 8 pixels (16 bytes) with hshift 1.
    const int width_bytes = 32 >> c.s.hshift;
    for (int offset : {0, 6}) {
      const auto kernels = prores_select_2vuy_kernels(c.s.chroma_format, c.s.hshift, c.s.vshift);
      const auto out = run(offset ? kernels.unaligned : kernels.aligned, mb, c.rows, offset);
      for (int i = 0; i < static_cast<int>(out.size()); ++i) {
        const int at = i - 16 - offset;
        // Bytes before the destination need their own case: integer division truncates toward
        // zero, so -5 / 64 would be 0 and count as row 0.
        const int y = at >= 0 ? at / stride : -1;
        const int x = at >= 0 ? at % stride : -1;
        const bool written = y >= 0 && y < c.rows && x < width_bytes;
        ASSERT_EQ(out[i], written ? 128 : canary) << "rows " << c.rows << " byte " << i;
      }
    }
  }
}

TEST(prores_2vuy, from_444_keeps_the_even_pixel_chroma) {
  std::mt19937 random(99);
  std::uniform_int_distribution<int> sample(-128, 127);
  for (int hshift = 0; hshift < 2; ++hshift) {
    // With hshift 1 a block is 4 samples wide, so blocks lie bw * 8 samples apart.
    const int bw = 8 >> hshift;
    macroblock even, wild;
    for (auto& v : even.v) v = static_cast<std::int16_t>(sample(random));
    wild = even;
    // Chroma blocks 4..11: odd columns get values far from their even neighbours.
    for (int b = 4; b < 12; ++b) {
      for (int i = 0; i < bw * 8; ++i) {
        if ((i % bw) % 2 == 1) {
          // Both macroblocks share luma and even columns and differ in the odd chroma columns. For
          // an even sample of 10, the odd one beside it is 10 in one and 80 in the other. Equal
          // output then shows that odd columns are not used.
          even.v[b * bw * 8 + i] = even.v[b * bw * 8 + i - 1];
          wild.v[b * bw * 8 + i] = static_cast<std::int16_t>(-even.v[b * bw * 8 + i - 1] + 90);
        }
      }
    }
    const auto kernel = prores_select_2vuy_kernels(3, hshift, 0).aligned;
    EXPECT_EQ(run(kernel, even, 16, 0), run(kernel, wild, 16, 0)) << "hshift " << hshift;
  }
}

TEST(prores_2vuy, no_kernels_for_other_chroma_formats) {
  for (int format : {0, 1, 4}) {
    // A null kernel is how the selection reports a format it does not offer.
    EXPECT_EQ(prores_select_2vuy_kernels(format, 0, 0).unaligned, nullptr);
    EXPECT_EQ(prores_kernels::reference_2vuy_kernel(format, 0, 0), nullptr);
  }
}

}  // namespace
