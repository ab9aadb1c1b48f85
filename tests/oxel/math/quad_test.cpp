/*
 * Exercises a four-cornered, axis-aligned box that is grown point by point, clamped, indexed, and
 * written to and read from text. Nearly every test compares the whole corner list against one
 * helper, which fixes the corner order that extension, construction and the text form must all
 * keep. Tests of rejected input also check that the quad still holds its earlier corners.
 */
#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "oxel/math/quad.h"
#include "tests/support/log_capture.h"
#include "tests/support/expect_assertions.h"

namespace oxel::math {
namespace {

using v2 = vector<2, double>;

// Text of the failed condition as it appears in the log; the out-of-range test counts messages by
// it, so it has to match the library's wording.
constexpr const char* index_assertion = "indice >= 0 && indice < static_cast< int >( vertices_.size() )";

// The order goes from the origin along y first, then across in x, and back down: (x0, y0), (x0,
// y1), (x1, y1), (x1, y0).
std::vector<v2> corners(double x0, double y0, double x1, double y1) {
  return {v2(x0, y0), v2(x0, y1), v2(x1, y1), v2(x1, y0)};
}

TEST(math_quad, a_new_quad_is_the_unit_square_and_not_valid) {
  const quad q;
  EXPECT_EQ(q.get_vertices(), corners(0, 0, 1, 1));
  EXPECT_FALSE(q.is_valid());
  EXPECT_EQ(q.get_origin(), v2(0, 0));
  EXPECT_EQ(q.get_size(), v2(1, 1));
  EXPECT_EQ(q.get_center(), v2(0.5, 0.5));
}

TEST(math_quad, first_extend_collapses_to_the_point) {
  quad q;
  // The first point replaces the initial unit square. Merging with it would change nothing,
  // because (0.25, 0.75) already lies inside.
  q.extend(v2(0.25, 0.75));
  EXPECT_TRUE(q.is_valid());
  EXPECT_EQ(q.get_vertices(), corners(0.25, 0.75, 0.25, 0.75));
  EXPECT_EQ(q.get_size(), v2(0, 0));
}

TEST(math_quad, extend_grows_and_keeps_the_corner_order) {
  quad q;
  // The smallest and largest coordinates come from different points, and the last point lies
  // inside the box, so it must leave the corners alone.
  for (const v2& p : {v2(0.5, 0.5), v2(0.2, 0.9), v2(0.7, 0.1), v2(0.3, 0.3)}) q.extend(p);
  EXPECT_EQ(q.get_vertices(), corners(0.2, 0.1, 0.7, 0.9));
  EXPECT_EQ(q.get_origin(), v2(0.2, 0.1));
  EXPECT_NEAR(q.get_size()[0], 0.5, 1e-15);
  EXPECT_NEAR(q.get_size()[1], 0.8, 1e-15);
}

TEST(math_quad, grow_clamped_stays_inside_the_unit_square) {
  struct grow_case {
    double x0, y0, x1, y1, margin;
    std::vector<v2> expected;
  };
  // In the second case 0.02 - 0.05 and 0.99 + 0.05 leave the unit range and stop at 0 and 1. In
  // the third, the x sides already lie outside and are neither grown nor pulled in, while y still
  // grows by the margin.
  const grow_case cases[] = {
      {0.2, 0.3, 0.6, 0.7, 0.05, corners(0.15, 0.25, 0.65, 0.75)},
      {0.02, 0.5, 0.99, 0.6, 0.05, corners(0.0, 0.45, 1.0, 0.65)},
      {-0.5, 0.5, 1.5, 0.6, 0.05, corners(-0.5, 0.45, 1.5, 0.65)},  // outside sides stay
  };
  for (const auto& c : cases) {
    quad q;
    q.extend(v2(c.x0, c.y0));
    q.extend(v2(c.x1, c.y1));
    q.grow_clamped(c.margin);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(q.get_vertex(i)[0], c.expected[i][0], 1e-15) << c.x0 << " vertex " << i;
      EXPECT_NEAR(q.get_vertex(i)[1], c.expected[i][1], 1e-15) << c.x0 << " vertex " << i;
    }
  }
  quad invalid;
  invalid.grow_clamped(0.05);
  EXPECT_EQ(invalid.get_vertices(), corners(0, 0, 1, 1));
}

TEST(math_quad, named_constructions) {
  // The second argument is a size, not the opposite corner: 1 + 3 = 4 and 2 + 4 = 6.
  const quad q = quad::from_origin_size(v2(1, 2), v2(3, 4));
  EXPECT_TRUE(q.is_valid());
  EXPECT_EQ(q.get_vertices(), corners(1, 2, 4, 6));
  EXPECT_EQ(q.get_size(), v2(3, 4));
  EXPECT_EQ(quad::make_unit().get_vertices(), corners(0, 0, 1, 1));
  std::vector<v2> points{v2(5, 5)};
  set_unit_square(points);
  EXPECT_EQ(points, corners(0, 0, 1, 1));
}

TEST(math_quad, vertex_index_out_of_range_is_reported_and_harmless) {
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  quad q;
  // A bad read gives a default vector and a bad write is dropped. Two reads and one write make the
  // three logged messages.
  EXPECT_EQ(q.get_vertex(4), v2());
  EXPECT_EQ(q.get_vertex(-1), v2());
  q.set_vertex(7, v2(9, 9));
  EXPECT_EQ(q.get_vertices(), corners(0, 0, 1, 1));
  EXPECT_EQ(log.count(ERROR, index_assertion), 3);
}

TEST(math_quad, text_form_round_trips) {
  quad q = quad::from_origin_size(v2(0.125, -2), v2(3.5, 0.5));
  std::ostringstream out;
  write_quad(out, q);
  // The corner count comes first, then x y pairs in corner order, with a space after each number.
  // These values are exact in binary and short in decimal, so the comparison after reading back
  // can be exact.
  EXPECT_EQ(out.str(), "4 0.125 -2 0.125 -1.5 3.625 -1.5 3.625 -2 \n");
  std::istringstream in(out.str());
  quad read;
  read_quad(in, read);
  EXPECT_EQ(read.get_vertices(), q.get_vertices());
}

TEST(math_quad, text_form_writes_non_finite_values_as_zero) {
  quad q;
  // Vertex 2 is (1, 1) in the starting square, so the fifth and sixth coordinates in the text turn
  // into 0.
  q.set_vertex(2, v2(std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()));
  std::ostringstream out;
  q.write(out);
  EXPECT_EQ(out.str(), "4 0 0 0 1 0 0 1 0 \n");
}

TEST(math_quad, reading_another_count_puts_the_stream_back) {
  oxel::test::log_capture log;
  std::istringstream in("3 1 1 2 2 3 3 rest");
  quad q;
  q.read(in);
  EXPECT_EQ(log.count(ERROR, "quad::read : the corner count 3 is not 4"), 1);
  EXPECT_EQ(q.get_vertices(), corners(0, 0, 1, 1));
  // The refused count must still be in the stream, so that the caller can read the 3 again.
  int count = 0;
  in >> count;
  EXPECT_EQ(count, 3);
}

TEST(math_quad, reading_a_broken_text_leaves_the_quad_and_fails_the_stream) {
  // The first text breaks after three good coordinates, which shows that a partly read quad is not
  // stored.
  for (const char* text : {"4 1 2 3 x 5 6 7 8", "4 1 2", "", "garbage"}) {
    std::istringstream in(text);
    quad q;
    q.read(in);
    EXPECT_TRUE(in.fail()) << text;
    EXPECT_EQ(q.get_vertices(), corners(0, 0, 1, 1)) << text;
  }
}

}  // namespace
}  // namespace oxel::math
