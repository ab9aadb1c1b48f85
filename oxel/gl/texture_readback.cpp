/*
 * Copies pixels from the read framebuffer into client memory and adds the size of each copy to the
 * read counter. Both paths check the rectangle, set tight row packing, read and then count. The
 * picture functions share one template that also sizes the destination, while the raw buffer
 * version relies on its caller for enough room.
 */
#include "oxel/gl/texture_readback.h"

#include <cstdint>
#include <vector>

#include "oxel/assert.h"
#include "oxel/gl/texture_format.h"
#include "oxel/gl/transfer_stats.h"

namespace oxel::gl {
namespace {

void add_read(int width, int height, GLenum format, GLenum type) {
  add_transfer(transfer_kind::read, get_mebibytes(width, height, 1, format, type));
}

// The parameters carry the names of the assertion's text.
template <int depth>
void read_into(int x, int y, int width_, int height_, picture<depth>& out, GLenum format) {
  // The assertion yields its condition, so a failed check also leaves before any GL call or change
  // to the picture.
  if (!OXEL_ASSERT(width_ > 0 && height_ > 0)) return;
  // A wider format would write past the picture's bytes.
  if (!OXEL_ASSERT(get_bytes_per_pixel(format, GL_UNSIGNED_BYTE) <= depth,
                   "read_pixels_to_picture : format has more channels than the picture"))
    return;
  // Storage of the right size is reused, so repeated reads of one size allocate nothing here.
  if (out.empty() || out.width() != width_ || out.height() != height_) {
    const std::size_t bytes = static_cast<std::size_t>(width_) * height_ * depth;
    out = picture<depth>(width_, height_, std::vector<std::uint8_t>(bytes));
  }
  // GL's default pack alignment of 4 would pad a row of 5 three-byte pixels from 15 to 16 bytes
  // and run past the picture's storage.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width_, height_, format, GL_UNSIGNED_BYTE, out.data());
  add_read(width_, height_, format, GL_UNSIGNED_BYTE);
}

}  // namespace

void read_pixels(int x, int y, int width_, int height_, void* buffer, GLenum format, GLenum type) {
  if (!OXEL_ASSERT(width_ > 0 && height_ > 0)) return;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width_, height_, format, type, buffer);
  add_read(width_, height_, format, type);
}

void read_pixels_to_picture(int x, int y, int width, int height, picture<3>& out, GLenum format) {
  read_into(x, y, width, height, out, format);
}

void read_pixels_to_picture(int x, int y, int width, int height, picture<4>& out, GLenum format) {
  read_into(x, y, width, height, out, format);
}

void read_channel_to_picture(int x, int y, int width, int height, picture<1>& out, GLenum format) {
  read_into(x, y, width, height, out, format);
}

}  // namespace oxel::gl
