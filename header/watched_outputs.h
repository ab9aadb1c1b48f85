#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace oxel::gl {
class texture_rectangle;
}
namespace oxel::sg {
class scene_graph;
}

// The tracking cameras that watch a projector's output (the camera
// library's `output`: a projector's scene id) see what that projector
// projects now. Each frame the program draws the projector's output as the
// output windows draw it into a small picture, reads it back and hands it
// to the camera: the code frames, grey, focus or preview pattern while the
// auto-calibration drives it, at the output's own size; otherwise the stage
// as the projector lights it when an output of this station is linked to
// the projector (the scene's active projectors), else the show's picture
// `shown`, which the outputs linked to no projector draw over the whole
// output (black without one). Nothing for a camera that is not started or
// watches no projector of the scene. Main thread, GL context current.
void feed_watching_cameras(oxel::sg::scene_graph& scene, const oxel::gl::texture_rectangle* shown);

// The size of the read-back of an output of `width` x `height` pixels: the
// output itself, or reduced by a whole factor to at most `limit` pixels
// along its longer side.
std::pair<int, int> watched_output_read_size(int width, int height, int limit);

// A GL read-back (RGBA, bottom row first) as BGRA with the top row first.
std::vector<std::uint8_t> watched_output_rows(const std::vector<std::uint8_t>& rgba, int width, int height);
