#pragma once

#include <array>

#include "oxel/sg/view_control.h"

namespace oxel::sg {

// The 3D editor's state that the application's views reach: the view it
// looks through and its grid switch. Until the editor exists its scene is a
// fixed set of coloured panels around the origin.
class sg_editor {
 public:
  static view_control& get_active_view_control();
  static bool& show_grid();
  // Renders the scene into the current viewport through the active view:
  // its external matrices when it has them, else a perspective from its eye.
  static void render_scene(int width, int height);
  // The column-major view matrix of an eye looking at a point (y up).
  static std::array<double, 16> look_at_matrix(const math::vector<3, double>& eye,
                                               const math::vector<3, double>& target);
  // A column-major perspective projection.
  static std::array<double, 16> perspective_matrix(double fov_y_degrees, double aspect, double near_plane,
                                                   double far_plane);
};

}  // namespace oxel::sg
