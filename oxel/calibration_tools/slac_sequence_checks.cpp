#include "oxel/calibration_tools/slac_sequence_checks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "oxel/calibration_tools/slac_picture_checks.h"

namespace oxel::calibration {

namespace {

std::string percent(double share) { return std::to_string(static_cast<int>(std::lround(share * 100.0))); }

// The light's change between the pictures, where it shows beyond the noise.
std::string light_note(const light_change& light) {
  if (!light.shows()) return {};
  return " (the light changed by up to " + percent(light.largest_told) + " % between them)";
}

// A light change far beyond any a camera's pictures carry: a judgement that
// takes one out tells whether the light is what made an inverse look wrong.
constexpr double any_light_gain = 8.0;

// What the pictures of a refused inverse show, where they tell it: `b` is
// the inverse of `a` but for a light change larger than one is taken to
// be (where the pictures' own light tells each one's gain), or but for a
// shift of a pixel (of both, or since the pair before), or too little
// changed to tell an inverse (see judge_inverse).
std::string what_the_inverse_shows(const picture<3>& a, const picture<3>& b, const picture_change& change,
                                   const picture<3>* first_before, const picture<3>* second_before) {
  if (first_before != nullptr) {
    pair_view wide;
    wide.largest_gain = any_light_gain;
    const inverse_judgement lit = judge_inverse(a, b, change, first_before, second_before, wide);
    if (lit.can_be && lit.light.told())
      return ": the light changed by up to " + percent(lit.light.largest()) +
             " % between them, more than a change of the light is taken to";
    for (const bool shift_first : {false, true})
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          if (dx == 0 && dy == 0) continue;
          pair_view moved;
          moved.shift_x = dx;
          moved.shift_y = dy;
          moved.shift_first = shift_first;
          if (judge_inverse(a, b, change, first_before, second_before, moved).can_be)
            return ": something in view moved between them";
        }
  } else {
    const picture_change wide = measure_change(a, b, change.noise, any_light_gain);
    if (!shows_change(wide))
      return ": the light changed by up to " + percent(wide.light.largest_told) +
             " % between them, more than a change of the light is taken to, and nothing else";
  }
  if (change.code.changed < std::max(10 * least_change(change), change.pixels / 50))
    return ": nothing of the code shows in them (" + std::to_string(change.code.changed) + " of " +
           std::to_string(change.pixels) + " pixels changed)";
  return {};
}

// The responses a camera's levels are taken back through, as exponents
// (level / full)^exponent: linear first, then the gammas cameras deliver.
constexpr double responses[] = {1.0, 1.4, 1.8, 2.0, 2.2, 2.4, 2.6, 3.0};

// `p` taken back to light through `exponent`, at full scale where it was.
picture<3> through_response(const picture<3>& p, double exponent) {
  if (exponent == 1.0) return p;
  std::array<std::uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v)
    table[static_cast<std::size_t>(v)] =
        static_cast<std::uint8_t>(std::lround(255.0 * std::pow(v / 255.0, exponent)));
  std::vector<std::uint8_t> bytes(p.data(), p.data() + p.byte_count());
  for (std::uint8_t& b : bytes) b = table[b];
  return picture<3>(p.width(), p.height(), std::move(bytes));
}

}  // namespace

void code_picture_checks::restart() {
  finest_clear_change_ = {visible_change_scale, visible_change_scale};
  least_noise_ = 0.0;
  pair_first_ = {};
  pair_second_ = {};
  pair_known_ = false;
  response_ = 1.0;
  response_known_ = false;
  unconfirmed_ = false;
  last_darkened_ = false;
  doubted_pair_frame_ = -1;
  doubted_first_ = {};
  doubted_second_ = {};
  stale_frame_ = -1;
}

void code_picture_checks::step_back(int frame) {
  if (frame == doubted_pair_frame_) {
    pair_first_ = std::move(doubted_first_);
    pair_second_ = std::move(doubted_second_);
    pair_known_ = doubted_known_;
    least_noise_ = doubted_noise_;
    doubted_pair_frame_ = -1;
  } else if (unconfirmed_) {
    least_noise_ = noise_before_unconfirmed_;
  }
  unconfirmed_ = false;
  last_darkened_ = false;
}

bool code_picture_checks::inverse_adds_up(const picture<3>& before, const picture<3>& taken,
                                          const picture_change& change, double* exponent) const {
  // The response the pairs told first, then the others, each judged on the
  // pictures taken back to light through it; the one that leaves the
  // fewest pixels adding up to another sum is the camera's.
  std::vector<double> tried{response_};
  for (const double r : responses)
    if (r != response_) tried.push_back(r);
  if (!pair_known_) {
    // Without a pair before, the first response under which the change
    // inverts the picture: a curved response lifts the noise of the dark
    // levels above that of the bright ones, which light does not.
    for (const double r : tried) {
      const picture<3> a = through_response(before, r), b = through_response(taken, r);
      const picture_change lit = r == 1.0 ? change : measure_change(a, b, r * change.noise);
      if (judge_inverse(a, b, lit, nullptr, nullptr).can_be) {
        *exponent = r;
        return true;
      }
    }
    return false;
  }
  std::size_t fewest = static_cast<std::size_t>(-1);
  bool any = false;
  for (const double r : tried) {
    const picture<3> a = through_response(before, r), b = through_response(taken, r);
    const picture<3> p = through_response(pair_first_, r), q = through_response(pair_second_, r);
    // Taken back to light, a level's noise grows by the response's slope,
    // at most the exponent (at full scale).
    const picture_change lit = r == 1.0 ? change : measure_change(a, b, r * change.noise);
    // Through a response under which nothing changed, nothing is inverted.
    if (!shows_change(lit)) continue;
    const inverse_judgement j = judge_inverse(a, b, lit, &p, &q);
    if (j.can_be && j.other < fewest) {
      fewest = j.other;
      *exponent = r;
      any = true;
    }
    // The response the pairs told before still holds: the camera's.
    if (any && r == response_ && response_known_) break;
  }
  return any;
}

