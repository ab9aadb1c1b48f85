#include "oxel/calibration_tools/calibration_2d_interface.h"

#include <array>
#include <cmath>
#include <utility>

#include "oxel/assert.h"
#include "oxel/log_stream.h"

namespace oxel::calibration {

namespace {

constexpr int unknowns = 8;
using system = std::array<std::array<double, unknowns + 1>, unknowns>;

// Gaussian elimination with partial pivoting of an 8 x 8 system (last column
// the right-hand side); false when a pivot vanishes.
bool solve(system m, std::array<double, unknowns>& x) {
  double scale = 0.0;
  for (const auto& row : m)
    for (int c = 0; c < unknowns; ++c) scale = std::max(scale, std::abs(row[static_cast<std::size_t>(c)]));
  if (!(scale > 0.0) || !std::isfinite(scale)) return false;
  for (int col = 0; col < unknowns; ++col) {
    int pivot = col;
    for (int r = col + 1; r < unknowns; ++r)
      if (std::abs(m[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)]) >
          std::abs(m[static_cast<std::size_t>(pivot)][static_cast<std::size_t>(col)]))
        pivot = r;
    const auto c = static_cast<std::size_t>(col);
    if (std::abs(m[static_cast<std::size_t>(pivot)][c]) <= scale * 1e-12) return false;
    std::swap(m[c], m[static_cast<std::size_t>(pivot)]);
    for (int r = col + 1; r < unknowns; ++r) {
      auto& row = m[static_cast<std::size_t>(r)];
      const double f = row[c] / m[c][c];
      for (std::size_t k = c; k <= unknowns; ++k) row[k] -= f * m[c][k];
    }
  }
  for (int r = unknowns - 1; r >= 0; --r) {
    const auto i = static_cast<std::size_t>(r);
    double v = m[i][unknowns];
    for (std::size_t k = i + 1; k < unknowns; ++k) v -= m[i][k] * x[k];
    x[i] = v / m[i][i];
  }
  return true;
}

// Whether three of the points lie on one line (within a relative tolerance).
bool has_collinear_triple(const std::vector<calibration_2d_interface::vector2>& p) {
  const std::size_t n = p.size();
  double extent = 0.0;
  for (const auto& a : p)
    for (const auto& b : p) extent = std::max(extent, std::hypot(a.x() - b.x(), a.y() - b.y()));
  const double tolerance = 1e-9 * extent * extent;
  if (n > 4) return false;  // more pairs: the solve decides
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      for (std::size_t k = j + 1; k < n; ++k) {
        const double cross = (p[j].x() - p[i].x()) * (p[k].y() - p[i].y()) - (p[j].y() - p[i].y()) * (p[k].x() - p[i].x());
        if (std::abs(cross) <= tolerance) return true;
      }
  return false;
}

}  // namespace

calibration_2d_interface::calibration_2d_interface(bool /*load*/, const std::string& file_name)
    : file_name_(file_name.empty() ? "points_2d.dat" : file_name) {
  reset_grid(4, 4);
}

void calibration_2d_interface::reset_grid(int columns, int rows) {
  source_points_.clear();
  destination_points_.clear();
  active_point_flags_.clear();
  if (columns >= 2 && rows >= 2) {
    for (int i = 0; i < columns; ++i)
      for (int j = 0; j < rows; ++j) {
        const vector2 p(static_cast<double>(i) / (columns - 1), static_cast<double>(j) / (rows - 1));
        source_points_.push_back(p);
        destination_points_.push_back(p);
        active_point_flags_.push_back(false);
      }
  }
  homography_ = matrix3::identity();
  fitted_ = false;
  current_point_ = 0;
}

bool calibration_2d_interface::sizes_agree() const {
  const bool a = OXEL_ASSERT(source_points_.size() == destination_points_.size());
  const bool b = OXEL_ASSERT(source_points_.size() == active_point_flags_.size());
  return a && b;
}

void calibration_2d_interface::set_current_point(int index) {
  const int count = static_cast<int>(source_points_.size());
  if (index >= count) index = 0;
  else if (index < 0) index = count - 1;
  current_point_ = index;
}

