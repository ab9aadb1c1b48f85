#pragma once

#include "oxel/sg/builtin_shapes.h"

namespace oxel::sg {

// The built-in models that the 3D model effect draws, by number. The
// numbers 0, 4, 5, 9, 10 and 13 have a model; until the scene brings their
// own shapes each is a unit box about the origin (edges from -0.5 to 0.5)
// whose six faces each map the whole texture (u along the face's first
// edge, v along its second). Any other number answers empty tables.
const shape_tables& get_builtin_model_tables(int number);

// Whether the number has a built-in model.
bool has_builtin_model(int number);

}  // namespace oxel::sg
