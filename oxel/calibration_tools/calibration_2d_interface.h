#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "oxel/math/matrix.h"
#include "oxel/math/vector.h"

namespace oxel::calibration {

// A plane-to-plane calibration: pairs of source and destination positions
// (normalised, 0 to 1), the pairs that take part (active flags), the current
// point and the homography fitted from four or more active pairs (source to
// destination, identity until a fit). The points can be read from a small
// text file: a count, the sources, the destinations, the flags.
class calibration_2d_interface {
 public:
  using vector2 = math::vector<2, double>;
  using matrix3 = math::matrix<3, 3, double>;

  // The largest point count a point file may give.
  static constexpr long max_file_points = 65536;

  // An empty file name becomes "points_2d.dat". With `load_points` the file
  // is read; without it, or when it cannot be read, a 4 x 4 grid.
  explicit calibration_2d_interface(bool load_points = false, const std::string& file_name = "");

  // Source and destination points on the same grid (i / (columns - 1),
  // j / (rows - 1)), index i * rows + j, all inactive; identity homography;
  // current point 0. The last fit's flag and centre offset stay.
  void init_grid(int columns, int rows);
  // Reads a point file; false, with a line on standard error, when it
  // cannot be opened (the points stay) or is short or malformed (the points
  // are emptied). A read file's pairs are fitted at once.
  bool read_points_file(const std::string& path);
  // The same for a point file's text; `name` names it in the error line.
  bool read_points(std::istream& in, const std::string& name);
  // At or above the count it becomes 0, below 0 the last point.
  void select_point(int index);
  int get_current_point() const { return current_point; }
  // With more than three active pairs the current destination first becomes
  // the current source mapped through the homography. No refit.
  void set_current_point_active(bool active);
  // Stores the current point's destination; with `recompute`, refits.
  void set_current_destination(const vector2& position, bool recompute);
  bool has_enough_active_points() const;
  // The position through the homography.
  vector2 map_point(const vector2& position) const;
  // Fits the homography to the active pairs (four or more). Pairs that fix
  // no invertible mapping keep the previous one, with one warning until a
  // fit succeeds again.
  void compute_homography();

  // Source to destination.
  const matrix3& get_homography() const { return homography; }
  matrix3 get_inverse_homography() const;
  bool is_fitted() const { return computed; }
  const vector2& get_centre_offset() const { return centre_offset; }

  const std::vector<vector2>& get_source_points() const { return source_points_; }
  const std::vector<vector2>& get_destination_points() const { return destination_points_; }
  const std::vector<bool>& get_active_point_flags() const { return active_point_flags_; }
  const std::string& get_file_name() const { return file_name; }

  // The point through a homography.
  static vector2 apply(const matrix3& h, const vector2& p);

 private:
  bool sizes_agree() const;
  void clear_points();

  std::string file_name;
  std::vector<vector2> source_points_;
  std::vector<vector2> destination_points_;
  std::vector<bool> active_point_flags_;
  vector2 centre_offset{0.0, 0.0};
  int grid_columns = 4;
  int grid_rows = 4;
  bool computed = false;
  matrix3 homography = matrix3::identity();
  int current_point = 0;
  bool failure_logged_ = false;
};

}  // namespace oxel::calibration
