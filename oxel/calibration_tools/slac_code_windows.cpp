#include "oxel/calibration_tools/slac_code_windows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace oxel::calibration {

namespace {

using window_vector2 = math::vector<2, double>;

// One pixel of a decoded image is the least a decoded position is trusted to.
constexpr double least_window_tolerance = 1.0 / 1024.0;
constexpr double tolerance_in_deviations = 4.0;
// A normal deviation from the median of absolute deviations.
constexpr double deviations_per_median_deviation = 1.4826;
// The plane's start may miss by a code cell across the window: the first
// least-squares fit takes the pixels within this many tolerances of it.
constexpr double start_tolerances = 3.0;
// The spread of a window's positions about its plane (in deviations, as
// the tolerance's) is at most this share of the tolerance: twice the
// decode's usual spread.
constexpr double spread_share_of_tolerance = 2.0 / tolerance_in_deviations;
// Of a window's decoded pixels at least this share lie on its surface.
constexpr double agreeing_share = 0.75;
// A plane along each axis needs a few pixels more than its three terms.
constexpr int fewest_fit_pixels = 6;
// The most windows or pixels one image is sampled at.
constexpr double most_code_samples = 10000.0;
// The windows the decode's spread is told from, at most (its median
// hardly moves with more).
constexpr std::size_t most_spread_windows = 1000;
// The decoded pixels the footprint is measured around, at most.
constexpr std::size_t most_footprint_centres = 400;
// The footprint's windows, smallest first: the larger for sparser decodes.
constexpr std::array<int, 2> footprint_windows{3, 7};
// Enough windows to take the footprint's median from.
constexpr std::size_t enough_footprint_fits = 3;

struct window_pixel {
  int dx = 0;
  int dy = 0;
  std::array<double, 2> code{};
};

// value = at + along_x dx + along_y dy, one per axis of the code.
struct code_plane {
  double at = 0.0;
  double along_x = 0.0;
  double along_y = 0.0;
  double residual(const window_pixel& p, int axis) const {
    return p.code[static_cast<std::size_t>(axis)] - (at + along_x * p.dx + along_y * p.dy);
  }
};
using code_planes = std::array<code_plane, 2>;

// The middle value (the upper one of an even count); the values are reordered.
double middle_value(std::vector<double>& values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The decoded pixels of the window, the image's border left out.
void gather_window(const decoded_image& image, int cx, int cy, int window, const window_vector2& scale,
                   std::vector<window_pixel>& pixels) {
  pixels.clear();
  for (int dy = -window; dy <= window; ++dy) {
    const int y = cy + dy;
    if (y < 1 || y >= image.height - 1) continue;
    for (int dx = -window; dx <= window; ++dx) {
      const int x = cx + dx;
      if (x < 1 || x >= image.width - 1 || image.get_invalid(x, y) != 0.0f) continue;
      pixels.push_back({dx, dy, {image.get_x(x, y) * scale[0], image.get_y(x, y) * scale[1]}});
    }
  }
}

// A start for the planes that one misread pixel or a part of the window on
// another surface cannot pull away: each slope the median of the slopes
// between decoded pixels some way apart along a row (a column), over a
// baseline long enough that the code's cells hardly show in it, and the
// value at the centre the median of what those slopes leave.
bool start_planes(const std::vector<window_pixel>& pixels, int window, code_planes& planes) {
  const int side = 2 * window + 1;
  std::vector<int> at(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), -1);
  const auto cell = [&](int dx, int dy) {
    return static_cast<std::size_t>(dy + window) * static_cast<std::size_t>(side) +
           static_cast<std::size_t>(dx + window);
  };
  for (std::size_t i = 0; i < pixels.size(); ++i) at[cell(pixels[i].dx, pixels[i].dy)] = static_cast<int>(i);
  const int baseline = std::max(1, (window + 1) / 2);
  std::array<std::vector<double>, 2> along_x;
  std::array<std::vector<double>, 2> along_y;
  for (const window_pixel& p : pixels) {
    // The first decoded pixel at least a baseline on, else the farthest nearer one.
    for (const bool rows : {true, false}) {
      const int from = rows ? p.dx : p.dy;
      int partner = -1;
      int offset = 0;
      for (int o = baseline; partner < 0 && from + o <= window; ++o)
        if (const int j = rows ? at[cell(p.dx + o, p.dy)] : at[cell(p.dx, p.dy + o)]; j >= 0) {
          partner = j;
          offset = o;
        }
      for (int o = baseline - 1; partner < 0 && o >= 1; --o)
        if (from + o <= window)
          if (const int j = rows ? at[cell(p.dx + o, p.dy)] : at[cell(p.dx, p.dy + o)]; j >= 0) {
            partner = j;
            offset = o;
          }
      if (partner < 0) continue;
      for (std::size_t axis = 0; axis < 2; ++axis) {
        const double slope = (pixels[static_cast<std::size_t>(partner)].code[axis] - p.code[axis]) / offset;
        (rows ? along_x : along_y)[axis].push_back(slope);
      }
    }
  }
  if (along_x[0].empty() || along_y[0].empty()) return false;
  std::vector<double> rest;
  for (std::size_t axis = 0; axis < 2; ++axis) {
    code_plane& plane = planes[axis];
    plane.along_x = middle_value(along_x[axis]);
    plane.along_y = middle_value(along_y[axis]);
    plane.at = 0.0;
    rest.clear();
    for (const window_pixel& p : pixels) rest.push_back(plane.residual(p, static_cast<int>(axis)));
    plane.at = middle_value(rest);
  }
  return true;
}

// Least squares over the pixels whose residuals from `from` are within
// `tolerance` on both axes; false when they do not span the window's plane.
// `kept` marks them and counts them.
bool fit_planes(const std::vector<window_pixel>& pixels, const code_planes& from, double tolerance,
                std::vector<unsigned char>& kept, int& count, code_planes& planes) {
  kept.assign(pixels.size(), 0);
  count = 0;
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
  std::array<double, 2> sv{}, sxv{}, syv{};
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const window_pixel& p = pixels[i];
    if (std::abs(from[0].residual(p, 0)) > tolerance || std::abs(from[1].residual(p, 1)) > tolerance) continue;
    kept[i] = 1;
    ++count;
    const double x = p.dx;
    const double y = p.dy;
    n += 1.0;
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
    syy += y * y;
    for (std::size_t axis = 0; axis < 2; ++axis) {
      sv[axis] += p.code[axis];
      sxv[axis] += x * p.code[axis];
      syv[axis] += y * p.code[axis];
    }
  }
  // The normal equations by Cramer's rule: on whole pixel offsets their
  // determinant is a sum of squared integers, at least 1 unless the pixels
  // lie on one line.
  const double det = n * (sxx * syy - sxy * sxy) - sx * (sx * syy - sxy * sy) + sy * (sx * sxy - sxx * sy);
  if (!(det >= 0.5)) return false;
  for (std::size_t axis = 0; axis < 2; ++axis) {
    const double v = sv[axis], xv = sxv[axis], yv = syv[axis];
    code_plane& plane = planes[axis];
    plane.at = (v * (sxx * syy - sxy * sxy) - sx * (xv * syy - sxy * yv) + sy * (xv * sxy - sxx * yv)) / det;
    plane.along_x = (n * (xv * syy - sxy * yv) - v * (sx * syy - sxy * sy) + sy * (sx * yv - xv * sy)) / det;
    plane.along_y = (n * (sxx * yv - xv * sxy) - sx * (sx * yv - xv * sy) + v * (sx * sxy - sxx * sy)) / det;
  }
  return true;
}

