#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "oxel/picture/picture.h"

// The change of the light between pictures of one view that is smooth
// across them: an exposure that drifts, a light that flickers, the bands a
// rolling shutter puts across a picture under a flickering light. Each row
// of a camera takes its light at a time of its own, so the change is a gain
// per row, smooth from row to row. The code's change is of another kind: a
// pixel going from dark to lit or back changes by more than any light does,
// its row holds pixels the code left as they were, and its edges are
// sharper than a few rows.
namespace oxel::calibration {

struct light_change {
  // The gain per row that takes one picture's light to another's; empty
  // where no row told it (a gain of 1 everywhere).
  std::vector<float> row_gain;
  // The rows whose own pixels told the gain; the others have it from their
  // neighbours. Of them, those that told it by their own light (1), not
  // only by a pull to no change (a gain of pictures dark there).
  int rows_told = 0;
  std::vector<std::uint8_t> row_tells;
  // The largest change of the light over the rows that told it by their
  // light, as a share (0.1: 10 %), and the deviation the noise leaves in a
  // row's gain (the median of theirs).
  double largest_told = 0.0;
  double deviation = 0.0;
  float gain(int row) const { return row_gain.empty() ? 1.0f : row_gain[static_cast<std::size_t>(row)]; }
  // Whether the light changed beyond what the noise leaves: by 2 % and four
  // deviations at least.
  bool shows() const;
};

// A change of the light between two pictures a camera takes one after the
// other stays within this gain either way (bands of a third, or an exposure
// that drifts by a third, are far beyond what a camera that can calibrate
// does); a pixel's change beyond it is the code's. It is far below what the
// code's lit and dark differ by wherever the camera resolves the code.
constexpr double largest_light_gain = 1.5;

// The smooth change of the light from picture `a` to picture `b`. A row's
// gain is a robust fit (Huber's, at three times the noise) of its pixels'
// levels in `b` to those in `a`, over the pixels well above the noise in `a`
// (neither clipped at full white) whose level lies within `largest_gain` - 1
// of the gain either way (the code takes a pixel as far above grey as
// below, and from lit to dark beyond it), where they are a quarter of the
// row's at least; gains beyond `largest_gain` either way are the code's.
// The rows' gains are then smoothed over a few rows (the code's sharp
// changes along a row of stripes do not follow), and rows that told none
// take theirs from their neighbours. A row wider than 256 pixels is told by at
// most 256 of them, spread along it. `noise` is the deviation of the difference
// of two pictures, in levels.
light_change fit_light_change(const picture<3>& a, const picture<3>& b, double noise,
                              double largest_gain = largest_light_gain);

// An exposure drifts by at most this share from one picture to the next. In
// a picture of one level nothing tells a change of its whole light from the
// code's change of that level (the white, the black, a test's grey): there
// only the light's change from row to row (bands), and its change of the
// whole picture up to this, are the light's.
constexpr double largest_drift = 0.15;

// Limits the change of the whole picture's light (the rows' median gain) to
// `share` either way, keeping each row's own change against it.
void limit_to_drift(light_change& light, double share = largest_drift);

// In a picture with structure, the change of the whole picture's light
// from one picture to the next stays within this share either way: an
// exposure drifting by up to a fifth seldom changes by more between two
// pictures, while the code's change of a stripe that fills the view, under
// ambient light twice the projection's, is half the light.
constexpr double largest_whole_change = 0.3;

// The lights of an inverse pair's pictures against those of the inverse
// pair before: per row the gains that make first·g1 + second·g2, less the
// pair before's second·g3, add up to the pair before's first. An inverse
// lights what its frame left dark, so each pair adds up, pixel by pixel,
// to the same (lamps, blur, texture and unresolved stripes included), but
// for each picture's own light.
struct pair_light_change {
  light_change first, second, second_before;
  // Whether the pictures' own light told each picture's gain over most rows
  // (half of them at least), not the pull to no change: pictures that show
  // one surface alike, and nothing of the code, tell no split.
  bool told() const;
  // The largest change of the light over the rows and the four pictures,
  // as a share of the earlier picture's.
  double largest() const;
};

// How fit_pair_light looks at the pictures: the largest light change it
// takes out; to tell whether something moved, a shift (in pixels) of the
// pair before, and of `first` too; and whether the gains are the light
// smooth across the rows (as fit_light_change's, the noise of each row's
// own fit smoothed out) rather than each row's own.
struct pair_view {
  double largest_gain = largest_light_gain;
  int shift_x = 0;
  int shift_y = 0;
  bool shift_first = false;
  bool smooth = false;
};

// The lights of pair `first`, `second` against the pair before, a robust
// fit (Huber's, at three times the noise of four pictures) for each row
// (where the code's stripes run along the rows, or are coarser than the
// view, a row tells only the sum of its pictures' lights), pulled to no
// change as much as a light that seldom changes by a quarter weighs
// against the sums' noise and four times what the pictures' own noise adds
// to the sums (a gain of pictures dark in those rows, or a split of
// pictures alike there, stays near 1); a row with a gain beyond the
// view's largest either way is the code's (or, where its pixels do not tell
// that gain, the noise's); rows that told none take theirs from their
// neighbours; as fit_light_change's, a wide row
// is told by at most 256 of its pixels. A pixel clipped at full white in any
// picture tells nothing.
pair_light_change fit_pair_light(const picture<3>& first, const picture<3>& second, const picture<3>& first_before,
                                 const picture<3>& second_before, double noise, const pair_view& view = {});

}  // namespace oxel::calibration
