#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/gl/gl_vertex.h"
#include "oxel/gl/vertex_layouts.h"
#include "oxel/math/matrix.h"
#include "oxel/math/vector.h"

namespace oxel::gl::splines {

// One control point of the lattice: where it is now, where it rests in the
// undeformed lattice, its distance (in rest coordinates) from the selected
// point and whether it takes part in moves.
struct warp_control_point {
  float x = 0.0f;
  float y = 0.0f;
  float rest_x = 0.0f;
  float rest_y = 0.0f;
  float distance = 0.0f;
  bool sel = false;
};

// One vertex of the dense grid: its evaluated position and its parameter
// position (0 to 1, the last row and column at 0.9999).
struct warp_grid_vertex {
  float x = 0.0f;
  float y = 0.0f;
  float u = 0.0f;
  float v = 0.0f;
};

// A spline warp grid over a picture or a device's output. The operator drags
// a lattice of control points (normalised output coordinates, 0 to 1) that
// carries a border ring one cell outside, which only shapes the splines; a
// dense grid is evaluated from it with Catmull-Rom splines and drawn as one
// triangle strip, with the lattice drawn over it for editing. A 2 x 2 lattice
// is a keystone quad drawn through a homography.
class warp {
 public:
  using point = math::vector<2, double>;
  using matrix4 = math::matrix<4, 4, double>;

  // The most control points or grid divisions per axis a saved text may ask
  // for; a larger count is refused.
  static constexpr int max_count = 1024;

  // The four-point homography of the keystone case: fills `h` (row-major)
  // mapping each `from` position onto its `to`; false when it cannot.
  using homography_function =
      std::function<bool(const std::array<point, 4>& from, const std::array<point, 4>& to, double h[9])>;
  // Installed once by the calibration library; without it a 2 x 2 lattice
  // draws through the grid mesh (and says so once in the log).
  static void set_homography_function(homography_function function);
  static bool has_homography_function();

  // 3 x 3 control points, divisors 10, target sizes 128, nothing selected.
  warp();
  // Copies are rebuilt before their first draw; a grid not yet evaluated is
  // not copied.
  warp(const warp& other);
  warp& operator=(const warp& other);

  int get_x_axis_control_points() const { return x_axis_cp_; }
  int get_y_axis_control_points() const { return y_axis_cp_; }
  int get_x_axis_divisor() const { return x_divisor_; }
  int get_y_axis_divisor() const { return y_divisor_; }
  // Grid vertices per row (W) and rows (H), known before the grid is evaluated.
  int get_grid_width() const { return grid_width_; }
  int get_grid_height() const { return grid_height_; }

  // Every control point back to its rest position.
  void reset_control_points();
  // The same, and the grid rebuilt from the current divisors.
  void reset();
  // Nothing below 2 x 2. Without `reset` the new lattice follows the current
  // surface; with it the lattice is regular and nothing is selected. A
  // divisor of -1 is the target size divided by the count.
  void set_grid_size(int columns, int rows, int x_divisor, int y_divisor, bool reset);
  // A new count of control points along one axis, following the current
  // surface; the divisors follow the target sizes. Below 2 is refused.
  void set_x_axis_control_points(int size);
  void set_y_axis_control_points(int size);
  // Grid vertices per control cell; below 2 is refused.
  void set_x_axis_divisor(int value);
  void set_y_axis_divisor(int value);
  // A lattice of that many interior points (and its border ring at rest)
  // following the current surface; empty below 2 x 2.
  std::vector<warp_control_point> resample(int x_resolution, int y_resolution) const;
  // The surface at (u, v), 0 to 1.
  point evaluate(double u, double v) const;
  // One Catmull-Rom segment between p1 and p2 at t (0 to 1).
  double evaluate_spline(double t, double p0, double p1, double p2, double p3) const;
  // Each point's distance in rest coordinates to the selected point.
  void compute_distances();

  // Moves the control points by (dx, dy): with a radius above 0 each by its
  // Gaussian weight of its distance, otherwise only the selected ones.
  void apply_gaussian_offset(float dx, float dy, float radius);
  // The offset from the last pointer position to (x, y), applied with the
  // radius; (x, y) becomes the last position.
  void move_selection_to(float x, float y, float radius);
  // Moves the row (by y) and the column (by x) of each selected point from
  // the last pointer position; a negative coordinate keeps that axis still.
  void move_selected_lines_to(float x, float y);
  // Exactly this point selected (an index outside the lattice: none).
  void select_point(int index);
  // The point nearest to (x, y) (the first of equal distances): alone
  // selected, or with `toggle` its flag inverted and the others kept.
  void select_nearest_point(float x, float y, bool toggle);
  // Axis 1 selects the column line, axis 2 the row line through the point
  // nearest to (x, y); axis 0 clears both.
  void set_selected_line(int index, int axis);
  void select_nearest_line(float x, float y, int axis);

