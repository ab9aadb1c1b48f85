#pragma once

#include <GL/glew.h>

#include "oxel/picture/picture.h"

namespace oxel::gl {

// Reads a rectangle of the current read framebuffer into `buffer` with
// packed rows; a side below 1 is reported and reads nothing.
void read_pixels(int x, int y, int width, int height, void* buffer, GLenum format, GLenum type);

// Reads a rectangle into a picture, which is first made width × height when
// it has another size; `format` must have as many channels as the picture.
void read_pixels_to_picture(int x, int y, int width, int height, picture<3>& out, GLenum format);
void read_pixels_to_picture(int x, int y, int width, int height, picture<4>& out, GLenum format);
// The same for one channel of a one-channel format (GL_RED, GL_ALPHA,
// GL_LUMINANCE...): one byte per pixel, rows from the bottom; the bytes count
// in the "GL Read:" statistics.
void read_channel_to_picture(int x, int y, int width, int height, picture<1>& out, GLenum format);

}  // namespace oxel::gl
