#pragma once

#include <array>

#include "oxel/gl/engine.h"

namespace oxel::gl {

using vector2d = std::array<double, 2>;

// Pushes a projection (perspective when fov_degrees is not 0, else an
// orthographic box scaled to the given width and height, 0 counting as 0.1)
// and a modelview looking from eye at centre. With horizontal_fov the angle
// is taken across the width. pop_camera_view undoes it.
void push_camera_view(double fov_degrees, double aspect, double ortho_width, double ortho_height,
                      const vector3d& eye, const vector3d& centre, const vector3d& up,
                      const vector2d& lens_shift, bool horizontal_fov, double far_plane);
// Pops the projection, then the modelview; GL_MODELVIEW stays current.
void pop_camera_view();

// Multiplies the current matrix by a view from eye towards centre.
void look_at(float eye_x, float eye_y, float eye_z, float centre_x, float centre_y,
             float centre_z, float up_x, float up_y, float up_z);
vector3f cross(const vector3f& a, const vector3f& b);
// Multiplies the current matrix by a perspective projection.
void perspective(float fov_degrees, float aspect, float near_plane, float far_plane);
// The window coordinates of a point (matrices in GL's column order); the
// outputs are untouched when a pointer is null or the clip w is 0.
void project_point(double x, double y, double z, const double modelview[16],
                   const double projection[16], const int viewport[4], double* window_x,
                   double* window_y, double* window_z);

}  // namespace oxel::gl
