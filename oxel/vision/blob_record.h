#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace oxel::vision {

// A point where a blob's contour turns sharply: its place (fractions of the
// picture) and the contour's direction there in radians.
struct inflection_point {
  double x = 0.0;
  double y = 0.0;
  double angle = 0.0;
};

// One blob found in a picture, copied by value in lists. Coordinates are
// fractions of the picture, x to the right and y upwards (from the bottom row
// of the read-back picture). Also called blob.
struct blob_record {
  // -1 as extracted; the tracker's id (1, 2, 3 ...) or a sort rank (0, 1, 2 ...).
  std::int32_t id = -1;
  // Frames the blob has been tracked; 0 for a new track.
  std::int32_t age = 0;
  // Mean of the contour pixels.
  double center_x = 0.0;
  double center_y = 0.0;
  // The area of the contour's bounding box, a fraction of the picture (also called area).
  double size = 0.0;
  // Contour steps, a fraction of the picture's pixel count.
  double contour_length = 0.0;
  // Contour steps over the bounding box's perimeter, both in pixels.
  double perimeter_ratio = 0.0;
  // Change of the centre since the matched blob of the previous frame (dx,
  // dy), and its length.
  double speed = 0.0;
  double velocity_x = 0.0;
  double velocity_y = 0.0;
  // Per direction bin of 22.5 degrees (bin i at angle i x 0.3927 radians), the
  // share of the contour steps in that direction; all 0 unless angles are computed.
  std::array<double, 16> direction_histogram{};
  // Sum over i = 0 to 7 of |bin i - bin i + 8|.
  double asymmetry = 0.0;
  std::vector<inflection_point> inflection_points;
  // The extreme points, each the first contour pixel met: left-most,
  // right-most, lowest and highest.
  double min_x = 0.0;
  double y_at_min_x = 0.0;
  double max_x = 0.0;
  double y_at_max_x = 0.0;
  double x_at_min_y = 0.0;
  double min_y = 0.0;
  double x_at_max_y = 0.0;
  double max_y = 0.0;
};

using blob = blob_record;

}  // namespace oxel::vision