  // The control points as their <cp_data> text.
  std::string write_cp_data() const;
  // Loads the control points from such a text (also the "x y" pairs of
  // interior points written by earlier versions); another text changes nothing.
  void read_cp_data(const std::string& text);

  // Rebuilds the GL arrays when the model changed or the radius did.
  void update_buffers(double radius);
  // The lattice overlay: its points (GL points) and lines; with
  // `unit_ortho` in a unit view of its own.
  void draw(float radius, bool unit_ortho);
  // The warped mesh, textured with whatever texture is bound (texture
  // coordinates the grid's u, v), through the mesh matrix on top of the
  // caller's projection: 0 to 1 maps onto -1 to 1.
  void draw_mesh(float radius);

  // The lattice, border included, row-major: (rows + 2) x (columns + 2).
  const std::vector<warp_control_point>& get_control_points() const { return control_points_; }
  // An interior control point's current position by its column and row
  // (0-based, border excluded); (0, 0) outside the lattice.
  point get_point(int column, int row) const;
  void set_point(int column, int row, const point& p);
  // The index in the lattice of interior point (column, row).
  int index_of(int column, int row) const { return (row + 1) * (x_axis_cp_ + 2) + column + 1; }
  std::vector<std::int32_t> get_selected_points() const;
  // The grid is evaluated when first asked for after a change (a draw, a
  // check), not by each change: reads and copies of warps that are never
  // drawn evaluate nothing.
  const std::vector<warp_grid_vertex>& get_grid_points() const {
    if (grid_stale_) evaluate_grid();
    return grid_points_;
  }
  int get_selected_point() const { return selected_point_; }
  int get_selected_row_line() const { return selected_row_line_; }
  int get_selected_column_line() const { return selected_column_line_; }
  point get_last_pointer() const { return {last_x_, last_y_}; }
  bool is_active() const { return is_active_; }
  void set_active(bool on) { is_active_ = on; }
  bool is_dirty() const { return dirty_; }

  // What the last `update_buffers` built (for checks).
  const matrix4& get_mesh_matrix() const { return mesh_matrix_; }
  const std::vector<std::uint32_t>& get_mesh_indices() const { return mesh_indices_; }
  gl_vertex_array<vertex_t2f_v2f>& mesh_vertices() { return mesh_vertices_; }
  gl_vertex_array<color_vertex_2f>& point_vertices() { return point_vertices_; }
  gl_vertex_array<color_vertex_2f>& line_vertices() { return line_vertices_; }

  // The <warp> block: divisors, control-point counts and text, active flag
  // and selection.
  static void write(std::ostream& out, const warp& w);
  // Reads a <warp> block; when the next token does not open one the stream
  // goes back and the warp stays as it was. A field missing from the text
  // keeps its value.
  static void read(std::istream& in, warp& w);

 private:
  static bool call_homography(const std::array<point, 4>& from, const std::array<point, 4>& to, double h[9]);
  // The grid's width and height from the counts and divisors; the grid is
  // evaluated again when next asked for.
  void resize_grid();
  // Every grid vertex from the control points, into the grid's storage.
  void evaluate_grid() const;
  int nearest_point(float x, float y) const;
  bool read_point_pairs(const std::string& text);
  void build_keystone_mesh(bool& built);
  void build_grid_mesh();

  std::vector<warp_control_point> control_points_;
  // Evaluated from the lattice on demand (get_grid_points).
  mutable std::vector<warp_grid_vertex> grid_points_;
  matrix4 basis_;
  float last_x_ = 0.0f;
  float last_y_ = 0.0f;
  int selected_point_ = -1;
  int selected_row_line_ = -1;
  int selected_column_line_ = -1;
  int x_divisor_ = 10;
  int y_divisor_ = 10;
  int grid_width_ = 0;
  int grid_height_ = 0;
  int x_axis_cp_ = 3;
  int y_axis_cp_ = 3;
  int x_size_ = 128;
  int y_size_ = 128;
  bool is_active_ = false;
  double last_radius_ = 0.0;
  bool dirty_ = true;
  mutable bool grid_stale_ = true;
  matrix4 mesh_matrix_;
  std::vector<std::uint32_t> mesh_indices_;
  gl_vertex_array<vertex_t2f_v2f> mesh_vertices_;
  gl_vertex_array<color_vertex_2f> point_vertices_;
  gl_vertex_array<color_vertex_2f> line_vertices_;
};

}  // namespace oxel::gl::splines
