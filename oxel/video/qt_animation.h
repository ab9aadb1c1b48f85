#pragma once

#include <cstddef>
#include <cstdint>

#include "oxel/picture/picture.h"

namespace oxel::video {

// Decodes one QuickTime Animation ("rle ") sample into `frame`, which keeps
// width x height x 4 bytes and holds the pixels packed at 3 (24 bits: R, G, B)
// or 4 (32 bits: A, R, G, B) bytes each, top row first. A frame of another
// size is resized (and cleared) first; otherwise the sample updates the
// previous frame in place. Every run is bounded by the lines the sample
// updates and by the frame; a sample that breaks a bound or ends early
// stops there (the lines before it stay updated) and gives false, as does a
// sample of 13 bytes or less, which changes nothing.
bool decode_qt_animation(const std::uint8_t* sample, std::size_t size, unsigned bits_per_pixel,
                         picture<4>& frame, int width, int height);

}  // namespace oxel::video
