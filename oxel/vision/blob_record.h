#pragma once

#include <cstdint>

namespace oxel::vision {

// One blob found in a picture, copied by value in lists. Coordinates are
// fractions of the picture, x to the right and y upwards. Also called blob.
struct blob_record {
  // Persistent id given by the tracker; negative: none yet.
  std::int32_t id = -1;
  // Frames the blob has been tracked.
  std::int32_t age = 0;
  double center_x = 0.0;
  double center_y = 0.0;
  // The blob's area.
  double size = 0.0;
  // Change of the centre since the previous frame, and its length.
  double speed = 0.0;
  double velocity_x = 0.0;
  double velocity_y = 0.0;
  // The extreme points: left-most, right-most, lowest and highest.
  double min_x = 0.0;
  double y_at_min_x = 0.0;
  double max_x = 0.0;
  double y_at_max_x = 0.0;
  double x_at_min_y = 0.0;
  double min_y = 0.0;
  double x_at_max_y = 0.0;
  double max_y = 0.0;
};

}  // namespace oxel::vision
