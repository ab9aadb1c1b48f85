// Fuzz entry point of the fixture manager's element of the project file
// (fixtures, presets and templates): any bytes, read, must neither crash,
// assert nor hang, and what the manager then writes must read into a fresh
// manager that writes the same text.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "oxel/io/dmx/artnet_fixture_manager.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(fixture_manager_element)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  oxel::io::dmx::artnet_fixture_manager manager;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  manager.read_xml(in);
  std::ostringstream out;
  manager.write_xml(out);
  oxel::fuzz::fail_unless_settled(
      out.str(),
      [](const std::string& text) {
        oxel::io::dmx::artnet_fixture_manager fresh;
        std::istringstream again(text);
        fresh.read_xml(again);
        std::ostringstream rewritten;
        fresh.write_xml(rewritten);
        return rewritten.str();
      },
      "the element");
  return 0;
}
