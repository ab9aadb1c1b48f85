#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/math/matrix.h"
#include "oxel/math/vector.h"

namespace oxel::calibration {

// A device's 3D calibration: its correspondences, matrices, lens and solver
// priors with their construction values. The <calibration_3d_interface>
// block it read is kept as it stands; of it the calibration mode and the
// activity bits of the correspondences are known, enough to tell a usable
// calibration from an empty one. Copies are deep.
class calibration_3d_interface {
 public:
  calibration_3d_interface() = default;
  ~calibration_3d_interface() = default;
  calibration_3d_interface(const calibration_3d_interface&) = default;
  calibration_3d_interface& operator=(const calibration_3d_interface&) = default;

  // Point mode (0) with more than three active correspondences.
  bool has_enough_active_points() const;

  // Reads a <calibration_3d_interface> block. When the next token opens no
  // such block the stream goes back and nothing changes; false then. A block
  // without its closing tag logs an ERROR and keeps what was read.
  bool read(std::istream& in);
  // Writes the block as it was read; nothing for a calibration never read.
  void write(std::ostream& out) const;

  int get_calibration_mode() const { return calibration_mode; }
  void set_calibration_mode(int mode) { calibration_mode = mode; }
  const std::vector<bool>& get_is_active() const { return is_active; }
  void set_is_active(std::vector<bool> bits) { is_active = std::move(bits); }
  const std::string& get_text() const { return text; }

  using vector2 = math::vector<2, double>;
  using vector3 = math::vector<3, double>;
  using matrix4 = math::matrix<4, 4, double>;
  using matrix3 = math::matrix<3, 3, double>;

  std::string name;
  std::vector<vector3> points_3d;
  std::vector<vector3> pixels;  // x, y, 1
  matrix4 affine_matrix, affine_inverse_matrix, intrinsic_matrix, intrinsic_inverse_matrix;
  matrix4 gl_projection_matrix, gl_modelview_matrix, plan_projection, transformation_freeze;
  matrix4 pose_transform, pose_inv;
  double c_err = -1.0;
  double p_err = -1.0;
  int current_point = 0;
  bool is_3D = false;
  int linked_fixture_id = -1;
  double lens_K1 = 0.0;
  double lens_K2 = 0.0;
  bool has_lens_shift = true;
  vector2 lens_shift{0.0, 0.0};
  double pixel_width = 1.0;
  int priors_position_reference_id = -1;
  int priors_transformation_selection = 1;
  vector3 priors_position{0.0, 0.0, 0.0};
  matrix3 priors_orientation;
  double priors_position_deviation = 1.0;
  double priors_orientation_deviation = 0.7853981633974483;
  int priors_focal_mode = 0;
  double priors_focal_length = 1.0;
  double priors_focal_length_deviation = 0.5;
  bool priors_use_lens_shift = false;
  vector2 priors_lens_shift{0.0, 0.0};
  vector2 priors_lens_shift_deviation{0.5, 0.5};
  bool lens_distortion = false;
  vector2 priors_lens_distortion{0.0, 0.0};
  vector2 priors_lens_distortion_deviation{0.5, 0.5};
  int priors_role = 0;

 private:
  int calibration_mode = 0;  // 0 computed from points, 1 set by hand
  std::vector<bool> is_active;
  std::string text;
};

}  // namespace oxel::calibration
