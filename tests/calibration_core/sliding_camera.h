#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "oxel/calibration/structured_light_decode.h"
#include "oxel/picture/picture.h"
#include "oxel/structured_light/binary_code.h"
#include "tests/calibration_core/camera_response.h"

namespace oxel::calibration::structured_light_test {

// A camera that takes a "Sliding Pattern" acquisition as a real one does,
// drawn on the CPU: the output's pixels show each frame as the pattern
// drawing fills them (a stripe lights the pixels whose centres it holds, a
// line 2.5 pixels wide covers the pixels it crosses in part); the lens blurs
// that light (a normal spread of `blur` camera pixels), each camera pixel
// takes its mean over its footprint through an affine view, and the sensor
// adds a black level, the exposure with vignetting, each picture's own light,
// seeded noise and its response (camera_response). Every
// code frame varies along one output axis only, so each picture is the
// frame's light along that axis spread by the view's footprint and blur
// projected onto it.
struct sliding_camera : camera_response {
  // The output's pixels the code spans.
  int output_width = 1920;
  int output_height = 1080;
  int camera_width = 120;
  int camera_height = 90;
  // Output pixels along one camera pixel's width and height, and the view's
  // turn (a small shear of both axes).
  double across = 1.5;
  double down = 1.5;
  double turn = 0.02;
  double blur = 1.0;
  double black = 14;
  double white = 0.6 * 255;
  // The share of light lost at the picture's corners.
  double vignetting = 0.2;
  // A shadow: the projector's light reaches no point left of this camera
  // column (in camera pixels; the lens blurs its edge); none where negative.
  double shadow_column = -1;
  // A fold of the surface at this camera column (none where negative).
  double fold_column = -1;
  double fold_across = 1;
  double noise = 2.0;
  unsigned seed = 1;

  // Where camera point (x, y) (pixel centres at i + 0.5) looks on the
  // output, in output pixels, rows counted from the output's bottom as the
  // pattern drawing counts them; the view's middle lies near the output's.
  std::array<double, 2> looks_at(double x, double y) const {
    double dx = x - 0.5 * camera_width;
    const double dy = y - 0.5 * camera_height;
    // Beyond a fold the surface turns: the output spreads `fold_across`
    // times as widely over the camera's columns.
    if (fold_column >= 0 && x > fold_column) dx = fold_column - 0.5 * camera_width + fold_across * (x - fold_column);
    return {0.5 * output_width + 0.37 + across * (dx + turn * dy), 0.5 * output_height + 0.21 + down * (dy - turn * dx)};
  }

  // The camera's pictures of frames 0 .. T + 1 of `code`.
  std::vector<picture<3>> pictures(const structured_light::binary_code& code) const {
    std::mt19937 generator(seed);
    std::normal_distribution<double> grain(0.0, noise);
    const int bits = code.max_iteration_;
    const int per_axis = code.get_frame_count_per_axis();
    const int total = code.get_total_frame_count();
    const axis_view views[2] = {axis_view(*this, 0), axis_view(*this, 1)};
    // The pictures' light draws of their own: the noise stays as without them.
    std::mt19937 light_draws(seed + 1);
    std::vector<picture<3>> out;
    for (int f = 0; f < total + 2; ++f) {
      const picture_light own = draw(light_draws);
      std::vector<float> light;  // per camera pixel, 0 to 1
      const std::size_t pixels = static_cast<std::size_t>(camera_width) * static_cast<std::size_t>(camera_height);
      if (f >= total) {
        light.assign(pixels, f == total ? 1.0f : 0.0f);
      } else {
        const int axis = f < per_axis ? 0 : 1;
        const int k = f % per_axis;
        light = views[axis].seen(*this, frame_light(code, axis, k, bits));
      }
      std::vector<std::uint8_t> bytes(pixels * 3);
      for (int y = 0; y < camera_height; ++y)
        for (int x = 0; x < camera_width; ++x) {
          const std::size_t p = static_cast<std::size_t>(y) * static_cast<std::size_t>(camera_width) + static_cast<std::size_t>(x);
          const double dx = (x + 0.5) / camera_width - 0.5;
          const double dy = (y + 0.5) / camera_height - 0.5;
          const double lit = (1.0 - vignetting * 2.0 * (dx * dx + dy * dy)) * unshadowed(x + 0.5);
          const double value = shade(own, y) * (black + (white - black) * lit * light[p]) + grain(generator);
          const auto byte = static_cast<std::uint8_t>(std::lround(level(value)));
          for (int c = 0; c < 3; ++c) bytes[p * 3 + static_cast<std::size_t>(c)] = byte;
        }
      out.emplace_back(camera_width, camera_height, std::move(bytes));
    }
    return out;
  }

