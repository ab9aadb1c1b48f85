#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/picture/picture.h"
#include "oxel/timing/rate_counter.h"
#include "oxel/video/yuv_hw_converter.h"
#include "platform/media/graph.h"

namespace oxel::video {

// Hands the frames a streaming thread delivers to the thread that renders:
// the streaming thread copies each frame into the callback's buffer, the
// renderer uploads the newest one into a texture or takes it as a picture.
// In wait mode (frame-accurate delivery) the streaming thread waits, up to a
// second per frame, until the renderer took the frame. Used by the file
// decoder that plays through a graph and by live capture devices.
class sample_graber_callback : public platform::media::graph_sink {
 public:
  sample_graber_callback() = default;
  ~sample_graber_callback() override = default;
  sample_graber_callback(const sample_graber_callback&) = delete;
  sample_graber_callback& operator=(const sample_graber_callback&) = delete;

  // Sizes the frame buffer (width x height x 3 bytes) and forgets any frame.
  void allocate_buffers(int width, int height);
  int get_width() const;
  int get_height() const;

  // On the streaming thread: copies the frame (cut to the buffer) and, in
  // wait mode, returns once the frame was taken.
  void on_sample(const std::uint8_t* data, std::size_t size, std::int64_t time) override;
  // The graph moved: the frame not taken yet is forgotten (the buffer keeps
  // its bytes) and a wait in on_sample ends.
  void flush() override;

  // Uploads the newest frame, laid out as the pixel format code says (1 B, G, R
  // rows bottom first; 3 U, Y, V, Y top first; 2, 4-7, 15), into the texture.
  // Modes 2 and 3 are the fields of interlaced sources: each frame gives its
  // two fields, one a call. False without a new frame or field (the texture
  // keeps what it has) or for an unknown code.
  bool fill_texture(gl::texture& texture, int pixel_format, int mode);
  // When the frame that the last fill_texture drew came in, in microseconds
  // of the program's monotonic clock (timing::get_precise_time_us); -1
  // before the first.
  std::int64_t get_filled_arrival_us() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return filled_arrival_us_;
  }
  // The newest frame as R, G, B bytes, bottom row first (codes 1, 3 and 6:
  // B, G, R rows, U Y V Y and Y U Y V pairs); `raw` keeps B, G, R frames in
  // their byte order.
  bool get_picture(picture<3>& out, int pixel_format, bool raw = false);

  void set_wait(bool wait);
  bool get_wait() const;
  bool has_new_frame() const;
  // The priority the streaming thread takes at its next frame.
  void request_priority(int priority);
  // The graph lets go of the callback: frames are forgotten and the size too.
  void release();
  // Samples delivered per second over the last full second (0 before one
  // has ended); the same figure goes to the console as "sample fps:".
  double get_sample_rate();

 private:
  bool frame_taken() const { return !new_frame_ && pending_ <= 0; }

  mutable std::mutex mutex_;
  std::condition_variable taken_;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> buffer_;
  bool has_sample_ = false;
  std::size_t sample_size_ = 0;
  bool new_frame_ = false;
  int pending_ = 0;
  std::int64_t arrived_us_ = -1;
  std::int64_t filled_arrival_us_ = -1;
  int priority_ = 0;
  bool priority_pending_ = false;
  bool wait_ = false;
  timing::rate_counter sample_rate_{"sample fps:", 1.0, true};
  yuv_hw_converter converter_;
};

}  // namespace oxel::video
