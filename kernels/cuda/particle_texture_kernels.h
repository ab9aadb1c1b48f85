#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

#include "kernels/cuda/particle_records.h"

// The per-texel work of the texture and primitive sources and the
// per-pixel work of the colour-correction histogram: one call per (x, y).
namespace cuda_kernels::texels {

template <class T>
const T& param(void* const* params, int index) {
  return *static_cast<const T*>(params[index]);
}

inline void list_texel(const particle_texture_data& d, std::uint32_t i) {
  const std::uint32_t k = std::atomic_ref<std::uint32_t>(*d.valid_count).fetch_add(1);
  d.valid_indices[k] = i;
}

// (pixels, texture data, filter): colours, normalised positions and the
// texels the filter lets through.
struct texture_init {
  const uchar4* pixels;
  particle_texture_data d;
  particle_texture_filter_data filter;
  explicit texture_init(void* const* p)
      : pixels(param<const uchar4*>(p, 0)),
        d(param<particle_texture_data>(p, 1)),
        filter(param<particle_texture_filter_data>(p, 2)) {}
  void operator()(std::uint32_t x, std::uint32_t y) const {
    if (x >= d.width || y >= d.height || d.valid_indices == nullptr) return;
    const std::uint32_t i = y * d.width + x;
    const uchar4 c = pixels[i];
    d.colors[i] = c;
    d.positions[i] = {static_cast<float>(x) / static_cast<float>(d.width),
                      static_cast<float>(y) / static_cast<float>(d.height), 0.0f};
    switch (filter.mode) {
      case 0: d.valid_indices[i] = i; break;
      case 1: {
        const auto inside = [](float low, float high, std::uint8_t v) {
          const float f = static_cast<float>(v);
          return low * 255.0f <= f && f <= high * 255.0f;
        };
        if (inside(filter.low.x, filter.high.x, c.r) && inside(filter.low.y, filter.high.y, c.g) &&
            inside(filter.low.z, filter.high.z, c.b))
          list_texel(d, i);
        break;
      }
      case 2: {
        const float dr = static_cast<float>(c.r) / 255.0f - filter.low.x;
        const float dg = static_cast<float>(c.g) / 255.0f - filter.low.y;
        const float db = static_cast<float>(c.b) / 255.0f - filter.low.z;
        if (std::sqrt(dr * dr + dg * dg + db * db) <= filter.distance) list_texel(d, i);
        break;
      }
      default: break;
    }
  }
};

// (depth samples, texture data, filter): texels inside the depth band,
// coloured from `low` to `high` across it.
struct depth_init {
  const std::uint16_t* depths;
  particle_texture_data d;
  particle_texture_filter_data filter;
  explicit depth_init(void* const* p)
      : depths(param<const std::uint16_t*>(p, 0)),
        d(param<particle_texture_data>(p, 1)),
        filter(param<particle_texture_filter_data>(p, 2)) {}
  void operator()(std::uint32_t x, std::uint32_t y) const {
    if (x >= d.width || y >= d.height || d.valid_indices == nullptr) return;
    const std::uint32_t i = y * d.width + x;
    const float depth = static_cast<float>(depths[i]);
    d.positions[i] = {static_cast<float>(x), static_cast<float>(y), depth};
    if (!(filter.depth_min < depth && depth < filter.depth_max)) return;
    const float t = (depth - filter.depth_min) / (filter.depth_max - filter.depth_min);
    const auto blend = [t](float low, float high) {
      return static_cast<std::uint8_t>(low * (1.0f - t) * 255.0f + high * t * 255.0f);
    };
    d.colors[i] = {blend(filter.low.x, filter.high.x), blend(filter.low.y, filter.high.y),
                   blend(filter.low.z, filter.high.z), 255};
    list_texel(d, i);
  }
};

// (texels of encoded object positions, texture data, 3 x 4 transform): the
// world position of the surface point each texel carries.
struct primitive_init {
  const float3* texels;
  particle_texture_data d;
  const float* m;
  explicit primitive_init(void* const* p)
      : texels(param<const float3*>(p, 0)), d(param<particle_texture_data>(p, 1)), m(param<const float*>(p, 2)) {}
  void operator()(std::uint32_t x, std::uint32_t y) const {
    if (x >= d.width || y >= d.height || d.valid_indices == nullptr) return;
    const std::uint32_t i = y * d.width + x;
    const float3 t = texels[i];
    const float lx = (t.x * 2.0f - 1.0f) * 10000.0f;
    const float ly = (t.y * 2.0f - 1.0f) * 10000.0f;
    const float lz = (t.z * 2.0f - 1.0f) * 10000.0f;
    d.positions[i] = {m[0] * lx + m[1] * ly + m[2] * lz + m[3], m[4] * lx + m[5] * ly + m[6] * lz + m[7],
                      m[8] * lx + m[9] * ly + m[10] * lz + m[11]};
  }
};

// (pixels, width, height, histogram): one count per pixel in each of the
// four histograms; alpha is not counted.
struct histogram_compute {
  const uchar4* pixels;
  std::uint32_t width;
  std::uint32_t height;
  color_correction_histogram h;
  explicit histogram_compute(void* const* p)
      : pixels(param<const uchar4*>(p, 0)),
        width(param<std::uint32_t>(p, 1)),
        height(param<std::uint32_t>(p, 2)),
        h(param<color_correction_histogram>(p, 3)) {}
  // The luminance bin of a pixel: the weighted sum in double precision, truncated.
  static std::uint32_t luminance_bin(const uchar4& c) {
    const double l = std::fma(0.11, static_cast<double>(c.b), std::fma(0.3, static_cast<double>(c.r),
                                                                         0.59 * static_cast<double>(c.g)));
    return static_cast<std::uint32_t>(l) % 256u;
  }
  void operator()(std::uint32_t x, std::uint32_t y) const {
    if (x >= width || y >= height) return;
    const uchar4 c = pixels[static_cast<std::size_t>(y) * width + x];
    std::atomic_ref<std::uint32_t>(h.luminance[luminance_bin(c)]).fetch_add(1);
    std::atomic_ref<std::uint32_t>(h.red[c.r]).fetch_add(1);
    std::atomic_ref<std::uint32_t>(h.green[c.g]).fetch_add(1);
    std::atomic_ref<std::uint32_t>(h.blue[c.b]).fetch_add(1);
  }
  // A whole block at once (the launcher's block form): its pixels are counted
  // in the block's own bins, added to the shared ones once per bin, so that
  // blocks running side by side do not fight over the same counters.
  void count_block(std::uint32_t x0, std::uint32_t y0, std::uint32_t side_x, std::uint32_t side_y) const {
    std::uint32_t local[4][256] = {};
    for (std::uint32_t y = y0; y < y0 + side_y && y < height; ++y)
      for (std::uint32_t x = x0; x < x0 + side_x && x < width; ++x) {
        const uchar4 c = pixels[static_cast<std::size_t>(y) * width + x];
        ++local[0][luminance_bin(c)];
        ++local[1][c.r];
        ++local[2][c.g];
        ++local[3][c.b];
      }
    std::uint32_t* shared[4] = {h.luminance, h.red, h.green, h.blue};
    for (int k = 0; k < 4; ++k)
      for (int b = 0; b < 256; ++b)
        if (local[k][b] != 0) std::atomic_ref<std::uint32_t>(shared[k][b]).fetch_add(local[k][b]);
  }
};

}  // namespace cuda_kernels::texels
