#pragma once

#include <GL/glew.h>

#include <cstdint>

#include "oxel/gl/texture.h"
#include "oxel/picture/picture.h"

// The reduced read-back the measuring filters (equalize, shadow enhancer,
// vquantize) analyse on the CPU; included by their sources and tests only.
namespace oxel::media::fx::analysis {

// Draws the texture into the lower-left w x h pixels of the bound
// width x height target (under a pushed unit view) and reads those pixels,
// from the capture origin of the current effect drawing, into `out` as 8-bit
// pixels of `format` (GL_RGB or GL_BGR), bottom row first.
void draw_and_read(gl::texture& texture, int w, int h, int width, int height, oxel::picture<3>& out, GLenum format);

// The same read without drawing: the w x h pixels the target holds.
void read(int w, int h, oxel::picture<3>& out, GLenum format);

// The brightness of a pixel as the filters measure it: the integer part of
// the sum of its three bytes times 0.33333334 in single precision (0-255).
inline std::uint8_t intensity(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  return static_cast<std::uint8_t>(static_cast<int>(static_cast<float>(a + b + c) * 0.33333334f));
}

}  // namespace oxel::media::fx::analysis
