#include "platform/camera_library/camera_optics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/camera_library/camera_sensor.h"

namespace platform::camera_library {

namespace {

bool picture_usable(const picture_source* picture) {
  return picture != nullptr && picture->width > 0 && picture->height > 0 &&
         picture->bgra.size() >= static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(picture->height) * 4u;
}

bool picture_mapped(const picture_source& source, int frame_width, int frame_height) {
  return source.output_map && source.output_map->size() == static_cast<std::size_t>(frame_width) * frame_height * 2u;
}

// The output pixel a picture pixel's centre lies in (the picture may be a
// reduced read-back of the output).
long long output_pixel(int picture_pixel, double map_scale) {
  return static_cast<long long>(std::floor((picture_pixel + 0.5) / (map_scale > 0.0 ? map_scale : 1.0)));
}

// A camera with neither footprint nor blur: each pixel the picture at its
// centre, between the four nearest picture pixel centres, as it always was.
std::vector<float> point_light(const picture_source* picture, int frame_width, int frame_height, int width, int height,
                               int channels, const sensor_model& s) {
  const double sx = static_cast<double>(frame_width) / width;
  const double sy = static_cast<double>(frame_height) / height;
  const bool grey = channels == 1;
  std::vector<float> light(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * channels, 0.0f);
  if (picture_usable(picture)) {
    const picture_source& source = *picture;
    const bool mapped = picture_mapped(source, frame_width, frame_height);
    const std::uint8_t* pixels = source.bgra.data();
    const int pw = source.width, ph = source.height;
    const auto reflectance = [&](int x, int y) {
      return surface_reflectance(output_pixel(x, source.map_scale[0]), output_pixel(y, source.map_scale[1]), s.texture);
    };
    for (int py = 0; py < height; ++py)
      for (int px = 0; px < width; ++px) {
        const double cx = (px + 0.5) * sx, cy = (py + 0.5) * sy;
        double u = 0.0, v = 0.0;
        if (mapped) {
          const int mx = std::clamp(static_cast<int>(cx), 0, frame_width - 1);
          const int my = std::clamp(static_cast<int>(cy), 0, frame_height - 1);
          const std::size_t at = (static_cast<std::size_t>(my) * static_cast<std::size_t>(frame_width) + mx) * 2u;
          u = (*source.output_map)[at] * source.map_scale[0];
          v = (*source.output_map)[at + 1] * source.map_scale[1];
          if (!(u >= 0.0 && v >= 0.0)) continue;
        } else {
          const double* h = source.homography;
          const double w = h[6] * cx + h[7] * cy + h[8];
          if (w == 0.0) continue;
          u = (h[0] * cx + h[1] * cy + h[2]) / w;
          v = (h[3] * cx + h[4] * cy + h[5]) / w;
        }
        if (u < 0.0 || v < 0.0 || u >= pw || v >= ph) continue;
        const double fu = u - 0.5, fv = v - 0.5;
        const int x0 = std::clamp(static_cast<int>(std::floor(fu)), 0, pw - 1), x1 = std::min(x0 + 1, pw - 1);
        const int y0 = std::clamp(static_cast<int>(std::floor(fv)), 0, ph - 1), y1 = std::min(y0 + 1, ph - 1);
        const double fx = std::clamp(fu - x0, 0.0, 1.0), fy = std::clamp(fv - y0, 0.0, 1.0);
        const auto texel = [&](int x, int y) { return pixels + (static_cast<std::size_t>(y) * pw + x) * 4u; };
        double c[3];
        if (s.texture <= 0.0) {
          for (int k = 0; k < 3; ++k)
            c[k] = (texel(x0, y0)[k] * (1.0 - fx) + texel(x1, y0)[k] * fx) * (1.0 - fy) +
                   (texel(x0, y1)[k] * (1.0 - fx) + texel(x1, y1)[k] * fx) * fy;
        } else {
          const double r00 = reflectance(x0, y0), r10 = reflectance(x1, y0), r01 = reflectance(x0, y1),
                       r11 = reflectance(x1, y1);
          for (int k = 0; k < 3; ++k)
            c[k] = (texel(x0, y0)[k] * r00 * (1.0 - fx) + texel(x1, y0)[k] * r10 * fx) * (1.0 - fy) +
                   (texel(x0, y1)[k] * r01 * (1.0 - fx) + texel(x1, y1)[k] * r11 * fx) * fy;
        }
        float* out = &light[(static_cast<std::size_t>(py) * width + px) * channels];
        if (grey)
          out[0] = static_cast<float>((c[0] * 29 + c[1] * 150 + c[2] * 77) / 256.0);
        else
          for (int k = 0; k < 3; ++k) out[k] = static_cast<float>(c[k]);
      }
  }
  // The exposure, then the lamp's light.
  const double r2 = s.lamp_radius * s.lamp_radius;
  for (int py = 0; py < height; ++py)
    for (int px = 0; px < width; ++px) {
      float* out = &light[(static_cast<std::size_t>(py) * width + px) * channels];
      const double dx = (px + 0.5) * sx - s.lamp_x, dy = (py + 0.5) * sy - s.lamp_y;
      const bool lamp = s.lamp_radius > 0.0 && dx * dx + dy * dy <= r2;
      for (int k = 0; k < channels; ++k) out[k] = static_cast<float>(out[k] * s.level + (lamp ? s.lamp_level : 0.0));
    }
  return light;
}

// The light the surface reflects, per picture pixel (a flat square): its
// grey level or its three channels, the surface's texture applied.
struct light_plane {
  int width = 0, height = 0, channels = 1;
  std::vector<float> values;
  const float* at(int x, int y) const {
    return values.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * channels;
  }
};

light_plane reflected_light(const picture_source& source, int channels, double texture) {
  light_plane plane;
  plane.width = source.width;
  plane.height = source.height;
  plane.channels = channels;
  plane.values.resize(static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height) * channels);
  float* out = plane.values.data();
  const std::uint8_t* p = source.bgra.data();
  for (int y = 0; y < source.height; ++y) {
    const long long oy = output_pixel(y, source.map_scale[1]);
    for (int x = 0; x < source.width; ++x, p += 4, out += channels) {
      const double r = texture > 0.0 ? surface_reflectance(output_pixel(x, source.map_scale[0]), oy, texture) : 1.0;
      if (channels == 1)
        out[0] = static_cast<float>((p[0] * 29 + p[1] * 150 + p[2] * 77) / 256.0 * r);
      else
        for (int k = 0; k < 3; ++k) out[k] = static_cast<float>(p[k] * r);
    }
  }
  return plane;
}

// The mean of the plane over the box of half sides (eu, ev) around (u, v),
// the part inside the picture; a box of no area takes the pixel under (u, v).
// (The hot loops of the optics avoid std::min and the like, which a
// sanitizer build leaves as calls.)
void box_mean(const light_plane& plane, double u, double v, double eu, double ev, float* out) {
  const int channels = plane.channels;
  if (!(eu > 0.0 && ev > 0.0)) {
    const int x = static_cast<int>(u), y = static_cast<int>(v);
    const float* c = plane.at(x < plane.width ? x : plane.width - 1, y < plane.height ? y : plane.height - 1);
    for (int k = 0; k < channels; ++k) out[k] = c[k];
    return;
  }
  const double right = plane.width, bottom = plane.height;
  const double u0 = u - eu > 0.0 ? u - eu : 0.0, u1 = u + eu < right ? u + eu : right;
  const double v0 = v - ev > 0.0 ? v - ev : 0.0, v1 = v + ev < bottom ? v + ev : bottom;
  const int x0 = static_cast<int>(u0), y0 = static_cast<int>(v0);
  const int x1 = static_cast<int>(std::ceil(u1)), y1 = static_cast<int>(std::ceil(v1));
  const double scale = 1.0 / ((u1 - u0) * (v1 - v0));
  if (x1 - x0 <= 2 && y1 - y0 <= 2) {
    // A box of two pixels or less along each axis, as most sub-cells are.
    const bool wide = x1 - x0 == 2, tall = y1 - y0 == 2;
    const double wa = (wide ? x0 + 1.0 : u1) - u0, wb = wide ? u1 - (x0 + 1.0) : 0.0;
    const double ha = (tall ? y0 + 1.0 : v1) - v0, hb = tall ? v1 - (y0 + 1.0) : 0.0;
    const float* top = plane.at(x0, y0);
    const float* below = tall ? plane.at(x0, y0 + 1) : top;
    const int next = wide ? channels : 0;
    for (int k = 0; k < channels; ++k)
      out[k] = static_cast<float>(
          (ha * (wa * top[k] + wb * top[next + k]) + hb * (wa * below[k] + wb * below[next + k])) * scale);
    return;
  }
  double sum0 = 0.0, sum1 = 0.0, sum2 = 0.0;
  for (int y = y0; y < y1; ++y) {
    const double wy = (v1 < y + 1.0 ? v1 : y + 1.0) - (v0 > y ? v0 : y);
    const float* c = plane.at(x0, y);
    for (int x = x0; x < x1; ++x, c += channels) {
      const double w = wy * ((u1 < x + 1.0 ? u1 : x + 1.0) - (u0 > x ? u0 : x));
      sum0 += w * c[0];
      if (channels == 3) {
        sum1 += w * c[1];
        sum2 += w * c[2];
      }
    }
  }
  out[0] = static_cast<float>(sum0 * scale);
  if (channels == 3) {
    out[1] = static_cast<float>(sum1 * scale);
    out[2] = static_cast<float>(sum2 * scale);
  }
}

// The plane at (u, v), between its four nearest pixel centres.
void between_centres(const light_plane& plane, double u, double v, float* out) {
  const double fu = u - 0.5, fv = v - 0.5;
  const int x0 = std::clamp(static_cast<int>(std::floor(fu)), 0, plane.width - 1), x1 = std::min(x0 + 1, plane.width - 1);
  const int y0 = std::clamp(static_cast<int>(std::floor(fv)), 0, plane.height - 1), y1 = std::min(y0 + 1, plane.height - 1);
  const double fx = std::clamp(fu - x0, 0.0, 1.0), fy = std::clamp(fv - y0, 0.0, 1.0);
  const float *a = plane.at(x0, y0), *b = plane.at(x1, y0), *c = plane.at(x0, y1), *d = plane.at(x1, y1);
  for (int k = 0; k < plane.channels; ++k)
    out[k] = static_cast<float>((a[k] * (1.0 - fx) + b[k] * fx) * (1.0 - fy) + (c[k] * (1.0 - fx) + d[k] * fx) * fy);
}

// Where a frame's point (its pixels, y down) sees the picture (its pixels),
// and the picture's steps there per frame pixel along x and along y.
struct located {
  bool seen = false;
  double u = 0, v = 0;
  double ux = 0, vx = 0, uy = 0, vy = 0;  // du/dx, dv/dx, du/dy, dv/dy
};

class picture_view {
 public:
  picture_view(const picture_source& source, int frame_width, int frame_height)
      : source_(source), frame_width_(frame_width), frame_height_(frame_height),
        mapped_(picture_mapped(source, frame_width, frame_height)) {
    if (mapped_) map_steps();
  }

