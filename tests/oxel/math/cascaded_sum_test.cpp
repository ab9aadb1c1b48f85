#include <gtest/gtest.h>

#include <cmath>

#include "oxel/math/bounding_box.h"
#include "oxel/math/cascaded_sum.h"
#include "oxel/math/matrix.h"

namespace oxel::math {
namespace {

using v3 = vector<3, double>;
using m3 = matrix<3, 3, double>;

TEST(math_cascaded_sum, a_fresh_sum_is_zero_for_vectors_and_matrices) {
  EXPECT_EQ(cascaded_sum<v3>().get_sum(), v3());
  EXPECT_EQ(cascaded_sum<m3>().get_sum(), m3::zero());  // not the identity a matrix starts as
  EXPECT_EQ(cascade_sum<double>().get_sum(), 0.0);
}

TEST(math_cascaded_sum, level_zero_moves_up_at_one_thousand_additions) {
  cascaded_sum<v3> sum;
  for (int i = 0; i < 999; ++i) sum.add(v3(1, 2, 3));
  EXPECT_EQ(sum.get_level(0), v3(999, 1998, 2997));
  EXPECT_EQ(sum.get_count(0), 999u);
  sum.add(v3(1, 2, 3));
  EXPECT_EQ(sum.get_level(0), v3());
  EXPECT_EQ(sum.get_level(1), v3(1000, 2000, 3000));
  EXPECT_EQ(sum.get_count(0), 0u);
  EXPECT_EQ(sum.get_count(1), 1u);
  EXPECT_EQ(sum.get_count(2), 0u);
  EXPECT_EQ(sum.get_sum(), v3(1000, 2000, 3000));
}

TEST(math_cascaded_sum, a_million_additions_end_in_level_two) {
  cascaded_sum<double> sum;
  for (int i = 0; i < 1000000; ++i) sum.add(1.0);
  EXPECT_EQ(sum.get_count(0), 0u);
  EXPECT_EQ(sum.get_count(1), 0u);
  EXPECT_EQ(sum.get_count(2), 1u);
  EXPECT_EQ(sum.get_level(0), 0.0);
  EXPECT_EQ(sum.get_level(1), 0.0);
  EXPECT_EQ(sum.get_level(2), 1000000.0);
}

TEST(math_cascaded_sum, loses_less_than_a_running_sum) {
  cascaded_sum<double> cascaded;
  double running = 0.0;
  for (int i = 0; i < 1000000; ++i) {
    cascaded.add(0.1);
    running += 0.1;
  }
  const double exact = 100000.0;
  EXPECT_LT(std::fabs(cascaded.get_sum() - exact), std::fabs(running - exact) / 100.0);
}

TEST(math_bounding_box, centre_half_size_and_extension) {
  bounding_box box(v3(-1, 0, 2), v3(3, 4, 2));
  EXPECT_EQ(box.get_center(), v3(1, 2, 2));
  EXPECT_EQ(box.get_half_size(), v3(2, 2, 0));
  const v3 points[] = {v3(5, -1, 2), v3(0, 0, -6)};
  box.add_points(points);
  EXPECT_EQ(box.minimum, v3(-1, -1, -6));
  EXPECT_EQ(box.maximum, v3(5, 4, 2));
}

}  // namespace
}  // namespace oxel::math
