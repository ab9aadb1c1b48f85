#pragma once

// The camera of the synthetic box scene (slac_synthetic_scene.h) taking a
// structured-light acquisition as a real one does, drawn on the CPU: each
// camera pixel takes the mean of 4 x 4 points of its footprint, each the
// projector's light where the projector lights the box point the camera
// sees there (none where the box shadows it, or off the box), the lens
// blurs that light, and the sensor adds the projector's black, the
// exposure and seeded noise. Beside each pixel, where its centre truly
// looks on the output (none where it sees no lit box point).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "oxel/picture/picture.h"
#include "oxel/structured_light/binary_code.h"
#include "tests/oxel/calibration_tools/slac_synthetic_scene.h"

namespace oxel::test::slac_synthetic {

struct box_camera {
  // The output the code is drawn over, in its pixels; the projector's
  // image spans it whole.
  int output_width = 1024;
  int output_height = 1024;
  // The camera's pictures' size; its lens and pose are the scene's.
  int width = camera_width;
  int height = camera_height;
  double blur = 0.6;  // camera pixels
  double black = 14;
  double white = 150;
  double noise = 2;
  unsigned seed = 1;

  // Where camera point (x, y) (pixels, y down) looks on the output, in
  // output pixels with rows from the output's bottom (as the pattern
  // drawing counts them); false where no lit box point lies there.
  bool looks_at(const scene& s, double x, double y, std::array<double, 2>& at) const {
    vector3 hit;
    const vector3 direction = s.camera_model.ray(x / width, y / height);
    if (!s.box.intersect_ray(s.camera_model.position, direction, hit, 0.0)) return false;
    vector3 lit;
    if (!s.box.intersect_ray(s.projector_model.position, hit - s.projector_model.position, lit, 0.0) ||
        oxel::math::length(lit - hit) > 1e-6)
      return false;
    const vector3 p = s.projector_model.project(hit);
    if (p[0] < 0.0 || p[0] >= 1.0 || p[1] < 0.0 || p[1] >= 1.0) return false;
    at = {p[0] * output_width, (1.0 - p[1]) * output_height};
    return true;
  }

  // The camera's pictures of frames 0 .. T + 1 of `code` (modes 1 and 2).
  std::vector<picture<3>> pictures(const scene& s, const structured_light::binary_code& code) const {
    constexpr int samples = 4;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    // The output points of every pixel's footprint (x < 0: none).
    std::vector<std::array<double, 2>> points(pixels * samples * samples, {-1.0, -1.0});
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int k = 0; k < samples * samples; ++k) {
          std::array<double, 2> at{};
          if (looks_at(s, x + (k % samples + 0.5) / samples, y + (k / samples + 0.5) / samples, at))
            points[(static_cast<std::size_t>(y) * width + x) * samples * samples + k] = at;
        }
    std::mt19937 generator(seed);
    std::normal_distribution<double> grain(0.0, noise);
    const int total = code.get_total_frame_count();
    std::vector<picture<3>> out;
    std::vector<float> light(pixels);
    for (int f = 0; f < total + 2; ++f) {
      for (std::size_t p = 0; p < pixels; ++p) {
        double sum = 0;
        for (int k = 0; k < samples * samples; ++k) {
          const std::array<double, 2>& at = points[p * samples * samples + k];
          if (at[0] >= 0.0) sum += frame_light(code, f, at);
        }
        light[p] = static_cast<float>(sum / (samples * samples));
      }
      blur_in_place(light);
      std::vector<std::uint8_t> bytes(pixels * 3);
      for (std::size_t p = 0; p < pixels; ++p) {
        const double level = black + (white - black) * light[p] + grain(generator);
        bytes[p * 3] = bytes[p * 3 + 1] = bytes[p * 3 + 2] =
            static_cast<std::uint8_t>(std::lround(std::clamp(level, 0.0, 255.0)));
      }
      out.emplace_back(width, height, std::move(bytes));
    }
    return out;
  }

 private:
  // The light (0 or 1, a slide's line in part) frame f puts on output point `at`.
  double frame_light(const structured_light::binary_code& code, int f, const std::array<double, 2>& at) const {
    const int total = code.get_total_frame_count();
    if (f >= total) return f == total ? 1.0 : 0.0;
    const int per_axis = code.get_frame_count_per_axis();
    const int axis = f < per_axis ? 0 : 1;
    const int k = f % per_axis;
    const int extent = axis == 0 ? output_width : output_height;
    const int n = code.resolution_;
    const double t = at[static_cast<std::size_t>(axis)];
    const int pixel = std::clamp(static_cast<int>(t), 0, extent - 1);
    const double cell = static_cast<double>(extent) / n;
    const auto gray_bit = [](int position, int bit) { return ((position ^ (position >> 1)) >> bit) & 1; };
    if (code.pattern_mode_ == structured_light::binary_code::gray_inverted) {
      const int position = std::min(n - 1, static_cast<int>((pixel + 0.5) / cell));
      return gray_bit(position, k / 2) != (k % 2) ? 1.0 : 0.0;
    }
    const int bits = code.max_iteration_;
    if (k < bits) {
      const int position = std::min(n - 1, static_cast<int>((pixel + 0.5) / cell));
      return gray_bit(position, k);
    }
    // A slide: lines 2.5 output pixels wide, a cell apart, each output
    // pixel lit by the share of it a line covers.
    const int slides = code.get_slide_count();
    const double offset = static_cast<double>((k - bits) % slides) / slides * cell;
    const int j = static_cast<int>(std::floor((pixel - offset) / cell + 0.5));
    double lit = 0;
    for (int i = j - 1; i <= j + 1; ++i) {
      const double c = i * cell + offset;
      lit += std::max(0.0, std::min(pixel + 1.0, c + 1.25) - std::max(static_cast<double>(pixel), c - 1.25));
    }
    return std::min(lit, 1.0);
  }

  // The lens's blur along the rows, then the columns; the picture's edge repeats.
  void blur_in_place(std::vector<float>& light) const {
    if (blur <= 0) return;
    const int reach = static_cast<int>(std::ceil(3 * blur));
    std::vector<float> kernel(static_cast<std::size_t>(2 * reach + 1));
    float total = 0;
    for (int i = -reach; i <= reach; ++i) total += kernel[static_cast<std::size_t>(i + reach)] = static_cast<float>(std::exp(-0.5 * i * i / (blur * blur)));
    for (float& k : kernel) k /= total;
    std::vector<float> line;
    const auto pass = [&](int count, int length, int step_along, int step_between) {
      for (int l = 0; l < count; ++l) {
        float* start = light.data() + static_cast<std::ptrdiff_t>(l) * step_between;
        line.assign(static_cast<std::size_t>(length), 0.0f);
        for (int i = 0; i < length; ++i)
          for (int d = -reach; d <= reach; ++d)
            line[static_cast<std::size_t>(i)] += kernel[static_cast<std::size_t>(d + reach)] *
                                                 start[static_cast<std::ptrdiff_t>(std::clamp(i + d, 0, length - 1)) * step_along];
        for (int i = 0; i < length; ++i) start[static_cast<std::ptrdiff_t>(i) * step_along] = line[static_cast<std::size_t>(i)];
      }
    };
    pass(height, width, 1, width);
    pass(width, height, width, 1);
  }
};

}  // namespace oxel::test::slac_synthetic
