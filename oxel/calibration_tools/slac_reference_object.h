#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "oxel/math/vector.h"

namespace oxel::calibration {

// The object a camera's points lie on, as the projector solve reads it: the
// scene's 3D object supplies it (the scene sits above this library).
class slac_reference_object {
 public:
  using vector3 = math::vector<3, double>;

  // One rigid point in world coordinates. An id of 1 or more is a beacon's;
  // below 1 a passive point such as a retro-reflector.
  struct rigid_point {
    std::int32_t id = 0;
    vector3 position{0.0, 0.0, 0.0};
  };

  virtual ~slac_reference_object() = default;
  // The object's own rigid points, world coordinates.
  virtual std::vector<rigid_point> get_world_rigid_points() const = 0;
  // The nearest point of the object on the ray origin + t x direction with
  // t >= min_t (t counts in lengths of direction): true with it in `hit`.
  virtual bool intersect_ray(const vector3& origin, const vector3& direction, vector3& hit, double min_t) const = 0;
};

}  // namespace oxel::calibration
