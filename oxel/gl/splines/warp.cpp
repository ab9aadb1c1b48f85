/*
 * Turns a small lattice of draggable control points into a smooth surface and caches a dense grid
 * of samples from it. Selection calls record the pointer position and flag points; move calls
 * shift points by the difference from that position and then replace it. Edits to positions or
 * counts mark the grid stale, and evaluate_grid() refills it when get_grid_points() next asks,
 * while dirty_ separately says that the draw buffers are out of date. The lattice is stored row by
 * row with a border ring, so its stride is the column count plus 2. Changing a count samples the
 * old surface through resample(), which must run before the count members change.
 */
#include "oxel/gl/splines/warp.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <sstream>
#include <string>

#include "oxel/assert.h"

namespace oxel::gl::splines {

namespace {

// The last row and column of the grid evaluate just inside the last cell.
double clamp_end(double t) { return t == 1.0 ? 1.0 - 0.0001 : t; }

// A local static is constructed on first use, so a hook installed during another file's static
// initialisation finds it ready.
warp::homography_function& homography_hook() {
  static warp::homography_function function;
  return function;
}

// The surface in the cell at column cx of the lattice rows r[0..3] around
// it, at fractions fx and fy of the cell: x bends across the rows, y across
// the columns.
warp::point point_in_cell(const warp& w, const warp_control_point* const (&r)[4], int cx, double fx, double fy) {
  // The cell's corners are r[1] and r[2] at columns cx + 1 and cx + 2; the outer rows and columns
  // only shape the curves. Each xs[l] is a straight blend along one row and each ys[l] a straight
  // blend down one column, so only one spline per coordinate is needed.
  double xs[4];
  double ys[4];
  for (int l = 0; l < 4; ++l) {
    xs[l] = (1.0 - fx) * r[l][cx + 1].x + fx * r[l][cx + 2].x;
    ys[l] = (1.0 - fy) * r[1][cx + l].y + fy * r[2][cx + l].y;
  }
  return {w.evaluate_spline(fy, xs[0], xs[1], xs[2], xs[3]), w.evaluate_spline(fx, ys[0], ys[1], ys[2], ys[3])};
}

}  // namespace

// Replaces the earlier hook for all warps; an empty function uninstalls it.
void warp::set_homography_function(homography_function function) { homography_hook() = std::move(function); }

bool warp::has_homography_function() { return static_cast<bool>(homography_hook()); }

// Without a hook this returns false and leaves h untouched.
bool warp::call_homography(const std::array<point, 4>& from, const std::array<point, 4>& to, double h[9]) {
  return homography_hook() && homography_hook()(from, to, h);
}

// Each basis row gives one polynomial coefficient, constant term first, as evaluate_spline() reads
// them. The lattice must have its size before reset(), which writes into it but never resizes it:
// 3 x 3 points need 5 x 5 = 25 entries.
warp::warp()
    : basis_(0.0, 1.0, 0.0, 0.0,  //
             -0.5, 0.0, 0.5, 0.0,  //
             1.0, -2.5, 2.0, -0.5,  //
             -0.5, 1.5, -1.5, 0.5) {
  control_points_.resize(static_cast<std::size_t>((x_axis_cp_ + 2) * (y_axis_cp_ + 2)));
  reset();
}

// The mesh matrix, indices and vertex arrays are not copied; dirty_ starts true so that they are
// built anew. Members are listed by hand, so a new one has to be added here and in operator=.
warp::warp(const warp& other)
    : control_points_(other.control_points_),
      basis_(other.basis_),
      last_x_(other.last_x_),
      last_y_(other.last_y_),
      selected_point_(other.selected_point_),
      selected_row_line_(other.selected_row_line_),
      selected_column_line_(other.selected_column_line_),
      x_divisor_(other.x_divisor_),
      y_divisor_(other.y_divisor_),
      grid_width_(other.grid_width_),
      grid_height_(other.grid_height_),
      x_axis_cp_(other.x_axis_cp_),
      y_axis_cp_(other.y_axis_cp_),
      x_size_(other.x_size_),
      y_size_(other.y_size_),
      is_active_(other.is_active_),
      last_radius_(other.last_radius_),
      dirty_(true),
      grid_stale_(other.grid_stale_) {
  if (!grid_stale_) grid_points_ = other.grid_points_;
}

warp& warp::operator=(const warp& other) {
  if (this == &other) return *this;
  control_points_ = other.control_points_;
  grid_stale_ = other.grid_stale_;
  // When the source is stale the old samples stay in storage, but the copied flag keeps
  // get_grid_points() from returning them before a refill.
  if (!grid_stale_) grid_points_ = other.grid_points_;
  basis_ = other.basis_;
  last_x_ = other.last_x_;
  last_y_ = other.last_y_;
  selected_point_ = other.selected_point_;
  selected_row_line_ = other.selected_row_line_;
  selected_column_line_ = other.selected_column_line_;
  x_divisor_ = other.x_divisor_;
  y_divisor_ = other.y_divisor_;
  grid_width_ = other.grid_width_;
  grid_height_ = other.grid_height_;
  x_axis_cp_ = other.x_axis_cp_;
  y_axis_cp_ = other.y_axis_cp_;
  x_size_ = other.x_size_;
  y_size_ = other.y_size_;
  is_active_ = other.is_active_;
  last_radius_ = other.last_radius_;
  dirty_ = true;
  return *this;
}

// Needs a lattice already sized for the current counts, both at least 2 because of the division.
// Selection flags and distances are kept.
void warp::reset_control_points() {
  const int columns = x_axis_cp_ + 2;
  for (int i = 0; i < y_axis_cp_ + 2; ++i)
    for (int j = 0; j < columns; ++j) {
      warp_control_point& p = control_points_[static_cast<std::size_t>(i * columns + j)];
      // Subtracting 1 puts the border outside 0 to 1: with 3 points, columns 0 to 4 rest at -0.5,
      // 0, 0.5, 1 and 1.5.
      p.rest_x = p.x = static_cast<float>(static_cast<double>(j - 1) / (x_axis_cp_ - 1));
      p.rest_y = p.y = static_cast<float>(static_cast<double>(i - 1) / (y_axis_cp_ - 1));
    }
}

// Neighbouring cells share their edge vertices, hence one extra at the end: 3 points with divisor
// 10 give 2 * 10 + 1 = 21.
void warp::resize_grid() {
  grid_width_ = (x_axis_cp_ - 1) * x_divisor_ + 1;
  grid_height_ = (y_axis_cp_ - 1) * y_divisor_ + 1;
  grid_stale_ = true;
}

void warp::reset() {
  reset_control_points();
  resize_grid();
  dirty_ = true;
}

// The curve passes through p1 at t = 0 and p2 at t = 1, while p0 and p3 only set the slopes there.
// For 0, 0, 1, 1 the coefficients are 0, 0.5, 1.5, -1, which give 0.5 at t = 0.5.
double warp::evaluate_spline(double t, double p0, double p1, double p2, double p3) const {
  double c[4];
  for (int r = 0; r < 4; ++r)
    c[r] = basis_(r, 0) * p0 + basis_(r, 1) * p1 + basis_(r, 2) * p2 + basis_(r, 3) * p3;
  return ((c[3] * t + c[2]) * t + c[1]) * t + c[0];
}

warp::point warp::evaluate(double u, double v) const {
  // With 3 points, u = 1 would give cell 2, whose four columns run past the 5 in the lattice. At
  // 0.9999 the product is 1.9998, so the cell is 1 and the fraction 0.9998.
  u = clamp_end(u);
  v = clamp_end(v);
  const int n = x_axis_cp_;
  const int m = y_axis_cp_;
  // The integer part picks the cell and the rest is the position in it: with 3 points, u = 0.75
  // gives 1.5, so cell 1 at fraction 0.5.
  const int cx = static_cast<int>((n - 1) * u);
  const int cy = static_cast<int>((m - 1) * v);
  const double fx = (n - 1) * u - cx;
  const double fy = (m - 1) * v - cy;
  const int columns = n + 2;
  // The four rows and columns of the cell's neighbourhood lie in the lattice.
  if (!OXEL_ASSERT(cx >= 0 && cx + 3 < x_axis_cp_ + 2 && cy >= 0 && cy + 3 < y_axis_cp_ + 2)) return {0.0, 0.0};
  // Lattice row cy lies one row before the cell, because the border shifts interior rows by one.
  const warp_control_point* const first = control_points_.data() + static_cast<std::ptrdiff_t>(cy) * columns;
  const warp_control_point* const rows[4] = {first, first + columns, first + 2 * columns, first + 3 * columns};
  return point_in_cell(*this, rows, cx, fx, fy);
}

void warp::evaluate_grid() const {
  // The arithmetic of evaluate() for every vertex, in the same order, with
  // each row's cell found once and the lattice read in place: a dense grid
  // has up to millions of vertices. The vector keeps its storage when the
  // grid shrinks and grows in place.
  grid_points_.resize(static_cast<std::size_t>(grid_width_) * static_cast<std::size_t>(grid_height_));
  grid_stale_ = false;
  // Counts of at least 2 and divisors of at least 1 keep both grid sizes at 2 or more, so neither
  // step divides by zero.
  const double step_v = 1.0 / (grid_height_ - 1);
  const double step_u = 1.0 / (grid_width_ - 1);
  const int n = x_axis_cp_;
  const int m = y_axis_cp_;
  const int columns = n + 2;
  const warp_control_point* const lattice = control_points_.data();
  warp_grid_vertex* g = grid_points_.data();
  for (int i = 0; i < grid_height_; ++i) {
    const double row_v = i * step_v;
    const double v = clamp_end(row_v);
    const int cy = static_cast<int>((m - 1) * v);
    const double fy = (m - 1) * v - cy;
    // If the cell falls outside, row 0 stands in so that the row pointers stay within the lattice;
    // they are then not read, as each vertex goes through evaluate().
    const bool rows_inside = cy >= 0 && cy + 3 < m + 2;
    // The four lattice rows around the cell.
    const warp_control_point* const first = lattice + static_cast<std::ptrdiff_t>(rows_inside ? cy : 0) * columns;
    const warp_control_point* const rows[4] = {first, first + columns, first + 2 * columns, first + 3 * columns};
    for (int j = 0; j < grid_width_; ++j, ++g) {
      const double column_u = j * step_u;
      const double u = clamp_end(column_u);
      const int cx = static_cast<int>((n - 1) * u);
      const double fx = (n - 1) * u - cx;
      const point p = rows_inside && cx >= 0 && cx + 3 < columns
                          ? point_in_cell(*this, rows, cx, fx, fy)
                          : evaluate(column_u, row_v);  // outside the lattice: its check reports it
      g->x = static_cast<float>(p.x());
      g->y = static_cast<float>(p.y());
      // The clamped parameters are stored, so they match the place where the position was
      // evaluated.
      g->u = static_cast<float>(u);
      g->v = static_cast<float>(v);
    }
  }
}

// Reads the current lattice and counts but changes neither, so callers can assign the result and
// then update the counts. The new points start unselected with distance 0.
std::vector<warp_control_point> warp::resample(int x_resolution, int y_resolution) const {
  std::vector<warp_control_point> out;
  if (!OXEL_ASSERT(x_resolution >= 2 && y_resolution >= 2)) return out;
  const int columns = x_resolution + 2;
  out.resize(static_cast<std::size_t>(columns * (y_resolution + 2)));
  for (int i = 0; i < y_resolution + 2; ++i)
    for (int j = 0; j < columns; ++j) {
      warp_control_point& p = out[static_cast<std::size_t>(i * columns + j)];
      p.rest_x = p.x = static_cast<float>(static_cast<double>(j - 1) / (x_resolution - 1));
      p.rest_y = p.y = static_cast<float>(static_cast<double>(i - 1) / (y_resolution - 1));
    }
  // Only interior points follow the surface; the ring keeps the regular positions from the first
  // loop. Going from 3 to 5 columns, new column 2 samples u = 0.25, halfway through the first old
  // cell.
  for (int row = 1; row <= y_resolution; ++row)
    for (int column = 1; column <= x_resolution; ++column) {
      const double u = static_cast<double>(column - 1) / (x_resolution - 1);
      const double v = static_cast<double>(row - 1) / (y_resolution - 1);
      const point s = evaluate(u, v);
      warp_control_point& p = out[static_cast<std::size_t>(row * columns + column)];
      p.x = static_cast<float>(s.x());
      p.y = static_cast<float>(s.y());
      // Rest positions get the same end clamp as evaluate(), so on an undeformed surface position
      // and rest still agree at the last row and column.
      p.rest_x = static_cast<float>(clamp_end(u));
      p.rest_y = static_cast<float>(clamp_end(v));
    }
  return out;
}

void warp::set_grid_size(int columns, int rows, int x_divisor, int y_divisor, bool reset_points) {
  if (columns < 2 || rows < 2) return;
  // Must come before the counts change, since evaluate() uses them to address the old lattice.
  if (!reset_points) control_points_ = resample(columns, rows);
  x_axis_cp_ = columns;
  y_axis_cp_ = rows;
  // With the default size of 128, 3 columns give a divisor of 42 and so 85 grid vertices per row.
  x_divisor_ = x_divisor == -1 ? x_size_ / columns : x_divisor;
  y_divisor_ = y_divisor == -1 ? y_size_ / rows : y_divisor;
  // A count above the target size would give a divisor of 0: a grid without
  // cells.
  x_divisor_ = std::max(1, x_divisor_);
  y_divisor_ = std::max(1, y_divisor_);
  if (reset_points) {
    // Clearing first makes resize() create fresh entries; otherwise surviving points would keep
    // their selection flags and distances.
    control_points_.clear();
    control_points_.resize(static_cast<std::size_t>((columns + 2) * (rows + 2)));
    reset_control_points();
    selected_point_ = -1;
  }
  resize_grid();
  dirty_ = true;
}

// An unchanged count returns early and keeps the divisors. A real change recomputes both,
// replacing values set by hand: 5 points give 128 / 5 = 25 and a grid width of 101.
void warp::set_x_axis_control_points(int size) {
  OXEL_ASSERT(size > 1);
  if (size < 2 || size == x_axis_cp_ || y_axis_cp_ < 2) return;
  control_points_ = resample(size, y_axis_cp_);
  x_axis_cp_ = size;
  x_divisor_ = std::max(1, x_size_ / size);
  y_divisor_ = std::max(1, y_size_ / y_axis_cp_);
  resize_grid();
  dirty_ = true;
}

// Works like the x version, and the x divisor is recomputed here too.
void warp::set_y_axis_control_points(int size) {
  OXEL_ASSERT(size > 1);
  if (size < 2 || size == y_axis_cp_ || x_axis_cp_ < 2) return;
  control_points_ = resample(x_axis_cp_, size);
  y_axis_cp_ = size;
  x_divisor_ = std::max(1, x_size_ / x_axis_cp_);
  y_divisor_ = std::max(1, y_size_ / size);
  resize_grid();
  dirty_ = true;
}

// Changes only the sampling density; the control points stay put. At 3 points a divisor of 20
// gives a width of 41.
void warp::set_x_axis_divisor(int value) {
  OXEL_ASSERT(value > 1);
  if (value < 2) return;
  x_divisor_ = value;
  resize_grid();
  dirty_ = true;
}

void warp::set_y_axis_divisor(int value) {
  OXEL_ASSERT(value > 1);
  if (value < 2) return;
  y_divisor_ = value;
  resize_grid();
  dirty_ = true;
}

void warp::compute_distances() {
  // The index can be -1, or past the end after a change to fewer points, so both ends are tested.
  if (selected_point_ < 0 || selected_point_ >= static_cast<int>(control_points_.size())) return;
  const warp_control_point& s = control_points_[static_cast<std::size_t>(selected_point_)];
  const double sx = s.rest_x;
  const double sy = s.rest_y;
  // Rest positions are used so that the weights of a drag do not shift as the points move.
  for (warp_control_point& p : control_points_)
    p.distance = static_cast<float>(std::hypot(p.rest_x - sx, p.rest_y - sy));
  dirty_ = true;
}

// With a radius, selection flags are ignored and the stored distances decide, so
// compute_distances() has to run after the selected point changes. Points whose distance is 0 move
// by the full offset.
void warp::apply_gaussian_offset(float dx, float dy, float radius) {
  if (radius > 0.0f) {
    const double r = radius;
    for (warp_control_point& p : control_points_) {
      const double d = p.distance;
      // The weight is 1 at the selected point, about 0.61 at one radius and 0.14 at two. With
      // radius 0.5 in a 3 x 3 lattice, the direct neighbours at rest distance 0.5 follow by 61
      // percent.
      const double g = std::exp((-0.5 / (r * r)) * d * d);
      p.x += static_cast<float>(dx * g);
      p.y += static_cast<float>(dy * g);
    }
  } else {
    for (warp_control_point& p : control_points_)
      if (p.sel) {
        p.x += dx;
        p.y += dy;
      }
  }
  grid_stale_ = true;
  dirty_ = true;
}

// Works in increments, so the last position must come from a selection call. After select_point()
// that is the point's own position, and the point lands on (x, y); after select_nearest_point() it
// is the pointer, and the point keeps its offset from it.
void warp::move_selection_to(float x, float y, float radius) {
  const float dx = x - last_x_;
  const float dy = y - last_y_;
  last_x_ = x;
  last_y_ = y;
  apply_gaussian_offset(dx, dy, radius);
}

void warp::move_selected_lines_to(float x, float y) {
  // The negated test also catches NaN; the axis then gets a difference of 0 and its last position
  // stays.
  if (!(x >= 0.0f)) x = last_x_;
  if (!(y >= 0.0f)) y = last_y_;
  const float dx = x - last_x_;
  const float dy = y - last_y_;
  last_x_ = x;
  last_y_ = y;
  const int columns = x_axis_cp_ + 2;
  const int rows = y_axis_cp_ + 2;
  // Lines are marked first and moved afterwards, so a row holding several selected points moves
  // only once.
  std::vector<bool> row_moves(static_cast<std::size_t>(rows), false);
  std::vector<bool> column_moves(static_cast<std::size_t>(columns), false);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j)
      if (control_points_[static_cast<std::size_t>(i * columns + j)].sel) {
        row_moves[static_cast<std::size_t>(i)] = true;
        column_moves[static_cast<std::size_t>(j)] = true;
      }
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) {
      warp_control_point& p = control_points_[static_cast<std::size_t>(i * columns + j)];
      // Selecting index 12 in a 5 x 5 lattice shifts row 2 in y and column 2 in x; the point
      // itself, on both lines, gets both.
      if (row_moves[static_cast<std::size_t>(i)]) p.y += dy;
      if (column_moves[static_cast<std::size_t>(j)]) p.x += dx;
    }
  grid_stale_ = true;
  dirty_ = true;
}

