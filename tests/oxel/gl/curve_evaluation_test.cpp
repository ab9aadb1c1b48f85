/*
 * Checks the numbers behind easing curves: points on cubic Bézier segments, the search for the
 * parameter t that belongs to an x, and the handles built from bare positions. The evaluation
 * tests compare the library with values worked out by hand or with a plain bisection written here,
 * and read (-1, -1) as "no point for this x". The later tests cover the list of control points:
 * choosing ids, adding, clearing, picking with a position, and comparing. The tests build their
 * own curves, so their order does not matter.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "oxel/gl/splines/curve_interface_impl.h"

namespace oxel::gl::splines {
namespace {

// Handles are given as absolute positions, not as offsets from the point; a handle equal to (x, y)
// has no length. The remaining fields, such as id and interpolation, keep the defaults of
// control_point.
control_point point_at(double x, double y, vector2d ease_in, vector2d ease_out) {
  control_point p;
  p.position = vector2d(x, y);
  p.ease_in = ease_in;
  p.ease_out = ease_out;
  return p;
}

// (0, 0) to (1, 1) with both handles on the diagonal.
curve_interface diagonal_curve() {
  curve_interface curve;
  // x and y have the same numbers at every handle, so y equals x for any t. The handles are
  // slightly short of exact thirds, so x is not quite t: t = 0.5 gives 0.375 * 0.999999 + 0.125 =
  // 0.499999625.
  curve.control_points = {point_at(0, 0, {0, 0}, {0.333333, 0.333333}),
                          point_at(1, 1, {0.666666, 0.666666}, {1, 1})};
  return curve;
}

// The tolerance applies to each axis by itself and includes its limit, so a tolerance of 0 asks
// for exact equality. A NaN coordinate fails the match, because its comparison is false.
MATCHER_P2(is_near_point, expected, tolerance, "") {
  return std::abs(arg.x() - expected.x()) <= tolerance && std::abs(arg.y() - expected.y()) <= tolerance;
}

const vector2d none(-1, -1);

TEST(curve_evaluation, a_diagonal_curve_evaluates_on_the_diagonal_within_the_tolerance) {
  const curve_interface curve = diagonal_curve();
  for (double x : {0.0, 0.001, 0.1, 0.25, 0.5, 0.77, 0.999}) {
    const vector2d p = curve.evaluate(x);
    // evaluate may miss the requested x by up to 0.001. The next check therefore measures y
    // against the x that came back, not the one asked for, and can be much stricter.
    EXPECT_NEAR(p.x(), x, 0.001) << x;
    EXPECT_NEAR(p.y(), p.x(), 1e-5) << x;
  }
  EXPECT_EQ(curve.evaluate(1.0), none);  // the last point lies on no segment
  EXPECT_EQ(curve.evaluate(-0.01), none);
  EXPECT_EQ(curve.evaluate(1.5), none);
  EXPECT_EQ(curve_interface().evaluate(0.5), none);
}

// The Bézier point of the segment holding x, with its t found by plain
// bisection (the segments of the test curve are monotonic in x).
vector2d reference_point(const std::vector<control_point>& points, double x) {
  // Written as i + 1 < size() because size() - 1 would wrap round to a huge unsigned value for an
  // empty list.
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    // The interval is half open: an x shared by two segments belongs to the later one, and the x
    // of the last point belongs to none.
    if (!(points[i].position.x() <= x && x < points[i + 1].position.x())) continue;
    double lo = 0, hi = 1;
    // Sixty halvings shrink the interval to 2^-60, finer than a double can resolve near 1. When x
    // is the start of the segment, hi moves down every time and lo stays 0, which gives the start
    // point itself.
    for (int k = 0; k < 60; ++k) {
      const double mid = (lo + hi) / 2;
      (bezier_point(points[i], points[i + 1], mid).x() < x ? lo : hi) = mid;
    }
    return bezier_point(points[i], points[i + 1], lo);
  }
  return none;
}

TEST(curve_evaluation, a_curve_through_points_matches_a_bisection_reference) {
  curve_interface curve;
  curve.control_points = make_curve({{0, 0.1}, {0.3, 0.8}, {0.65, 0.4}, {1, 0.9}});
  // Stops at 0.99 because x = 1 lies on no segment. Dividing an integer avoids the error that
  // repeated adding of 0.01 would build up, and makes k = 30 the same double as 0.3.
  for (int k = 0; k < 100; ++k) {
    const double x = k / 100.0;
    const vector2d p = curve.evaluate(x);
    EXPECT_NEAR(p.x(), x, 0.001) << x;
    // y may move by the slope times the x tolerance; the slopes here stay below 4.
    EXPECT_THAT(p, is_near_point(reference_point(curve.control_points, x), 0.005)) << x;
  }
  // The curve passes through its points.
  EXPECT_THAT(curve.evaluate(0.3), is_near_point(vector2d(0.3, 0.8), 1e-9));
  // Inner points are held to 1e-9 rather than 0.005: at a joint the search has to land on the end
  // of a segment, not merely within the x tolerance.
  EXPECT_THAT(curve.evaluate(0.65), is_near_point(vector2d(0.65, 0.4), 1e-9));
}

TEST(curve_evaluation, a_segment_extrapolates_beyond_its_end_but_not_before_its_start) {
  // A straight segment: x = t, y = 2t.
  const control_point a = point_at(0, 0, {0, 0}, {1.0 / 3, 2.0 / 3});
  // With both handles at exact thirds of the way, t equals x, so the expected points can be stated
  // to 1e-12. x = 1.5 then continues the line to (1.5, 3).
  const control_point b = point_at(1, 2, {2.0 / 3, 4.0 / 3}, {1, 2});
  EXPECT_THAT(evaluate_segment(0.25, a, b), is_near_point(vector2d(0.25, 0.5), 1e-12));
  EXPECT_THAT(evaluate_segment(1.5, a, b), is_near_point(vector2d(1.5, 3.0), 1e-12));
  EXPECT_EQ(evaluate_segment(-0.1, a, b), none);
  // A segment of no width has no parameter for any x.
  const control_point c = point_at(0, 1, {0, 1}, {0, 1});
  // Both positions and all handles used here have x = 0, so the segment's x is 0 for every t. Even
  // x = 0, which any t would satisfy, must give no point.
  EXPECT_EQ(evaluate_segment(0.5, a, c), none);
  EXPECT_EQ(evaluate_segment(0.0, a, c), none);
}

TEST(curve_evaluation, the_parameter_search_refuses_targets_outside_and_gives_up_when_unreachable) {
  // Handles at thirds in x make t equal to x again, so the parameter expected for 0.3 is 0.3. A
  // failed search answers -1, which lies outside the range 0 to 1 and cannot be mistaken for a
  // parameter.
  const control_point a = point_at(0, 0, {0, 0}, {1.0 / 3, 0});
  const control_point b = point_at(1, 0, {2.0 / 3, 0}, {1, 0});
  EXPECT_EQ(find_segment_parameter(a, b, 0, 1, -0.5, 0.001, 0), -1.0);
  EXPECT_EQ(find_segment_parameter(a, b, 0, 1, 1.5, 0.001, 0), -1.0);
  EXPECT_NEAR(find_segment_parameter(a, b, 0, 1, 0.3, 0.001, 0), 0.3, 0.001);
  EXPECT_EQ(find_segment_parameter(a, b, 0, 1, 0.0, 0.001, 0), 0.0);
  // No x comes closer than 0: the search ends instead of halving for ever.
  EXPECT_EQ(find_segment_parameter(a, b, 0, 1, 0.3, 0.0, 0), -1.0);
}

TEST(curve_evaluation, bezier_point_weights_position_and_absolute_handles) {
  // The (9, 9) handles point away from this segment: ease_in of its first point and ease_out of
  // its second take no part. If one were used, the result would be pulled far off.
  const control_point a = point_at(0, 0, {9, 9}, {0, 1});
  const control_point b = point_at(1, 0, {1, 1}, {9, 9});
  EXPECT_THAT(bezier_point(a, b, 0), is_near_point(vector2d(0, 0), 1e-12));
  EXPECT_THAT(bezier_point(a, b, 1), is_near_point(vector2d(1, 0), 1e-12));
  // 3 (1/2)^3 of each handle: (0.375 * 1, 0.375 * 1 + 0.375 * 1) plus 0.125 of b.
  EXPECT_THAT(bezier_point(a, b, 0.5), is_near_point(vector2d(0.5, 0.75), 1e-12));
}

// Pushes the points directly, because add_control_point would replace the chosen ids with its own.
curve_interface with_ids(const std::vector<int>& ids) {
  curve_interface curve;
  for (int id : ids) {
    control_point p;
    p.id = id;
    curve.control_points.push_back(p);
  }
  return curve;
}

TEST(curve_points, next_id_is_the_first_gap_in_the_sorted_ids) {
  struct id_case {
    std::vector<int> ids;
    int next;
  };
  // The order of the points does not matter: {2, 0, 1} has no gap from 0 up, so 3 follows, while
  // {1, 2} lacks 0 and gets that first.
  const id_case cases[] = {{{0, 1, 3}, 2}, {{}, 0}, {{1, 2}, 0}, {{2, 0, 1}, 3}, {{-1, 0}, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(with_ids(c.ids).next_id(), c.next) << ::testing::PrintToString(c.ids);
}

TEST(curve_points, added_points_take_the_next_id_and_become_current) {
  curve_interface curve = with_ids({0, 2});
  curve.add_control_point(vector2d(0.4, 0.6));
  ASSERT_EQ(curve.control_points.size(), 3u);
  const control_point& added = curve.control_points[2];
  // The id is not the index: the point sits at index 2 but fills the gap between ids 0 and 2.
  EXPECT_EQ(added.id, 1);
  EXPECT_EQ(curve.current_point, 2);
  EXPECT_EQ(added.position, vector2d(0.4, 0.6));
  EXPECT_EQ(added.ease_in, vector2d(0.05, -0.05));
  EXPECT_EQ(added.draw_ease_in, vector2d(0.05, -0.05));
  EXPECT_EQ(added.ease_out, vector2d(-0.05, 0.05));
  EXPECT_EQ(added.draw_ease_out, vector2d(-0.05, 0.05));
  EXPECT_DOUBLE_EQ(added.ease_angle, 3.141592653589793);
  EXPECT_FALSE(added.selected);
  EXPECT_TRUE(added.ease_visible);
  EXPECT_EQ(added.interpolation, 0);

  control_point given;
  // A point passed whole keeps its fields except the id: 77 is replaced by 3, the first id free
  // after 0, 1 and 2.
  given.id = 77;
  given.selected = true;
  curve.add_control_point(given);
  EXPECT_EQ(curve.control_points[3].id, 3);
  EXPECT_TRUE(curve.control_points[3].selected);
  EXPECT_EQ(curve.current_point, 3);

  curve.current_part = 2;
  curve.clear_control_points();
  EXPECT_TRUE(curve.control_points.empty());
  // Clearing empties the list but does not touch the current point and part, so the index still
  // reads 3 with no points left.
  EXPECT_EQ(curve.current_point, 3);
  EXPECT_EQ(curve.current_part, 2);
}

TEST(curve_points, pick_finds_the_nearest_point_or_handle_within_reach) {
  curve_interface curve;
  curve.control_points = {point_at(0.1, 0.1, {0.05, 0.05}, {0.2, 0.1}),
                          point_at(0.5, 0.5, {0.4, 0.5}, {0.6, 0.55})};
  struct pick_case {
    vector2d at;
    int index;
    int part;
  };
  // Parts are numbered 0 for the position, 1 for ease_in and 2 for ease_out. (0.6, 0.559) is 0.009
  // from a handle and picks it; (0.5, 0.511) is 0.011 from the nearest point and picks nothing.
  const pick_case cases[] = {
      {{0.1, 0.105}, 0, 0}, {{0.051, 0.05}, 0, 1}, {{0.2, 0.1}, 0, 2},
      {{0.5, 0.5}, 1, 0},   {{0.405, 0.5}, 1, 1},  {{0.6, 0.559}, 1, 2},
      {{0.3, 0.3}, -1, 0},  {{0.5, 0.511}, -1, 0},  // nearest beyond 0.01: nothing picked
  };
  for (const auto& c : cases) {
    // -7 is no valid answer, so an output that pick failed to write shows up.
    int index = -7, part = -7;
    curve.pick(c.at, index, part);
    EXPECT_EQ(index, c.index) << c.at.x() << ", " << c.at.y();
    // On a miss the index of -1 is what counts; the part is left unchecked.
    if (c.index >= 0) {
      EXPECT_EQ(part, c.part) << c.at.x() << ", " << c.at.y();
    }
  }
  int index = 4, part = 1;
  curve_interface().pick(vector2d(0, 0), index, part);
  EXPECT_EQ(index, -1);
}

TEST(curve_points, points_differ_in_any_field_but_nan_equals_anything) {
  const std::vector<std::pair<std::string, std::function<void(control_point&)>>> changes = {
      {"position", [](control_point& p) { p.position.y() = 0.5; }},
      {"ease_in", [](control_point& p) { p.ease_in.x() = 0.5; }},
      {"ease_out", [](control_point& p) { p.ease_out.y() = 0.5; }},
      {"draw_ease_in", [](control_point& p) { p.draw_ease_in.x() = 3; }},
      {"draw_ease_out", [](control_point& p) { p.draw_ease_out.y() = 3; }},
      {"ease_angle", [](control_point& p) { p.ease_angle = 1; }},
      {"selected", [](control_point& p) { p.selected = true; }},
      {"interpolation", [](control_point& p) { p.interpolation = 1; }},
      {"id", [](control_point& p) { p.id = 5; }},
      {"ease_visible", [](control_point& p) { p.ease_visible = false; }},
  };
  // Each change below must move its field away from the default held here, or the comparison would
  // find no difference; ease_visible starts true and is therefore set to false.
  const control_point base;
  for (const auto& [field, change] : changes) {
    control_point other = base;
    change(other);
    EXPECT_TRUE(other != base) << field;
    EXPECT_FALSE(other == base) << field;
  }
  control_point with_nan = base;
  // A plain != on doubles calls NaN different from everything. Here it must count as equal, so
  // rewriting the comparison that way would break this expectation.
  with_nan.position.x() = std::numeric_limits<double>::quiet_NaN();
  with_nan.ease_angle = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(with_nan != base);
}

TEST(curve_points, make_curve_places_handles_from_the_neighbouring_slopes) {
  const auto two = make_curve({{0, 0}, {1, 1}});
  ASSERT_EQ(two.size(), 2u);
  EXPECT_THAT(two[0].ease_in, is_near_point(vector2d(0, 0), 0));
  // The factor is the literal 0.33333, not 1/3; a tolerance of 1e-12 tells the two apart.
  EXPECT_THAT(two[0].ease_out, is_near_point(vector2d(0.33333, 0.33333), 1e-12));
  EXPECT_THAT(two[1].ease_in, is_near_point(vector2d(0.66667, 0.66667), 1e-12));
  EXPECT_THAT(two[1].ease_out, is_near_point(vector2d(1, 1), 0));
  // make_curve hands out no ids; a caller that needs them sets them afterwards.
  EXPECT_EQ(two[0].id, -1);

  // Intervals 1 and 2 with secants 0.5 and 2, each weighted by the other
  // interval: slope (1 * 2 + 2 * 0.5) / 3 = 1 at the middle point.
  const auto three = make_curve({{0, 0}, {1, 0.5}, {3, 4.5}});
  ASSERT_EQ(three.size(), 3u);
  // With slope 1 the handles reach 0.33333 of each interval: back by 0.33333 from (1, 0.5),
  // forward by 0.66666, as the right interval is 2 wide.
  EXPECT_THAT(three[1].ease_in, is_near_point(vector2d(0.66667, 0.16667), 1e-12));
  EXPECT_THAT(three[1].ease_out, is_near_point(vector2d(1.66666, 1.16666), 1e-12));
  // End handles lie on the line to the neighbour's handle, a third of the way in x.
  const vector2d ein1 = three[1].ease_in;
  // About 0.22222, which puts the first handle's y near 0.05556.
  const double c0 = 0.33333 * ein1.x();
  EXPECT_THAT(three[0].ease_out, is_near_point(vector2d(c0, c0 * ein1.y() / ein1.x()), 1e-12));
  const vector2d eout = three[1].ease_out;
  // About 0.44444, so the last point's handle is near (2.55556, 3.3889).
  const double cl = 0.33333 * (3 - eout.x());
  EXPECT_THAT(three[2].ease_in,
              is_near_point(vector2d(3 - cl, 4.5 - cl * (4.5 - eout.y()) / (3 - eout.x())), 1e-12));
  EXPECT_THAT(three[0].ease_in, is_near_point(vector2d(0, 0), 0));
  EXPECT_THAT(three[2].ease_out, is_near_point(vector2d(3, 4.5), 0));

  // Without a neighbour there is no slope, so both handles fall on the point.
  const auto one = make_curve({{0.5, 0.2}});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].ease_in, vector2d(0.5, 0.2));
  EXPECT_EQ(one[0].ease_out, vector2d(0.5, 0.2));
  EXPECT_TRUE(make_curve({}).empty());
}

}  // namespace
}  // namespace oxel::gl::splines
