#pragma once

#include <cstdint>

#include "oxel/calibration/lbfgs.h"

namespace oxel::calibration::detail {

// The minimiser settings the two-view estimators and the point triangulation
// share; only the history, the iteration bound and the trace differ.
inline LBFGS::Parameters minimiser_parameters(std::uint32_t history, std::uint32_t iterations, bool verbose) {
  LBFGS::Parameters p;
  p.sufficient_decrease = 1e-4;
  p.interval_tolerance = 1e-16;
  p.curvature = 0.9;
  p.min_step = 1e-20;
  p.max_step = 1e20;
  p.relative_gradient_tolerance = 1e-9;
  p.absolute_gradient_tolerance = 1e-10;
  p.history_size = history;
  p.max_line_search_evaluations = 20;
  p.max_iterations = iterations;
  p.verbose = verbose;
  p.diagonal_scaling = true;
  p.minimum_norm_combination = false;
  p.parallel = false;
  return p;
}

}  // namespace oxel::calibration::detail