// Comparing the index with each position needs no range check: one that matches nothing clears all
// flags and leaves selected_point_ at -1 and the last pointer position as it was.
void warp::select_point(int index) {
  selected_point_ = -1;
  for (std::size_t k = 0; k < control_points_.size(); ++k) {
    warp_control_point& p = control_points_[k];
    p.sel = static_cast<int>(k) == index;
    if (p.sel) {
      last_x_ = p.x;
      last_y_ = p.y;
      selected_point_ = index;
    }
  }
}

// Border points take part too. Squared distances are enough for comparing, and -1 comes back only
// for an empty lattice.
int warp::nearest_point(float x, float y) const {
  int best = -1;
  float best_d = 0.0f;
  for (std::size_t k = 0; k < control_points_.size(); ++k) {
    const float dx = control_points_[k].x - x;
    const float dy = control_points_[k].y - y;
    const float d = dx * dx + dy * dy;
    if (best < 0 || d < best_d) {
      best = static_cast<int>(k);
      best_d = d;
    }
  }
  return best;
}

void warp::select_nearest_point(float x, float y, bool toggle) {
  last_x_ = x;
  last_y_ = y;
  const int nearest = nearest_point(x, y);
  if (nearest >= 0) {
    if (toggle) {
      control_points_[static_cast<std::size_t>(nearest)].sel = !control_points_[static_cast<std::size_t>(nearest)].sel;
    } else {
      for (warp_control_point& p : control_points_) p.sel = false;
      control_points_[static_cast<std::size_t>(nearest)].sel = true;
    }
    // The nearest point becomes the reference for distances even when the toggle has just cleared
    // its flag.
    selected_point_ = nearest;
    compute_distances();
  }
  dirty_ = true;
}

