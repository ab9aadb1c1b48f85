// Fuzz entry point of the toolkit settings reader (view, brightness, bookmarks
// and workspaces, in the current and the older form): any bytes must read
// without a crash, and the settings a toolkit writes after reading them must
// read into a fresh toolkit that writes the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/toolkit_fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(toolkit_settings)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string once = oxel::fuzz::read_and_written(std::string(reinterpret_cast<const char*>(data), size));
  const std::string twice = oxel::fuzz::read_and_written(once);
  if (twice != once) {
    std::fprintf(stderr, "toolkit_settings_fuzz: written settings read back differently\n--- first\n%s\n--- again\n%s\n",
                 once.c_str(), twice.c_str());
    std::abort();
  }
  oxel::fuzz::end_toolkit();
  return 0;
}
