/*
 * Turns GL format enums into sizes. Client data is measured from its pixel format and component
 * type, and the mebibyte figure is built on the bytes-per-pixel figure, so the fallbacks of the
 * one carry over to the other. Texel sizes of internal formats come from a separate table that
 * shares nothing with the client side. The functions keep no state and make no GL calls.
 */
#include "oxel/gl/texture_format.h"

#include "oxel/assert.h"

namespace oxel::gl {

// The two switches are independent and their results are multiplied: GL_RGBA with GL_FLOAT gives 4
// * 4 = 16, GL_RED with GL_UNSIGNED_SHORT gives 2 * 1 = 2.
int get_bytes_per_pixel(GLenum format, GLenum type) {
  int component_bytes = 1;
  switch (type) {
    case GL_SHORT:
    case GL_UNSIGNED_SHORT: component_bytes = 2; break;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT: component_bytes = 4; break;
    default: break;
  }
  int components = 3;
  switch (format) {
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE:
    case GL_ALPHA:
    case GL_LUMINANCE: components = 1; break;
    case GL_RGBA:
    case GL_BGRA: components = 4; break;
    default: break;
  }
  return component_bytes * components;
}

double get_mebibytes(int width, int height, int depth, GLenum format, GLenum type) {
  // The cast comes first so that the whole product is computed in double; 32768 x 32768 pixels of
  // 4 bytes would overflow an int. 1024 x 1024 x 1 GL_RGBA bytes give 4.0.
  return static_cast<double>(width) * height * depth * get_bytes_per_pixel(format, type) /
         1048576.0;
}

// Unsized formats get a fixed figure, such as 24 for GL_RGB, whatever storage the driver picks.
int get_bits_per_pixel(GLint internal_format) {
  switch (internal_format) {
    case GL_RED:
    case GL_R3_G3_B2:
    case GL_RGBA2:
    case GL_R8:
    case GL_R8I:
    case GL_R8UI:
    case GL_R8_SNORM: return 8;
    case GL_RGB4: return 12;
    case GL_RGB5: return 15;
    case GL_RGB10: return 30;
    case GL_RGB12: return 36;
    case GL_RG:
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_R16:
    case GL_RG8:
    case GL_R16F:
    case GL_R16I:
    case GL_R16UI:
    case GL_RG8I:
    case GL_RG8UI:
    case GL_RG8_SNORM:
    case GL_R16_SNORM: return 16;
    case GL_RGB:
    case GL_LUMINANCE:
    case GL_RGB8:
    case GL_SRGB8:
    case GL_RGB8UI:
    case GL_RGB8I:
    case GL_RGB8_SNORM: return 24;
    case GL_DEPTH_COMPONENT:
    case GL_RGBA:
    case GL_LUMINANCE_ALPHA:
    case GL_RGBA8:
    case GL_RGB10_A2:
    case GL_RG16:
    case GL_R32F:
    case GL_RG16F:
    case GL_R32I:
    case GL_R32UI:
    case GL_RG16I:
    case GL_RG16UI:
    case GL_R11F_G11F_B10F:
    case GL_RGB9_E5:
    case GL_SRGB8_ALPHA8:
    case GL_RGBA8_SNORM:
    case GL_RG16_SNORM:
    case GL_RGB10_A2UI:
    case GL_RGBA8UI:
    case GL_RGBA8I: return 32;
    case GL_RGBA12:
    case GL_RGB16F:
    case GL_RGB16UI:
    case GL_RGB16I:
    case GL_RGB16_SNORM: return 48;
    case GL_RGBA16:
    case GL_RG32F:
    case GL_RG32I:
    case GL_RG32UI:
    case GL_DEPTH_STENCIL:
    case GL_RGBA16F:
    case GL_RGBA16UI:
    case GL_RGBA16I: return 64;
    case GL_RGB32F:
    case GL_RGB32UI:
    case GL_RGB32I: return 96;
    case GL_RGBA32F:
    case GL_RGBA32UI:
    case GL_RGBA32I: return 128;
    default: break;
  }
  // 128 equals the largest listed figure, so an unlisted format never counts below a listed one.
  OXEL_ASSERT(0);
  return 128;
}

}  // namespace oxel::gl
