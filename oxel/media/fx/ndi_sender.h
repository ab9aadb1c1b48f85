#pragma once

#include <memory>
#include <string>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/pixel_buffer.h"
#include "oxel/gl/texture.h"
#include "platform/ndi/runtime.h"

namespace oxel::media::fx {

// One published network video source: the runtime's sender and the GL
// objects each frame is drawn and read back through. The output effect holds
// at most one and replaces it whole; a sender is never renamed. Main thread,
// GL context current.
class ndi_sender {
 public:
  // Readies the runtime and publishes `source_name`; when the runtime does
  // not start, logs "NDI initialization failed." and holds no sender.
  explicit ndi_sender(std::string source_name);
  // Withdraws the source first, then releases the GL objects.
  ~ndi_sender();
  ndi_sender(const ndi_sender&) = delete;
  ndi_sender& operator=(const ndi_sender&) = delete;

  // Draws `input` (RGB or RGBA) at width (rounded up to even) by height,
  // reads it back through two pixel-pack buffers used in turn and sends the
  // frame read at the previous call, so the read-back never stalls. The
  // first call after the pair is made sends nothing: its other buffer holds
  // no picture yet.
  void send(const gl::texture_rectangle& input, int width, int height);

  const std::string& get_source_name() const { return source_name_; }
  bool has_sender() const { return send_instance_ != 0; }
  // Frames handed to the runtime.
  int get_frames_sent() const { return frames_sent_; }

 private:
  platform::ndi::sender_handle send_instance_ = 0;
  gl::framebuffer draw_target_{0};
  gl::texture_rectangle frame_texture_;
  std::shared_ptr<gl::pbo_buffer_set> read_buffers_;
  std::string source_name_;
  int bytes_per_pixel_ = 4;
  // Read-backs into the current pair; its buffers hold pictures from the second on.
  int reads_into_pair_ = 0;
  int frames_sent_ = 0;
};

// Whether an effect input of that GL format can be sent: the RGB and RGBA
// formats, sized or not. `has_alpha` tells which of the two it is.
bool is_sendable_format(GLint format, bool& has_alpha);

}  // namespace oxel::media::fx
