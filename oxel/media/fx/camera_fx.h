#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/math/matrix.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/sg/sg_render_options.h"

namespace oxel::sg {
class scene_graph;
class primitive;
class view_control;
class virtual_camera;
}  // namespace oxel::sg

namespace oxel::media::fx {

// The "camera" effect: the scene seen through one of its virtual cameras (or
// the 3D editor's active view), drawn into a multisampled framebuffer of its
// own at the render size or at the camera's resolution, optionally through
// the camera's lens distortion. Without the factory's scene it draws nothing.
class camera_fx : public light_fx {
 public:
  static constexpr int virtual_camera_id_parameter = 2;
  static constexpr int root_primitive_parameter = 3;
  static constexpr int quality_parameter = 4;
  static constexpr int render_mode_parameter = 5;
  static constexpr int show_grid_parameter = 6;
  static constexpr int show_blending_parameter = 7;
  static constexpr int render_devices_parameter = 8;
  static constexpr int camera_aspect_parameter = 9;
  static constexpr int camera_resolution_parameter = 10;
  static constexpr int lens_distortion_parameter = 11;
  static constexpr int task_mode_parameter = 12;
  static constexpr int alpha_parameter = 13;

  camera_fx();
  ~camera_fx() override;
  static std::string get_display_name() { return "camera"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  // The camera's resolution once rendered at it with "use camera
  // resolution" on; 0 (no preference) otherwise.
  int get_output_width() const override;
  int get_output_height() const override;
  void init_gl() override {}
  void free_gl() override;
  void render(int width, int height) override;
  void refresh_parameter_choices() override;

  // Makes sure `fb` holds a framebuffer of the wanted sample count with
  // `texture` (width x height) and a depth buffer attached, rebuilding
  // both when any of them differs, then binds it.
  void ensure_framebuffer(int width, int height, std::unique_ptr<gl::framebuffer>& fb,
                          gl::texture_rectangle& texture);
  // "quality" held to what this GL offers (one log line when it is less).
  int get_sample_count();

  const gl::framebuffer* get_framebuffer() const { return framebuffer.get(); }
  const gl::framebuffer* get_undistort_framebuffer() const { return undistort_framebuffer.get(); }
  const gl::texture_rectangle& get_target() const { return target; }
  // Whether the last render bent its picture through the lens pass.
  bool ran_lens_pass() const { return lens_pass_; }

  // What a render looks through: the view, the primitive that owns it (none
  // for the editor's view) with its parent's world matrix, the modes, the
  // device's flip and rotation and the aspect ratio.
  struct scene_view {
    sg::view_control* view = nullptr;
    sg::primitive* viewing = nullptr;
    math::matrix<4, 4, double> parent = math::matrix<4, 4, double>::identity();
    int task_mode = 0;
    int rendering_mode = 1;
    int view_flip = 0;
    int view_rotation = 0;
    double aspect = 1.0;
  };
  // The scene renderer's record of a render through `seen` at that size:
  // the scene effects' colours, both grid flags from "show grid", the
  // background unless "alpha", the blending switch from "show blending", the
  // modes, flip, rotation and aspect of `seen`.
  sg::sg_render_options make_render_options(const scene_view& seen, int width, int height) const;

 private:
  void draw_scene(sg::scene_graph& scene, const scene_view& seen, int width, int height);
  // Draws `source` over the bound target through the lens of `view`.
  void draw_undistorted(const gl::texture_rectangle& source, const sg::view_control& view);

  std::unique_ptr<gl::framebuffer> framebuffer;
  std::unique_ptr<gl::framebuffer> undistort_framebuffer;
  gl::texture_rectangle target;
  gl::texture_rectangle undistort_target;
  bool lens_pass_ = false;
  std::int32_t virtual_camera_id = -1;
  int reported_samples_ = -1;
};

}  // namespace oxel::media::fx
