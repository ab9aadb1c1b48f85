/*
 * Passes video frames from a streaming thread to a rendering thread through one buffer guarded by
 * a mutex. on_sample overwrites the buffer and raises new_frame_; fill_texture or get_picture
 * reads it and lowers the flag, so a frame that nobody took is replaced by the next one. pending_
 * counts the interlaced fields still to be drawn, and taken_ wakes a streaming thread held back in
 * wait mode. allocate_buffers has to give a size before frames are kept, and release takes the
 * size away again.
 */
#include "oxel/video/sample_graber_callback.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>

#include "oxel/log_stream.h"
#include "oxel/timing/clock.h"
#include "oxel/video/media_file_decoder.h"

namespace oxel::video {
namespace {

// The conversion below leaves 0 to 255 for strong colours: y 16 with v 0 gives a red of -204,
// which the cast alone would wrap to 52.
std::uint8_t clamp_byte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// BT.601 video range to R, G, B.
void uyvy_pixel(int y, int u, int v, std::uint8_t* out) {
  // Factors are scaled by 256, and the added 128 rounds before the shift. With u and v at 128, y
  // 235 gives (298 * 219 + 128) >> 8 = 255 and y 16 gives 0.
  const int c = 298 * (y - 16);
  const int d = u - 128;
  const int e = v - 128;
  out[0] = clamp_byte((c + 409 * e + 128) >> 8);
  out[1] = clamp_byte((c - 100 * d - 208 * e + 128) >> 8);
  out[2] = clamp_byte((c + 516 * d + 128) >> 8);
}

bool known_code(int code) {
  switch (code) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 15:
      return true;
    default:
      return false;
  }
}

}  // namespace

void sample_graber_callback::allocate_buffers(int width, int height) {
  std::lock_guard<std::mutex> lock(mutex_);
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  if (width_ > 0 && height_ > 0)
    buffer_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3, 0);
  else
    buffer_.clear();
  // With has_sample_ down, a streaming thread waiting in on_sample leaves its loop at the notify
  // below; its frame no longer exists.
  has_sample_ = false;
  sample_size_ = 0;
  new_frame_ = false;
  pending_ = 0;
  taken_.notify_all();
}

int sample_graber_callback::get_width() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return width_;
}

int sample_graber_callback::get_height() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return height_;
}

void sample_graber_callback::on_sample(const std::uint8_t* data, std::size_t size, std::int64_t) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (width_ > 0 && height_ > 0 && data && !buffer_.empty()) {
    has_sample_ = true;
    sample_size_ = size;
    // A frame shorter than the buffer leaves older bytes in place behind it. sample_size_ holds
    // the delivered length, before the cut.
    std::memcpy(buffer_.data(), data, std::min(buffer_.size(), size));
    new_frame_ = true;
    arrived_us_ = static_cast<std::int64_t>(timing::get_precise_time_us());
  }
  // Linux applies setpriority to the one thread whose id gettid gives, so the change noted by
  // request_priority is made here, on the streaming thread itself.
  if (priority_pending_) {
    priority_pending_ = false;
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), priority_);
  }
  // Counted whether kept or not; the rate is printed at most once a second.
  sample_rate_.add(1.0);
  sample_rate_.get_rate();
  if (!(new_frame_ || pending_ > 0) || !wait_ || !has_sample_) return;
  // Frame-accurate hand-over: until the renderer took the frame, the wait
  // mode ends or the frame is forgotten; a second at most.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
  // wait_until gives up the mutex while it sleeps, so the renderer can get in to take the frame.
  // The 2 ms slices test the conditions again even without a notify, while the deadline stays
  // fixed across them.
  while (!frame_taken() && wait_ && has_sample_) {
    if (taken_.wait_until(lock, std::min(give_up, std::chrono::steady_clock::now() +
                                                      std::chrono::milliseconds(2))) == std::cv_status::timeout &&
        std::chrono::steady_clock::now() >= give_up)
      break;
  }
}

