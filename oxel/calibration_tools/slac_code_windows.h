#pragma once

// Samples of a coded pattern's decode for the projector solve: the projector
// position a camera pixel saw, read from the decoded pixels of a window
// around it when they lie on one surface, and how finely the camera sees the
// code where it decoded.
#include <vector>

#include "oxel/calibration/structured_light_decode.h"
#include "oxel/math/vector.h"

namespace oxel::calibration {

// A camera pixel (its centre, normalised) and the projector position it saw
// (shares of the projector's picture, the decode's y axis).
struct code_sample {
  math::vector<2, double> camera;
  math::vector<2, double> code;
};

// What the decoded pixels of one window say, in shares of the projector's
// picture: the position at the window's centre and how it changes per
// camera pixel (`d_code_d_camera[axis of the code][axis of the camera]`).
struct code_window_fit {
  math::vector<2, double> code;
  double d_code_d_camera[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
  int decoded = 0;  // decoded pixels in the window
  int agreeing = 0;  // of those, on the fitted surface
};

// How far (shares of the projector's picture) a decoded pixel may lie from
// the plane of its window's surface: four deviations of the decode's own
// spread about such planes (its code cells and its noise) over the windows
// of `window` half size, at least one pixel of a 1024-wide picture.
double one_surface_tolerance(const decoded_image& image, int window, const math::vector<2, double>& scale);

// Fits the decoded positions of the window of `window` half size around
// (cx, cy) (border pixels of the image left out), times `scale`, with a
// plane along each axis of the code: a robust start from the window's
// medians, then least squares over the pixels within `tolerance` of it. The
// window lies on one surface when at least `share` of its pixels decoded
// and agree with the plane, three quarters of its decoded pixels do (a
// surface's edge leaves two planes, a misread pixel lies off both), they
// spread about it by at most half the tolerance (a fold between two faces
// bends them) and, with `around_centre`, they lie on every side of the
// centre (so that the plane is read inside the surface, not beyond its
// edge). The position at the centre is that of a quadratic over the plane's
// pixels (a slanted surface seen in perspective curves the code across the
// window). False otherwise.
bool fit_code_window(const decoded_image& image, int cx, int cy, int window, const math::vector<2, double>& scale,
                     double tolerance, double share, bool around_centre, code_window_fit& fit);

// The shares of a window's pixels that must decode: in the state's own
// windows, and in the smaller ones a sparse decode falls back to.
inline constexpr double own_window_share = 0.5;
inline constexpr double smaller_window_share = 0.25;

// The window samples whose window lies on one surface with `share` of its
// pixels decoded, each read at its centre, on a grid of `window + 1` steps
// (windows overlapping by half) from (window + 1, window + 1) (or more, for
// at most some 10000 of them).
std::vector<code_sample> sample_code_windows(const decoded_image& image, int window,
                                             const math::vector<2, double>& scale, double share);

// How many of the windows of sample_code_windows hold each decoded pixel,
// on average: the windows' area over the grid step's.
double code_window_overlap(const decoded_image& image, int window);

// The decoded pixels themselves, one per cell of the same grid as windows of
// no size (the one nearest the cell's centre).
std::vector<code_sample> sample_decoded_pixels(const decoded_image& image, const math::vector<2, double>& scale);

// The decoded pixels of the image (invalid flag 0).
int count_decoded_pixels(const decoded_image& image);

// How many shares of the projector's picture one camera pixel spans along
// each axis of the code where the decode lies on one surface (the median
// over small windows around decoded pixels); `measured` false when too few
// pixels decoded side by side to tell.
struct code_footprint {
  bool measured = false;
  math::vector<2, double> span;
};
code_footprint measure_code_footprint(const decoded_image& image, const math::vector<2, double>& scale);

}  // namespace oxel::calibration
