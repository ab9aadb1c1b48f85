#include "oxel/system/byte_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

using oxel::system::bit_reader;
using oxel::system::byte_reader;

// 8 bytes: 01 02 03 04 05 06 07 08
const std::array<std::uint8_t, 8> counting{1, 2, 3, 4, 5, 6, 7, 8};

struct read_case {
  const char* label;
  std::size_t start;  // position before the read
  std::function<std::uint64_t(byte_reader&)> read;
  std::uint64_t expected;
  std::size_t end;  // position after the read
  bool failed;
};

void PrintTo(const read_case& c, std::ostream* os) { *os << c.label; }

class byte_reader_reads : public ::testing::TestWithParam<read_case> {};

TEST_P(byte_reader_reads, gives_value_position_and_error) {
  const read_case& c = GetParam();
  byte_reader r(counting.data(), counting.size());
  ASSERT_TRUE(r.seek(c.start));
  EXPECT_EQ(c.read(r), c.expected);
  EXPECT_EQ(r.position(), c.end);
  EXPECT_EQ(r.failed(), c.failed);
}

INSTANTIATE_TEST_SUITE_P(
    table, byte_reader_reads,
    ::testing::Values(
        read_case{"u8", 0, [](byte_reader& r) { return r.u8(); }, 0x01, 1, false},
        read_case{"u16_be", 0, [](byte_reader& r) { return r.u16_be(); }, 0x0102, 2, false},
        read_case{"u16_le", 0, [](byte_reader& r) { return r.u16_le(); }, 0x0201, 2, false},
        read_case{"u24_be", 1, [](byte_reader& r) { return r.u24_be(); }, 0x020304, 4, false},
        read_case{"u32_be", 4, [](byte_reader& r) { return r.u32_be(); }, 0x05060708, 8, false},
        read_case{"u32_le", 0, [](byte_reader& r) { return r.u32_le(); }, 0x04030201, 4, false},
        read_case{"u64_be", 0, [](byte_reader& r) { return r.u64_be(); }, 0x0102030405060708, 8, false},
        read_case{"u64_le", 0, [](byte_reader& r) { return r.u64_le(); }, 0x0807060504030201, 8, false},
        // One byte short: zero, at the end, failed.
        read_case{"u8_at_end", 8, [](byte_reader& r) { return r.u8(); }, 0, 8, true},
        read_case{"u16_be_short", 7, [](byte_reader& r) { return r.u16_be(); }, 0, 8, true},
        read_case{"u32_le_short", 5, [](byte_reader& r) { return r.u32_le(); }, 0, 8, true},
        read_case{"u64_be_short", 1, [](byte_reader& r) { return r.u64_be(); }, 0, 8, true},
        read_case{"skip_to_end", 3, [](byte_reader& r) { return r.skip(5) ? 1 : 0; }, 1, 8, false},
        read_case{"skip_past_end", 3, [](byte_reader& r) { return r.skip(6) ? 1 : 0; }, 0, 8, true},
        read_case{"seek_past_end", 0, [](byte_reader& r) { return r.seek(9) ? 1 : 0; }, 0, 8, true},
        read_case{"peek_moves_nothing", 2, [](byte_reader& r) { return r.peek_u8(); }, 3, 2, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(byte_reader, error_stays_after_a_failed_read) {
  byte_reader r(counting.data(), counting.size());
  EXPECT_EQ(r.u32_be(), 0x01020304u);
  EXPECT_EQ(r.u64_le(), 0u);  // four bytes short
  EXPECT_TRUE(r.failed());
  EXPECT_EQ(r.u8(), 0);  // nothing more, even though nothing was ever read past byte 4
  EXPECT_TRUE(r.seek(0));
  EXPECT_EQ(r.u8(), 1);
  EXPECT_TRUE(r.failed()) << "the error is sticky";
}

TEST(byte_reader, has_checks_without_failing_and_here_serves_the_fast_path) {
  byte_reader r(counting.data(), counting.size());
  r.skip(2);
  EXPECT_TRUE(r.has(6));
  EXPECT_FALSE(r.has(7));
  EXPECT_FALSE(r.failed());
  ASSERT_TRUE(r.has(3));
  EXPECT_EQ(r.here()[0], 3);
  EXPECT_EQ(r.here()[2], 5);
  EXPECT_EQ(r.remaining(), 6u);
}

TEST(byte_reader, copy_and_take_refuse_what_is_not_there) {
  byte_reader r(counting.data(), counting.size());
  std::array<std::uint8_t, 3> three{};
  EXPECT_TRUE(r.copy(three.data(), 3));
  EXPECT_EQ(three, (std::array<std::uint8_t, 3>{1, 2, 3}));
  const auto view = r.take(2);
  ASSERT_EQ(view.size(), 2u);
  EXPECT_EQ(view[0], 4);

  std::array<std::uint8_t, 4> four{9, 9, 9, 9};
  EXPECT_FALSE(r.copy(four.data(), 4));  // three left
  EXPECT_EQ(four, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_TRUE(r.take(1).empty());
  EXPECT_TRUE(r.failed());
}

TEST(byte_reader, empty_and_null_input_read_as_zero) {
  for (byte_reader r : {byte_reader(), byte_reader(nullptr, 100), byte_reader(std::string_view())}) {
    EXPECT_EQ(r.size(), 0u);
    EXPECT_TRUE(r.at_end());
    EXPECT_EQ(r.u32_le(), 0u);
    EXPECT_TRUE(r.failed());
  }
}

struct bits_case {
  const char* label;
  std::vector<unsigned> widths;  // read one after the other
  std::vector<std::uint64_t> expected;
  bool failed;
};

void PrintTo(const bits_case& c, std::ostream* os) { *os << c.label; }

class bit_reader_reads : public ::testing::TestWithParam<bits_case> {};

// Input 0xA5 0x3C = 1010 0101 0011 1100
TEST_P(bit_reader_reads, reads_most_significant_bit_first) {
  const bits_case& c = GetParam();
  const std::array<std::uint8_t, 2> bytes{0xA5, 0x3C};
  bit_reader r(bytes.data(), bytes.size());
  std::vector<std::uint64_t> got;
  for (unsigned width : c.widths) got.push_back(r.bits(width));
  EXPECT_EQ(got, c.expected);
  EXPECT_EQ(r.failed(), c.failed);
}

INSTANTIATE_TEST_SUITE_P(
    table, bit_reader_reads,
    ::testing::Values(bits_case{"single_bits", {1, 1, 1, 1}, {1, 0, 1, 0}, false},
                      bits_case{"across_bytes", {4, 8, 4}, {0xA, 0x53, 0xC}, false},
                      bits_case{"all_sixteen", {16}, {0xA53C}, false},
                      bits_case{"zero_width", {0, 3}, {0, 5}, false},
                      bits_case{"one_bit_short", {12, 5}, {0xA53, 0}, true},
                      bits_case{"after_failure_zero", {17, 1}, {0, 0}, true},
                      bits_case{"wider_than_64", {65}, {0}, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(bit_reader, reads_64_bits_and_aligns_to_bytes) {
  const std::array<std::uint8_t, 9> bytes{0xFF, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x80};
  bit_reader r(bytes.data(), bytes.size());
  EXPECT_EQ(r.bits(3), 7u);
  r.align();
  EXPECT_EQ(r.position_bits(), 8u);
  r.align();
  EXPECT_EQ(r.position_bits(), 8u);
  EXPECT_EQ(r.bits(64), 0x0102030405060780u);
  EXPECT_EQ(r.remaining_bits(), 0u);
  EXPECT_FALSE(r.failed());
  EXPECT_FALSE(r.skip_bits(1));
  EXPECT_TRUE(r.failed());
}

}  // namespace
