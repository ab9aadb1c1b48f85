#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace oxel::calibration {

// Where and when the code frames of a run were put before the cameras. A
// place that shows them (a projector's output window, the picture a
// simulated camera is handed) draws a frame, then puts it out (the window
// swaps, the picture is handed over); a camera can have seen a frame only
// once every place that shows its projector has put it out. A place that
// stops showing the projector (its window closed) is no longer waited for
// once the others have put out enough frames without it. Main thread.
class slac_frame_showings {
 public:
  using place = const void*;

  // When a frame was out at the last of its places: microseconds of the
  // program's monotonic clock, and the run's own clock (milliseconds).
  struct showing {
    double at_us = 0.0;
    std::int32_t at_ms = 0;
  };

  // Every place forgotten (a new run).
  void clear();
  // A new sequence begins: what the places showed before no longer counts
  // (they are still waited for).
  void restart_frames();
  // `where` drew `frame` of the projector's code.
  void drawn(place where, std::int32_t projector_id, std::int32_t frame);
  // What `where` drew is out now.
  void put_out(place where, double now_us, std::int32_t now_ms);
  // When the projector's frame was out at every place that shows the
  // projector; nothing while it is not, or when no place shows it.
  std::optional<showing> shown(std::int32_t projector_id, std::int32_t frame) const;
  // Whether some place of this program shows the projector.
  bool is_shown_here(std::int32_t projector_id) const;

  // Put-outs of other places after which a silent place counts as gone.
  static constexpr std::uint64_t gone_after = 50;

 private:
  struct entry {
    place where = nullptr;
    std::int32_t projector_id = -1;
    std::int32_t frame = -1;
    showing since;
    std::uint64_t last_put_out = 0;
  };
  struct drawing {
    place where = nullptr;
    std::int32_t projector_id = -1;
    std::int32_t frame = -1;
  };
  bool is_live(const entry& e) const { return put_outs_ - e.last_put_out <= gone_after; }

  std::vector<entry> entries_;
  std::vector<drawing> drawn_;
  std::uint64_t put_outs_ = 0;
};

}  // namespace oxel::calibration
