/*
 * Checks the helpers on sets of ids: unordered pairs, the count of shared ids, and the copy to a
 * vector, each with empty input too.
 */
#include "oxel/calibration/index_sets.h"

#include <gtest/gtest.h>

namespace oxel::calibration {
namespace {

TEST(index_sets, pairs_in_ascending_order) {
  // Input order does not matter; the smaller id comes first within each pair.
  EXPECT_EQ(make_pairs({9, 2, 5}), (std::vector<index_pair>{{2, 5}, {2, 9}, {5, 9}}));
  EXPECT_TRUE(make_pairs({}).empty());
  EXPECT_TRUE(make_pairs({7}).empty());
  index_set many;
  for (std::uint64_t i = 0; i < 40; ++i) many.insert(i * 3 + 1);
  // n ids give n (n - 1) / 2 pairs, here 780.
  EXPECT_EQ(make_pairs(many).size(), 40u * 39u / 2u);
  // Ids compare unsigned: the largest id comes last.
  EXPECT_EQ(make_pairs({UINT64_MAX, 0}), (std::vector<index_pair>{{0, UINT64_MAX}}));
}

TEST(index_sets, common_ids) {
  const struct {
    index_set a, b;
    std::uint64_t common;
  } cases[] = {{{1, 2, 3}, {2, 3, 4}, 2}, {{1, 2, 3}, {}, 0}, {{}, {1}, 0}, {{5}, {5}, 1}, {{1, 3, 5}, {2, 4, 6}, 0}};
  for (const auto& c : cases) {
    // Asked both ways round, as the count must not depend on which set is larger.
    EXPECT_EQ(count_common(c.a, c.b), c.common);
    EXPECT_EQ(count_common(c.b, c.a), c.common);
  }
}

TEST(index_sets, to_vector_is_ascending) {
  EXPECT_EQ(to_vector({30, 10, 20}), (std::vector<std::uint64_t>{10, 20, 30}));
  EXPECT_TRUE(to_vector({}).empty());
}

}  // namespace
}  // namespace oxel::calibration
