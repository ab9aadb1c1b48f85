#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "calibration_core/src/partly_lit_pixels.h"
#include "calibration_core/src/sliding_pattern_internal.h"
#include "calibration_core/src/structured_light_decode_light.h"
#include "calibration_core/src/structured_light_pictures_internal.h"
#include "oxel/calibration/structured_light_refinement.h"

namespace oxel::calibration {

namespace detail {

int cell_half_width(const decoded_image& decoded) {
  // Neighbours along a row mostly share their position: only a change of
  // position looks the count up.
  std::map<std::pair<float, float>, int> pixels_per_cell;
  std::pair<float, float> current{0.0f, 0.0f};
  int run = 0;
  for (int y = 0; y < decoded.height; ++y)
    for (int x = 0; x < decoded.width; ++x) {
      if (decoded.get_invalid(x, y) != 0) continue;
      const std::pair<float, float> cell{decoded.get_x(x, y), decoded.get_y(x, y)};
      if (run > 0 && cell == current) {
        ++run;
        continue;
      }
      if (run > 0) pixels_per_cell[current] += run;
      current = cell;
      run = 1;
    }
  if (run > 0) pixels_per_cell[current] += run;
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

using detail::slide_fraction;

// The widest window across the slides' lines, in cells, that still tells
// their peak.
constexpr double widest_window_cells = 0.75;

// The passes of the neighbours' agreement at most.
constexpr int agreement_passes = 4;

// The intensity of a pixel's three bytes, as picture::get_intensity gives it.
float intensity(const std::uint8_t* rgb) { return static_cast<float>(rgb[0] + rgb[1] + rgb[2]) / 3.0f; }

// Where light clipped at full scale over a black that is not dark (other
// light than the projector's bringing the white to full scale) lies in a
// window around each pixel: the slides' scores of such a window lean away
// from the clipped pixels.
enum clipped_in : unsigned char {
  clipped_in_window = 1,    // the slides' window, `near` either side
  clipped_in_x_longer = 2,  // the x slides' longer window, `near` across and `far` down
  clipped_in_y_longer = 4,  // the y slides' longer window, `far` across and `near` down
};
std::vector<unsigned char> clipped_near(const picture<3>& white, const picture<3>& dark, float margin, int near,
                                        int far) {
  const int width = white.width();
  const int height = white.height();
  const auto w1 = static_cast<std::size_t>(width) + 1;
  std::vector<std::uint32_t> sums(w1 * (static_cast<std::size_t>(height) + 1), 0);
  bool any = false;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t p = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
      const std::uint8_t* w = white.data() + 3 * p;
      const std::uint8_t* d = dark.data() + 3 * p;
      const bool clipped = intensity(w) >= 254.5f && intensity(d) > margin;
      any = any || clipped;
      const std::size_t at = (static_cast<std::size_t>(y) + 1) * w1 + static_cast<std::size_t>(x) + 1;
      sums[at] = (clipped ? 1u : 0u) + sums[at - 1] + sums[at - w1] - sums[at - w1 - 1];
    }
  std::vector<unsigned char> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  if (!any) return out;
  const auto count = [&](int x, int y, int rx, int ry) {
    const auto x0 = static_cast<std::size_t>(std::max(0, x - rx));
    const auto y0 = static_cast<std::size_t>(std::max(0, y - ry));
    const auto x1 = static_cast<std::size_t>(std::min(width, x + rx + 1));
    const auto y1 = static_cast<std::size_t>(std::min(height, y + ry + 1));
    return sums[y1 * w1 + x1] - sums[y0 * w1 + x1] - sums[y1 * w1 + x0] + sums[y0 * w1 + x0];
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      unsigned char& c = out[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
      if (count(x, y, near, near) > 0) c |= clipped_in_window;
      if (count(x, y, near, far) > 0) c |= clipped_in_x_longer;
      if (count(x, y, far, near) > 0) c |= clipped_in_y_longer;
    }
  return out;
}

// Rows of a band of slide scores: some 2 million scores at most, and enough
// rows that the windows' reach beyond the band adds at most as much again.
int band_rows(int width, int height, int slides, int reach) {
  const long long per_row = std::max(1LL, static_cast<long long>(width) * std::max(1, slides));
  const long long rows = std::max({8LL, 2'000'000LL / per_row, 2LL * reach});
  return static_cast<int>(std::min<long long>(rows, std::max(1, height)));
}

// What the slides of one axis tell of every valid pixel (first .. first +
// slides - 1), scored over the window of `radius` around it; where that
// does not tell it within `told` slides, a window as narrow across the
// slides' lines and `along` long along them (lines of the x slides run
// along the picture's columns in a camera held upright, those of the y
// slides along its rows, or near enough) averages out more of the noise,
// and the one that tells the fraction best is kept. Light clipped in a
// window leans its scores away from the clipped pixels (their peak cut
// off, the others' not), so a pixel with clipped light in its window
// (`clipped`) is scored over itself alone, whose peak clipping cuts evenly,
// and one with clipped light in its longer window takes none. Band after
// band of rows: the scores of all pixels are never held at once.
std::vector<slide_fraction> axis_fractions(const decoded_image& decoded, const std::vector<unsigned char>& clipped,
                                           detail::slide_score_band& band, int first, int slides, int radius, int along,
                                           bool columns, double noise, double told) {
  const int width = decoded.width;
  const int height = decoded.height;
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<slide_fraction> out(pixels);
  if (slides <= 0) return out;
  const auto valid = [&](std::size_t p) { return decoded.data[3 * p + 2] == 0.0f; };
  // The scores of a few pixels side by side, one pixel's slides together.
  constexpr std::size_t side_by_side = 16;
  std::vector<float> chunk(side_by_side * static_cast<std::size_t>(slides));
  const auto estimate = [&](int y0, int y1, int rx, int ry, const auto& wanted, const auto& take) {
    band.compute(first, slides, y0, y1, rx, ry);
    const float* scores = band.scores().data();
    const std::size_t offset = static_cast<std::size_t>(y0) * static_cast<std::size_t>(width);
    const std::size_t band_pixels = static_cast<std::size_t>(y1 - y0) * static_cast<std::size_t>(width);
    for (std::size_t c = 0; c < band_pixels; c += side_by_side) {
      const std::size_t n = std::min(side_by_side, band_pixels - c);
      bool any = false;
      for (std::size_t k = 0; k < n && !any; ++k) any = wanted(offset + c + k);
      if (!any) continue;
      for (int s = 0; s < slides; ++s) {
        const float* from = scores + static_cast<std::size_t>(s) * band_pixels + c;
        for (std::size_t k = 0; k < n; ++k) chunk[k * static_cast<std::size_t>(slides) + static_cast<std::size_t>(s)] = from[k];
      }
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t p = offset + c + k;
        if (!wanted(p)) continue;
        const int x = static_cast<int>(p % static_cast<std::size_t>(width));
        const int y = static_cast<int>(p / static_cast<std::size_t>(width));
        const int wx = std::min({rx, x, width - 1 - x});
        const int wy = std::min({ry, y, height - 1 - y});
        // The deviation of one score: the noise over the window's pixels.
        const double deviation = noise / std::sqrt(static_cast<double>((2 * wx + 1) * (2 * wy + 1)));
        take(p, detail::estimate_slide_fraction(&chunk[k * static_cast<std::size_t>(slides)], slides, deviation));
      }
    }
  };
  const auto set = [&](std::size_t p, const slide_fraction& f) { out[p] = f; };
  const int rows = band_rows(width, height, slides, along);
  for (int y0 = 0; y0 < height; y0 += rows) {
    const int y1 = std::min(height, y0 + rows);
    const auto any_in_band = [&](const auto& wanted) {
      for (std::size_t p = static_cast<std::size_t>(y0) * static_cast<std::size_t>(width);
           p < static_cast<std::size_t>(y1) * static_cast<std::size_t>(width); ++p)
        if (wanted(p)) return true;
      return false;
    };
    const auto by_clipped = [&](std::size_t p) { return valid(p) && (clipped[p] & clipped_in_window) != 0; };
    estimate(y0, y1, radius, radius, [&](std::size_t p) { return valid(p) && !by_clipped(p); }, set);
    if (any_in_band(by_clipped)) estimate(y0, y1, 0, 0, by_clipped, set);
    const unsigned char in_longer = columns ? clipped_in_x_longer : clipped_in_y_longer;
    const auto untold = [&](std::size_t p) {
      return valid(p) && (clipped[p] & in_longer) == 0 && out[p].uncertainty > told;
    };
    if (!any_in_band(untold)) continue;
    estimate(y0, y1, columns ? radius : along, columns ? along : radius, untold,
             [&](std::size_t p, const slide_fraction& f) {
               if (f.uncertainty < out[p].uncertainty) out[p] = f;
             });
  }
  return out;
}

// The least and the greatest cell along one axis that the pixel's code
// pictures (first .. first + bits - 1) allow: a picture within `margin` of
// the decode's threshold decides nothing, and its bit may go either way,
// unless it shows the pixel's white or its black to within `level_margin`
// (a pixel lit whole, or dark, lies by no edge of that bit: where the
// exposure puts white near the threshold, the threshold's side tells it).
// Each picture's light is taken out first: `gains` holds, for bit b, the
// row gain that takes its picture to the white's light (empty, or `gains`
// null: none); `black` is the black's level under the white's light.
std::pair<int, int> code_cells(const std::vector<picture<3>>& pictures, int first, int bits, std::size_t p, int row,
                               const detail::pair_light* gains, float white, float black, float margin,
                               float level_margin) {
  const float threshold = 0.7f * white + 0.3f * black;
  int gray = 0;
  int undecided = 0;
  for (int b = 0; b < bits; ++b) {
    const float gain = gains == nullptr || gains[b].picture_gain.empty()
                           ? 1.0f
                           : gains[b].picture_gain[static_cast<std::size_t>(row)];
    const float v = intensity(pictures[static_cast<std::size_t>(first + b)].data() + 3 * p) * gain;
    const bool whole = std::abs(v - white) <= level_margin || std::abs(v - black) <= level_margin;
    if (std::abs(v - threshold) <= margin && !whole)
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

// The cells of every pixel along one axis that its code pictures allow:
// the least and the greatest.
struct axis_cells {
  std::vector<std::int32_t> low;
  std::vector<std::int32_t> high;
  // The way the cells grow across the picture, a unit vector along its
  // rows and columns ((0, 0) where no two decided neighbours differ), and
  // by how many cells a pixel.
  std::array<double, 2> growth{0.0, 0.0};
  double per_pixel = 0.0;
  // How many cells a pixel where the cells grow fastest: what a tenth of
  // the picture's blocks of pixels grow by at least (a view of several
  // surfaces, or at a slant, grows by more on some than on average).
  double most_per_pixel = 0.0;
};

// Blocks of this many pixels a side tell how fast the cells grow in one part of a view.
constexpr int growth_block = 16;

// The growth of the decided cells in each block: the mean change from one
// decided pixel to the next along its rows and along its columns (at most
// a cell apart), taken together; most_per_pixel the tenth's largest.
void set_fastest_growth(axis_cells& c, int width, int height) {
  std::vector<double> rates;
  const auto decided = [&](std::size_t p) { return c.low[p] == c.high[p]; };
  for (int by = 0; by < height; by += growth_block)
    for (int bx = 0; bx < width; bx += growth_block) {
      std::array<double, 2> sum{0.0, 0.0};
      std::array<double, 2> pairs{0.0, 0.0};
      for (int y = by; y < std::min(height, by + growth_block); ++y)
        for (int x = bx; x < std::min(width, bx + growth_block); ++x) {
          const std::size_t p = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
          if (!decided(p)) continue;
          const std::size_t right = p + 1;
          const std::size_t down = p + static_cast<std::size_t>(width);
          if (x + 1 < width && decided(right) && std::abs(c.low[right] - c.low[p]) <= 1) {
            sum[0] += std::abs(c.low[right] - c.low[p]);
            ++pairs[0];
          }
          if (y + 1 < height && decided(down) && std::abs(c.low[down] - c.low[p]) <= 1) {
            sum[1] += std::abs(c.low[down] - c.low[p]);
            ++pairs[1];
          }
        }
      // A block that holds few decided pairs tells nothing.
      if (pairs[0] < growth_block || pairs[1] < growth_block) continue;
      rates.push_back(std::hypot(sum[0] / pairs[0], sum[1] / pairs[1]));
    }
  c.most_per_pixel = c.per_pixel;
  if (rates.empty()) return;
  const auto tenth = rates.begin() + static_cast<std::ptrdiff_t>(0.9 * static_cast<double>(rates.size() - 1));
  std::nth_element(rates.begin(), tenth, rates.end());
  c.most_per_pixel = std::max(c.per_pixel, *tenth);
}

// How the decided cells grow across the picture: the mean change from one
// pixel to the next along its rows and along its columns, over neighbours
// at most a cell apart (a view changes the cells about evenly across so
// small a part of it as a window, and the edges of few cells bend much).
void set_cell_growth(axis_cells& c, int width, int height) {
  std::array<double, 2> sum{0.0, 0.0};
  std::array<double, 2> pairs{0.0, 0.0};
  const auto decided = [&](std::size_t p) { return c.low[p] == c.high[p]; };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t p = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
      if (!decided(p)) continue;
      const std::size_t right = p + 1;
      const std::size_t down = p + static_cast<std::size_t>(width);
      if (x + 1 < width && decided(right) && std::abs(c.low[right] - c.low[p]) <= 1) {
        sum[0] += c.low[right] - c.low[p];
        ++pairs[0];
      }
      if (y + 1 < height && decided(down) && std::abs(c.low[down] - c.low[p]) <= 1) {
        sum[1] += c.low[down] - c.low[p];
        ++pairs[1];
      }
    }
  const std::array<double, 2> mean{pairs[0] > 0 ? sum[0] / pairs[0] : 0.0, pairs[1] > 0 ? sum[1] / pairs[1] : 0.0};
  c.per_pixel = std::hypot(mean[0], mean[1]);
  c.growth = c.per_pixel > 0.0 ? std::array<double, 2>{mean[0] / c.per_pixel, mean[1] / c.per_pixel}
                               : std::array<double, 2>{0.0, 0.0};
}

// The position of pixel (x, y) along one axis, in cells, from its cell (its
// code pictures decided) and the slide fraction; false where the pictures
// do not tell which cell. A fraction within a quarter of a cell of its edge
// puts the pixel by the edge that slide 0 lights, just after one cell's
// start or just before the next's: the cells of the window of `radius`
// around the pixel tell which. Just after an edge (fraction up to 1/4),
// more pixels of the next cell than of the one before put the pixel just
// past its own cell's end, more of the one before just past its start;
// just before one (3/4 and up) the same way round. Only pixels whose code
// pictures decide their cell count, and a side shows where at least three
// do. Where neither side shows, the pixel's own cell holds where its
// fraction puts it 2 pixels or more from the edge (the code pictures read a
// pixel into the cell beyond an edge only within its blur of it), or where
// at least three decided pixels of the window lie 1.5 pixels or more on
// the side where that cell would lie (ahead of the pixel as the cells grow
// just after an edge, behind it just before one) and read its own cell
// too: had the code pictures read the pixel into the wrong cell, those
// would read the right one. Elsewhere (the window cut there by the
// picture's edge, or its pixels there undecided) the edge may lie beyond
// what the window sees.
bool position_in_cells(const axis_cells& cells_of, int width, int height, int x, int y, float fraction, int radius,
                       double* cells) {
  const auto at = [&](int qx, int qy) {
    return static_cast<std::size_t>(qy) * static_cast<std::size_t>(width) + static_cast<std::size_t>(qx);
  };
  const int own = cells_of.low[at(x, y)];
  if (fraction > 0.25f && fraction < 0.75f) {
    *cells = own + static_cast<double>(fraction);
    return true;
  }
  const double sense = fraction <= 0.25f ? 1.0 : -1.0;
  // A picture that shows no change of cell lies within one.
  const double from_edge = cells_of.per_pixel > 0.0
                               ? (fraction <= 0.25f ? fraction : 1.0f - fraction) / cells_of.per_pixel
                               : std::numeric_limits<double>::infinity();
  int before = 0;
  int after = 0;
  int own_on_the_side = 0;
  for (int qy = std::max(0, y - radius); qy <= std::min(height - 1, y + radius); ++qy)
    for (int qx = std::max(0, x - radius); qx <= std::min(width - 1, x + radius); ++qx) {
      const std::size_t q = at(qx, qy);
      if (cells_of.low[q] != cells_of.high[q]) continue;
      if (cells_of.low[q] == own - 1) ++before;
      if (cells_of.low[q] == own + 1) ++after;
      const double ahead = sense * ((qx - x) * cells_of.growth[0] + (qy - y) * cells_of.growth[1]);
      if (cells_of.low[q] == own && ahead >= 1.5) ++own_on_the_side;
    }
  constexpr int shows = 3;
  const bool next_shows = after >= shows && after > before;
  const bool previous_shows = before >= shows && before > after;
  if (!next_shows && !previous_shows) {
    if ((from_edge < 2.0 && own_on_the_side < shows) || (before >= shows && before == after)) return false;
    *cells = own + static_cast<double>(fraction);
    return true;
  }
  if (fraction <= 0.25f)
    *cells = (next_shows ? own + 1 : own) + static_cast<double>(fraction);
  else
    *cells = (previous_shows ? own - 1 : own) + static_cast<double>(fraction);
  return true;
}

// Whether each kept pixel's place agrees with its kept neighbours' (the 5 x
// 5 pixels around it). A place more than half a cell from the median of
// theirs holds a wrong cell (over so few pixels the places change by much
// less than a cell); a pixel with fewer than three kept neighbours has too
// few to agree with. Across so few pixels a view also changes the place
// evenly, so the middle of two opposite neighbours' places is the pixel's,
// to well within the decode's bound: where at least two pairs of opposite
// neighbours are both kept, more than half of them must put their middle
// within `bound` output pixels of the pixel's place on both axes.
std::vector<unsigned char> agreeing(const decoded_image& refined, const std::vector<unsigned char>& kept,
                                    const std::array<double, 2>& extent, const std::array<double, 2>& cell,
                                    double bound) {
  const int width = refined.width;
  const int height = refined.height;
  std::vector<unsigned char> out(kept.size(), 0);
  static constexpr std::array<std::array<int, 2>, 12> pairs{{{1, 0}, {2, 0}, {-2, 1}, {-1, 1}, {0, 1}, {1, 1},
                                                               {2, 1}, {-2, 2}, {-1, 2}, {0, 2}, {1, 2}, {2, 2}}};
  const auto index = [&](int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
  };
  std::vector<float> around;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t p = index(x, y);
      if (kept[p] == 0) continue;
      bool near = true;
      for (std::size_t axis = 0; axis < 2 && near; ++axis) {
        around.clear();
        for (int qy = std::max(0, y - 2); qy <= std::min(height - 1, y + 2); ++qy)
          for (int qx = std::max(0, x - 2); qx <= std::min(width - 1, x + 2); ++qx)
            if (kept[index(qx, qy)] != 0) around.push_back(refined.data[3 * index(qx, qy) + axis]);
        // The pixel and at least three neighbours.
        if (around.size() < 4) {
          near = false;
          break;
        }
        std::nth_element(around.begin(), around.begin() + static_cast<std::ptrdiff_t>(around.size() / 2), around.end());
        near = std::abs(refined.data[3 * p + axis] - around[around.size() / 2]) * extent[axis] <= 0.5 * cell[axis];
      }
      if (!near) continue;
      int both = 0;
      int agree = 0;
      for (const auto& [dx, dy] : pairs) {
        const int ax = x + dx, ay = y + dy, bx = x - dx, by = y - dy;
        if (ax < 0 || ay < 0 || bx < 0 || by < 0 || ax >= width || ay >= height || bx >= width || by >= height) continue;
        const std::size_t a = index(ax, ay);
        const std::size_t b = index(bx, by);
        if (kept[a] == 0 || kept[b] == 0) continue;
        ++both;
        bool close = true;
        for (std::size_t axis = 0; axis < 2; ++axis) {
          const double middle = 0.5 * (static_cast<double>(refined.data[3 * a + axis]) + refined.data[3 * b + axis]);
          close = close && std::abs(refined.data[3 * p + axis] - middle) * extent[axis] <= bound;
        }
        if (close) ++agree;
      }
      out[p] = both < 2 || 2 * agree > both ? 1 : 0;
    }
  return out;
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
  decoded_image decoded = decode_structured_light({parameters.light_separation}, pictures, code);
  if (decoded.empty() || code.resolution_ <= 0) return {};
  const int width = decoded.width;
  const int height = decoded.height;
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);

