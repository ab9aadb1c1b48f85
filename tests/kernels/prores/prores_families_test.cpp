// Output kernels of r408, v408, y408, y416, r4fl, v216 and w216: the vector
// kernels against their plain references, the numbers each format writes,
// the 4:2:2 fix-ups and the rounding mode around the float kernels.

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "kernels/prores/prores_families.h"

namespace {

using namespace prores_codes;

// Sample blocks in the order the kernels read them: four luma blocks, then chroma blocks
// alternating Cb and Cr. A 4:4:4 source fills all twelve.
struct alignas(16) macroblock {
  std::int16_t v[12 * 64] = {};
};

constexpr int stride = 272;        // room for the widest row (r4fl: 256 bytes) and an offset
constexpr int alpha_stride = 128;  // 16 float elements at 16 rows (or shifted rows)
constexpr std::uint8_t canary = 0x5A;

// Has no initializer, so a test must fill it or declare it with {} before its bytes are used.
struct alignas(16) alpha_plane {
  std::uint8_t bytes[alpha_stride * 16];
};

// 16 bytes are four floats, 8 bytes four 16-bit words. The 4-byte group also holds v216 and w216,
// where a pixel is one chroma word and one luma word.
int bytes_per_pixel(std::uint32_t format) {
  return format == r4fl ? 16 : (format == y416 || format == b64a ? 8 : 4);
}

// Runs a kernel into a canary-filled buffer and moves the result back to offset 0, so outputs of
// different offsets can be compared directly.
std::vector<std::uint8_t> run(prores_output_kernel kernel, const macroblock& mb, const alpha_plane& alpha, int rows,
                              int offset, int matrix_code = 1) {
  alignas(16) std::uint8_t out[16 + 17 * stride];
  std::fill(std::begin(out), std::end(out), canary);
  kernel(out + 16 + offset, mb.v, stride, rows, alpha.bytes, alpha_stride, matrix_code, 0);
  // Return the bytes as if written at offset 0, canaries included.
  std::vector<std::uint8_t> v(std::begin(out), std::end(out));
  // With offset 4, bytes 16 to 19 are dropped, byte 20 moves to index 16, and four canaries are
  // appended to restore the length.
  if (offset != 0) v.erase(v.begin() + 16, v.begin() + 16 + offset), v.resize(sizeof out, canary);
  return v;
}

// One set of arguments for the kernel selection; the tests use it to walk through what is offered.
struct combination {
  std::uint32_t format;
  int chroma_format, hshift, vshift;
  bool alpha;
};

// Every combination the selection offers.
std::vector<combination> all_combinations() {
  std::vector<combination> out;
  for (std::uint32_t f : {r408, v408, y408, y416, r4fl, v216, w216, argb32, bgra, r10k, r210, n302, b64a}) {
    for (int cf : {2, 3}) {
      for (int h = 0; h < 2; ++h) {
        for (int v = 0; v < 2; ++v) {
          for (bool a : {false, true}) {
            // Asks for 13 * 16 = 208 combinations and keeps those with a non-null unaligned
            // kernel.
            if (prores_select_family_kernels(f, cf, h, v, a).unaligned) out.push_back({f, cf, h, v, a});
          }
        }
      }
    }
  }
  return out;
}

TEST(prores_families, the_selection_offers_the_formats_shapes_and_alpha_cases) {
  // The expected sum is 32 + 12 + 4 + 6 + 3 = 57. A format or shape added to the selection changes
  // this number, and a new format must also join the list in all_combinations().
  const auto all = all_combinations();
  // r408 and y408 at four shapes, v408, y416 and r4fl at one, each from two
  // sources with and without alpha; v216 and w216 at one shape without alpha.
  // The RGB formats only from 4:4:4 at one shape, alpha for `32`, BGRA and b64a.
  EXPECT_EQ(all.size(), 2u * (2 * 4 * 2) + 3u * (2 * 2) + 2u * 2 + 3u * 2 + 3u);
  EXPECT_EQ(prores_select_family_kernels(bgra, 2, 0, 0, false).unaligned, nullptr);
  EXPECT_EQ(prores_select_family_kernels(argb32, 3, 0, 1, false).unaligned, nullptr);
  EXPECT_TRUE(prores_select_family_kernels(r10k, 3, 0, 0, false).streaming);
  EXPECT_EQ(prores_select_family_kernels(v408, 2, 0, 1, false).unaligned, nullptr);
  EXPECT_EQ(prores_select_family_kernels(y416, 3, 1, 1, true).unaligned, nullptr);
  EXPECT_EQ(prores_select_family_kernels(r4fl, 2, 1, 0, false).unaligned, nullptr);
  EXPECT_EQ(prores_select_family_kernels(w216, 2, 0, 1, false).unaligned, nullptr);
  EXPECT_EQ(prores_select_family_kernels(r408, 1, 0, 0, false).unaligned, nullptr);
  // The sixth argument, when true, gives no v216 kernel from a 4:4:4 source, while from 4:2:2 it
  // gives one that is not streaming.
  EXPECT_EQ(prores_select_family_kernels(v216, 3, 0, 0, false, true).unaligned, nullptr);
  EXPECT_TRUE(prores_select_family_kernels(v216, 2, 0, 0, false).streaming);
  EXPECT_FALSE(prores_select_family_kernels(v216, 2, 0, 0, false, true).streaming);
  EXPECT_TRUE(prores_select_family_kernels(y416, 2, 0, 0, false).streaming);
  EXPECT_TRUE(prores_select_family_kernels(r4fl, 3, 0, 0, true).streaming);
  EXPECT_FALSE(prores_select_family_kernels(w216, 3, 0, 0, false).streaming);
  EXPECT_FALSE(prores_select_family_kernels(r408, 3, 0, 0, false).streaming);
}

TEST(prores_families, vector_kernels_write_the_bytes_of_their_references) {
  // The seed differs from run to run, so it goes into the trace below; a failure can be repeated
  // only with that number.
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  // Wider than the range any of the formats keeps (v216 already saturates at -4096 and 4095), so
  // both clamps are hit often.
  std::uniform_int_distribution<int> sample(-16384, 16383);
  std::uniform_int_distribution<int> byte(0, 255);
  for (const combination& c : all_combinations()) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " format " << std::hex << c.format << std::dec << " source "
                                    << c.chroma_format << " shifts " << c.hshift << c.vshift << " alpha " << c.alpha);
    const prores_kernel_pair pair = prores_select_family_kernels(c.format, c.chroma_format, c.hshift, c.vshift, c.alpha);
    const prores_output_kernel reference =
        prores_kernels::reference_family_kernel(c.format, c.chroma_format, c.hshift, c.vshift, c.alpha);
    ASSERT_NE(reference, nullptr);
    ASSERT_NE(pair.aligned, nullptr);
    // Height of a block in output rows: 8, or 4 with vshift 1.
    const int bh = 8 >> c.vshift;
    // For example r4fl at full width has 16 * 16 = 256 bytes and r408 with hshift 1 has 8 * 4 =
    // 32.
    const int width_bytes = (16 >> c.hshift) * bytes_per_pixel(c.format);
    const int matrix_codes[] = {1, 6, 9, 0};
    int round = 0;
    // Covers no row at all, a single row, one row into the lower blocks (9 or 5) and the full
    // height. Every row count takes the next matrix code.
    for (int rows : {0, 1, bh + 1, 2 * bh}) {
      const int matrix_code = matrix_codes[round++];
      macroblock mb;
      for (auto& v : mb.v) v = static_cast<std::int16_t>(sample(random));
      alpha_plane alpha;
      for (auto& b : alpha.bytes) b = static_cast<std::uint8_t>(byte(random));
      // Replaces the random bytes, which read as floats could be NaN or huge.
      if (c.format == r4fl) {
        // Alpha values of the float format are floats of 0 .. 1.
        for (int i = 0; i < alpha_stride * 16 / 4; ++i) {
          const float f = static_cast<float>(byte(random)) / 255.0f;
          std::memcpy(alpha.bytes + 4 * i, &f, 4);
        }
      }
      const auto expected = run(reference, mb, alpha, rows, 0, matrix_code);
      EXPECT_EQ(run(pair.aligned, mb, alpha, rows, 0, matrix_code), expected) << "aligned, rows " << rows;
      // The unaligned kernel must also work on an aligned address, and at offsets 4 and 3. Offset
      // 3 is no multiple of even a 16-bit word. All are compared with the one result at offset 0,
      // which run() makes possible.
      EXPECT_EQ(run(pair.unaligned, mb, alpha, rows, 0, matrix_code), expected) << "unaligned, rows " << rows;
      EXPECT_EQ(run(pair.unaligned, mb, alpha, rows, 4, matrix_code), expected)
          << "unaligned at offset 4, rows " << rows;
      EXPECT_EQ(run(pair.unaligned, mb, alpha, rows, 3, matrix_code), expected)
          << "unaligned at offset 3, rows " << rows;
      // Only the macroblock's bytes of the written rows change.
      for (int y = 0; y < 17; ++y) {
        // Rows from the requested count on, including the spare 17th, have no written bytes. The
        // check reads the reference's output, and it holds for the vector kernels through the
        // equality above.
        const int written = y < rows ? width_bytes : 0;
        for (int x = written; x < stride; ++x) {
          ASSERT_EQ(expected[16 + y * stride + x], canary) << "row " << y << " byte " << x << " rows " << rows;
        }
      }
    }
  }
}

