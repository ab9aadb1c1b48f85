#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "oxel/math/matrix.h"
#include "oxel/math/vector.h"

namespace oxel::calibration {

// A plane-to-plane calibration: pairs of source and destination points, the
// pairs that take part (active flags), the current point and the homography
// fitted from the active pairs (source to destination, identity until a fit).
class calibration_2d_interface {
 public:
  using vector2 = math::vector<2, double>;
  using matrix3 = math::matrix<3, 3, double>;

  // An empty file name becomes "points_2d.dat". The points start as a 4 x 4
  // grid; this narrow form reads no file, whatever `load` says.
  explicit calibration_2d_interface(bool load = false, const std::string& file_name = "");

  // Source and destination points on the same grid (i / (columns - 1),
  // j / (rows - 1)), index i * rows + j, all inactive; identity homography;
  // current point 0.
  void reset_grid(int columns, int rows);
  // At or above the count it becomes 0, below 0 the last point.
  void set_current_point(int index);
  int get_current_point() const { return current_point_; }
  // With a fitted homography the current destination first becomes the
  // current source mapped through it.
  void set_current_point_active(bool active);
  // Stores the current point's destination; with `refit`, fits the homography
  // from the active pairs (four or more needed).
  void set_current_destination_point(const vector2& p, bool refit);
  // Source to destination.
  const matrix3& get_homography() const { return homography_; }
  matrix3 get_inverse_homography() const;
  bool is_fitted() const { return fitted_; }

  const std::vector<vector2>& get_source_points() const { return source_points_; }
  const std::vector<vector2>& get_destination_points() const { return destination_points_; }
  const std::vector<bool>& get_active_point_flags() const { return active_point_flags_; }
  const std::string& get_file_name() const { return file_name_; }

  // The homography that maps each source point onto its destination (least
  // squares beyond four pairs); false when the pairs do not fix one (fewer
  // than four, three on a line, a singular result).
  static bool fit_homography(const std::vector<vector2>& source, const std::vector<vector2>& destination,
                             matrix3& result);
  // The point through a homography.
  static vector2 apply(const matrix3& h, const vector2& p);

 private:
  bool sizes_agree() const;
  void fit();

  std::string file_name_;
  std::vector<vector2> source_points_;
  std::vector<vector2> destination_points_;
  std::vector<bool> active_point_flags_;
  int current_point_ = 0;
  matrix3 homography_ = matrix3::identity();
  bool fitted_ = false;
  // A failed fit is logged once until a fit succeeds again.
  bool failure_logged_ = false;
};

}  // namespace oxel::calibration
