// Fuzz entry point of the template file reader: any bytes, with either line
// end, imported, must neither crash, assert nor hang, and the template
// written as a file's element must import into a fresh manager as a
// template that writes the same text.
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
  // As the export writes the file, every line ended with CR LF; into a
  // fresh manager, whose names clash with nothing.
  std::string file;
  for (const char c : out.str()) {
    if (c == '\n') file += '\r';
    file += c;
  }
  oxel::io::dmx::artnet_fixture_manager fresh;
  const oxel::io::dmx::fixture_template* again = fresh.import_template_text(file);
  std::ostringstream rewritten;
  if (again != nullptr) again->write_xml(rewritten);
  oxel::fuzz::fail_unless_same(out.str(), rewritten.str(), "the template");
  return 0;
}
