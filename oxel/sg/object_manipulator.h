#pragma once

#include <array>
#include <cstdint>

#include "oxel/math/quaternion.h"
#include "oxel/math/vector.h"

namespace oxel::oglui {
struct mouse_event;
struct mouse_state;
}

namespace oxel::sg {

class primitive;
class scene_graph;
class view_control;

// A manipulator of the editor. The scene graph owns two: the first draws the
// transformation gizmo of the selected primitive (three axes with
// arrowheads, rings or boxes, 60 pixels long on screen whatever the zoom)
// and takes the editor's drags; the second draws the calibration overlays of
// the device shown for calibration. Matrices are GL's column order and are
// those of the last `draw`; the drags use them. Main thread, GL context
// current.
class object_manipulator {
 public:
  // Manipulator modes (the editor's toolbar).
  static constexpr int translate_mode = 0, rotate_mode = 1, scale_mode = 2, vertex_mode = 3, no_mode = 4,
                       point_mode = 5;
  // Transformation references.
  static constexpr int object_reference = 0, world_reference = 1;
  // Handles.
  static constexpr int no_handle = -1, centre_handle = 0, x_handle = 1, y_handle = 2, z_handle = 3;
  // Screen length of the axes, in pixels.
  static constexpr double handle_pixels = 60.0;

  object_manipulator() = default;
  object_manipulator(const object_manipulator&) = delete;
  object_manipulator& operator=(const object_manipulator&) = delete;

  void set_scene_graph(scene_graph* scene) { scene_ = scene; }
  scene_graph* get_scene_graph() const { return scene_; }

  // ---- The gizmo ----
  // Draws the primitive's gizmo for the manipulator mode, the transformation
  // reference and the task mode (in "Operation" the primitive's vertices are
  // highlighted as well); nothing for a null primitive or mode 4. With Ctrl
  // held (and not Shift) only the axes and the centre cube show.
  void draw(primitive* p, int mode, int reference, int task_mode);
  // Multiplies the GL modelview by the primitive's manipulator frame: its
  // world rotation (none for "World", except in scale mode) at its position,
  // moved to the look-at point of a point-of-interest camera (translate mode)
  // or the selected point (point mode), then by its centre offset.
  void apply_placement(primitive* p, int reference, int mode);
  // The axis length that spans 60 pixels from the frame's origin.
  void update_handle_length();
  // The manipulator-frame vector that a pixel offset at its origin stands
  // for, through the captured matrices.
  math::vector<3, double> screen_offset_to_local(const math::vector<2, double>& pixels) const;
  void draw_axes();
  void draw_pivot_handles();
  void draw_translate_handles();
  void draw_rotate_handles();
  void draw_scale_handles();
  // The inverse of the GL projection of a window point; `out` is left as it
  // is when the viewport has no width or height.
  static void unproject(double window_x, double window_y, double window_z, const double modelview[16],
                        const double projection[16], const int viewport[4], math::vector<3, double>& out);

  // ---- The calibration overlays ----
  // The device's calibration points on its reference model in the current
  // matrices: white the current one, blue the active ones (again over the
  // model, twice as large), green the others; with Ctrl and Shift held the
  // reference model's vertices additively over everything. The point size is
  // the caller's.
  void draw_3d_calibration_points(primitive* device);
  // The 2D tools over the device's own view, in a unit square mirrored by
  // `view_flip` (4 x, 5 y), turned by `view_rotation` quarter turns and
  // shrunk about its centre by `zoom`: the image frame, a cross per active
  // pixel (`cross_size` keeps its screen size at any zoom), lines through the
  // current pixel and a dot per active pixel, the current one blinking green
  // and black every 10 frames. A calibration whose pixel and activity lists
  // differ in length draws nothing and is reported at most once a second.
  void draw_2d_calibration_tools(primitive* device, bool highlight_current, bool display_lines, bool display_cross,
                                 double cross_size, double line_width, double zoom, int view_flip, int view_rotation,
                                 const std::array<double, 4>& point_colour,
                                 const std::array<double, 4>& highlight_colour, double alpha);

