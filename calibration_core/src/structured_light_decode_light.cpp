#include "calibration_core/src/structured_light_decode_light.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "calibration_core/src/structured_light_decode_values.h"
#include "calibration_core/src/structured_light_pictures_internal.h"
#include "oxel/calibration/light_change.h"

namespace oxel::calibration::detail {

namespace {

// The fits look at a grid of the pictures' pixels, at most this many rows
// and columns picked evenly: a camera's light changes over tens of rows,
// and a row tells its pictures' gains from a few dozen of its pixels lit in
// one and dark in the other, so more would only cost time.
constexpr int fit_rows = 128;
constexpr int fit_columns = 64;

// A change of the light between a pair's pictures counts where it reaches
// this share, and four deviations of what the noise leaves in the ratio of
// their gains: below that the noise decides the pair as much.
constexpr double least_change = 0.02;
constexpr double noise_deviations = 4.0;

// A pair's change is taken out where its rows tell it in this share at
// least of the rows that tell any pair's (rows that see no projection tell
// none).
constexpr double told_share = 0.9;

// The pairs looked at first, to learn whether the light changed at all:
// along each axis, those of bits 1 and 2, whose stripes a camera that can
// decode resolves, so that the rows across them hold pixels lit and dark
// in each (bit 0's may be finer than it resolves, the coarser ones wider
// than its view).
constexpr int probe_bits[] = {1, 2};

// The lit level the margin counts on, and the change of the light: these
// shares of the pixels, and of the rows, lie below them.
constexpr double lit_share = 0.9;

struct pixel_grid {
  int step_x = 1, step_y = 1;
  int width = 0, height = 0;
  int column(int i) const { return i * step_x + step_x / 2; }
  int row(int j) const { return j * step_y + step_y / 2; }
};

pixel_grid grid_for(int width, int height) {
  pixel_grid g;
  g.step_x = std::max(1, (width + fit_columns - 1) / fit_columns);
  g.step_y = std::max(1, (height + fit_rows - 1) / fit_rows);
  g.width = std::max(0, (width - g.step_x / 2 + g.step_x - 1) / g.step_x);
  g.height = std::max(0, (height - g.step_y / 2 + g.step_y - 1) / g.step_y);
  return g;
}

// The grid's pixels of `p`.
picture<3> picked(const picture<3>& p, const pixel_grid& g) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height) * 3);
  std::uint8_t* out = bytes.data();
  for (int j = 0; j < g.height; ++j) {
    const std::uint8_t* row = p.data() + static_cast<std::size_t>(g.row(j)) * static_cast<std::size_t>(p.width()) * 3;
    for (int i = 0; i < g.width; ++i, out += 3) std::copy_n(row + static_cast<std::size_t>(g.column(i)) * 3, 3, out);
  }
  return {g.width, g.height, std::move(bytes)};
}

bool both_tell(const pair_light_change& fit, std::size_t row) {
  return row < fit.first.row_tells.size() && row < fit.second.row_tells.size() && fit.first.row_tells[row] != 0 &&
         fit.second.row_tells[row] != 0;
}

// The change of the light between a pair's two pictures, as a share: that
// which a tenth of the rows that tell both gains exceed (their largest holds
// the noise of a few pixels' fit, bands and drift fill many rows); 0 where
// fewer than half of the rows tell them, or where it does not count.
double light_change_share(const pair_light_change& fit) {
  std::vector<double> changes;
  for (std::size_t j = 0; j < fit.first.row_tells.size(); ++j)
    if (both_tell(fit, j))
      changes.push_back(std::abs(static_cast<double>(fit.second.gain(static_cast<int>(j))) /
                                     fit.first.gain(static_cast<int>(j)) -
                                 1.0));
  if (changes.empty() || 2 * changes.size() < fit.first.row_tells.size()) return 0.0;
  const auto at = changes.begin() + static_cast<std::ptrdiff_t>(lit_share * static_cast<double>(changes.size() - 1));
  std::nth_element(changes.begin(), at, changes.end());
  const double noise = std::sqrt(2.0) * std::max(fit.first.deviation, fit.second.deviation);
  return *at >= std::max(least_change, noise_deviations * noise) ? *at : 0.0;
}

