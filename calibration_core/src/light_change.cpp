#include "oxel/calibration/light_change.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace oxel::calibration {

namespace {

constexpr int full_level = 765;

// Rows over which the gains are smoothed (the deviation of the weights): a
// rolling shutter's bands span tens of rows, the code's edges one or two.
constexpr double smoothing_rows = 2.0;

// A row tells its light from this many pixels at least.
constexpr std::size_t fewest_pixels = 8;

// A fit's passes: enough for the weights of a robust fit to settle.
constexpr int fit_passes = 3;

// A row's light is told by this many of its pixels at most, spread along
// it: they tell it as well as all of a wide camera's, at a fraction of the
// cost (the checks run between the frames of a run). The step between them
// is odd, so that stripes of a power of two pixels do not fall alike on
// every one.
constexpr int row_samples = 256;

int sample_step(int width) { return std::max(1, (width + row_samples - 1) / row_samples) | 1; }

// A row's pixels tell a gain of a pair's fit where they leave it this
// deviation at most (else the pull to 1 holds it).
constexpr double told_deviation = 0.03;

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
  // Whether the row's pixels tell the gain itself, not only through the
  // pull to 1 (a gain of pixels that are dark there): only such a gain
  // counts as the light's change.
  bool counts = true;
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
    bool above = false, below = false;
    for (int k = std::max(0, y - reach); k <= std::min(height - 1, y + reach); ++k) {
      const row_estimate& r = rows[static_cast<std::size_t>(k)];
      if (!r.told) continue;
      const double d = k - y;
      above = above || d < 0;
      below = below || d > 0;
      const double w = std::exp(-d * d / (2.0 * smoothing_rows * smoothing_rows));
      s0 += w;
      s1 += w * d;
      s2 += w * d * d;
      t0 += w * r.gain;
      t1 += w * d * r.gain;
    }
    if (s0 <= 0.0) continue;
    const double determinant = s0 * s2 - s1 * s1;
    // A line where told rows lie on both sides (a line drawn beyond them
    // runs off); else their mean.
    const bool line = above && below && s0 >= 1.5 && determinant > 1e-3 * s0 * s2;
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

// The light of the rows: with `smooth`, the smooth light of the told rows,
// where a told row far from it is the code's (a row of a stripe that
// changed alike) and the light is smoothed again without it; else each
// told row's own. Rows that told none take theirs from their neighbours.
light_change row_light(std::vector<row_estimate> rows, bool smooth) {
  light_change change;
  std::vector<float> gains = smooth_rows(rows, median_of_told(rows));
  if (smooth) {
    bool dropped = false;
    for (std::size_t y = 0; y < rows.size(); ++y) {
      row_estimate& r = rows[y];
      if (r.told && std::abs(r.gain - gains[y]) > 2.0 * r.spread) {
        r.told = false;
        dropped = true;
      }
    }
    if (dropped) gains = smooth_rows(rows, median_of_told(rows));
  } else {
    for (std::size_t y = 0; y < rows.size(); ++y)
      if (rows[y].told) gains[y] = static_cast<float>(rows[y].gain);
  }
  std::vector<double> deviations;
  change.row_tells.assign(rows.size(), 0);
  for (std::size_t y = 0; y < rows.size(); ++y) {
    if (!rows[y].told) continue;
    ++change.rows_told;
    if (!rows[y].counts) continue;
    change.row_tells[y] = 1;
    deviations.push_back(rows[y].deviation);
    change.largest_told = std::max(change.largest_told, std::abs(static_cast<double>(gains[y]) - 1.0));
  }
  if (change.rows_told == 0) return {};
  change.row_gain = std::move(gains);
  if (deviations.empty()) return change;
  std::nth_element(deviations.begin(), deviations.begin() + static_cast<std::ptrdiff_t>(deviations.size() / 2),
                   deviations.end());
  change.deviation = deviations[deviations.size() / 2];
  return change;
}

bool within(double gain, double largest_gain) { return gain * largest_gain >= 1.0 && gain <= largest_gain; }

// The weight of a Huber estimate for a pixel `e` off its fit: in full
// within `k`, else as if it lay there.
double huber_weight(double e, double k) { return std::abs(e) <= k ? 1.0 : k / std::abs(e); }

// The inverse of a 3 x 3 matrix (its adjugate over its determinant); false
// when it is singular.
bool invert_3(const std::array<std::array<double, 3>, 3>& m, std::array<std::array<double, 3>, 3>& inverse) {
  const auto at = [&](int r, int c) { return m[static_cast<std::size_t>(r % 3)][static_cast<std::size_t>(c % 3)]; };
  double scale = 0.0;
  for (const auto& row : m)
    for (const double e : row) scale = std::max(scale, std::abs(e));
  std::array<std::array<double, 3>, 3> cofactor{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      cofactor[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
          at(r + 1, c + 1) * at(r + 2, c + 2) - at(r + 1, c + 2) * at(r + 2, c + 1);
  const double determinant = m[0][0] * cofactor[0][0] + m[0][1] * cofactor[0][1] + m[0][2] * cofactor[0][2];
  if (!(std::abs(determinant) > 1e-12 * scale * scale * scale)) return false;
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t c = 0; c < 3; ++c) inverse[r][c] = cofactor[c][r] / determinant;
  return true;
}

}  // namespace

bool light_change::shows() const { return largest_told >= std::max(0.02, 4.0 * deviation); }

void limit_to_drift(light_change& light, double share) {
  if (light.row_gain.empty()) return;
  std::vector<float> gains = light.row_gain;
  std::nth_element(gains.begin(), gains.begin() + static_cast<std::ptrdiff_t>(gains.size() / 2), gains.end());
  const double median = gains[gains.size() / 2];
  const double limited = std::clamp(median, 1.0 / (1.0 + share), 1.0 + share);
  if (median == limited || median <= 0.0) return;
  light.largest_told = 0.0;
  for (std::size_t y = 0; y < light.row_gain.size(); ++y) {
    light.row_gain[y] = static_cast<float>(light.row_gain[y] * limited / median);
    if (light.row_tells[y] != 0)
      light.largest_told = std::max(light.largest_told, std::abs(static_cast<double>(light.row_gain[y]) - 1.0));
  }
}

bool pair_light_change::told() const {
  for (const light_change* l : {&first, &second, &second_before}) {
    std::size_t rows = 0;
    for (const std::uint8_t t : l->row_tells) rows += t;
    if (l->row_tells.empty() || 2 * rows < l->row_tells.size()) return false;
  }
  return true;
}

double pair_light_change::largest() const {
  // Each gain takes a picture to the light of the pair before's first: its
  // own light against that one's is the gain's inverse.
  double largest = 0.0;
  for (const light_change* l : {&first, &second, &second_before})
    for (std::size_t y = 0; y < l->row_gain.size(); ++y)
      if (l->row_tells[y] != 0) largest = std::max(largest, std::abs(1.0 / l->row_gain[y] - 1.0));
  for (std::size_t y = 0; y < first.row_gain.size() && y < second.row_gain.size(); ++y)
    if (first.row_tells[y] != 0 && second.row_tells[y] != 0)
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
  const auto step = static_cast<std::size_t>(sample_step(width));
  std::vector<row_estimate> rows(static_cast<std::size_t>(height));
  std::vector<std::array<double, 2>> pixels;  // a's level, b's
  for (int y = 0; y < height; ++y) {
    const std::size_t first = static_cast<std::size_t>(y) * width;
    pixels.clear();
    double before = 0.0, after = 0.0;
    for (std::size_t i = first; i < first + width; i += step) {
      const int u = level(a, i), v = level(b, i);
      if (u < floor || u == full_level || v == full_level) continue;
      pixels.push_back({static_cast<double>(u), static_cast<double>(v)});
      before += u;
      after += v;
    }
    if (pixels.size() < fewest_pixels) continue;
    double gain = after / before;
    // The pixels within `reach` of the gain, either way alike (the code
    // takes a pixel as far above grey as below), under a robust fit.
    std::size_t kept = 0;
    double kept_level = 0.0;
    for (int pass = 0; pass < fit_passes; ++pass) {
      double ab = 0.0, aa = 0.0;
      kept = 0;
      kept_level = 0.0;
      for (const auto& [u, v] : pixels) {
        const double e = v - gain * u;
        if (std::abs(e) > reach * gain * u) continue;
        const double w = huber_weight(e, 3.0 * noise);
        ab += w * u * v;
        aa += w * u * u;
        ++kept;
        kept_level += u;
      }
      if (kept < fewest_pixels || aa <= 0.0) break;
      gain = ab / aa;
    }
    if (kept < fewest_pixels || 4 * kept < pixels.size() || !within(gain, largest_gain)) continue;
    row_estimate& r = rows[static_cast<std::size_t>(y)];
    r.told = true;
    r.gain = gain;
    r.spread = 0.02 + 2.5 * noise / (kept_level / static_cast<double>(kept));
    r.deviation = noise / (kept_level / std::sqrt(static_cast<double>(kept)));
  }
  return row_light(std::move(rows), true);
}


pair_light_change fit_pair_light(const picture<3>& first, const picture<3>& second, const picture<3>& first_before,
                                 const picture<3>& second_before, double noise, const pair_view& view) {
  pair_light_change change;
  const int width = first.width();
  const int height = first.height();
  for (const picture<3>* p : {&second, &first_before, &second_before})
    if (width <= 0 || height <= 0 || p->width() != width || p->height() != height) return change;
  noise = std::max(noise, 1.0);
  // The deviation of a pixel's sum of four pictures (twice that of one,
  // which is that of the difference over the square root of two), and of
  // one picture.
  const double sum_noise = std::sqrt(2.0) * noise;
  const double picture_noise = noise / std::sqrt(2.0);
  using matrix = std::array<std::array<double, 3>, 3>;
  using vector = std::array<double, 3>;
  std::array<std::vector<row_estimate>, 3> rows;
  for (auto& r : rows) r.resize(static_cast<std::size_t>(height));
  const int step = sample_step(width);
  std::vector<vector> samples;  // first, second, second_before; first_before
  std::vector<double> targets;
  for (int y = 0; y < height; ++y) {
    const int from_y = y + view.shift_y;
    if (from_y < 0 || from_y >= height) continue;
    samples.clear();
    targets.clear();
    double level_sum = 0.0;
    for (int column = 0; column < width; column += step) {
      const int from_x = column + view.shift_x;
      if (from_x < 0 || from_x >= width) continue;
      const std::size_t at = static_cast<std::size_t>(y) * width + column;
      const std::size_t from = static_cast<std::size_t>(from_y) * width + from_x;
      const double a = level(first, view.shift_first ? from : at), b = level(second, at);
      const double p = level(first_before, from), q = level(second_before, from);
      if (a == full_level || b == full_level || p == full_level || q == full_level) continue;
      samples.push_back({a, b, -q});
      targets.push_back(p);
      level_sum += p + q;
    }
    if (samples.size() < fewest_pixels) continue;
    // first·x0 + second·x1 − second_before·x2 = first_before, robustly (the
    // light of the rows around is another's: bands). A pull to the same
    // light keeps what the row does not tell near 1: as much as a light
    // that seldom changes by a quarter weighs against the sums' noise, and
    // four times what each picture's own noise adds to its sums (else that
    // noise tells a split of two pictures alike there, dark or unresolved).
    const double pull = sum_noise * sum_noise / (0.25 * 0.25) +
                        4.0 * picture_noise * picture_noise * static_cast<double>(samples.size());
    vector x{1.0, 1.0, 1.0};
    matrix inverse{};
    bool solved = false;
    for (int pass = 0; pass < fit_passes; ++pass) {
      matrix m{};
      vector v{};
      for (std::size_t s = 0; s < samples.size(); ++s) {
        const vector& f = samples[s];
        const double e = f[0] * x[0] + f[1] * x[1] + f[2] * x[2] - targets[s];
        const double w = pass == 0 ? 1.0 : huber_weight(e, 3.0 * sum_noise);
        for (std::size_t i = 0; i < 3; ++i) {
          for (std::size_t j = 0; j < 3; ++j) m[i][j] += w * f[i] * f[j];
          v[i] += w * f[i] * targets[s];
        }
      }
      for (std::size_t i = 0; i < 3; ++i) {
        m[i][i] += pull;
        v[i] += pull;
      }
      solved = invert_3(m, inverse);
      if (!solved) break;
      for (std::size_t i = 0; i < 3; ++i) x[i] = inverse[i][0] * v[0] + inverse[i][1] * v[1] + inverse[i][2] * v[2];
    }
    if (!solved) continue;
    // A gain beyond the largest: the code's (or, where the row does not
    // tell it, the noise's).
    std::array<bool, 3> tells{};
    bool light = true;
    for (std::size_t i = 0; i < 3; ++i) {
      tells[i] = std::sqrt(inverse[i][i]) * sum_noise <= told_deviation;
      light = light && within(x[i], view.largest_gain);
    }
    if (!light) continue;
    const double mean_level = level_sum / (2.0 * static_cast<double>(samples.size()));
    for (std::size_t i = 0; i < 3; ++i) {
      row_estimate& r = rows[i][static_cast<std::size_t>(y)];
      r.told = true;
      r.gain = x[i];
      r.counts = tells[i];
      r.spread = 0.02 + 2.5 * noise / mean_level;
      r.deviation = noise / (mean_level * std::sqrt(static_cast<double>(samples.size())));
    }
  }
  // The sums hold no code: each row keeps its own light, or the light
  // smooth across the rows.
  change.first = row_light(std::move(rows[0]), view.smooth);
  change.second = row_light(std::move(rows[1]), view.smooth);
  change.second_before = row_light(std::move(rows[2]), view.smooth);
  return change;
}

}  // namespace oxel::calibration
