#pragma once

#include <cstdint>
#include <vector>

#include "oxel/calibration/structured_light_refinement.h"

namespace oxel::calibration {

// What decoding the pictures of one acquisition gives: the per-pixel decode
// (the layout of decoded_image, width x height x 3 values) and, for a grid
// pattern, the spots found with their code positions.
struct slac_decode_result {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<float> image;
  std::vector<grid_correspondence> points;
};

}  // namespace oxel::calibration
