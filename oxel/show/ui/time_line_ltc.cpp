// The timeline's time-code chase: the show follows the code of the selected
// time-code input.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/log_stream.h"
#include "oxel/show/show_data.h"
#include "oxel/show/time_code_parameters.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"

namespace oxel::show {

namespace {

constexpr int play_offset = 1015;
constexpr int pause_offset = 1016;
// A code further than this from the last one is a jump, not followed.
constexpr std::int64_t max_code_step = 30;
// The counts are compared with ==, so once the running count has gone past 5, stopping the show by
// hand does not make it start again while the code runs on.
constexpr int auto_transport_frames = 5;
constexpr std::int64_t resync_report_period_ms = 3000;

std::int64_t last_code = 0;
// Empty until the drift first exceeds the limit. That first excess only starts the wait: one at
// 10000 ms stays quiet, and a later one is reported once the clock is past 13000 ms.
std::optional<std::int64_t> last_resync_report_ms;

std::int64_t frames_of(std::int64_t code) {
  timing::time t;
  t.from_timecode_number(code);
  return t.to_frames();
}

void press(int id, const char* name) {
  oglui::event e(3, id);
  e.s_value = name;
  singleton<oglui::oglui_interface>::get_instance()->dispatch_event(std::move(e));
}

}  // namespace

// After this, a code more than 30 frames from zero is a jump on the first update and can be
// followed from the second.
void time_line::reset_ltc_chase() {
  last_code = 0;
  last_resync_report_ms.reset();
}

void time_line::update_ltc() {
  std::int64_t code = 0;
  show_data* data = get_show_data();
  time_code_parameters* input = data != nullptr ? data->time_codes.find_time_code(tc_id) : nullptr;
  if (time_code_enabled && ltc_running && input != nullptr) {
    // A negative code means the input has none.
    code = input->current_timecode < 0 ? input->current_timecode
                                       : input->get_show_timecode(data->master_clock.get_frame_rate(), true);
    // Compared in frames, since code numbers are not frame counts. From frame 100, 130 is followed
    // and 131 is a jump. Coming back from a negative code is no jump, so the show follows at once.
    const bool jump = code >= 0 && last_code >= 0 && std::llabs(frames_of(code) - frames_of(last_code)) > max_code_step;
    const bool skip = jump || code == last_code || code < 0;
    if (skip && code != last_code)
      log_info.begin_message("show.timeline") << "LTC skip: " << code << " last LTC: " << last_code << log_end;
    if (tc_auto && play_speed == 0.0 && ltc_running_count == auto_transport_frames) {
      press(ui_id_base + play_offset, "Play");
    } else if (tc_auto_stop && play_speed != 0.0 && ltc_still_count == auto_transport_frames) {
      press(ui_id_base + pause_offset, "Pause");
    }
    if (!skip) {
      timing::time t;
      t.from_timecode_number(code);
      const std::int64_t drift = std::llabs(t.to_frames() - data->master_clock.get_current_time().to_frames());
      if (static_cast<double>(drift) > data->time_code_sync_max_frame_offset) {
        const std::int64_t now = timing::get_system_time_ms_64();
        if (!last_resync_report_ms) last_resync_report_ms = now;
        if (now - *last_resync_report_ms > resync_report_period_ms) {
          singleton<log_manager>::get_instance()->add_message(
              "TC Re-Sync Timeline\n(Note: This issue may have been triggered several times.)", INFO,
              "show.timeline");
          last_resync_report_ms = now;
        }
        call_update_callback_time(t);
      }
    }
  }
  // From frame 100, only 101 to 103 count as advancing, which leaves room for an update that
  // misses a frame or two.
  const bool advancing = code >= 0 && last_code >= 0 && frames_of(last_code) < frames_of(code) &&
                         frames_of(code) < frames_of(last_code) + 4;
  if (advancing) {
    ++ltc_running_count;
    ltc_still_count = 0;
  } else {
    // A repeated code leaves the running count alone, so updates that come faster than the code's
    // frames do not break a run.
    if (code == last_code) {
      ++ltc_still_count;
    } else {
      ltc_running_count = 0;
    }
  }
  // Stored even when the code was skipped, so after a jump the next code is measured from the new
  // place.
  last_code = code;
}

}  // namespace oxel::show
