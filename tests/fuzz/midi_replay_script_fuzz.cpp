// Fuzz entry point of the simulated MIDI ports' replay script, a file that a
// variable names. Any text must read without a crash; a script that reads
// holds only steps in range (a delay of 0 to 60000 ms, a port, one to three
// bytes led by a status byte), and one that does not says which line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/midi/midi_replay.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(midi_replay_script)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<platform::midi::replay_step> steps;
  std::string error;
  if (!platform::midi::parse_replay_script(text, steps, error)) {
    if (error.empty()) oxel::fuzz::fail("a refused script gives no reason");
    return 0;
  }
  for (const platform::midi::replay_step& step : steps) {
    if (step.delay_ms < 0 || step.delay_ms > 60000) oxel::fuzz::fail("a delay out of range");
    if (step.port < 0) oxel::fuzz::fail("a negative port");
    if (step.message.empty() || step.message.size() > 3) oxel::fuzz::fail("a message of no or too many bytes");
    if (step.message.front() < 0x80) oxel::fuzz::fail("a message that does not start with a status byte");
  }
  return 0;
}