void calibration_2d_interface::set_current_point_active(bool active) {
  if (!sizes_agree()) return;
  if (current_point_ < 0 || current_point_ >= static_cast<int>(source_points_.size())) return;
  const auto i = static_cast<std::size_t>(current_point_);
  if (fitted_) destination_points_[i] = apply(homography_, source_points_[i]);
  active_point_flags_[i] = active;
}

void calibration_2d_interface::set_current_destination_point(const vector2& p, bool refit) {
  if (!sizes_agree() || !OXEL_ASSERT(current_point_ >= 0, "current_point >= 0")) return;
  if (current_point_ >= static_cast<int>(destination_points_.size())) return;
  destination_points_[static_cast<std::size_t>(current_point_)] = p;
  if (refit) fit();
}

void calibration_2d_interface::fit() {
  std::vector<vector2> from;
  std::vector<vector2> to;
  for (std::size_t i = 0; i < source_points_.size(); ++i) {
    if (!active_point_flags_[i]) continue;
    from.push_back(source_points_[i]);
    to.push_back(destination_points_[i]);
  }
  if (from.size() < 4) return;
  matrix3 h;
  if (fit_homography(from, to, h)) {
    homography_ = h;
    fitted_ = true;
    failure_logged_ = false;
    return;
  }
  // Destinations on one line give no invertible mapping: the last good one stays.
  if (!failure_logged_)
    log_warning.begin_message("calibration")
        << "calibration_2d_interface : the points give no invertible homography; the previous one is kept" << log_end;
  failure_logged_ = true;
}

calibration_2d_interface::matrix3 calibration_2d_interface::get_inverse_homography() const {
  return homography_.inverse();
}

calibration_2d_interface::vector2 calibration_2d_interface::apply(const matrix3& h, const vector2& p) {
  const double x = h(0, 0) * p.x() + h(0, 1) * p.y() + h(0, 2);
  const double y = h(1, 0) * p.x() + h(1, 1) * p.y() + h(1, 2);
  const double w = h(2, 0) * p.x() + h(2, 1) * p.y() + h(2, 2);
  return {x / w, y / w};
}

bool calibration_2d_interface::fit_homography(const std::vector<vector2>& source,
                                              const std::vector<vector2>& destination, matrix3& result) {
  if (source.size() < 4 || source.size() != destination.size()) return false;
  if (has_collinear_triple(source) || has_collinear_triple(destination)) return false;
  // Rows of the linear system with h33 = 1:
  //   x' = (h0 x + h1 y + h2) / (h6 x + h7 y + 1), the same for y'.
  // The normal equations of all rows (exact for four pairs).
  system normal{};
  const auto add_row = [&normal](const std::array<double, unknowns>& a, double b) {
    for (std::size_t r = 0; r < unknowns; ++r) {
      for (std::size_t c = 0; c < unknowns; ++c) normal[r][c] += a[r] * a[c];
      normal[r][unknowns] += a[r] * b;
    }
  };
  for (std::size_t i = 0; i < source.size(); ++i) {
    const double x = source[i].x();
    const double y = source[i].y();
    const double u = destination[i].x();
    const double v = destination[i].y();
    add_row({x, y, 1.0, 0.0, 0.0, 0.0, -u * x, -u * y}, u);
    add_row({0.0, 0.0, 0.0, x, y, 1.0, -v * x, -v * y}, v);
  }
  std::array<double, unknowns> h{};
  if (!solve(normal, h)) return false;
  matrix3 m;
  for (int k = 0; k < unknowns; ++k) m(k / 3, k % 3) = h[static_cast<std::size_t>(k)];
  m(2, 2) = 1.0;
  bool regular = false;
  const matrix3 inverse = m.inverse(regular);
  if (!regular) return false;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (!std::isfinite(m(r, c)) || !std::isfinite(inverse(r, c))) return false;
  result = m;
  return true;
}

}  // namespace oxel::calibration
