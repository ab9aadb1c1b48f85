#include <algorithm>
#include <cmath>
#include <cstddef>

#include "calibration_core/src/structured_light_pictures_internal.h"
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

double picture_noise(const picture<3>& shown) {
  const int width = shown.width();
  const int height = shown.height();
  std::vector<float> along_rows;
  std::vector<float> along_columns;
  const auto unclipped = [](float v) { return v > 0.0f && v < 255.0f; };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float v = shown.get_intensity(x, y);
      if (!unclipped(v)) continue;
      if (x + 1 < width && unclipped(shown.get_intensity(x + 1, y))) {
        const float d = shown.get_intensity(x + 1, y) - v;
        along_rows.push_back(d * d);
      }
      if (y + 1 < height && unclipped(shown.get_intensity(x, y + 1))) {
        const float d = shown.get_intensity(x, y + 1) - v;
        along_columns.push_back(d * d);
      }
    }
  const std::size_t least = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) / 4;
  // Of a normal spread, the smallest nine tenths hold 0.6232 of its square.
  const auto spread = [least](std::vector<float>& squares) {
    if (squares.size() < std::max<std::size_t>(least, 1)) return -1.0;
    const std::size_t kept = squares.size() * 9 / 10;
    std::nth_element(squares.begin(), squares.begin() + static_cast<std::ptrdiff_t>(kept), squares.end());
    double sum = 0.0;
    for (std::size_t i = 0; i < kept; ++i) sum += squares[i];
    return kept > 0 ? std::sqrt(sum / static_cast<double>(kept) / 0.6232) : 0.0;
  };
  const double a = spread(along_rows);
  const double b = spread(along_columns);
  if (a < 0.0 && b < 0.0) return 0.0;
  const double least_spread = a < 0.0 ? b : (b < 0.0 ? a : std::min(a, b));
  return least_spread / std::sqrt(2.0);
}

}  // namespace oxel::calibration::detail
