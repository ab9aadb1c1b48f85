#pragma once

#include <string>

#include "oxel/gl/cg/fragment_program.h"

namespace oxel::vision {

// The light tracker's reduction pass: every texel of a small float target
// reports the brightest spot of one block of the camera frame. Entry
// blob_rescale_fp, uniforms texture (the frame, in texels), texture_size (W,
// H), window_size (the block in texels) and params (x is overwritten with the
// fixed threshold 0.5). Output (peak intensity, centre x / W, centre y / H, 1),
// or (0, 0, 1, 1) where no texel of the window is brighter than 0.5; the
// intensity is the mean of r, g and b (weights 0.3333).
extern const std::string blob_rescale_shader_source;

// Shared by the trackers; compiled at the first GPU analysis.
extern gl::cg::fragment_program blob_rescale_program;

// Compiles the program when it is not loaded; true when it is loaded.
bool load_blob_rescale_program();

}  // namespace oxel::vision