// A grid row's gain for every row of the pictures, linear between the rows picked.
std::vector<float> every_row(const light_change& gains, const pixel_grid& g, int height) {
  std::vector<float> out(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const double t = (y - g.step_y / 2) / static_cast<double>(g.step_y);
    const int j0 = std::clamp(static_cast<int>(std::floor(t)), 0, g.height - 1);
    const int j1 = std::min(j0 + 1, g.height - 1);
    const double f = std::clamp(t - j0, 0.0, 1.0);
    out[static_cast<std::size_t>(y)] = static_cast<float>((1.0 - f) * gains.gain(j0) + f * gains.gain(j1));
  }
  return out;
}

// The level below which `lit_share` of the lit pixels of white + black lie, in levels of intensity.
double lit_level(const picture<3>& white, const picture<3>& black) {
  std::vector<int> sums;
  const std::size_t pixels = white.byte_count() / 3;
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* w = white.data() + i * 3;
    const std::uint8_t* b = black.data() + i * 3;
    const int lit = w[0] + w[1] + w[2];
    const int dark = b[0] + b[1] + b[2];
    if (lit > dark) sums.push_back(lit + dark);
  }
  if (sums.empty()) return 0.0;
  const auto at = sums.begin() + static_cast<std::ptrdiff_t>(lit_share * static_cast<double>(sums.size() - 1));
  std::nth_element(sums.begin(), at, sums.end());
  return *at / 3.0;
}

}  // namespace

std::vector<pair_light> inverse_pairs_light(const std::vector<picture<3>>& pictures,
                                            const structured_light::binary_code& code, double noise) {
  const int values = decode_value_count(code);
  std::vector<pair_light> light(static_cast<std::size_t>(std::max(values, 0)));
  if (code.pattern_mode_ != structured_light::binary_code::gray_inverted || values < 2) return light;
  const std::vector<int> slices = slice_pictures(code);
  const int white = code.get_total_frame_count();
  const picture<3>& lit = pictures[static_cast<std::size_t>(white)];
  const pixel_grid g = grid_for(lit.width(), lit.height());
  if (g.width < 1 || g.height < 1) return light;
  const picture<3> white_seen = picked(lit, g);
  const picture<3> black_seen = picked(pictures[static_cast<std::size_t>(white) + 1], g);
  // The light smooth across the rows: each row's own fit holds the noise
  // of its few pixels, which would come back into the difference.
  pair_view view;
  view.smooth = true;
  // The fits take the deviation of a difference of two pictures, in levels
  // of the three channels' sum.
  const double difference_noise = 3.0 * std::sqrt(2.0) * noise;
  std::vector<pair_light_change> fits(light.size());
  std::vector<bool> fitted(light.size(), false);
  double largest = 0.0;
  const auto fit = [&](std::size_t v) {
    const picture<3> seen = picked(pictures[static_cast<std::size_t>(slices[2 * v])], g);
    const picture<3> inverse_seen = picked(pictures[static_cast<std::size_t>(slices[2 * v + 1])], g);
    fits[v] = fit_pair_light(seen, inverse_seen, white_seen, black_seen, difference_noise, view);
    fitted[v] = true;
    largest = std::max(largest, light_change_share(fits[v]));
  };
  const std::size_t bits = light.size() / 2;
  for (std::size_t axis = 0; axis < 2; ++axis)
    for (const int b : probe_bits)
      if (static_cast<std::size_t>(b) < bits) fit(axis * bits + static_cast<std::size_t>(b));
  if (largest <= 0.0) return light;
  for (std::size_t v = 0; v < light.size(); ++v)
    if (!fitted[v]) fit(v);
  std::vector<bool> telling(static_cast<std::size_t>(g.height), false);
  for (const pair_light_change& f : fits)
    for (std::size_t j = 0; j < telling.size(); ++j) telling[j] = telling[j] || both_tell(f, j);
  const auto telling_rows = static_cast<double>(std::count(telling.begin(), telling.end(), true));
  const double margin = 0.5 * largest * lit_level(white_seen, black_seen);
  for (std::size_t v = 0; v < light.size(); ++v) {
    std::size_t told = 0;
    for (std::size_t j = 0; j < telling.size(); ++j) told += telling[j] && both_tell(fits[v], j) ? 1 : 0;
    if (telling_rows > 0 && static_cast<double>(told) >= told_share * telling_rows) {
      light[v].picture_gain = every_row(fits[v].first, g, lit.height());
      light[v].inverse_gain = every_row(fits[v].second, g, lit.height());
    } else {
      // Half the pixel's light in each picture (a pair alike in both), at
      // most changed by the largest change the others showed.
      light[v].margin = margin;
    }
  }
  return light;
}

