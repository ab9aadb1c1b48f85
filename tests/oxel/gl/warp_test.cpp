/*
 * Tests a warp: a lattice of control points with a border ring around it, a spline surface through
 * them, and the finer grid and mesh sampled from that surface. The tests change the lattice
 * through setters, selections, moves or saved text, then check the points, grid, log or buffers.
 * evaluate serves as the reference for the grid, which is computed when asked for and must follow
 * each change. Saved text goes through write and read as a whole block, or through write_cp_data
 * and read_cp_data for the points alone. The buffer and drawing tests carry the lattice on into
 * OpenGL.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/splines/warp.h"
#include "oxel/log_level.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::gl::splines {
namespace {

using point = warp::point;

std::string block_of(const warp& w) {
  std::ostringstream out;
  warp::write(out, w);
  return out.str();
}

// A 3 x 3 lattice with its centre pulled to (0.6, 0.4).
warp bent_warp() {
  warp w;
  w.set_point(1, 1, {0.6, 0.4});
  return w;
}

TEST(warp_grid, a_new_warp_is_the_identity_on_a_21_by_21_grid) {
  const warp w;
  EXPECT_EQ(w.get_x_axis_control_points(), 3);
  EXPECT_EQ(w.get_y_axis_control_points(), 3);
  EXPECT_EQ(w.get_x_axis_divisor(), 10);
  EXPECT_EQ(w.get_y_axis_divisor(), 10);
  // The axis counts leave the border ring out: 3 + 2 points each way give 25 here, while the grid
  // spans only the 2 cells between the 3 points, 2 * 10 + 1 = 21 vertices.
  EXPECT_EQ(w.get_control_points().size(), 25u);
  EXPECT_EQ(w.get_selected_point(), -1);
  EXPECT_TRUE(w.is_dirty());
  ASSERT_EQ(w.get_grid_width(), 21);
  ASSERT_EQ(w.get_grid_height(), 21);
  ASSERT_EQ(w.get_grid_points().size(), 441u);
  for (const warp_grid_vertex& g : w.get_grid_points()) {
    EXPECT_NEAR(g.x, g.u, 1e-6);
    EXPECT_NEAR(g.y, g.v, 1e-6);
  }
  // The last column and row sit at 0.9999 instead of 1. Index 20 ends the first row, so u is
  // 0.9999 there and v still 0; index 10 is that row's middle.
  EXPECT_FLOAT_EQ(w.get_grid_points().back().u, 0.9999f);
  EXPECT_FLOAT_EQ(w.get_grid_points().back().v, 0.9999f);
  EXPECT_FLOAT_EQ(w.get_grid_points()[20].u, 0.9999f);
  EXPECT_FLOAT_EQ(w.get_grid_points()[20].v, 0.0f);
  EXPECT_FLOAT_EQ(w.get_grid_points()[10].u, 0.5f);
  // The border ring rests one cell outside.
  EXPECT_FLOAT_EQ(w.get_control_points()[0].rest_x, -0.5f);
  EXPECT_FLOAT_EQ(w.get_control_points()[24].rest_y, 1.5f);
}

TEST(warp_grid, the_surface_passes_through_the_points_and_bends_between_them) {
  const warp w = bent_warp();
  const point centre = w.evaluate(0.5, 0.5);
  EXPECT_NEAR(centre.x(), 0.6, 1e-6);
  EXPECT_NEAR(centre.y(), 0.4, 1e-6);
  // A vertical line bends as a Catmull-Rom curve in x: at v = 0.25 its x is
  // the spline of the column's x (0.5, 0.5, 0.6, 0.5) at t = 0.5.
  const double p0 = 0.5, p1 = 0.5, p2 = 0.6, p3 = 0.5;
  // Worked out: 0.5 * (1 + 0.1 * 0.5 + 0.4 * 0.25 - 0.3 * 0.125) = 0.55625. t is 0.5 because v =
  // 0.25 lies halfway through the first cell, which runs from 0 to 0.5; p0 comes from the border
  // ring.
  const double want = 0.5 * (2 * p1 + (-p0 + p2) * 0.5 + (2 * p0 - 5 * p1 + 4 * p2 - p3) * 0.25 +
                             (-p0 + 3 * p1 - 3 * p2 + p3) * 0.125);
  EXPECT_NEAR(w.evaluate(0.5, 0.25).x(), want, 1e-6);
  EXPECT_NEAR(w.evaluate_spline(0.5, p0, p1, p2, p3), want, 1e-12);
  // The grid vertex at (10, 5) is that same point.
  EXPECT_NEAR(w.get_grid_points()[5 * 21 + 10].x, want, 1e-6);
}

TEST(warp_grid, control_point_counts_resample_the_surface_and_refuse_below_two) {
  {
    warp w = bent_warp();
    const auto before = w.get_control_points();
    w.set_x_axis_control_points(3);
    EXPECT_EQ(w.get_control_points().size(), before.size());
    EXPECT_NEAR(w.get_point(1, 1).x(), 0.6, 1e-6);
  }
  {
    oxel::test::log_capture log;
    warp w = bent_warp();
    {
      // Its scope holds just the refused call; the count and divisor from before have to stay.
      const oxel::test::expect_assertions expected;
      w.set_x_axis_control_points(1);
    }
    EXPECT_EQ(log.count(ERROR, "size > 1"), 1);
    EXPECT_EQ(w.get_x_axis_control_points(), 3);
    EXPECT_EQ(w.get_x_axis_divisor(), 10);
  }
  {
    const warp old = bent_warp();
    warp w = old;
    // Changing only the x count gives both axes new divisors. The values here equal 128 divided by
    // the count and rounded down: 12 for 10 and 42 for 3. With its ring the lattice is 12 x 5.
    w.set_x_axis_control_points(10);
    EXPECT_EQ(w.get_x_axis_control_points(), 10);
    EXPECT_EQ(w.get_x_axis_divisor(), 12);
    EXPECT_EQ(w.get_y_axis_divisor(), 42);
    EXPECT_EQ(w.get_control_points().size(), 12u * 5u);
    EXPECT_EQ(w.get_grid_width(), 9 * 12 + 1);
    // Every new lattice point lies on the old surface.
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 10; ++column) {
        const point want = old.evaluate(column / 9.0, row / 2.0);
        EXPECT_NEAR(w.get_point(column, row).x(), want.x(), 1e-6) << column << "," << row;
        EXPECT_NEAR(w.get_point(column, row).y(), want.y(), 1e-6) << column << "," << row;
      }
  }
}

TEST(warp_grid, grid_size_takes_divisors_from_the_sizes_and_reset_makes_it_regular) {
  warp w = bent_warp();
  w.select_point(w.index_of(1, 1));
  // The -1 arguments leave the divisors to be derived from the counts: 5 gives 25 and 4 gives 32.
  // The last argument chooses between following the old surface, false, and a regular lattice,
  // true.
  w.set_grid_size(5, 4, -1, -1, false);
  EXPECT_EQ(w.get_x_axis_divisor(), 25);
  EXPECT_EQ(w.get_y_axis_divisor(), 32);
  EXPECT_EQ(w.get_control_points().size(), 7u * 6u);
  EXPECT_TRUE(w.get_selected_points().empty()) << "resampling clears the flags";
  // The bend survives: the point at u = 0.5, v = 1/3 is off the regular lattice.
  EXPECT_GT(std::fabs(w.get_point(2, 1).x() - 0.5), 0.01);

  w.set_grid_size(5, 4, -1, -1, true);
  EXPECT_EQ(w.get_selected_point(), -1);
  EXPECT_TRUE(w.get_selected_points().empty());
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 5; ++column) {
      EXPECT_NEAR(w.get_point(column, row).x(), column / 4.0, 1e-6);
      EXPECT_NEAR(w.get_point(column, row).y(), row / 3.0, 1e-6);
    }
  // Nothing below 2 x 2; explicit divisors are taken as given.
  w.set_grid_size(1, 4, -1, -1, true);
  // The size 1 was refused, so the 5 from before is still there.
  EXPECT_EQ(w.get_x_axis_control_points(), 5);
  w.set_grid_size(2, 2, 7, 3, true);
  EXPECT_EQ(w.get_x_axis_divisor(), 7);
  EXPECT_EQ(w.get_grid_height(), 4);
}

// How many grid vertices differ from the surface at their parameters (the
// last row and column just inside the lattice), compared bit for bit.
int vertices_off_the_surface(const warp& w) {
  const int width = w.get_grid_width();
  const int height = w.get_grid_height();
  // A grid of the wrong size gives -1, which cannot pass for the 0 that callers expect, and the
  // early return keeps the index below within the vector.
  if (w.get_grid_points().size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return -1;
  int off = 0;
  for (int i = 0; i < height; ++i)
    for (int j = 0; j < width; ++j) {
      // Written as a product with the reciprocal, not as j / (width - 1): the two can differ in
      // the last bit, and the comparison below is exact. A change to how the grid computes its
      // parameters has to be matched here.
      const double u = j * (1.0 / (width - 1));
      const double v = i * (1.0 / (height - 1));
      const point p = w.evaluate(u, v);
      const warp_grid_vertex& g = w.get_grid_points()[static_cast<std::size_t>(i * width + j)];
      // Only the stored parameter is set to 0.9999; evaluate is still asked at the end of the
      // range and has to agree with the vertex there.
      const float want_u = j == width - 1 ? 0.9999f : static_cast<float>(u);
      const float want_v = i == height - 1 ? 0.9999f : static_cast<float>(v);
      if (g.x != static_cast<float>(p.x()) || g.y != static_cast<float>(p.y()) || g.u != want_u || g.v != want_v)
        ++off;
    }
  return off;
}

TEST(warp_grid, every_grid_vertex_is_the_surface_at_its_parameters) {
  // Shifts each point from where it is by an amount that varies with its place: (2, 1) has (1 + 4)
  // % 3 = 2 and 3 % 2 = 1, so it moves by +0.06 in x and -0.02 in y.
  const auto bend = [](warp& w) {
    for (int row = 0; row < w.get_y_axis_control_points(); ++row)
      for (int column = 0; column < w.get_x_axis_control_points(); ++column) {
        const point p = w.get_point(column, row);
        w.set_point(column, row, {p.x() + 0.03 * ((row + 2 * column) % 3), p.y() - 0.02 * ((column + row) % 2)});
      }
  };
  // A named way to make a warp. The maker runs when it is called below, not when the table is
  // built, so the warps come into being in table order.
  struct shape {
    const char* what;
    std::function<warp()> make;
  };
  // The order counts: the regular 6 x 6 has to be made after the bent one to show that nothing of
  // the bend carries over, and entries 3 and 4 are picked by index further down.
  const shape shapes[] = {
      {"a new warp", [] { return warp(); }},
      {"a bent 3 x 3", [] { return bent_warp(); }},
      {"a bent 6 x 6",
       [&] {
         warp w;
         w.set_grid_size(6, 6, 4, 3, true);
         bend(w);
         return w;
       }},
      {"a regular 6 x 6 made after a bent one",
       [] {
         warp w;
         w.set_grid_size(6, 6, 4, 3, true);
         return w;
       }},
      {"a bent 6 x 6 set back to rest",
       [&] {
         warp w;
         w.set_grid_size(6, 6, 4, 3, true);
         bend(w);
         w.reset();
         return w;
       }},
      {"a bent 3 x 3 resampled to 7 x 3", [] {
         warp w = bent_warp();
         w.set_x_axis_control_points(7);
         return w;
       }},
      {"a block changing counts, divisors and points in one read", [&] {
         warp bent;
         bent.set_grid_size(5, 4, 7, 9, true);
         bend(bent);
         std::istringstream in(block_of(bent));
         warp w;
         warp::read(in, w);
         EXPECT_EQ(w.get_grid_width(), 4 * 7 + 1);
         EXPECT_EQ(w.get_grid_height(), 3 * 9 + 1);
         // Exact equality can be asked for although the text keeps six significant digits: the
         // point was moved to 0.5 + 0.06 = 0.56, which such a text carries in full.
         EXPECT_EQ(w.get_point(2, 1).x(), bent.get_point(2, 1).x());
         return w;
       }}};
  for (const shape& s : shapes) EXPECT_EQ(vertices_off_the_surface(s.make()), 0) << s.what;
  // A regular lattice stays regular after another of its shape was bent.
  const warp regular = shapes[3].make();
  const warp reset = shapes[4].make();
  EXPECT_EQ(regular.get_grid_points().size(), reset.get_grid_points().size());
  for (std::size_t k = 0; k < regular.get_grid_points().size(); ++k) {
    ASSERT_EQ(regular.get_grid_points()[k].x, reset.get_grid_points()[k].x) << k;
    ASSERT_NEAR(regular.get_grid_points()[k].x, regular.get_grid_points()[k].u, 1e-6) << k;
  }
}

// The grid is evaluated when asked for: each change after an evaluation
// must give the grid of the changed lattice, in the checks and in the mesh.
TEST(warp_grid, the_grid_asked_for_after_each_change_is_the_changed_surface) {
  warp bent;
  bent.set_grid_size(4, 3, 5, 6, true);
  bent.set_point(2, 1, {0.8, 0.35});
  const std::string bent_block = block_of(bent);
  struct change {
    const char* what;
    std::function<void(warp&)> apply;
  };
  // Applied one after another to the same warp, so each entry builds on the one before and must
  // move or resize the grid it finds. There are 16 older point pairs because the grid size set
  // just before them makes a 4 x 4 lattice.
  const change changes[] = {
      {"a point set", [](warp& w) { w.set_point(1, 1, {0.6, 0.4}); }},
      {"a gaussian move",
       [](warp& w) {
         w.select_nearest_point(0.0f, 0.0f, false);
         w.move_selection_to(0.1f, 0.05f, 0.7f);
       }},
      {"a line move",
       [](warp& w) {
         w.select_nearest_line(1.0f, 0.5f, 1);
         w.move_selected_lines_to(0.9f, -1.0f);
       }},
      {"a divisor", [](warp& w) { w.set_x_axis_divisor(6); }},
      {"a count following the surface", [](warp& w) { w.set_y_axis_control_points(5); }},
      {"a grid size following the surface", [](warp& w) { w.set_grid_size(4, 4, 3, 4, false); }},
      {"older point pairs",
       [](warp& w) {
         std::string pairs;
         for (int k = 0; k < 16; ++k) pairs += std::to_string(0.1 + 0.05 * k) + " " + std::to_string(0.02 * k) + " ";
         w.read_cp_data(pairs);
       }},
      {"a block read",
       [&](warp& w) {
         std::istringstream in(bent_block);
         warp::read(in, w);
       }},
      {"a reset", [](warp& w) { w.reset(); }},
      {"a regular grid size", [](warp& w) { w.set_grid_size(3, 5, 4, 2, true); }}};
  warp w;
  // A copy, so that the grid from before a change is still there once w has a new one. Asking for
  // it here also makes the first change start from an evaluated grid.
  std::vector<warp_grid_vertex> before = w.get_grid_points();
  for (const change& c : changes) {
    c.apply(w);
    ASSERT_EQ(vertices_off_the_surface(w), 0) << c.what;
    const std::vector<warp_grid_vertex>& now = w.get_grid_points();
    bool moved = now.size() != before.size();
    for (std::size_t k = 0; !moved && k < now.size(); ++k) moved = now[k].x != before[k].x || now[k].y != before[k].y;
    EXPECT_TRUE(moved) << c.what << " left the grid as it was";
    before = now;
  }
  // A copy of a warp whose grid was not asked for since it changed, and an
  // assignment over an evaluated grid, give the grid of the lattice copied.
  w.set_point(0, 0, {0.1, 0.1});
  // w's grid must not be asked for between the set_point above and these copies, or they would
  // start from a grid already brought up to date and the case would go unchecked.
  const warp copy(w);
  warp assigned = bent;
  // Asking for the grid here makes assigned hold an evaluated one, which the assignment below has
  // to replace.
  EXPECT_FALSE(assigned.get_grid_points().empty());
  assigned = w;
  EXPECT_EQ(vertices_off_the_surface(copy), 0);
  EXPECT_EQ(vertices_off_the_surface(assigned), 0);
  EXPECT_EQ(copy.get_grid_points().size(), w.get_grid_points().size());
  // The mesh drawn after a change is the changed grid.
  w.update_buffers(0.0);
  w.set_point(1, 2, {0.45, 0.7});
  // The first update_buffers filled the mesh from the lattice before the move, so this second call
  // has to notice the change and fill it again.
  w.update_buffers(0.0);
  const std::vector<warp_grid_vertex>& grid = w.get_grid_points();
  ASSERT_EQ(w.mesh_vertices().get_size(), grid.size());
  const vertex_t2f_v2f* v = w.mesh_vertices().map_buffer();
  ASSERT_NE(v, nullptr);
  std::size_t off = 0;
  for (std::size_t k = 0; k < grid.size(); ++k)
    if (v[k].x != grid[k].x || v[k].y != grid[k].y || v[k].s != grid[k].u || v[k].t != grid[k].v) ++off;
  w.mesh_vertices().unmap_buffer();
  EXPECT_EQ(off, 0u);
}

TEST(warp_grid, the_gaussian_offset_and_the_line_moves) {
  {
    warp w;
    w.select_nearest_point(0.5f, 0.5f, false);
    w.apply_gaussian_offset(0.1f, 0.0f, 0.0f);
    EXPECT_NEAR(w.get_point(1, 1).x(), 0.6, 1e-6);
    EXPECT_NEAR(w.get_point(0, 1).x(), 0.0, 1e-6) << "radius 0 moves the selection only";
  }
  {
    warp w;
    w.select_nearest_point(0.5f, 0.5f, false);
    // The point at (0, 0.5) rests 0.5 from the centre.
    w.apply_gaussian_offset(0.1f, 0.0f, 0.5f);
    EXPECT_NEAR(w.get_point(1, 1).x(), 0.6, 1e-6);
    // The weight is exp(-0.5 * (distance / radius)^2): with both at 0.5 it is exp(-0.5) = 0.60653,
    // so this point moves by about 0.0607.
    EXPECT_NEAR(w.get_point(0, 1).x(), 0.1 * 0.6065306597, 1e-6);
  }
  {
    warp w;
    w.select_nearest_point(0.5f, 0.5f, false);
    w.move_selection_to(0.55f, 0.45f, 0.0f);
    EXPECT_NEAR(w.get_point(1, 1).x(), 0.55, 1e-6);
    EXPECT_NEAR(w.get_point(1, 1).y(), 0.45, 1e-6);
  }
  {
    warp w;
    w.select_nearest_point(0.5f, 0.5f, false);
    // Picking the point was enough to choose the row through it. The -1 leaves x alone, so only y
    // takes a new value, 0.7.
    w.move_selected_lines_to(-1.0f, 0.7f);
    for (int column = 0; column < 3; ++column) {
      EXPECT_NEAR(w.get_point(column, 1).y(), 0.7, 1e-6) << "the row moves in y";
      EXPECT_NEAR(w.get_point(column, 1).x(), column * 0.5, 1e-6) << "and not in x";
    }
    EXPECT_NEAR(w.get_point(1, 0).x(), 0.5, 1e-6);
    EXPECT_NEAR(w.get_point(1, 0).y(), 0.0, 1e-6) << "the column does not move in y";
  }
}

TEST(warp_grid, selection_picks_the_earliest_of_equal_distances_and_lines_by_axis) {
  warp w;
  // (0.25, 0.5) lies halfway between (0, 0.5) and (0.5, 0.5).
  w.select_nearest_point(0.25f, 0.5f, false);
  EXPECT_EQ(w.get_selected_point(), w.index_of(0, 1));
  EXPECT_EQ(w.get_selected_points(), (std::vector<std::int32_t>{w.index_of(0, 1)}));
  // With true the nearest point is toggled in the selection; with false it replaces the selection.
  w.select_nearest_point(1.0f, 1.0f, true);
  EXPECT_EQ(w.get_selected_points().size(), 2u);
  w.select_nearest_point(1.0f, 1.0f, true);
  EXPECT_EQ(w.get_selected_points().size(), 1u) << "toggling twice drops it again";
  // Distances are measured in rest coordinates from the selected point.
  w.select_nearest_point(0.0f, 0.0f, false);
  EXPECT_NEAR(w.get_control_points()[static_cast<std::size_t>(w.index_of(2, 2))].distance, std::sqrt(2.0), 1e-6);

  w.select_nearest_line(0.5f, 0.0f, 1);
  EXPECT_EQ(w.get_selected_column_line(), 2);
  EXPECT_EQ(w.get_selected_row_line(), -1);
  w.select_nearest_line(0.5f, 0.0f, 2);
  EXPECT_EQ(w.get_selected_row_line(), 1);
  EXPECT_EQ(w.get_selected_column_line(), -1);
  w.select_nearest_line(0.5f, 0.0f, 0);
  EXPECT_EQ(w.get_selected_row_line(), -1);
  // The first argument is the line itself and the second its kind; here 2 gives a column, whereas
  // 2 in select_nearest_line gave a row.
  w.set_selected_line(3, 2);
  EXPECT_EQ(w.get_selected_column_line(), 3);
}

TEST(warp_cp_data, a_2_by_2_lattice_writes_the_exact_text_and_reads_it_back) {
  warp w;
  w.set_grid_size(2, 2, -1, -1, true);
  w.set_point(1, 0, {0.9, 0.1234567});
  w.select_point(w.index_of(1, 0));
  const std::string text = w.write_cp_data();
  std::string want = " <data> ";
  // With 2 x 2 points a cell is 1 wide, so the ring rests at -1 and 2. One list serves both axes,
  // with j choosing x and i choosing y. Lattice point (1, 0) is found at i = 1, j = 2, as the ring
  // shifts both by one.
  const char* xs[4] = {"-1", "0", "1", "2"};
  for (int i = 0; i < 4; ++i) {
    want += " <row> ";
    for (int j = 0; j < 4; ++j) {
      const bool moved = i == 1 && j == 2;
      want += " <elem> ";
      want += std::string(" <x>\n") + (moved ? "0.9" : xs[j]) + "\n</x> ";
      want += std::string(" <y>\n") + (moved ? "0.123457" : xs[i]) + "\n</y> ";
      want += std::string(" <sel>\n") + (moved ? "1" : "0") + "\n</sel> ";
      want += " </elem> ";
    }
    want += " </row> ";
  }
  want += " </data> ";
  EXPECT_EQ(text, want);

  warp back;
  back.set_grid_size(2, 2, -1, -1, true);
  back.read_cp_data(text);
  for (std::size_t k = 0; k < 16; ++k) {
    // The text rounds 0.1234567 to 0.123457, so coordinates come back closely but not exactly.
    EXPECT_NEAR(back.get_control_points()[k].x, w.get_control_points()[k].x, 1e-6);
    EXPECT_NEAR(back.get_control_points()[k].y, w.get_control_points()[k].y, 1e-6);
    EXPECT_EQ(back.get_control_points()[k].sel, w.get_control_points()[k].sel);
  }
}

// Older pairs whose points, or the border ring continued from them, fall
// outside the float range are refused whole: the points stay finite and as
// they were.
TEST(warp_cp_data, older_pairs_beyond_the_float_range_are_refused) {
  // 3.33e38 still fits a float, whose largest value is about 3.4e38, but the ring continued from
  // it does not. 1e39 and -1e300 do not fit themselves. The last text has a good first pair, which
  // must not be taken either.
  const char* texts[] = {"0.1 3.33e38", "0.1 1e39", "-1e300 0", "0.1 0.2 0.3 -3.3e38"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    warp w;
    w.set_grid_size(3, 3, -1, -1, true);
    const std::vector<warp_control_point> before = w.get_control_points();
    oxel::test::log_capture log;
    w.read_cp_data(text);
    EXPECT_EQ(log.count(ERROR, "older point pairs beyond the float range refused"), 1);
    ASSERT_EQ(w.get_control_points().size(), before.size());
    for (std::size_t k = 0; k < before.size(); ++k) {
      EXPECT_EQ(w.get_control_points()[k].x, before[k].x) << k;
      EXPECT_EQ(w.get_control_points()[k].y, before[k].y) << k;
    }
  }
  warp w;
  w.set_grid_size(3, 3, -1, -1, true);
  w.read_cp_data("0.1 1e30");
  // Index 6 is the first point inside the ring, as rows are 5 long: 1 * 5 + 1. Older pairs carry
  // lattice points only, without the ring.
  EXPECT_FLOAT_EQ(w.get_control_points()[6].y, 1e30f) << "a large value whose ring stays finite is taken";
}

TEST(warp_cp_data, other_texts_change_nothing_and_extra_points_are_ignored) {
  const std::string one_point = " <row> <elem> <x>\n0.3\n</x> </elem> </row> </data> ";
  {
    warp w;
    // The opening tag reads date, not data, so a text that is otherwise in order is left unread
    // and the first point keeps its rest x.
    w.read_cp_data("<date>" + one_point);
    EXPECT_FLOAT_EQ(w.get_control_points()[0].x, -0.5f);
  }
  {
    // Six rows of six elements into a 3 x 3 lattice (5 x 5 with its border).
    std::string text = " <data> ";
    // Each x names its place: row 1, element 0 is 10. It must land at index 5, the start of the
    // second row of 5, which shows that a surplus element is dropped and not pushed on into the
    // next row.
    for (int i = 0; i < 6; ++i) {
      text += " <row> ";
      for (int j = 0; j < 6; ++j) text += " <elem> <x>\n" + std::to_string(i * 10 + j) + "\n</x> </elem> ";
      text += " </row> ";
    }
    text += " </data> ";
    warp w;
    w.read_cp_data(text);
    EXPECT_FLOAT_EQ(w.get_control_points()[4].x, 4.0f);
    EXPECT_FLOAT_EQ(w.get_control_points()[5].x, 10.0f) << "the sixth element of row 0 went nowhere";
    EXPECT_FLOAT_EQ(w.get_control_points()[24].x, 44.0f);
    EXPECT_FLOAT_EQ(w.get_control_points()[24].y, 1.5f) << "a value not in the text stays";
  }
  // A closing tag out of place is one warning naming the point text, and
  // reading goes on: the value before it is taken and the next element read.
  struct row {
    std::string text;
    std::string fault;
    float sum;  // x + y of the first point afterwards: the value was taken
    bool second_read;  // the second element's x (0.7) was read after the fault
  };
  // The sums start from the resting corner (-0.5, -0.5): a 0.3 taken for x or y makes 0.3 - 0.5 =
  // -0.2, and the sel row, which sets neither, leaves -1.
  const row rows[] = {
      {" <data> <row> <elem> <x>\n0.3\n</y> </elem> <elem> <x>\n0.7\n</x> </elem> </row> </data> ",
       "has \"</y>\" where </x> belongs", 0.3f - 0.5f, true},
      {" <data> <row> <elem> <y>\n0.3\n</x> </elem> <elem> <x>\n0.7\n</x> </elem> </row> </data> ",
       "has \"</x>\" where </y> belongs", 0.3f - 0.5f, true},
      {" <data> <row> <elem> <sel>\n1\n</x> </elem> <elem> <x>\n0.7\n</x> </elem> </row> </data> ",
       "has \"</x>\" where </sel> belongs", -1.0f, true},
      // Cut short: one report for the element, none for the row and the data around it.
      {" <data> <row> <elem> <x>\n0.3\n</x> ", "ends before </elem>", 0.3f - 0.5f, false},
  };
  const float rest_second_x = warp().get_control_points()[1].x;
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    oxel::test::log_capture log;
    warp w;
    w.read_cp_data(r.text);
    // Counted by text here and in total below: the expected warning came once, and no other came
    // with it.
    EXPECT_EQ(log.count(WARNING, "warp control points <cp_data>: the saved record " + r.fault + "; reading goes on"), 1)
        << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
    EXPECT_FLOAT_EQ(w.get_control_points()[0].x + w.get_control_points()[0].y, r.sum);
    EXPECT_FLOAT_EQ(w.get_control_points()[1].x, r.second_read ? 0.7f : rest_second_x);
  }
}

// Within a warp's block, a fault of its point text or of its fields is one
// warning naming the block, and the fields after it are read.
TEST(warp_block, a_closing_tag_out_of_place_is_one_warning_naming_the_block) {
  struct row {
    std::string text;
    std::string fault;
  };
  const row rows[] = {
      {" <warp> <divisors> <x_axis_divisor>\n4\n</x_axis_diviso> </divisors> <is_active> 1 </is_active> </warp> ",
       "has \"</x_axis_diviso>\" where </x_axis_divisor> belongs"},
      {" <warp> <control_points> <cp_data> <data> <row> <elem> <x>\n0.3\n</y> </elem> </row> </data> </cp_data> "
       "</control_points> <is_active> 1 </is_active> </warp> ",
       "has \"</y>\" where </x> belongs"},
      {" <warp> <is_active> 1 </is_active> ", "ends before </warp>"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    oxel::test::log_capture log;
    warp w;
    std::istringstream in(r.text);
    warp::read(in, w);
    // Read as part of a block, a fault in the points is reported under the block's name, not under
    // cp_data as when read_cp_data is called directly.
    EXPECT_EQ(log.count(WARNING, "warp record <warp>: the saved record " + r.fault + "; reading goes on"), 1)
        << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
    EXPECT_TRUE(w.is_active()) << "the field after the fault";
  }
}

TEST(warp_block, a_block_written_before_the_spline_grid_loads_its_points) {
  // The earlier form: interior points only, as "x y" pairs, 16 x 16 mesh.
  const std::string old_block =
      " <warp>  <divisors>  <x_axis_divisor>\n16\n</x_axis_divisor>  <y_axis_divisor>\n16\n</y_axis_divisor> "
      " </divisors>  <control_points>  <x_axis_control_points>\n4\n</x_axis_control_points> "
      " <y_axis_control_points>\n3\n</y_axis_control_points>  <cp_data> "
      "0 0 0.333333 0 0.666667 0 1 0 0 0.5 0.4 0.55 0.666667 0.5 1 0.5 0 1 0.333333 1 0.666667 1 1 1"
      " </cp_data> </control_points>  <is_active> 1 </is_active> <sel_p_index> -1 </sel_p_index> "
      "<sel_lx_index> -1 </sel_lx_index> <sel_ly_index> -1 </sel_ly_index> </warp> after";
  warp w;
  std::istringstream in(old_block);
  warp::read(in, w);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "after");
  // The 12 pairs fill the 4 x 3 lattice row by row, so the sixth, 0.4 0.55, is point (1, 1). The
  // ring is not in the text and has to be worked out on reading.
  ASSERT_EQ(w.get_x_axis_control_points(), 4);
  ASSERT_EQ(w.get_y_axis_control_points(), 3);
  EXPECT_EQ(w.get_x_axis_divisor(), 16) << "the saved divisors win over the counts' defaults";
  EXPECT_TRUE(w.is_active());
  EXPECT_NEAR(w.get_point(1, 1).x(), 0.4, 1e-6);
  EXPECT_NEAR(w.get_point(1, 1).y(), 0.55, 1e-6);
  EXPECT_NEAR(w.get_point(3, 2).x(), 1.0, 1e-6);
  // The border continues the edge cells: the regular edges stay straight.
  EXPECT_NEAR(w.evaluate(0.0, 0.25).x(), 0.0, 1e-6);
  // The looser tolerance allows for the surface being taken just inside the lattice at u = 1.
  EXPECT_NEAR(w.evaluate(1.0, 0.9).x(), 1.0, 1e-3);

  // Written again it takes the new form and reads back the same.
  const std::string text = block_of(w);
  EXPECT_NE(text.find("<cp_data>  <data>  <row> "), std::string::npos);
  warp back;
  std::istringstream again(text);
  warp::read(again, back);
  EXPECT_EQ(back.get_x_axis_divisor(), 16);
  for (std::size_t k = 0; k < w.get_control_points().size(); ++k) {
    EXPECT_NEAR(back.get_control_points()[k].x, w.get_control_points()[k].x, 1e-5);
    EXPECT_NEAR(back.get_control_points()[k].y, w.get_control_points()[k].y, 1e-5);
  }
}

TEST(warp_block, counts_above_the_cap_are_refused_with_one_line) {
  oxel::test::log_capture log;
  warp w;
  std::istringstream in(
      " <warp> <control_points> <x_axis_control_points>\n5000\n</x_axis_control_points> "
      "<y_axis_control_points>\n4\n</y_axis_control_points> </control_points> "
      "<divisors> <x_axis_divisor>\n2000000000\n</x_axis_divisor> </divisors> </warp>");
  warp::read(in, w);
  // The refused count leaves its axis at 3, while the y count in the same block is still taken.
  // The refused divisor is logged on its own.
  EXPECT_EQ(w.get_x_axis_control_points(), 3);
  EXPECT_EQ(w.get_y_axis_control_points(), 4);
  EXPECT_EQ(log.count(ERROR, "x_axis_control_points 5000 refused"), 1);
  EXPECT_EQ(log.count(ERROR, "x_axis_divisor 2000000000 refused"), 1);
}

TEST(warp_buffers, strip_indices_colours_and_lines_follow_the_lattice) {
  warp w;
  w.set_grid_size(4, 3, 2, 3, true);
  w.select_nearest_point(1.0f, 0.0f, false);
  w.update_buffers(0.0);
  EXPECT_FALSE(w.is_dirty());
  const std::uint32_t width = 7, height = 7;
  ASSERT_EQ(static_cast<std::uint32_t>(w.get_grid_width()), width);
  const std::vector<std::uint32_t>& indices = w.get_mesh_indices();
  // Each of the 6 bands between vertex rows takes 2 * 7 indices, upper and lower vertex in turn,
  // and each of the 5 joins adds 2 more: 84 + 10 = 94.
  ASSERT_EQ(indices.size(), (height - 1) * 2 * width + (2 * height - 4));
  EXPECT_EQ(indices[0], 0u);
  EXPECT_EQ(indices[1], width);
  // The degenerate pair between the first two bands.
  EXPECT_EQ(indices[2 * width], 2 * width - 1);
  // Repeating the last vertex of one band, 13, and the first of the next, 7, gives triangles
  // without area, so one strip can go on from row to row.
  EXPECT_EQ(indices[2 * width + 1], width);
  EXPECT_EQ(indices.back(), width * height - 1);
  EXPECT_EQ(w.get_mesh_matrix()(0, 0), 2.0);
  EXPECT_EQ(w.get_mesh_matrix()(0, 3), -1.0);
  EXPECT_EQ(w.get_mesh_matrix()(2, 2), -1.0);

  // Lines are stored as separate segments with two ends each: a row of 4 points has 3 segments and
  // 6 vertices, so 3 rows make 18, and the columns add 4 * 4 = 16. The ring gets no lines but does
  // count among the 6 x 5 = 30 points.
  EXPECT_EQ(w.line_vertices().get_size(), static_cast<std::uint32_t>((2 * 4 - 2) * 3 + (2 * 3 - 2) * 4));
  ASSERT_EQ(w.point_vertices().get_size(), 30u);
  const auto colours_of = [&](warp& g) {
    std::vector<color_vertex_2f> out;
    const color_vertex_2f* v = g.point_vertices().map_buffer();
    out.assign(v, v + g.point_vertices().get_size());
    g.point_vertices().unmap_buffer();
    return out;
  };
  const int selected = w.index_of(3, 0);
  std::vector<color_vertex_2f> colours = colours_of(w);
  EXPECT_EQ(colours[static_cast<std::size_t>(selected)].b, 1.0f) << "selected: white";
  EXPECT_EQ(colours[0].r, 0.0f);
  EXPECT_EQ(colours[0].g, 1.0f) << "without a radius: green";

  // With a radius the colour fades with the distance.
  w.update_buffers(0.5);
  colours = colours_of(w);
  const warp_control_point& p = w.get_control_points()[0];
  // The same Gaussian as in the moves, with radius 0.5. Index 0 is the ring's corner, resting at
  // (-1/3, -1/2); its squared distance from the selected (1, 0) is 16/9 + 1/4 = 2.03, so g is
  // exp(-4.06), about 0.017.
  const float g = static_cast<float>(std::exp(-0.5 / 0.25 * p.distance * p.distance));
  EXPECT_NEAR(colours[0].r, g, 1e-6);
  EXPECT_NEAR(colours[0].g, g, 1e-6);
  EXPECT_EQ(colours[0].b, 0.0f);
  EXPECT_NEAR(colours[0].a, (g + 1.0f) / 2.0f, 1e-6);
  // A selected line is white along its whole length.
  w.set_selected_line(2, 1);
  w.select_nearest_point(1.0f, 0.0f, false);
  w.update_buffers(0.5);
  colours = colours_of(w);
  EXPECT_EQ(colours[2 * 6 + 0].b, 1.0f);
  EXPECT_EQ(colours[2 * 6 + 5].b, 1.0f);
}

TEST(warp_buffers, without_the_homography_a_keystone_draws_through_its_grid_and_says_so_once) {
  if (warp::has_homography_function()) GTEST_SKIP() << "installed by another test of this process";
  oxel::test::log_capture log;
  for (int k = 0; k < 2; ++k) {
    warp w;
    w.set_grid_size(2, 2, 4, 4, true);
    w.update_buffers(0.0);
    EXPECT_EQ(w.get_mesh_indices().size(), 4u * 2u * 5u + 6u);
  }
  // At most one, not exactly one: another test of this process may have used up the single report
  // before this capture began.
  EXPECT_LE(log.count(WARNING, "no homography available"), 1);
}

class warp_drawing : public gl::test::shader_test {};

TEST_F(warp_drawing, a_bent_grid_puts_the_checker_centre_where_the_surface_says) {
  constexpr int size = 96;
  // Four quadrants, a different colour each: the corner where they meet is
  // the picture's centre.
  std::vector<gl::test::rgba_f> texels;
  // Red fills the half with x below 48 and green the half with y below 48, so the vertical and the
  // horizontal edge can be found apart.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      texels.push_back({x < size / 2 ? 1.0f : 0.0f, y < size / 2 ? 1.0f : 0.0f, 0.0f, 1.0f});
  const gl::test::rect_texture picture(size, size, texels);
  gl::test::shader_target target(size, size, false);
  ASSERT_TRUE(target.complete());
  warp w = bent_warp();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  // Rectangle textures are addressed in texels, while the mesh carries u and v from 0 to 1, so the
  // texture matrix scales them by 96.
  glScalef(size, size, 1.0f);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_TEXTURE_RECTANGLE);
  glBindTexture(GL_TEXTURE_RECTANGLE, picture.name());
  // No update_buffers call comes before this one, so draw_mesh also has to see to the buffers.
  w.draw_mesh(0.0f);
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  glDisable(GL_TEXTURE_RECTANGLE);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  const std::vector<gl::test::rgba_f> pixels = target.read();
  const auto red_at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * size + x)][0] > 128.0f; };
  const auto green_at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * size + x)][1] > 128.0f; };
  // The centre now sits at (0.6, 0.4): along row y = 0.4 the red half ends
  // near x = 0.6, and along column x = 0.6 the green half ends near y = 0.4.
  const int row = static_cast<int>(0.4 * size) + 3;
  // Each scan runs a few pixels beside the meeting corner at (57.6, 38.4), along row 38 + 3 = 41
  // and column 57 - 3 = 54, so it crosses one edge clear of the corner itself.
  int red_end = 0;
  while (red_end < size && red_at(red_end, row)) ++red_end;
  EXPECT_NEAR(red_end, 0.6 * size, 3.0);
  const int column = static_cast<int>(0.6 * size) - 3;
  int green_end = 0;
  while (green_end < size && green_at(column, green_end)) ++green_end;
  EXPECT_NEAR(green_end, 0.4 * size, 3.0);
  // The corners stay where they were.
  EXPECT_TRUE(red_at(1, 1) && green_at(1, 1));
  EXPECT_TRUE(!red_at(size - 2, size - 2) && !green_at(size - 2, size - 2));
}

}  // namespace
}  // namespace oxel::gl::splines
