#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

#include "oxel/math/vector.h"

namespace oxel::gl::splines {

// A spline warp grid over a device's output: columns x rows control points
// in normalised output coordinates (0 to 1), an enable flag and the indices
// of the selected points. A new warp holds a regular 4 by 4 grid.
class warp {
 public:
  using point = math::vector<2, double>;

  warp();
  // Copies mark the copy for rebuilding.
  warp(const warp& other);
  warp& operator=(const warp& other);

  // Sizes below 2 by 2 are ignored. Otherwise the grid gets those divisors;
  // with `resample` the new points follow the old grid's shape (bilinear),
  // otherwise they are the regular grid.
  void set_grid_size(int grid_columns, int grid_rows, bool resample = false);
  int get_columns() const { return columns; }
  int get_rows() const { return rows; }
  // The cell spacing of the regular grid.
  point get_spacing() const;
  point get_point(int column, int row) const;
  void set_point(int column, int row, const point& p);
  const std::vector<point>& get_points() const { return points; }
  const std::vector<std::int32_t>& get_selection() const { return selection; }
  void select(std::int32_t index);
  bool is_enabled() const { return enabled; }
  void set_enabled(bool on) { enabled = on; }
  // True until the drawing rebuilds its mesh (cleared by `mark_built`).
  bool needs_rebuild() const { return dirty; }
  void mark_built() { dirty = false; }

  // The <warp> block: divisors, enable flag, control points and selection.
  static void write(std::ostream& out, const warp& w);
  // Reads a <warp> block; when the next token does not open one the stream
  // goes back and the warp stays as it was.
  static void read(std::istream& in, warp& w);

 private:
  point sample(double u, double v) const;

  int columns = 4;
  int rows = 4;
  bool enabled = false;
  bool dirty = true;
  std::vector<point> points;
  std::vector<std::int32_t> selection;
};

}  // namespace oxel::gl::splines
