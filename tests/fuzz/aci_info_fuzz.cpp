// Fuzz entry point of the own audio info file: any text must read without a
// crash, and facts the check accepts must describe frames that fit the data
// file size it was given, with 4-byte samples and a bounded channel count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "oxel/audio/aci_media_file_decoder.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(aci_info)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const oxel::audio::aci_facts facts = oxel::audio::read_aci_facts(in);
  for (const std::uint64_t data_bytes : {std::uint64_t{0}, std::uint64_t{4096}, std::uint64_t{1} << 40}) {
    if (!oxel::audio::check_aci_facts(facts, data_bytes).empty()) continue;
    if (facts.bytes_per_frame != oxel::audio::aci_sample_size || facts.channels == 0 ||
        facts.channels > oxel::audio::aci_max_channels || facts.sample_rate == 0 || facts.frame_count == 0)
      std::abort();
    if (facts.frame_count * facts.channels * facts.bytes_per_frame > data_bytes) std::abort();
  }
  return 0;
}
