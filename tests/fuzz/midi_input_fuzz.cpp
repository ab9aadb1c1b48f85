// Fuzz entry point of the bytes a MIDI input delivers: the input is a run of
// messages, each a length byte (0 to 15) and that many bytes. Each message
// goes to an input's time code and to the interface's dispatch, as an open
// input hands them on. Nothing may crash, every message that reaches the
// callbacks carries a channel status and 7-bit data, and the time code is
// always a real one (hours below 24, minutes and seconds below 60, frames
// below 30).
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/io/midi_interface.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool is_time_code(std::int64_t code) {
  if (code < 0) return false;
  const std::int64_t frames = code % 100, seconds = code / 100 % 100, minutes = code / 10000 % 100,
                     hours = code / 1000000;
  return frames < 30 && seconds < 60 && minutes < 60 && hours < 24;
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(midi_input)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  // Kept for the run, with its checking callback (which goes first).
  static oxel::io::midi_interface* const midi = oxel::fuzz::keep(std::make_unique<oxel::io::midi_interface>());
  static const auto* const checking = oxel::fuzz::keep(midi->get_message_callbacks().add_callback(
      [](std::int32_t, unsigned char command, unsigned char, unsigned char key, double value) {
        if (command < 0x80 || command > 0xEF || key > 127 || value < 0 || value > 127)
          oxel::fuzz::fail("a message out of range");
      }));
  (void)checking;
  oxel::io::midi_time_code time_code;
  for (std::size_t at = 0; at < size;) {
    const std::size_t length = data[at++] & 0x0F;
    const std::vector<unsigned char> message(data + at, data + std::min(size, at + length));
    at += message.size();
    time_code.receive(message);
    if (!is_time_code(time_code.get_code())) oxel::fuzz::fail("a time code out of range");
    midi->dispatch_message(message);
  }
  return 0;
}
