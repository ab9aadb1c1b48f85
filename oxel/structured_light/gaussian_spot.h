#pragma once

#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <vector>

#include "oxel/structured_light/spot_texture.h"
#include "platform/window/window.h"

namespace oxel::structured_light {

// A soft spot whose brightness falls off as a Gaussian from its centre to its
// rim: the current colour modulated by a one-row luminance profile of
// `samples` texels, sample i being (int)(255 x 2.71^-(3i / samples)^2). The
// profile texture is made on the first draw in a GL context and made again
// in any later context (the old name belongs to the context that made it).
class gaussian_spot {
 public:
  static constexpr int samples = 50;

  // The profile's bytes.
  static std::array<std::uint8_t, samples> profile();

  // One spot centred at (x, y): a fan of `segments` triangles from the centre
  // (profile start) to segments + 1 rim points (profile end). Fewer than one
  // segment draws nothing.
  void draw(float x, float y, float radius, int segments);
  // The same spot at each centre, drawn in batches.
  void draw_many(const std::vector<std::array<float, 2>>& centres, float radius, int segments);

 private:
  // Binds the profile, making it first when this context has none.
  void bind();
  static std::vector<std::uint8_t> profile_bytes();

  spot_texture texture_{profile_bytes()};
  platform::window::context_handle context_ = nullptr;
};

}  // namespace oxel::structured_light
