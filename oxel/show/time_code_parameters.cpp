#include "oxel/show/time_code_parameters.h"

#include <algorithm>
#include <climits>
#include <string>

#include "oxel/timing/clock.h"
#include "oxel/timing/frame_rate.h"
#include "oxel/timing/time.h"

namespace oxel::show {

std::int64_t rescale_timecode_frames(std::int64_t number, std::int64_t from, std::int64_t to) {
  if (from <= 0) return number;
  const double ratio = static_cast<double>(to) / static_cast<double>(from);
  if (ratio == 1.0) return number;
  const std::int64_t frames = number % 100;
  return number - frames + static_cast<std::int64_t>(static_cast<double>(frames) * ratio);
}

std::int64_t time_code_parameters::get_show_timecode(int frame_rate, bool touch) {
  if (touch) last_read_ms = timing::get_system_time_ms_64();
  // The whole conversion runs at the show's rate, whatever the process-wide
  // rate: a code's frames digits count whole frames per second (29.97 counts
  // 30), so 12 frames at 25 fps stay 12 frames at 25 fps.
  const std::int64_t show_rate = frame_rate > 0 ? frame_rate : timing::get_frame_rate_milli();
  const std::int64_t rounded_rate = std::max<std::int64_t>(1000, (show_rate + 500) / 1000 * 1000);
  std::int64_t value = current_timecode;
  if (fps > 0) value = rescale_timecode_frames(value, fps, show_rate);
  const std::int64_t whole_seconds =
      (value / 1000000 % 100) * 3600 + (value / 10000 % 100) * 60 + value / 100 % 100;
  double usec = static_cast<double>(whole_seconds) * 1e6 +
                static_cast<double>(value % 100) * 1e9 / static_cast<double>(rounded_rate);
  const double offset_us = static_cast<double>(offset) * 1000.0;
  usec = offset_op == 0 ? usec + offset_us : usec - offset_us;
  if (usec < 0.0) usec = 0.0;
  auto seconds = static_cast<std::int64_t>(usec * 1e-6);
  // A hair below a whole frame counts as that frame; never to the next second.
  auto frames = static_cast<std::int64_t>((usec - static_cast<double>(seconds) * 1e6) *
                                              static_cast<double>(rounded_rate) * 1e-9 + 5e-10);
  frames = std::min(frames, rounded_rate / 1000 - 1);
  return frames + seconds % 60 * 100 + seconds / 60 % 60 * 10000 + seconds / 3600 * 1000000;
}

bool time_code_list::insert(std::shared_ptr<time_code_parameters> input) {
  if (!input || input->id < 0 || time_codes.count(input->id) != 0) return false;
  const int id = input->id;
  time_codes[id] = std::move(input);
  if (next_time_code_id < id) next_time_code_id = id == INT_MAX ? id : id + 1;
  return true;
}

time_code_parameters* time_code_list::create_time_code() {
  // Past an id at the top of the range the next free id is searched from 0.
  int id = next_time_code_id < INT_MAX ? ++next_time_code_id : 0;
  while (time_codes.count(id) != 0 && id < INT_MAX) ++id;
  auto input = std::make_shared<time_code_parameters>();
  input->id = id;
  input->name = "Time Code " + std::to_string(id);
  time_code_parameters* created = input.get();
  time_codes[id] = std::move(input);
  return created;
}

time_code_parameters* time_code_list::find_time_code(int id) const {
  const auto found = time_codes.find(id);
  return found == time_codes.end() ? nullptr : found->second.get();
}

}  // namespace oxel::show
