/*
 * Packed 4:2:2 frames become RGB bytes on the CPU, one pixel pair at a time. convert_uyvy_frame
 * passes each pair's shared chroma to put_pixel twice, once with each luma; upload_uyvy_frame
 * converts into a local buffer and takes an empty result to mean there is nothing to upload.
 */
#include "oxel/device/ycbcr_frame_converter.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace oxel::device {

namespace {

// The clamp keeps the cast in range: luma 255 without chroma gives 1.164 * 0.9375 = 1.091, which
// is stored as 255.
std::uint8_t to_byte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

void put_pixel(std::uint8_t* out, int components, double y, double u, double v) {
  // The same offsets and matrix as the capture converter's program.
  const double yy = y / 255.0 - 16.0 / 256.0, uu = u / 255.0 - 0.5, vv = v / 255.0 - 0.5;
  // For example, y 16 with u and v 128 gives 1, 0, 1 after rounding and clamping.
  out[0] = to_byte(1.164 * yy + 1.596 * vv);
  out[1] = to_byte(1.164 * yy - 0.391 * uu - 0.813 * vv);
  out[2] = to_byte(1.164 * yy + 2.018 * uu);
  if (components == 4) out[3] = 255;
}

}  // namespace

void convert_uyvy_frame(const std::uint8_t* data, int width, int height, int components, int line_pitch,
                        std::vector<std::uint8_t>& rgb) {
  // Cleared before the checks, so rejected input leaves it empty.
  rgb.clear();
  if (data == nullptr || width < 2 || height < 1 || (components != 3 && components != 4)) return;
  const auto pairs = static_cast<std::size_t>(width / 2);
  const std::size_t pitch = line_pitch > 0 ? static_cast<std::size_t>(line_pitch) : pairs * 4;
  const auto c = static_cast<std::size_t>(components);
  // The new bytes are zero, and they stay so in the last column of an odd width, which no pair
  // covers.
  rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * c);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    const std::uint8_t* row = data + y * pitch;
    std::uint8_t* out = rgb.data() + y * static_cast<std::size_t>(width) * c;
    for (std::size_t p = 0; p < pairs; ++p) {
      const std::uint8_t* g = row + p * 4;
      put_pixel(out + (2 * p) * c, components, g[1], g[0], g[2]);
      put_pixel(out + (2 * p + 1) * c, components, g[3], g[0], g[2]);
    }
  }
}

void upload_uyvy_frame(gl::texture_rectangle& texture, const std::uint8_t* data, int width, int height,
                       int components, int line_pitch) {
  std::vector<std::uint8_t> rgb;
  convert_uyvy_frame(data, width, height, components, line_pitch, rgb);
  if (rgb.empty()) return;
  // Three-byte pixels can end a row off a multiple of four: two pixels take 6 bytes, where an
  // alignment of 4 would make GL step 8.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (components == 4)
    texture.create(width, height, rgb.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  else
    texture.create(width, height, rgb.data(), GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE, false);
  // Back to GL's default alignment for later uploads.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

}  // namespace oxel::device
