#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/math/vector.h"

namespace oxel::gl::splines {

// A warp grid over a picture or a device's output: columns x rows control
// points in normalised coordinates (0 to 1), an active flag, a selected point
// and one selected grid line, and the mesh the drawing uses: divisor_x x
// divisor_y vertices spread bilinearly over the control points. A new warp
// holds a regular 4 by 4 grid and a 16 by 16 mesh.
class warp {
 public:
  using point = math::vector<2, double>;

  // The most control points or mesh divisions per axis a saved text may ask
  // for; a larger count is refused.
  static constexpr int max_count = 1024;

  warp();
  // Copies mark the copy for rebuilding.
  warp(const warp& other);
  warp& operator=(const warp& other);

  // Sizes below 2 by 2 are ignored. Otherwise the grid gets that many control
  // points; with `resample` the new points follow the old grid's shape
  // (bilinear), otherwise they are the regular grid.
  void set_grid_size(int grid_columns, int grid_rows, bool resample = false);
  // The same with the cell spacing given (-1: automatic, the only spacing
  // this grid has) and `regular` choosing a regular layout over resampling.
  void set_grid_size(int grid_columns, int grid_rows, double cell_width, double cell_height, bool regular);
  int get_columns() const { return columns; }
  int get_rows() const { return rows; }
  // The mesh subdivision per axis; values below 2 are ignored.
  void set_divisors(int x, int y);
  int get_divisor_x() const { return divisor_x; }
  int get_divisor_y() const { return divisor_y; }
  // The cell spacing of the regular grid.
  point get_spacing() const;
  point get_point(int column, int row) const;
  void set_point(int column, int row, const point& p);
  const std::vector<point>& get_points() const { return points; }

  // The control points as text: "x y" per point, row by row.
  std::string get_control_point_text() const;
  // Takes the points of such a text for the current grid; a text with fewer
  // numbers leaves the remaining points as they are.
  void parse_control_point_text(const std::string& text);

  // The selected control point (-1: none); an index outside the grid selects
  // none. It becomes the only selected point.
  void select(std::int32_t index);
  std::int32_t get_selected_point() const { return selected_point; }
  // Whether the point takes part in moves (several may).
  bool is_selected(std::int32_t index) const;
  std::vector<std::int32_t> get_selected_points() const;
  // The control point nearest to (x, y); -1 for an empty grid.
  std::int32_t find_nearest_point(float x, float y) const;
  // Picks the point nearest to (x, y): alone selected, or with `toggle` its
  // selection flips and the others keep theirs. Records (x, y) as the last
  // pointer position.
  void select_nearest_point(float x, float y, bool toggle);
  // Mode 1 chooses the column, mode 2 the row, of the point nearest to
  // (x, y), which becomes the only selected point; mode 0 clears the chosen
  // line. Records (x, y) as the last pointer position.
  void select_line(float x, float y, int mode);
  // Moves the selection by (x, y) minus the last pointer position with the
  // Gaussian falloff, then records (x, y).
  void drag_selection_to(float x, float y, float falloff);
  // Moves the selected points by (dx, dy) and every other point by the offset
  // weighted exp(-d^2 / (2 radius^2)), d its distance to the nearest selected
  // point; radius 0 moves only the selection.
  void apply_gaussian_offset(float dx, float dy, float radius);
  // Moves the rows of the selected points by y minus the last y and their
  // columns by x minus the last x; a negative coordinate leaves that axis.
  // Records the position and rebuilds the mesh.
  void move_selected_lines(float x, float y);
  point get_last_pointer() const { return last_pointer; }
  // One grid line is selected at a time: selecting a line clears both line
  // selections first, so -1 leaves none.
  void select_x_line(std::int32_t index);
  void select_y_line(std::int32_t index);
  std::int32_t get_selected_x_line() const { return selected_x_line; }
  std::int32_t get_selected_y_line() const { return selected_y_line; }

  bool is_enabled() const { return enabled; }
  void set_enabled(bool on) { enabled = on; }
  // True until the mesh is rebuilt (by `recompute` or `mark_built`).
  bool needs_rebuild() const { return dirty; }
  void mark_built() { dirty = false; }
  // Rebuilds the mesh from the control points.
  void recompute();
  // divisor_x x divisor_y vertices, row by row (valid after `recompute`).
  const std::vector<point>& get_mesh() const { return mesh; }

  // Draws the control points (GL points at the caller's size, selected ones
  // red) and the grid lines; with `unit_ortho` inside a pushed unit view.
  void draw(float value, bool unit_ortho);
  // Draws the mesh textured with whatever rectangle or 2D texture is bound,
  // texture coordinates the regular mesh positions (0 to 1, through the
  // caller's texture matrix), positions the warped ones in a unit view of
  // its own (in the caller's view without `unit_ortho`). Rebuilds the mesh
  // first when the grid changed.
  void draw_textured(float value, bool unit_ortho = true);

  // The <warp> block: divisors, control-point counts and text, active flag
  // and selection.
  static void write(std::ostream& out, const warp& w);
  // Reads a <warp> block; when the next token does not open one the stream
  // goes back and the warp stays as it was. Fields may come in any order and
  // a field missing from the text keeps its value.
  static void read(std::istream& in, warp& w);

 private:
  point sample(double u, double v) const;

  int columns = 4;
  int rows = 4;
  int divisor_x = 16;
  int divisor_y = 16;
  bool enabled = false;
  bool dirty = true;
  std::int32_t selected_point = -1;
  std::int32_t selected_x_line = -1;
  std::int32_t selected_y_line = -1;
  point last_pointer{-1.0, -1.0};
  std::vector<bool> selected;
  std::vector<point> points;
  std::vector<point> mesh;
};

}  // namespace oxel::gl::splines
