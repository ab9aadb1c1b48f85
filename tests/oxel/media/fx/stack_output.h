#pragma once

#include <vector>

#include "oxel/media/fx/stack_fx.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"

namespace oxel::media::fx::test {

// The picture a stack handed out after its last processing (its output
// texture), 0..255 per channel, bottom row first; empty when it has none.
inline std::vector<gl::test::rgba_f> stack_output_pixels(const stack_fx& stack) {
  gl::texture_rectangle out = stack.get_output();
  std::vector<gl::test::rgba_f> pixels;
  if (!out.is_valid()) return pixels;
  const std::vector<std::uint8_t> bytes = gl::test::read_texture_rgba(out);
  for (std::size_t i = 0; i + 3 < bytes.size(); i += 4)
    pixels.push_back({static_cast<float>(bytes[i]), static_cast<float>(bytes[i + 1]), static_cast<float>(bytes[i + 2]),
                      static_cast<float>(bytes[i + 3])});
  return pixels;
}

}  // namespace oxel::media::fx::test
