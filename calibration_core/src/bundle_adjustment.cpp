/*
 * Converts projection models to and from a flat list of seven intrinsics, and prepares and
 * finishes the state a solver works on: inputs are copied into the members first, negative focal
 * lengths are flipped last. The order of the list (aspect ratio, focal, skew, principal offset x
 * and y, two distortion values) is shared by the three intrinsic functions, so it has to change in
 * all of them together.
 */
#include "oxel/calibration/bundle_adjustment.h"

namespace oxel::calibration {

projection_model with_pose(const projection_model& model, const math::matrix<3, 3, double>& rotation,
                           const math::vector<3, double>& translation) {
  return projection_model(model.get_aspect_ratio(), model.get_focal(), model.get_skew(), model.get_principal_offset(),
                          model.get_distortion(), rotation, translation);
}

intrinsic_values intrinsics_of(const projection_model& model) {
  return {model.get_aspect_ratio(),        model.get_focal(),          model.get_skew(),
          model.get_principal_offset()[0], model.get_principal_offset()[1], model.get_distortion()[0],
          model.get_distortion()[1]};
}

projection_model with_intrinsics(const projection_model& model, const intrinsic_values& v) {
  return projection_model(v[0], v[1], v[2], math::vector<2, double>(v[3], v[4]), math::vector<2, double>(v[5], v[6]),
                          model.get_rotation(), model.get_translation());
}

std::array<prior_term, 7> intrinsic_terms(const intrinsic_prior& p) {
  // The prior gives the principal point as a position, the model as an offset from 0.5: a prior of
  // 0.52 becomes 0.02.
  return {{{p.aspect_ratio, p.aspect_ratio_variance},
           {p.focal, p.focal_variance},
           {p.skew, p.skew_variance},
           {p.principal_point[0] - 0.5, p.principal_point_variance[0]},
           {p.principal_point[1] - 0.5, p.principal_point_variance[1]},
           {p.k1, p.k1_variance},
           {p.k2, p.k2_variance}}};
}

void bundle_adjustment::normalize_focal_sign() {
  for (auto& [id, device] : devices_) {
    if (!(device.get_focal() < 0.0)) continue;
    math::matrix<3, 3, double> rotation = device.get_rotation();
    math::vector<3, double> translation = device.get_translation();
    // Negating two rows, not one, keeps the determinant at +1, so the matrix stays a rotation.
    for (int r = 0; r < 2; ++r) {
      for (int c = 0; c < 3; ++c) rotation(r, c) = -rotation(r, c);
      translation[r] = -translation[r];
    }
    device = with_pose(device, rotation, translation);
    device.set_focal(-device.get_focal());
  }
}

void bundle_adjustment::copy_inputs(const bundle_adjustment_problem& problem, const device_map& devices,
                                    const point_map& points) {
  // A caller may pass the members themselves; those need no copy.
  if (&problem != &problem_) problem_ = problem;
  if (&devices != &devices_) devices_ = devices;
  if (&points != &points_) points_ = points;
}

}  // namespace oxel::calibration