bool sample_graber_callback::fill_texture(gl::texture& texture, int pixel_format, int mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool field = mode == 2 || mode == 3;
  // A frame of an interlaced source gives its two fields one after the
  // other; once both are out nothing is new until the next frame.
  if (!new_frame_ && pending_ <= 0) return false;
  if (new_frame_ && field) pending_ = 2;
  if (width_ <= 0 || height_ <= 0 || buffer_.empty()) return false;
  if (texture.get_width() != width_ ||
      (texture.get_height() != height_ && texture.get_height() != height_ / 2) || !texture.is_valid())
    std::cout << "sample_graber_callback::fill_texture: reset_texture" << std::endl;
  // In mode 2 the first call draws mode 2 and leaves pending_ at 1; the second swaps to mode 3 and
  // leaves 0. A new frame arriving in between sets pending_ back to 2, so the older frame's second
  // field is skipped.
  if (pending_ == 1) mode = mode == 2 ? 3 : mode == 3 ? 2 : mode;
  if (!known_code(pixel_format)) {
    log_error << "YUV_hw_converter_v2\n" << "Mediasubtype not supported" << log_end;
    return false;
  }
  converter_.convert(texture, buffer_.data(), width_, height_, pixel_format, mode, false);
  new_frame_ = false;
  if (pending_ > 0) --pending_;
  filled_arrival_us_ = arrived_us_;
  taken_.notify_all();
  return true;
}

bool sample_graber_callback::get_picture(picture<3>& out, int pixel_format, bool raw) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!new_frame_ || width_ <= 0 || height_ <= 0 || buffer_.empty()) return false;
  if (out.width() != width_ || out.height() != height_) out = picture<3>(width_, height_);
  const std::size_t pixels = static_cast<std::size_t>(width_) * height_;
  if (pixel_format == pixel_format_bgr) {
    // B, G, R rows, already bottom first: only the byte order changes, and
    // not even that for a raw grab.
    std::uint8_t* d = out.data();
    const std::uint8_t* s = buffer_.data();
    if (raw)
      std::copy(s, s + pixels * 3, d);
    else
      for (std::size_t i = 0; i < pixels; ++i, s += 3, d += 3) d[0] = s[2], d[1] = s[1], d[2] = s[0];
  } else if (pixel_format == pixel_format_uyvy || pixel_format == pixel_format_yuy2) {
    // Rows of whole pixel pairs (U Y0 V Y1, or Y0 U Y1 V): an odd width's
    // last pair gives one pixel.
    const bool yuy2 = pixel_format == pixel_format_yuy2;
    // Width 5 needs 3 pairs, 12 bytes a row, where the buffer has 15. Width 1 needs 4 bytes but
    // the buffer has 3 a row, so the size check refuses it.
    const std::size_t pair_row = static_cast<std::size_t>(4 * ((width_ + 1) / 2));
    if (buffer_.size() < pair_row * static_cast<std::size_t>(height_)) return false;
    std::uint8_t* d = out.data();
    for (int y = 0; y < height_; ++y) {
      const std::uint8_t* s = buffer_.data() + pair_row * static_cast<std::size_t>(y);
      for (int x = 0; x < width_; x += 2, s += 4) {
        const int u = yuy2 ? s[1] : s[0];
        const int v = yuy2 ? s[3] : s[2];
        uyvy_pixel(yuy2 ? s[0] : s[1], u, v, d);
        d += 3;
        if (x + 1 < width_) {
          uyvy_pixel(yuy2 ? s[2] : s[3], u, v, d);
          d += 3;
        }
      }
    }
    // The loop wrote the rows top first; the flip brings them to the bottom-first order that B, G,
    // R frames already have.
    out.flip_vertical();
  } else {
    log_error << "Image format not supported." << log_end;
  }
  new_frame_ = false;
  taken_.notify_all();
  return true;
}

void sample_graber_callback::flush() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Both values have to go down, as frame_taken() tests both; a remaining field would keep
  // on_sample waiting.
  new_frame_ = false;
  pending_ = 0;
  taken_.notify_all();
}

void sample_graber_callback::set_wait(bool wait) {
  std::lock_guard<std::mutex> lock(mutex_);
  wait_ = wait;
  taken_.notify_all();
}

bool sample_graber_callback::get_wait() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return wait_;
}

bool sample_graber_callback::has_new_frame() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return new_frame_;
}

void sample_graber_callback::request_priority(int priority) {
  std::lock_guard<std::mutex> lock(mutex_);
  priority_ = priority;
  priority_pending_ = true;
}

void sample_graber_callback::release() {
  std::lock_guard<std::mutex> lock(mutex_);
  pending_ = 0;
  // buffer_ keeps its memory. The zero size is what makes on_sample pass later samples over until
  // allocate_buffers runs again.
  width_ = height_ = 0;
  has_sample_ = false;
  new_frame_ = false;
  taken_.notify_all();
}

double sample_graber_callback::get_sample_rate() {
  std::lock_guard<std::mutex> lock(mutex_);
  return sample_rate_.get_rate();
}

}  // namespace oxel::video
