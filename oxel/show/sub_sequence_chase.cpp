// A sub-sequence on its own clock follows a time-code input of the show.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "oxel/show/show_callbacks.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/time_code_parameters.h"
#include "oxel/timing/frame_rate.h"

namespace oxel::show {

namespace {

// A reading further than this from the last one is a jump, not followed.
constexpr std::int64_t max_code_step = 30;
// Readings in a row that start or pause the show.
constexpr int auto_transport_readings = 5;

timing::time time_of_code(std::int64_t code) {
  timing::time t;
  t.from_timecode_number(code);
  return t;
}

}  // namespace

void sub_sequence::chase_time_code(const time_code_list* inputs) {
  if (!itc_enable || inputs == nullptr) return;
  time_code_parameters* input = inputs->find_time_code(itc_id);
  if (input == nullptr || !input->enable || !input->running) return;

  const std::int64_t rate = timing::get_frame_rate_milli();
  // A negative number means the input has no code.
  const std::int64_t code = input->current_timecode < 0 ? input->current_timecode
                                                          : input->get_show_timecode(static_cast<int>(rate), false);
  const timing::time t = time_of_code(code);
  const std::int64_t frames = time_of_code(t.to_timecode_number()).to_frames();
  const std::int64_t last_frames = time_of_code(itc_last_code).to_frames();

  time_engine& own = get_time_engine();
  const auto drift_ms = static_cast<std::int64_t>(std::fabs(own.get_current_time().get_usec() - t.get_usec()) / 1000.0);
  const bool reliable = std::llabs(last_frames - frames) <= max_code_step && code != itc_last_code && code >= 0;
  const double max_offset = data != nullptr ? data->time_code_sync_max_frame_offset : 2.0;
  const double allowed_ms = rate > 0 ? max_offset * 1e6 / static_cast<double>(rate) : 0.0;
  if (reliable && static_cast<double>(drift_ms) > allowed_ms) own.set_time(t, 0);

  const double speed = own.get_play_speed();
  if (itc_aplay && speed == 0.0 && itc_state.first == auto_transport_readings) {
    if (timecode_play_callback) timecode_play_callback();
  } else if (itc_apause && speed != 0.0 && itc_state.second == auto_transport_readings) {
    if (timecode_pause_callback) timecode_pause_callback();
  }

  if (last_frames < frames && frames < last_frames + 4) {
    ++itc_state.first;
    itc_state.second = 0;
  } else if (code == itc_last_code) {
    ++itc_state.second;
  } else {
    itc_state.first = 0;
  }
  itc_last_code = code;
}

}  // namespace oxel::show
