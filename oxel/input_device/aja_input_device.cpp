/*
 * Keeps the newest captured frame of one channel and puts it into a texture on request. The
 * capture thread stores a frame through set_frame_buffer and the GL thread takes it in
 * upload_frame, with frame_mutex_ guarding the pointer and its two flags. The frame's size is
 * looked up from the format and the standard, not taken from the bytes, so the byte count is
 * tested against it before anything is read. YCbCr frames then go through the GPU converter or the
 * CPU conversion, other formats straight to GL.
 */
#include "oxel/input_device/aja_input_device.h"

#include <GL/glew.h>

#include <utility>

#include "oxel/device/ycbcr_frame_converter.h"

namespace oxel::input_device {

namespace aja = platform::capture_aja;

aja_capture_channel::aja_capture_channel(aja::frame_buffer_format format, aja::video_standard standard,
                                         int line_pitch, bool use_pixel_buffer)
    : format_(format), standard_(standard), line_pitch_(line_pitch), use_pixel_buffer_(use_pixel_buffer) {}

void aja_capture_channel::set_frame_buffer(std::vector<std::uint8_t> bytes) {
  auto frame = std::make_shared<capture_frame>();
  frame->memory = std::move(bytes);
  set_frame_buffer(std::shared_ptr<const capture_frame>(std::move(frame)));
}

// A null frame is allowed: it clears both flags, and upload_frame then does nothing until a real
// frame arrives.
void aja_capture_channel::set_frame_buffer(std::shared_ptr<const capture_frame> frame) {
  std::lock_guard lock(frame_mutex_);
  frame_ = std::move(frame);
  has_frame_ = frame_ != nullptr;
  new_frame_ = has_frame_;
}

bool aja_capture_channel::has_new_frame() const {
  std::lock_guard lock(frame_mutex_);
  return new_frame_;
}

int aja_capture_channel::get_converter_line_pitch() const {
  const int s = standard_;
  return (s >= 1 && s <= 3) || s == 32 || s == 33 ? line_pitch_ : 0;
}

bool aja_capture_channel::upload_frame(gl::texture_rectangle& texture) {
  const aja::frame_geometry geometry = aja::get_frame_geometry(format_, standard_);
  if (geometry.width <= 0 || geometry.height <= 0) return false;
  std::lock_guard lock(frame_mutex_);
  if (!has_frame_) return false;
  // Cleared before the size tests, so a frame that proves too short still counts as seen.
  new_frame_ = false;
  return upload_bytes(texture, frame_->memory.data(), frame_->memory.size());
}

bool aja_capture_channel::upload_bytes(gl::texture_rectangle& texture, const std::uint8_t* bytes, std::size_t size) {
  const aja::frame_geometry geometry = aja::get_frame_geometry(format_, standard_);
  if (geometry.width <= 0 || geometry.height <= 0 || bytes == nullptr) return false;
  const auto width = static_cast<std::size_t>(geometry.width);
  const auto height = static_cast<std::size_t>(geometry.height);
  if (aja::is_ycbcr_format(format_)) {
    // Two bytes a pixel, four to a pair of pixels, as the converter reads them.
    const int pitch = get_converter_line_pitch();
    // Without a pitch the rows are packed: 720 pixels need 1440 bytes. A pitch smaller than that
    // is refused below.
    const std::size_t row = pitch > 0 ? static_cast<std::size_t>(pitch) : width * 2;
    if (row < width * 2 || size < row * height) return false;
    if (use_pixel_buffer_) {
      converter_.submit_frame(bytes, geometry.width, geometry.height, false, pitch);
      texture = converter_.get_picture();
    } else {
      device::upload_uyvy_frame(texture, bytes, geometry.width, geometry.height, 3, pitch);
      ++cpu_conversions_;
    }
    return false;
  }
  if (size < width * height * 3) return false;
  // Packed RGB rows need not end on a multiple of four bytes; GL's default alignment of 4,
  // restored afterwards, would skew them.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  texture.create(geometry.width, geometry.height, bytes, GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE, false);
  // The frame's rows come top first, the texture's bottom first.
  texture.set_flip(true);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  ++rgb_uploads_;
  return false;
}

}  // namespace oxel::input_device
