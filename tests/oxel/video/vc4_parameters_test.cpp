/*
 * Feeds parameter blocks to the decoder's static check and expects a yes or a no, without opening
 * a clip. One consistent block is the base: the table cases each spoil a fresh copy of it, and the
 * last test swaps its sizes for huge ones.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "oxel/video/vc4_media_file_decoder.h"

namespace oxel::video {
namespace {

using words = std::array<std::uint32_t, 44>;

// Two levels of a 1000 x 600 clip in 128-pixel blocks, 24-bit pixels.
words valid_block() {
  words w{};
  w[0] = 1;
  w[1] = 128;
  w[2] = 2;
  // Each size has one word per level, level 0 first: width from 3, height from 11, padded width
  // from 19, padded height from 27. Padded sides are whole blocks: 1000 becomes 8 x 128 = 1024 and
  // 600 becomes 5 x 128 = 640.
  w[3] = 1000, w[11] = 600, w[19] = 1024, w[27] = 640;
  w[4] = 500, w[12] = 300, w[20] = 512, w[28] = 384;
  w[35] = 1;
  w[36] = 24;
  // The stated bytes count the padded sides of both levels: 1966080 + 589824 = 2555904.
  w[38] = 1024 * 640 * 3 + 512 * 384 * 3;
  w[40] = 1;
  return w;
}

// Lays the words out low byte first. The size is passed apart from the buffer, so a test can claim
// one byte less than a block.
bool check(const words& w, std::size_t size = vc4_media_file_decoder::parameter_block_size) {
  std::vector<std::uint8_t> bytes;
  for (const std::uint32_t word : w)
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(word >> shift));
  return vc4_media_file_decoder::check_parameters(bytes.data(), size);
}

TEST(vc4_parameters, a_consistent_block_passes_and_each_broken_rule_fails) {
  EXPECT_TRUE(check(valid_block()));
  struct broken_case {
    const char* why;
    std::function<void(words&)> change;
  };
  const broken_case cases[] = {
      {"first word 0", [](words& w) { w[0] = 0; }},
      {"block size 64", [](words& w) { w[1] = 64, w[19] = 1024, w[27] = 640; }},
      {"odd block size", [](words& w) { w[1] = 129; }},
      {"9 levels", [](words& w) { w[2] = 9; }},
      {"no level", [](words& w) { w[2] = 0; }},
      {"padded width 1000 for blocks of 128", [](words& w) { w[19] = 1000; }},
      {"odd width", [](words& w) { w[4] = 501; }},
      {"height below the block size", [](words& w) { w[12] = 100; }},
      {"padded height below the height", [](words& w) { w[27] = 512; }},
      {"format 0", [](words& w) { w[35] = 0; }},
      {"negative format", [](words& w) { w[35] = 0x80000001u, w[36] = 0, w[38] = 0; }},
      {"bits per pixel of another format", [](words& w) { w[36] = 32; }},
      {"stated bytes one off", [](words& w) { w[38] += 1; }},
      {"stated bytes in the high word", [](words& w) { w[39] = 1; }},
      {"last checked word 0", [](words& w) { w[40] = 0; }},
  };
  for (const auto& c : cases) {
    words w = valid_block();
    c.change(w);
    EXPECT_FALSE(check(w)) << c.why;
  }
  EXPECT_FALSE(check(valid_block(), vc4_media_file_decoder::parameter_block_size - 1));
}

// Padded sides of 2^31 make 2^31 x 2^31 x 32 / 8 = 2^64 bytes, which wraps to
// 0 in 64 bits: a block stating 0 bytes would match without the side limit.
TEST(vc4_parameters, sides_whose_byte_count_would_wrap_are_refused) {
  words w = valid_block();
  w[2] = 1;
  w[3] = w[11] = w[19] = w[27] = 0x80000000u;
  w[35] = 8;
  w[36] = 32;
  w[38] = w[39] = 0;
  EXPECT_FALSE(check(w));
  // The largest accepted level still counts exactly.
  w[3] = w[11] = w[19] = w[27] = vc4_media_file_decoder::max_level_side;
  // This is 2^34, so the low word is 0 and the high word 4: the block matches only when both
  // halves are read as one number.
  const std::uint64_t bytes = std::uint64_t{65536} * 65536 * 4;
  w[38] = static_cast<std::uint32_t>(bytes);
  w[39] = static_cast<std::uint32_t>(bytes >> 32);
  EXPECT_TRUE(check(w));
}

}  // namespace
}  // namespace oxel::video