  bool mapped() const { return mapped_; }

  located locate(double x, double y) const {
    located at;
    if (mapped_) {
      // The nearest pixel's point, moved along its steps: at an edge between
      // surfaces each side keeps its own surface.
      const int cx = std::clamp(static_cast<int>(std::floor(x)), 0, frame_width_ - 1);
      const int cy = std::clamp(static_cast<int>(std::floor(y)), 0, frame_height_ - 1);
      const std::size_t i = static_cast<std::size_t>(cy) * static_cast<std::size_t>(frame_width_) + cx;
      const float* p = &points_[i * 2];
      if (!(p[0] >= 0.0f && p[1] >= 0.0f)) return at;
      const float* s = &steps_[i * 4];
      const double dx = x - (cx + 0.5), dy = y - (cy + 0.5);
      at.ux = s[0];
      at.vx = s[1];
      at.uy = s[2];
      at.vy = s[3];
      at.u = p[0] + at.ux * dx + at.uy * dy;
      at.v = p[1] + at.vx * dx + at.vy * dy;
      at.seen = true;
      return at;
    }
    const double* h = source_.homography;
    const double w = h[6] * x + h[7] * y + h[8];
    if (w == 0.0) return at;
    const double r = 1.0 / w;
    at.u = (h[0] * x + h[1] * y + h[2]) * r;
    at.v = (h[3] * x + h[4] * y + h[5]) * r;
    at.ux = (h[0] - at.u * h[6]) * r;
    at.vx = (h[3] - at.v * h[6]) * r;
    at.uy = (h[1] - at.u * h[7]) * r;
    at.vy = (h[4] - at.v * h[7]) * r;
    at.seen = true;
    return at;
  }

