#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "oxel/io/dmx/artnet_fixture.h"
#include "oxel/io/dmx/artnet_fixture_manager.h"

namespace oxel::test {

// One control of a test fixture: its type, channel and range; 8 bits up to
// a maximum of 255, 16 bits above.
struct control_spec {
  std::int32_t type;
  std::int32_t channel;
  double min_value;
  double max_value;
  double value = 0.0;
};

// A template fixture with the id and those controls in break 1 (output).
inline io::dmx::artnet_fixture dmx_fixture(std::int32_t id, std::initializer_list<control_spec> controls = {}) {
  io::dmx::artnet_fixture f(id, "", 0);
  for (const control_spec& spec : controls) {
    io::dmx::fixture_control c;
    c.control_type = spec.type;
    c.dmx_channel = spec.channel;
    c.dmx_channel_fine = spec.channel + 1;
    c.channel_depth = spec.max_value > 255.0 ? 2 : 1;
    c.min_value = spec.min_value;
    c.max_value = spec.max_value;
    c.value = spec.value;
    f.fixture_template.set_control(c);
  }
  return f;
}

// Puts a copy of the fixture, of its own kind, at the end of the live list.
template <typename Kind>
void add_fixture(io::dmx::artnet_fixture_manager& manager, const Kind& fixture) {
  manager.fixtures.push_back(std::make_unique<Kind>(fixture));
}

}  // namespace oxel::test