// The value at the window's centre of a quadratic in the pixel offsets over
// the pixels `kept` marks, along one axis of the code: a surface at a slant,
// seen in perspective, curves the code across a window, and a plane fitted
// to it misses the centre by half that curvature times the offsets' mean
// square, the same way in every window of the surface. `plane_value` where
// the pixels leave the quadratic open.
double quadratic_at_centre(const std::vector<window_pixel>& pixels, const std::vector<unsigned char>& kept,
                           std::size_t axis, double plane_value) {
  constexpr int terms = 6;
  double a[terms][terms + 1] = {};
  int count = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (kept[i] == 0) continue;
    ++count;
    const double x = pixels[i].dx;
    const double y = pixels[i].dy;
    const double basis[terms] = {1.0, x, y, x * x, x * y, y * y};
    for (int r = 0; r < terms; ++r) {
      for (int c = 0; c < terms; ++c) a[r][c] += basis[r] * basis[c];
      a[r][terms] += basis[r] * pixels[i].code[axis];
    }
  }
  if (count < 2 * terms) return plane_value;
  // Gaussian elimination with partial pivoting; a pivot this small against
  // the count means the offsets do not span the quadratic.
  for (int c = 0; c < terms; ++c) {
    int pivot = c;
    for (int r = c + 1; r < terms; ++r)
      if (std::abs(a[r][c]) > std::abs(a[pivot][c])) pivot = r;
    if (!(std::abs(a[pivot][c]) > 1e-9 * count)) return plane_value;
    if (pivot != c)
      for (int k = 0; k <= terms; ++k) std::swap(a[c][k], a[pivot][k]);
    for (int r = c + 1; r < terms; ++r) {
      const double f = a[r][c] / a[c][c];
      for (int k = c; k <= terms; ++k) a[r][k] -= f * a[c][k];
    }
  }
  double solution[terms] = {};
  for (int r = terms - 1; r >= 0; --r) {
    double sum = a[r][terms];
    for (int k = r + 1; k < terms; ++k) sum -= a[r][k] * solution[k];
    solution[r] = sum / a[r][r];
  }
  return std::isfinite(solution[0]) ? solution[0] : plane_value;
}

