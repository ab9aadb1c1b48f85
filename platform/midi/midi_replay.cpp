/*
 * Turns a text script into timed MIDI messages and plays them into a simulated system's ports.
 * Parsing builds a fresh step for each line and hands the list over only once the whole text has
 * passed. The player then owns the list and sends from its own thread, sharing the port state so
 * that it outlives the thread.
 */
#include "platform/midi/midi_replay.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <utility>

namespace platform::midi {

namespace {

constexpr int longest_delay_ms = 60000;

bool read_step(const std::string& line, replay_step& step) {
  std::istringstream in(line);
  if (!(in >> step.delay_ms >> step.port) || step.delay_ms < 0 || step.delay_ms > longest_delay_ms || step.port < 0)
    return false;
  std::string byte;
  while (in >> byte) {
    std::size_t used = 0;
    int value = -1;
    try {
      value = std::stoi(byte, &used, 16);
    } catch (const std::exception&) {
      return false;
    }
    // stoi stops at the first character it cannot use: "4G" uses one of two characters and is
    // refused, as is "100", which is 256.
    if (used != byte.size() || value < 0 || value > 0xFF) return false;
    step.message.push_back(static_cast<unsigned char>(value));
  }
  return !step.message.empty() && step.message.size() <= 3 && step.message[0] >= 0x80;
}

}  // namespace

bool parse_replay_script(const std::string& text, std::vector<replay_step>& steps, std::string& error) {
  std::vector<replay_step> read;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    replay_step step;
    if (!read_step(line, step)) {
      error = "line " + std::to_string(number) + " is not \"DELAY_MS PORT BYTE...\": " + line;
      return false;
    }
    read.push_back(std::move(step));
  }
  // Replaced only on success, so a failed parse leaves the caller's steps as they were.
  steps = std::move(read);
  return true;
}

replayer::replayer(std::shared_ptr<simulated_system::state> ports, std::vector<replay_step> steps)
    : thread_([ports = std::move(ports), steps = std::move(steps)](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        int round_ms = 0;
        for (const replay_step& step : steps) round_ms += step.delay_ms;
        // Delays of 125 and 0 add up to 125 and repeat; delays of 0 and 0 end after one pass
        // instead of spinning.
        do {
          for (const replay_step& step : steps) {
            {
              // Nothing but the stop request wakes the wait early.
              std::unique_lock lock(mutex);
              wake.wait_for(lock, stop, std::chrono::milliseconds(step.delay_ms), [] { return false; });
            }
            if (stop.stop_requested()) return;
            ports->send(step.port, step.message);
          }
        } while (round_ms > 0 && !stop.stop_requested());
      }) {}

replayer::~replayer() = default;

}  // namespace platform::midi
