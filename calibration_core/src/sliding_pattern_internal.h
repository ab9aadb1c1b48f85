#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "oxel/calibration/structured_light_decode.h"
#include "oxel/picture/picture.h"

namespace oxel::calibration::detail {

// About half the width of a code cell in camera pixels: half the square root
// of the upper median of the valid pixels per decoded position, truncated, or
// 5 when that is not above 1 or nothing is valid.
int cell_half_width(const decoded_image& decoded);

// The radius of the slide score window: window / slides + 1 (integer
// division), the window being `window` when it is 0 or more, else the cell
// half width. 1 without slides.
int slide_window_radius(int window, int cell_half_width, int slides);

// The integer intensity of a pixel's three bytes: their mean, truncated.
inline int integer_intensity(const std::uint8_t* rgb) { return (rgb[0] + rgb[1] + rgb[2]) / 3; }

// What the slides tell of one pixel along one axis: where in its cell the
// pixel lies (0 to 1) and how far off that may be, in slides (four
// deviations); infinite where the slides tell nothing.
struct slide_fraction {
  float fraction = 0.0f;
  float uncertainty = std::numeric_limits<float>::infinity();
};

// The fraction from the scores of the slides at one pixel (the last slide
// lying next to the first, around the cell) and the deviation of one
// score's noise. The slides whose scores lie within four deviations of two
// scores' difference of the best one the camera cannot tell from it: a
// shortest run of slides that holds them all (the peak's top) over half
// the cell, or one that holds a slide below the best by twice that margin
// (two peaks), tells nothing. The fraction is the middle of the peak's two
// flanks where they cross the level half way between the best and the
// least score, each found on the line between the slides on either side of
// it (a wide peak's scores first averaged over a third of its width either
// side); a peak that does not rise above its least score by twice the
// margin, with another run of slides above that level, or a flank whose
// step is not shown beyond two deviations of its noise, tells nothing. Its
// uncertainty, in slides, is four deviations of that middle (each crossing
// moved by its scores' noise over the step, both by the level's) plus half
// of what the scores' bend between the two slides may move the crossings,
// up to a slide each.
slide_fraction estimate_slide_fraction(const float* scores, int slides, double deviation);

// The scores of a run of slide pictures over a band of rows: for each slide
// and each pixel of the band, the mean over a window around the pixel of
// the slide's light above black, max(0, slide - black) in integer
// intensities, each taken to the white's light where it has a gain. The window reaches `radius_x` and `radius_y` pixels either
// side, narrowed on both sides by the picture's edge so that it stays
// centred on the pixel. Only the band and the window's reach are ever held.
class slide_score_band {
 public:
  // `black` holds the integer intensity of every pixel of the black picture
  // (under the white's light); `gains`, where there are any, per picture
  // index the row gains that take a slide to the white's light (empty: none).
  slide_score_band(const std::vector<picture<3>>& pictures, const std::vector<std::uint8_t>& black,
                   const std::vector<std::vector<float>>* gains = nullptr);

  // Scores of slides `first` .. `first` + `slides` - 1 over rows [y0, y1),
  // slide after slide: scores()[s x band pixels + (y - y0) x width + x].
  void compute(int first, int slides, int y0, int y1, int radius_x, int radius_y);
  const std::vector<float>& scores() const { return scores_; }

 private:
  const std::vector<picture<3>>& pictures_;
  const std::vector<std::uint8_t>& black_;
  const std::vector<std::vector<float>>* gains_;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> columns_;  // running sums down each column
  std::vector<std::uint32_t> row_;      // running sums along one row of window columns
  std::vector<float> scores_;
};

}  // namespace oxel::calibration::detail