  // Over the frame, the longest step along x and along y, and their
  // longest parts off the picture's nearest axis (picture pixels per frame
  // pixel; a map's: of 99 % of the pixels that see the picture).
  struct step_bounds {
    double along_x = 0, along_y = 0, across_x = 0, across_y = 0;
  };
  step_bounds longest_steps() const {
    step_bounds b;
    const auto note = [&](double ux, double vx, double uy, double vy) {
      b.along_x = std::max(b.along_x, std::hypot(ux, vx));
      b.along_y = std::max(b.along_y, std::hypot(uy, vy));
      b.across_x = std::max(b.across_x, std::min(std::abs(ux), std::abs(vx)));
      b.across_y = std::max(b.across_y, std::min(std::abs(uy), std::abs(vy)));
    };
    if (mapped_) {
      // A map's steps jump where it crosses from one surface to another or
      // grazes one: the bounds hold for 99 % of its pixels, the few others
      // get longer sub-cells.
      std::vector<float> along_x, along_y, across_x, across_y;
      for (std::size_t p = 0; p * 2 < points_.size(); ++p) {
        if (!(points_[p * 2] >= 0.0f && points_[p * 2 + 1] >= 0.0f)) continue;
        const std::size_t i = p * 4;
        const double ux = steps_[i], vx = steps_[i + 1], uy = steps_[i + 2], vy = steps_[i + 3];
        along_x.push_back(static_cast<float>(std::hypot(ux, vx)));
        along_y.push_back(static_cast<float>(std::hypot(uy, vy)));
        across_x.push_back(static_cast<float>(std::min(std::abs(ux), std::abs(vx))));
        across_y.push_back(static_cast<float>(std::min(std::abs(uy), std::abs(vy))));
      }
      const auto most = [](std::vector<float>& values) {
        if (values.empty()) return 0.0;
        const auto at = values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) * 99 / 100);
        std::nth_element(values.begin(), at, values.end());
        return static_cast<double>(*at);
      };
      b.along_x = most(along_x);
      b.along_y = most(along_y);
      b.across_x = most(across_x);
      b.across_y = most(across_y);
      return b;
    }
    // A homography's steps change monotonically along a line: a grid over
    // the frame, its edges included, holds their largest.
    constexpr int points = 8;
    for (int j = 0; j <= points; ++j)
      for (int i = 0; i <= points; ++i) {
        const located at = locate(frame_width_ * i / double(points), frame_height_ * j / double(points));
        if (at.seen) note(at.ux, at.vx, at.uy, at.vy);
      }
    return b;
  }

 private:
  // Each frame pixel's point and its steps to its neighbours: the shorter of
  // the steps forwards and backwards, so that an edge between surfaces
  // (where the map jumps) does not stretch the pixels along it.
  void map_steps() {
    const std::size_t count = static_cast<std::size_t>(frame_width_) * static_cast<std::size_t>(frame_height_);
    points_.resize(count * 2);
    steps_.assign(count * 4, 0.0f);
    const std::vector<float>& map = *source_.output_map;
    for (std::size_t i = 0; i < count; ++i) {
      points_[i * 2] = static_cast<float>(map[i * 2] * source_.map_scale[0]);
      points_[i * 2 + 1] = static_cast<float>(map[i * 2 + 1] * source_.map_scale[1]);
    }
    const auto valid = [&](int x, int y) {
      if (x < 0 || y < 0 || x >= frame_width_ || y >= frame_height_) return false;
      const float* p = &points_[(static_cast<std::size_t>(y) * frame_width_ + x) * 2];
      return p[0] >= 0.0f && p[1] >= 0.0f;
    };
    const auto point = [&](int x, int y) { return &points_[(static_cast<std::size_t>(y) * frame_width_ + x) * 2]; };
    for (int y = 0; y < frame_height_; ++y)
      for (int x = 0; x < frame_width_; ++x) {
        if (!valid(x, y)) continue;
        float* s = &steps_[(static_cast<std::size_t>(y) * frame_width_ + x) * 4];
        for (int axis = 0; axis < 2; ++axis) {
          const int ax = axis == 0 ? 1 : 0, ay = axis == 0 ? 0 : 1;
          const float* c = point(x, y);
          double best_u = 0, best_v = 0, best_length = -1.0;
          for (const int sign : {1, -1}) {
            if (!valid(x + sign * ax, y + sign * ay)) continue;
            const float* n = point(x + sign * ax, y + sign * ay);
            const double du = (n[0] - c[0]) * sign, dv = (n[1] - c[1]) * sign;
            const double length = std::hypot(du, dv);
            if (best_length < 0.0 || length < best_length) {
              best_length = length;
              best_u = du;
              best_v = dv;
            }
          }
          s[axis * 2] = static_cast<float>(best_u);
          s[axis * 2 + 1] = static_cast<float>(best_v);
        }
      }
  }

  const picture_source& source_;
  const int frame_width_, frame_height_;
  const bool mapped_;
  std::vector<float> points_;  // u, v per frame pixel (NaN: none)
  std::vector<float> steps_;   // du/dx, dv/dx, du/dy, dv/dy per frame pixel
};

