/*
 * Sets up and frees the arrays and program state that the solver's operation classes share.
 */
#include "oxel/physics/gpu_fluid_operations.h"

#include <algorithm>

fluid_program::~fluid_program() {
  // The compiler arguments go first, then the parameter table.
  compiler_arguments.clear();
  parameters.clear();
}

// A count below 1 is raised to 1, so 0 gives four one-element, zero-filled arrays, and unit_count_
// matches their length.
multi_texture_quad_compute::multi_texture_quad_compute(int unit_count)
    : s0(std::make_unique<float[]>(static_cast<std::size_t>(std::max(unit_count, 1)))),
      s1(std::make_unique<float[]>(static_cast<std::size_t>(std::max(unit_count, 1)))),
      t0(std::make_unique<float[]>(static_cast<std::size_t>(std::max(unit_count, 1)))),
      t1(std::make_unique<float[]>(static_cast<std::size_t>(std::max(unit_count, 1)))),
      unit_count_(std::max(unit_count, 1)) {}

multi_texture_quad_compute::~multi_texture_quad_compute() {
  s0.reset();
  s1.reset();
  t0.reset();
  t1.reset();
}

fluid_operation_set::fluid_operation_set(int unit_count) {
  // Only the copy operations are allocated here; the others are plain members.
  for (int i = 0; i < copy_operation_count; ++i)
    copy_operations.push_back(std::make_unique<fluid_copy_operation>(unit_count));
}
