#pragma once

#include <array>

namespace oxel::sg {

// What one call of the scene renderer draws and how: every caller (the
// editor's views, the views through cameras and projectors, the scene
// effects) fills its own record on the stack.
struct sg_render_options {
  // Task modes.
  static constexpr int modeling = 0, calibration = 1, projection_study = 2, operation = 3;
  // Rendering modes: 1 and 2 take the projection pass, every other value the
  // primitive pass.
  static constexpr int wireframe = 0, projection = 1, shadows = 2, texture = 3;
  // Projection study heat maps.
  static constexpr int no_study = 0, incident_light = 1, reflected_light = 2;

  using color = std::array<double, 4>;  // RGBA

  bool show_grid = false;
  bool show_axis = false;
  // The object manipulator of the selected primitive.
  bool show_manipulator = false;
  // The 2D calibration tools of the calibration display.
  bool show_calibration_tools = false;
  // The 3D calibration points of the calibration display.
  bool calibration_mode = false;
  // Drawn as a projector's output: its flip and rotation, shadow boxes and
  // the projector output programs.
  bool projector_output = false;
  bool display_lines = false;
  bool silent_calibration = false;
  bool display_cross = false;
  // The viewport is filled with `background_color` first.
  bool draw_background = true;
  // The scene's blending switch.
  bool blending_enabled = false;
  int task_mode = modeling;
  int rendering_mode = wireframe;
  int study_mode = incident_light;
  int lux_min = 10;   // below it the heat map darkens
  int lux_max = 500;  // shown as full heat
  // 0 translate, 1 rotate, 2 scale, 3 vertex, 4 none, 5 point edit.
  int manipulator_mode = 3;
  // 0 object, 1 world.
  int transformation_reference = 0;
  int width = 0;
  int height = 0;
  // Of the calibration display: 4 mirrors x, 5 mirrors y.
  int view_flip = 0;
  // Of the calibration display: 1, 2, 3 quarter turns.
  int view_rotation = 0;
  double aspect_ratio = 1.0;
  double point_size_3d = 8.0;
  double point_size_2d = 4.0;
  double line_width = 1.0;
  // Zoom-out of the view; 1 is none.
  double view_scale = 1.0;
  // Global alpha of everything drawn.
  double opacity = 1.0;
  // Its alpha is not used: the background is drawn at `opacity`.
  color background_color{0.0, 0.0, 0.0, 1.0};
  // The calibration primitive and the selected camera's reference primitive.
  color highlight_color{1.0, 1.0, 1.0, 1.0};
  // Selected primitives and silhouettes.
  color selected_color{1.0, 1.0, 1.0, 1.0};
  // Every other primitive.
  color default_color{1.0, 1.0, 1.0, 1.0};
  // Calibration: referenced by a view of the calibration projector.
  color reference_color{0.5, 0.5, 0.0, 1.0};
  // Calibration: in the calibration projector's visibility list.
  color visible_color{0.0, 0.0, 1.0, 1.0};
  // The two colours of the 2D calibration tools.
  color tool_color{0.0, 1.0, 0.0, 1.0};
  color tool_highlight_color{1.0, 1.0, 1.0, 1.0};
};

}  // namespace oxel::sg
