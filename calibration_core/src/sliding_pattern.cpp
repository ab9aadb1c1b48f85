#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>
#include <vector>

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

// The slide fraction of every valid pixel, from the slide pictures (first,
// first + 1, ...): each slide's score at a pixel is its light above black,
// max(0, slide - black), averaged over the window of `radius_x` by
// `radius_y` around the pixel (narrowed on both sides by the picture's edge,
// so that it stays centred on the pixel). The slides whose scores lie within
// four deviations of the scores' difference (from `noise`) of the best one
// the camera cannot tell from it: the fraction is the middle of the shortest
// run of slides (around the cell, the last slide next to the first) that
// holds them all. Its uncertainty, in slides, is four deviations of that
// middle, from the noise of a score over the slope of the scores at each
// end of the run, plus half a slide; a run over half the cell, one that
// holds a slide below the best by twice the margin (two peaks), or an end
// whose scores do not fall outwards, tells nothing (infinite).
struct slide_fractions {
  std::vector<float> fraction;
  std::vector<float> uncertainty;
  std::vector<unsigned char> longer;  // set where a longer window tells it
};

slide_fractions best_slide_fractions(const decoded_image& decoded, const std::vector<picture<3>>& pictures, int first,
                                     int slides, int radius_x, int radius_y, const std::vector<int>& black,
                                     double noise) {
  const int width = decoded.width;
  const int height = decoded.height;
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const float told_nothing = std::numeric_limits<float>::infinity();
  slide_fractions out;
  out.fraction.assign(pixels, 0.0f);
  out.uncertainty.assign(pixels, told_nothing);
  out.longer.assign(pixels, 0);
  if (slides <= 0) return out;
  std::vector<float> scores(pixels * static_cast<std::size_t>(slides), 0.0f);
  std::vector<std::int64_t> sums((static_cast<std::size_t>(width) + 1) * (static_cast<std::size_t>(height) + 1), 0);
  const auto sum_at = [&](int x, int y) -> std::int64_t& {
    return sums[static_cast<std::size_t>(y) * (static_cast<std::size_t>(width) + 1) + static_cast<std::size_t>(x)];
  };
  for (int s = 0; s < slides; ++s) {
    const std::vector<int> slide = integer_intensities(pictures[static_cast<std::size_t>(first + s)]);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const std::size_t i =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
        sum_at(x + 1, y + 1) = std::max(0, slide[i] - black[i]) + sum_at(x, y + 1) + sum_at(x + 1, y) - sum_at(x, y);
      }
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        if (decoded.get_invalid(x, y) != 0) continue;
        const int rx = std::min({radius_x, x, width - 1 - x});
        const int ry = std::min({radius_y, y, height - 1 - y});
        const std::int64_t sum = sum_at(x + rx + 1, y + ry + 1) - sum_at(x - rx, y + ry + 1) -
                                 sum_at(x + rx + 1, y - ry) + sum_at(x - rx, y - ry);
        const std::size_t p =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
        scores[p * static_cast<std::size_t>(slides) + static_cast<std::size_t>(s)] =
            static_cast<float>(sum) / static_cast<float>((2 * rx + 1) * (2 * ry + 1));
      }
  }
  std::vector<int> held;
  const int reach = std::min(3, slides / 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (decoded.get_invalid(x, y) != 0) continue;
      const std::size_t p = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
      const float* score = &scores[p * static_cast<std::size_t>(slides)];
      const auto at = [&](int s) { return static_cast<double>(score[((s % slides) + slides) % slides]); };
      const int rx = std::min({radius_x, x, width - 1 - x});
      const int ry = std::min({radius_y, y, height - 1 - y});
      // The deviation of one score, and that of two scores' difference (the
      // black is the same in both).
      const double deviation = noise / std::sqrt(static_cast<double>((2 * rx + 1) * (2 * ry + 1)));
      const double within = std::max(4.0 * std::sqrt(2.0) * deviation, 1e-3);
      const double best = *std::max_element(score, score + slides);
      held.clear();
      for (int s = 0; s < slides; ++s)
        if (static_cast<double>(score[s]) >= best - within) held.push_back(s);
      // The widest gap between held slides (around the cell) is left out.
      int gap = held.front() + slides - held.back();
      int start = held.front();
      for (std::size_t k = 1; k < held.size(); ++k)
        if (held[k] - held[k - 1] > gap) {
          gap = held[k] - held[k - 1];
          start = held[k];
        }
      const int run = slides - gap;
      double middle = start + 0.5 * run;
      if (middle >= slides) middle -= slides;
      out.fraction[p] = static_cast<float>(middle / slides);
      // Over half the cell, or with slides the camera tells from the best
      // between held ones (two peaks), the slides tell nothing.
      bool two_peaks = false;
      for (int k = 1; k < run && !two_peaks; ++k) two_peaks = at(start + k) < best - 2.0 * within;
      if (2 * run > slides || two_peaks) continue;
      double spread = 0.0;
      bool falls = true;
      if (deviation > 0.0 && reach > 0) {
        // The slope at each end: the mean of the `reach` scores inside it
        // less that of the `reach` outside, over `reach` slides.
        const int end = start + run;
        double inside_low = 0.0, outside_low = 0.0, inside_high = 0.0, outside_high = 0.0;
        for (int k = 0; k < reach; ++k) {
          inside_low += at(start + k);
          outside_low += at(start - 1 - k);
          inside_high += at(end - k);
          outside_high += at(end + 1 + k);
        }
        const double slope_low = (inside_low - outside_low) / (reach * reach);
        const double slope_high = (inside_high - outside_high) / (reach * reach);
        falls = slope_low > 0.0 && slope_high > 0.0;
        if (falls) {
          const double low = deviation / slope_low;
          const double high = deviation / slope_high;
          spread = 4.0 * 0.5 * std::sqrt(low * low + high * high);
        }
      }
      if (falls) out.uncertainty[p] = static_cast<float>(spread + 0.5);
    }
  return out;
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

