// Fuzz entry point of the audio analysis module's section of the project's
// I/O file. Any input reads without a crash or an assertion. A section that
// fails to read leaves the analyzers as they were; one that reads holds only
// analyzers of distinct ids whose bands rise (low below high, neither
// negative), whose channel is not negative and whose gain is finite and not
// negative, and what it then writes reads into a second module that writes
// the same text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>

#include "oxel/audio/audio_analysis_interface.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string written(audio_analysis_interface& audio) {
  std::ostringstream out;
  audio.write_xml(out);
  return out.str();
}

void check_analyzers(const audio_analysis_interface& audio) {
  std::set<int> ids;
  for (const auto& slot : audio.get_analyzers()) {
    if (!slot) oxel::fuzz::fail("a read left an empty slot");
    if (!ids.insert(slot->id).second) oxel::fuzz::fail("two analyzers with one id");
    if (slot->channel < 0) oxel::fuzz::fail("a negative channel");
    if (!std::isfinite(slot->db_gain) || slot->db_gain < 0.0) oxel::fuzz::fail("a gain that is no gain");
    for (const auto& band : slot->bands)
      if (!(band.low_frequency >= 0.0 && band.high_frequency > band.low_frequency)) oxel::fuzz::fail("a band that does not rise");
  }
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(audio_analysis_section)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  audio_analysis_interface first;
  first.add_analyzer({9, "Before", {{10.0, 20.0}}});
  const std::string before = written(first);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  first.read_xml(in);
  if (in.fail()) {
    if (written(first) != before) oxel::fuzz::fail("a section that did not read changed the analyzers");
    return 0;
  }
  check_analyzers(first);
  oxel::fuzz::fail_unless_settled(
      written(first),
      [](const std::string& text) {
        audio_analysis_interface second;
        std::istringstream again(text);
        second.read_xml(again);
        if (again.fail()) oxel::fuzz::fail("what was written does not read");
        return written(second);
      },
      "the section");
  return 0;
}
