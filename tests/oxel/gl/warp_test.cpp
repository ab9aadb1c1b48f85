#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "oxel/gl/splines/warp.h"
#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace oxel::gl::splines {
namespace {

using point = warp::point;

// A 3 x 2 grid with one moved point, an 8 x 4 mesh, active, point 4 selected.
warp sample_warp() {
  warp w;
  w.set_grid_size(3, 2);
  w.set_divisors(8, 4);
  w.set_point(1, 1, {0.5, 0.875});
  w.set_enabled(true);
  w.select(4);
  return w;
}

std::string text_of(const warp& w) {
  std::ostringstream out;
  warp::write(out, w);
  return out.str();
}

void expect_same_grid(const warp& a, const warp& b) {
  EXPECT_EQ(a.get_columns(), b.get_columns());
  EXPECT_EQ(a.get_rows(), b.get_rows());
  EXPECT_EQ(a.get_divisor_x(), b.get_divisor_x());
  EXPECT_EQ(a.get_divisor_y(), b.get_divisor_y());
  EXPECT_EQ(a.get_points(), b.get_points());
  EXPECT_EQ(a.is_enabled(), b.is_enabled());
  EXPECT_EQ(a.get_selected_point(), b.get_selected_point());
}

TEST(warp_text, the_written_form_reads_back_and_the_blocks_may_come_in_any_order) {
  const warp saved = sample_warp();
  const std::string text = text_of(saved);
  EXPECT_NE(text.find(" <x_axis_divisor>\n8\n</x_axis_divisor> "), std::string::npos) << text;
  EXPECT_NE(text.find(" <y_axis_control_points>\n2\n</y_axis_control_points> "), std::string::npos);
  EXPECT_NE(text.find(" <is_active> 1 </is_active> <sel_p_index> 4 </sel_p_index> "), std::string::npos);

  warp back;
  std::istringstream in(text + "after");
  warp::read(in, back);
  expect_same_grid(saved, back);
  EXPECT_FALSE(back.needs_rebuild()) << "reading recomputes the mesh";
  EXPECT_EQ(back.get_mesh().size(), 32u);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "after");

  // The control points before the divisors, and the point text before the counts.
  const std::string swapped =
      " <warp> <control_points> <cp_data> " + saved.get_control_point_text() +
      " </cp_data> <y_axis_control_points>\n2\n</y_axis_control_points> "
      "<x_axis_control_points>\n3\n</x_axis_control_points> </control_points> "
      "<sel_p_index> 4 </sel_p_index> <is_active> 1 </is_active> "
      "<divisors> <y_axis_divisor>\n4\n</y_axis_divisor> <x_axis_divisor>\n8\n</x_axis_divisor> </divisors> </warp>";
  warp other;
  std::istringstream swapped_in(swapped);
  warp::read(swapped_in, other);
  expect_same_grid(saved, other);
}

TEST(warp_text, one_grid_line_is_selected_at_a_time) {
  struct row {
    int x_line;
    int y_line;
    int want_x;
    int want_y;
  };
  for (const row r : {row{3, -1, -1, -1}, row{1, -1, -1, -1}, row{-1, 1, -1, 1}, row{2, 0, -1, 0}}) {
    warp w;
    std::istringstream in(" <warp> <sel_lx_index> " + std::to_string(r.x_line) + " </sel_lx_index> <sel_ly_index> " +
                          std::to_string(r.y_line) + " </sel_ly_index> </warp>");
    warp::read(in, w);
    EXPECT_EQ(w.get_selected_x_line(), r.want_x) << r.x_line << " " << r.y_line;
    EXPECT_EQ(w.get_selected_y_line(), r.want_y) << r.x_line << " " << r.y_line;
  }
  warp w;
  w.select_x_line(2);
  const std::string text = text_of(w);
  warp back;
  std::istringstream in(text);
  warp::read(in, back);
  EXPECT_EQ(back.get_selected_x_line(), -1) << "the y line of -1 written after it clears it";
}

TEST(warp_text, counts_above_the_cap_are_refused_with_one_line_and_missing_fields_keep_their_values) {
  oxel::test::log_capture log;
  warp w = sample_warp();
  std::istringstream in(
      " <warp> <control_points> <x_axis_control_points>\n5000\n</x_axis_control_points> "
      "<y_axis_control_points>\n3\n</y_axis_control_points> </control_points> "
      "<divisors> <x_axis_divisor>\n2000000000\n</x_axis_divisor> </divisors> </warp>");
  warp::read(in, w);
  EXPECT_EQ(w.get_columns(), 3) << "5000 columns refused";
  EXPECT_EQ(w.get_rows(), 3) << "the other count is taken";
  EXPECT_EQ(w.get_divisor_x(), 8);
  EXPECT_EQ(w.get_divisor_y(), 4);
  EXPECT_EQ(log.count(ERROR, "x_axis_control_points 5000 refused"), 1);
  EXPECT_EQ(log.count(ERROR, "x_axis_divisor 2000000000 refused"), 1);
  EXPECT_TRUE(w.is_enabled());
  // The grid grew from 2 to 3 rows following its old shape.
  EXPECT_EQ(w.get_point(1, 1), (point{0.5, 0.5 * 0.875}));
}

TEST(warp_text, the_mesh_spreads_the_divisors_over_the_control_points) {
  warp w;
  w.set_grid_size(2, 2);
  w.set_point(1, 1, {2.0, 2.0});
  w.set_divisors(3, 2);
  w.recompute();
  ASSERT_EQ(w.get_mesh().size(), 6u);
  EXPECT_EQ(w.get_mesh()[1], (point{0.5, 0.0}));
  EXPECT_EQ(w.get_mesh()[5], (point{2.0, 2.0}));
  EXPECT_EQ(w.get_mesh()[4], (point{1.0, 1.5}));
}

}  // namespace
}  // namespace oxel::gl::splines
