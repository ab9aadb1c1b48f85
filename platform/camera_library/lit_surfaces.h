#pragma once
// What a simulated camera sees of the light a projector throws onto the
// scene: the scene's surfaces as flat quadrilaterals, the projector as a
// pinhole at the pose it truly stands at (which the program's scene may not
// know yet), each camera pixel mapped to the output pixel that lights the
// surface it looks at.

#include <vector>

namespace platform::camera_library {

// Where a device stands: position (metres) and rotation (degrees, about x,
// then y, then z); it looks along its +z, x right and y down in its picture.
struct device_pose {
  double position[3] = {0, 0, 0};
  double rotation[3] = {0, 0, 0};
};

// The world-from-device rotation of a pose, R = Rz Ry Rx, row-major.
void pose_rotation(const device_pose& pose, double r[3][3]);

// The projector whose output a camera watches, as it truly stands: a
// pinhole over its output's pixels (focal and centre in pixels, pixel
// centres at i + 0.5) and its pose.
struct lit_projector {
  int output = -1;
  int width = 1920;
  int height = 1080;
  double focal = 0.0;  // 0: the width
  double centre_x = -1.0, centre_y = -1.0;  // negative: the output's middle
  device_pose pose;
};

// A flat convex quadrilateral of the scene, its corners in order (metres).
struct lit_surface {
  double corners[4][3] = {};
};

// The ray of a camera pixel: its origin and direction in the world.
struct pixel_ray {
  double origin[3];
  double direction[3];
};

// Per camera pixel, row by row, the output pixel (x, y) of the projector
// whose light the camera sees there: the nearest surface along the pixel's
// ray, when the projector's ray reaches that point before any other surface
// and it lies inside the output; NaN where the camera sees no light of it.
// `rays` gives each pixel's ray (width x height of them).
std::vector<float> lit_output_map(const std::vector<pixel_ray>& rays, const lit_projector& projector,
                                  const std::vector<lit_surface>& surfaces);

}  // namespace platform::camera_library
