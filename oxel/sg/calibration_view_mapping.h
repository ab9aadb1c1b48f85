#pragma once

#include <array>

namespace oxel::sg {

// How the pointer over a device's calibration view maps onto the device's
// image. `flip` 4 mirrors x ("View Flip"), 5 mirrors y ("View Flop");
// `rotation` turns by quarter turns ("View 0" to "View 270").

// A pointer motion in view pixels as motion in the device's view (h, v).
inline std::array<double, 2> calibration_view_delta(double dx, double dy, int flip, int rotation) {
  if (flip == 4) dx = -dx;
  if (flip == 5) dy = -dy;
  switch (rotation) {
    case 1: return {-dy, dx};
    case 2: return {-dx, -dy};
    case 3: return {dy, -dx};
    default: return {dx, dy};
  }
}

// A pointer position over the view's image (pixels of a width x height
// view) as a position on the device's image, 0 to 1 with y down, for the
// image shown at `zoom` about its centre.
inline std::array<double, 2> calibration_view_image_position(double x, double y, int width, int height, int flip,
                                                             int rotation, double zoom) {
  double nx = width > 0 ? x / width : 0.0;
  double ny = height > 0 ? y / height : 0.0;
  if (flip == 4) nx = 1.0 - nx;
  if (flip == 5) ny = 1.0 - ny;
  double u = nx, w = ny;
  switch (rotation) {
    case 1: u = 1.0 - ny; w = nx; break;
    case 2: u = 1.0 - nx; w = 1.0 - ny; break;
    case 3: u = ny; w = 1.0 - nx; break;
    default: break;
  }
  if (zoom == 0.0) return {u, w};
  const double o = (1.0 - zoom) / 2.0;
  return {(u - o) / zoom, (w - o) / zoom};
}

}  // namespace oxel::sg
