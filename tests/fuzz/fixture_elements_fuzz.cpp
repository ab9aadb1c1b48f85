// Fuzz entry point of the DMX fixtures' elements of the project file and of
// a fixture template's element: any bytes, read by every kind's reader in
// turn, must neither crash, assert nor hang, and what each then writes must
// read into a fresh one of its kind that writes the same text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "oxel/io/dmx/artnet_fixture.h"
#include "oxel/io/dmx/fixture_template.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr int kind_count = 6;

std::unique_ptr<oxel::io::dmx::artnet_fixture> make_kind(int kind) {
  using namespace oxel::io::dmx;
  switch (kind) {
    case 0: return std::make_unique<artnet_fixture>();
    case 1: return std::make_unique<barco_dml_1200>();
    case 2: return std::make_unique<zap_yoke>();
    case 3: return std::make_unique<blizzard>();
    case 4: return std::make_unique<ml_ostid_fixture>();
    default: return std::make_unique<panasonic_camera>();
  }
}

template <class T>
std::string written(T& object) {
  std::ostringstream out;
  object.write_xml(out);
  return out.str();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(fixture_elements)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (int k = 0; k < kind_count; ++k) {
    // A reader of another kind's element leaves the stream where it was;
    // each reader tries the same input from its start.
    const std::unique_ptr<oxel::io::dmx::artnet_fixture> fixture = make_kind(k);
    std::istringstream in(text);
    fixture->read_xml(in);
    oxel::fuzz::fail_unless_settled(
        written(*fixture),
        [k](const std::string& first) {
          const std::unique_ptr<oxel::io::dmx::artnet_fixture> fresh = make_kind(k);
          std::istringstream again(first);
          fresh->read_xml(again);
          return written(*fresh);
        },
        "a fixture");
  }
  oxel::io::dmx::fixture_template kind(-1, "fixture");
  std::istringstream in(text);
  kind.read_xml(in);
  oxel::fuzz::fail_unless_settled(
      written(kind),
      [](const std::string& first) {
        oxel::io::dmx::fixture_template fresh(-1, "fixture");
        std::istringstream again(first);
        fresh.read_xml(again);
        return written(fresh);
      },
      "a template");
  return 0;
}
