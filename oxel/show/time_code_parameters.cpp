#include "oxel/show/time_code_parameters.h"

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
  const std::int64_t global_rate = timing::get_frame_rate_milli();
  std::int64_t value = current_timecode;
  if (fps > 0) value = rescale_timecode_frames(value, fps, global_rate);
  timing::time t;
  t.from_timecode_number(value);
  const double offset_us = static_cast<double>(offset) * 1000.0;
  t = offset_op == 0 ? t + offset_us : t - offset_us;
  if (t.get_milliseconds() < 0) t = timing::time(0.0);
  const std::int64_t number = t.to_timecode_number();
  if (frame_rate == global_rate) return number;
  return rescale_timecode_frames(number, global_rate, frame_rate);
}

bool time_code_list::add_time_code(std::shared_ptr<time_code_parameters> input) {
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
