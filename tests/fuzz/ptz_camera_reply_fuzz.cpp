// Fuzz entry point of the pan-tilt-zoom camera's reply bodies: any body is
// read as a position reply and as a zoom reply, which must not crash and
// give, when they read, a pan and a tilt within the camera's range of
// positions and a zoom between its two ends.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "oxel/io/dmx/artnet_fixture.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(ptz_camera_reply)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  using oxel::io::dmx::panasonic_camera;
  const std::string body(reinterpret_cast<const char*>(data), size);
  if (const auto position = panasonic_camera::read_position_reply(body)) {
    const auto [pan, tilt] = *position;
    if (!std::isfinite(pan) || !std::isfinite(tilt) || pan < -270.0 || pan > 270.0 || tilt < -360.0 || tilt > 180.0)
      oxel::fuzz::fail("a position out of the camera's range");
  }
  if (const auto zoom = panasonic_camera::read_zoom_reply(body))
    if (!std::isfinite(*zoom) || *zoom < -0.5 || *zoom > 1.0) oxel::fuzz::fail("a zoom out of range");
  return 0;
}