void warp::set_selected_line(int index, int axis) {
  selected_row_line_ = -1;
  selected_column_line_ = -1;
  if (axis == 1) selected_row_line_ = index;
  else if (axis == 2) selected_column_line_ = index;
}

void warp::select_nearest_line(float x, float y, int axis) {
  selected_row_line_ = -1;
  selected_column_line_ = -1;
  dirty_ = true;
  // Axis 0 leaves before the pointer position and point selection are touched.
  if (axis == 0) return;
  last_x_ = x;
  last_y_ = y;
  for (warp_control_point& p : control_points_) p.sel = false;
  const int nearest = nearest_point(x, y);
  if (nearest < 0) return;
  // The index counts the border, so it is split by the full stride: 13 in a 5-wide lattice is row
  // 2, column 3.
  const int columns = x_axis_cp_ + 2;
  if (axis == 1) selected_column_line_ = nearest % columns;
  else if (axis == 2) selected_row_line_ = nearest / columns;
  control_points_[static_cast<std::size_t>(nearest)].sel = true;
  selected_point_ = nearest;
  compute_distances();
}

warp::point warp::get_point(int column, int row) const {
  if (column < 0 || row < 0 || column >= x_axis_cp_ || row >= y_axis_cp_) return {0.0, 0.0};
  // Interior (0, 0) of a 3 x 3 lattice is index 6, past the top border row and the left border
  // point.
  const warp_control_point& p = control_points_[static_cast<std::size_t>(index_of(column, row))];
  return {p.x, p.y};
}

// Positions outside the interior are ignored. Rest position and distance stay, so Gaussian weights
// are unaffected.
void warp::set_point(int column, int row, const point& p) {
  if (column < 0 || row < 0 || column >= x_axis_cp_ || row >= y_axis_cp_) return;
  warp_control_point& c = control_points_[static_cast<std::size_t>(index_of(column, row))];
  c.x = static_cast<float>(p.x());
  c.y = static_cast<float>(p.y());
  grid_stale_ = true;
  dirty_ = true;
}

// Indices are in ascending order, count the border, and come from the flags rather than
// selected_point_.
std::vector<std::int32_t> warp::get_selected_points() const {
  std::vector<std::int32_t> out;
  for (std::size_t k = 0; k < control_points_.size(); ++k)
    if (control_points_[k].sel) out.push_back(static_cast<std::int32_t>(k));
  return out;
}

}  // namespace oxel::gl::splines
