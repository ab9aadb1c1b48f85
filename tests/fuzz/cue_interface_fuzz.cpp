// Fuzz entry point of the cue system's <cue_interface> reader: any bytes must
// read without a crash, and what was read must write and read back to the
// same element.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "oxel/panels/cue_interface.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string written(const oxel::cue_interface& cues) {
  std::ostringstream out;
  cues.write(out);
  return out.str();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(cue_interface)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  oxel::cue_interface cues;
  std::istringstream in(text);
  cues.read(in);
  const std::string first = written(cues);
  oxel::cue_interface again;
  std::istringstream reread(first);
  again.read(reread);
  if (written(again) != first) std::abort();
  return 0;
}
