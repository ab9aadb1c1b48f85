// Fuzz entry point of the fixture manager's element of the project file
// (fixtures, presets and templates): any bytes, read, must neither crash,
// assert nor hang, and what the manager then writes must read into a fresh
// manager that writes the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
  oxel::io::dmx::artnet_fixture_manager fresh;
  std::istringstream again(out.str());
  fresh.read_xml(again);
  std::ostringstream rewritten;
  fresh.write_xml(rewritten);
  if (rewritten.str() != out.str()) {
    std::fprintf(stderr, "fixture_manager_element_fuzz: the element reads back differently from\n%s\nas\n%s\n",
                 out.str().c_str(), rewritten.str().c_str());
    std::abort();
  }
  return 0;
}
