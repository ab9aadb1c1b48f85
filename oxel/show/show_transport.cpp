// Frame rate and time of the sub-sequences' own clocks.
#include "oxel/show/sequence_interface.h"
#include "oxel/show/sub_sequence.h"

namespace oxel::show {

// The time is read before the rate changes and written back after it, so the clock carries on from
// the position it showed under the old rate instead of one worked out anew.
void sub_sequence::set_frame_rate(int frame_rate) {
  const timing::time now = time_engine_.get_current_time();
  time_engine_.set_frame_rate(frame_rate);
  time_engine_.set_time_now(now);
}

void sub_sequence::set_time(const timing::time& value) { time_engine_.set_time_now(value); }

void sequence_interface::set_frame_rate(int frame_rate) {
  for (sequence* s : sequences)
    for (sub_sequence* part : s->sub_sequences) part->set_frame_rate(frame_rate);
}

}  // namespace oxel::show
