#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "oxel/math/matrix.h"
#include "oxel/math/vector.h"

namespace oxel::blending {

// One projector that covers an object on a blend channel, as the projector
// output programs weigh it against the others.
struct blending_cache_entry {
  int projector_id = -1;
  // The projector's position in the blending projector list.
  int projector_index = 0;
  // The projector's contrast; sent as the w of the centre.
  double contrast = 0.0;
  // Whether the projector's depth range is tested.
  std::uint8_t z_check = 0;
  // Projection x modelview of the projector's view, row-major.
  math::matrix<4, 4, double> view_projection = math::matrix<4, 4, double>::identity();
  math::vector<3, double> centre{0.0, 0.0, 0.0};
};

// Blend channel -> object id -> the projectors covering that object on it.
using blending_cache = std::map<int, std::map<int, std::vector<blending_cache_entry>>>;

// What is passed beside the cache: whether blending applies and the blending
// type the cache was built for (7 takes every object, whatever its sources).
struct blending_cache_info {
  bool blending = false;
  int kind = 0;
};

// The blend-share curve of a projector's output.
struct blend_settings {
  double gain = 1.0;
  double gamma = 2.2;
  double curve_exponent = 1.0;
  double black_level = 0.0;
  double black_level_projector_count = 2.0;
};

}  // namespace oxel::blending
