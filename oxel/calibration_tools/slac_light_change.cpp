#include "oxel/calibration_tools/slac_light_change.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace oxel::calibration {

namespace {

constexpr int full_level = 765;

// Rows over which the gains are smoothed (the deviation of the weights): a
// rolling shutter's bands span tens of rows, the code's edges one or two.
constexpr double smoothing_rows = 3.0;

// A row tells its light from this many pixels at least.
constexpr std::size_t fewest_pixels = 8;

// A fit's passes: enough for the weights of a robust fit to settle.
constexpr int fit_passes = 5;

int level(const picture<3>& p, std::size_t i) {
  const std::uint8_t* at = p.data() + i * 3;
  return at[0] + at[1] + at[2];
}

// One row's gain, where the row told it.
struct row_estimate {
  bool told = false;
  double gain = 1.0;
  // How far the row's gain may lie from the smooth light: its noise, and a
  // little for the light's own change along the row.
  double spread = 0.0;
  // The deviation of the gain the noise alone leaves.
  double deviation = 0.0;
};

// Smooths the told rows' gains with a local line under Gaussian weights:
// it follows bands tens of rows long and not the code's edges. A row far
// from any told row takes `fallback`.
std::vector<float> smooth_rows(const std::vector<row_estimate>& rows, double fallback) {
  const int height = static_cast<int>(rows.size());
  const int reach = static_cast<int>(std::ceil(3.0 * smoothing_rows));
  std::vector<float> gains(rows.size(), static_cast<float>(fallback));
  for (int y = 0; y < height; ++y) {
    double s0 = 0, s1 = 0, s2 = 0, t0 = 0, t1 = 0;
    for (int k = std::max(0, y - reach); k <= std::min(height - 1, y + reach); ++k) {
      const row_estimate& r = rows[static_cast<std::size_t>(k)];
      if (!r.told) continue;
      const double d = k - y;
      const double w = std::exp(-d * d / (2.0 * smoothing_rows * smoothing_rows));
      s0 += w;
      s1 += w * d;
      s2 += w * d * d;
      t0 += w * r.gain;
      t1 += w * d * r.gain;
    }
    if (s0 <= 0.0) continue;
    const double determinant = s0 * s2 - s1 * s1;
    // A line where told rows lie on both sides or enough of them on one;
    // else their mean.
    const bool line = s0 >= 1.5 && determinant > 1e-3 * s0 * s2;
    gains[static_cast<std::size_t>(y)] = static_cast<float>(line ? (s2 * t0 - s1 * t1) / determinant : t0 / s0);
  }
  return gains;
}

double median_of_told(const std::vector<row_estimate>& rows) {
  std::vector<double> told;
  for (const row_estimate& r : rows)
    if (r.told) told.push_back(r.gain);
  if (told.empty()) return 1.0;
  std::nth_element(told.begin(), told.begin() + static_cast<std::ptrdiff_t>(told.size() / 2), told.end());
  return told[told.size() / 2];
}

// The smooth light of the told rows; a told row far from it is the code's
// (a row of a stripe that changed alike): without it, again.
light_change smooth_light(std::vector<row_estimate> rows) {
  light_change change;
  std::vector<float> gains = smooth_rows(rows, median_of_told(rows));
  bool dropped = false;
  for (std::size_t y = 0; y < rows.size(); ++y) {
    row_estimate& r = rows[y];
    if (r.told && std::abs(r.gain - gains[y]) > 2.0 * r.spread) {
      r.told = false;
      dropped = true;
    }
  }
  if (dropped) gains = smooth_rows(rows, median_of_told(rows));
  std::vector<double> deviations;
  for (std::size_t y = 0; y < rows.size(); ++y) {
    if (!rows[y].told) continue;
    deviations.push_back(rows[y].deviation);
    change.largest_told = std::max(change.largest_told, std::abs(static_cast<double>(gains[y]) - 1.0));
  }
  change.rows_told = static_cast<int>(deviations.size());
  if (change.rows_told == 0) return change;
  std::nth_element(deviations.begin(), deviations.begin() + static_cast<std::ptrdiff_t>(deviations.size() / 2),
                   deviations.end());
  change.deviation = deviations[deviations.size() / 2];
  change.row_gain = std::move(gains);
  return change;
}

bool within(double gain, double largest_gain) { return gain * largest_gain >= 1.0 && gain <= largest_gain; }

// The weight of a Huber estimate for a pixel `e` off its fit: in full
// within `k`, else as if it lay there.
double huber_weight(double e, double k) { return std::abs(e) <= k ? 1.0 : k / std::abs(e); }

// Solves the 3 x 3 system m x = v (Cramer's rule); false when singular.
bool solve_3(const std::array<std::array<double, 3>, 3>& m, const std::array<double, 3>& v, std::array<double, 3>& x) {
  const auto det = [](const std::array<std::array<double, 3>, 3>& a) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  const double d = det(m);
  double scale = 0.0;
  for (const auto& row : m)
    for (const double e : row) scale = std::max(scale, std::abs(e));
  if (!(std::abs(d) > 1e-12 * scale * scale * scale)) return false;
  for (int k = 0; k < 3; ++k) {
    std::array<std::array<double, 3>, 3> c = m;
    for (int r = 0; r < 3; ++r) c[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] = v[static_cast<std::size_t>(r)];
    x[static_cast<std::size_t>(k)] = det(c) / d;
  }
  return true;
}

}  // namespace

