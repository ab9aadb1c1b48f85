// Fuzz entry point of the template file reader: any bytes, with either line
// end, imported, written as a file's element and imported again, must
// neither crash, assert nor hang.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "oxel/io/dmx/artnet_fixture_manager.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(fixture_template_file)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  oxel::io::dmx::artnet_fixture_manager manager;
  const oxel::io::dmx::fixture_template* imported =
      manager.import_template_text(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out;
  imported->write_xml(out);
  manager.import_template_text(out.str());
  return 0;
}