// Decoded pixels in each of the four quarters about the centre, each
// quarter holding one of the four rays from it (so that a centre pixel on a
// surface's edge, with one side of it decoded, is never inside them).
bool around_the_centre(const std::vector<window_pixel>& pixels, const std::vector<unsigned char>& kept) {
  std::array<bool, 4> seen{};
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (kept[i] == 0) continue;
    const int x = pixels[i].dx;
    const int y = pixels[i].dy;
    if (x >= 0 && y > 0) seen[0] = true;
    if (x > 0 && y <= 0) seen[1] = true;
    if (x <= 0 && y < 0) seen[2] = true;
    if (x < 0 && y >= 0) seen[3] = true;
  }
  return seen[0] && seen[1] && seen[2] && seen[3];
}

int pixels_needed(int window, double share) {
  const double side = 2.0 * window + 1.0;
  return std::max(fewest_fit_pixels, static_cast<int>(std::ceil(share * side * side)));
}

int sample_step(const decoded_image& image, int least) {
  const double area = static_cast<double>(image.width) * static_cast<double>(image.height);
  return std::max(least, static_cast<int>(std::ceil(std::sqrt(area / most_code_samples))));
}

// The step of the windows' grid: a quarter of a window's side, sixteen
// times the pairs of windows side by side (their errors alike where they
// share pixels, which the solve's uncertainty counts), or more for at most
// some 10000 of them.
int window_step(const decoded_image& image, int window) {
  return sample_step(image, std::max(1, (window + 1) / 2));
}

// The window centres of the sample grid.
std::vector<std::array<int, 2>> window_centres(const decoded_image& image, int window) {
  std::vector<std::array<int, 2>> centres;
  const int step = window_step(image, window);
  for (int cy = window + 1; cy + window + 1 < image.height; cy += step)
    for (int cx = window + 1; cx + window + 1 < image.width; cx += step) centres.push_back({cx, cy});
  return centres;
}

