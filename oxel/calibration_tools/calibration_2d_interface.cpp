/*
 * Keeps pairs of source and destination positions and fits the homography that carries one plane
 * onto the other. Points come from a regular grid or a text file; edits go to the current point,
 * and a new fit replaces the stored homography only when it is finite and invertible. Destinations
 * can therefore be edited through unusable arrangements while map_point goes on working with the
 * last good mapping. The three lists run in parallel, so an index means the same pair in each.
 */
#include "oxel/calibration_tools/calibration_2d_interface.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>

#include "oxel/assert.h"
#include "oxel/calibration/homography_estimator.h"
#include "oxel/log_stream.h"

namespace oxel::calibration {

namespace {

// Whether three of the points lie on one line (within a relative tolerance).
bool has_collinear_triple(const std::vector<calibration_2d_interface::vector2>& p) {
  // The cross product below is twice a triangle's area and grows with the square of the size, so
  // the tolerance does too. In a unit square the longest distance is 1.414 and the tolerance 2e-9.
  // Two coincident points make a triple that holds both count as lying on one line.
  double extent = 0.0;
  for (const auto& a : p)
    for (const auto& b : p) extent = std::max(extent, std::hypot(a.x() - b.x(), a.y() - b.y()));
  const double tolerance = 1e-9 * extent * extent;
  for (std::size_t i = 0; i < p.size(); ++i)
    for (std::size_t j = i + 1; j < p.size(); ++j)
      for (std::size_t k = j + 1; k < p.size(); ++k) {
        const double cross =
            (p[j].x() - p[i].x()) * (p[k].y() - p[i].y()) - (p[j].y() - p[i].y()) * (p[k].x() - p[i].x());
        if (std::abs(cross) <= tolerance) return true;
      }
  return false;
}

// The inverse is checked entry by entry too, because get_inverse_homography hands it out and an
// almost singular matrix can overflow there.
bool is_finite_and_regular(const calibration_2d_interface::matrix3& m) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (!std::isfinite(m(r, c))) return false;
  bool regular = false;
  const calibration_2d_interface::matrix3 inverse = m.inverse(regular);
  if (!regular) return false;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (!std::isfinite(inverse(r, c))) return false;
  return true;
}

}  // namespace

calibration_2d_interface::calibration_2d_interface(bool load_points, const std::string& name)
    : file_name(name.empty() ? "points_2d.dat" : name) {
  if (!(load_points && read_points_file(file_name))) init_grid(4, 4);
}

void calibration_2d_interface::clear_points() {
  source_points_.clear();
  destination_points_.clear();
  active_point_flags_.clear();
}

// Both counts must be at least 2, since the spacing divides by one less. A 4 x 4 grid has steps of
// 1/3, and point 7 (column 1, row 3) lies at (1/3, 1).
void calibration_2d_interface::init_grid(int columns, int rows) {
  clear_points();
  current_point = 0;
  grid_columns = columns;
  grid_rows = rows;
  homography = matrix3::identity();
  for (int i = 0; i < columns; ++i)
    for (int j = 0; j < rows; ++j) {
      const vector2 p(static_cast<double>(i) / (columns - 1), j * (1.0 / (rows - 1)));
      source_points_.push_back(p);
      destination_points_.push_back(p);
      active_point_flags_.push_back(false);
    }
}

bool calibration_2d_interface::read_points_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << "error: \nunable to find file : " << path << std::endl;
    return false;
  }
  return read_points(in, path);
}

bool calibration_2d_interface::read_points(std::istream& in, const std::string& name) {
  clear_points();
  long count = 0;
  // From here on valid stops the remaining reads at the first value that fails, and the cap bounds
  // how far a wrong count can make the lists grow.
  bool valid = static_cast<bool>(in >> count) && count >= 0 && count <= max_file_points;
  const auto read_positions = [&](std::vector<vector2>& list) {
    for (long i = 0; valid && i < count; ++i) {
      vector2 p;
      valid = static_cast<bool>(in >> p[0] >> p[1]);
      if (valid) list.push_back(p);
    }
  };
  read_positions(source_points_);
  read_positions(destination_points_);
  for (long i = 0; valid && i < count; ++i) {
    bool flag = false;
    // Without boolalpha a flag must be 0 or 1; another number fails the read and with it the whole
    // text.
    valid = static_cast<bool>(in >> flag);
    if (valid) active_point_flags_.push_back(flag);
  }
  if (valid && source_points_.size() == destination_points_.size()) {
    current_point = 0;
    compute_homography();
    return true;
  }
  // A malformed file leaves no lists at odds with each other.
  std::cerr << "error: \ninvalid file: " << name << std::endl;
  clear_points();
  return false;
}