  // The share of the projector's light the lens brings to a pixel centred
  // at camera column x: a shadow's edge blurred by the lens.
  double unshadowed(double x) const {
    if (shadow_column < 0) return 1.0;
    const double spread = std::max(blur, 0.3);
    return 0.5 * std::erfc(-(x - shadow_column) / (spread * std::sqrt(2.0)));
  }

  // The largest distance along either axis, in output pixels, of a kept
  // pixel of `decoded` from where it looks, and how many lie beyond `bound`.
  struct placement {
    int kept = 0;
    int beyond = 0;
    double worst = 0;
  };
  placement check(const decoded_image& decoded, double bound) const {
    placement p;
    for (int y = 0; y < decoded.height; ++y)
      for (int x = 0; x < decoded.width; ++x) {
        if (decoded.get_invalid(x, y) != 0) continue;
        const auto [u, v] = looks_at(x + 0.5, y + 0.5);
        const double e = std::max(std::abs(decoded.get_x(x, y) * output_width - u),
                                  std::abs(decoded.get_y(x, y) * output_height - v));
        ++p.kept;
        p.worst = std::max(p.worst, e);
        if (e > bound) ++p.beyond;
      }
    return p;
  }

 private:
  // The light of code frame k of one axis on each of the output's columns
  // (axis 0) or rows (axis 1).
  std::vector<float> frame_light(const structured_light::binary_code& code, int axis, int k, int bits) const {
    const int extent = axis == 0 ? output_width : output_height;
    const int n = code.resolution_;
    const double cell = static_cast<double>(extent) / n;
    std::vector<float> light(static_cast<std::size_t>(extent), 0.0f);
    if (k < bits) {
      for (int i = 0; i < extent; ++i) {
        const int position = std::min(n - 1, static_cast<int>((i + 0.5) / cell));
        light[static_cast<std::size_t>(i)] = (((position ^ (position >> 1)) >> k) & 1) != 0 ? 1.0f : 0.0f;
      }
      return light;
    }
    const int slides = code.get_slide_count();
    const double offset = static_cast<double>((k - bits) % slides) / slides * cell;
    for (int j = 0; j < n; ++j) {
      const double c = j * cell + offset;
      for (int i = std::max(0, static_cast<int>(c - 2)); i <= std::min(extent - 1, static_cast<int>(c + 2)); ++i)
        light[static_cast<std::size_t>(i)] +=
            static_cast<float>(std::max(0.0, std::min(i + 1.0, c + 1.25) - std::max(static_cast<double>(i), c - 1.25)));
    }
    for (float& l : light) l = std::min(l, 1.0f);
    return light;
  }

  // One output axis as the camera sees it: the spread of a camera pixel's
  // light along that axis (its footprint's two sides and the lens's blur,
  // projected onto the axis), tabulated as the share that falls below each
  // offset, and the range of that axis the camera sees.
  struct axis_view {
    static constexpr double step = 1.0 / 64;  // output pixels
    int axis = 0;
    double reach = 0;
    std::vector<double> below;  // the share below offset -reach + i x step
    double low = 0;

