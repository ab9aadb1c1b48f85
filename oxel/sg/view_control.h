#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/blending/blending_parameters_data.h"
#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/math/matrix.h"
#include "oxel/math/vector.h"

namespace oxel::sg {

class primitive;

// One entry of a visibility list: a primitive that the device sees, or one
// that blocks it.
class visibility_entry {
 public:
  std::int32_t id = -1;
  bool blocker = false;
  bool operator==(const visibility_entry&) const = default;
  // Reads a <vs> element; when the next token does not open one the stream
  // goes back and nothing changes.
  void load_xml(std::istream& in);
};

// The fixture preset data of a moving light: its pan and tilt, the pose
// that belongs to that position with its error, the primitives it sees and
// the blending parameters of the output.
class fix_data {
 public:
  fix_data() = default;
  fix_data(std::string preset_name, std::int32_t preset_id) : name(std::move(preset_name)), id(preset_id) {}

  std::string name = "Fixture Preset";
  std::int32_t id = -1;
  double pan = 0.0;
  double tilt = 0.0;
  double pee = 0.0;
  math::matrix<4, 4, double> pe;
  std::vector<visibility_entry> visibility_list;
  blending::blending_parameters_data bpd;

  // The first entry with that id, or null.
  visibility_entry* find_visibility_entry(std::int32_t vid);
  // Removes the first entry of that id.
  void remove_visibility_id(std::int32_t vid);
  void save_xml(std::ostream& out) const;
  void load_xml(std::istream& in);
};

// The pose-and-lens record of everything that looks at the scene: a base
// frame (rigid 3x4: the view's axes and its eye) with a pan and a tilt on
// top of it, a look distance and a lens (vertical field of view, aspect,
// shift, or an orthographic size). It pushes its GL projection and
// modelview, captures them to project points, follows its calibration and
// carries the fixture data with the list of what the device sees. Pan and
// tilt are radians; fields of view degrees (0 orthographic).
class view_control {
 public:
  using vector2 = math::vector<2, double>;
  using vector3 = math::vector<3, double>;
  using matrix3 = math::matrix<3, 3, double>;
  using matrix34 = math::matrix<3, 4, double>;
  using matrix4 = math::matrix<4, 4, double>;
  using visibility = visibility_entry;

  view_control();
  view_control(const view_control&) = default;
  view_control& operator=(const view_control&) = default;
  // Frame, pan, tilt, distance, lens and projection mode.
  bool operator==(const view_control& other) const;

  // Back to the defaults from the frame through the viewport; both flags
  // cleared. The explicit and captured products, the reference, the
  // fixture data and the calibration stay.
  void reset();

  // ---- Pose and navigation ----
  matrix34 get_frame() const { return frame; }
  void set_frame(const matrix34& f) { frame = f; }
  vector3 get_position() const { return frame.get_column(3); }
  void set_position(const vector3& p);
  void set_frame_rotation(const matrix3& r);
  // Rx(x) Ry(y) Rz(z), degrees; the position stays.
  void set_frame_rotation_euler(double x, double y, double z);
  void set_pan_tilt(double new_pan, double new_tilt) {
    pan = new_pan;
    tilt = new_tilt;
  }
  double get_pan() const { return pan; }
  double get_tilt() const { return tilt; }
  double get_distance() const { return distance; }
  void set_distance(double d) { distance = d; }
  // pan -= dp, tilt -= dt about the eye; returns the new pan.
  double rotate_view(double dp, double dt);
  matrix3 get_pan_tilt_rotation() const;
  // Camera to parent: frame rotation x Ry(pan) Rx(tilt), at the eye.
  matrix34 get_view_matrix() const;
  matrix4 get_view_rotation4() const;
  vector3 get_view_direction() const;
  vector3 get_look_at_point() const;
  // The horizontal field of view in degrees for the vertical one and the
  // aspect; the vertical one itself when its half-angle tangent is 0.
  double get_view_fovx() const;
  // Keeps the eye and looks at the point; a point at the eye keeps pan and tilt.
  void aim_at(const vector3& point);
  void set_look_at_x(double v);
  void set_look_at_y(double v);
  void set_look_at_z(double v);
  // Turns about the look-at point.
  void orbit(double dp, double dt);
  // Moves in the view plane by 0.1 x the distance per unit.
  void shift_view(double dx, double dy);
  void shift_view_horizontal(double dx) { shift_view(dx, 0.0); }
  // Towards the look-at point by the factor exp(-0.1 x amount), never
  // nearer than 0.01; an orthographic view zooms its size instead.
  void dolly(double amount);
  // Moves the eye 0.1 x amount of the way to the look-at point; the
  // orientation and the distance stay, so the look-at point moves along.
  void travel(double amount);
  // Moves the eye along the view's x axis by amount x the distance.
  void pan_by_distance(double amount);

