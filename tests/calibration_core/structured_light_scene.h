#pragma once

#include <GL/glew.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "oxel/picture/picture.h"
#include "oxel/structured_light/binary_code.h"
#include "tests/calibration_core/camera_response.h"
#include "tests/oxel/gl/shader_test_support.h"

namespace oxel::calibration::structured_light_test {

using structured_light::binary_code;

// A code as the engine builds it from a preset.
inline binary_code make_code(int resolution, std::uint32_t mode, int total_resolution, bool both_axes = true) {
  binary_code code;
  code.resolution_ = resolution;
  code.max_iteration_ = binary_code::bit_count_for(resolution);
  code.pattern_mode_ = mode;
  code.total_resolution_ = total_resolution;
  code.both_axes_ = both_axes;
  return code;
}

// Bit k of the Gray value of position i, written out apart from the code.
inline bool gray_bit_set(int k, int i) { return (((i ^ (i >> 1)) >> k) & 1) != 0; }

// A plane homography in double precision: (x, y) -> (X / W, Y / W).
struct homography {
  std::array<double, 9> m{};

  std::array<double, 2> map(double x, double y) const {
    const double w = m[6] * x + m[7] * y + m[8];
    return {(m[0] * x + m[1] * y + m[2]) / w, (m[3] * x + m[4] * y + m[5]) / w};
  }
  homography inverse() const {
    const auto& a = m;
    const double det = a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
                       a[2] * (a[3] * a[7] - a[4] * a[6]);
    return {{(a[4] * a[8] - a[5] * a[7]) / det, (a[2] * a[7] - a[1] * a[8]) / det, (a[1] * a[5] - a[2] * a[4]) / det,
             (a[5] * a[6] - a[3] * a[8]) / det, (a[0] * a[8] - a[2] * a[6]) / det, (a[2] * a[3] - a[0] * a[5]) / det,
             (a[3] * a[7] - a[4] * a[6]) / det, (a[1] * a[6] - a[0] * a[7]) / det, (a[0] * a[4] - a[1] * a[3]) / det}};
  }
};

// A camera that sees a projector's pattern through a known homography: every
// frame of the code is drawn at the projector's size, read back and sampled
// (bilinearly) at the projector point of each camera pixel's centre; the
// camera adds an ambient level, each picture's own light, seeded noise and
// its response (camera_response). Camera pixels that see no projector pixel
// see the ambient level alone in every frame.
struct structured_light_scene : camera_response {
  int projector_size = 64;
  int camera_size = 96;
  // Projector pixel -> camera pixel, both with pixel centres at i + 0.5.
  homography projector_to_camera{{1.3, 0.05, 10, 0.03, 1.3, 8, 0.0008, 0.0005, 1}};
  double ambient = 20;
  double white = 220;
  double noise = 2;
  unsigned seed = 137;

  // Where camera pixel (x, y)'s centre looks on the projector, in projector pixels.
  std::array<double, 2> projector_point(int x, int y) const {
    return projector_to_camera.inverse().map(x + 0.5, y + 0.5);
  }
  // Whether the camera pixel sees the projector at least `margin` pixels inside its edge.
  bool sees_projector(int x, int y, double margin) const {
    const auto [u, v] = projector_point(x, y);
    return u >= margin && v >= margin && u <= projector_size - margin && v <= projector_size - margin;
  }

  // The camera's pictures of frames 0 .. T + 1 of `code` (drawn in a GL context).
  std::vector<picture<3>> pictures(const binary_code& code) const {
    std::mt19937 generator(seed);
    std::normal_distribution<double> grain(0.0, noise);
    const homography to_projector = projector_to_camera.inverse();
    // The pictures' light draws of their own: the noise stays as without them.
    std::mt19937 light_draws(seed + 1);
    std::vector<picture<3>> out;
    const int frames = code.get_total_frame_count() + 2;
    for (int f = 0; f < frames; ++f) {
      const picture_light own = draw(light_draws);
      const std::vector<float> light = projector_frame(code, f);
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(camera_size) * camera_size * 3);
      for (int y = 0; y < camera_size; ++y)
        for (int x = 0; x < camera_size; ++x) {
          const auto [u, v] = to_projector.map(x + 0.5, y + 0.5);
          const double value = shade(own, y) * (ambient + (white - ambient) * sample(light, u, v)) + grain(generator);
          const auto byte = static_cast<std::uint8_t>(std::lround(level(value)));
          for (int c = 0; c < 3; ++c) bytes[(static_cast<std::size_t>(y) * camera_size + x) * 3 + c] = byte;
        }
      out.emplace_back(camera_size, camera_size, std::move(bytes));
    }
    return out;
  }

 private:
  // Frame f as drawn on a black projector, 0 to 1, rows from the bottom.
  std::vector<float> projector_frame(const binary_code& code, int f) const {
    gl::test::shader_target target(projector_size, projector_size, false);
    glColor4f(1, 1, 1, 1);
    structured_light::draw_pattern(code, f, projector_size, projector_size);
    const std::vector<gl::test::rgba_f> pixels = target.read();
    std::vector<float> light(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) light[i] = pixels[i][0] / 255.0f;
    return light;
  }
  // Bilinear between pixel centres; 0 outside the projector.
  double sample(const std::vector<float>& light, double u, double v) const {
    if (u < 0 || v < 0 || u >= projector_size || v >= projector_size) return 0;
    const double fx = std::clamp(u - 0.5, 0.0, projector_size - 1.0);
    const double fy = std::clamp(v - 0.5, 0.0, projector_size - 1.0);
    const int x0 = static_cast<int>(fx);
    const int y0 = static_cast<int>(fy);
    const int x1 = std::min(x0 + 1, projector_size - 1);
    const int y1 = std::min(y0 + 1, projector_size - 1);
    const double ax = fx - x0;
    const double ay = fy - y0;
    const auto at = [&](int x, int y) { return static_cast<double>(light[static_cast<std::size_t>(y * projector_size + x)]); };
    return (1 - ay) * ((1 - ax) * at(x0, y0) + ax * at(x1, y0)) + ay * ((1 - ax) * at(x0, y1) + ax * at(x1, y1));
  }
};

}  // namespace oxel::calibration::structured_light_test
