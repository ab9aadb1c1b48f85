#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/vertex_layouts.h"
#include "oxel/sg/device_model_library.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/primitive_data.h"
#include "oxel/sg/view_control.h"

namespace oxel::sg {

class mesh_model;

// The ten world points of a camera's view shape: the eye, a point on its
// axis and the far rectangle, plus the near rectangle of an orthographic
// box; rectangles in the order bottom-left, bottom-right, top-right,
// top-left as seen through the view. What a view does not give stays zero.
struct frustum_points {
  vector3 apex{0.0, 0.0, 0.0};
  vector3 axis_end{0.0, 0.0, 0.0};
  std::array<vector3, 4> corners{};
  std::array<vector3, 4> near_corners{};
};

// A device's throw at its pyramid length: the image there, its pixel size
// (millimetres), its light (lux from kilo-lumens), the lens and its aim.
struct projection_study {
  double throw_distance = 0.0;
  double area = 0.0;
  double cone_base_width = 0.0;
  double cone_base_height = 0.0;
  double diagonal = 0.0;
  double pixel_width = 0.0;
  double pixel_height = 0.0;
  double lux = 0.0;
  double fov_x = 0.0;
  double fov_y = 0.0;
  double lens = 0.0;
  double altitude = 0.0;
  double azimuth = 0.0;
  double lens_shift_x = 0.0;
  double lens_shift_y = 0.0;
};

// A camera of the scene that any code can draw through: its own view and
// lens record, kept in step with its transform (moving, scaling or turning
// the primitive moves, lengthens or turns the view), and the renderer
// options of what it sees. A new one stands at (0, 0, 2) looking at the
// origin.
class virtual_camera : public primitive {
 public:
  explicit virtual_camera(const std::string& name);
  virtual_camera(const virtual_camera&) = default;

  std::int32_t type() const override { return virtual_camera_type; }
  bool is_type_of(std::int32_t t) const override { return t == virtual_camera_type; }
  bool is_mapping_surface() const override { return false; }
  // The frustum, when the opacity is not 0.
  void render(const render_options& options) override;
  std::ostream& save(std::ostream& out) const override;
  std::istream& load(std::istream& in) override;

  // The primitive's setter, then the current view follows: its position
  // (translation), its pyramid length and look distance (scale z, never
  // below 0.01), its frame rotation (rotation); then refresh.
  void set_translation(const vector3& t, bool update_key) override;
  void set_scale(const vector3& s, bool update_key) override;
  void set_rotation(const vector3& r, bool update_key) override;

  view_control& get_view_control() { return view_; }
  const view_control& get_view_control() const { return view_; }
  // The view the device looks through: its own one here.
  virtual view_control& get_current_view_control() { return view_; }
  // The translation becomes the view's position and the rotation the
  // view's frame rotation as X-Y-Z angles (written through to the key).
  virtual void apply_view_to_transform(const view_control& view);
  virtual void apply_current_view_to_transform() { apply_view_to_transform(get_current_view_control()); }
  // Run by every transform setter: nothing for a camera.
  virtual bool refresh() { return true; }
  // Aims at a point of the parent's space: the scale becomes (1, 1,
  // distance) and the view goes into the transform.
  void look_at(const vector3& point);
  // The primitive's reset, then the current view's; the primitive then
  // stands where that view puts it.
  void reset_transformation() override;

  // Pushes both GL matrix stacks with the current view's projection and
  // modelview for the parent's world matrix; pop_gl_view pops them.
  void push_gl_view(double aspect);
  void pop_gl_view();
  // The current view's shape in world coordinates, sent back through the
  // view's own GL matrices (a GL context must be current): a pyramid cut at
  // `pyramid_length` (or the shorter `max_plength`) for a perspective view
  // of 0 to 180 degrees, the box from the near plane for an orthographic
  // one, only the eye and axis point otherwise. False, with nothing written,
  // for a view with more than three active correspondences but no solved
  // calibration.
  bool compute_frustum(frustum_points& out);
  // Appends the shape to the mesh: the pyramid's eye and far corners with
  // its four sides, or the box's two rectangles; nothing for other views.
  void build_frustum_mesh(mesh_model& target);
  // Where the body model stands in the parent's space: the view's pose,
  // a quarter turn about z in portrait mode, and a half turn about y while
  // the view is uncalibrated (its model looks along +z).
  matrix4 get_device_model_matrix();
  // The view's shape in world coordinates: translucent additive faces with
  // depth writes off (the caller's), outlined in the projection colour, the
  // up marker on the image's top edge, the eye, the axis and the lens
  // points; wire shapes for the cylinder, sphere and cube-map views.
  void draw_frustum(const std::array<double, 4>& color);

