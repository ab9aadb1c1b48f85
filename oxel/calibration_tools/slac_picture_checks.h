#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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
// that).
namespace oxel::calibration {

// The change from picture `a` to picture `b`, in brightness levels (the sum
// of a pixel's three channels, 0 .. 765).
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
  // The pixels whose brightness changed by more than five times that
  // noise (and by more than two grey levels): what the code changed.
  std::size_t changed = 0;
  std::size_t rising = 0;
  std::size_t falling = 0;
  // The correlation of the two pictures over the changed pixels; 0 where
  // either is flat there.
  double correlation = 0.0;
};

// `known_noise`, when above 0, is the least noise the camera's pairs showed
// so far: the change of a code whose edges fill the pictures reads noisier
// than the camera is, never the other way.
picture_change measure_change(const picture<3>& a, const picture<3>& b, double known_noise = 0.0);

// The fewest changed pixels that tell a change from noise: 2, or one in
// 100 000 of the picture's pixels.
std::size_t least_change(const picture_change& change);

// Whether the change shows the code changing: more changed pixels than the
// least.
bool shows_change(const picture_change& change);

// Whether a change that shows is shown clearly: fifty times the least, and
// one in fifty of the pixels.
bool shows_change_clearly(const picture_change& change);

// Per pixel, the sum of the brightness levels of two pictures of one size.
std::vector<std::uint16_t> level_sum(const picture<3>& a, const picture<3>& b);

// Whether `b`, having changed from `a`, can be its inverse. An inverse lights
// what its frame left dark, so the two add up, pixel by pixel, to what the
// inverse pair before added up to (`pair_sum`, see level_sum), lamps, blur
// and unresolved stripes included (a pixel it leaves as it was is grey, at
// half that sum): `b` cannot be the inverse where pixels as many as a
// quarter of the changed ones (and more than the least change) add up to
// another sum beyond the noise. Without a pair before (`pair_sum` empty or
// of another size), where enough pixels changed (ten times the least, and
// one in fifty of the pixels): the changed pixels go both ways (a tenth of
// them at least each way) and the two pictures do not rise and fall
// together there (correlation below one half).
bool can_be_inverse(const picture<3>& a, const picture<3>& b, const picture_change& change,
                    const std::vector<std::uint16_t>& pair_sum);

// Whether the change from code frame `frame` - 1 to `frame` shows in every
// camera that sees the projector over a few of the code's cells, once it
// resolves the change's scale: the first stripes after the finest, the
// first of an axis, each inverse of mode 2, the slides of mode 1, the spots
// of mode 0 and the black after the white. Others (two coarse stripes, the
// white after a code frame) may look alike over a part of the projector.
bool code_change_shows_in_any_view(const structured_light::binary_code& code, int frame);

// The coarsest feature, in projector pixels, of the change from code frame
// `frame` - 1 to `frame` when the frames are drawn over `width` x `height`
// pixels: what a camera must resolve to see that the frame changed. The
// stripes of the coarser bit of a pair, a slide's step in mode 1, the whole
// area for the white and black frames; infinity for frame 0 or less.
double code_change_scale(const structured_light::binary_code& code, int frame, int width, int height);

// Changes of this many projector pixels or coarser are shown by any camera
// that can calibrate the projector: one that shows none of them does not
// see the code.
constexpr double visible_change_scale = 16.0;

}  // namespace oxel::calibration
