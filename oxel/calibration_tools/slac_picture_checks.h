#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "oxel/calibration/light_change.h"
#include "oxel/picture/picture.h"
#include "oxel/structured_light/binary_code.h"

// Whether a camera's picture can be the picture of the code frame it was
// taken for, judged against the picture of the frame before it and against
// what this camera showed of the code earlier in the sequence. The code
// changes from one frame to the next wherever the camera sees the
// projector; how much of that change a camera shows depends on its
// resolution, focus, exposure and noise, so every threshold here follows
// the pictures' own noise and the changes the camera showed, never a fixed
// share of full scale or of the brightest pixel (a lamp in view would set
// that), and a change of the light that is smooth across the pictures
// (oxel/calibration/light_change.h) is taken out before their change is judged.
namespace oxel::calibration {

// How two pictures differ, pixel by pixel, in brightness levels (the sum
// of a pixel's three channels, 0 .. 765): the pixels whose brightness
// changed by more than five times the noise (and by more than two grey
// levels), those of them that rose and fell, the correlation of the two
// pictures over them (0 where either is flat there), and that of the first
// picture with the change (an inverse darkens what was lit and lights what
// was dark, whatever the surface's texture and the camera's response).
struct change_counts {
  std::size_t changed = 0;
  std::size_t rising = 0;
  std::size_t falling = 0;
  // Of those, the pixels that changed by a quarter of the pictures' bright
  // level or more: a change of the code's light, where a curved response
  // lifts the noise of the dark levels by tens of levels, never that far.
  std::size_t far_rising = 0;
  std::size_t far_falling = 0;
  double correlation = 0.0;
  double change_correlation = 0.0;
};

// The change from picture `a` to picture `b`.
struct picture_change {
  // Pictures of different sizes (or empty ones) cannot be compared.
  bool comparable = false;
  std::size_t pixels = 0;
  // The deviation of the difference of the two pictures where the code
  // changed nothing, measured between neighbouring pixels of the
  // difference (at least one level, the channels' rounding).
  double noise = 0.0;
  // Whether the two pictures told their noise (not clipped nearly
  // everywhere); else `noise` is the one known, or the least.
  bool noise_measured = false;
  // The change of the light from `a` to `b` that is smooth across them
  // (where `a` shows but one level, its change of the whole picture no
  // more than an exposure drifts: see limit_to_drift).
  light_change light;
  // What changed beyond that light: what the code changed.
  change_counts code;
  // What changed as the pictures were taken, light and all.
  change_counts taken;
};

// `known_noise`, when above 0, is the least noise the camera's pairs showed
// so far: the change of a code whose edges fill the pictures reads noisier
// than the camera is, never the other way. `largest_gain` bounds the light's
// change (see fit_light_change).
picture_change measure_change(const picture<3>& a, const picture<3>& b, double known_noise = 0.0,
                              double largest_gain = largest_light_gain);

// The fewest changed pixels that tell a change from noise: 2, or one in
// 100 000 of the picture's pixels.
std::size_t least_change(const picture_change& change);

// Whether the change shows the code changing: more pixels changed beyond
// the light than the least.
bool shows_change(const picture_change& change);

// Whether a change that shows is shown clearly: fifty times the least, and
// one in fifty of the pixels.
bool shows_change_clearly(const picture_change& change);

struct inverse_judgement {
  bool can_be = true;
  // The lights of `a` and `b` against the pair before, where there was one.
  pair_light_change light;
  // The pixels that add up to another sum than the pair before, beyond the
  // light and the noise.
  std::size_t other = 0;
};

// Whether `b`, having changed from `a`, can be its inverse. An inverse lights
// what its frame left dark, so the two add up, pixel by pixel, to what the
// inverse pair before (`first_before`, `second_before`) added up to, lamps,
// blur and unresolved stripes included (a pixel it leaves as it was is
// grey, at half that sum), but for each picture's smooth light (see
// fit_pair_light): `b` cannot be the inverse where pixels as many as a
// quarter of the changed ones (and more than the least change) add up to
// another sum beyond the noise. Without a pair before (null, or pictures of
// another size), where enough pixels changed as taken (ten times the least,
// and one in fifty of the pixels): the changed pixels go both ways (a tenth
// of them at least each way) and the change falls where the first picture
// was bright and rises where it was dark (the first picture's levels and
// the change correlate below minus one half: a texture both pictures carry,
// or a response that is not linear, changes neither); the light changes
// neither.
inverse_judgement judge_inverse(const picture<3>& a, const picture<3>& b, const picture_change& change,
                                const picture<3>* first_before, const picture<3>* second_before,
                                const pair_view& view = {});

// Whether the change to code frame `frame` goes the wrong way for its frame
// where the code tells which way it goes, whatever the camera's response:
// in the inverted code, the change to frame 1 goes one way, beyond the
// light and as taken, the other at most an eighth as much (the picture of frame 0 was of the dark or the
// light before the code, not of the frame that frame 1 inverts); in the
// other modes, the white after the code darkens a quarter as much as it
// lights (it is a code frame), the black after it lights a quarter as much
// as it darkens (it is the white). Judged only where the change shows
// clearly (see shows_change_clearly).
bool change_shows_the_frame_before(const structured_light::binary_code& code, int frame,
                                   const picture_change& change);

// Whether the change from code frame `frame` - 1 to `frame` shows in every
// camera that sees the projector over a few of the code's cells, once it
// resolves the change's scale: the first stripes after the finest, the
// first of an axis, each inverse of mode 2, the slides of mode 1, the spots
// of mode 0, the white after the spots or the slides and the black after
// the white. Others (two coarse stripes, the white after mode 2's last
// inverse) may look alike over a part of the projector.
bool code_change_shows_in_any_view(const structured_light::binary_code& code, int frame);

// The coarsest feature, in projector pixels, of the change from code frame
// `frame` - 1 to `frame` when the frames are drawn over `width` x `height`
// pixels: what a camera must resolve to see that the frame changed. The
// stripes of the coarser bit of a pair, a slide's step in mode 1, the whole
// area for the white and black frames; infinity for frame 0 or less.
double code_change_scale(const structured_light::binary_code& code, int frame, int width, int height);

// The axis whose stripes a change from code frame `frame` - 1 to `frame`
// shows: 0 the columns', 1 the rows', -1 both or the whole area (the rows'
// first frame after the columns' last, mode 0's spots, the white and the
// black). What a camera shows along one axis says nothing of the other: a
// camera at a slant sees the rows more coarsely than the columns.
int code_change_axis(const structured_light::binary_code& code, int frame);

// Changes of this many projector pixels or coarser are shown by any camera
// that can calibrate the projector: one that shows none of them does not
// see the code.
constexpr double visible_change_scale = 16.0;

}  // namespace oxel::calibration