namespace {

// A light change this large between a code picture and the white (a drift
// of each picture's own and bands in both) is still the light's: the
// pixels the fit holds are those the code clearly lit or left dark, so no
// code's change comes into it.
constexpr double largest_code_picture_gain = 2.0;

// The way from black to white beyond which a pixel is clearly lit, and
// below which clearly dark: first as the picture reads, where a change of
// its light and the white's may take a lit pixel two thirds of the way
// down, then with the light that first look found taken out.
constexpr double first_look_lit = 0.5;
constexpr double clearly_lit = 0.6;
constexpr double clearly_dark = 0.25;

// A row's own pixels tell its gain where this many of them tell any: the
// middle of theirs, which the few pixels of the code's edges the look
// took for lit or dark do not move.
constexpr std::size_t fewest_row_pixels = 8;
// The pixels of a row the code pictures' light is told from, at most.
constexpr int row_pixels = 256;

// Which of a picture's pixels tell its light: those the code clearly lit,
// those it clearly left dark, or both.
enum class telling { lit, dark, both };

// What each pixel of `shown` would read under the white's light: the
// white's level or the black's (`black` under the white's light), by what
// the code did there (its level taken by `gain`, per row, where there is
// one, beyond `lit_way` of the way from black to white, or below
// clearly_dark), for the pixels `which` asks for; nothing (0, below any
// level that tells) where it does not tell, or the white lacks contrast.
picture<3> expected_levels(const picture<3>& shown, const picture<3>& white, const picture<3>& black,
                           const std::vector<float>& gain, double lit_way, double noise, telling which) {
  const double least_contrast = std::max(3.0 * 4.0 * noise, 3.0 * 4.0);
  const auto width = static_cast<std::size_t>(shown.width());
  std::vector<std::uint8_t> expected(shown.byte_count(), 0);
  for (std::size_t i = 0; i < shown.byte_count() / 3; ++i) {
    const std::uint8_t* w = white.data() + i * 3;
    const std::uint8_t* b = black.data() + i * 3;
    const std::uint8_t* p = shown.data() + i * 3;
    const int lit = w[0] + w[1] + w[2];
    const int dark = b[0] + b[1] + b[2];
    if (lit - dark < least_contrast) continue;
    const double level = (p[0] + p[1] + p[2]) * (gain.empty() ? 1.0 : gain[i / width]);
    const double way = (level - dark) / (lit - dark);
    const std::uint8_t* from = way >= lit_way && which != telling::dark    ? w
                               : way <= clearly_dark && which != telling::lit ? b
                                                                            : nullptr;
    if (from != nullptr) std::copy_n(from, 3, expected.data() + i * 3);
  }
  return {shown.width(), shown.height(), std::move(expected)};
}

// Per row, the gain that takes a picture to the light of what it would
// read (expected_levels), whether the row's own pixels told it, and
// whether the picture's light changed at all.
struct row_gains {
  std::vector<float> gain;
  std::vector<std::uint8_t> told;
  bool shows = false;
};

// Whether a tenth of the rows change by 2 % at least (the smooth fit may
// hide bands of a few rows), and by four times `deviation`, what the noise
// leaves in a row's gain.
bool changes(const std::vector<float>& gain, double deviation = 0.0) {
  if (gain.empty()) return false;
  std::vector<float> change(gain.size());
  for (std::size_t y = 0; y < gain.size(); ++y) change[y] = std::abs(gain[y] - 1.0f);
  const auto tenth = change.begin() + static_cast<std::ptrdiff_t>(0.9 * static_cast<double>(change.size() - 1));
  std::nth_element(change.begin(), tenth, change.end());
  return *tenth >= std::max(least_change, noise_deviations * deviation);
}

// The gains that take `shown` to the light of `expected`. The smooth fit
// follows bands of tens of rows; a light that flickers faster puts bands
// of a few rows, which each row's own pixels tell, where enough of them do.
row_gains gains_to(const picture<3>& shown, const picture<3>& expected, double noise) {
  // The fit takes the deviation of a difference of two pictures, in levels
  // of the three channels' sum.
  const double difference_noise = 3.0 * std::sqrt(2.0) * noise;
  const light_change change = fit_light_change(expected, shown, difference_noise, largest_code_picture_gain);
  row_gains out;
  if (change.row_gain.empty()) return out;
  out.gain.resize(change.row_gain.size());
  out.told.assign(change.row_gain.size(), 0);
  const auto width = static_cast<std::size_t>(shown.width());
  const double floor = std::max(10.0 * difference_noise, 30.0);
  std::vector<float> ratios;
  std::vector<double> deviations;
  for (std::size_t y = 0; y < out.gain.size(); ++y) {
    ratios.clear();
    double level = 0.0;
    for (std::size_t i = y * width; i < (y + 1) * width; ++i) {
      const std::uint8_t* e = expected.data() + i * 3;
      const std::uint8_t* p = shown.data() + i * 3;
      const int reference = e[0] + e[1] + e[2];
      if (reference < floor) continue;
      ratios.push_back(static_cast<float>(p[0] + p[1] + p[2]) / static_cast<float>(reference));
      level += reference;
    }
    float own = change.row_gain[y];
    if (ratios.size() >= fewest_row_pixels) {
      const auto middle = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2);
      std::nth_element(ratios.begin(), middle, ratios.end());
      // The deviation the noise leaves in the middle of the row's ratios
      // (that of a median, 1.25 times a mean's): the row keeps the smooth
      // light where its own lies within three of them.
      const double n = static_cast<double>(ratios.size());
      const double deviation = 1.25 * difference_noise / (level / n) / std::sqrt(n);
      deviations.push_back(deviation);
      if (std::abs(*middle - own) > 3.0 * deviation * own)
        own = std::clamp(*middle, static_cast<float>(1.0 / largest_code_picture_gain),
                         static_cast<float>(largest_code_picture_gain));
      out.told[y] = 1;
    }
    out.gain[y] = 1.0f / own;
  }
  double deviation = 0.0;
  if (!deviations.empty()) {
    std::nth_element(deviations.begin(), deviations.begin() + static_cast<std::ptrdiff_t>(deviations.size() / 2),
                     deviations.end());
    deviation = deviations[deviations.size() / 2];
  }
  out.shows = changes(out.gain, deviation);
  return out;
}