// The spread (in deviations, from the median absolute residual) of the
// pixels `kept` marks about the planes, the larger of the two axes'.
double spread_about(const std::vector<window_pixel>& pixels, const std::vector<unsigned char>& kept,
                    const code_planes& planes) {
  std::vector<double> residuals;
  double spread = 0.0;
  for (int axis = 0; axis < 2; ++axis) {
    residuals.clear();
    for (std::size_t i = 0; i < pixels.size(); ++i)
      if (kept[i] != 0) residuals.push_back(std::abs(planes[static_cast<std::size_t>(axis)].residual(pixels[i], axis)));
    if (residuals.empty()) return 0.0;
    spread = std::max(spread, deviations_per_median_deviation * middle_value(residuals));
  }
  return spread;
}

// The tolerance from the decode's own spread about the planes of its
// windows with enough decoded pixels (the median over the windows: most lie
// on one surface). Each window's plane is fitted to the pixels near its
// robust start, by the start's own spread, so that the start's slopes,
// rounded by the code's cells, leave no spread of their own.
double spread_tolerance(const decoded_image& image, const std::vector<std::array<int, 2>>& centres, int window,
                        const window_vector2& scale, int needed) {
  std::vector<double> spreads;
  std::vector<window_pixel> pixels;
  std::vector<unsigned char> kept;
  code_planes start;
  code_planes planes;
  const std::size_t stride = std::max<std::size_t>(1, centres.size() / most_spread_windows);
  for (std::size_t i = 0; i < centres.size(); i += stride) {
    const std::array<int, 2>& c = centres[i];
    gather_window(image, c[0], c[1], window, scale, pixels);
    if (static_cast<int>(pixels.size()) < needed || !start_planes(pixels, window, start)) continue;
    kept.assign(pixels.size(), 1);
    const double near = std::max(least_window_tolerance,
                                 start_tolerances * tolerance_in_deviations * spread_about(pixels, kept, start));
    int count = 0;
    if (!fit_planes(pixels, start, near, kept, count, planes)) continue;
    spreads.push_back(spread_about(pixels, kept, planes));
  }
  if (spreads.empty()) return least_window_tolerance;
  return std::max(least_window_tolerance, tolerance_in_deviations * middle_value(spreads));
}

}  // namespace

double one_surface_tolerance(const decoded_image& image, int window, const window_vector2& scale) {
  if (image.empty() || window < 1) return least_window_tolerance;
  return spread_tolerance(image, window_centres(image, window), window, scale,
                          pixels_needed(window, own_window_share));
}

bool fit_code_window(const decoded_image& image, int cx, int cy, int window, const window_vector2& scale,
                     double tolerance, double share, bool around_centre, code_window_fit& fit) {
  if (window < 1) return false;
  std::vector<window_pixel> pixels;
  gather_window(image, cx, cy, window, scale, pixels);
  const int needed = pixels_needed(window, share);
  fit.decoded = static_cast<int>(pixels.size());
  fit.agreeing = 0;
  if (fit.decoded < needed) return false;
  code_planes start;
  if (!start_planes(pixels, window, start)) return false;
  std::vector<unsigned char> kept;
  int count = 0;
  code_planes first;
  if (!fit_planes(pixels, start, start_tolerances * tolerance, kept, count, first)) return false;
  code_planes planes;
  if (!fit_planes(pixels, first, tolerance, kept, count, planes)) return false;
  fit.agreeing = count;
  if (count < needed || count < agreeing_share * fit.decoded) return false;
  // A fold between two faces bends the positions less than the tolerance
  // but spreads them about the plane more than one face does.
  if (spread_about(pixels, kept, planes) > tolerance * spread_share_of_tolerance) return false;
  if (around_centre && !around_the_centre(pixels, kept)) return false;
  for (std::size_t axis = 0; axis < 2; ++axis) {
    fit.code[axis] = quadratic_at_centre(pixels, kept, axis, planes[axis].at);
    fit.d_code_d_camera[axis][0] = planes[axis].along_x;
    fit.d_code_d_camera[axis][1] = planes[axis].along_y;
  }
  return true;
}

