#pragma once

#include <cstdint>
#include <vector>

#include "oxel/gl/texture.h"

namespace oxel::device {

// Packed 4:2:2 frames (U Y0 V Y1 per pixel pair) to RGB on the CPU, with
// the BT.601 video-range matrix of the capture converter's program, clamped
// to bytes. Rows are `line_pitch` bytes apart, or packed when that is 0.
// `rgb` gets width x height pixels of `components` bytes (3, or 4 with an
// opaque fourth byte), top row first.
void convert_uyvy_frame(const std::uint8_t* data, int width, int height, int components, int line_pitch,
                        std::vector<std::uint8_t>& rgb);

// The capture boards' frames in memory into a texture: the frame converted
// as above and uploaded as RGB (or RGBA for 4 components). Nothing for a
// frame without pixels or another number of components.
void upload_uyvy_frame(gl::texture_rectangle& texture, const std::uint8_t* data, int width, int height,
                       int components, int line_pitch);

}  // namespace oxel::device
