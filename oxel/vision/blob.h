#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "oxel/math/vector.h"

namespace oxel::vision {

// A point where a blob's contour turns sharply: its place (fractions of the
// picture) and the contour's direction there in radians.
struct inflection_point {
  double x = 0.0;
  double y = 0.0;
  double angle = 0.0;
};

// One bright region of a picture, measured on its outer contour. Positions
// are pixels (x to the right, y with the row index), or fractions of the
// picture when the extractor normalises.
struct blob {
  using point = math::vector<2, double>;

  // -1 after extraction; set by the tracker (or a sort rank).
  std::int32_t id = -1;
  // Consecutive pictures the blob has been tracked; 0 when new.
  std::int32_t age = 0;
  // Mean of the contour points.
  point center{0.0, 0.0};
  // Bounding-box area of the contour.
  double area = 0.0;
  // Number of contour moves.
  double perimeter = 0.0;
  // perimeter / (2 box width + 2 box height).
  double perimeter_ratio = 0.0;
  // Length of `velocity`.
  double speed = 0.0;
  // center minus the matched blob's center of the previous picture.
  point velocity{0.0, 0.0};
  // Contour moves (or their share) per direction bin of 22.5 degrees.
  std::array<double, 16> angle_histogram{};
  // Sum over i = 0..7 of |bin i - bin i + 8|.
  double asymmetry = 0.0;
  std::vector<inflection_point> inflection_points;
  // The extreme contour points, each the first one met.
  point leftmost{0.0, 0.0};
  point rightmost{0.0, 0.0};
  point topmost{0.0, 0.0};
  point bottommost{0.0, 0.0};
};

}  // namespace oxel::vision