  // The translucent light beam of a projector (a pyramid beyond the view's
  // far rectangle, as far again as the throw at which the power gives 500
  // lux) or of a moving light (a cone through the near plane's inscribed
  // circle), bright at the lens with the slow pulse of the system clock and
  // clear at the far end, in the projection colour. The current colour is
  // left at the lens's; nothing is drawn for another kind of device, a
  // view that is not a perspective of 0 to 180 degrees, or a projector
  // whose calibration has more than three active points but is not solved.
  void draw_projector_beam();
  void draw_moving_light_beam();
  // A beam's triangles with the lens at `alpha`: four for a projector,
  // twenty for a moving light; none where the beam is not drawn.
  std::vector<gl::vertex_c4f_n3f_v3f> projector_beam_vertices(float alpha);
  std::vector<gl::vertex_c4f_n3f_v3f> moving_light_beam_vertices(float alpha);
  // The lens alpha of a beam at the system time `now_ms`.
  static float beam_pulse_alpha(double opacity, std::uint32_t now_ms);
  // How far a beam reaches past the view's far rectangle.
  double beam_length();

  std::int32_t get_linked_camera_data_id() const { return linked_camera_data_id; }
  // Links an input device (-1: none); the current view is live exactly while one is linked.
  void set_linked_camera_data_id(std::int32_t id);
  std::pair<int, int> get_projector_resolution() const { return projector_resolution; }
  // The planning figures of the current view (all zero for a view that is
  // orthographic, has no positive field of view, or whose calibration has
  // enough active points but is not solved).
  projection_study compute_projection_study();

  // Where the rays through the image centre and its corners (bottom-left,
  // top-left, top-right, bottom-right) met the scene at the last extension;
  // drawn with the frustum and listed by the projection study. Not saved.
  std::vector<vector3> extension_points;
  std::int32_t linked_camera_data_id = -1;
  bool target_editing = false;  // not saved
  // The translate gizmo stands at the look-at point. Not saved.
  bool point_of_interest = false;
  device_model body_model;
  bool enable_shading = false;
  std::array<double, 4> projection_color{1.0, 1.0, 1.0, 1.0};
  double texture_projection_mix = 0.8;
  double texture_colorize = 0.0;
  bool enable_shadow_map = true;
  std::pair<int, int> shadow_map_resolution{512, 512};
  double shadow_map_z_offset = 0.001;
  double beam_opacity = 1.0;
  double beam_noise_scale = 1.0;
  double portal_density = 1.0;
  double portal_intensity = 1.0;
  double projector_power = 20.0;
  std::pair<int, int> projector_resolution{1920, 1080};
  std::uint32_t blend_channel = 0;
  std::uint32_t light_channel = 0;
  array_data array;

 protected:
  // The elements between the class tag and its end, shared with the
  // projector's block; false for a token that is none of them.
  void write_camera_elements(std::ostream& out) const;
  bool read_camera_element(std::istream& in, const std::string& token, const char* source);
  // The GL colour of the beam's lens at the system time; its alpha.
  float set_beam_colour();
  static void draw_beam(const std::vector<gl::vertex_c4f_n3f_v3f>& vertices);
  // The view's shape as draw_frustum draws it, or with `flat` only its
  // outline, eye and axis, all in `color`, unblended (the pick's drawing).
  void draw_view_shape(const std::array<double, 4>& color, bool flat);

 private:
  view_control view_;
};

}  // namespace oxel::sg
