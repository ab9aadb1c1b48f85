#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/math/matrix.h"
#include "oxel/math/vector.h"

namespace oxel::calibration {

// A device's 3D calibration: its 3D-2D correspondences and which of them
// take part in solving, the device's projection matrix with its inverse and
// the GL matrices derived from it, its pose, lens and the priors that guide
// the solver, and the solved projection model (principal point, field of
// view and device pose). Constructed empty in point mode; copies are deep.
//
// The solver itself is not here yet: `compute_calibration` counts its calls
// and reports that it cannot solve (c_err -1). A solved model is set through
// `set_solved_model`.
class calibration_3d_interface {
 public:
  using vector2 = math::vector<2, double>;
  using vector3 = math::vector<3, double>;
  using matrix3 = math::matrix<3, 3, double>;
  using matrix34 = math::matrix<3, 4, double>;
  using matrix4 = math::matrix<4, 4, double>;

  // The solved projection of the device: principal point in normalised
  // device units, vertical field of view in degrees and the device pose
  // [rotation | translation] (world to device).
  struct projection_model {
    bool computed = false;
    vector2 principal_point{0.0, 0.0};
    double fovy = 0.0;
    matrix34 pose;
  };

  calibration_3d_interface() = default;
  calibration_3d_interface(const calibration_3d_interface&) = default;
  calibration_3d_interface& operator=(const calibration_3d_interface&) = default;

  // ---- State tests ----
  // Point mode (0) with more than three active correspondences.
  bool has_enough_active_points() const;
  // Point mode with a computed calibration.
  bool has_computed_calibration() const { return calibration_mode == 0 && model.computed; }
  bool is_manual_mode() const { return calibration_mode == 1; }
  // Manual mode with its valid flag, or point mode with enough active points.
  bool is_valid() const { return is_manual_mode() ? manual_valid : has_enough_active_points(); }
  // The lists agree and the current correspondence is active.
  bool is_current_point_active() const;
  int count_active_points() const;

  // ---- Correspondences ----
  // The 3D points, through `parent` when `world` is set.
  std::vector<vector3> get_points_3d(bool world, const matrix4& parent = matrix4::identity()) const;
  // Appends a zero point with pixel (0, 0, 1), inactive, and selects it;
  // nothing when the lists disagree in length.
  bool add_point();
  void set_current_point(int index) { current_point = index; }
  // 0 when the index is not below the count, count - 1 when it is negative.
  void select_point(int index);
  bool set_current_point_3d(const vector3& p);
  bool set_current_pixel(const vector3& pixel);
  // Activating also stores the pixel.
  bool set_current_point_active(bool active, const vector3& pixel);
  vector3 get_current_pixel() const;
  // Replaces (or, with `append`, extends) the three lists; the points are
  // taken into the local frame (inverse of transformation_freeze) with
  // `to_local`; recomputes with `recompute` unless `no_recompute` is set.
  bool set_correspondences(const std::vector<vector3>& points, const std::vector<vector3>& pixel_list,
                           const std::vector<bool>& activated, bool to_local, bool recompute, bool append);
  // The points with pixels (0, 0, 1), none active, current point 0; with
  // `reset_matrices` the affine, its inverse and the GL matrices become the identity.
  void set_points(const std::vector<vector3>& points, bool reset_matrices);
  std::vector<bool>& get_is_active() { return is_active; }
  const std::vector<bool>& get_is_active() const { return is_active; }

