#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "oxel/physics/cloth.h"

namespace {

using oxel::physics::cloth;
using vector3 = cloth::vector3;

// A cloth of w x h particles with nothing pinned, its rest grid over
// extent x extent from the origin.
struct grid : cloth {
  grid(int w, int h, double extent = 1.0) : cloth(vector3(), extent, extent, w, h, -1) {}
};

// A cloth of 2 x 2 particles at the given positions (index x + 2 y) and masses.
void place(cloth& c, const std::array<vector3, 4>& positions, const std::array<double, 4>& masses) {
  for (std::size_t i = 0; i < 4; ++i) {
    c.get_particles()[i].position = positions[i];
    c.get_particles()[i].mass = masses[i];
  }
}

void expect_accelerations(cloth& c, const std::vector<vector3>& expected) {
  ASSERT_EQ(c.get_particles().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(c.get_particles()[i].acceleration[k], expected[i][k], 1e-12) << "particle " << i << " axis " << k;
}

constexpr std::array<double, 4> masses = {1.0, 2.0, 4.0, 0.5};

}  // namespace

TEST(cloth_wind, wind_along_a_flat_cloth_adds_nothing) {
  grid c(2, 2);
  place(c, {vector3(0, 0, 0), vector3(1, 0, 0), vector3(0, 1, 0), vector3(1, 1, 0)}, masses);
  c.add_wind_force(vector3(1, 0, 0));
  c.add_wind_force(vector3(0, -3, 0));
  expect_accelerations(c, {vector3(), vector3(), vector3(), vector3()});
}

TEST(cloth_wind, wind_across_a_flat_cloth_pushes_each_triangle_by_its_area_whatever_the_winding) {
  // Triangles (1,0),(0,0),(0,1) and (1,1),(1,0),(0,1), each of area 0.5: every
  // triangle gives its particles 0.25 x 2 x 0.5 / m; the two diagonal particles
  // belong to both. Mirroring the cloth reverses the winding.
  for (const double side : {1.0, -1.0}) {
    grid c(2, 2);
    place(c, {vector3(0, 0, 0), vector3(side, 0, 0), vector3(0, 1, 0), vector3(side, 1, 0)}, masses);
    c.add_wind_force(vector3(0, 0, 1));
    expect_accelerations(c, {vector3(0, 0, 0.25 / masses[0]), vector3(0, 0, 0.5 / masses[1]),
                             vector3(0, 0, 0.5 / masses[2]), vector3(0, 0, 0.25 / masses[3])});
  }
}

TEST(cloth_wind, force_scales_with_the_squared_time_step) {
  grid c(2, 2);
  place(c, {vector3(0, 0, 0), vector3(1, 0, 0), vector3(0, 1, 0), vector3(1, 1, 0)}, {1, 1, 1, 1});
  c.time_step_size_2 = 1.0;
  c.add_wind_force(vector3(0, 0, -2));
  expect_accelerations(c, {vector3(0, 0, -2), vector3(0, 0, -4), vector3(0, 0, -4), vector3(0, 0, -2)});
}

TEST(cloth_wind, triangle_at_an_angle_takes_the_part_of_the_wind_along_its_normal) {
  // A cloth tilted 45 degrees about x: normal (0, -1, 1) / sqrt 2 per unit of
  // area; a wind along z meets it at 45 degrees.
  grid c(2, 2);
  place(c, {vector3(0, 0, 0), vector3(1, 0, 0), vector3(0, 1, 1), vector3(1, 1, 1)}, {1, 1, 1, 1});
  c.time_step_size_2 = 1.0;
  c.add_wind_force(vector3(0, 0, 1));
  // Each triangle: |n| = sqrt 2 (twice its area) and the wind's part along the
  // unit normal is 1 / sqrt 2, so the force has length 1 along the normal
  // facing the wind, whichever way n points.
  const vector3 once = vector3(0, -1, 1) / std::sqrt(2.0);
  expect_accelerations(c, {once, once * 2.0, once * 2.0, once});
}

TEST(cloth_wind, grids_without_triangles_and_broken_triangles_add_nothing) {
  grid narrow(1, 3);
  for (std::size_t i = 0; i < narrow.get_particles().size(); ++i)
    narrow.get_particles()[i].position = vector3(0, static_cast<double>(i), 0);
  narrow.add_wind_force(vector3(0, 0, 1));
  for (const auto& p : narrow.get_particles()) EXPECT_EQ(p.acceleration, vector3());

  grid collapsed(2, 2, 0.0);  // every particle at the origin: no triangle has an area
  collapsed.add_wind_force(vector3(0, 0, 1));
  for (const auto& p : collapsed.get_particles()) EXPECT_EQ(p.acceleration, vector3());

  const double nan = std::numeric_limits<double>::quiet_NaN();
  grid poisoned(2, 2);
  place(poisoned, {vector3(nan, 0, 0), vector3(1, 0, 0), vector3(0, 1, 0), vector3(1, 1, 0)}, {1, 1, 1, 1});
  poisoned.add_wind_force(vector3(0, 0, 1));
  // Only the triangle without the broken particle pushes: (1,1), (1,0), (0,1).
  expect_accelerations(poisoned, {vector3(), vector3(0, 0, 0.25), vector3(0, 0, 0.25), vector3(0, 0, 0.25)});
}
