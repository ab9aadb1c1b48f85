// Resampling on the processor: the windowed mean, the in-place 3 x 3 resize,
// the three scale methods into another picture and RGB to RGBA.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "oxel/assert.h"
#include "oxel/picture/picture.h"

namespace oxel {
namespace {

// Source positions of every target position along one side: the integer part
// of (source / target × i), the factor in double precision.
std::vector<std::int32_t> source_positions(std::int32_t source, std::int32_t target) {
  std::vector<std::int32_t> positions(static_cast<std::size_t>(target));
  // Source 5 to target 3 has factor 1.67 and gives 0, 1, 3; source 2 to target 4 gives 0, 0, 1, 1.
  // The cap at source - 1 keeps every position a valid index.
  const double factor = static_cast<double>(source) / target;
  for (std::int32_t i = 0; i < target; ++i)
    positions[static_cast<std::size_t>(i)] = std::min(static_cast<std::int32_t>(factor * i), source - 1);
  return positions;
}

// The mean of each channel over columns [x0, x1] and rows [y0, y1] (bounds
// included, already inside the picture), written to `out`.
template <int depth>
void block_mean(const std::uint8_t* data, std::int32_t width, std::int32_t x0, std::int32_t x1, std::int32_t y0,
                std::int32_t y1, std::uint8_t* out) {
  std::uint32_t sums[depth] = {};
  const std::size_t row_bytes = static_cast<std::size_t>(width) * depth;
  for (std::int32_t y = y0; y <= y1; ++y) {
    const std::uint8_t* p = data + y * row_bytes + static_cast<std::size_t>(x0) * depth;
    for (std::int32_t x = x0; x <= x1; ++x, p += depth)
      for (int c = 0; c < depth; ++c) sums[c] += p[c];
  }
  // Both bounds are included, hence the + 1. The division drops the fraction: 10 and 13 give 11.
  const std::uint32_t count = static_cast<std::uint32_t>(x1 - x0 + 1) * static_cast<std::uint32_t>(y1 - y0 + 1);
  for (int c = 0; c < depth; ++c) out[c] = static_cast<std::uint8_t>(sums[c] / count);
}

}  // namespace

// Averages one channel over a window centred on (x, y), cut off at the picture's edges, and
// divides by the number of pixels left inside. A position or channel out of range gives 0.
template <int depth_>
int picture<depth_>::get_mean(int x, int y, int channel, int window_width, int window_height) const {
  const bool inside = OXEL_ASSERT(x >= 0 && x < width_, "pos_x < width_") &&
                      OXEL_ASSERT(y >= 0 && y < height_, "pos_y < height_") &&
                      OXEL_ASSERT(channel >= 0 && channel < depth_, "i < depth_");
  if (!inside || data_.empty()) return 0;
  // Halving makes an even window one pixel wider: 4 and 5 both give half 2 and so 5 columns, while
  // 0 and 1 give the pixel's own column.
  const int half_width = window_width / 2;
  const int half_height = window_height / 2;
  const std::int32_t x0 = std::max(0, x - half_width);
  const std::int32_t x1 = std::min(x + half_width, width_ - 1);
  const std::int32_t y0 = std::max(0, y - half_height);
  const std::int32_t y1 = std::min(y + half_height, height_ - 1);
  const std::size_t row_bytes = static_cast<std::size_t>(width_) * depth_;
  // Reached with a negative window: -4 gives half -2, so x0 passes x1. The pixel's own value is
  // returned, as there is nothing to average.
  if (x1 < x0 || y1 < y0) return data_[y * row_bytes + static_cast<std::size_t>(x) * depth_ + channel];
  // 64 bits, because a sum of 255s passes 32 bits beyond about 16.8 million pixels.
  std::uint64_t sum = 0;
  for (std::int32_t row = y0; row <= y1; ++row)
    for (std::int32_t column = x0; column <= x1; ++column)
      sum += data_[row * row_bytes + static_cast<std::size_t>(column) * depth_ + channel];
  return static_cast<int>(sum / (static_cast<std::uint64_t>(x1 - x0 + 1) * static_cast<std::uint64_t>(y1 - y0 + 1)));
}

// Each new pixel is the mean of the 3 x 3 source pixels around its position, fewer at the edges.
// The window does not grow with the reduction: from 9 columns to 1, only columns 0 and 1 count.
template <int depth_>
void picture<depth_>::resize(std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1) {
    *this = picture();
    return;
  }
  // Built apart because every new pixel still reads the old data and the old sides; it replaces
  // them only at the end.
  picture result(width, height);
  if (!data_.empty()) {
    const auto xs = source_positions(width_, width);
    const auto ys = source_positions(height_, height);
    std::uint8_t* out = result.data();
    for (const std::int32_t y : ys)
      for (const std::int32_t x : xs) {
        block_mean<depth_>(data_.data(), width_, std::max(0, x - 1), std::min(x + 1, width_ - 1), std::max(0, y - 1),
                           std::min(y + 1, height_ - 1), out);
        out += depth_;
      }
  }
  *this = std::move(result);
}