  // ---- Solving and matrices ----
  void compute_calibration();
  void recompute_if_point_mode() {
    if (calibration_mode == 0) compute_calibration();
  }
  int get_compute_count() const { return compute_count; }
  void set_solved_model(const projection_model& solved) { model = solved; }
  const projection_model& get_solved_model() const { return model; }
  // Normalises the matrix by the length of the first three entries of its
  // last row, stores it with its inverse, derives the GL matrices and the
  // intrinsics.
  void set_affine_matrix(const matrix4& m);
  void update_intrinsics();
  void set_pose_transform(const matrix4& m);
  void set_transformation_freeze(const matrix4& m, bool recompute);
  // Rescales the lens so that the vertical field of view is the angle;
  // angles not strictly between 0 and 180 are ignored.
  void set_fovy(double degrees);
  // The GL projection with its depth terms for these planes.
  matrix4 set_depth_range(double near_plane, double far_plane) const;
  // The principal point and the vertical field of view of the solved
  // model; false unless a calibration is computed with enough points.
  bool get_principal_point(vector2& point, double& fovy) const;
  vector2 get_principal_point() const { return model.principal_point; }
  // The device position: the translation of its pose, through `parent`
  // when `world` is set.
  vector3 get_position(bool world, const matrix4& parent = matrix4::identity()) const;
  // The 3D point that the device's projection (the affine matrix: image
  // rows 0 and 1, depth row 3) sends to the image point at that depth,
  // through `parent` into world coordinates. A result that is not finite
  // (no projection, a point it cannot reach) is logged.
  vector3 unproject(const vector2& point, double depth, const matrix4& parent = matrix4::identity()) const;
  // A moving head's pose from its linked fixture: the fixture's current
  // pan and tilt (mirrored inside their ranges when the fixture inverts
  // them), as degrees, turn the device about its head axes; no translation.
  // Nothing without a linked fixture.
  void update_pose_from_fixture();

  // ---- The <calibration_3d_interface> block ----
  void write(std::ostream& out) const;
  // Reads the block; when the next token does not open it the stream goes
  // back and nothing changes (false).
  bool read(std::istream& in);

  // ---- The lens ----
  // The radial distortion coefficients, the focal length and the principal
  // point (the lens shift cx, cy) that a lens pass applies.
  double get_distortion_k1() const { return lens_K1; }
  double get_distortion_k2() const { return lens_K2; }
  double get_focal_length() const { return focal_length; }
  // k1 or k2 is not 0.
  bool has_lens_distortion() const { return lens_K1 != 0.0 || lens_K2 != 0.0; }
  // The image point (normalised) through the lens: into the camera's frame
  // by the inverse intrinsic matrix, scaled by 1 + k1 r^2 + k2 r^4, back by
  // the intrinsic matrix. Unchanged without distortion.
  vector2 distort_point(const vector2& point) const;
  void set_k1(double k1) { lens_K1 = k1; }
  void set_k2(double k2) { lens_K2 = k2; }
  void set_shift_x(double cx) { lens_shift[0] = cx; }
  void set_shift_y(double cy) { lens_shift[1] = cy; }
  void set_focal_length(double f) { focal_length = f; }

  int get_calibration_mode() const { return calibration_mode; }
  void set_calibration_mode(int mode) { calibration_mode = mode; }

  std::string name;
  std::vector<vector3> points_3d;
  std::vector<vector3> pixels;  // x, y, 1
  std::vector<bool> is_active;
  matrix4 affine_matrix, affine_inverse_matrix, intrinsic_matrix, intrinsic_inverse_matrix;
  matrix4 gl_projection_matrix, gl_modelview_matrix, plan_projection, transformation_freeze;
  matrix4 pose_transform, pose_inv;
  double c_err = -1.0;
  double p_err = -1.0;
  int current_point = 0;
  bool is_3D = false;
  int calibration_mode = 0;  // 0 computed from points, 1 set by hand
  int linked_fixture_id = -1;
  double lens_K1 = 0.0;
  double lens_K2 = 0.0;
  // Not part of the saved block.
  double focal_length = 1.0;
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
  bool manual_valid = false;
  bool no_recompute = false;

 private:
  bool lists_agree() const { return points_3d.size() == pixels.size() && points_3d.size() == is_active.size(); }
  bool current_in_range() const {
    return current_point >= 0 && current_point < static_cast<int>(points_3d.size());
  }
  void read_points_list(std::istream& in);

  projection_model model;
  int compute_count = 0;
};

}  // namespace oxel::calibration