  // ---- The editor's picks and drags ----
  // The calibration pick of the editor: binds the device's current pixel
  // to the nearest projected calibration point (or, when asked, adds a point
  // at the nearest vertex of the view's reference model). The mouse is
  // normalised over the editor viewport, y downwards; matrices are GL's
  // column order. False when nothing lies within 2 / (width + height).
  bool pick_calibration_point(primitive* device, const std::array<double, 2>& mouse, bool set_pixel,
                              bool include_model_vertices, const double modelview[16], const double projection[16],
                              const int viewport[4], view_control& view);
  // The same pick for one mouse event of the editor's 3D view on a
  // projector, camera or moving light, through the matrices of the last
  // calibration overlay drawn and the device's current view: a left press
  // with Ctrl makes the nearest point current, a left double-click with Ctrl
  // held also activates it at its pixel (or deactivates it); Shift lets the
  // reference model's vertices compete, a won vertex becoming a new point.
  // Other events only keep the pointer's place. True when something changed.
  bool pick_calibration_point(primitive* device, const oglui::mouse_event& e);
  // One pointer event of the device's calibration view (pointer_local over
  // a width x height image shown at `zoom`, mirrored and turned by `flip`
  // and `rotation`): the wheel steps the current point, Ctrl with a right
  // press adds the nearest point, a left press (Ctrl: on the nearest
  // pixel's point) or drag (Shift: a tenth of the motion) moves the current
  // pixel and solves again; the view then follows the calibration. True
  // when the calibration changed.
  bool apply_calibration_view_event(primitive* device, const oglui::mouse_state& mouse, int width, int height,
                                    double zoom, int flip, int rotation);
  // Mouse event states and the button the drags take.
  static constexpr int mouse_pressed = 0, mouse_released = 1, mouse_dragged = 3, mouse_double_clicked = 4;
  static constexpr int left_button = 0;
  // Hit-test kinds: translate handles, rotation rings, scale or pivot handles.
  static constexpr int translate_handles = 0, rotation_rings = 1, scale_handles = 2;
  // A handle or ring is grabbed from this many pixels at most (rings: less).
  static constexpr double grab_pixels = 20.0;

  // The drags of the editor's 3D view, each from the matrices of the last
  // `draw`: a press of the left button grabs the handle under the pointer
  // (x, y in pixels from the view's top left), each drag step with it held
  // changes the primitive and reports the change (new minus old) in
  // `change`, which a step that changes nothing leaves as it is. Nothing
  // for a null primitive. Translate moves the primitive, the look-at point
  // of a point-of-interest camera, or in point mode the selected point
  // (picking the nearest one when the press misses the gizmo).
  void drag_translate(primitive* p, int x, int y, int state, int button, int mode, int reference,
                      math::vector<3, double>& change);
  // Turns about the grabbed ring's axis (the world's with "World"), 2h
  // radians a step for h = a quarter of the pointer's move along x + y
  // times 0.05 (and 0.01 with Shift), always from the orientation at the
  // press.
  void drag_rotate(primitive* p, int x, int y, int state, int button, int reference,
                   math::vector<3, double>& change);
  // Scales along the grabbed axis, or all three for the centre.
  void drag_scale(primitive* p, int x, int y, int state, int button, int reference, math::vector<3, double>& change);
  // Moves the pivot (the centre offset), keeping the primitive in place.
  void drag_pivot(primitive* p, int x, int y, int state, int button, int reference, math::vector<3, double>& change);
  // One mouse event of the editor's 3D view on the primitive: the event's
  // modifiers (cleared by a release), then mode 3 the anchor pick (in task
  // mode 3), mode 4 nothing, and otherwise with Ctrl alone the pivot drag,
  // else the translate (modes 0 and 5), rotate or scale drag. The change the
  // step applied, zero when none.
  math::vector<3, double> apply_mouse_event(primitive* p, const oglui::mouse_event& e, int mode, int reference,
                                            int task_mode);
  // The handle under the pointer for the kind into `hit_handle`, with its
  // screen direction into `axis_screen_dir`: the nearest of the centre and
  // the three tips within 20 pixels (ties keep the earlier), or the nearest
  // ring closer than 20 pixels (ties: X, then Y).
  void hit_test(int x, int y, int kind);
  // The pointer's distance in pixels to the nearest of the ring's 37
  // samples (axis 1 X, 2 Y, 3 Z).
  double ring_distance(int x, int y, int axis) const;
  // Selects the point of the primitive's point list whose projection lies
  // nearest to the pointer, however far.
  void pick_nearest_point(primitive* p, int x, int y);
  // A point of the manipulator frame (or, with `object_frame`, of the
  // primitive's own) in mouse coordinates: pixels from the viewport's top left.
  math::vector<2, double> to_screen(const math::vector<3, double>& point, bool object_frame) const;

  // The drag along the grabbed axis since the last handled mouse event: 0.01
  // of the pointer's move along the axis's screen direction (0.0001 with
  // Shift held).
  double axis_drag_amount(int x, int y) const;

  // Ctrl and Shift as the last mouse event or the live keyboard has them.
  bool is_ctrl_held() const;
  bool is_shift_held() const;

  double modelview[16]{};
  double object_modelview[16]{};
  double projection[16]{};
  double object_projection[16]{};
  int viewport[4]{};
  math::vector<3, double> axis_screen_dir{0.0, 0.0, 0.0};
  double handle_length = 0.5;
  math::vector<3, double> rotation_axis{0.0, 0.0, 0.0};
  int hit_handle = no_handle;
  math::quaternion start_orientation;
  math::quaternion drag_rotation;
  int last_mouse_x = 0;
  int last_mouse_y = 0;
  // The pointer of the last calibration pick event, normalised over the
  // surface; (-1, -1) before the first.
  std::array<double, 2> last_normalised_mouse{-1.0, -1.0};
  bool ctrl_down = false;
  bool alt_down = false;
  bool shift_down = false;

 private:
  scene_graph* scene_ = nullptr;
  // The dots' blink counter of the 2D tools.
  std::uint32_t blink_frames_ = 0;
};

}  // namespace oxel::sg
