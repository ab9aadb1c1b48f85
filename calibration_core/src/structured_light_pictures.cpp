#include <algorithm>
#include <cmath>
#include <cstddef>

#include "calibration_core/src/structured_light_pictures_internal.h"
#include "oxel/calibration/camera_noise.h"
#include "oxel/log_stream.h"

namespace oxel::calibration::detail {

std::vector<int> slice_pictures(const structured_light::binary_code& code) {
  const int bits = std::max(0, code.max_iteration_);
  const int count = code.pattern_mode_ == structured_light::binary_code::gray_inverted ? 4 * bits : 2 * bits;
  const int per_axis = code.get_frame_count_per_axis();
  std::vector<int> sources(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) sources[static_cast<std::size_t>(i)] = i < count / 2 ? i : per_axis + i - count / 2;
  return sources;
}

std::size_t pictures_read_by_decode(const structured_light::binary_code& code) {
  const int white = code.get_total_frame_count();
  int last = white + 1;
  for (const int source : slice_pictures(code)) last = std::max(last, source);
  return static_cast<std::size_t>(std::max(0, last) + 1);
}

bool check_pictures(const std::vector<picture<3>>& pictures, std::size_t count, const std::string& what) {
  if (pictures.size() < count) {
    log_warning.begin_message("SLAC") << what << " : picture " << pictures.size() << " is missing (" << count
                                      << " pictures needed, " << pictures.size() << " given)" << log_end;
    return false;
  }
  if (count == 0) return true;
  const picture<3>& first = pictures.front();
  for (std::size_t i = 0; i < count; ++i) {
    const picture<3>& p = pictures[i];
    if (p.empty()) {
      log_warning.begin_message("SLAC") << what << " : picture " << i << " is empty" << log_end;
      return false;
    }
    if (p.width() != first.width() || p.height() != first.height()) {
      log_warning.begin_message("SLAC") << what << " : picture " << i << " is " << p.width() << " x " << p.height()
                                        << ", picture 0 " << first.width() << " x " << first.height() << log_end;
      return false;
    }
  }
  return true;
}

double code_pictures_noise(const std::vector<picture<3>>& pictures, const structured_light::binary_code& code) {
  const int per_axis = code.get_frame_count_per_axis();
  const int total = code.get_total_frame_count();
  if (per_axis <= 1 || total <= 1) return 0.0;
  const auto at = [&](int frame) -> const picture<3>* {
    if (frame < 0 || frame >= total || static_cast<std::size_t>(frame) >= pictures.size()) return nullptr;
    return &pictures[static_cast<std::size_t>(frame)];
  };
  double least = -1.0;
  const auto keep = [&least](double noise) {
    if (noise >= 0.0 && (least < 0.0 || noise < least)) least = noise;
  };
  // Two pairs at each axis's end (the coarsest stripes, or mode 1's slides,
  // which change the fewest pixels) and, in mode 1, at the end of its
  // stripes (the slides' thin lines may leave too few pixels lit): more
  // only cost time.
  constexpr int pairs_per_axis = 2;
  const bool inverted = code.pattern_mode_ == structured_light::binary_code::gray_inverted;
  const bool sliding = code.pattern_mode_ == structured_light::binary_code::sliding_pattern;
  const auto consecutive = [&](int first, int end) {
    for (int b = end - 1; b > end - 1 - pairs_per_axis && b - 1 >= first; --b)
      if (at(b - 1) != nullptr && at(b) != nullptr) keep(camera_noise(*at(b - 1), *at(b)));
  };
  for (int axis = 0; axis < 2 && axis * per_axis < total; ++axis) {
    const int first = axis * per_axis;
    const int end = first + per_axis;
    if (!inverted) {
      consecutive(first, end);
      if (sliding) consecutive(first, first + std::min(code.max_iteration_, per_axis));
      continue;
    }
    // Frames 2d and 2d + 1 are bit d and its inverse: two such pairs add up
    // to the same light whatever the code, where the camera's black leaves
    // the dark frames' noise unclipped; else the inverse of bit d and bit
    // d + 1, which change half of the pixels.
    for (int k = 0; k < pairs_per_axis; ++k) {
      const int b = end - 2 - 2 * k;
      const int a = b - 2;
      if (a < first || at(a) == nullptr || at(b + 1) == nullptr) break;
      keep(inverse_pairs_noise(*at(a), *at(a + 1), *at(b), *at(b + 1)));
      keep(camera_noise(*at(a + 1), *at(b)));
    }
  }
  return std::max(least, 0.0);
}

}  // namespace oxel::calibration::detail
