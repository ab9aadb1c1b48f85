#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::sg {
class virtual_camera;
}

namespace oxel::media::fx {

// The "Zephrin" effect: bakes what a camera of the scene projects (input 0)
// onto a model into the model's texture space ("zephrin_rendering"), or
// draws the model textured with the input as the camera sees it; the
// camera's projection mode (perspective, planar, cylinder, sphere, 3 x 2
// cube map), lens distortion, back faces and shadows are followed. Without
// a valid camera a preview camera of its own (turns, scale, translation,
// perspective) is used. Over black, transparent with "background_as_alpha".
// Dragging in the effect's view turns and moves the preview. The show's
// virtual projector clips drive one shared instance through the plain
// setters.
class zephrin_fx : public light_fx {
 public:
  static constexpr int first_scale_id = 3;        // scale_x, _y, _z: 3 to 5
  static constexpr int first_rotation_id = 6;     // 6 to 8
  static constexpr int first_translation_id = 9;  // 9 to 11
  static constexpr int perspective_id = 12;
  static constexpr int zephrin_rendering_id = 14;
  static constexpr int panel_window_offset = 1;
  static constexpr int view_id = 22;  // the effect's view, for pointer events and the preview
  static constexpr int current_model_id = 23;
  static constexpr int world_transform_id = 24;
  static constexpr int world_scale_id = 25;
  static constexpr int virtual_camera_id = 26;
  static constexpr int background_alpha_id = 27;
  static constexpr int use_shadows_id = 28;
  static constexpr int normal_shading_id = 29;

  zephrin_fx();
  static std::string get_display_name() { return "Zephrin"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  void free_gl() override {}
  void render(int width, int height) override;
  // The base panel in a window of its own (item base + 1); with a scene the
  // two combos list the scene's geometry and virtual cameras (refilled when
  // their counts differ) and show the current members.
  void build_panel(oglui::container& panel, bool single_column) override;
  // A drag in the effect's view: the left button turns (x by the vertical,
  // y by the horizontal move, in view sizes), the middle one moves along z,
  // the right one across. False for an event of another item.
  bool on_view_mouse_event(const oglui::mouse_event& e) override;
  // "Current_3D_model": the scene's geometry primitives; "virtual_camera":
  // its virtual cameras.
  void refresh_parameter_choices() override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  // Each writes its member only: no parameter changes.
  void set_current_model(std::int32_t id) { current_model = id; }
  void set_virtual_camera(std::int32_t id) { virtual_camera = id; }
  void set_zephrin_rendering(bool on) { zephrin_rendering = on; }
  void set_use_shadows(bool on) { use_shadows = on; }
  void set_world_transform(bool on) { world_transform = on; }
  void set_normal_shading(double value) { normal_shading = value; }

  double scale[3] = {1.0, 1.0, 1.0};
  double rotation[3] = {0.0, 0.0, 0.0};
  double translation[3] = {0.0, 0.0, 10.0};
  double perspective = 60.0;
  double aspect = 1.33;
  std::int32_t current_model = 0;
  std::int32_t virtual_camera = 0;
  bool zephrin_rendering = false;
  bool background_as_alpha = false;
  bool world_transform = false;
  bool use_shadows = false;
  double normal_shading = 0.0;
  double world_scale = 1.0;

  // The programs' number of a camera projection mode.
  static int mode_value(int projection_mode);

 private:
  // Draws the model, baked into its texture space or plain, through the
  // camera's view or the preview camera (null).
  void draw_model(const gl::texture_rectangle& input, bool bake, sg::virtual_camera* camera);
  // Sends the value as an edit of the parameter's slider, or sets it when
  // no panel owns the effect's ids.
  void send_value(int id, double value);
};

}  // namespace oxel::media::fx
