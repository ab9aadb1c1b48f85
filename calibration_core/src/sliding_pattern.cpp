#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "calibration_core/src/sliding_pattern_internal.h"
#include "calibration_core/src/structured_light_pictures_internal.h"
#include "oxel/calibration/structured_light_refinement.h"

namespace oxel::calibration {

namespace detail {

int cell_half_width(const decoded_image& decoded) {
  std::map<std::pair<float, float>, int> pixels_per_cell;
  for (int y = 0; y < decoded.height; ++y)
    for (int x = 0; x < decoded.width; ++x)
      if (decoded.get_invalid(x, y) == 0) ++pixels_per_cell[{decoded.get_x(x, y), decoded.get_y(x, y)}];
  if (pixels_per_cell.empty()) return 5;
  std::vector<int> counts;
  counts.reserve(pixels_per_cell.size());
  for (const auto& [cell, count] : pixels_per_cell) counts.push_back(count);
  std::sort(counts.begin(), counts.end());
  const double half = std::sqrt(static_cast<double>(counts[counts.size() / 2])) * 0.5;
  return half > 1 ? static_cast<int>(half) : 5;
}

int slide_window_radius(int window, int cell_half_width, int slides) {
  if (slides <= 0) return 1;
  const int w = window >= 0 ? window : cell_half_width;
  return w / slides + 1;
}

}  // namespace detail

namespace {

// The integer intensity of every pixel.
std::vector<int> integer_intensities(const picture<3>& shown) {
  std::vector<int> values(static_cast<std::size_t>(shown.width()) * static_cast<std::size_t>(shown.height()));
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      values[static_cast<std::size_t>(y) * static_cast<std::size_t>(shown.width()) + static_cast<std::size_t>(x)] =
          static_cast<int>(shown.get_intensity(x, y));
  return values;
}

// For every valid pixel, the fraction s / slides of the slide picture (first,
// first + 1, ...) whose light above black, averaged over the window of
// `radius` around the pixel (clipped to the picture), is greatest; a later
// slide wins a tie. 0 for invalid pixels.
std::vector<float> best_slide_fractions(const decoded_image& decoded, const std::vector<picture<3>>& pictures,
                                        int first, int slides, int radius, const std::vector<int>& black) {
  const int width = decoded.width;
  const int height = decoded.height;
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<float> fraction(pixels, 0.0f);
  std::vector<float> best(pixels, 0.0f);
  std::vector<int> light(pixels);
  for (int s = 0; s < slides; ++s) {
    const std::vector<int> slide = integer_intensities(pictures[static_cast<std::size_t>(first + s)]);
    for (std::size_t i = 0; i < pixels; ++i) light[i] = std::max(0, slide[i] - black[i]);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        if (decoded.get_invalid(x, y) != 0) continue;
        int sum = 0;
        int count = 0;
        for (int qy = std::max(0, y - radius); qy <= std::min(height - 1, y + radius); ++qy)
          for (int qx = std::max(0, x - radius); qx <= std::min(width - 1, x + radius); ++qx) {
            sum += light[static_cast<std::size_t>(qy) * static_cast<std::size_t>(width) + static_cast<std::size_t>(qx)];
            ++count;
          }
        const float score = static_cast<float>(sum) / static_cast<float>(count);
        const std::size_t p = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
        if (s == 0 || score >= best[p]) {
          best[p] = score;
          fraction[p] = static_cast<float>(s) / static_cast<float>(slides);
        }
      }
  }
  return fraction;
}

// The position of pixel p along one axis (channel 0 x, 1 y), in cells: its
// plain decode's cell and the slide fraction. A fraction within a quarter
// of a cell's edge puts the pixel by the edge that slide 0 lights; the
// plain decode may read a pixel that close to an edge into the cell on its
// other side, and the edge is the one between the two cells the window of
// `radius` around the pixel decodes to (the greater one's start): the
// pixel lies just after that edge (fraction near 0) or just before it
// (fraction near 1). Where the window decodes to one cell only, or to cells
// not side by side, the pixel's own cell holds.
double position_in_cells(const decoded_image& decoded, int axis, int x, int y, float fraction, int radius,
                         float resolution) {
  const auto cell_at = [&](int qx, int qy) {
    const std::size_t at = (static_cast<std::size_t>(qy) * static_cast<std::size_t>(decoded.width) +
                            static_cast<std::size_t>(qx)) * 3 + static_cast<std::size_t>(axis);
    return static_cast<int>(std::floor(decoded.data[at] * resolution));
  };
  const int own = cell_at(x, y);
  if (fraction > 0.25f && fraction < 0.75f) return own + static_cast<double>(fraction);
  int low = own;
  int high = own;
  for (int qy = std::max(0, y - radius); qy <= std::min(decoded.height - 1, y + radius); ++qy)
    for (int qx = std::max(0, x - radius); qx <= std::min(decoded.width - 1, x + radius); ++qx) {
      if (decoded.get_invalid(qx, qy) != 0) continue;
      const int cell = cell_at(qx, qy);
      low = std::min(low, cell);
      high = std::max(high, cell);
    }
  if (high - low != 1) return own + static_cast<double>(fraction);
  return fraction <= 0.25f ? high + static_cast<double>(fraction) : low + static_cast<double>(fraction);
}

}  // namespace

