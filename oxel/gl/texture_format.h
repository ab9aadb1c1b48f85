#pragma once

#include <GL/glew.h>

namespace oxel::gl {

// Bytes per pixel of client data in `format` and `type`, as the transfer
// counters count them: unknown types count 1 byte per component, unknown
// formats 3 components.
int get_bytes_per_pixel(GLenum format, GLenum type);

// Size in mebibytes of width x height x depth pixels of client data, as the
// transfer counters add it up.
double get_mebibytes(int width, int height, int depth, GLenum format, GLenum type);

// Bits per texel of an internal format, for the pool budgets; an unknown
// format is reported and counts 128.
int get_bits_per_pixel(GLint internal_format);

}  // namespace oxel::gl