double normal_cdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// The integral of normal_cdf(t / sigma) up to x (sigma 0: a step).
double integrated_cdf(double x, double sigma) {
  if (sigma <= 0.0) return std::max(x, 0.0);
  const double z = x / sigma;
  return x * normal_cdf(z) + sigma * std::exp(-0.5 * z * z) / std::sqrt(2.0 * 3.14159265358979323846);
}

// A pixel's response along one axis over sub-cells 1/n of a pixel wide:
// taps[j - first] is what sub-cell j gives it (0 to n - 1: its own, beyond
// them its neighbours'), the integral over the sub-cell of the pixel's
// response, a box of one pixel (its footprint) or a point, under the lens's
// Gaussian of `sigma` pixels. The sub-cells' grid holds `margin` of them
// beyond the frame at each end.
struct axis_response {
  int n = 1;
  int first = 0;
  int margin = 0;
  std::vector<double> taps;
};

axis_response response_along(int n, double sigma, bool footprint) {
  axis_response r;
  r.n = n;
  const double extent = (footprint ? 0.5 : 0.0) + 3.0 * sigma;
  r.first = static_cast<int>(std::floor((0.5 - extent) * n));
  const int last = std::max(r.first, static_cast<int>(std::ceil((0.5 + extent) * n)) - 1);
  r.margin = std::max(0, std::max(-r.first, last - (n - 1)));
  double total = 0.0;
  for (int j = r.first; j <= last; ++j) {
    const double a = static_cast<double>(j) / n - 0.5, b = static_cast<double>(j + 1) / n - 0.5;
    double w = 0.0;
    if (footprint)
      w = (integrated_cdf(b + 0.5, sigma) - integrated_cdf(a + 0.5, sigma)) -
          (integrated_cdf(b - 0.5, sigma) - integrated_cdf(a - 0.5, sigma));
    else if (sigma > 0.0)
      w = normal_cdf(b / sigma) - normal_cdf(a / sigma);
    else
      w = a <= 0.0 && b > 0.0 ? 1.0 : 0.0;
    r.taps.push_back(w);
    total += w;
  }
  for (double& w : r.taps) w /= total;
  return r;
}

