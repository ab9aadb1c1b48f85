/*
 * Implements the core of the 8-bit picture: construction, moves, checked pixel access, vertical
 * flipping and dropping the alpha channel. All of it rests on one rule, that the byte vector holds
 * exactly width x height x depth bytes, or none when a side is below 1. The constructors establish
 * the rule and the moves keep it for both pictures, which lets the other methods compute offsets
 * from the sides alone.
 */
#include "oxel/picture/picture.h"

#include <algorithm>

#include "oxel/assert.h"

namespace oxel {
namespace {

// A negative side would turn into a huge unsigned number, hence the early 0. The factors are
// widened before multiplying so that the product is not formed in int.
std::size_t byte_count_for(std::int32_t width, std::int32_t height, int depth) {
  if (width < 1 || height < 1) return 0;
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
         static_cast<std::size_t>(depth);
}

}  // namespace

// The sides are stored as passed, so a 0 x 5 picture reports height 5 yet holds no bytes.
template <int depth_>
picture<depth_>::picture(std::int32_t width, std::int32_t height)
    : width_(width), height_(height), data_(byte_count_for(width, height, depth_), 0) {}

template <int depth_>
picture<depth_>::picture(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> bytes) {
  // A 4 x 2 RGB picture needs exactly 24 bytes. On a mismatch the members keep their defaults,
  // which leaves an empty 0 x 0 picture.
  if (!OXEL_ASSERT(bytes.size() == byte_count_for(width, height, depth_),
                   "picture bytes do not match width × height × depth"))
    return;
  width_ = width;
  height_ = height;
  data_ = std::move(bytes);
}

template <int depth_>
picture<depth_>::picture(picture&& other) noexcept
    : width_(other.width_), height_(other.height_), data_(std::move(other.data_)) {
  other.width_ = 0;
  other.height_ = 0;
  other.data_.clear();
}

template <int depth_>
picture<depth_>& picture<depth_>::operator=(picture&& other) noexcept {
  // Without this test, moving a picture onto itself would clear it below.
  if (this == &other) return *this;
  width_ = other.width_;
  height_ = other.height_;
  data_ = std::move(other.data_);
  other.width_ = 0;
  other.height_ = 0;
  // After a move assignment the standard leaves a vector's content unspecified, so the source is
  // emptied explicitly to match its zero sides.
  other.data_.clear();
  return *this;
}

template <int depth_>
std::uint8_t picture<depth_>::get_value(int x, int y, int channel) const {
  // The row needs no test of its own once x and channel are in range. In a 4 x 2 RGB picture the
  // last byte is (1 x 4 + 3) x 3 + 2 = 23; row 2 starts at 24, beyond the data, and row -1 reaches
  // at most -1. The x test is needed because x = 4 in row 0 would silently read row 1.
  const std::int64_t pos = (static_cast<std::int64_t>(y) * width_ + x) * depth_ + channel;
  if (!OXEL_ASSERT(x >= 0 && x < width_ && channel >= 0 && channel < depth_ && pos >= 0 &&
                       pos < static_cast<std::int64_t>(data_.size()),
          "pos >= 0 && pos < width_ * height_ * depth_"))
    return 0;
  return data_[static_cast<std::size_t>(pos)];
}

template <int depth_>
float picture<depth_>::get_intensity(int x, int y) const requires(depth_ == 3) {
  // A negative coordinate wraps around here, but the offset is not used until the checks below
  // have passed.
  const std::size_t pos = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + x) * 3;
  if (!OXEL_ASSERT(x >= 0 && x < width_ && y >= 0 && y < height_ && pos + 2 < data_.size(),
                   "pixel inside the picture"))
    return 0.0f;
  const std::uint8_t* p = data_.data() + pos;
  // The bytes are added as int, so the sum of up to 765 cannot wrap; 10, 20 and 40 give 70 / 3,
  // about 23.33.
  return static_cast<float>(p[0] + p[1] + p[2]) / 3.0f;
}

template <int depth_>
void picture<depth_>::flip_vertical() {
  if (width_ < 1 || height_ < 1) return;
  const std::size_t row = static_cast<std::size_t>(width_) * depth_;
  // With five rows, 0 swaps with 4 and 1 with 3, and the middle row stays. Going past half would
  // swap the rows back.
  for (std::int32_t i = 0; i < height_ / 2; ++i) {
    std::uint8_t* top = data_.data() + static_cast<std::size_t>(i) * row;
    std::uint8_t* bottom = data_.data() + static_cast<std::size_t>(height_ - 1 - i) * row;
    std::swap_ranges(top, top + row, bottom);
  }
}

template <int depth_>
void picture<depth_>::convert_rgba_to_rgb(picture<3>& target) const requires(depth_ == 4) {
  // A target of the right size keeps its buffer, so repeated conversions do not allocate; every
  // byte of it is overwritten.
  if (target.width() != width_ || target.height() != height_) target = picture<3>(width_, height_);
  std::uint8_t* out = target.data();
  const std::size_t pixels = data_.size() / 4;
  for (std::size_t i = 0; i < pixels; ++i) {
    out[i * 3 + 0] = data_[i * 4 + 0];
    out[i * 3 + 1] = data_[i * 4 + 1];
    out[i * 3 + 2] = data_[i * 4 + 2];
  }
}

// Each member is instantiated in the file that defines it (the other files
// of this folder instantiate theirs): a whole-class instantiation here would
// instantiate those members a second time when the files are compiled in one
// batch, which clang refuses.
template picture<1>::picture(std::int32_t, std::int32_t);
template picture<3>::picture(std::int32_t, std::int32_t);
template picture<4>::picture(std::int32_t, std::int32_t);
template picture<1>::picture(std::int32_t, std::int32_t, std::vector<std::uint8_t>);
template picture<1>::picture(picture&&) noexcept;
template picture<1>& picture<1>::operator=(picture&&) noexcept;
template std::uint8_t picture<1>::get_value(int, int, int) const;
template void picture<1>::flip_vertical();
template picture<3>::picture(std::int32_t, std::int32_t, std::vector<std::uint8_t>);
template picture<4>::picture(std::int32_t, std::int32_t, std::vector<std::uint8_t>);
template picture<3>::picture(picture&&) noexcept;
template picture<4>::picture(picture&&) noexcept;
template picture<3>& picture<3>::operator=(picture&&) noexcept;
template picture<4>& picture<4>::operator=(picture&&) noexcept;
template std::uint8_t picture<3>::get_value(int, int, int) const;
template std::uint8_t picture<4>::get_value(int, int, int) const;
// Instantiated for one depth only, as its requires clause demands. A member template defined in
// this file needs such a line for each depth used elsewhere, or linking fails.
template float picture<3>::get_intensity(int, int) const;
template void picture<3>::flip_vertical();
template void picture<4>::flip_vertical();
template void picture<4>::convert_rgba_to_rgb(picture<3>&) const;

}  // namespace oxel