bool light_change::shows() const { return largest_told >= std::max(0.02, 4.0 * deviation); }

double pair_light_change::largest() const {
  // Each gain takes a picture to the light of the pair before's first: its
  // own light against that one's is the gain's inverse.
  double largest = 0.0;
  for (const light_change* l : {&first, &second, &second_before})
    for (const float g : l->row_gain) largest = std::max(largest, std::abs(1.0 / g - 1.0));
  const std::size_t rows = std::min(first.row_gain.size(), second.row_gain.size());
  for (std::size_t y = 0; y < rows; ++y)
    largest = std::max(largest, std::abs(static_cast<double>(first.row_gain[y]) / second.row_gain[y] - 1.0));
  return largest;
}

light_change fit_light_change(const picture<3>& a, const picture<3>& b, double noise, double largest_gain) {
  const int width = b.width();
  const int height = b.height();
  if (width <= 0 || height <= 0 || a.width() != width || a.height() != height) return {};
  noise = std::max(noise, 1.0);
  // A pixel tells the light where it lies well above the noise, and
  // neither picture clipped it at full white.
  const double floor = std::max(10.0 * noise, 30.0);
  const double reach = largest_gain - 1.0;
  std::vector<row_estimate> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::size_t first = static_cast<std::size_t>(y) * width;
    const auto tells = [&](std::size_t i) {
      const int u = level(a, i);
      return u >= floor && u != full_level && level(b, i) != full_level;
    };
    std::size_t telling = 0;
    double before = 0.0, after = 0.0;
    for (std::size_t i = first; i < first + width; ++i) {
      if (!tells(i)) continue;
      ++telling;
      before += level(a, i);
      after += level(b, i);
    }
    if (telling < fewest_pixels) continue;
    double gain = after / before;
    // The pixels within `reach` of the gain, either way alike (the code
    // takes a pixel as far above grey as below), under a robust fit.
    std::size_t kept = 0;
    double kept_level = 0.0;
    for (int pass = 0; pass < fit_passes; ++pass) {
      double ab = 0.0, aa = 0.0;
      kept = 0;
      kept_level = 0.0;
      for (std::size_t i = first; i < first + width; ++i) {
        if (!tells(i)) continue;
        const double u = level(a, i);
        const double e = level(b, i) - gain * u;
        if (std::abs(e) > reach * gain * u) continue;
        const double w = huber_weight(e, 3.0 * noise);
        ab += w * u * level(b, i);
        aa += w * u * u;
        ++kept;
        kept_level += u;
      }
      if (kept < fewest_pixels || aa <= 0.0) break;
      gain = ab / aa;
    }
    if (kept < fewest_pixels || 4 * kept < telling || !within(gain, largest_gain)) continue;
    row_estimate& r = rows[static_cast<std::size_t>(y)];
    r.told = true;
    r.gain = gain;
    r.spread = 0.02 + 2.5 * noise / (kept_level / static_cast<double>(kept));
    r.deviation = noise / (kept_level / std::sqrt(static_cast<double>(kept)));
  }
  return smooth_light(std::move(rows));
}