    axis_view(const sliding_camera& c, int a) : axis(a) {
      const double j0 = a == 0 ? c.across : -c.down * c.turn;
      const double j1 = a == 0 ? c.across * c.turn : c.down;
      const double sigma = c.blur * std::hypot(j0, j1);
      const double w0 = std::abs(j0);
      const double w1 = std::abs(j1);
      reach = 0.5 * (w0 + w1) + 4.0 * sigma + step;
      const int n = 2 * static_cast<int>(std::ceil(reach / step)) + 1;
      std::vector<double> spread(static_cast<std::size_t>(n), 0.0);
      const int mid = n / 2;
      for (int i = 0; i < n; ++i) {
        const double t = (i - mid) * step;
        spread[static_cast<std::size_t>(i)] = sigma > 0 ? std::exp(-0.5 * t * t / (sigma * sigma)) : (i == mid ? 1.0 : 0.0);
      }
      for (const double w : {w0, w1}) spread = box(spread, static_cast<int>(std::lround(w / step)));
      below.assign(static_cast<std::size_t>(n) + 1, 0.0);
      double sum = 0;
      for (const double s : spread) sum += s;
      for (int i = 0; i < n; ++i) below[static_cast<std::size_t>(i) + 1] = below[static_cast<std::size_t>(i)] + spread[static_cast<std::size_t>(i)] / sum;
      reach = mid * step + 0.5 * step;
    }
    // The share of the spread below offset t.
    double share_below(double t) const {
      const double at = (t + reach) / step;
      if (at <= 0) return 0.0;
      if (at >= static_cast<double>(below.size() - 1)) return 1.0;
      const auto i = static_cast<std::size_t>(at);
      return below[i] + (at - static_cast<double>(i)) * (below[i + 1] - below[i]);
    }
    static std::vector<double> box(const std::vector<double>& in, int width) {
      if (width <= 1) return in;
      std::vector<double> out(in.size(), 0.0);
      for (std::size_t i = 0; i < in.size(); ++i)
        for (int k = -width / 2; k < width - width / 2; ++k) {
          const auto j = static_cast<std::ptrdiff_t>(i) + k;
          if (j >= 0 && j < static_cast<std::ptrdiff_t>(in.size())) out[i] += in[static_cast<std::size_t>(j)];
        }
      return out;
    }
    // The light of every camera pixel from the light on the output's
    // columns or rows: tabulated along the seen range, then read at each
    // pixel's centre.
    std::vector<float> seen(const sliding_camera& c, const std::vector<float>& light) const {
      double lo = 1e30, hi = -1e30;
      for (const double x : {0.0, static_cast<double>(c.camera_width)})
        for (const double y : {0.0, static_cast<double>(c.camera_height)}) {
          const double t = c.looks_at(x, y)[static_cast<std::size_t>(axis)];
          lo = std::min(lo, t);
          hi = std::max(hi, t);
        }
      constexpr double table_step = 1.0 / 16;
      const int count = static_cast<int>((hi - lo) / table_step) + 3;
      std::vector<double> table(static_cast<std::size_t>(count), 0.0);
      for (int g = 0; g < count; ++g) {
        const double centre = lo + g * table_step;
        double sum = 0;
        const int first = std::max(0, static_cast<int>(std::floor(centre - reach)));
        const int last = std::min(static_cast<int>(light.size()) - 1, static_cast<int>(std::ceil(centre + reach)));
        for (int i = first; i <= last; ++i)
          if (light[static_cast<std::size_t>(i)] != 0.0f)
            sum += light[static_cast<std::size_t>(i)] * (share_below(i + 1 - centre) - share_below(i - centre));
        table[static_cast<std::size_t>(g)] = sum;
      }
      std::vector<float> out(static_cast<std::size_t>(c.camera_width) * static_cast<std::size_t>(c.camera_height));
      for (int y = 0; y < c.camera_height; ++y)
        for (int x = 0; x < c.camera_width; ++x) {
          const double at = (c.looks_at(x + 0.5, y + 0.5)[static_cast<std::size_t>(axis)] - lo) / table_step;
          const auto g = std::min(static_cast<std::size_t>(count - 2), static_cast<std::size_t>(std::max(0.0, at)));
          const double a = std::clamp(at - static_cast<double>(g), 0.0, 1.0);
          out[static_cast<std::size_t>(y) * static_cast<std::size_t>(c.camera_width) + static_cast<std::size_t>(x)] =
              static_cast<float>((1 - a) * table[g] + a * table[g + 1]);
        }
      return out;
    }
  };
};

}  // namespace oxel::calibration::structured_light_test