  const int radius = detail::slide_window_radius(parameters.window, detail::cell_half_width(decoded), slides);
  const picture<3>& white = pictures[static_cast<std::size_t>(code.get_total_frame_count())];
  const picture<3>& dark = pictures[static_cast<std::size_t>(code.get_total_frame_count()) + 1];
  // The pictures' noise (that of one picture, code_pictures_noise): a code
  // picture differs from its threshold, 70 % of the way from black to white,
  // by it times 1.26; four deviations of that the camera tells from noise.
  const double noise = detail::code_pictures_noise(pictures, code);
  // Each picture's light against the white's: the black's, then the x
  // bits', then the y bits' (one a decode value), and the slides'.
  const std::vector<detail::pair_light> light = detail::code_pictures_light(pictures, code, noise);
  const bool lit_bits = light.size() >= static_cast<std::size_t>(2 + 2 * bits);
  const std::vector<float> no_gain;
  const std::vector<float>& black_gain = lit_bits ? light[1].picture_gain : no_gain;
  const std::vector<std::vector<float>> slide_gains = detail::slide_pictures_light(pictures, code, noise, black_gain);
  const auto black_level = [&](std::size_t p) {
    const float level = intensity(dark.data() + 3 * p);
    return black_gain.empty() ? level : level * black_gain[p / static_cast<std::size_t>(width)];
  };
  std::vector<std::uint8_t> black(pixels);
  for (std::size_t p = 0; p < pixels; ++p)
    black[p] = black_gain.empty()
                   ? static_cast<std::uint8_t>(detail::integer_intensity(dark.data() + 3 * p))
                   : static_cast<std::uint8_t>(std::min(255.0f, std::floor(black_level(p))));
  const auto bit_margin = static_cast<float>(std::max(4.0 * 1.26 * noise, 1.0));
  // Two pictures' difference: four deviations of it.
  const auto level_margin = static_cast<float>(std::max(4.0 * std::sqrt(2.0) * noise, 1.0));
  // The bound is 2 of the output's pixels, the ones the code is drawn over:
  // a cell is (extent / resolution_) of them along its axis, a slide that
  // over the slides. A fraction the slides tell to within 2 output pixels
  // (in slides) is kept.
  const double extent_x = parameters.output_width > 0 ? parameters.output_width : std::max(1, code.total_resolution_);
  const double extent_y = parameters.output_height > 0 ? parameters.output_height : std::max(1, code.total_resolution_);
  constexpr double bound = 2.0;
  const std::array<double, 2> cell{extent_x / code.resolution_, extent_y / code.resolution_};
  const std::array<double, 2> told{slides > 0 ? bound * slides / cell[0] : 0.0, slides > 0 ? bound * slides / cell[1] : 0.0};
  const int along = 8 * radius;
  detail::slide_score_band band(pictures, black, &slide_gains);
  // Where light clipped at full scale lies in the slides' windows.
  const std::vector<unsigned char> clipped = clipped_near(white, dark, bit_margin, radius, along);
  // The cells each valid pixel's code pictures allow, along x and y.
  std::array<axis_cells, 2> code_of;
  for (int axis = 0; axis < 2; ++axis) {
    axis_cells& c = code_of[static_cast<std::size_t>(axis)];
    c.low.assign(pixels, -1);
    c.high.assign(pixels, -2);
    for (std::size_t p = 0; p < pixels; ++p) {
      if (decoded.data[3 * p + 2] != 0) continue;
      const auto [low, high] =
          code_cells(pictures, axis == 0 ? 0 : per_axis, bits, p, static_cast<int>(p / static_cast<std::size_t>(width)),
                     lit_bits ? light.data() + 2 + axis * bits : nullptr, intensity(white.data() + 3 * p),
                     black_level(p), bit_margin, level_margin);
      c.low[p] = low;
      c.high[p] = high;
    }
    set_cell_growth(c, width, height);
    set_fastest_growth(c, width, height);
  }
  // A window across the slides' lines that spans most of a cell holds the
  // lines of every slide alike, and its peak tells nothing: on a camera
  // that coarse (a cell of few pixels, where the cells grow fastest) each
  // axis's window narrows, down to the pixel itself.
  const auto across_lines = [&](const axis_cells& c) {
    int r = radius;
    while (r > 0 && (2 * r + 1) * c.most_per_pixel > widest_window_cells) --r;
    return r;
  };
  const std::vector<slide_fraction> x_slides =
      axis_fractions(decoded, clipped, band, bits, slides, across_lines(code_of[0]), along, true, noise, told[0]);
  const std::vector<slide_fraction> y_slides = axis_fractions(decoded, clipped, band, per_axis + bits, slides,
                                                              across_lines(code_of[1]), along, false, noise, told[1]);

