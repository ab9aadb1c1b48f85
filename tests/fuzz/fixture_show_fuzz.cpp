// Fuzz entry point of the lighting desk's show export reader: any bytes,
// read as the export, must neither crash nor hang.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "oxel/sg/lighting_fixture_import.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(fixture_show)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  static_cast<void>(oxel::sg::read_fixture_show(in));
  return 0;
}
