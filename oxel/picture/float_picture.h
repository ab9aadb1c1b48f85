#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "oxel/assert.h"

namespace oxel {

// A float image of `depth_` values per pixel (1 or 3), stored row after row;
// new pixels are 0. An access outside the data is reported and goes to the
// first value instead (a spare value in an empty picture).
template <int depth_>
class float_picture {
  static_assert(depth_ == 1 || depth_ == 3, "float pictures hold one channel or three");

 public:
  static constexpr int depth = depth_;

  float_picture() = default;
  float_picture(std::int32_t width, std::int32_t height) { resize(width, height); }

  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  bool empty() const { return data_.empty(); }
  float* data() { return data_.data(); }
  const float* data() const { return data_.data(); }
  std::size_t size() const { return data_.size(); }

  // Gives the picture the sides, every value 0 (none for a side below 1).
  void resize(std::int32_t width, std::int32_t height) {
    width_ = width > 0 && height > 0 ? width : 0;
    height_ = width > 0 && height > 0 ? height : 0;
    data_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * depth_, 0.0f);
  }

  float& at(int x, int y, int channel = 0) {
    const std::size_t i = index(x, y, channel);
    return data_.empty() ? spare_ : data_[i];
  }
  float at(int x, int y, int channel = 0) const {
    const std::size_t i = index(x, y, channel);
    return data_.empty() ? 0.0f : data_[i];
  }

 private:
  std::size_t index(int x, int y, int channel) const {
    const long long pos = (static_cast<long long>(y) * width_ + x) * depth_ + channel;
    const bool inside = x >= 0 && x < width_ && y >= 0 && y < height_ && channel >= 0 && channel < depth_;
    if (!OXEL_ASSERT(inside && !data_.empty(), "pos >= 0 && pos < width_ * height_ * depth_")) return 0;
    return static_cast<std::size_t>(pos);
  }

  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::vector<float> data_;
  float spare_ = 0.0f;
};

}  // namespace oxel
