/*
 * Fills in a new show's defaults and finds the largest ids in use by walking its sequences down to
 * the clips. Nothing is cached, so each query reflects the show as it stands and costs a full
 * walk.
 */
#include "oxel/show/show_data.h"

#include <algorithm>

#include "oxel/duration_log.h"

namespace oxel::show {

namespace {
constexpr double usec_per_second = 1e6;
}

// Durations are in microseconds: the sequence default of 2 hours is 7,200,000,000, and the
// composition default of 5 minutes is 300,000,000.
show_data::show_data()
    : max_show_time(static_cast<double>(show_clock_datagram::max_time_us)),
      sequence_show_time(2.0 * 3600.0 * usec_per_second),
      composition_show_time(5.0 * 60.0 * usec_per_second),
      region_show_time(2.0 * 60.0 * usec_per_second),
      clip_show_time(0.0),
      default_clips_color(get_default_clip_colors()) {
  canvas_quad.reset();
  default_window_width = 1680;
  default_window_height = 1050;
}

show_data::~show_data() { duration_log report("~show_data()"); }

// The search starts at 0, so negative ids do not affect the result.
int show_data::get_largest_sub_sequence_id() const {
  int largest = 0;
  for (const sequence* s : sequence_iface.sequences)
    for (const sub_sequence* part : s->sub_sequences) largest = std::max(largest, part->id);
  return largest;
}

int show_data::get_largest_layer_id() const {
  int largest = 0;
  for (const sequence* s : sequence_iface.sequences)
    for (const sub_sequence* part : s->sub_sequences)
      for (const layer* row : part->layers) largest = std::max(largest, row->id);
  return largest;
}

int show_data::get_largest_container_id() const {
  int largest = 0;
  for (const sequence* s : sequence_iface.sequences)
    for (const sub_sequence* part : s->sub_sequences)
      for (const layer* row : part->layers)
        for (const auto& clip : row->containers) largest = std::max(largest, clip->id);
  return largest;
}

}  // namespace oxel::show