bool calibration_2d_interface::sizes_agree() const {
  // Both comparisons are made before they are combined, so the second is checked even when the
  // first fails.
  const bool a = OXEL_ASSERT(source_points_.size() == destination_points_.size(),
                             "source_points_.size() == destination_points_.size()");
  const bool b = OXEL_ASSERT(source_points_.size() == active_point_flags_.size(),
                             "source_points_.size() == active_point_flags_.size()");
  return a && b;
}

void calibration_2d_interface::select_point(int index) {
  current_point = index;
  const int count = static_cast<int>(destination_points_.size());
  // On an empty list a negative index gives -1 and other values give 0, so the setters check the
  // range themselves.
  if (current_point >= count) current_point = 0;
  else if (current_point < 0) current_point = count - 1;
}

bool calibration_2d_interface::has_enough_active_points() const {
  int active = 0;
  for (const bool flag : active_point_flags_) active += flag ? 1 : 0;
  return active > 3;
}

void calibration_2d_interface::set_current_point_active(bool active) {
  if (!sizes_agree()) return;
  if (current_point < 0 || current_point >= static_cast<int>(destination_points_.size())) return;
  const auto i = static_cast<std::size_t>(current_point);
  // Done before the flag changes: a pair switched on lands where the present fit already puts it,
  // so it does not pull the next fit away. With three active pairs or fewer the destination stays.
  if (has_enough_active_points()) destination_points_[i] = map_point(source_points_[i]);
  active_point_flags_[i] = active;
}

void calibration_2d_interface::set_current_destination(const vector2& position, bool recompute) {
  OXEL_ASSERT(source_points_.size() == destination_points_.size(),
              "source_points_.size() == destination_points_.size()");
  OXEL_ASSERT(current_point >= 0, "current_point >= 0");
  if (current_point < 0 || current_point >= static_cast<int>(destination_points_.size())) return;
  destination_points_[static_cast<std::size_t>(current_point)] = position;
  if (recompute) compute_homography();
}

calibration_2d_interface::vector2 calibration_2d_interface::map_point(const vector2& position) const {
  return homography.transform_homogeneous(position);
}

void calibration_2d_interface::compute_homography() {
  if (!sizes_agree()) return;
  homography_estimator::input pairs;
  std::vector<vector2> sources, destinations;
  vector2 sum{0.0, 0.0};
  for (std::size_t i = 0; i < source_points_.size(); ++i) {
    if (!active_point_flags_[i]) continue;
    sum += source_points_[i];
    pairs.source_points[i] = source_points_[i];
    pairs.destination_points[i] = destination_points_[i];
    sources.push_back(source_points_[i]);
    destinations.push_back(destination_points_[i]);
  }
  if (sources.size() < 4) return;
  // Set before the fit is tried, so it follows the active sources even when the fit is refused.
  // Sources averaging (0.5, 0.5) give a zero offset, an average of (0.25, 0.5) gives (-0.25, 0).
  centre_offset = sum / static_cast<double>(sources.size()) - vector2{0.5, 0.5};
  // Four pairs with three on one line, or positions that are not numbers,
  // give no invertible mapping: the last good one stays.
  bool usable = sources.size() > 4 || (!has_collinear_triple(sources) && !has_collinear_triple(destinations));
  // Compared exactly: a destination off by the last bit goes through the estimator. Four unmoved
  // pairs with three on one line still count as unusable below.
  bool unmoved = true;
  for (std::size_t k = 0; k < sources.size(); ++k) unmoved = unmoved && sources[k] == destinations[k];
  matrix3 fitted;
  if (unmoved) {
    // Every pair in place: the identity itself, free of rounding.
    fitted = matrix3::identity();
  } else if (usable) {
    homography_estimator estimator;
    fitted = estimator.compute(pairs).homography;
    // The estimator's scale is free: h22 = 1 where it can be.
    if (std::isfinite(fitted(2, 2)) && std::abs(fitted(2, 2)) > 1e-12) fitted = fitted / fitted(2, 2);
    usable = is_finite_and_regular(fitted);
  }
  if (!usable) {
    if (!failure_logged_)
      log_warning.begin_message("calibration")
          << "calibration_2d_interface : the points give no invertible homography; the previous one is kept"
          << log_end;
    failure_logged_ = true;
    return;
  }
  homography = fitted;
  computed = true;
  failure_logged_ = false;
}

calibration_2d_interface::matrix3 calibration_2d_interface::get_inverse_homography() const {
  return homography.inverse();
}

calibration_2d_interface::vector2 calibration_2d_interface::apply(const matrix3& h, const vector2& p) {
  return h.transform_homogeneous(p);
}

}  // namespace oxel::calibration