  const auto resolution = static_cast<float>(code.resolution_);
  const int edge_radius = std::max(radius, 2);
  // The place of a pixel along one axis, in cells, or false where the
  // camera cannot tell it within the bound: the slides do not tell the
  // fraction within it (a cell of at most twice the bound gives its middle,
  // which lies that near all of it), or the code pictures it cannot decide
  // leave more than two cells side by side open, or two whose edge the
  // slides do not put the pixel by, or the cells around it do not tell
  // which edge it lies by.
  const auto place = [&](int axis, int x, int y, std::size_t p, double* cells) {
    const slide_fraction& f = (axis == 0 ? x_slides : y_slides)[p];
    float fraction = f.fraction;
    if (!(f.uncertainty <= told[static_cast<std::size_t>(axis)])) {
      if (cell[static_cast<std::size_t>(axis)] > 2.0 * bound) return false;
      fraction = 0.5f;
    }
    const axis_cells& c = code_of[static_cast<std::size_t>(axis)];
    const int low = c.low[p];
    const int high = c.high[p];
    if (low == high) return position_in_cells(c, width, height, x, y, fraction, edge_radius, cells);
    if (high - low != 1) return false;
    if (fraction >= 0.75f)
      *cells = low + static_cast<double>(fraction);
    else if (fraction <= 0.25f)
      *cells = high + static_cast<double>(fraction);
    else
      return false;
    return true;
  };
  // The refined places take the plain decode's in place (one picture's
  // size less held at once): a pixel's plain place is read only before its
  // own refined one is written, and a valid pixel not kept is left out below.
  decoded_image refined = std::move(decoded);
  std::vector<unsigned char> kept(pixels, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t p = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
      if (refined.data[3 * p + 2] != 0) continue;
      double cx = 0.0;
      double cy = 0.0;
      if (!place(0, x, y, p, &cx) || !place(1, x, y, p, &cy)) continue;
      kept[p] = 1;
      refined.data[3 * p] = static_cast<float>(cx / resolution);
      refined.data[3 * p + 1] = static_cast<float>(cy / resolution);
    }
  // A pixel agrees only with neighbours that agree themselves: those a
  // pass leaves out no longer count for the pixels around them (by a fold
  // or a shadow's edge a few wrong places may back each other up), until
  // no pass leaves out more (a few passes: each undoes only what the one
  // before left out).
  std::vector<unsigned char> agrees = agreeing(refined, kept, {extent_x, extent_y}, cell, bound);
  for (int pass = 1; pass < agreement_passes && agrees != kept; ++pass) {
    kept = agrees;
    agrees = agreeing(refined, kept, {extent_x, extent_y}, cell, bound);
  }
  for (std::size_t p = 0; p < agrees.size(); ++p) {
    if (agrees[p] != 0) continue;
    refined.data[3 * p] = -0.5f / resolution;
    refined.data[3 * p + 1] = -0.5f / resolution;
    refined.data[3 * p + 2] = 1.0f;
  }
  detail::leave_out_partly_lit(refined, white, dark, static_cast<float>(-0.5 / resolution));
  return refined;
}

}  // namespace oxel::calibration
