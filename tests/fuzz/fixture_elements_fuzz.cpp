// Fuzz entry point of the DMX fixtures' elements of the project file and of
// a fixture template's element: any bytes, read by every kind's reader in
// turn, written and read again, must neither crash, assert nor hang.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/io/dmx/artnet_fixture.h"
#include "oxel/io/dmx/fixture_template.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::vector<std::unique_ptr<oxel::io::dmx::artnet_fixture>> every_kind() {
  using namespace oxel::io::dmx;
  std::vector<std::unique_ptr<artnet_fixture>> kinds;
  kinds.push_back(std::make_unique<artnet_fixture>());
  kinds.push_back(std::make_unique<barco_dml_1200>());
  kinds.push_back(std::make_unique<zap_yoke>());
  kinds.push_back(std::make_unique<blizzard>());
  kinds.push_back(std::make_unique<ml_ostid_fixture>());
  kinds.push_back(std::make_unique<panasonic_camera>());
  return kinds;
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(fixture_elements)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const auto& fixture : every_kind()) {
    // A reader of another kind's element leaves the stream where it was;
    // each reader tries the same input from its start.
    std::istringstream in(text);
    fixture->read_xml(in);
    std::ostringstream out;
    fixture->write_xml(out);
    std::istringstream again(out.str());
    fixture->read_xml(again);
  }
  oxel::io::dmx::fixture_template kind(-1, "fixture");
  std::istringstream in(text);
  kind.read_xml(in);
  std::ostringstream out;
  kind.write_xml(out);
  std::istringstream again(out.str());
  kind.read_xml(again);
  return 0;
}
