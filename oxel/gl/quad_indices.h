#pragma once

#include <GL/glew.h>

namespace oxel::gl {

// The byte indices 0, 1, 2, 3 shared by the quad and line drawing of client arrays.
inline constexpr GLubyte quad_indices[4] = {0, 1, 2, 3};

}  // namespace oxel::gl
