#pragma once

#include <vector>

#include "oxel/picture/picture.h"
#include "oxel/vision/blob.h"

namespace oxel::vision {

// Finds the bright regions of a one-byte picture by following their outer
// contours on a grid of `step` pixels, and measures each. The settings are
// public; the mask of contour pixels is kept between calls (resized with the
// input).
class blob_extractor {
 public:
  // Results in fractions of the picture: centre and extreme points over
  // (width, height), area and perimeter over the pixel count, histogram and
  // asymmetry over the number of moves.
  bool normalize = true;
  // The direction histogram, the asymmetry and the inflection points.
  bool compute_angles = true;
  // Pixel step of the scan and of the contour moves (below 1 counts as 1).
  int step = 1;
  // Foreground from threshold x 255 (truncated) up.
  double threshold = 0.5;
  // Contour points on each side of a point whose mean directions are compared.
  double inflection_wnd_size = 10.0;
  // The least turn, in degrees, of an inflection point.
  double inflection_min_angle = 45.0;
  // The least squared distance (fractions of the picture) between two
  // inflection points; a nearer one is merged into the earlier one.
  double inflection_min_dist = 0.0;
  // 0: four neighbours, 1: eight.
  int neighbourhood = 0;
  // 1 where a contour has passed.
  picture<1> mask;

  // The blobs of the picture, in scan order of their contours' starts.
  std::vector<blob> extract(const picture<1>& picture);
  // Every setting of `other`, not its mask.
  void copy_settings(const blob_extractor& other);
};

}  // namespace oxel::vision
