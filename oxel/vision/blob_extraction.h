#pragma once

#include <vector>

#include "oxel/picture/picture.h"
#include "oxel/vision/blob_record.h"

namespace oxel::vision {

// How extract_blobs reads a picture.
struct blob_extraction_settings {
  // Divide x by the width, y by the height, areas and lengths by the pixel
  // count and the histogram by the contour steps.
  bool normalise = true;
  // Fill the direction histogram, the asymmetry and the inflection points.
  bool compute_angles = true;
  // Pixels between two read pixels, along both axes; below 1 counts as 1.
  int step = 1;
  // A pixel counts when its byte is at least threshold x 255, truncated (127).
  double threshold = 0.5;
  // Contour steps before and after a point whose mean directions are compared.
  double inflection_window = 10.0;
  // Degrees the contour must turn at an inflection point.
  double inflection_min_angle = 45.0;
  // The least distance between two kept inflection points (normalised like x).
  double inflection_min_distance = 0.0;
  // 0: four neighbours; 1: eight.
  int neighbourhood = 0;
  // The pixels already given to a blob; sized and cleared by each extraction.
  picture<1> visited;

  // Copies every option of `other`, not the mask.
  void copy_options(const blob_extraction_settings& other);
};

// The regions of counting pixels of a one-byte picture (rows bottom to top),
// in scan order of their first pixels. The picture is read on a grid of
// `step` pixels inside a border of one step; each region's fields come from
// its outer contour, followed in steps of `step` pixels; holes make no blob.
std::vector<blob_record> extract_blobs(blob_extraction_settings& settings, const picture<1>& picture);

}  // namespace oxel::vision