// `p` with each row's levels times its gain (none where `gain` is empty).
picture<3> under_gain(const picture<3>& p, const std::vector<float>& gain) {
  std::vector<std::uint8_t> bytes(p.data(), p.data() + p.byte_count());
  if (!gain.empty()) {
    const auto row_bytes = static_cast<std::size_t>(p.width()) * 3;
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<std::uint8_t>(std::min(255L, std::lround(bytes[i] * gain[i / row_bytes])));
  }
  return {p.width(), p.height(), std::move(bytes)};
}

// The gain per row that takes the black picture to the white's light: a
// code picture's lit pixels tell its light against the white's, its dark
// ones against the black's, and the two together the black's against the
// white's; the middle over the code pictures whose pixels tell both on the
// row (the middle of the rows that have one, on rows that have none).
// Empty where no row tells it, or it shows no change.
std::vector<float> black_gain(const std::vector<const picture<3>*>& shown, const picture<3>& white,
                              const picture<3>& black, double noise) {
  const auto height = static_cast<std::size_t>(white.height());
  std::vector<std::vector<float>> per_row(height);
  for (const picture<3>* p : shown) {
    const row_gains lit = gains_to(*p, expected_levels(*p, white, black, {}, first_look_lit, noise, telling::lit), noise);
    const row_gains dark =
        gains_to(*p, expected_levels(*p, white, black, {}, first_look_lit, noise, telling::dark), noise);
    if (lit.gain.empty() || dark.gain.empty()) continue;
    for (std::size_t y = 0; y < height; ++y)
      if (lit.told[y] != 0 && dark.told[y] != 0) per_row[y].push_back(lit.gain[y] / dark.gain[y]);
  }
  std::vector<float> gain(height, 0.0f);
  std::vector<float> told;
  for (std::size_t y = 0; y < height; ++y) {
    std::vector<float>& g = per_row[y];
    if (g.empty()) continue;
    std::nth_element(g.begin(), g.begin() + static_cast<std::ptrdiff_t>(g.size() / 2), g.end());
    gain[y] = g[g.size() / 2];
    told.push_back(gain[y]);
  }
  if (told.empty()) return {};
  std::nth_element(told.begin(), told.begin() + static_cast<std::ptrdiff_t>(told.size() / 2), told.end());
  for (float& g : gain)
    if (g == 0.0f) g = told[told.size() / 2];
  return changes(gain) ? gain : std::vector<float>();
}

