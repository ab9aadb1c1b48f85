#include "platform/camera_library/camera_optics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/camera_library/camera_sensor.h"
#include "platform/camera_library/camera_view_cache.h"

namespace platform::camera_library {

namespace {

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
        // The room's light falls on the surface with the projector's.
        const double a = s.ambient;
        if (s.texture <= 0.0) {
          for (int k = 0; k < 3; ++k)
            c[k] = (texel(x0, y0)[k] * (1.0 - fx) + texel(x1, y0)[k] * fx) * (1.0 - fy) +
                   (texel(x0, y1)[k] * (1.0 - fx) + texel(x1, y1)[k] * fx) * fy + a;
        } else {
          const double r00 = reflectance(x0, y0), r10 = reflectance(x1, y0), r01 = reflectance(x0, y1),
                       r11 = reflectance(x1, y1);
          for (int k = 0; k < 3; ++k)
            c[k] = ((texel(x0, y0)[k] + a) * r00 * (1.0 - fx) + (texel(x1, y0)[k] + a) * r10 * fx) * (1.0 - fy) +
                   ((texel(x0, y1)[k] + a) * r01 * (1.0 - fx) + (texel(x1, y1)[k] + a) * r11 * fx) * fy;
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

// The working buffers of the lens-first chain, kept by each thread from one
// frame to the next: a camera's frames are all of one size, and buffers
// made afresh at each frame (some megabytes each, a projector's whole
// picture among them) cost the system a page fault for every page they
// touch and a release of them all at the frame's end. Every value the
// chain reads it writes first in that frame: no fill ahead.
struct optics_buffers {
  std::vector<float> plane, sub, across, light;
};

optics_buffers& thread_buffers() {
  thread_local optics_buffers buffers;
  return buffers;
}

// `buffer` with room for `count` values, those it held kept.
float* room_for(std::vector<float>& buffer, std::size_t count) {
  if (buffer.size() < count) buffer.resize(count);
  return buffer.data();
}

// The light the surface reflects, per picture pixel (a flat square): its
// grey level or its three channels, the surface's texture applied.
struct light_plane {
  int width = 0, height = 0, channels = 1;
  const float* values = nullptr;
  const float* at(int x, int y) const {
    return values + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * channels;
  }
};

light_plane reflected_light(const picture_source& source, int channels, double texture, double ambient,
                            std::vector<float>& buffer) {
  light_plane plane;
  plane.width = source.width;
  plane.height = source.height;
  plane.channels = channels;
  float* out =
      room_for(buffer, static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height) * channels);
  plane.values = out;
  const std::uint8_t* p = source.bgra.data();
  for (int y = 0; y < source.height; ++y) {
    const long long oy = output_pixel(y, source.map_scale[1]);
    for (int x = 0; x < source.width; ++x, p += 4, out += channels) {
      const double r = texture > 0.0 ? surface_reflectance(output_pixel(x, source.map_scale[0]), oy, texture) : 1.0;
      if (channels == 1)
        out[0] = static_cast<float>(((p[0] * 29 + p[1] * 150 + p[2] * 77) / 256.0 + ambient) * r);
      else
        for (int k = 0; k < 3; ++k) out[k] = static_cast<float>((p[k] + ambient) * r);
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

// Sums of `count` taps `w` over runs of samples `stride` apart, run o
// (of `outputs`) starting at start(o): four runs at a time, each its own
// chain of additions in the taps' order (the sums as one at a time would
// give), so that one sum need not wait for the one before.
template <class Start>
void tap_sums(const double* w, std::size_t count, std::size_t stride, std::size_t outputs, const Start& start,
              float* out) {
  std::size_t o = 0;
  for (; o + 4 <= outputs; o += 4) {
    const float *a = start(o), *b = start(o + 1), *c = start(o + 2), *d = start(o + 3);
    double sa = 0.0, sb = 0.0, sc = 0.0, sd = 0.0;
    for (std::size_t i = 0, at = 0; i < count; ++i, at += stride) {
      sa += w[i] * a[at];
      sb += w[i] * b[at];
      sc += w[i] * c[at];
      sd += w[i] * d[at];
    }
    out[o] = static_cast<float>(sa);
    out[o + 1] = static_cast<float>(sb);
    out[o + 2] = static_cast<float>(sc);
    out[o + 3] = static_cast<float>(sd);
  }
  for (; o < outputs; ++o) {
    const float* a = start(o);
    double sum = 0.0;
    for (std::size_t i = 0, at = 0; i < count; ++i, at += stride) sum += w[i] * a[at];
    out[o] = static_cast<float>(sum);
  }
}

// The lens first: the light on the surface is blurred by the lens, then
// each pixel integrates it over its footprint (or takes it at its centre).
// The pixels are cut into nx x ny sub-cells whose sides follow the camera's
// mapping, each no longer than a picture pixel and within a fifth of one of
// the picture's axes (see camera_view.cpp). A sub-cell's light is the mean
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
  const std::shared_ptr<const camera_view> view =
      camera_view_for(picture, frame_width, frame_height, width, height, s);
  const axis_response& ax = view->along_x();
  const axis_response& ay = view->along_y();
  const int nx = ax.n, ny = ay.n, mx = ax.margin, my = ay.margin;
  const int cols = view->cols(), rows = view->rows();
  const double cell_x = view->cell_x(), cell_y = view->cell_y();  // frame pixels
  // Every sub-cell is written below (those that see nothing of the picture
  // as 0): no fill ahead of it.
  const std::size_t cells = static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
  optics_buffers& buffers = thread_buffers();
  float* const sub = room_for(buffers.sub, cells * static_cast<std::size_t>(channels));
  if (view->key().usable) {
    const light_plane plane = reflected_light(*picture, channels, s.texture, s.ambient, buffers.plane);
    for (int t = 0; t < rows; ++t) {
      float* out = &sub[static_cast<std::size_t>(t) * cols * channels];
      for (int c = 0; c < cols; ++c, out += channels) {
        double u, v, eu, ev;
        if (!view->sees(c, t, &u, &v, &eu, &ev)) {
          for (int k = 0; k < channels; ++k) out[k] = 0.0f;
          continue;
        }
        if (s.footprint)
          box_mean(plane, u, v, eu, ev, out);
        else
          between_centres(plane, u, v, out);
        for (int k = 0; k < channels; ++k) out[k] = static_cast<float>(out[k] * s.level);
      }
    }
  } else {
    std::memset(sub, 0, cells * static_cast<std::size_t>(channels) * sizeof(float));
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
  // pixels go on.
  for (const camera_view::stand_in& in : view->stand_ins())
    for (int k = 0; k < channels; ++k) sub[in.cell * channels + k] = sub[in.edge * channels + k];
  // Each pixel's response, along the rows and then the columns.
  const std::size_t taps_x = ax.taps.size(), taps_y = ay.taps.size();
  const double* wx = ax.taps.data();
  const double* wy = ay.taps.data();
  const std::size_t row_stride = static_cast<std::size_t>(width) * channels;
  float* const across = room_for(buffers.across, static_cast<std::size_t>(rows) * row_stride);
  for (int t = 0; t < rows; ++t) {
    const float* line = &sub[static_cast<std::size_t>(t) * cols * channels];
    const auto start = [&](std::size_t o) {
      const std::size_t px = o / static_cast<std::size_t>(channels), k = o % static_cast<std::size_t>(channels);
      return line + static_cast<std::size_t>(mx + static_cast<int>(px) * nx + ax.first) * channels + k;
    };
    tap_sums(wx, taps_x, static_cast<std::size_t>(channels), row_stride, start,
             &across[static_cast<std::size_t>(t) * row_stride]);
  }
  float* const light = room_for(buffers.light, static_cast<std::size_t>(height) * row_stride);
  for (int py = 0; py < height; ++py) {
    const float* first = &across[static_cast<std::size_t>(my + py * ny + ay.first) * row_stride];
    tap_sums(wy, taps_y, row_stride, row_stride, [&](std::size_t o) { return first + o; },
             &light[static_cast<std::size_t>(py) * row_stride]);
  }
  // Copied out rather than filled and written: the copy is a plain memmove.
  return std::vector<float>(light, light + static_cast<std::size_t>(height) * row_stride);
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