// The least and the greatest cell along one axis that the pixel's code
// pictures (first .. first + bits - 1) allow: a picture within `margin` of
// the decode's threshold decides nothing, and its bit may go either way.
std::pair<int, int> code_cells(const std::vector<picture<3>>& pictures, int first, int bits, int x, int y,
                               float threshold, float margin) {
  int gray = 0;
  int undecided = 0;
  for (int b = 0; b < bits; ++b) {
    const float v = pictures[static_cast<std::size_t>(first + b)].get_intensity(x, y);
    if (std::abs(v - threshold) <= margin)
      undecided |= 1 << b;
    else if (v > threshold)
      gray |= 1 << b;
  }
  // From the top bit down a decided bit follows from the one above it; an
  // undecided one goes the way that keeps the cell least, or greatest.
  int low = 0;
  int high = 0;
  int low_above = 0;
  int high_above = 0;
  for (int b = bits - 1; b >= 0; --b) {
    const bool open = ((undecided >> b) & 1) != 0;
    const int g = (gray >> b) & 1;
    const int low_bit = open ? 0 : low_above ^ g;
    const int high_bit = open ? 1 : high_above ^ g;
    low |= low_bit << b;
    high |= high_bit << b;
    low_above = low_bit;
    high_above = high_bit;
  }
  return {low, high};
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
  const picture<3>& white = pictures[static_cast<std::size_t>(code.get_total_frame_count())];
  const picture<3>& dark = pictures[static_cast<std::size_t>(code.get_total_frame_count()) + 1];
  const std::vector<int> black = integer_intensities(dark);
  // The pictures' noise (that of one picture, code_pictures_noise): a code
  // picture differs from its threshold, 70 % of the way from black to white,
  // by it times 1.26; four deviations of that the camera tells from noise.
  const double noise = detail::code_pictures_noise(pictures, code);
  const auto bit_margin = static_cast<float>(std::max(4.0 * 1.26 * noise, 1.0));
  // A fraction the camera tells to within 2 projector pixels (in slides). Where the window of the slides' radius
  // does not, a window as narrow across the slides' lines, and longer along
  // them (lines of the x slides run along the picture's columns in a camera
  // held upright, those of the y slides along its rows, or else near
  // enough), averages out more of the noise; the one that tells the fraction
  // best is kept.
  const double cell_pixels = static_cast<double>(code.total_resolution_) / code.resolution_;
  const double told = slides > 0 ? 2.0 * slides / cell_pixels : 0.0;
  const int along = 8 * radius;
  const auto fractions = [&](int first, bool columns) {
    slide_fractions f = best_slide_fractions(decoded, pictures, first, slides, radius, radius, black, noise);
    bool all_told = true;
    for (std::size_t p = 0; p < f.fraction.size() && all_told; ++p)
      all_told = decoded.data[3 * p + 2] != 0 || f.uncertainty[p] <= told;
    if (all_told) return f;
    const slide_fractions longer = best_slide_fractions(decoded, pictures, first, slides, columns ? radius : along,
                                                        columns ? along : radius, black, noise);
    for (std::size_t p = 0; p < f.fraction.size(); ++p)
      if (longer.uncertainty[p] < f.uncertainty[p] && f.uncertainty[p] > told) {
        f.fraction[p] = longer.fraction[p];
        f.uncertainty[p] = longer.uncertainty[p];
        f.longer[p] = 1;
      }
    return f;
  };
  const slide_fractions x_slides = fractions(bits, true);
  const slide_fractions y_slides = fractions(per_axis + bits, false);

  decoded_image refined;
  refined.width = decoded.width;
  refined.height = decoded.height;
  refined.data.assign(decoded.data.size(), 0.0f);
  const auto resolution = static_cast<float>(code.resolution_);
  const int edge_radius = std::max(radius, 2);
  // The place of a pixel along one axis, in cells, or false where the
  // camera cannot tell it within 2 projector pixels: the slides do not tell
  // the fraction (where they tell nothing, a cell of at most 4 pixels gives
  // its middle), or the code pictures it cannot decide leave more than two
  // cells side by side open, or two whose edge the slides do not put the
  // pixel by.
  const auto place = [&](int axis, int x, int y, std::size_t p, double* cells) {
    const slide_fractions& f = axis == 0 ? x_slides : y_slides;
    float fraction = f.fraction[p];
    if (std::isinf(f.uncertainty[p])) {
      if (cell_pixels > 4.0) return false;
      fraction = 0.5f;
    } else if (f.uncertainty[p] > told) {
      return false;
    }
    const float threshold = 0.7f * white.get_intensity(x, y) + 0.3f * dark.get_intensity(x, y);
    const auto [low, high] = code_cells(pictures, axis == 0 ? 0 : per_axis, bits, x, y, threshold, bit_margin);
    if (low == high) {
      *cells = position_in_cells(decoded, axis, x, y, fraction, edge_radius, resolution);
      return true;
    }
    if (high - low != 1) return false;
    if (fraction >= 0.75f)
      *cells = low + static_cast<double>(fraction);
    else if (fraction <= 0.25f)
      *cells = high + static_cast<double>(fraction);
    else
      return false;
    return true;
  };
  // Where other light than the projector's (its black not dark) brings the
  // white to full scale, the camera clips the projector's light, and the
  // slides' scores of a window that holds such a pixel lean away from it
  // (2: within the slides' radius, 1: within the longer windows' only).
  std::vector<unsigned char> clipped(decoded.data.size() / 3, 0);
  for (int y = 0; y < decoded.height; ++y)
    for (int x = 0; x < decoded.width; ++x)
      if (white.get_intensity(x, y) >= 254.5f && dark.get_intensity(x, y) > bit_margin)
        for (int qy = std::max(0, y - along); qy <= std::min(decoded.height - 1, y + along); ++qy)
          for (int qx = std::max(0, x - along); qx <= std::min(decoded.width - 1, x + along); ++qx) {
            unsigned char& c = clipped[static_cast<std::size_t>(qy) * static_cast<std::size_t>(decoded.width) +
                                       static_cast<std::size_t>(qx)];
            const bool near = std::abs(qx - x) <= radius && std::abs(qy - y) <= radius;
            c = std::max<unsigned char>(c, near ? 2 : 1);
          }
  std::vector<unsigned char> kept(decoded.data.size() / 3, 0);
  for (int y = 0; y < decoded.height; ++y)
    for (int x = 0; x < decoded.width; ++x) {
      const std::size_t p =
          static_cast<std::size_t>(y) * static_cast<std::size_t>(decoded.width) + static_cast<std::size_t>(x);
      const bool longer = x_slides.longer[p] != 0 || y_slides.longer[p] != 0;
      if (decoded.data[3 * p + 2] != 0 || clipped[p] == 2 || (clipped[p] == 1 && longer)) continue;
      double cx = 0.0;
      double cy = 0.0;
      if (!place(0, x, y, p, &cx) || !place(1, x, y, p, &cy)) continue;
      kept[p] = 1;
      refined.data[3 * p] = static_cast<float>(cx / resolution);
      refined.data[3 * p + 1] = static_cast<float>(cy / resolution);
    }
  // A place more than half a cell from the median of its kept neighbours'
  // (the 5 x 5 pixels around it) holds a wrong cell: over so few pixels the
  // places change by much less than a cell. A pixel with fewer than three
  // kept neighbours has too few to agree with, and is left out too.
  std::vector<unsigned char> agrees(kept.size(), 0);
  std::vector<float> around;
  for (int y = 0; y < decoded.height; ++y)
    for (int x = 0; x < decoded.width; ++x) {
      const std::size_t p =
          static_cast<std::size_t>(y) * static_cast<std::size_t>(decoded.width) + static_cast<std::size_t>(x);
      if (kept[p] == 0) continue;
      bool near = true;
      for (std::size_t axis = 0; axis < 2 && near; ++axis) {
        around.clear();
        for (int qy = std::max(0, y - 2); qy <= std::min(decoded.height - 1, y + 2); ++qy)
          for (int qx = std::max(0, x - 2); qx <= std::min(decoded.width - 1, x + 2); ++qx) {
            const std::size_t q =
                static_cast<std::size_t>(qy) * static_cast<std::size_t>(decoded.width) + static_cast<std::size_t>(qx);
            if (kept[q] != 0) around.push_back(refined.data[3 * q + axis]);
          }
        // The pixel and at least three neighbours.
        if (around.size() < 4) {
          near = false;
          break;
        }
        std::nth_element(around.begin(), around.begin() + static_cast<std::ptrdiff_t>(around.size() / 2), around.end());
        near = std::abs(refined.data[3 * p + axis] - around[around.size() / 2]) * resolution <= 0.5f;
      }
      agrees[p] = near ? 1 : 0;
    }
  for (std::size_t p = 0; p < agrees.size(); ++p) {
    if (agrees[p] != 0) continue;
    refined.data[3 * p] = -0.5f / resolution;
    refined.data[3 * p + 1] = -0.5f / resolution;
    refined.data[3 * p + 2] = 1.0f;
  }
  return refined;
}

}  // namespace oxel::calibration
