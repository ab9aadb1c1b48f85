#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/calibration/projection_model.h"
#include "oxel/math/matrix.h"
#include "oxel/math/vector.h"

namespace oxel::calibration {

// A device's 3D calibration: its 3D-2D correspondences and which of them
// take part in solving, the device's projection (rows 0 to 2 of
// `affine_matrix`, points in front at negative depth) with its inverse, its
// decomposition into `device_model`, the intrinsic and GL matrices derived
// from it, a pose correction applied on top, the lens and the priors that
// guide the multi-view solver. Constructed empty in point mode; copies are
// deep. Image positions are normalised (0 to 1, y down), a pixel (x, y, 1).
class calibration_3d_interface {
 public:
  using vector2 = math::vector<2, double>;
  using vector3 = math::vector<3, double>;
  using matrix3 = math::matrix<3, 3, double>;
  using matrix34 = math::matrix<3, 4, double>;
  using matrix4 = math::matrix<4, 4, double>;

  calibration_3d_interface() = default;
  calibration_3d_interface(const calibration_3d_interface&) = default;
  calibration_3d_interface& operator=(const calibration_3d_interface&) = default;

  // ---- State tests ----
  // Point mode (0) with more than three active correspondences.
  bool has_enough_active_points() const;
  // Point mode with a solved projection.
  bool has_computed_calibration() const { return calibration_mode == 0 && is_3D; }
  bool is_manual_mode() const { return calibration_mode == 1; }
  bool is_point_mode() const { return calibration_mode == 0; }
  // Manual mode with a hand-set lens, or point mode with enough active points.
  bool is_valid() const {
    return (calibration_mode == 1 && has_lens_shift) || (calibration_mode == 0 && has_enough_active_points());
  }
  // The lists agree and the current correspondence is active.
  bool is_current_point_active() const;
  int get_active_point_count() const;

  // ---- Correspondences ----
  // The stored points, moved by transformation_freeze when `world` is set.
  std::vector<vector3> get_points_3d(bool world) const;
  // The stored point moved by transformation_freeze; zero outside the list.
  vector3 get_point_3d(int index) const;
  // Appends the point (0, 0, 0) with the pixel (0, 0, 0), inactive, and
  // selects it; nothing when the lists disagree in length.
  bool add_point();
  int get_current_point() const { return current_point; }
  // Only an index inside the pixel list is taken.
  void set_current_point(int index);
  // 0 when the index is not below the count, count - 1 when it is negative.
  void select_point(int index);
  // One correspondence forward or back, wrapping at both ends.
  void step_current_point(bool forward) { select_point(current_point + (forward ? 1 : -1)); }
  // The active correspondence whose pixel is nearest (ties keep the
  // earlier); -1 on disagreeing lists.
  int select_nearest_point(const vector2& position);
  // Walks forward or back, wrapping, to the next active correspondence; back
  // at the start when none is active.
  void select_next_active_point(bool forward);
  bool set_current_point_3d(const vector3& p);
  // With `recompute`, an active correspondence in point mode re-solves.
  bool set_current_pixel(const vector3& pixel, bool recompute = false);
  // Activating or deactivating stores the pixel, or, when four or more were
  // active before, the projection of the point; re-solves in point mode.
  bool set_current_point_active(bool active, const vector3& pixel);
  vector3 get_current_pixel() const;
  // Replaces (or, with `append`, extends) the three lists; the points are
  // taken into the local frame (inverse of transformation_freeze) with
  // `to_local`; re-solves with `recompute` in point mode unless
  // `no_recompute` is set. Lists of different lengths change nothing.
  bool set_correspondences(const std::vector<vector3>& points, const std::vector<vector3>& pixel_list,
                           const std::vector<bool>& activated, bool to_local, bool recompute, bool append);
  // The points with pixels (0, 0, 1), none active, current point 0, ordered
  // by azimuth; attributes of another length become (-1, -1, -1) each. With
  // `reset_matrices` the affine, its inverse and the GL matrices become the identity.
  void set_points(const std::vector<vector3>& points, const std::vector<vector3>& attributes, bool reset_matrices);
  void set_points(const std::vector<vector3>& points, bool reset_matrices) { set_points(points, {}, reset_matrices); }
  std::vector<bool>& get_is_active() { return is_active; }
  const std::vector<bool>& get_is_active() const { return is_active; }

  // ---- Solving ----
  // Solves the projection from the active correspondences: the DLT for six
  // or more that span space, the planar method for four or more otherwise;
  // fewer leave the identity unsolved (c_err -1).
  void compute_calibration();
  void update_calibration() { recompute_if_point_mode(); }
  void recompute_if_point_mode() {
    if (calibration_mode == 0) compute_calibration();
  }
  // The mean reprojection error of the active correspondences (pixels
  // undistorted): 500 below four, -1 on disagreeing lists.
  double compute_error() const;
  // Six or more active points that do not lie on one plane.
  bool has_non_coplanar_points() const;
  // Deactivates pairs that share a pixel but lie apart in space; the error after.
  double clean_closest_points();
  // Deactivates the pair of correspondences whose removal lowers the error most.
  double clean_bad_point_pair();
  // The pose correction that carries the given world points onto the rays
  // of their pixels, each on the point's side of the device centre (never
  // the pose mirrored through it); with `compute_pose_error` its error goes
  // to p_err.
  void compute_pose_from_points(const std::vector<vector3>& points, std::vector<vector3>& pixel_list,
                                bool compute_pose_error);
  void refine_pose_robust(const std::vector<vector3>& points, std::vector<vector3>& pixel_list, int trials);

