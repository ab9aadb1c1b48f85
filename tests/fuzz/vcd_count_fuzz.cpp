// Fuzz entry point of the reader of a clip info file's <vcd_count> (which data
// files a deletion removes): any bytes read without a crash; a count is
// never below 0, comes only from a "<vcd_count>" in the file's first 64 KiB,
// and an info file written with that count reads back the same count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "oxel/media/media_utils.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(vcd_count)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  const long long count = oxel::media::read_vcd_count(in);
  if (count < -1) std::abort();
  if (count == -1) return 0;
  if (std::string_view(text).substr(0, 65536).find("<vcd_count>") == std::string_view::npos) std::abort();
  std::istringstream written("<vci_info>\n<vcd_count>\n" + std::to_string(count) + "\n</vcd_count>\n</vci_info>\n");
  if (oxel::media::read_vcd_count(written) != count) std::abort();
  return 0;
}
