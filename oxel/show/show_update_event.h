#pragma once

#include <cstdint>
#include <vector>

#include "oxel/bit_field.h"
#include "oxel/timing/time.h"

namespace oxel::show {

// What a panel asks of the show clock with an event of kind 2.
struct show_time_request {
  timing::time time;
  // In the clock's stamp units (precise milliseconds); 0 is now.
  std::int64_t start_stamp = 0;
  // The time is one of the selected Composition clip's played sequence:
  // only that clip's layer moves, the show clock stays.
  bool follow_composition = false;
  // Dropped while this server follows another's clock and its last
  // synchronisation is recent.
  bool throttle = false;
};

// The clips of one sequence whose timeline items changed (kind 6).
struct clip_items_update {
  int sequence_id = -1;
  std::vector<int> container_ids;
};

namespace type {

// A report from a show panel to the show. Bit n of `modules` stands for the
// panel of module type n. `data` points to a record of the sender, valid
// only during the call:
//   1 refresh_modules      modules: the panels to refresh at the next frame
//   2 set_show_time        data: show_time_request
//   3 set_play_speed       data: double (0 paused, 1 normal)
//   4 refresh_clip_editor  the clip editor refreshes its lists
//   6 clips_changed        modules: the sender; data: none (every clip item
//                          of the timeline) or clip_items_update
//   7 relayout             modules: the sender (bit 1 the timeline area,
//                          bit 7 the preview area)
// The show ignores kinds 0, 5 and any other.
struct show_update_event {
  static constexpr int refresh_modules = 1;
  static constexpr int set_show_time = 2;
  static constexpr int set_play_speed = 3;
  static constexpr int refresh_clip_editor = 4;
  static constexpr int clips_changed = 6;
  static constexpr int relayout = 7;

  int kind = 0;
  bit_field<std::uint32_t> modules;
  const void* data = nullptr;

  // The record of the event's kind, null for another kind or no data.
  const show_time_request* get_time_request() const {
    return kind == set_show_time ? static_cast<const show_time_request*>(data) : nullptr;
  }
  const double* get_play_speed() const {
    return kind == set_play_speed ? static_cast<const double*>(data) : nullptr;
  }
  const clip_items_update* get_clip_items() const {
    return kind == clips_changed ? static_cast<const clip_items_update*>(data) : nullptr;
  }
};

}  // namespace type
}  // namespace oxel::show