code_picture_checks::judgement code_picture_checks::judge(const structured_light::binary_code& code, int frame,
                                                          int width, int height, const picture<3>& before,
                                                          const picture<3>& taken, bool last_try) {
  judgement verdict;
  const std::string name = std::to_string(frame);
  const std::string name_before = std::to_string(frame - 1);
  const bool inverse_frame = code.pattern_mode_ == structured_light::binary_code::gray_inverted && frame % 2 == 1 &&
                             frame < code.get_total_frame_count();
  const double scale = code_change_scale(code, frame, width, height);
  const int axis = code_change_axis(code, frame);
  // A change of both axes, or of the whole area, shows where either does.
  const double finest = axis < 0 ? std::min(finest_clear_change_[0], finest_clear_change_[1])
                                 : finest_clear_change_[static_cast<std::size_t>(axis)];
  const picture_change change = measure_change(before, taken, least_noise_);
  const double noise_before = least_noise_;
  if (change.noise_measured) least_noise_ = change.noise;
  if (!shows_change(change)) {
    // A change that shows in any view, as coarse as one this camera showed
    // clearly along its axis or as any camera that sees the code shows,
    // would show: the picture is of the frame before. A finer one may be
    // beyond what this camera resolves, another may look alike over the
    // part of the projector it sees: the camera delay decides.
    // The white lights what the last code frame darkened.
    const bool white_after_darkening = frame == code.get_total_frame_count() && last_darkened_;
    if (scale >= finest && (code_change_shows_in_any_view(code, frame) || white_after_darkening)) {
      // A camera stuck once shows the frame before at one frame; one whose
      // pictures come about as late as the delay, at one frame and then at
      // another, as the time from a frame to its picture varies: its
      // pictures in between may show the frame before unseen.
      if (stale_frame_ >= 0 && stale_frame_ != frame) {
        verdict.wrong = "the camera's picture of code frame " + name + " shows the frame before it, as its picture of "
                        "frame " + std::to_string(stale_frame_) + " did" + light_note(change.light);
        verdict.late = true;
        verdict.late_at_some_frames = true;
        return verdict;
      }
      stale_frame_ = frame;
      verdict.wrong = "the camera's picture of code frame " + name + " is its picture of frame " + name_before +
                      light_note(change.light);
      return verdict;
    }
    verdict.note = "the camera's picture of code frame " + name + " shows no change from frame " + name_before +
                   " beyond its noise, where the camera need not show one: kept, taken the camera delay after the "
                   "frame came out";
    // An inverse kept so may be the picture of the frame before (stripes
    // the camera does resolve): as the pair the next inverse is judged
    // against, it is doubted.
    if (inverse_frame) {
      doubted_pair_frame_ = frame;
      doubted_first_ = pair_first_;
      doubted_second_ = pair_second_;
      doubted_known_ = pair_known_;
      doubted_noise_ = noise_before;
    }
  } else if (change_shows_the_frame_before(code, frame, change)) {
    verdict.wrong = "the camera's picture of code frame " + name + " shows the frame before it" +
                    light_note(change.light);
    verdict.late = true;
    return verdict;
  } else if (inverse_frame) {
    const picture<3>* first_before = pair_known_ ? &pair_first_ : nullptr;
    const picture<3>* second_before = pair_known_ ? &pair_second_ : nullptr;
    double exponent = response_;
    if (inverse_adds_up(before, taken, change, &exponent)) {
      if (pair_known_) {
        response_ = exponent;
        response_known_ = true;
      }
      doubted_pair_frame_ = -1;
    } else {
      verdict.wrong = "the camera's picture of code frame " + name + " is no inverse of its picture of frame " +
                      name_before;
      // A picture kept that showed no change from its own frame before may
      // be that frame's, and this one right: the frame before, or the
      // doubted pair's second, is taken again first.
      if (unconfirmed_)
        verdict.retake_from = frame - 1;
      else if (doubted_pair_frame_ >= 0)
        verdict.retake_from = doubted_pair_frame_;
      if (last_try) {
        // What the pictures show, taken back to light as the pairs told.
        const picture<3> a = through_response(before, response_), b = through_response(taken, response_);
        const picture<3> p = through_response(pair_first_, response_), q = through_response(pair_second_, response_);
        verdict.wrong += what_the_inverse_shows(a, b,
                                                response_ == 1.0 ? change : measure_change(a, b, response_ * change.noise),
                                                first_before != nullptr ? &p : nullptr,
                                                second_before != nullptr ? &q : nullptr);
      }
      return verdict;
    }
  }
  last_darkened_ = shows_change_clearly(change) &&
                   change.code.falling >= std::max(10 * least_change(change), change.pixels / 50);
  if (axis >= 0 && shows_change_clearly(change))
    finest_clear_change_[static_cast<std::size_t>(axis)] =
        std::min(finest_clear_change_[static_cast<std::size_t>(axis)], scale);
  unconfirmed_ = !verdict.note.empty() && code.pattern_mode_ == structured_light::binary_code::gray_inverted &&
                 !inverse_frame && frame + 1 < code.get_total_frame_count();
  if (unconfirmed_) noise_before_unconfirmed_ = noise_before;
  // The next pair must add up to what this one does.
  if (inverse_frame) {
    pair_first_ = before;
    pair_second_ = taken;
    pair_known_ = true;
  }
  return verdict;
}

}  // namespace oxel::calibration