// A flat macroblock of one sample, through the vector kernel of a 4:4:4 source.
std::vector<std::uint8_t> flat(std::uint32_t format, int s, bool alpha = false, std::uint8_t alpha_byte = 0) {
  macroblock mb;
  for (auto& v : mb.v) v = static_cast<std::int16_t>(s);
  alpha_plane plane;
  std::fill(std::begin(plane.bytes), std::end(plane.bytes), alpha_byte);
  const auto out = run(prores_select_family_kernels(format, 3, 0, 0, alpha).aligned, mb, plane, 1, 0);
  return {out.begin() + 16, out.begin() + 16 + bytes_per_pixel(format)};
}

// Writes every word low byte first, so 0xFEC0 becomes C0 FE. Words must lie in 0 to 65535.
std::vector<std::uint8_t> le16(std::initializer_list<int> words) {
  std::vector<std::uint8_t> v;
  for (int w : words) v.push_back(static_cast<std::uint8_t>(w & 0xFF)), v.push_back(static_cast<std::uint8_t>(w >> 8));
  return v;
}

TEST(prores_families, formats_write_their_codes) {
  struct byte_case {
    std::uint32_t format;
    int sample;
    std::vector<std::uint8_t> pixel;
  };
  // r408 writes alpha, luma + 112, then chroma + 128, clamped to 0 to 255. v408 adds 128 to all
  // three, holds them to 1 to 254 and puts alpha last. y416 and v216 write 32768 + 8 * sample, so
  // 1 gives 32776 and -3584 gives 0x1000. w216 writes (sample + 512) * 64 with the ten-bit code
  // held to 4 to 1019, so -509 would be 3 and becomes 4, which is 0x0100.
  const byte_case cases[] = {
      {r408, 0, {255, 112, 128, 128}},     {r408, -128, {255, 0, 0, 0}},    {r408, -500, {255, 0, 0, 0}},
      {r408, 127, {255, 239, 255, 255}},   {v408, -200, {1, 1, 1, 235}},    {v408, 200, {254, 254, 254, 235}},
      {v408, 0, {128, 128, 128, 235}},     {y408, 0, {255, 128, 128, 128}}, {y408, 127, {255, 255, 255, 255}},
      {y408, 200, {255, 255, 255, 255}},   {y408, -300, {255, 0, 0, 0}},
      {y416, 0, le16({65535, 32768, 32768, 32768})},   {y416, 1, le16({65535, 32776, 32776, 32776})},
      {y416, 4095, le16({65535, 65528, 65528, 65528})}, {y416, 5000, le16({65535, 65528, 65528, 65528})},
      {y416, -5000, le16({65535, 0, 0, 0})},
      {v216, -4096, le16({0x0000, 0x0000})},   {v216, 4095, le16({0xFFF8, 0xFFF8})},
      {v216, 5000, le16({0xFFF8, 0xFFF8})},    {v216, -3584, le16({0x1000, 0x1000})},
      {v216, 3424, le16({0xEB00, 0xEB00})},    {v216, 0, le16({0x8000, 0x8000})},
      {w216, -512, le16({0x0100, 0x0100})},    {w216, 511, le16({0xFEC0, 0xFEC0})},
      {w216, -448, le16({0x1000, 0x1000})},    {w216, 428, le16({0xEB00, 0xEB00})},
      {w216, 448, le16({0xF000, 0xF000})},     {w216, -509, le16({0x0100, 0x0100})},
  };
  for (const auto& c : cases) EXPECT_EQ(flat(c.format, c.sample), c.pixel) << std::hex << c.format << std::dec << " " << c.sample;
  // Alpha bytes pass unchanged, also 0 and 255 in v408.
  EXPECT_EQ(flat(v408, 0, true, 0)[3], 0);
  // The clamp to 1 to 254 applies to the colour bytes only. Without an alpha plane this byte is
  // 235 instead.
  EXPECT_EQ(flat(v408, 0, true, 255)[3], 255);
  EXPECT_EQ(flat(r408, 0, true, 7)[0], 7);

  struct float_case {
    int sample;
    float luma, chroma;
  };
  // Luma is (sample + 3584) * k and chroma (sample + 4096) * k, with the sample first held to
  // -4096 to 4064. So 5000 gives the same as 4064, where chroma is 8160 * k = 1, and -4096 gives a
  // negative luma of -512 * k.
  const float k = prores_kernels::r4fl_k;
  const float_case floats[] = {{0, 3584 * k, 4096 * k}, {-4096, -512 * k, 0.0f}, {-9000, -512 * k, 0.0f},
                               {4064, 7648 * k, 1.0f},  {5000, 7648 * k, 1.0f}};
  for (const auto& c : floats) {
    const auto px = flat(r4fl, c.sample);
    float v[4];
    // Copying avoids reading floats through a byte pointer. The order is alpha, luma, Cb, Cr.
    std::memcpy(v, px.data(), 16);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], c.luma) << c.sample;
    EXPECT_EQ(v[2], c.chroma) << c.sample;
    EXPECT_EQ(v[3], c.chroma) << c.sample;
  }
  // k is 1 / 8160, so neutral chroma is 4096 / 8160, slightly above one half.
  EXPECT_NEAR(4096 * k, 0.5019608f, 1e-7);
}

