// Fuzz entry point of the compressed project form: any bytes must inflate
// without a crash, end with a known result code and never outgrow the cap;
// a stream that inflates whole gives the same text again from its own bytes
// fed in other chunk sizes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "oxel/system/zlib.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(compressed_project)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  constexpr std::size_t cap = std::size_t{1} << 20;
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string out;
  const int code = oxel::zlib::decompress(input, out, nullptr, 16384, false, cap);
  if (code != 0 && code != -3 && code != -4) std::abort();
  if (out.size() > cap) std::abort();
  if (code == 0) {
    std::string again;
    if (oxel::zlib::decompress(input, again, nullptr, 7, false, cap) != 0 || again != out) std::abort();
  }
  return 0;
}
