#pragma once
// The sensor of a simulated camera: what it does in each picture to the
// light its optics give it (the exposure's drift, a rolling shutter's bands
// under flickering light, its noise), then its levels. Used by
// camera_library.cpp.

#include <cstdint>
#include <vector>

#include "platform/camera_library/camera_library.h"

namespace platform::camera_library {

// A 64-bit mix (splitmix64's finaliser): the sensor's and the surface's
// fixed draws come from it.
std::uint64_t mix_bits(std::uint64_t x);

// The share of its light a row of frame `frame_id` takes (`row`: the row's
// middle in frame pixels, y down): the picture's drifting exposure times the
// rolling shutter's band over that row. Each frame draws its own from the
// sensor's seed, the same however often it is drawn.
double exposure_gain(const sensor_model& sensor, int frame_id, double row);

// Frame `frame_id`'s picture of `light` (channels per pixel, row by row,
// width x height pixels of a frame of frame_height rows) into the buffer:
// the exposure's gain, the noise, the response (gamma), then the levels,
// clipped at full scale;
// 1 byte a pixel (grey) or 4 (BGRA, opaque).
void expose(const std::vector<float>& light, int width, int height, int channels, int frame_height,
            const sensor_model& sensor, int frame_id, int pitch, int bytes, std::uint8_t* buffer);

}  // namespace platform::camera_library
