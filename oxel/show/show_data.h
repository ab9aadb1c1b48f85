#pragma once

#include <array>

#include "oxel/math/quad.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/time_code_parameters.h"
#include "oxel/show/clock/time_engine.h"
#include "oxel/timing/time.h"

namespace oxel::show {

// The block shared by every sequence, sub-sequence and layer of a show:
// default durations, clip colours, synchronisation tolerances, the master
// clock, the time-code inputs and the sequences.
class show_data {
 public:
  show_data();
  ~show_data();
  show_data(const show_data&) = delete;
  show_data& operator=(const show_data&) = delete;

  // The largest id of the show's objects of each kind (0 when none); a
  // damaged id counter restarts above it.
  int get_largest_sub_sequence_id() const;
  int get_largest_layer_id() const;
  int get_largest_container_id() const;
  // Puts the default colour of every clip kind back.
  void set_default_clip_colors() { default_clips_color = get_default_clip_colors(); }

  timing::time max_show_time;
  timing::time sequence_show_time;
  timing::time composition_show_time;
  timing::time region_show_time;
  timing::time clip_show_time;
  bool global_free_run = false;
  int default_window_width = 0;
  int default_window_height = 0;
  int si_layer_height = 16;
  int si_master_layer_height = 16;
  std::array<clip_color, clip_kind_count> default_clips_color{};
  math::quad canvas_quad;
  double time_code_sync_max_frame_offset = 2.0;
  double audio_sync_max_frame_offset = 2.0;
  double freerun_sync_max_frame_offset = 2.0;
  // Stamps (64-bit system ms) of the last free-run re-sync messages.
  std::int64_t last_media_resync_report_ms = 0;
  std::int64_t last_composition_resync_report_ms = 0;
  bool is_current_sequence_selection_locked = false;
  time_engine master_clock{30000, true};  // `time_engine`
  time_code_list time_codes;
  sequence_interface sequence_iface{this, &time_codes};  // `sequence_interface`
};

}  // namespace oxel::show