template <int depth_>
void picture<depth_>::scale_into(const picture& source, picture& target, std::int32_t width, std::int32_t height,
                                 int method) requires(depth_ == 4) {
  // Replacing or overwriting the target would destroy pixels still to be read, so a picture scaled
  // into itself is read from a copy.
  if (&source == &target) {
    const picture copy = source;
    scale_into(copy, target, width, height, method);
    return;
  }
  if (width < 1 || height < 1) {
    target = picture();
    return;
  }
  // A target that already has the right size is not replaced. With an empty source or an unknown
  // method it therefore keeps its earlier pixels.
  if (target.width() != width || target.height() != height || target.empty()) target = picture(width, height);
  if (source.empty()) return;
  const std::int32_t w = source.width();
  const std::int32_t h = source.height();
  const double sx = static_cast<double>(w) / width;
  const double sy = static_cast<double>(h) / height;
  const auto xs = source_positions(w, width);
  const auto ys = source_positions(h, height);
  const std::size_t row_bytes = static_cast<std::size_t>(w) * 4;
  const std::uint8_t* in = source.data();
  std::uint8_t* out = target.data();
  switch (method) {
    case scale_nearest:
      for (const std::int32_t y : ys) {
        const std::uint8_t* row = in + y * row_bytes;
        for (const std::int32_t x : xs) {
          std::copy_n(row + static_cast<std::size_t>(x) * 4, 4, out);
          out += 4;
        }
      }
      break;
    case scale_mean: {
      // The window follows the reduction: from 16 columns to 4, sx is 4 and half is 2, so position
      // 4 averages columns 2 to 6 and neighbouring windows overlap. Below a factor of 2 the half
      // is 0 and the result equals scale_nearest.
      const int half_width = static_cast<int>(sx) / 2;
      const int half_height = static_cast<int>(sy) / 2;
      for (const std::int32_t y : ys)
        for (const std::int32_t x : xs) {
          block_mean<4>(in, w, std::max(0, x - half_width), std::min(x + half_width, w - 1),
                        std::max(0, y - half_height), std::min(y + half_height, h - 1), out);
          out += 4;
        }
      break;
    }
    case scale_box: {
      // Blocks would be one pixel each here, so a plain copy gives the same result.
      if (width == w && height == h) {
        target = source;
        break;
      }
      // The block size is the factor without its fraction, and blocks start at the position
      // instead of being centred on it. From 10 columns to 4 the factor 2.5 gives blocks of 2 at
      // 0, 2, 5 and 7, so columns 4 and 9 count nowhere.
      const auto columns = static_cast<std::int32_t>(sx);
      const auto rows = static_cast<std::int32_t>(sy);
      // A side that grows has blocks without a pixel: the target stays black.
      if (columns < 1 || rows < 1) {
        std::fill(out, out + target.byte_count(), std::uint8_t{0});
        break;
      }
      for (const std::int32_t y : ys)
        for (const std::int32_t x : xs) {
          block_mean<4>(in, w, x, std::min(x + columns - 1, w - 1), y, std::min(y + rows - 1, h - 1), out);
          out += 4;
        }
      break;
    }
    default:
      break;
  }
}

// Copies the colours in order and makes every pixel opaque; a target of another size is replaced
// first.
template <int depth_>
void picture<depth_>::convert_rgb_to_rgba(picture<4>& target) const requires(depth_ == 3) {
  if (target.width() != width_ || target.height() != height_ || target.empty()) target = picture<4>(width_, height_);
  if (data_.empty()) return;
  const std::uint8_t* in = data_.data();
  std::uint8_t* out = target.data();
  const std::size_t pixels = static_cast<std::size_t>(width_) * height_;
  for (std::size_t i = 0; i < pixels; ++i, in += 3, out += 4) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    out[3] = 255;
  }
}

// The templates are defined in this source file, so other sources can link only to the depths
// instantiated here.
template int picture<3>::get_mean(int, int, int, int, int) const;
template int picture<4>::get_mean(int, int, int, int, int) const;
template void picture<3>::resize(std::int32_t, std::int32_t);
template void picture<4>::resize(std::int32_t, std::int32_t);
template void picture<4>::scale_into(const picture<4>&, picture<4>&, std::int32_t, std::int32_t, int);
template void picture<3>::convert_rgb_to_rgba(picture<4>&) const;

}  // namespace oxel
