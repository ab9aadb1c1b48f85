#pragma once

#include <string>
#include <cstdint>
#include <mutex>
#include <vector>

#include "oxel/device/uyvy_capture_converter.h"
#include "oxel/gl/texture.h"
#include "oxel/input_device/input_device.h"
#include "platform/capture_aja/aja_formats.h"

namespace oxel::input_device {

// One capture channel of a board: the frame buffer the capture thread last
// filled, at the channel's frame-buffer format and video standard, and its
// upload into a texture on the GL thread.
class aja_capture_channel {
 public:
  // `use_pixel_buffer`: the channel's frames go to the GPU packed, and
  // YCbCr frames are converted there.
  aja_capture_channel(platform::capture_aja::frame_buffer_format format, platform::capture_aja::video_standard standard,
                      int line_pitch = 0, bool use_pixel_buffer = false);

  // Capture thread: the channel's current frame buffer, rows of the
  // format's bytes (`line_pitch` apart when that is set).
  void set_frame_buffer(std::vector<std::uint8_t> bytes);
  bool has_new_frame() const;

  // GL thread: puts the current frame into the texture. YCbCr frames are
  // converted on the CPU (three bytes a pixel), or on the GPU by the capture
  // converter with a pixel buffer; RGB frames are uploaded as they are;
  // nothing happens for a format or standard without a frame size, without
  // a frame buffer or with one too short for its size. Always false: the
  // caller learns nothing from it.
  bool upload_frame(gl::texture_rectangle& texture);

  // The line pitch the converter is given at the channel's standard: the
  // standard-definition rasters carry their own, the others none.
  int get_converter_line_pitch() const;
  const device::uyvy_capture_converter& get_converter() const { return converter_; }
  int get_rgb_upload_count() const { return rgb_uploads_; }
  int get_cpu_conversion_count() const { return cpu_conversions_; }

 private:
  platform::capture_aja::frame_buffer_format format_;
  platform::capture_aja::video_standard standard_;
  int line_pitch_;
  bool use_pixel_buffer_;
  device::uyvy_capture_converter converter_;
  int rgb_uploads_ = 0;
  int cpu_conversions_ = 0;

  mutable std::mutex frame_mutex_;
  std::vector<std::uint8_t> frame_;
  bool has_frame_ = false;
  bool new_frame_ = false;
};

// A video input fed by one capture channel of a board: its texture upload
// hands the channel's new frame to the channel.
class aja_input_device : public input_device {
 public:
  aja_input_device(const std::string& name, platform::capture_aja::frame_buffer_format format,
                   platform::capture_aja::video_standard standard, int line_pitch = 0);

  // Capture thread: a frame buffer arrived (the frame counter goes up).
  void submit_frame_buffer(std::vector<std::uint8_t> bytes);
  const aja_capture_channel& get_channel() const { return channel_; }

  bool upload(gl::texture_rectangle& texture) override;

 private:
  aja_capture_channel channel_;
};

}  // namespace oxel::input_device