std::vector<code_sample> sample_code_windows(const decoded_image& image, int window, const window_vector2& scale,
                                             double share) {
  std::vector<code_sample> samples;
  if (image.empty() || window < 1) return samples;
  const std::vector<std::array<int, 2>> centres = window_centres(image, window);
  const double tolerance = spread_tolerance(image, centres, window, scale, pixels_needed(window, share));
  code_window_fit fit;
  for (const auto& c : centres) {
    if (!fit_code_window(image, c[0], c[1], window, scale, tolerance, share, true, fit)) continue;
    samples.push_back({window_vector2{(c[0] + 0.5) / image.width, (c[1] + 0.5) / image.height}, fit.code});
  }
  return samples;
}

double code_window_overlap(const decoded_image& image, int window) {
  if (window < 1) return 1.0;
  const double side = 2.0 * window + 1.0;
  const double step = window_step(image, window);
  return std::max(1.0, side * side / (step * step));
}

std::vector<code_sample> sample_decoded_pixels(const decoded_image& image, const window_vector2& scale) {
  std::vector<code_sample> samples;
  if (image.empty()) return samples;
  const int step = sample_step(image, 1);
  for (int y0 = 1; y0 < image.height - 1; y0 += step) {
    for (int x0 = 1; x0 < image.width - 1; x0 += step) {
      const double mx = x0 + (step - 1) * 0.5;
      const double my = y0 + (step - 1) * 0.5;
      int bx = -1;
      int by = -1;
      double best = 0.0;
      for (int y = y0; y < std::min(y0 + step, image.height - 1); ++y)
        for (int x = x0; x < std::min(x0 + step, image.width - 1); ++x) {
          if (image.get_invalid(x, y) != 0.0f) continue;
          const double d = (x - mx) * (x - mx) + (y - my) * (y - my);
          if (bx < 0 || d < best) {
            bx = x;
            by = y;
            best = d;
          }
        }
      if (bx < 0) continue;
      samples.push_back({window_vector2{(bx + 0.5) / image.width, (by + 0.5) / image.height},
                         window_vector2{image.get_x(bx, by) * scale[0], image.get_y(bx, by) * scale[1]}});
    }
  }
  return samples;
}

int count_decoded_pixels(const decoded_image& image) {
  int count = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.get_invalid(x, y) == 0.0f) ++count;
  return count;
}

code_footprint measure_code_footprint(const decoded_image& image, const window_vector2& scale) {
  code_footprint footprint;
  if (image.empty()) return footprint;
  std::vector<std::array<int, 2>> decoded;
  for (int y = 1; y < image.height - 1; ++y)
    for (int x = 1; x < image.width - 1; ++x)
      if (image.get_invalid(x, y) == 0.0f) decoded.push_back({x, y});
  const std::size_t stride = std::max<std::size_t>(1, decoded.size() / most_footprint_centres);
  std::vector<std::array<int, 2>> centres;
  for (std::size_t i = 0; i < decoded.size(); i += stride) centres.push_back(decoded[i]);
  std::array<std::vector<double>, 2> spans;
  for (const int window : footprint_windows) {
    spans[0].clear();
    spans[1].clear();
    const double tolerance = spread_tolerance(image, centres, window, scale, fewest_fit_pixels);
    code_window_fit fit;
    for (const auto& c : centres) {
      if (!fit_code_window(image, c[0], c[1], window, scale, tolerance, 0.0, false, fit)) continue;
      for (std::size_t axis = 0; axis < 2; ++axis)
        spans[axis].push_back(std::abs(fit.d_code_d_camera[axis][0]) + std::abs(fit.d_code_d_camera[axis][1]));
    }
    if (spans[0].size() >= enough_footprint_fits) break;
  }
  if (spans[0].empty()) return footprint;
  footprint.measured = true;
  footprint.span = window_vector2{middle_value(spans[0]), middle_value(spans[1])};
  return footprint;
}

}  // namespace oxel::calibration