decoded_image decode_sliding_pattern(const sliding_decode_parameters& parameters,
                                     const std::vector<picture<3>>& pictures, const structured_light::binary_code& code) {
  if (pictures.empty()) return {};
  const int bits = code.max_iteration_;
  const int per_axis = code.get_frame_count_per_axis();
  const int slides = code.get_slide_count();
  // The y slides end the y axis: pictures up to 2 x per_axis - 1.
  const std::size_t needed = std::max(detail::pictures_read_by_decode(code), static_cast<std::size_t>(std::max(0, 2 * per_axis)));
  if (!detail::check_pictures(pictures, needed, "sliding-pattern decode")) return {};
  const decoded_image decoded = decode_structured_light({parameters.light_separation}, pictures, code);
  if (decoded.empty()) return {};

  const int radius = detail::slide_window_radius(parameters.window, detail::cell_half_width(decoded), slides);
  const std::vector<int> black =
      integer_intensities(pictures[static_cast<std::size_t>(code.get_total_frame_count()) + 1]);
  const std::vector<float> x_fraction = best_slide_fractions(decoded, pictures, bits, slides, radius, black);
  const std::vector<float> y_fraction = best_slide_fractions(decoded, pictures, per_axis + bits, slides, radius, black);

  decoded_image refined;
  refined.width = decoded.width;
  refined.height = decoded.height;
  refined.data.assign(decoded.data.size(), 0.0f);
  const auto resolution = static_cast<float>(code.resolution_);
  const int edge_radius = std::max(radius, 2);
  for (int y = 0; y < decoded.height; ++y)
    for (int x = 0; x < decoded.width; ++x) {
      const std::size_t p =
          static_cast<std::size_t>(y) * static_cast<std::size_t>(decoded.width) + static_cast<std::size_t>(x);
      refined.data[3 * p + 2] = decoded.data[3 * p + 2];
      if (decoded.data[3 * p + 2] != 0) {
        refined.data[3 * p] = -0.5f / resolution + decoded.data[3 * p];
        refined.data[3 * p + 1] = -0.5f / resolution + decoded.data[3 * p + 1];
        continue;
      }
      refined.data[3 * p] =
          static_cast<float>(position_in_cells(decoded, 0, x, y, x_fraction[p], edge_radius, resolution) / resolution);
      refined.data[3 * p + 1] =
          static_cast<float>(position_in_cells(decoded, 1, x, y, y_fraction[p], edge_radius, resolution) / resolution);
    }
  return refined;
}

}  // namespace oxel::calibration
