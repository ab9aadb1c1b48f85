#include <algorithm>
#include <cmath>

#include "calibration_core/src/sliding_pattern_internal.h"

namespace oxel::calibration::detail {

namespace {

// One end of the run of slides the camera cannot tell from the best: where
// the scores cross the threshold there, in slides, and how well that is
// known.
struct run_end {
  double crossing = 0.0;
  double slope = 0.0;  // as steep as the scores show it; not above 0: they do not fall
  double bend = 0.0;   // how far off the crossing may be for the scores bending between the two slides
};

// The end between slides `outside` and `inside` (next to each other, the
// scores rising from the one to the other): the crossing of `threshold`
// between their two scores, a least-squares line over the `reach` slides
// on either side, whose slope, less two deviations of its own noise, is the
// slope the scores show, and how far the scores' bend may move the
// crossing from the straight line between the two slides: the larger
// second difference on either side over four times the rise, never past either
// slide (a rise that the one step between them holds whole, the scores
// flat beyond, may lie anywhere in it).
run_end end_of_run(const float* score, int slides, int outside, int inside, int reach, double threshold,
                   double deviation) {
  const auto at = [&](int s) { return static_cast<double>(score[((s % slides) + slides) % slides]); };
  const int direction = inside > outside ? 1 : -1;
  run_end end;
  const double rise = at(inside) - at(outside);
  const double share = rise > 0.0 ? std::clamp((threshold - at(outside)) / rise, 0.0, 1.0) : 0.5;
  end.crossing = outside + direction * share;
  const double bend = std::max(std::abs(at(outside - direction) - 2.0 * at(outside) + at(inside)),
                               std::abs(at(outside) - 2.0 * at(inside) + at(inside + direction)));
  end.bend = rise > 0.0 ? std::min(1.0, bend / (4.0 * rise)) : 1.0;
  // Positions t = -reach .. reach - 1 from the outside slide's neighbour
  // inwards (t = 0 the inside slide), centred on -0.5.
  const int n = 2 * reach;
  double mean = 0.0;
  for (int t = -reach; t < reach; ++t) mean += at(inside + direction * t);
  mean /= n;
  double sty = 0.0;
  for (int t = -reach; t < reach; ++t) sty += (t + 0.5) * (at(inside + direction * t) - mean);
  const double stt = n * (static_cast<double>(n) * n - 1.0) / 12.0;
  end.slope = sty / stt - 2.0 * deviation / std::sqrt(stt);
  return end;
}

}  // namespace

slide_fraction estimate_slide_fraction(const float* score, int slides, double deviation) {
  slide_fraction out;
  if (slides <= 0) return out;
  const auto at = [&](int s) { return static_cast<double>(score[((s % slides) + slides) % slides]); };
  const double within = std::max(4.0 * std::sqrt(2.0) * deviation, 1e-3);
  const double best = *std::max_element(score, score + slides);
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
  // The slopes are fitted over 3 slides either side of each end, or over
  // half the run where that is longer (a wide peak's flanks are long and
  // shallow: a longer reach tells their slope above its noise), within a
  // quarter of the cell.
  const int reach = std::min(slides / 4, std::max(3, run / 2));
  if (reach <= 0) return out;
  const run_end low = end_of_run(score, slides, start - 1, start, reach, held, deviation);
  const run_end high = end_of_run(score, slides, start + run + 1, start + run, reach, held, deviation);
  if (!(low.slope > 0.0) || !(high.slope > 0.0)) return out;
  // Each end moves by a score's noise over its slope, and both by the
  // threshold's (the best score's, taken as twice a score's deviation for
  // the best being the greatest of several) over theirs, in opposite
  // senses.
  const double end_low = deviation / low.slope;
  const double end_high = deviation / high.slope;
  const double threshold = 2.0 * deviation * (1.0 / low.slope - 1.0 / high.slope);
  const double noise = 4.0 * 0.5 * std::sqrt(end_low * end_low + end_high * end_high + threshold * threshold);
  // The middle of the crossings, off by at most half the ends' bends; or,
  // where the scores bend more, the middle of the held slides, each end's
  // crossing lying within the step beyond it.
  const double bend = 0.5 * (low.bend + high.bend);
  if (bend < 0.5) {
    set_fraction(0.5 * (low.crossing + high.crossing));
    out.uncertainty = static_cast<float>(noise + bend);
  } else {
    out.uncertainty = static_cast<float>(noise + 0.5);
  }
  return out;
}

}  // namespace oxel::calibration::detail
