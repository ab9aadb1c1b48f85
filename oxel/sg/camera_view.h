#pragma once

#include "oxel/math/matrix.h"

namespace oxel::gl::splines {
class warp;
}

namespace oxel::sg {

class primitive;
class sg_ui;
class view_control;

// What one primitive of the editor's scene sees, drawn into the current
// viewport of `width` x `height` pixels: the scene through a virtual
// camera, projector, camera or moving light (with the linked camera's
// image, the auto-calibration's displays, the projector's blend mask, its
// lens distortion, its warp and a camera's tracked blobs), or the texture of
// any other primitive. The window form (`preview` false) is the editor's
// camera view window; the preview form draws a projector's small offscreen
// preview. Nothing for a null primitive. Main thread, GL context current.
void render_camera_view(sg_ui& editor, primitive* p, int width, int height, bool preview, bool show_warp_points,
                        double alpha, bool offscreen);

// The current picture of the input device linked to a virtual camera,
// camera or moving light over the viewport (shrunk by the window zoom about
// the centre in Calibration), with the magnifier around the calibration's
// current pixel and a moving light's centre cross. False when nothing was
// drawn: no linked device, no picture yet, a tracking camera in video mode
// 7, or another kind of primitive.
bool draw_linked_camera_image(sg_ui& editor, primitive* p);

// A camera's tracked blobs over its view: red points with a level bar and
// their ids, and for a tracking camera its markers and their circles.
void draw_camera_tracking_overlay(sg_ui& editor, primitive* camera, int width, int height, double alpha);

// Redraws what the viewport shows through the lens distortion of the view's
// calibration.
void draw_lens_distortion(sg_ui& editor, view_control& view);

// Redraws what the viewport shows through the warp grid, turned by the
// orientation (GL's projection of the unit square), with the grid's points
// and lines on top when asked.
void draw_warp_output(sg_ui& editor, gl::splines::warp& warp, bool show_points,
                      const math::matrix<4, 4, double>& orientation);

// The orientation of a device's image: `view_rotation` quarter turns
// (1 to 3) or a mirror (`view_flip` 4 in x, 5 in y), after a uniform
// scale of x and y. Returns `out`.
math::matrix<4, 4, double>& get_view_orientation_matrix(sg_ui& editor, math::matrix<4, 4, double>& out,
                                                        int view_flip, int view_rotation, double scale);

}  // namespace oxel::sg
