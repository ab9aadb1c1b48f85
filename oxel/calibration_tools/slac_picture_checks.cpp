#include "oxel/calibration_tools/slac_picture_checks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "oxel/calibration/camera_noise.h"

namespace oxel::calibration {

namespace {

constexpr int full_level = 765;

bool same_size(const picture<3>& a, const picture<3>& b) {
  return a.width() == b.width() && a.height() == b.height() && a.byte_count() == b.byte_count() &&
         a.byte_count() > 0;
}

// The brightness of pixel i: the sum of its three channels (0 .. 765).
int level(const picture<3>& p, std::size_t i) {
  const std::uint8_t* at = p.data() + i * 3;
  return at[0] + at[1] + at[2];
}

// The deviation of the difference of two pictures' noise, in levels (the
// sum of three channels): the camera's noise in one picture's intensity,
// three times over, and the square root of two for the two pictures.
// Below 0 where the pictures do not tell it.
double difference_noise(const picture<3>& a, const picture<3>& b) {
  const double noise = camera_noise(a, b);
  return noise < 0.0 ? noise : 3.0 * std::sqrt(2.0) * noise;
}

// Whether a picture shows anything but one level: a twentieth of its
// pixels off its median by a tenth of it and six deviations of a picture's
// noise (`noise` that of a difference of two). A picture of one level tells
// no change of its whole light from a change of that level by the code.
bool has_structure(const picture<3>& p, double noise) {
  std::array<std::uint32_t, full_level + 1> counts{};
  const std::size_t pixels = p.byte_count() / 3;
  for (std::size_t i = 0; i < pixels; ++i) ++counts[static_cast<std::size_t>(level(p, i))];
  std::size_t seen = 0;
  int median = 0;
  while (median < full_level && seen + counts[static_cast<std::size_t>(median)] <= pixels / 2)
    seen += counts[static_cast<std::size_t>(median++)];
  const double off = std::max({6.0 * noise / std::sqrt(2.0), 0.1 * median, 6.0});
  std::size_t apart = 0;
  for (int v = 0; v <= full_level; ++v)
    if (std::abs(v - median) > off) apart += counts[static_cast<std::size_t>(v)];
  return apart * 20 >= pixels;
}

// What changed from brightness `before` to `after` beyond a light change
// of `gain`: a pixel clipped at full white shows at most full white, and
// one that was clipped was at least as bright.
double beyond_light(int before, int after, float gain) {
  const double should = static_cast<double>(gain) * before;
  if (before == full_level && after >= std::min(should, static_cast<double>(full_level))) return 0.0;
  return after - std::min(should, static_cast<double>(full_level));
}

// The sums that count changed pixels and correlate two pictures over them.
struct correlation_sums {
  change_counts c;
  double n = 0.0, sa = 0.0, sb = 0.0, saa = 0.0, sbb = 0.0, sab = 0.0;
  void add(int x, int y, bool rising, bool far) {
    ++c.changed;
    if (rising)
      ++c.rising;
    else
      ++c.falling;
    if (far) ++(rising ? c.far_rising : c.far_falling);
    n += 1.0;
    sa += x;
    sb += y;
    saa += static_cast<double>(x) * x;
    sbb += static_cast<double>(y) * y;
    sab += static_cast<double>(x) * y;
  }
  change_counts counts() const {
    change_counts out = c;
    if (n >= 2.0) {
      const double va = saa - sa * sa / n, vb = sbb - sb * sb / n, cab = sab - sa * sb / n;
      const double flat = 1e-9 * (saa + sbb);
      if (va > flat && vb > flat) out.correlation = cab / std::sqrt(va * vb);
      // The first picture against the change b - a.
      const double vd = vb + va - 2.0 * cab;
      if (va > flat && vd > flat) out.change_correlation = (cab - va) / std::sqrt(va * vd);
    }
    return out;
  }
};

// The level that a hundredth of the pixels reach in the brighter of the
// two pictures: their bright light, past a few pixels of a highlight.
int bright_level(const picture<3>& a, const picture<3>& b) {
  std::array<std::size_t, 3 * 255 + 1> counts{};
  const std::size_t pixels = a.byte_count() / 3;
  for (std::size_t i = 0; i < pixels; ++i) ++counts[static_cast<std::size_t>(std::max(level(a, i), level(b, i)))];
  std::size_t above = 0;
  for (int v = 3 * 255; v > 0; --v) {
    above += counts[static_cast<std::size_t>(v)];
    if (above * 100 >= pixels) return v;
  }
  return 0;
}

}  // namespace

picture_change measure_change(const picture<3>& a, const picture<3>& b, double known_noise, double largest_gain) {
  picture_change change;
  if (!same_size(a, b)) return change;
  change.comparable = true;
  change.pixels = a.byte_count() / 3;
  // The rounding of each channel alone leaves a third of a level.
  const double measured = difference_noise(a, b);
  change.noise_measured = measured >= 0.0;
  double noise = known_noise > 0.0 ? known_noise : 0.0;
  if (change.noise_measured) noise = known_noise > 0.0 ? std::min(measured, known_noise) : measured;
  change.noise = std::max(noise, 1.0);
  change.light = fit_light_change(a, b, change.noise, largest_gain);
  limit_to_drift(change.light, has_structure(a, change.noise) ? largest_whole_change : largest_drift);
  // Two grey levels at least: below that a camera's rounding and drift.
  const double threshold = std::max(5.0 * change.noise, 6.0);
  const double far = std::max(threshold, 0.25 * bright_level(a, b));
  correlation_sums code, taken;
  const auto width = static_cast<std::size_t>(a.width());
  for (int row = 0; row < a.height(); ++row) {
    const float gain = change.light.gain(row);
    for (std::size_t i = static_cast<std::size_t>(row) * width, end = i + width; i < end; ++i) {
      const int x = level(a, i);
      const int y = level(b, i);
      if (std::abs(y - x) > threshold) taken.add(x, y, y > x, std::abs(y - x) >= far);
      const double beyond = beyond_light(x, y, gain);
      if (std::abs(beyond) > threshold) code.add(x, y, beyond > 0.0, std::abs(beyond) >= far);
    }
  }
  change.code = code.counts();
  change.taken = taken.counts();
  return change;
}

std::size_t least_change(const picture_change& change) {
  return std::max<std::size_t>(2, change.pixels / 100000);
}

bool shows_change(const picture_change& change) {
  return !change.comparable || change.code.changed > least_change(change);
}

bool shows_change_clearly(const picture_change& change) {
  return change.comparable && change.code.changed >= std::max(50 * least_change(change), change.pixels / 50);
}

inverse_judgement judge_inverse(const picture<3>& a, const picture<3>& b, const picture_change& change,
                                const picture<3>* first_before, const picture<3>* second_before,
                                const pair_view& view) {
  inverse_judgement judgement;
  if (!change.comparable || change.taken.changed == 0) return judgement;
  if (first_before == nullptr || second_before == nullptr || !same_size(a, *first_before) ||
      !same_size(a, *second_before)) {
    // A few changed pixels, the noise's odd ones among them, say nothing.
    const change_counts& c = change.taken;
    if (c.changed < std::max(10 * least_change(change), change.pixels / 50)) return judgement;
    const std::size_t tenth = c.changed / 10;
    judgement.can_be = c.rising >= tenth && c.falling >= tenth && c.change_correlation < -0.5;
    return judgement;
  }
  judgement.light = fit_pair_light(a, b, *first_before, *second_before, change.noise, view);
  const pair_light_change& light = judgement.light;
  // Four pictures add their noise: twice the deviation of one, which is
  // that of the difference over the square root of two.
  const double threshold = std::max(5.0 * std::sqrt(2.0) * change.noise, 12.0);
  const int width = a.width(), height = a.height();
  for (int y = 0; y < height; ++y) {
    const int from_y = y + view.shift_y;
    if (from_y < 0 || from_y >= height) continue;
    for (int x = 0; x < width; ++x) {
      const int from_x = x + view.shift_x;
      if (from_x < 0 || from_x >= width) continue;
      const std::size_t at = static_cast<std::size_t>(y) * width + x;
      const std::size_t from = static_cast<std::size_t>(from_y) * width + from_x;
      const int u = level(a, view.shift_first ? from : at), v = level(b, at);
      const int p = level(*first_before, from), q = level(*second_before, from);
      // A pixel at full white may have been brighter: where `b` is, it is
      // other only where it should be darker.
      if (u == full_level || p == full_level || q == full_level) continue;
      const double g = light.second.gain(y);
      const double should = (p + light.second_before.gain(y) * q - light.first.gain(y) * u) / g;
      if (v == full_level ? should < full_level - threshold / g : std::abs(should - v) * g > threshold)
        ++judgement.other;
    }
  }
  judgement.can_be = judgement.other <= std::max(least_change(change), change.code.changed / 4);
  return judgement;
}

bool change_shows_the_frame_before(const structured_light::binary_code& code, int frame,
                                   const picture_change& change) {
  if (!shows_change_clearly(change)) return false;
  const std::size_t least = least_change(change);
  const int total = code.get_total_frame_count();
  // Frame 1 of the inverted code lights what frame 0 left dark and the
  // other way round: the change goes both ways wherever the camera shows
  // the code clearly, beyond the light and as taken (a light fit that took
  // part of a change of low contrast for light leaves it one way beyond
  // the light).
  // Through a curved response the noise of the dark levels goes both ways
  // over an unlit part of the view, by tens of levels: there the pixels
  // that changed far, where they are many, tell which way the code went.
  if (frame == 1) {
    const auto one_way = [&](std::size_t a, std::size_t b) {
      return std::min(a, b) <= std::max(least, std::max(a, b) / 8);
    };
    const auto goes_one_way = [&](const change_counts& c) {
      if (one_way(c.falling, c.rising)) return true;
      return std::max(c.far_falling, c.far_rising) >= 50 * least && one_way(c.far_falling, c.far_rising);
    };
    return code.pattern_mode_ == structured_light::binary_code::gray_inverted && goes_one_way(change.code) &&
           goes_one_way(change.taken);
  }
  // The white and the black are judged on the change beyond the light and
  // on the change as taken alike: a light fit that took part of a code
  // frame of soft spots for light, or a change of the light itself, leaves
  // one of them off. The inverted code's late pictures show at frame 1; its
  // white follows a frame that may light half the view, whose pictures'
  // dark levels carry a curved response's noise.
  if (code.pattern_mode_ == structured_light::binary_code::gray_inverted) return false;
  // Counted by the pixels that changed far, for that noise's sake.
  const auto wrong_way = [&](const change_counts& c) {
    if (frame == total) return c.far_falling >= std::max(10 * least, c.far_rising / 4);
    return frame == total + 1 && c.far_rising >= std::max(10 * least, c.far_falling / 4);
  };
  return wrong_way(change.code) && wrong_way(change.taken);
}

int code_change_axis(const structured_light::binary_code& code, int frame) {
  using structured_light::binary_code;
  const int total = code.get_total_frame_count();
  const int per_axis = code.get_frame_count_per_axis();
  if (frame <= 0 || frame >= total || per_axis <= 0) return -1;
  if (code.pattern_mode_ == binary_code::gaussian_grid && frame == total - 1) return -1;
  if (frame < per_axis) return 0;
  return frame == per_axis ? -1 : 1;
}

bool code_change_shows_in_any_view(const structured_light::binary_code& code, int frame) {
  using structured_light::binary_code;
  const int total = code.get_total_frame_count();
  if (frame <= 0 || frame > total + 1) return false;
  if (frame == total + 1) return true;
  // The white lights what the last code frame left dark: the spots' and
  // the slides' dark between them shows in any view; the inverted code's
  // last frame may light all the camera sees.
  if (frame == total) return code.pattern_mode_ != binary_code::gray_inverted;
  if (code.pattern_mode_ == binary_code::gaussian_grid && frame == total - 1) return true;
  const int per_axis = code.get_frame_count_per_axis();
  const int bits = code.max_iteration_;
  if (per_axis <= 0 || bits <= 0) return false;
  const int i = frame % per_axis;
  if (i == 0) return true;
  switch (code.pattern_mode_) {
    case binary_code::gray_inverted: return i % 2 == 1;
    case binary_code::sliding_pattern: return i == 1 || i >= bits;
    case binary_code::stripe_edges: return false;
    default: return i == 1;
  }
}

double code_change_scale(const structured_light::binary_code& code, int frame, int width, int height) {
  using structured_light::binary_code;
  if (frame <= 0) return std::numeric_limits<double>::infinity();
  const int total = code.get_total_frame_count();
  const double whole = std::max(width, height);
  if (frame >= total || code.resolution_ <= 0) return whole;
  const int per_axis = code.get_frame_count_per_axis();
  const int bits = code.max_iteration_;
  if (per_axis <= 0 || bits <= 0) return whole;
  const auto cell_of = [&](bool rows) {
    const double extent = rows ? height : width;
    // Mode 2 draws one projector pixel per position unless stretched.
    if (code.pattern_mode_ == binary_code::gray_inverted && extent <= code.resolution_) return 1.0;
    return extent / code.resolution_;
  };
  // Mode 0's spot frame follows the last stripes: the stripes go.
  if (code.pattern_mode_ == binary_code::gaussian_grid && frame == total - 1)
    return cell_of(true) * std::pow(2.0, bits - 1);
  const bool rows = frame >= per_axis;
  const int i = frame % per_axis;
  const double cell = cell_of(rows);
  // The first frame of the rows follows the columns' last: the coarsest
  // stripes of one of them go.
  if (rows && i == 0) return std::max(cell_of(false), cell) * std::pow(2.0, bits - 1);
  switch (code.pattern_mode_) {
    case binary_code::gray_inverted: {
      // Bit d, then its inverse: the stripes of bit d, or, from the inverse
      // of bit d - 1 to bit d, the coarser stripes of bit d.
      const int d = i / 2;
      return cell * std::pow(2.0, d);
    }
    case binary_code::sliding_pattern: {
      if (i < bits) return cell * std::pow(2.0, i);
      // The first slide follows the coarsest stripes.
      if (i == bits) return cell * std::pow(2.0, bits - 1);
      const int slides = code.get_slide_count();
      return slides > 0 ? cell / slides : cell;
    }
    case binary_code::stripe_edges:
      return cell * std::pow(2.0, std::min(i, bits - 1));
    default:
      // From the stripes of bit i - 1 to those of bit i: the coarser show.
      return cell * std::pow(2.0, i);
  }
}

}  // namespace oxel::calibration
