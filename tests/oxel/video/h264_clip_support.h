#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "oxel/video/h264_vci_writer.h"
#include "platform/media/h264_codec.h"

namespace oxel::video::clips {

// Picture k of a w x h test clip: gradients with a square that moves, so
// that predicted pictures differ from the intra ones.
inline platform::media::yuv420_picture h264_test_picture(int w, int h, int k) {
  platform::media::yuv420_picture p;
  p.width = w;
  p.height = h;
  p.bytes.resize(static_cast<std::size_t>(w) * h * 3 / 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool square = x >= 4 + 3 * k && x < 20 + 3 * k && y >= 8 && y < 24;
      p.bytes[static_cast<std::size_t>(y) * w + x] =
          static_cast<std::uint8_t>(square ? 220 : 32 + (x * 160 / w + y * 40 / h + 5 * k) % 180);
    }
  std::uint8_t* cb = p.bytes.data() + static_cast<std::size_t>(w) * h;
  std::uint8_t* cr = cb + static_cast<std::size_t>(w / 2) * (h / 2);
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w / 2; ++x) {
      cb[static_cast<std::size_t>(y) * (w / 2) + x] = static_cast<std::uint8_t>(64 + (x * 128) / (w / 2));
      cr[static_cast<std::size_t>(y) * (w / 2) + x] = static_cast<std::uint8_t>(192 - (y * 128) / (h / 2) + k);
    }
  return p;
}

// An alpha plane of aw x ah: a ramp across.
inline std::vector<std::uint8_t> h264_test_alpha(int aw, int ah, int k) {
  std::vector<std::uint8_t> a(static_cast<std::size_t>(aw) * ah);
  for (int y = 0; y < ah; ++y)
    for (int x = 0; x < aw; ++x) a[static_cast<std::size_t>(y) * aw + x] = static_cast<std::uint8_t>((x * 255) / aw + k);
  return a;
}

// Writes an H.264 clip of `frames` test pictures; for alpha clips the
// frames listed with an alpha plane of aw x ah, the others 0 x 0. The
// elementary stream as encoded goes to `stream`.
inline bool write_h264_clip(const std::string& path, int w, int h, int frames, int gop, bool alpha,
                            std::vector<std::uint8_t>* stream = nullptr, int aw = 0, int ah = 0, int slices = 1) {
  h264_vci_writer writer;
  h264_vci_writer::settings s;
  s.width = w;
  s.height = h;
  s.gop = gop;
  s.alpha = alpha;
  s.slices = slices;
  if (!writer.open(path, s)) return false;
  for (int k = 0; k < frames; ++k) {
    const auto plane = h264_test_alpha(aw, ah, k);
    const bool with_plane = alpha && aw > 0 && k % 2 == 0;
    if (!writer.write_frame(h264_test_picture(w, h, k), with_plane ? plane.data() : nullptr, with_plane ? aw : 0,
                            with_plane ? ah : 0))
      return false;
  }
  const bool closed = writer.close();
  if (stream) *stream = writer.get_elementary_stream();
  return closed;
}

// The colour the clip decoder shows at output pixel (x, row) of a decoded
// picture, rows counted from the bottom (the picture is drawn upright):
// limited-range BT.601, chroma of the pair, averaged with the next chroma
// row on odd picture rows.
inline std::array<double, 3> h264_reference_rgb(const platform::media::yuv420_picture& p, int x, int row) {
  const int w = p.width, h = p.height;
  const int y = h - 1 - row;
  const double luma = p.luma()[static_cast<std::size_t>(y) * w + x] / 255.0 - 16.0 / 256.0;
  const int cy = y / 2;
  const int cx = x / 2;
  auto at = [&](const std::uint8_t* plane, int yy) { return plane[static_cast<std::size_t>(yy) * (w / 2) + cx] / 255.0; };
  double cb = at(p.cb(), cy), cr = at(p.cr(), cy);
  if (y % 2 == 1 && cy + 1 < h / 2) {
    cb = 0.5 * (cb + at(p.cb(), cy + 1));
    cr = 0.5 * (cr + at(p.cr(), cy + 1));
  }
  cb -= 0.5;
  cr -= 0.5;
  auto clamp01 = [](double v) { return v < 0 ? 0.0 : (v > 1 ? 1.0 : v); };
  return {clamp01(1.1644 * luma + 1.5960 * cr), clamp01(1.1644 * luma - 0.3918 * cb - 0.8130 * cr),
          clamp01(1.1644 * luma + 2.0172 * cb)};
}

// PSNR of RGBA texels (w x h, bottom row first) against the reference
// colours of picture p, over the three colour channels of every step-th
// pixel of every step-th row.
inline double h264_psnr(const std::vector<std::uint8_t>& rgba, const platform::media::yuv420_picture& p, int step = 1) {
  double sum = 0;
  std::size_t count = 0;
  for (int row = 0; row < p.height; row += step)
    for (int x = 0; x < p.width; x += step) {
      ++count;
      const auto want = h264_reference_rgb(p, x, row);
      for (int c = 0; c < 3; ++c) {
        const double d = rgba[(static_cast<std::size_t>(row) * p.width + x) * 4 + c] - want[c] * 255.0;
        sum += d * d;
      }
    }
  const double mse = sum / (3.0 * static_cast<double>(count));
  return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace oxel::video::clips