// The fewest sub-cells (at most 15) along a pixel's side of `length`
// picture pixels, `across` of them off the picture's nearest axis, that keep
// each sub-cell no longer than a picture pixel and its sides within a
// fifth of a picture pixel of the picture's axes, where its box stands in
// for it.
int sub_cells_along(double length, double across) {
  constexpr int most = 15;
  const double cells = std::max({1.0, length, across / 0.2});
  return static_cast<int>(std::ceil(std::min(cells, static_cast<double>(most))));
}

// The lens first: the light on the surface is blurred by the lens, then
// each pixel integrates it over its footprint (or takes it at its centre).
// The pixels are cut into nx x ny sub-cells whose sides follow the camera's
// mapping, each no longer than a picture pixel and within a fifth of one of
// the picture's axes (see sub_cells_along). A sub-cell's light is the mean
// of the picture over the axis-aligned box around its centre that has the
// sub-cell's own spread (second moment) along each of the picture's axes:
// exact for a footprint along the picture's axes; for a rotated, sheared or
// slanted one the pixel's true parallelogram is integrated as the sum of
// its sub-cells' boxes, within 1 % of full scale over stripes of one
// picture pixel. Without a footprint a sub-cell takes the picture at its
// centre. A pixel's value is then the integral of that light against its
// footprint box convolved with the lens's Gaussian (deviation `blur` in
// camera pixels, along the camera's own axes), in closed form over each
// sub-cell.
std::vector<float> lens_first_light(const picture_source* picture, int frame_width, int frame_height, int width,
                                    int height, int channels, const sensor_model& s) {
  const double sx = static_cast<double>(frame_width) / width;
  const double sy = static_cast<double>(frame_height) / height;
  const double sigma_x = s.blur / sx, sigma_y = s.blur / sy;
  const bool usable = picture_usable(picture);
  int nx = 1, ny = 1;
  std::unique_ptr<picture_view> view;
  if (usable) {
    view = std::make_unique<picture_view>(*picture, frame_width, frame_height);
    const picture_view::step_bounds steps = view->longest_steps();
    nx = sub_cells_along(steps.along_x * sx, steps.across_x * sx);
    ny = sub_cells_along(steps.along_y * sy, steps.across_y * sy);
  }
  axis_response ax = response_along(nx, sigma_x, s.footprint), ay = response_along(ny, sigma_y, s.footprint);
  // A bound on the sub-cells' memory: fewer, larger ones beyond it.
  constexpr std::size_t most_cells = std::size_t{1} << 24;
  const auto cells = [&] {
    return static_cast<std::size_t>(width * ax.n + 2 * ax.margin) * static_cast<std::size_t>(height * ay.n + 2 * ay.margin);
  };
  while (cells() > most_cells && (ax.n > 1 || ay.n > 1)) {
    if (ax.n >= ay.n)
      ax = response_along(ax.n - 1, sigma_x, s.footprint);
    else
      ay = response_along(ay.n - 1, sigma_y, s.footprint);
  }
  nx = ax.n;
  ny = ay.n;
  const int mx = ax.margin, my = ay.margin;
  const int cols = width * nx + 2 * mx, rows = height * ny + 2 * my;
  std::vector<float> sub(cells() * static_cast<std::size_t>(channels), 0.0f);
  std::vector<unsigned char> seen(cells(), 0);
  const double cell_x = sx / nx, cell_y = sy / ny;  // frame pixels
  if (usable) {
    const light_plane plane = reflected_light(*picture, channels, s.texture);
    const double right = plane.width, bottom = plane.height;
    // A sub-cell's box: its spread along each of the picture's axes.
    const auto box_of = [&](const located& at, double* eu, double* ev) {
      const double au = at.ux * cell_x, av = at.vx * cell_x, bu = at.uy * cell_y, bv = at.vy * cell_y;
      *eu = 0.5 * std::sqrt(au * au + bu * bu);
      *ev = 0.5 * std::sqrt(av * av + bv * bv);
    };
    // An affine view (as most homographies are) has the same steps, and its
    // sub-cells the same boxes, everywhere.
    const double* h = picture->homography;
    const bool affine = !view->mapped() && h[6] == 0.0 && h[7] == 0.0 && h[8] != 0.0;
    const located steps = affine ? view->locate(0.0, 0.0) : located{};
    double affine_eu = 0.0, affine_ev = 0.0;
    if (affine) box_of(steps, &affine_eu, &affine_ev);
    for (int t = 0; t < rows; ++t) {
      const double y = (t - my + 0.5) * cell_y;
      const double u_row = affine ? (h[1] * y + h[2]) / h[8] : 0.0, v_row = affine ? (h[4] * y + h[5]) / h[8] : 0.0;
      float* out = &sub[static_cast<std::size_t>(t) * cols * channels];
      unsigned char* marked = &seen[static_cast<std::size_t>(t) * cols];
      for (int c = 0; c < cols; ++c, out += channels) {
        const double x = (c - mx + 0.5) * cell_x;
        double u = 0.0, v = 0.0, eu = affine_eu, ev = affine_ev;
        if (affine) {
          u = u_row + steps.ux * x;
          v = v_row + steps.vx * x;
        } else {
          const located at = view->locate(x, y);
          if (!at.seen) continue;
          u = at.u;
          v = at.v;
          if (s.footprint) box_of(at, &eu, &ev);
        }
        if (u < 0.0 || v < 0.0 || u >= right || v >= bottom) continue;
        if (s.footprint)
          box_mean(plane, u, v, eu, ev, out);
        else
          between_centres(plane, u, v, out);
        for (int k = 0; k < channels; ++k) out[k] = static_cast<float>(out[k] * s.level);
        marked[c] = 1;
      }
    }
  }
  // The lamp's light, which the lens blurs as all light that comes in; only
  // the sensor, after it, clips at full scale.
  if (s.lamp_radius > 0.0) {
    const double r2 = s.lamp_radius * s.lamp_radius;
    for (int t = 0; t < rows; ++t)
      for (int c = 0; c < cols; ++c) {
        const double dx = (c - mx + 0.5) * cell_x - s.lamp_x, dy = (t - my + 0.5) * cell_y - s.lamp_y;
        if (dx * dx + dy * dy > r2) continue;
        float* out = &sub[(static_cast<std::size_t>(t) * cols + c) * channels];
        for (int k = 0; k < channels; ++k) out[k] = static_cast<float>(out[k] + s.lamp_level);
      }
  }
  // Beyond the frame, where the picture tells nothing, the frame's edge
  // pixels go on, each sub-cell as the one of the same place in its pixel.
  const auto inside = [](int i, int margin, int n, int pixels) {
    const int d = i - margin;
    const int pixel = d >= 0 ? d / n : -((n - 1 - d) / n);  // rounded down
    return margin + std::clamp(pixel, 0, pixels - 1) * n + (d - pixel * n);
  };
  for (int t = 0; t < rows; ++t) {
    const int tt = inside(t, my, ny, height);
    for (int c = 0; c < cols; ++c) {
      // A row inside the frame has its margins only at its ends.
      if (tt == t && c == mx) c = mx + width * nx;
      if (c >= cols) break;
      const int ct = inside(c, mx, nx, width);
      const std::size_t at = static_cast<std::size_t>(t) * cols + c;
      if ((ct == c && tt == t) || seen[at] != 0) continue;
      const std::size_t edge = static_cast<std::size_t>(tt) * cols + ct;
      for (int k = 0; k < channels; ++k) sub[at * channels + k] = sub[edge * channels + k];
    }
  }
  // Each pixel's response, along the rows and then the columns.
  const std::size_t taps_x = ax.taps.size(), taps_y = ay.taps.size();
  const double* wx = ax.taps.data();
  const double* wy = ay.taps.data();
  const std::size_t row_stride = static_cast<std::size_t>(width) * channels;
  std::vector<float> across(static_cast<std::size_t>(rows) * row_stride);
  for (int t = 0; t < rows; ++t) {
    const float* line = &sub[static_cast<std::size_t>(t) * cols * channels];
    float* out = &across[static_cast<std::size_t>(t) * row_stride];
    for (int px = 0; px < width; ++px)
      for (int k = 0; k < channels; ++k) {
        const float* first = line + static_cast<std::size_t>(mx + px * nx + ax.first) * channels + k;
        double sum = 0.0;
        for (std::size_t i = 0; i < taps_x; ++i) sum += wx[i] * first[i * channels];
        out[static_cast<std::size_t>(px) * channels + k] = static_cast<float>(sum);
      }
  }
  std::vector<float> light(static_cast<std::size_t>(height) * row_stride);
  for (int py = 0; py < height; ++py) {
    const float* first = &across[static_cast<std::size_t>(my + py * ny + ay.first) * row_stride];
    float* out = &light[static_cast<std::size_t>(py) * row_stride];
    for (std::size_t i = 0; i < row_stride; ++i) {
      double sum = 0.0;
      for (std::size_t j = 0; j < taps_y; ++j) sum += wy[j] * first[j * row_stride + i];
      out[i] = static_cast<float>(sum);
    }
  }
  return light;
}

}  // namespace

double surface_reflectance(long long x, long long y, double share) {
  if (share <= 0.0) return 1.0;
  const auto lattice = [](long long x, long long y, std::uint64_t scale) {
    const std::uint64_t h =
        mix_bits(mix_bits(static_cast<std::uint64_t>(x) * 0x9e3779b97f4a7c15ull + scale) ^ static_cast<std::uint64_t>(y));
    return static_cast<double>(h >> 11) / 4503599627370496.0 - 1.0;  // [-1, 1)
  };
  // Half the pattern in features of 4 output pixels, the rest in 2 and 1.
  const double t = 0.5 * lattice(x >> 2, y >> 2, 4) + 0.3 * lattice(x >> 1, y >> 1, 2) + 0.2 * lattice(x, y, 1);
  return 1.0 + share * t;
}

std::vector<float> optics_light(const picture_source* picture, int frame_width, int frame_height, int width, int height,
                                int channels, const sensor_model& sensor) {
  if (!sensor.footprint && sensor.blur <= 0.0)
    return point_light(picture, frame_width, frame_height, width, height, channels, sensor);
  return lens_first_light(picture, frame_width, frame_height, width, height, channels, sensor);
}

}  // namespace platform::camera_library
