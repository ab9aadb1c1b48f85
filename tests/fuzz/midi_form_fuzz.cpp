// Fuzz entry point of the MIDI module's section of the project's I/O file:
// any bytes must read without a crash, and what was read, written and read
// again must write the same text a second time.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/io/midi_interface.h"
#include "platform/midi/midi_system.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string read_and_write(const std::string& text) {
  oxel::io::midi_interface midi;
  // No port is ever opened: the section is only read and written.
  midi.set_system(std::make_unique<platform::midi::simulated_system>(std::vector<std::string>{}));
  std::istringstream in(text);
  midi.read_xml(in);
  std::ostringstream out;
  midi.write_xml(out);
  return out.str();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(midi_form)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string once = read_and_write(std::string(reinterpret_cast<const char*>(data), size));
  const std::string twice = read_and_write(once);
  if (read_and_write(twice) != twice) {
    std::fprintf(stderr, "midi_form_fuzz: the section reads back differently from\n%s\n", twice.c_str());
    std::abort();
  }
  return 0;
}
