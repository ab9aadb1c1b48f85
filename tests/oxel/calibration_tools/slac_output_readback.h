#pragma once

// What a simulated camera is shown of a projector's output: the run's frame
// drawn at the output's size and read back, as the picture the camera
// library takes (BGRA, rows from the top).
#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "platform/camera_library/camera_library.h"
#include "tests/oxel/gl/shader_test_support.h"

namespace oxel::test {

// The frame the engine shows `projector` now, drawn by `place` at the
// output's size and put out; with `read`, its part from (x0, y0) (output
// pixels, y down) of `width` x `height` read back (RGBA, rows from the
// bottom), else nothing.
inline std::vector<std::uint8_t> draw_and_read_back(calibration::structured_light_auto_calibration& engine,
                                                    const void* place, std::int32_t projector, int output_width,
                                                    int output_height, int x0, int y0, int width, int height,
                                                    bool read) {
  std::vector<std::uint8_t> rgba(read ? static_cast<std::size_t>(width) * height * 4 : 0);
  {
    // The output's viewport moved so that the part falls on the target.
    gl::test::shader_target target(width, height, false);
    glViewport(-x0, -(output_height - (y0 + height)), output_width, output_height);
    {
      const calibration::structured_light_auto_calibration::pattern_place_scope scope(engine, place);
      glColor4f(1, 1, 1, 1);
      engine.draw_pattern(projector, output_width, output_height);
    }
    if (read) {
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
  }
  engine.put_out_pattern(place);
  return rgba;
}

// The output's pixels as GL read them back (RGBA, rows from the bottom), as
// a camera's picture source holds them (BGRA, opaque, rows from the top).
inline std::vector<std::uint8_t> top_down_bgra(const std::vector<std::uint8_t>& rgba, int width, int height) {
  std::vector<std::uint8_t> bgra(rgba.size());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* from = &rgba[(static_cast<std::size_t>(height - 1 - y) * width + x) * 4];
      std::uint8_t* to = &bgra[(static_cast<std::size_t>(y) * width + x) * 4];
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
      to[3] = 255;
    }
  return bgra;
}

// The pixels read back as the camera library's picture.
inline std::shared_ptr<platform::camera_library::picture_source> picture_of_read_back(
    const std::vector<std::uint8_t>& rgba, int width, int height) {
  auto source = std::make_shared<platform::camera_library::picture_source>();
  source->width = width;
  source->height = height;
  source->bgra = top_down_bgra(rgba, width, height);
  return source;
}

}  // namespace oxel::test