pair_light_change fit_pair_light(const picture<3>& first, const picture<3>& second, const picture<3>& first_before,
                                 const picture<3>& second_before, double noise, const pair_view& view) {
  pair_light_change change;
  const int width = first.width();
  const int height = first.height();
  for (const picture<3>* p : {&second, &first_before, &second_before})
    if (width <= 0 || height <= 0 || p->width() != width || p->height() != height) return change;
  noise = std::max(noise, 1.0);
  // Four pictures add their noise: twice the deviation of one, which is
  // that of the difference over the square root of two.
  const double k = 3.0 * std::sqrt(2.0) * noise;
  std::array<std::vector<row_estimate>, 3> rows;
  for (auto& r : rows) r.resize(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const int from_y = y + view.shift_y;
    if (from_y < 0 || from_y >= height) continue;
    // The pixels of the row and where the pair before saw them.
    struct sample {
      double a, b, p, q;
    };
    std::vector<sample> samples;
    samples.reserve(static_cast<std::size_t>(width));
    double level_sum = 0.0;
    for (int x = 0; x < width; ++x) {
      const int from_x = x + view.shift_x;
      if (from_x < 0 || from_x >= width) continue;
      const std::size_t at = static_cast<std::size_t>(y) * width + x;
      const std::size_t from = static_cast<std::size_t>(from_y) * width + from_x;
      const sample s{static_cast<double>(level(first, view.shift_first ? from : at)),
                     static_cast<double>(level(second, at)), static_cast<double>(level(first_before, from)),
                     static_cast<double>(level(second_before, from))};
      if (s.a == full_level || s.b == full_level || s.p == full_level || s.q == full_level) continue;
      samples.push_back(s);
      level_sum += s.p + s.q;
    }
    if (samples.size() < fewest_pixels || level_sum <= 0.0) continue;
    // first·x0 + second·x1 − second_before·x2 = first_before, robustly; a
    // little pull to the same light keeps a row whose pictures are alike
    // (the code unresolved) from a split it cannot tell.
    std::array<double, 3> x{1.0, 1.0, 1.0};
    const double pull = 1e-3 * level_sum * level_sum / static_cast<double>(samples.size());
    bool solved = false;
    for (int pass = 0; pass < fit_passes; ++pass) {
      std::array<std::array<double, 3>, 3> m{};
      std::array<double, 3> v{};
      for (const sample& s : samples) {
        const std::array<double, 3> f{s.a, s.b, -s.q};
        const double e = f[0] * x[0] + f[1] * x[1] + f[2] * x[2] - s.p;
        const double w = pass == 0 ? 1.0 : huber_weight(e, k);
        for (std::size_t r = 0; r < 3; ++r) {
          for (std::size_t c = 0; c < 3; ++c) m[r][c] += w * f[r] * f[c];
          v[r] += w * f[r] * s.p;
        }
      }
      for (std::size_t r = 0; r < 3; ++r) {
        m[r][r] += pull;
        v[r] += pull;
      }
      solved = solve_3(m, v, x);
      if (!solved) break;
    }
    if (!solved || !within(x[0], view.largest_gain) || !within(x[1], view.largest_gain) ||
        !within(x[2], view.largest_gain))
      continue;
    const double mean_level = level_sum / (2.0 * static_cast<double>(samples.size()));
    for (std::size_t i = 0; i < 3; ++i) {
      row_estimate& r = rows[i][static_cast<std::size_t>(y)];
      r.told = true;
      r.gain = x[i];
      r.spread = 0.02 + 2.5 * noise / mean_level;
      r.deviation = noise / (mean_level * std::sqrt(static_cast<double>(samples.size())));
    }
  }
  change.first = smooth_light(std::move(rows[0]));
  change.second = smooth_light(std::move(rows[1]));
  change.second_before = smooth_light(std::move(rows[2]));
  return change;
}

}  // namespace oxel::calibration
