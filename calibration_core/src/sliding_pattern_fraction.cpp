#include <algorithm>
#include <cmath>
#include <vector>

#include "calibration_core/src/sliding_pattern_internal.h"

namespace oxel::calibration::detail {

namespace {

// Slide s of a cell of `slides` around (s from -2 x slides to 3 x slides):
// no division, the decode asks this millions of times.
int around(int s, int slides) {
  s = s < 0 ? s + slides : s;
  s = s < 0 ? s + slides : s;
  s = s >= slides ? s - slides : s;
  return s >= slides ? s - slides : s;
}

// One flank of the peak, where the scores cross the level half way up it:
// the crossing, in slides, the rise of the scores there as steep as they
// show it (not above 0: they do not rise), how far the scores' noise moves
// the crossing (one deviation) and how far their bend between the two
// slides may.
struct flank {
  double crossing = 0.0;
  double slope = 0.0;
  double noise = 0.0;
  double bend = 0.0;
};

// The flank between slides `below` and `above` (next to each other) of
// scores whose noise has the deviation `deviation`, and their difference
// `step_deviation`: the crossing of `level` on the straight line between
// the two scores. The step between them, less two deviations of its noise,
// is the slope the scores show (the two are found where the noise put one
// below the level and the other above, which steepens the step); the noise
// of either score, or of both, moves the crossing by up to its deviation
// over that slope. The line's error is at most an eighth of the scores'
// second difference over the slope; the larger second difference on either
// side, over four times the slope, allows for its noise, and a crossing
// never lies past either slide.
flank flank_at(const float* score, int slides, int below, int above, double level, double deviation,
               double step_deviation) {
  const auto at = [&](int s) { return static_cast<double>(score[around(s, slides)]); };
  const int direction = above > below ? 1 : -1;
  flank f;
  const double rise = at(above) - at(below);
  const double share = std::clamp((level - at(below)) / rise, 0.0, 1.0);
  f.crossing = below + direction * share;
  f.slope = rise - 2.0 * step_deviation;
  if (!(f.slope > 0.0)) return f;
  f.noise = deviation / f.slope;
  const double bend = std::max(std::abs(at(below - direction) - 2.0 * at(below) + at(above)),
                               std::abs(at(below) - 2.0 * at(above) + at(above + direction)));
  f.bend = std::min(1.0, bend / (4.0 * f.slope));
  return f;
}

}  // namespace

slide_fraction estimate_slide_fraction(const float* score, int slides, double deviation) {
  slide_fraction out;
  if (slides <= 0) return out;
  const auto at = [&](int s) { return static_cast<double>(score[around(s, slides)]); };
  const double within = std::max(4.0 * std::sqrt(2.0) * deviation, 1e-3);
  float best_score = score[0];
  float least_score = score[0];
  for (int s = 1; s < slides; ++s) {
    best_score = std::max(best_score, score[s]);
    least_score = std::min(least_score, score[s]);
  }
  const double best = best_score;
  const double least = least_score;
  const double held = best - within;
  int first = -1;
  int last = -1;
  for (int s = 0; s < slides; ++s)
    if (score[s] >= held) {
      if (first < 0) first = s;
      last = s;
    }
  // The widest gap between held slides (around the cell) is left out; the
  // gap across the cell's end wins a tie.
  int gap = first + slides - last;
  int start = first;
  for (int s = first + 1, previous = first; s <= last; ++s) {
    if (score[s] < held) continue;
    if (s - previous > gap) {
      gap = s - previous;
      start = s;
    }
    previous = s;
  }
  const int run = slides - gap;
  const auto set_fraction = [&](double middle) {
    middle = std::fmod(middle, static_cast<double>(slides));
    if (middle < 0.0) middle += slides;
    out.fraction = static_cast<float>(middle / slides);
  };
  set_fraction(start + 0.5 * run);
  if (2 * run > slides) return out;
  for (int k = 1; k < run; ++k)
    if (at(start + k) < best - 2.0 * within) return out;
  // The flanks half way up the peak, where they are steepest and straightest
  // (the top bends most): the peak must rise clear of its noise twice over.
  if (best - least < 2.0 * within) return out;
  // A wide peak's flanks are long and shallow: the step between two
  // neighbouring scores may be lost in their noise, which may cross the
  // level more than once. The scores are first averaged over the slides
  // within a third of the peak's width (above that level) either side: an
  // even peak's middle stays where it is, the noise of an average falls with
  // the root of the slides averaged and that of the step between two with
  // their number.
  const auto half = static_cast<float>(0.5 * (best + least));
  int wide = 0;
  for (int s = 0; s < slides; ++s) wide += score[s] >= half ? 1 : 0;
  const int reach = wide / 3;
  const float* flank_scores = score;
  double flank_deviation = deviation;
  // Two neighbouring averages differ by two scores of the 2 x reach + 1.
  const double step_deviation = std::sqrt(2.0) * deviation / (2 * reach + 1);
  double flank_best = best;
  double flank_least = least;
  thread_local std::vector<float> averaged;
  if (reach > 0) {
    averaged.resize(static_cast<std::size_t>(slides));
    const double share = 1.0 / (2 * reach + 1);
    double sum = 0.0;
    for (int s = -reach; s <= reach; ++s) sum += at(s);
    flank_best = static_cast<float>(sum * share);
    flank_least = flank_best;
    for (int s = 0; s < slides; ++s) {
      const auto mean = static_cast<float>(sum * share);
      averaged[static_cast<std::size_t>(s)] = mean;
      flank_best = std::max<double>(flank_best, mean);
      flank_least = std::min<double>(flank_least, mean);
      sum += at(s + reach + 1) - at(s - reach);
    }
    flank_scores = averaged.data();
    flank_deviation = deviation * std::sqrt(share);
  }
  const auto flank_at_s = [&](int s) { return static_cast<double>(flank_scores[around(s, slides)]); };
  const double level = 0.5 * (flank_best + flank_least);
  // From the middle of the top down either flank to the first slide below
  // the level; the peak must be the only run of slides above it.
  const int middle = start + run / 2;
  if (flank_at_s(middle) < level) return out;
  int below_low = middle - 1;
  while (flank_at_s(below_low) >= level && below_low > middle - slides) --below_low;
  int below_high = middle + 1;
  while (flank_at_s(below_high) >= level && below_high < below_low + slides) ++below_high;
  if (below_high - below_low >= slides) return out;
  for (int s = below_high + 1; s < below_low + slides; ++s)
    if (flank_at_s(s) >= level) return out;
  const flank low = flank_at(flank_scores, slides, below_low, below_low + 1, level, flank_deviation, step_deviation);
  const flank high = flank_at(flank_scores, slides, below_high, below_high - 1, level, flank_deviation, step_deviation);
  if (!(low.slope > 0.0) || !(high.slope > 0.0)) return out;
  // Four deviations of the crossings' middle: each crossing moves by its own
  // scores' noise, and both by the level's (half the sum of the best and the
  // least, each taken as twice a score's deviation for being the greatest or
  // least of several) over their slopes, in opposite senses; plus half of
  // what the scores' bend may move the crossings.
  const double level_noise = std::sqrt(2.0) * flank_deviation * (1.0 / low.slope - 1.0 / high.slope);
  const double noise =
      4.0 * 0.5 * std::sqrt(low.noise * low.noise + high.noise * high.noise + level_noise * level_noise);
  set_fraction(0.5 * (low.crossing + high.crossing));
  out.uncertainty = static_cast<float>(noise + 0.5 * (low.bend + high.bend));
  return out;
}

}  // namespace oxel::calibration::detail
