/*
 * Checks bit_field on 32-bit and 8-bit storage: bits set and cleared one at a time, the top bit,
 * and indexes outside the type. The tests with invalid indexes open a log_capture and an
 * expect_assertions first, then compare both the logged errors and the stored bits, which must
 * stay as they were.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "oxel/bit_field.h"
#include "oxel/log_level.h"
#include "tests/support/log_capture.h"
#include "tests/support/expect_assertions.h"

namespace oxel {
namespace {

constexpr const char* index_assertion = "bit < (int)sizeof( type ) * 8";

TEST(bit_field, each_bit_is_set_and_cleared_alone) {
  for (int bit = 0; bit < 32; ++bit) {
    bit_field<std::uint32_t> field;
    field.set_bit_value(bit, true);
    EXPECT_EQ(field.get_bits(), std::uint32_t{1} << bit);
    for (int other = 0; other < 32; ++other) EXPECT_EQ(field.get_bit_value(other), other == bit);
    field.set_bit_value(bit, false);
    EXPECT_EQ(field.get_bits(), 0u);
  }
}

TEST(bit_field, top_bit_reads_and_clearing_keeps_the_others) {
  bit_field<std::uint32_t> field(0xFFFFFFFFu);
  EXPECT_TRUE(field.get_bit_value(31));
  field.set_bit_value(31, false);
  EXPECT_EQ(field.get_bits(), 0x7FFFFFFFu);
  EXPECT_FALSE(field.get_bit_value(31));
}

TEST(bit_field, index_outside_the_field_is_reported_and_changes_nothing) {
  test::log_capture capture;
  oxel::test::expect_assertions expected_assertions;
  bit_field<std::uint32_t> field(0xFFFFFFFFu);
  field.set_bit_value(32, false);
  EXPECT_EQ(field.get_bits(), 0xFFFFFFFFu);
  EXPECT_FALSE(field.get_bit_value(32));
  EXPECT_EQ(capture.count(ERROR, "bit_field::set_bit_value : invalid bit index"), 1);
  EXPECT_EQ(capture.count(ERROR, "bit_field::get_bit_value : invalid bit index"), 1);
  // One match comes from the setter and one from the getter: both log the same index condition.
  EXPECT_EQ(capture.count(ERROR, index_assertion), 2);

  field.set_bit_value(-1, false);
  EXPECT_FALSE(field.get_bit_value(-1));
  EXPECT_EQ(field.get_bits(), 0xFFFFFFFFu);
  // The capture spans the whole test, so this total adds the two calls with -1 to the two with 32.
  EXPECT_EQ(capture.count(ERROR, "invalid bit index"), 4);
}

TEST(bit_field, narrow_type_has_its_own_width) {
  test::log_capture capture;
  oxel::test::expect_assertions expected_assertions;
  bit_field<std::uint8_t> field;
  field.set_bit_value(7, true);
  EXPECT_EQ(field.get_bits(), 0x80);
  // For an 8-bit type the limit is 1 * 8, so 8 is the first index refused and 0x80 stays.
  field.set_bit_value(8, true);
  EXPECT_EQ(field.get_bits(), 0x80);
  EXPECT_EQ(capture.count(ERROR, index_assertion), 1);
}

}  // namespace
}  // namespace oxel
