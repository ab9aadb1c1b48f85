#pragma once

#include <array>
#include <functional>
#include <string>

#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"

namespace oxel::oglui {

// A 3D viewport inside the toolkit: a perspective camera orbiting a target
// point, a scene drawn by the application's callback, and pointer drags, the
// wheel and the R key turned into camera moves. It can show a ground grid and
// axes, magnify the view around a dragged item and hand drops to the
// application with the matrices that locate them in 3D.
// Names: draw_grid, draw_axes and draw_lens are `render_grid`, `render_axes`
// and `render_magnifier`; on_mode_chosen is `on_mode_event`.
class view_control_widget : public container {
 public:
  using vector3d = std::array<double, 3>;
  using draw_callback = std::function<void(int width, int height, float opacity)>;
  using drop_callback = std::function<void(const vector2i& position, int kind_id, const float* modelview,
                                           const float* projection, const int* viewport)>;
  // True when it handled the pointer event.
  using press_callback = std::function<bool(const mouse_state& mouse, int width, int height)>;
  using move_callback = std::function<void(const mouse_state& mouse, int width, int height)>;
  using leave_callback = std::function<void()>;

  // Entry values of the mode combo.
  static constexpr int magnifier_mode = 6;
  static constexpr int reset_view_entry = 7;

  view_control_widget(const std::string& name, int id);
  ~view_control_widget() override;

  int get_type() const override;
  // Background, the scene through the camera, the magnifier, the mode combo, then the children.
  void draw(const vector2i& origin, float alpha) override;
  // 'R' without modifiers resets the view.
  bool on_key(int key, int key_phase) override;
  // Left drag orbits (Ctrl: looks around), middle drag dollies (Ctrl: moves
  // forward), right drag pans, the wheel dollies (Ctrl: moves forward); Shift is ten times finer.
  bool on_mouse(mouse_state& mouse) override;
  void on_mouse_enter(const vector2i& point) override;
  void on_mouse_leave() override;
  // Keeps the pointer's place for the magnifier while an accepted drag passes over.
  void on_drag_over(const drag_data& drag, const vector2i& point) override;
  void on_drop(const drag_data& drag, const vector2i& point) override;

  void set_draw_callback(draw_callback callback) { draw_callback_ = std::move(callback); }
  void set_drop_callback(drop_callback callback) { drop_callback_ = std::move(callback); }
  void set_press_callback(press_callback callback) { press_callback_ = std::move(callback); }
  void set_move_callback(move_callback callback) { move_callback_ = std::move(callback); }
  void set_leave_callback(leave_callback callback) { leave_callback_ = std::move(callback); }
  void set_draw_border(bool on) { draw_border_ = on; }
  void set_draw_grid(bool on) { draw_grid_ = on; }
  void set_draw_axes(bool on) { draw_axes_ = on; }
  void set_use_camera(bool on) { use_camera_ = on; }
  // The view's background; its alpha is multiplied by the opacity.
  void set_background_color(const color4& color) { background_color_ = color; }
  void set_far_plane(float distance) { far_plane_ = distance; }

  // Camera moves: the distance times e^-e, held in [1e-6, 1e6].
  void dolly(double e);
  // The target along the viewing direction by e times the distance.
  void move_forward(double e);
  // The eye (and with it the target) `distance` units along the viewing
  // direction, (0, 0, -1) turned by yaw and pitch; answers the eye's new z.
  double move_along_view(double distance);
  // The target against the right axis by a and along the up axis by b, both times the distance.
  void pan(double a, double b);
  // Turns the view about the eye: -a about its up axis, -b about its right axis.
  void look_around(double a, double b);
  void orbit(double yaw_step, double pitch_step);
  // Field of view 60, no yaw or pitch, distance 1, target at the origin.
  void reset_view();
  // Frames the centre from the eye: the target becomes the centre, and the
  // distance, yaw and pitch those of the eye seen from it (an eye on the
  // centre keeps yaw and pitch 0 and distance 0).
  void look_at(const vector3d& eye, const vector3d& centre);
  // The mode combo's events: a mode value, or the "Reset View" entry.
  void on_mode_event(const event& e);

  // Ground grid, axes and the magnifying lens around the drop position.
  void render_grid(float alpha);
  void render_axes(float alpha);
  void render_magnifier();

  float get_fov() const { return fov_; }
  double get_yaw() const { return yaw_; }
  double get_pitch() const { return pitch_; }
  double get_distance() const { return distance_; }
  vector3d get_target() const { return target_; }
  vector3d get_eye() const;
  int get_view_mode() const { return view_mode_; }
  combo& get_mode_combo() { return mode_combo_; }

 protected:
  // The camera frame's back, up and right vectors (unit length).
  void camera_axes(vector3d& back, vector3d& up, vector3d& right) const;
  // The drawing steps between the saved and the restored viewport.
  void draw_scene(const vector2i& origin, float alpha);

  float fov_ = 60.0f;
  double yaw_ = 0.0;
  double pitch_ = 0.0;
  double distance_ = 1.0;
  vector3d target_{0.0, 0.0, 0.0};
  float far_plane_ = 500.0f;
  int view_mode_ = 0;
  gl::texture_rectangle capture_texture_;
  std::array<float, 16> modelview_{};
  std::array<float, 16> projection_{};
  std::array<int, 4> viewport_{};
  draw_callback draw_callback_;
  drop_callback drop_callback_;
  press_callback press_callback_;
  move_callback move_callback_;
  leave_callback leave_callback_;
  bool draw_border_ = false;
  bool draw_grid_ = false;
  bool draw_axes_ = false;
  bool use_camera_ = true;
  combo mode_combo_;
};

}  // namespace oxel::oglui
