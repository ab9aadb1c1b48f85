#pragma once

#include "oxel/sg/builtin_shapes.h"

namespace oxel::sg {

// The built-in models that the 3D model effect draws, by number. The
// numbers 0, 4, 5, 9, 10 and 13 have a model. 13 is a flat square from -2.4
// to 2.4 on x and y in the plane z = 0, cut into 2 x 2 cells (8 triangles on
// 9 positions), the texture over the whole square. Until the scene brings
// their own shapes, 4 is a flat 5 x 2 grid of 25 x 10 cells (500 triangles
// on 286 positions) and 0, 5, 9 and 10 are a unit box about the origin
// (edges from -0.5 to 0.5) whose six faces each map the whole texture (u
// along the face's first edge, v along its second). Any other number
// answers empty tables.
const shape_tables& get_builtin_model_tables(int number);

// Whether the number has a built-in model.
bool has_builtin_model(int number);

}  // namespace oxel::sg
