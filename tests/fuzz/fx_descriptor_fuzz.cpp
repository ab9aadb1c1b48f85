// Fuzz entry point of the ".vfx" descriptor reader: any bytes read as a
// descriptor, and as a descriptor's name, end without a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "oxel/media/fx/auto_fx.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(fx_descriptor)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  oxel::media::fx::fx_descriptor descriptor;
  oxel::media::fx::read_fx_descriptor(in, descriptor);
  std::istringstream name(text);
  oxel::media::fx::read_fx_descriptor_name(name);
  return 0;
}
