/*
 * Does the frame arithmetic of the code and picks the painter for a draw. The slide count feeds
 * the count per axis, which feeds the total; the member draw_pattern compares a frame with both to
 * tell code frames from the closing ones and columns from rows.
 */
#include "oxel/structured_light/binary_code.h"

#include <algorithm>
#include <cmath>

#include "oxel/rate_limited_assert.h"
#include "oxel/structured_light/pattern_drawing_internal.h"

namespace oxel::structured_light {

std::int32_t binary_code::bit_count_for(std::int32_t resolution) {
  if (resolution < 1) return 0;
  // The factor is 1 / ln 2, and the cast cuts after adding a half: 1920 positions give 10.91 +
  // 0.5, so 11 bits.
  return static_cast<std::int32_t>(std::log(static_cast<float>(resolution)) * 1.442695f + 0.5f);
}

std::int32_t binary_code::get_slide_count() const {
  if (resolution_ <= 0) return 0;
  // Rounding comes before doubling, so the count is even: 1920 pixels over 480 positions give 8.
  return 2 * static_cast<std::int32_t>(static_cast<double>(total_resolution_) / resolution_ + 0.5);
}

std::int32_t binary_code::get_frame_count_per_axis() const {
  const std::int32_t bits = max_iteration_;
  switch (pattern_mode_) {
    case sliding_pattern: return bits + get_slide_count();
    case gray_inverted: return 2 * bits;
    case stripe_edges: return bits + 1;
    default: return bits;
  }
}

std::int32_t binary_code::get_total_frame_count() const {
  const std::int32_t per_axis = get_frame_count_per_axis();
  return (pattern_mode_ == gaussian_grid ? 1 : 0) + (both_axes_ ? 2 * per_axis : per_axis);
}

int binary_code::get_bit(int iteration, int position) const {
  OXEL_ASSERT_RATE_LIMITED(iteration < max_iteration_);
  OXEL_ASSERT_RATE_LIMITED(position < resolution_);
  if (iteration < 0 || iteration > 31) return 0;
  return (position >> iteration) & 1;
}

int binary_code::decode(const std::vector<int>& states) const {
  OXEL_ASSERT_RATE_LIMITED(static_cast<int>(states.size()) == max_iteration_);
  if (max_iteration_ <= 0) return 0;
  int value = 0;
  // Stopping at 31 bits keeps 1 << i clear of the sign bit. States {1, 0, 1} decode to 5.
  const int bits = std::min(max_iteration_, 31);
  for (int i = 0; i < bits && i < static_cast<int>(states.size()); ++i)
    if (states[static_cast<std::size_t>(i)] > 0) value |= 1 << i;
  return value;
}

void binary_code::draw_pattern(int frame, int width, int height) const {
  if (width <= 0) width = total_resolution_;
  if (height <= 0) height = total_resolution_;
  const int per_axis = get_frame_count_per_axis();
  const bool code_frame = frame >= 0 && frame < get_total_frame_count();
  // Also true for the white and black frames, which code_frame keeps out of the stretched path.
  const bool rows = frame >= per_axis;
  if (pattern_mode_ == gray_inverted && code_frame && (rows ? height : width) > resolution_) {
    detail::draw_stretched_inverted_frame(*this, frame, width, height);
    return;
  }
  structured_light::draw_pattern(*this, frame, width, height);
}

}  // namespace oxel::structured_light
