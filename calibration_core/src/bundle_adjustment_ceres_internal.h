#pragma once

// Entry points to the least-squares adjuster's block conversion, cost
// functors and loss for tests, free of the solver's headers.

#include <array>

#include "oxel/calibration/projection_model.h"

namespace oxel::calibration::detail {

// Angle-axis rotation (3), translation (3), aspect ratio, focal, skew,
// principal offset (2), k1, k2.
using device_block = std::array<double, 13>;

device_block to_device_block(const projection_model& model);
projection_model from_device_block(const device_block& block);

// The functors evaluated through automatic differentiation: residuals, and the
// Jacobians (row-major, residuals by block values) when the pointers are set.
void evaluate_reprojection_error(const device_block& block, const math::vector<3, double>& point,
                                 double observed_x, double observed_y, double residuals[2],
                                 double device_jacobian[2 * 13], double point_jacobian[2 * 3]);
void evaluate_model_position_error(const device_block& block, const math::vector<3, double>& prior_position,
                                   double residuals[3]);
void evaluate_model_rotation_error(const device_block& block, const double prior_rotation[9],
                                   double residuals[9]);
double evaluate_reconstruction_distance_error(const math::vector<3, double>& a, const math::vector<3, double>& b,
                                              double expected_distance);
// On a device block (13 values) or a point block (3).
double evaluate_trivial_error(const double* block, int block_size, double value, std::uint64_t index);
// rho(s), rho'(s), rho''(s) of the observation loss.
std::array<double, 3> evaluate_reprojection_loss(double scale, double s);

}  // namespace oxel::calibration::detail