  // ---- Lens and GL ----
  double get_view_fovy() const { return view_fovy; }
  void set_view_fovy(double degrees);
  double get_portrait_fovy() const;
  double& view_aspect_ratio_ref() { return view_aspect_ratio; }
  double& ortho_width_ref() { return ortho_width; }
  double& ortho_height_ref() { return ortho_height; }
  // Pushes both GL matrix stacks and loads this view's projection and
  // modelview for the world matrix, aspect and pre-projection; the caller pops.
  void push_gl_matrices(const matrix4& world, double aspect, const matrix4& pre_projection);
  // Pushes with the view's own aspect, reads back the matrices and the
  // viewport, derives the view projection, pops.
  void capture_gl_matrices(const matrix4& world);
  // The captured view projection followed by its inverse (32 values).
  const double* get_view_projection() const { return view_projection.data(); }
  const matrix4& get_inverse_view_projection() const { return inverse_view_projection; }
  // The captured projection, GL column order.
  const std::array<double, 16>& get_gl_projection() const { return captured_projection; }
  const std::array<double, 16>& get_gl_modelview() const { return captured_modelview; }
  const std::array<std::int32_t, 4>& get_viewport() const { return viewport; }
  // A world point through the captured matrices: window pixel x, y (GL's
  // origin at the bottom left) and the depth 0..1.
  vector3 project_point(const vector3& p) const;
  // What capture_gl_matrices makes of the view, reckoned without GL: the
  // projection of world points to the view's picture in the calibration's
  // form (x right and y down from 0 to 1 across it, depth negative in
  // front), for the world matrix of the owner; the view's solved
  // calibration where it follows one. False for an orthographic view, a
  // field of view outside 0 to 180 degrees, explicit matrices, or a
  // calibration with enough points but no solve.
  bool get_picture_projection(const matrix4& world, matrix34& projection) const;
  // Whether the calibration holds a computed projection (solved from the
  // correspondences, or given by a solver or a tracked device with none):
  // then it, with its pose, is the view's pose and lens wherever the view
  // is drawn or projected.
  bool follows_calibration() const;
  // Pose and lens from the calibration, for the world matrix of the owner.
  void update_from_calibration(const matrix4& world);
  // Row-major projection and modelview that replace the lens while
  // `use_explicit_matrices` is set (a headset's eyes).
  void set_explicit_matrices(const matrix4& projection, const matrix4& modelview);
  const matrix4& get_explicit_projection() const { return explicit_projection; }
  const matrix4& get_explicit_modelview() const { return explicit_modelview; }

  calibration::calibration_3d_interface& get_calib_interface() { return calib_interface; }
  const calibration::calibration_3d_interface& get_calib_interface() const { return calib_interface; }

  // ---- Reference and visibility ----
  std::int32_t get_prim_ref_id() const { return prim_ref_id; }
  void set_prim_ref_id(std::int32_t id) { prim_ref_id = id; }
  // Makes the primitive the calibration's reference; with `load_points` its
  // model vertices become the correspondences (none active) and the
  // calibration is solved again.
  void set_reference_primitive(primitive* p, bool load_points);
  fix_data& get_fix_data() { return fixture_data; }
  const fix_data& get_fix_data() const { return fixture_data; }
  void add_visibility_id(std::int32_t id);
  void remove_visibility_id(std::int32_t id) { fixture_data.remove_visibility_id(id); }
  std::vector<std::int32_t> get_visibility_ids(bool all) const;
  const std::vector<visibility_entry>& get_visibility_list() const { return fixture_data.visibility_list; }
  std::vector<visibility_entry>& get_visibility_list() { return fixture_data.visibility_list; }

  // ---- The <view_control> element ----
  void save_xml(std::ostream& out) const;
  void load_xml(std::istream& in);

  matrix34 frame;
  double pan = 0.0;
  double tilt = 0.0;
  double distance = 2.0;
  vector2 c_offset{0.0, 0.0};
  double view_fovy = 53.0;
  double view_aspect_ratio = 16.0 / 9.0;
  double ortho_width = 20.0;
  double ortho_height = 20.0;
  double pyramid_length = 0.5;
  double max_plength = 0.0;
  bool portrait_mode = false;
  std::int32_t projection_mode = 0;
  // The focus range in metres (min, max).
  double fmin = 0.0;
  double fmax = 0.0;
  // Set while a linked input device feeds the view. Not saved.
  bool live_input = false;
  bool use_custom_matrix = false;
  bool use_explicit_matrices = false;
  std::int32_t prim_ref_id = -1;

 private:
  std::array<double, 16> captured_modelview{};
  std::array<double, 16> captured_projection{};
  std::array<std::int32_t, 4> viewport{0, 0, 1, 1};
  // view_projection and its inverse side by side, as callers read them.
  std::array<double, 32> view_projection{};
  matrix4 inverse_view_projection;
  matrix4 explicit_projection;
  matrix4 explicit_modelview;
  fix_data fixture_data;
  calibration::calibration_3d_interface calib_interface;
};

}  // namespace oxel::sg