// The grid the plain pictures' light is told on: every row (bands of a
// few rows), and a few hundred pixels of each, an odd number apart so
// that stripes of a power of two pixels do not fall alike on all of them:
// they tell a row's light as well as all of them.
pixel_grid row_grid(const picture<3>& p) {
  pixel_grid g;
  g.step_x = std::max(1, (p.width() + row_pixels - 1) / row_pixels) | 1;
  g.width = std::max(0, (p.width() - g.step_x / 2 + g.step_x - 1) / g.step_x);
  g.height = p.height();
  return g;
}

}  // namespace

std::vector<float> code_picture_gain(const picture<3>& shown, const picture<3>& white, const picture<3>& black,
                                     double noise) {
  if (shown.byte_count() == 0 || white.byte_count() != shown.byte_count() ||
      black.byte_count() != shown.byte_count())
    return {};
  const row_gains first =
      gains_to(shown, expected_levels(shown, white, black, {}, first_look_lit, noise, telling::both), noise);
  if (!first.shows) return {};
  const row_gains second =
      gains_to(shown, expected_levels(shown, white, black, first.gain, clearly_lit, noise, telling::both), noise);
  return second.shows ? second.gain : std::vector<float>();
}

std::vector<pair_light> code_pictures_light(const std::vector<picture<3>>& pictures,
                                            const structured_light::binary_code& code, double noise) {
  const int values = decode_value_count(code);
  std::vector<pair_light> light(static_cast<std::size_t>(std::max(values, 0)));
  if (code.pattern_mode_ == structured_light::binary_code::gray_inverted || values < 2) return light;
  const std::vector<int> slices = slice_pictures(code);
  const int white = code.get_total_frame_count();
  const picture<3>& lit = pictures[static_cast<std::size_t>(white)];
  const pixel_grid g = row_grid(lit);
  if (g.width < 1 || g.height < 1) return light;
  const picture<3> white_seen = picked(lit, g);
  const picture<3> black_seen = picked(pictures[static_cast<std::size_t>(white) + 1], g);
  std::vector<picture<3>> seen;
  seen.reserve(light.size() - 2);
  std::vector<const picture<3>*> code_seen;
  for (std::size_t v = 2; v < light.size(); ++v) {
    seen.push_back(picked(pictures[static_cast<std::size_t>(slices[v - 2])], g));
    code_seen.push_back(&seen.back());
  }
  // The black under the white's light first: each code picture's dark
  // pixels are held against it.
  light[1].picture_gain = black_gain(code_seen, white_seen, black_seen, noise);
  const picture<3> black_under_white = under_gain(black_seen, light[1].picture_gain);
  for (std::size_t v = 2; v < light.size(); ++v)
    light[v].picture_gain = code_picture_gain(seen[v - 2], white_seen, black_under_white, noise);
  return light;
}

std::vector<std::vector<float>> slide_pictures_light(const std::vector<picture<3>>& pictures,
                                                     const structured_light::binary_code& code, double noise,
                                                     const std::vector<float>& black_to_white) {
  std::vector<std::vector<float>> gains(pictures.size());
  if (code.pattern_mode_ != structured_light::binary_code::sliding_pattern) return gains;
  const int white = code.get_total_frame_count();
  const int per_axis = code.get_frame_count_per_axis();
  const picture<3>& lit = pictures[static_cast<std::size_t>(white)];
  const pixel_grid g = row_grid(lit);
  if (g.width < 1 || g.height < 1) return gains;
  const picture<3> white_seen = picked(lit, g);
  const picture<3> black_seen =
      under_gain(picked(pictures[static_cast<std::size_t>(white) + 1], g), black_to_white);
  for (int axis = 0; axis < 2; ++axis)
    for (int f = axis * per_axis + code.max_iteration_; f < (axis + 1) * per_axis && f < white; ++f) {
      const picture<3> seen = picked(pictures[static_cast<std::size_t>(f)], g);
      const row_gains dark =
          gains_to(seen, expected_levels(seen, white_seen, black_seen, {}, first_look_lit, noise, telling::dark), noise);
      if (dark.shows) gains[static_cast<std::size_t>(f)] = dark.gain;
    }
  return gains;
}

}  // namespace oxel::calibration::detail
