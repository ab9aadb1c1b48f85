#pragma once

#include <vector>

#include "oxel/math/vector.h"

namespace oxel::sg {

class mesh_model;
class primitive;

// Points the DMX fixture linked to the primitive's current projector key at
// the normalised position: x and y (each clamped to 0..1) span the DMX
// ranges of its pan and tilt controls. Nothing without a projector key.
void aim_linked_fixture(primitive& p, const math::vector<2, double>& position);

// The model's vertex positions, x, y, z per vertex in vertex order.
std::vector<double>& copy_model_vertices(std::vector<double>& out, const mesh_model& model);

}  // namespace oxel::sg
