#pragma once

#include "platform/cg/cg.h"

namespace oxel::gl::cg {

// Matrices of the GL state that a matrix parameter can take, and what is done
// to them first.
using state_matrix = platform::cg::state_matrix;
using matrix_transform = platform::cg::matrix_transform;

}  // namespace oxel::gl::cg
