// Fuzz entry point of the grandMA2 fixture type reader: any bytes read as a
// fixture type document, and the template it gives written and read again,
// must neither crash, assert nor hang.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "oxel/io/dmx/artnet_fixture_manager.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(ma2_fixture_type)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  oxel::io::dmx::artnet_fixture_manager manager;
  const oxel::io::dmx::fixture_template* imported =
      manager.import_ma2_fixture_type(std::string(reinterpret_cast<const char*>(data), size));
  if (imported == nullptr) return 0;
  std::ostringstream out;
  imported->write_xml(out);
  manager.import_template_text(out.str());
  return 0;
}
