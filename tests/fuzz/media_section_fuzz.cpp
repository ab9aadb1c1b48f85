// Fuzz entry point of the media section: any bytes must read without a crash
// or a hang, and a section once taken must write, read back and write the
// same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "oxel/media/media_system.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string written(const oxel::media::media_system& system) {
  std::ostringstream out;
  system.write(out);
  return out.str();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(media_section)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  oxel::media::media_system system;
  std::istringstream in(text);
  if (!system.read(in)) return 0;
  const std::string first = written(system);
  oxel::media::media_system again;
  std::istringstream reread(first);
  if (!again.read(reread) || written(again) != first) std::abort();
  return 0;
}
