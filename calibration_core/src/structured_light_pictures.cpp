#include <algorithm>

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

}  // namespace oxel::calibration::detail