  // ---- Matrices ----
  // Decomposes the projection into device_model, normalises the matrix by
  // the length of the first three entries of its last row, stores it with
  // its inverse, derives the GL and intrinsic matrices.
  void set_affine_matrix(const matrix4& m);
  void update_intrinsics();
  void set_pose_transform(const matrix4& m);
  void set_transformation_freeze(const matrix4& m, bool recompute);
  // Rescales the focal so that the vertical field of view is the angle and
  // rebuilds the projection; angles not strictly between 0 and 180 are ignored.
  void set_fovy(double degrees);
  // Rewrites the depth terms of the GL projection for these planes (point
  // mode with a solved projection only) and hands it out.
  matrix4* set_depth_range(double near_plane, double far_plane);
  // The GL projection as set_depth_range would leave it, for readers of a
  // record they may not change.
  matrix4 get_depth_ranged_projection(double near_plane, double far_plane) const;
  // The principal offset, vertical field of view (degrees) and aspect ratio
  // of the projection; false, outputs untouched, without enough active points.
  bool get_lens_parameters(double& offset_x, double& offset_y, double& fovy, double& aspect) const;
  // The device centre (translation of the inverse projection), moved by
  // pose_inv with `apply_pose`.
  vector3 get_position(bool apply_pose) const;
  vector3 get_optical_axis() const;
  // (x, y, depth) of the point through freeze, pose, projection and lens;
  // (0, 0, 0) for a non-finite result.
  vector3 project_point(const vector3& p, bool apply_freeze, bool apply_pose) const;
  // The point at `depth` in front of the device seen at the position; with
  // the flags moved back by pose_inv and the inverse freeze.
  vector3 unproject_pixel(const vector2& position, double depth, bool apply_pose_inverse,
                          bool apply_inverse_freeze) const;
  // A moving head's pose from its linked fixture: the fixture's current
  // pan and tilt (mirrored inside their ranges when the fixture inverts
  // them), as degrees, turn the device about its head axes; no translation.
  // Nothing without a linked fixture.
  void update_pose_from_fixture();
  // A moving head's pan and tilt (radians, in place) corrected for the lens:
  // the beam leaves the head along (cx, 1, cy) of the principal point, so
  // the angles are solved for that beam to point where the head axis
  // pointed (`invert`: pan turning the other way). Only a valid calibration
  // corrects (true); otherwise the angles stay.
  bool correct_pan_tilt(double& pan, double& tilt, bool invert) const;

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
  double get_focal_length() const { return pixel_width; }
  void set_focal_length(double f) { pixel_width = f; }
  // k1 or k2 is not 0 (a NaN coefficient counts as 0).
  bool has_lens_distortion() const { return lens_K1 != 0.0 || lens_K2 != 0.0; }
  double* get_principal_point() { return lens_shift.data(); }
  const double* get_principal_point() const { return lens_shift.data(); }
  // An image position through the lens, in the frame of the intrinsic
  // matrix: scaled by 1 + k1 r^2 + k2 r^4; unchanged without distortion.
  vector2 distort_pixel(const vector2& position) const;
  // The inverse of distort_pixel by five Newton steps.
  vector2 undistort_pixel(const vector2& position) const;
  void set_k1(double k1) { lens_K1 = k1; }
  void set_k2(double k2) { lens_K2 = k2; }
  void set_shift_x(double cx) { lens_shift[0] = cx; }
  void set_shift_y(double cy) { lens_shift[1] = cy; }

  int get_calibration_mode() const { return calibration_mode; }
  void set_calibration_mode(int mode) { calibration_mode = mode; }

  std::string name;
  std::vector<vector3> points_3d;
  std::vector<vector3> point_attributes;
  std::vector<vector3> pixels;  // x, y, 1
  std::vector<bool> is_active;
  projection_model device_model;
  matrix4 affine_matrix, affine_inverse_matrix, intrinsic_matrix, intrinsic_inverse_matrix;
  matrix4 gl_projection_matrix, gl_modelview_matrix, plan_projection, transformation_freeze;
  matrix4 pose_transform, pose_inv;
  double c_err = -1.0;
  double p_err = -1.0;
  int used_point_count = 0;
  int current_point = 0;
  bool is_3D = false;
  int calibration_mode = 0;  // 0 computed from points, 1 set by hand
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
  bool no_recompute = false;

 private:
  bool lists_agree() const { return points_3d.size() == pixels.size() && points_3d.size() == is_active.size(); }
  bool current_in_range() const {
    return current_point >= 0 && current_point < static_cast<int>(points_3d.size());
  }
  void read_points_list(std::istream& in);
  void sort_points_by_azimuth();
  void solve_planar(const std::vector<vector3>& points, const std::vector<vector3>& pixel_list,
                    const std::vector<int>& indices);
  // Writes the copied lists back (as world points) and re-solves in point mode.
  void store_lists(const std::vector<vector3>& points, const std::vector<vector3>& pixel_list,
                   const std::vector<bool>& active);
};

}  // namespace oxel::calibration
