// Beacon ids, blink codes and the rotation classes of bit windows.
#include "oxel/vision/lt_id_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/singleton.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::vision {
namespace {

lt_id_manager manager_of(int length) {
  lt_id_manager manager;
  manager.set_code_length(length);
  return manager;
}

// Bits leaving the top of the n-bit window come back at the bottom. The value must fit n bits and
// k must be below n: 170 in 8 bits by one gives 340 | 1 = 341, masked to 85.
int rotate_left(int value, int k, int n) { return ((value << k) | (value >> (n - k))) & ((1 << n) - 1); }

TEST(lt_id_manager, code_lists_by_length) {
  struct length_case {
    int length;
    int ids;
    int first;
    int last;      // the last usable code
    int unusable;  // ids whose code is 8192 or more
  };
  // Up to length 13 no code can reach 8192, and at 14 the largest is 8127, so just the last two
  // rows have unusable ids. At 15 that leaves 1258 - 92 = 1166 usable ones.
  const length_case cases[] = {
      {8, 6, 85, 119, 0},       {9, 26, 73, 239, 0},        {10, 71, 69, 495, 0},
      {11, 121, 137, 991, 0},   {12, 224, 273, 2015, 0},    {13, 387, 547, 4031, 0},
      {14, 703, 1093, 8127, 0}, {15, 1258, 2185, 8189, 92}, {16, 2281, 4369, 8189, 1080},
  };
  for (const length_case& c : cases) {
    SCOPED_TRACE(c.length);
    const lt_id_manager manager = manager_of(c.length);
    const std::vector<int>& codes = manager.get_codes();
    ASSERT_EQ(manager.id_count(), c.ids);
    EXPECT_EQ(manager.id_to_code(1), c.first);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), c.unusable);
    EXPECT_EQ(*std::max_element(codes.begin(), codes.end()), c.last);
    // Unusable ids hold 0 at the end of the list, which would break the ascending order, so they
    // are left out.
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end() - c.unusable));
    if (c.unusable > 0) { EXPECT_EQ(manager.id_to_code(c.ids), 0) << "the highest ids are unusable"; }
    for (int id = 1; id <= c.ids; ++id) {
      const int code = manager.id_to_code(id);
      // A code of 0 can't be mapped back: code_to_id answers it with -1 and an assertion.
      if (code > 0) { ASSERT_EQ(manager.code_to_id(code), id); }
    }
  }
  // Each of the six is the smallest of its own rotations: 85 (01010101) stands for 170 (10101010)
  // too.
  EXPECT_EQ(manager_of(8).get_codes(), (std::vector<int>{85, 87, 91, 95, 111, 119}));
  EXPECT_EQ(manager_of(14).id_to_code(703), 8127);
  EXPECT_EQ(manager_of(14).code_to_id(1093), 1);
}

TEST(lt_id_manager, short_lengths_have_no_codes) {
  for (int length = 1; length <= 7; ++length) {
    SCOPED_TRACE(length);
    const lt_id_manager manager = manager_of(length);
    EXPECT_EQ(manager.id_count(), 0);
    // An all-dark window gives 0 rather than -1 even without codes, so the loop below starts at 1.
    EXPECT_EQ(manager.canonical_code(0), 0);
    for (int window = 1; window < (1 << length); ++window) ASSERT_EQ(manager.canonical_code(window), -1);
  }
}

TEST(lt_id_manager, a_run_of_four_zeros_is_no_code) {
  const lt_id_manager manager = manager_of(11);
  // A number in range that is no code gives id 0, while canonical_code gives -1 for the same bits.
  EXPECT_EQ(manager.code_to_id(67), 0) << "0b00001000011";
  EXPECT_EQ(manager.canonical_code(67), -1);
  // 137 is 00010001001, whose longest run of zeros is three.
  EXPECT_EQ(manager.code_to_id(137), 1);
  EXPECT_EQ(manager.code_to_id(2), 0);
}

TEST(lt_id_manager, every_rotation_of_a_code_maps_to_it) {
  for (const int length : {8, 11, 14, 16}) {
    SCOPED_TRACE(length);
    const lt_id_manager manager = manager_of(length);
    EXPECT_EQ(manager.canonical_code(0), 0);
    EXPECT_EQ(manager.canonical_code((1 << length) - 1), -1) << "all ones";
    EXPECT_EQ(manager.canonical_code(1 << length), -1) << "wider than the length";
    for (const int code : manager.get_codes()) {
      if (code == 0) continue;
      for (int k = 0; k < length; ++k) ASSERT_EQ(manager.canonical_code(rotate_left(code, k, length)), code) << code;
    }
    // Each window maps to a code of its own class or to -1.
    int classified = 0;
    for (int window = 1; window < (1 << length); ++window) {
      const int code = manager.canonical_code(window);
      // Zero is let through on purpose: no rotation of a lit window is 0, so such an answer would
      // fail below.
      if (code < 0) continue;
      ++classified;
      bool same_class = false;
      for (int k = 0; k < length; ++k) same_class |= rotate_left(window, k, length) == code;
      ASSERT_TRUE(same_class) << window;
    }
    // One code covers several windows. At length 8, 85 has two rotations, 119 four and the other
    // four codes eight each: 38 windows for 6 ids.
    EXPECT_GT(classified, manager.id_count());
  }
}

TEST(lt_id_manager, unusable_ids_and_codes) {
  const lt_id_manager manager = manager_of(14);
  EXPECT_EQ(manager.code_to_id(-1), -1);
  EXPECT_EQ(manager.id_to_code(-1), -1);
  // 704 is within the asserted range but past this length's 703 ids, so it gives -1 outside the
  // assertion scope.
  EXPECT_EQ(manager.id_to_code(704), -1) << "above the number of ids";
  EXPECT_EQ(manager_of(8).id_to_code(7), -1);
  test::log_capture log;
  {
    test::expect_assertions expected;
    EXPECT_EQ(manager.code_to_id(8192), -1);
    EXPECT_EQ(manager.code_to_id(0), -1);
    EXPECT_EQ(manager.id_to_code(8192), -1);
    EXPECT_EQ(manager.id_to_code(-5), -1);
  }
  // One line for each of the four calls. The codes are checked by the same condition as the ids,
  // with 0 and 8192 both excluded.
  EXPECT_EQ(log.count(ERROR, "id > 0 && id < 8192"), 4);
}

TEST(lt_id_manager, a_length_outside_one_to_sixteen_uses_sixteen) {
  for (const int length : {0, 17}) {
    SCOPED_TRACE(length);
    test::log_capture log;
    lt_id_manager manager;
    {
      test::expect_assertions expected;
      manager.set_code_length(length);
    }
    EXPECT_EQ(log.count(ERROR, "code_length > 0 && code_length <= 16"), 1);
    EXPECT_EQ(manager.get_code_length(), 16);
    // The same count as the table's row for length 16.
    EXPECT_EQ(manager.id_count(), 2281);
  }
}

TEST(lt_id_manager, managers_of_one_length_share_one_computation) {
  lt_code_table_cache* cache = singleton<lt_code_table_cache>::get_instance();
  // The first manager makes sure length 12 is built before the count is taken, so the result
  // doesn't depend on which tests ran earlier.
  manager_of(12);
  const int built = cache->built_lengths();
  const lt_id_manager a = manager_of(12);
  const lt_id_manager b = manager_of(12);
  EXPECT_EQ(cache->built_lengths(), built);
  EXPECT_EQ(a.get_codes(), b.get_codes());
}

}  // namespace
}  // namespace oxel::vision
