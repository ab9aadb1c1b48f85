#include "oxel/media/fx/ndi_sender.h"

#include <GL/glew.h>

#include "oxel/log_stream.h"

namespace oxel::media::fx {

bool is_sendable_format(GLint format, bool& has_alpha) {
  switch (format) {
    case GL_RGB:
    case GL_RGB8:
    case GL_RGB16F:
    case GL_RGB32F:
      has_alpha = false;
      return true;
    case GL_RGBA:
    case GL_RGBA8:
    case GL_RGBA16F:
    case GL_RGBA32F:
      has_alpha = true;
      return true;
    default:
      return false;
  }
}

ndi_sender::ndi_sender(std::string source_name) : source_name_(std::move(source_name)) {
  if (!platform::ndi::initialize()) {
    log_error.begin_message("global") << "NDI initialization failed." << log_end;
    return;
  }
  platform::ndi::sender_settings settings;
  settings.name = source_name_;
  settings.clock_video = true;
  settings.clock_audio = true;
  send_instance_ = platform::ndi::create_sender(settings);
}

ndi_sender::~ndi_sender() {
  if (send_instance_ != 0) platform::ndi::destroy_sender(send_instance_);
  frame_texture_.reset();
  draw_target_.destroy();
}

void ndi_sender::send(const gl::texture_rectangle& input, int width, int height) {
  bool has_alpha = true;
  if (!is_sendable_format(input.get_format(), has_alpha) || width <= 0 || height <= 0) return;
  if (width % 2 != 0) ++width;
  frame_texture_.allocate(width, height, GL_RGBA8);
  draw_target_.bind();
  draw_target_.attach_texture(frame_texture_, 0);
  draw_target_.push_viewport(0, 0, width, height);
  // Drawn upside down, so that the first row in memory is the top of the picture.
  gl::texture_rectangle source = input;
  source.set_flip(!source.get_flip());
  glColor4f(1, 1, 1, 1);
  source.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);

  const int size = width * height * bytes_per_pixel_;
  if (!read_buffers_ || read_buffers_->get_size() != size) {
    read_buffers_ = gl::make_pbo_buffer_set(size, GL_STREAM_READ, GL_PIXEL_PACK_BUFFER, nullptr);
    reads_into_pair_ = 0;
  }
  // The pair gives its second buffer storage only at its first map: a map
  // for writing gives it storage before the first read-back into it.
  if (reads_into_pair_ == 1) {
    read_buffers_->map(GL_WRITE_ONLY);
    read_buffers_->unmap();
  }
  read_buffers_->bind();
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  read_buffers_->unbind();
  read_buffers_->next();
  ++reads_into_pair_;
  draw_target_.pop_viewport();
  draw_target_.unbind();

  // The now-current buffer holds the picture of the previous call, from the
  // second read into the pair on.
  if (send_instance_ == 0 || reads_into_pair_ < 2) return;
  platform::ndi::video_frame frame;
  frame.width = width;
  frame.height = height;
  frame.fourcc = has_alpha ? platform::ndi::fourcc_bgra : platform::ndi::fourcc_bgrx;
  frame.frame_rate_n = 30000;
  frame.frame_rate_d = 1001;
  frame.aspect = 0.0f;
  frame.progressive = true;
  frame.timecode = platform::ndi::synthesize_timecode;
  frame.line_stride = width * bytes_per_pixel_;
  frame.timestamp = 0;
  read_buffers_->bind();
  frame.data = static_cast<const std::uint8_t*>(read_buffers_->map(GL_READ_ONLY));
  if (frame.data != nullptr) {
    platform::ndi::send_video(send_instance_, frame);
    ++frames_sent_;
  }
  read_buffers_->unmap();
  read_buffers_->unbind();
}

}  // namespace oxel::media::fx
