// Inverse transforms: the fixed-point blocks the definition pins down, and
// the vector kernels against the plain ones on seeded random input.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "kernels/prores/prores_idct.h"

namespace {

// Checks the inverse transform kernels in two ways. Some tests compare a block with written-out
// samples, which fixes the rounding and the 16-bit wrap; the others feed the same input to a
// selected kernel and to the reference kernel and require equal samples. Kernels are chosen by
// hshift and vshift, each 0 or 1, and every 1 halves one side, so a result holds 64 >> (hshift +
// vshift) samples packed from the front. This struct carries coefficients, matrices and samples
// alike, aligned to 16 bytes and zeroed, so a test sets only the entries it needs.
struct alignas(16) block {
  std::int16_t v[64] = {};
};

// A block whose dequantised DC is d0: coefficient d0 with a matrix entry of 2.
std::vector<std::int16_t> dc_block(int hshift, int vshift, int d0) {
  block coefficients;
  block matrix;
  // The kernel halves the product of coefficient and matrix entry, so an entry of 2 cancels out:
  // 608 x 2 = 1216, halved to 608.
  for (auto& m : matrix.v) m = 2;
  coefficients.v[0] = static_cast<std::int16_t>(d0);
  block samples;
  prores_select_idct_kernel(hshift, vshift)(coefficients.v, samples.v, 8, matrix.v);
  const int count = 64 >> (hshift + vshift);
  // Only the samples the shape yields are returned; for shape (1, 1) that is 64 >> 2 = 16.
  return {samples.v, samples.v + count};
}

std::vector<std::int16_t> repeat_rows(const std::vector<std::vector<std::int16_t>>& rows) {
  std::vector<std::int16_t> all;
  for (const auto& r : rows) all.insert(all.end(), r.begin(), r.end());
  return all;
}

// At precision 8 a lone DC is scaled down by 64. 608 / 64 = 9.5 lies halfway, so the rounding at
// each position decides between 9 and 10 and the pattern exposes any change in it.
TEST(prores_idct, dc_608_at_8x8_rounds_like_the_fixed_point_definition) {
  const std::vector<std::int16_t> a{10, 10, 10, 10, 10, 10, 10, 10};
  const std::vector<std::int16_t> b{9, 10, 9, 10, 9, 10, 9, 10};
  const std::vector<std::int16_t> c{10, 9, 10, 9, 10, 9, 10, 9};
  const std::vector<std::int16_t> d{9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_EQ(dc_block(0, 0, 608), repeat_rows({a, b, c, d, d, b, c, b}));
}

TEST(prores_idct, dc_blocks_of_every_shape) {
  struct dc_case {
    int hshift, vshift, d0;
    std::vector<std::int16_t> expected;
  };
  const std::vector<std::int16_t> tens4{10, 10, 10, 10};
  const std::vector<std::int16_t> nines4{9, 9, 9, 9};
  // The parentheses matter: this is eight samples of 10, while braces would make a vector of the
  // two values 8 and 10.
  const std::vector<std::int16_t> tens8(8, 10);
  const std::vector<std::int16_t> nines8(8, 9);
  const dc_case cases[] = {
      {0, 0, 640, std::vector<std::int16_t>(64, 10)},
      {0, 0, 0, std::vector<std::int16_t>(64, 0)},
      // The second row of four stands for row 2 of the full transform, whose
      // rounding constant lifts it to 1; its share pulls the last row below 10.
      {0, 1, 608, repeat_rows({tens8, tens8, tens8, nines8})},
      {0, 1, 640, std::vector<std::int16_t>(32, 10)},
      {1, 1, 608, repeat_rows({tens4, tens4, tens4, nines4})},
      {1, 1, 640, std::vector<std::int16_t>(16, 10)},
      {1, 0, 640, std::vector<std::int16_t>(32, 10)},
      {1, 1, 0, std::vector<std::int16_t>(16, 0)},
  };
  // 640 / 64 is exactly 10, so those cases stay flat in every shape, whereas 608 shows the
  // rounding of the shortened column transform.
  for (const dc_case& c : cases) {
    EXPECT_EQ(dc_block(c.hshift, c.vshift, c.d0), c.expected)
        << "shape (" << c.hshift << "," << c.vshift << ") d0 " << c.d0;
  }
}

TEST(prores_idct, product_wraps_to_16_bits_before_the_halving) {
  // 300 x 200 = 60000 wraps to -5536, halved to -2768: a dark block, not a bright one.
  block coefficients;
  block matrix;
  block samples;
  for (auto& m : matrix.v) m = 200;
  coefficients.v[0] = 300;
  prores_select_idct_kernel(0, 0)(coefficients.v, samples.v, 8, matrix.v);
  // -2768 / 64 truncates to -43, and the tolerance of 1 absorbs the rounding. Without the wrap,
  // 60000 halved would give about 468.
  for (std::int16_t s : samples.v) EXPECT_NEAR(s, -2768 / 64, 1);
}

TEST(prores_idct, vector_kernels_equal_the_reference_on_random_blocks) {
  const unsigned seed = 20261217;
  // One generator runs through all shapes, precisions and trials, so a failing trial can be
  // repeated only by drawing everything before it in the same order.
  std::mt19937 random(seed);
  for (int hshift = 0; hshift < 2; ++hshift) {
    for (int vshift = 0; vshift < 2; ++vshift) {
      for (int precision : {8, 10, 13}) {
        const prores_idct_kernel fast = prores_select_idct_kernel(hshift, vshift);
        const prores_idct_kernel slow = prores_kernels::reference_idct_kernel(hshift, vshift);
        const int count = 64 >> (hshift + vshift);
        for (int trial = 0; trial < 400; ++trial) {
          // Fresh zeroed blocks in every trial keep the coefficients past count at 0 for the
          // smaller shapes.
          block coefficients, matrix, a, b;
          // Small, typical and saturating magnitudes in turn.
          const int range = trial % 3 == 0 ? 64 : (trial % 3 == 1 ? 2048 : 32767);
          std::uniform_int_distribution<int> coefficient(-range, range);
          // Every fifth trial draws matrix entries from the whole signed 16-bit range, negatives
          // included. The cycles of 3, 5 and 7 share no factor, so 400 trials meet all 105
          // combinations of magnitude, matrix range and sparseness.
          std::uniform_int_distribution<int> entry(trial % 5 == 0 ? -32768 : 1, trial % 5 == 0 ? 32767 : 1024);
          for (int i = 0; i < count; ++i) {
            // Every seventh trial keeps only the first four coefficients, which gives nearly empty
            // blocks.
            coefficients.v[i] = static_cast<std::int16_t>(trial % 7 == 0 && i > 3 ? 0 : coefficient(random));
          }
          for (auto& m : matrix.v) m = static_cast<std::int16_t>(entry(random));
          fast(coefficients.v, a.v, precision, matrix.v);
          slow(coefficients.v, b.v, precision, matrix.v);
          ASSERT_EQ(std::vector<std::int16_t>(a.v, a.v + count), std::vector<std::int16_t>(b.v, b.v + count))
              << "seed " << seed << " shape (" << hshift << "," << vshift << ") precision " << precision
              << " trial " << trial;
        }
      }
    }
  }
}

// The two-block kernel: each block as the reference makes it, with blocks of
// different magnitudes side by side so that a mix-up between them shows.
TEST(prores_idct, pair_kernel_equals_the_reference_on_each_block) {
  const prores_idct_kernel pair = prores_select_idct_pair_kernel(0, 0);
  for (int hshift = 0; hshift < 2; ++hshift) {
    for (int vshift = 0; vshift < 2; ++vshift) {
      // This stands before the skip so that the null result for the smaller shapes is checked on
      // every processor.
      if (hshift + vshift > 0) { EXPECT_EQ(prores_select_idct_pair_kernel(hshift, vshift), nullptr); }
    }
  }
  if (pair == nullptr) GTEST_SKIP() << "no two-block kernel on this processor";
  const prores_idct_kernel slow = prores_kernels::reference_idct_kernel(0, 0);
  const unsigned seed = 130;
  std::mt19937 random(seed);
  for (int precision : {8, 10, 13}) {
    for (int trial = 0; trial < 300; ++trial) {
      // The two blocks lie back to back: block 0 at 0 to 63, block 1 at 64 to 127. Both use the
      // one matrix.
      alignas(16) std::int16_t coefficients[128];
      alignas(16) std::int16_t samples[128];
      block matrix, expected[2];
      for (int half = 0; half < 2; ++half) {
        // Adding half shifts the cycle, so the two ranges always differ: trial 0 pairs 64 with
        // 2048, trial 2 pairs 32767 with 64.
        const int range = (trial + half) % 3 == 0 ? 64 : ((trial + half) % 3 == 1 ? 2048 : 32767);
        std::uniform_int_distribution<int> coefficient(-range, range);
        for (int i = 0; i < 64; ++i) coefficients[64 * half + i] = static_cast<std::int16_t>(coefficient(random));
      }
      std::uniform_int_distribution<int> entry(trial % 5 == 0 ? -32768 : 1, trial % 5 == 0 ? 32767 : 1024);
      for (auto& m : matrix.v) m = static_cast<std::int16_t>(entry(random));
      for (int half = 0; half < 2; ++half) {
        block in;
        // The reference works on a copy, and before the pair kernel runs, so neither can disturb
        // the other's input.
        std::copy(coefficients + 64 * half, coefficients + 64 * half + 64, in.v);
        slow(in.v, expected[half].v, precision, matrix.v);
      }
      // The returned value is 6, 4 or 1 for precisions 8, 10 and 13.
      EXPECT_EQ(pair(coefficients, samples, precision, matrix.v), 14 - precision);
      for (int half = 0; half < 2; ++half) {
        ASSERT_EQ(std::vector<std::int16_t>(samples + 64 * half, samples + 64 * half + 64),
                  std::vector<std::int16_t>(expected[half].v, expected[half].v + 64))
            << "seed " << seed << " precision " << precision << " trial " << trial << " block " << half;
      }
    }
  }
}

TEST(prores_idct, saturates_instead_of_wrapping) {
  block coefficients, matrix, samples;
  // Row 0 of 16383, 0, 16383, 0, 16383: its first output, 54175 x 16383 >> 14,
  // holds at 32767, and the column's rounding addition holds there too.
  for (auto& m : matrix.v) m = 2;
  // 16383 x 2 = 32766 still fits 16 bits, so the product does not wrap and the overflow arises
  // inside the transform.
  coefficients.v[0] = coefficients.v[2] = coefficients.v[4] = 16383;
  const prores_idct_kernel slow = prores_kernels::reference_idct_kernel(0, 0);
  block reference;
  slow(coefficients.v, reference.v, 13, matrix.v);
  prores_select_idct_kernel(0, 0)(coefficients.v, samples.v, 13, matrix.v);
  EXPECT_EQ(std::vector<std::int16_t>(samples.v, samples.v + 64),
            std::vector<std::int16_t>(reference.v, reference.v + 64));
  // Wrapping would turn column 0 negative.
  for (int row = 0; row < 8; ++row) EXPECT_EQ(samples.v[row * 8], 16383) << "row " << row;
}

}  // namespace