// A macroblock of one luma, Cb and Cr sample through the vector kernel of a
// 4:4:4 source; the first pixel's bytes.
std::vector<std::uint8_t> rgb_pixel(std::uint32_t format, int luma, int cb, int cr, int matrix_code,
                                    const alpha_plane* alpha = nullptr) {
  macroblock mb;
  for (int i = 0; i < 4 * 64; ++i) mb.v[i] = static_cast<std::int16_t>(luma);
  for (int pair = 0; pair < 4; ++pair) {
    for (int i = 0; i < 64; ++i) {
      // Chroma pair p lies in blocks 4 + 2p (Cb) and 5 + 2p (Cr); all four pairs get the same
      // values.
      mb.v[(4 + 2 * pair) * 64 + i] = static_cast<std::int16_t>(cb);
      mb.v[(5 + 2 * pair) * 64 + i] = static_cast<std::int16_t>(cr);
    }
  }
  static const alpha_plane none{};
  const auto out = run(prores_select_family_kernels(format, 3, 0, 0, alpha != nullptr).aligned, mb,
                       alpha ? *alpha : none, 1, 0, matrix_code);
  return {out.begin() + 16, out.begin() + 16 + bytes_per_pixel(format)};
}

TEST(prores_families, rgb_formats_convert_colour_and_pack_their_words) {
  using bytes = std::vector<std::uint8_t>;
  // Neutral chroma: black, white and luma 0; halfway values go to the even integer.
  EXPECT_EQ(rgb_pixel(argb32, -3584, 0, 0, 1), (bytes{255, 0, 0, 0}));
  // Luma runs from -3584 (black) to 3424 (white), a span of 7008.
  EXPECT_EQ(rgb_pixel(bgra, 3424, 0, 0, 1), (bytes{255, 255, 255, 255}));
  EXPECT_EQ(rgb_pixel(argb32, -4096, 0, 0, 1), (bytes{255, 0, 0, 0}));
  // Samples above white clamp to the top code, as -4096, below black, clamps to 0.
  EXPECT_EQ(rgb_pixel(argb32, 4088, 0, 0, 1), (bytes{255, 255, 255, 255}));
  // (-2416 + 3584) / 7008 is 1/6, and 255 / 6 = 42.5 goes to the even 42. The next two are 127.5,
  // which goes up to 128, and 212.5, which goes down to 212.
  EXPECT_EQ(rgb_pixel(argb32, -2416, 0, 0, 1)[1], 42);
  EXPECT_EQ(rgb_pixel(argb32, -80, 0, 0, 1)[1], 128);
  EXPECT_EQ(rgb_pixel(argb32, 2256, 0, 0, 1)[1], 212);
  // Luma 0 is 3584 / 7008 * 1023 = 523.2, so each component is 523. r10k packs the three values
  // from the top bit down and leaves the two lowest bits 0; r210 leaves the two highest bits 0.
  // n302 has the r10k bytes in reverse order.
  EXPECT_EQ(rgb_pixel(r10k, 0, 0, 0, 1), (bytes{0x82, 0xE0, 0xB8, 0x2C}));
  EXPECT_EQ(rgb_pixel(r210, 0, 0, 0, 1), (bytes{0x20, 0xB8, 0x2E, 0x0B}));
  EXPECT_EQ(rgb_pixel(n302, 0, 0, 0, 1), (bytes{0x2C, 0xB8, 0xE0, 0x82}));
  // 3584 / 7008 * 65535 rounds to 33516, which is 0x82EC, stored high byte first after the opaque
  // alpha word.
  EXPECT_EQ(rgb_pixel(b64a, 0, 0, 0, 1), (bytes{0xFF, 0xFF, 0x82, 0xEC, 0x82, 0xEC, 0x82, 0xEC}));
  // White shows the unused bits: the last byte ends in two zeros here, and in r210 the first byte
  // starts with them.
  EXPECT_EQ(rgb_pixel(r10k, 3424, 0, 0, 6), (bytes{0xFF, 0xFF, 0xFF, 0xFC}));
  EXPECT_EQ(rgb_pixel(r210, 3424, 0, 0, 6), (bytes{0x3F, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(rgb_pixel(b64a, -3584, 0, 0, 9), (bytes{0xFF, 0xFF, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(rgb_pixel(r10k, -2416, 0, 0, 1)[0], 170 >> 2);  // 170.5 goes to 170
  EXPECT_EQ(rgb_pixel(b64a, -80, 0, 0, 1)[2], 0x80);         // 32767.5 goes to 32768
  EXPECT_EQ(rgb_pixel(b64a, -80, 0, 0, 1)[3], 0x00);
  // The colour matrices.
  EXPECT_EQ(rgb_pixel(argb32, -2096, -824, 3584, 1), (bytes{255, 255, 0, 0}));
  EXPECT_EQ(rgb_pixel(argb32, -2096, -824, 3584, 9), (bytes{255, 242, 0, 0}));
  EXPECT_EQ(rgb_pixel(argb32, -2096, -824, 3584, 6), (bytes{255, 233, 0, 2}));
  // Code 0 gives the same pixel as code 6.
  EXPECT_EQ(rgb_pixel(argb32, -2096, -824, 3584, 0), (bytes{255, 233, 0, 2}));
  // The same colour as the first matrix case with the byte order turned round: blue, green, red,
  // alpha.
  EXPECT_EQ(rgb_pixel(bgra, -2096, -824, 3584, 1), (bytes{0, 0, 255, 255}));
  // Red is 0.7874 * 1023, rounded to 806 = 0x326. Its upper eight bits fill the first byte (0xC9)
  // and its lower two start the second (0x80).
  EXPECT_EQ(rgb_pixel(r10k, -3584, 0, 3584, 1), (bytes{0xC9, 0x80, 0x00, 0x00}));
  EXPECT_EQ(rgb_pixel(r10k, -3584, 0, 3584, 6)[0], 717 >> 2);
  // (217, 1023, 74) with BT.709 and (306, 1023, 117) with BT.601.
  EXPECT_EQ(rgb_pixel(r210, 3424, -3584, -3584, 1),
            (bytes{static_cast<std::uint8_t>(217 >> 4), static_cast<std::uint8_t>((217 & 15) << 4 | 1023 >> 6),
                   static_cast<std::uint8_t>((1023 & 63) << 2 | 74 >> 8), static_cast<std::uint8_t>(74 & 255)}));
  EXPECT_EQ(rgb_pixel(r210, 3424, -3584, -3584, 6),
            (bytes{static_cast<std::uint8_t>(306 >> 4), static_cast<std::uint8_t>((306 & 15) << 4 | 1023 >> 6),
                   static_cast<std::uint8_t>((1023 & 63) << 2 | 117 >> 8), static_cast<std::uint8_t>(117 & 255)}));
  // Alpha passes unchanged: b64a 0x1234 as the bytes 12 34, `32` and BGRA bytes as they are.
  alpha_plane alpha{};
  // Each pair of bytes is the word 0x1234 with its low byte first. b64a swaps it to high byte
  // first, while the 8-bit formats take single bytes, so their first pixel gets 0x34.
  for (int i = 0; i < alpha_stride * 16; i += 2) alpha.bytes[i] = 0x34, alpha.bytes[i + 1] = 0x12;
  EXPECT_EQ(rgb_pixel(b64a, 0, 0, 0, 1, &alpha)[0], 0x12);
  EXPECT_EQ(rgb_pixel(b64a, 0, 0, 0, 1, &alpha)[1], 0x34);
  EXPECT_EQ(rgb_pixel(argb32, 0, 0, 0, 1, &alpha)[0], 0x34);
  EXPECT_EQ(rgb_pixel(bgra, 0, 0, 0, 1, &alpha)[3], 0x34);
  // The single-precision gains.
  const auto k10 = prores_kernels::gains_for(1, 1023);
  EXPECT_FLOAT_EQ(k10.y, 0.14597602f);
  EXPECT_FLOAT_EQ(k10.r, 0.22475173f);
  EXPECT_FLOAT_EQ(prores_kernels::gains_for(6, 65535).gr, -6.5291462f);
  EXPECT_FLOAT_EQ(prores_kernels::gains_for(9, 255).b, 0.0669303834f);
}

TEST(prores_families, shapes_take_their_chroma_pairs_and_alpha_cells) {
  // 4:4:4 with four constant chroma pairs: top-right shows pair 2, bottom-left pair 1.
  macroblock mb;
  // Cb and Cr get opposite signs, so a swap of the two shows up as well as a wrong pair.
  for (int pair = 0; pair < 4; ++pair) {
    for (int i = 0; i < 64; ++i) {
      mb.v[(4 + 2 * pair) * 64 + i] = static_cast<std::int16_t>(10 * pair);
      mb.v[(5 + 2 * pair) * 64 + i] = static_cast<std::int16_t>(-10 * pair);
    }
  }
  alpha_plane alpha;
  // The value is column + 3 * row, at most 127 + 45 = 172, so it fits a byte without wrapping and
  // tells neighbouring cells apart.
  for (int i = 0; i < alpha_stride * 16; ++i) alpha.bytes[i] = static_cast<std::uint8_t>(i % alpha_stride + 3 * (i / alpha_stride));
  for (std::uint32_t f : {r408, y408}) {
    const auto out = run(prores_select_family_kernels(f, 3, 0, 0, false).aligned, mb, alpha, 16, 0);
    // Row 0, pixel 12, byte 2 is Cb in the right upper 8 x 8 block. The pairs run down the left
    // half before the right one, hence pair 2 here and pair 1 in row 12, pixel 3.
    EXPECT_EQ(out[16 + 0 * stride + 4 * 12 + 2], 128 + 20);  // top-right: pair 2
    EXPECT_EQ(out[16 + 12 * stride + 4 * 3 + 2], 128 + 10);  // bottom-left: pair 1
    EXPECT_EQ(out[16 + 12 * stride + 4 * 3 + 3], 128 - 10);
  }
  // 4:2:2 at shifts (1, 1): 8 x 8 pixels, pairs share chroma, rows 4-7 from blocks 6 and 7;
  // alpha from plane row 2y, column 2x.
  macroblock small;
  // At this shape a block is 4 x 4, so blocks start every 16 samples. Block 4 is the upper Cb
  // block and block 6 the lower one.
  for (int i = 0; i < 16; ++i) {
    small.v[4 * 16 + i] = static_cast<std::int16_t>(i);
    small.v[6 * 16 + i] = static_cast<std::int16_t>(50 + i);
  }
  const auto out = run(prores_select_family_kernels(y408, 2, 1, 1, true).aligned, small, alpha, 8, 0);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const std::uint8_t* px = &out[16 + y * stride + 4 * x];
      // For x = 5, y = 6 the sample is 50 + 2 * 4 + 2 = 60 and the code 188.
      const int expected_cb = (y < 4 ? 0 : 50) + (y % 4) * 4 + x / 2 + 128;
      EXPECT_EQ(px[2], expected_cb) << x << "," << y;
      // For x = 5, y = 6 this reads plane row 12, column 10, whose value is 10 + 36 = 46.
      EXPECT_EQ(px[0], alpha.bytes[2 * y * alpha_stride + 2 * x]) << x << "," << y;
    }
  }
}

TEST(prores_families, y416_fixup_averages_across_macroblock_borders) {
  // Rows of 1920 and 1912 pixels with chroma codes counting up pixel by pixel.
  for (int width : {1920, 1912}) {
    // Rounds up to whole macroblocks, so both widths give 120 and a row of 15360 bytes. With 1912
    // the picture ends in the middle of the last one.
    const int mbs = (width + 15) / 16;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(mbs) * 128);
    for (int x = 0; x < mbs * 16; ++x) {
      // Both ramps must stay below 65536 for le16; the largest value is 20 * 1919 = 38380.
      const auto words = le16({0xFFFF, 100, 10 * x, 20 * x});
      std::memcpy(&row[8 * x], words.data(), 8);
    }
    const std::vector<std::uint8_t> before = row;
    // The fix-up works in place, so the copy has to be taken before this call.
    prores_y416_chroma_fixup(row.data(), static_cast<int>(row.size()), width, 1);
    // Reads the little-endian Cb word at byte 4 of the pixel (Cr is at byte 6). The row is
    // captured by reference, so the values are those after the fix-up.
    const auto cb = [&](int x) { return row[8 * x + 4] | (row[8 * x + 5] << 8); };
    const auto cr = [&](int x) { return row[8 * x + 6] | (row[8 * x + 7] << 8); };
    EXPECT_EQ(cb(15), (10 * 14 + 10 * 16 + 1) >> 1);
    EXPECT_EQ(cr(31), (20 * 30 + 20 * 32 + 1) >> 1);
    if (width == 1920) {
      // The last pixel of the row has no right neighbour to average with, so it takes the chroma
      // of pixel 1918.
      EXPECT_EQ(cb(1919), cb(1918));
      EXPECT_EQ(cr(1919), cr(1918));
    } else {
      // The last picture pixel lies inside the last macroblock: untouched.
      EXPECT_EQ(cb(1911), 10 * 1911);
      EXPECT_EQ(cb(1919), 10 * 1919);
    }
    // Luma and alpha never change.
    for (int x = 0; x < mbs * 16; ++x) ASSERT_EQ(std::memcmp(&row[8 * x], &before[8 * x], 4), 0);
  }
}

TEST(prores_families, y416_kernel_averages_the_odd_pixels_of_422_rows) {
  macroblock mb;
  // Gives the samples 0, 3, 6 up to 21, one for every two output pixels.
  for (int k = 0; k < 8; ++k) mb.v[4 * 64 + k] = static_cast<std::int16_t>(k * 3);  // Cb of row 0
  alpha_plane alpha{};
  const auto out = run(prores_select_family_kernels(y416, 2, 0, 0, false).aligned, mb, alpha, 1, 0);
  const auto cb = [&](int x) { return out[16 + 8 * x + 4] | (out[16 + 8 * x + 5] << 8); };
  // Even pixel 4 takes sample 2 directly: 32768 + 48 = 32816.
  EXPECT_EQ(cb(4), 32768 + 8 * 6);
  // Pixel 5 lies between samples 2 and 3: (32816 + 32840 + 1) >> 1 = 32828.
  EXPECT_EQ(cb(5), (32768 + 8 * 6 + 32768 + 8 * 9 + 1) >> 1);
  // The right neighbour of pixel 15 belongs to the next macroblock, which a kernel does not
  // receive, so it repeats sample 7 here.
  EXPECT_EQ(cb(15), 32768 + 8 * 21);  // its left neighbour's until the fix-up
}

TEST(prores_families, r4fl_fixup_averages_pixel_15_with_the_next_macroblock) {
  // The row holds two macroblocks either way. Width 16 ends the picture at pixel 15, so nothing
  // may change; width 17 brings in pixel 16 as a right neighbour.
  for (int width : {16, 17}) {
    std::vector<float> row(32 * 4);
    for (int x = 0; x < 32; ++x) {
      row[4 * x] = 1.0f;
      row[4 * x + 1] = 0.25f;
      // Divisors that are powers of two keep these values and their averages exact in a float, so
      // the checks can compare for equality.
      row[4 * x + 2] = static_cast<float>(x) / 64.0f;
      row[4 * x + 3] = static_cast<float>(x) / 32.0f;
    }
    const std::vector<float> before = row;
    prores_r4fl_chroma_fixup(reinterpret_cast<std::uint8_t*>(row.data()), 512, width, 1);
    if (width == 16) {
      EXPECT_EQ(row, before);
    } else {
      EXPECT_EQ(row[4 * 15 + 2], (14.0f / 64 + 16.0f / 64) * 0.5f);
      EXPECT_EQ(row[4 * 15 + 3], (14.0f / 32 + 16.0f / 32) * 0.5f);
      // Pixel 31 lies beyond the picture and has no macroblock after it, so it keeps its value.
      EXPECT_EQ(row[4 * 31 + 2], before[4 * 31 + 2]);
    }
  }
}

TEST(prores_families, float_kernels_round_to_nearest_and_restore_the_callers_mode) {
  std::mt19937 random(99);
  // Reaches past -4096 and 4064, so the clamped samples of r4fl are part of the comparison.
  std::uniform_int_distribution<int> sample(-5000, 5000);
  macroblock mb;
  for (auto& v : mb.v) v = static_cast<std::int16_t>(sample(random));
  alpha_plane alpha{};
  struct float_case {
    std::uint32_t format;
    int chroma_format;
  };
  for (const float_case fc : {float_case{r4fl, 2}, float_case{r4fl, 3}, float_case{bgra, 3}, float_case{b64a, 3}}) {
    const int cf = fc.chroma_format;
    const auto pair = prores_select_family_kernels(fc.format, cf, 0, 0, false);
    // Taken in the mode the test starts with, as the result the later runs must reproduce.
    const auto expected = run(pair.aligned, mb, alpha, 16, 0);
    const unsigned saved = _MM_GET_ROUNDING_MODE();
    // The mode is state of the thread, so the kernels below inherit it. One that did not set its
    // own would truncate: 42.9 would become 42 instead of 43.
    _MM_SET_ROUNDING_MODE(_MM_ROUND_TOWARD_ZERO);
    const auto toward_zero = run(pair.aligned, mb, alpha, 16, 0);
    const auto reference = run(prores_kernels::reference_family_kernel(fc.format, cf, 0, 0, false), mb, alpha, 16, 0);
    std::vector<std::uint8_t> fixed(512, 0);
    // Only the effect on the rounding mode matters here, not the zeroed row. Width 17 makes the
    // fix-up reach the average for pixel 15.
    prores_r4fl_chroma_fixup(fixed.data(), 512, 17, 1);
    // Read after the kernels and the fix-up have run and before the old mode is put back, since
    // restoring first would hide a changed mode.
    const unsigned after = _MM_GET_ROUNDING_MODE();
    // Restored before the checks, so the comparisons and later tests run in the mode the test
    // found.
    _MM_SET_ROUNDING_MODE(saved);
    EXPECT_EQ(after, static_cast<unsigned>(_MM_ROUND_TOWARD_ZERO));
    EXPECT_EQ(toward_zero, expected);
    EXPECT_EQ(reference, expected);
  }
}

}  // namespace

#include "kernels/prores/prores_packers.h"

namespace {

// The vector RGB packers against the plain ones on random v216 rows, at
// widths around the four-pixel steps, with and without alpha, every matrix.
TEST(prores_packers, vector_packers_write_the_bytes_of_their_references) {
  // A new seed every run; the failure message below prints it so the case can be repeated.
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> word(0, 65535);
  constexpr int max_width = 48;
  constexpr int rows = 3;
  constexpr int intermediate_row_bytes = 3 * 64;  // three macroblocks of v216
  // The widest row is 48 pixels of 8 bytes in b64a, which leaves 16 bytes of canary after it.
  constexpr int out_stride = 8 * max_width + 16;
  std::vector<std::uint8_t> intermediate(intermediate_row_bytes * rows);
  // 128 bytes a row, enough for 48 alpha values of 16 bits. The packers get this pitch as their
  // alpha stride.
  alignas(16) std::uint8_t alpha[2 * 64 * rows];
  for (auto& b : intermediate) b = static_cast<std::uint8_t>(word(random));
  for (auto& b : alpha) b = static_cast<std::uint8_t>(word(random));
  for (std::uint32_t f : {argb32, bgra, r10k, r210, n302, b64a}) {
    for (bool with_alpha : {false, true}) {
      // These three formats spend 30 of their 32 bits on colour and have no alpha variant to
      // compare.
      if (with_alpha && (f == r10k || f == r210 || f == n302)) continue;
      const prores_rgb_packer vector = prores_select_rgb_packer(f, with_alpha);
      // The third argument set to true asks for the plain packer.
      const prores_rgb_packer reference = prores_select_rgb_packer(f, with_alpha, true);
      ASSERT_NE(vector, nullptr);
      // Widths below 4 never fill a step, while 5, 7, 9, 17 and 33 leave one or three pixels after
      // the full steps.
      for (int width : {1, 2, 4, 5, 7, 8, 9, 16, 17, 33, 48}) {
        for (int matrix : {1, 6, 9}) {
          std::vector<std::uint8_t> a(out_stride * rows + 16, canary);
          std::vector<std::uint8_t> b(out_stride * rows + 16, canary);
          // The start at byte 3 leaves the output unaligned. The 16 extra bytes of the buffer make
          // room for this shift.
          vector(intermediate.data(), intermediate_row_bytes, with_alpha ? alpha : nullptr, 128, a.data() + 3,
                 out_stride, width, rows, matrix);
          reference(intermediate.data(), intermediate_row_bytes, with_alpha ? alpha : nullptr, 128, b.data() + 3,
                    out_stride, width, rows, matrix);
          // Compares whole buffers, so the three bytes in front and the gaps between rows must
          // match too.
          ASSERT_EQ(a, b) << "seed " << seed << " format " << std::hex << f << std::dec << " width " << width
                          << " matrix " << matrix << " alpha " << with_alpha;
          // Exactly `width` pixels a row: over another canary the same bytes
          // are written and the rest stays.
          std::vector<std::uint8_t> c(out_stride * rows + 16, 0xA5);
          // Packs the same input over a different fill. A written byte that happens to equal one
          // canary cannot equal the other, so pixels that were skipped show up as a difference.
          vector(intermediate.data(), intermediate_row_bytes, with_alpha ? alpha : nullptr, 128, c.data() + 3,
                 out_stride, width, rows, matrix);
          const int bytes = (f == b64a ? 8 : 4) * width;
          for (int y = 0; y < rows; ++y) {
            const std::size_t row = 3 + static_cast<std::size_t>(y) * out_stride;
            ASSERT_TRUE(std::equal(a.begin() + row, a.begin() + row + bytes, c.begin() + row)) << width;
            // The first byte after the row must still hold its canary, here and in the second
            // buffer, so not even one byte of a further pixel may be written.
            ASSERT_EQ(a[row + bytes], canary) << width;
            ASSERT_EQ(c[row + bytes], 0xA5) << width;
          }
        }
      }
    }
  }
  // A format that is not RGB has no packer here, and null says so.
  EXPECT_EQ(prores_select_rgb_packer(prores_codes::v216, false), nullptr);
  EXPECT_EQ(prores_select_rgb_packer(0x6c333032, false), nullptr);  // l302 has none
}

// The shuffled v210 packing against the plain one on random w216 rows, at
// widths around the six-pixel groups: the same groups, the last one filled
// past the width, nothing after a row's groups.
TEST(prores_packers, vector_v210_packing_writes_the_groups_of_the_plain_one) {
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> word(0, 255);
  constexpr int max_width = 50;
  constexpr int rows = 3;
  constexpr int intermediate_row_bytes = 4 * max_width + 8;
  // 50 pixels need (50 + 5) / 6 = 9 groups of 16 bytes; one more group's space stays as canary.
  constexpr int out_stride = 16 * 9 + 16;
  std::vector<std::uint8_t> intermediate(intermediate_row_bytes * rows);
  for (auto& b : intermediate) b = static_cast<std::uint8_t>(word(random));
  // Most widths sit just below, at or just above a multiple of six, so the last group holds
  // anything from one pixel to all six.
  for (int width : {1, 5, 6, 7, 11, 12, 13, 35, 36, 47, 50}) {
    std::vector<std::uint8_t> a(out_stride * rows + 16, canary);
    std::vector<std::uint8_t> b(out_stride * rows + 16, canary);
    // Both the source, from byte 1, and the output, from byte 3, are unaligned. The second call
    // adds true to choose the plain packing.
    prores_pack_v210(intermediate.data() + 1, intermediate_row_bytes, a.data() + 3, out_stride, width, rows);
    prores_pack_v210(intermediate.data() + 1, intermediate_row_bytes, b.data() + 3, out_stride, width, rows, true);
    ASSERT_EQ(a, b) << "seed " << seed << " width " << width;
    // Counts whole groups: width 6 gives 16 bytes and width 7 already 32.
    const int bytes = (width + 5) / 6 * 16;
    for (int y = 0; y < rows; ++y) {
      const std::size_t row = 3 + static_cast<std::size_t>(y) * out_stride;
      // Fails if every byte of the row's groups is still the canary. Equality alone would also
      // pass if neither packing wrote anything.
      ASSERT_NE(std::count(a.begin() + row, a.begin() + row + bytes, canary), bytes) << width;
      ASSERT_EQ(a[row + bytes], canary) << width;
    }
  }
}

}  // namespace
