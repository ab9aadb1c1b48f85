/*
 * Checks that widen_to_four_bytes spreads packed 3-byte pixels to 4 bytes within the same memory,
 * adds 255 as the fourth byte and writes nothing past the result.
 */
#include "oxel/gl/pixel_widening.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/oxel/gl/texture_test_support.h"

namespace oxel::gl {
namespace {

// Counts around the 16-pixel blocks: none, a tail alone, whole blocks,
// blocks and a tail, and a long row.
TEST(pixel_widening, every_pixel_keeps_its_bytes_in_order_with_an_opaque_fourth) {
  for (const std::size_t count : {0u, 1u, 2u, 5u, 15u, 16u, 17u, 32u, 47u, 1921u}) {
    SCOPED_TRACE(testing::Message() << count << " pixels");
    const auto source = test::random_bytes(3 * count, static_cast<unsigned>(count) + 11);
    // The last 4 bytes are a guard. For 5 pixels, 15 bytes go in, 20 come out and bytes 20 to 23
    // must stay 0xab.
    std::vector<std::uint8_t> memory(4 * count + 4, 0xab);
    std::copy(source.begin(), source.end(), memory.begin());
    widen_to_four_bytes(memory.data(), count);
    int failures = 0;
    // Stops after about five failures, so a broken long row does not flood the output.
    for (std::size_t i = 0; i < count && failures < 5; ++i)
      for (std::size_t c = 0; c < 4; ++c) {
        const int want = c < 3 ? source[3 * i + c] : 255;
        if (memory[4 * i + c] != want) {
          ADD_FAILURE() << "pixel " << i << " byte " << c << ": " << int{memory[4 * i + c]} << " instead of " << want;
          ++failures;
        }
      }
    for (std::size_t b = 4 * count; b < memory.size(); ++b) EXPECT_EQ(memory[b], 0xab) << "byte " << b;
  }
}

}  // namespace
}  // namespace oxel::gl
