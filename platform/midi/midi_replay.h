#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/midi_system.h"

namespace platform::midi {

// The file of messages that the simulated ports replay, named by this
// variable (see parse_replay_script); without it they deliver nothing of
// their own.
inline constexpr const char* replay_script_variable = "VARELO_SIMULATED_MIDI_SCRIPT";

// One message of a replayed script: sent `delay_ms` after the one before
// (the first after the start of each round) to the inputs of port `port`.
struct replay_step {
  int delay_ms = 0;
  int port = 0;
  std::vector<unsigned char> message;
  friend bool operator==(const replay_step&, const replay_step&) = default;
};

// Reads a script: one message per line, "DELAY_MS PORT BYTE..." with the
// delay in milliseconds (0 to 60000), the input port's index and one to
// three message bytes in hexadecimal, the first a status byte ("125 0 B0 01
// 40": control change 1 on channel 1, value 64, 125 ms after the message
// before); blank lines and lines starting with '#' are skipped. False, with
// the line's number and text in `error`, when a line does not read so.
bool parse_replay_script(const std::string& text, std::vector<replay_step>& steps, std::string& error);

// Replays the steps, round after round, into the open inputs of a simulated
// system, on a thread of its own, until destroyed (a round whose delays add
// up to nothing is played once). A message for a port without an open
// input is dropped.
class replayer {
 public:
  replayer(std::shared_ptr<simulated_system::state> ports, std::vector<replay_step> steps);
  ~replayer();
  replayer(const replayer&) = delete;
  replayer& operator=(const replayer&) = delete;

 private:
  std::jthread thread_;
};

}  // namespace platform::midi
