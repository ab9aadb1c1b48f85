#pragma once
// What a simulated camera's optics make of the light a picture source
// throws onto its surface, before its sensor: used by camera_library.cpp.

#include <vector>

#include "platform/camera_library/camera_library.h"

namespace platform::camera_library {

// The light the optics give each pixel of a width x height buffer of
// `channels` (1: grey) for a frame of frame_width x frame_height pixels
// seeing `picture` (null: nothing), in levels of 255, unclipped.
std::vector<float> optics_light(const picture_source* picture, int frame_width, int frame_height, int width, int height,
                                int channels, const sensor_model& sensor);

// The share of the light the surface reflects at output pixel (x, y) under
// `texture=<share>`: 1 + share * t, t a fixed pattern within [-1, 1].
double surface_reflectance(long long x, long long y, double share);

}  // namespace platform::camera_library
