// Fuzz entry point of the light record's "<LT>" text: any text must read
// into a record without a crash, and what the record writes must read back
// into the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "oxel/vision/light_tracker.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string written_after_reading(const std::string& text) {
  oxel::vision::light_tracker record;
  std::istringstream in(text);
  record.read_xml(in);
  std::ostringstream out;
  record.write_xml(out);
  return out.str();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(light_tracker_text)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string once = written_after_reading(std::string(reinterpret_cast<const char*>(data), size));
  if (written_after_reading(once) != once) {
    std::fprintf(stderr, "light_tracker_text_fuzz: read back differently from\n%s\n", once.c_str());
    std::abort();
  }
  return 0;
}
