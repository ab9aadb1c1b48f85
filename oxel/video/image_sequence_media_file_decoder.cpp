/*
 * Moves through picture files by passing load requests from the caller to a timer thread. A step
 * works out its target and parks it in requested_; a later tick loads that file, then sets
 * requested_.x back to -1, which lets waiting callers go on. Methods that read the picture wait
 * first and then use the base class. mutex_ guards the list, positions and flags, and is not held
 * while a picture file is read.
 */
#include "oxel/video/image_sequence_media_file_decoder.h"

#include <chrono>
#include <thread>

#include "oxel/assert.h"
#include "oxel/system/win32/file_facts.h"

namespace oxel::video {

// The members are built before the body runs, so an early tick finds requested_.x at -1 and
// returns.
image_sequence_media_file_decoder::image_sequence_media_file_decoder() : timer(5) { start_timer(); }

image_sequence_media_file_decoder::~image_sequence_media_file_decoder() {
  // The timer thread calls into this object: it ends before the members go.
  stop_timer();
  join();
}

bool image_sequence_media_file_decoder::open_file(const std::string& path) {
  if (path.empty() || !win32::is_directory(path)) return false;
  // A parked request indexes the old list, so it has to finish before the list is replaced.
  wait_for_pending_load();
  auto found = file_sequence::find_sequences(path);
  {
    std::lock_guard lock(mutex_);
    sequences_ = std::move(found);
    if (sequences_.empty()) return false;
  }
  return load_frame({0, 0});
}

bool image_sequence_media_file_decoder::is_open() {
  std::lock_guard lock(mutex_);
  return loaded_ && !(current_ == position{});
}

int image_sequence_media_file_decoder::get_duration_in_frame() {
  std::lock_guard lock(mutex_);
  if (sequences_.empty() || !sequences_.front().is_valid()) return 0;
  return static_cast<int>(sequences_.front().get_sequence_length());
}

double image_sequence_media_file_decoder::get_duration_in_second() {
  const double rate = get_frame_rate();
  return rate > 0.0 ? get_duration_in_frame() / rate : 0.0;
}

int image_sequence_media_file_decoder::get_width() {
  wait_for_pending_load();
  return image_media_file_decoder::get_width();
}

int image_sequence_media_file_decoder::get_height() {
  wait_for_pending_load();
  return image_media_file_decoder::get_height();
}

int image_sequence_media_file_decoder::get_pixel_format() {
  wait_for_pending_load();
  return image_media_file_decoder::get_pixel_format();
}

bool image_sequence_media_file_decoder::render_current_frame(gl::texture& texture) {
  wait_for_pending_load();
  return image_media_file_decoder::render_current_frame(texture);
}

bool image_sequence_media_file_decoder::get_picture_rgba(picture<4>& out) {
  wait_for_pending_load();
  return image_media_file_decoder::get_picture_rgba(out);
}

bool image_sequence_media_file_decoder::get_picture_rgb(picture<3>& out) {
  wait_for_pending_load();
  return image_media_file_decoder::get_picture_rgb(out);
}

image_sequence_media_file_decoder::position image_sequence_media_file_decoder::get_current_position() {
  std::lock_guard lock(mutex_);
  return current_;
}

void image_sequence_media_file_decoder::set_asynchronous(bool asynchronous) {
  wait_for_pending_load();
  std::lock_guard lock(mutex_);
  asynchronous_ = asynchronous;
}

bool image_sequence_media_file_decoder::is_asynchronous() {
  std::lock_guard lock(mutex_);
  return asynchronous_;
}

bool image_sequence_media_file_decoder::find_target(position from, unsigned frames, position& target) {
  std::lock_guard lock(mutex_);
  if (from == position{}) return false;
  if (!OXEL_ASSERT(from.x >= 0 && from.y >= 0, "from_frame.x() >= 0 && from_frame.y() >= 0")) return false;
  // Counting in 64 bits keeps y + steps from overflowing. With sequences of 3 and 5 files, 4 steps
  // from (0, 1) pass the first sequence: 2 of them lead to (1, 0), and the 2 left give (1, 2).
  std::int64_t steps = frames;
  std::int64_t x = from.x;
  std::int64_t y = from.y;
  while (x < static_cast<std::int64_t>(sequences_.size())) {
    const std::int64_t count = sequences_[static_cast<std::size_t>(x)].get_sequence_length();
    if (y + steps < count) {
      target = {static_cast<int>(x), static_cast<int>(y + steps)};
      return true;
    }
    // There is no wrap: past the last file the target stays unset and the step changes nothing.
    if (x + 1 >= static_cast<std::int64_t>(sequences_.size())) return false;
    steps -= count - y;
    ++x;
    y = 0;
  }
  return false;
}

void image_sequence_media_file_decoder::step_forward(int frames) {
  // The previous step first: its target is where this one starts from.
  wait_for_pending_load();
  // Tested after the wait, because the load that just finished may have failed.
  if (!is_open()) return;
  position target;
  // A negative count turns into a huge one, -1 into 4294967295, which runs past the end of any
  // shorter list, so nothing moves.
  if (!find_target(get_current_position(), static_cast<unsigned>(frames), target)) return;
  if (!is_asynchronous()) {
    load_frame(target);
    return;
  }
  std::lock_guard lock(mutex_);
  requested_ = target;
}

// Call this without holding mutex_: the mutex is recursive, so an outer hold would last through
// the sleep and keep on_timer from clearing the request. On the timer thread itself, a wait during
// a load would never end.
void image_sequence_media_file_decoder::wait_for_pending_load() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (!asynchronous_ || requested_.x < 0) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void image_sequence_media_file_decoder::on_timer() {
  position request;
  {
    std::lock_guard lock(mutex_);
    if (!asynchronous_ || requested_.x < 0) return;
    request = requested_;
  }
  load_frame(request);
  std::lock_guard lock(mutex_);
  // Cleared after the load, even a failed one: clearing it earlier would let readers through while
  // the picture is still being replaced.
  requested_.x = -1;
}

bool image_sequence_media_file_decoder::load_frame(position frame) {
  std::string path;
  {
    std::lock_guard lock(mutex_);
    if (frame.x < 0 || frame.x >= static_cast<int>(sequences_.size())) return false;
    path = sequences_[static_cast<std::size_t>(frame.x)].get_file_path(frame.y);
  }
  const bool loaded = open_image(path, false);
  std::lock_guard lock(mutex_);
  loaded_ = loaded;
  if (loaded) current_ = frame;
  return loaded;
}

}  // namespace oxel::video
