#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace oxel::show {

// One time-code input of the show: linear time code from an audio input or
// MIDI time code.
struct time_code_parameters {
  int id = -1;
  std::string name;
  bool enable = true;
  int fps = 30000;
  // 0 adds `offset`, any other value subtracts it.
  int offset_op = 0;
  std::int64_t offset = 0;
  int mode = 0;
  int device = -1;
  int channel = 1;
  int samples = 4096;
  std::int64_t reserved_value = 0;
  int midi = -1;
  // The last received code as the decimal number HHMMSSFF.
  std::int64_t current_timecode = 0;
  std::int64_t previous_timecode = 0;
  std::int64_t last_read_ms = 0;
  // Written each frame by the time-code panel: time code is switched on,
  // the stamp of the last code, and when the code last changed (precise ms).
  bool running = false;
  std::int64_t last_code_stamp = 0;
  std::int64_t last_change_stamp = 0;

  // The received code turned into a show time code (HHMMSSFF) at the show's
  // `frame_rate` (thousandths; the process-wide rate when not above 0): the
  // frames rescaled from the input's rate to the show's, then the offset
  // applied (never below 0), all at that rate. With `touch` the read is
  // stamped.
  std::int64_t get_show_timecode(int frame_rate, bool touch);
};

// N with its frames digits rescaled from rate `from` to rate `to`.
std::int64_t rescale_timecode_frames(std::int64_t number, std::int64_t from, std::int64_t to);

// The show's time-code inputs by id.
struct time_code_list {
  int next_time_code_id = 0;
  std::map<int, std::shared_ptr<time_code_parameters>> time_codes;

  void clear() { time_codes.clear(); }
  // Keeps the input under its id: false for no input, a negative id or an id
  // already present; the next id moves above the id when it is below it.
  bool insert(std::shared_ptr<time_code_parameters> input);
  // A default input with the next id (incremented first), named "Time Code "
  // and the id.
  time_code_parameters* create_time_code();
  // The input of that id, or null.
  time_code_parameters* find_time_code(int id) const;
};

}  // namespace oxel::show
