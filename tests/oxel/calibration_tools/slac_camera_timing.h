#pragma once

// What a simulated camera's picture shows of the output's frames, a picture
// each turn of a run, when its pictures come late or stale: the engine
// tests drive the output and the camera turn by turn, and this picks the
// frame the camera saw.
#include <deque>
#include <memory>

#include "platform/camera_library/camera_library.h"

namespace oxel::test {

class camera_timing {
 public:
  using source = std::shared_ptr<const platform::camera_library::picture_source>;

  // `late`: each picture shows what the output showed two turns before
  // (nothing over the run's first two turns); `stale_once`: over the first
  // two turns of that code frame, the frame before; `stuck_from`: from that
  // code frame on, the frame before it, whatever the output shows (-1:
  // none).
  camera_timing(bool late, int stale_once, int stuck_from)
      : late_(late), stale_once_(stale_once), stuck_from_(stuck_from) {}

  // The picture's view this turn, the output showing `shown` at code frame
  // `frame`.
  source seen(const source& shown, int frame) {
    const bool stale = frame == stale_once_ && stale_turns_ < 2;
    stale_turns_ += stale ? 1 : 0;
    const source frame_before = last_seen_;
    shown_before_.push_back(shown);
    if (shown_before_.size() > 3) shown_before_.pop_front();
    if (stuck_from_ < 0 || frame < stuck_from_) last_seen_ = shown;
    if (stale) last_seen_ = frame_before;
    if (late_) return shown_before_.size() == 3 ? shown_before_.front() : dark_;
    return stale ? frame_before : last_seen_;
  }

 private:
  bool late_;
  int stale_once_, stuck_from_;
  int stale_turns_ = 0;
  source dark_ = std::make_shared<platform::camera_library::picture_source>();
  source last_seen_ = dark_;
  std::deque<source> shown_before_;
};

}  // namespace oxel::test
