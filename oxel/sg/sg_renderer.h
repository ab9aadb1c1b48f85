#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "oxel/blending/blending_cache.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/math/matrix.h"
#include "oxel/sg/depth_renderer.h"
#include "oxel/sg/scene_shading_shaders.h"
#include "oxel/sg/sg_render_options.h"

namespace oxel::sg {

class object_manipulator;
class primitive;
class scene_graph;
class view_control;

// The scene renderer, one per scene graph: it draws the scene's primitives
// through a view into the current GL viewport, for the editor, the views
// through cameras and projectors and the scene effects, each of which
// describes what it wants in an `sg_render_options` record. It owns the
// shader set (compiled by the first frame), the depth renderer and the
// projectors' depth-map tables. Main thread only, the main GL context current.
class sg_renderer {
 public:
  // Which program pair the projection pass has bound.
  enum render_pass { pass_shading = 0, pass_beams = 3, pass_led = 4, pass_single = 5 };

  sg_renderer() = default;
  sg_renderer(const sg_renderer&) = delete;
  sg_renderer& operator=(const sg_renderer&) = delete;

  // Draws one frame of `primitives` (in drawing order; null entries are
  // skipped) through `view` after `model_matrix`: the shader set is loaded
  // on the first call and the depth maps refreshed, then rendering modes 1
  // and 2 take the projection pass and every other mode the primitive pass.
  // `selected` is the selected primitive, `calibration_display` the one shown
  // for calibration (both may be null); `mask_texture` and the blending
  // inputs are a projector output's, null when unused. The caller's matrices
  // and the GL states the passes touch are as they were afterwards.
  void render_primitives(const std::vector<primitive*>& primitives, object_manipulator& manipulator,
                         object_manipulator& point_manipulator, primitive* selected, primitive* calibration_display,
                         const math::matrix<4, 4, double>& model_matrix, view_control& view,
                         const sg_render_options& options, const gl::texture_rectangle* mask_texture,
                         const blending::blend_settings* blend_settings,
                         const blending::blending_cache* blending_cache,
                         const blending::blending_cache_info* blending_cache_info);

  // Compiles the shader set the first time; later calls do nothing, whether
  // or not every program compiled.
  void load_shaders();

  // Draws the object laid out in its texture space (each vertex at its
  // texture coordinate, through the current matrices) as white lines at
  // `alpha`, over the colour-inverted texture when one is given; the depth
  // buffer is cleared first. Nothing for a null object.
  void render_texture_space(primitive* object, double alpha, bool show_vertices, const gl::texture_rectangle* texture);
  // Hands the current GL matrices to the texture-space vertex program and,
  // with a texture and its program, alpha, size and texture to the
  // colour-inverting one.
  void set_texture_space_parameters(double alpha, const gl::texture_rectangle* texture);

  // The depth maps of the `projectors` against the `occluders`, when the
  // depth renderer's update-needed flag is set: the projectors that get a
  // map this time (every visible projector or moving light when
  // `all_projectors_` is set, else the dirty ones) form the depth set, the
  // entries of the others are dropped, the dirty set is emptied and the flag
  // lowered. Drawing the maps and their tables comes with the projection
  // pass; `force` is for it.
  void update_depth_maps(const std::vector<primitive*>& projectors, const std::vector<primitive*>& occluders,
                         bool force);
  // Marks the projector's depth map to be drawn again (any id is accepted)
  // and raises the update-needed flag.
  void mark_depth_map_dirty(int projector_id);
  // Forgets every depth map and raises the update-needed flag, so that the
  // next frame draws them all again (after an undo, or when the scene is
  // emptied).
  void invalidate_depth_maps();

  // Set by the application at every step: every visible projector gets a
  // depth map, not only the dirty ones.
  void set_all_projectors(bool all) { all_projectors_ = all; }
  bool get_all_projectors() const { return all_projectors_; }

  scene_shader_set& get_shaders() { return shaders_; }
  const scene_shader_set& get_shaders() const { return shaders_; }
  bool are_shaders_loaded() const { return shaders_loaded_; }
  depth_renderer& get_depth_renderer() { return depth_renderer_; }
  const depth_renderer& get_depth_renderer() const { return depth_renderer_; }
  // The depth map entries by primitive id.
  std::map<int, depth_map_entry>& get_depth_maps() { return depth_maps_; }
  const std::map<int, depth_map_entry>& get_depth_maps() const { return depth_maps_; }
  const std::set<int>& get_depth_projector_ids() const { return depth_projector_ids_; }
  const std::set<int>& get_dirty_projector_ids() const { return dirty_projector_ids_; }
  int get_current_pass() const { return current_pass_; }

  // Render mode 1 draws every primitive with the grid picture in place of its
  // own texture, when that picture is loaded.
  static constexpr int grid_render_mode = 1;
  // The texture a primitive is drawn with in `render_mode` instead of its own;
  // null when it keeps its own.
  static const gl::texture_rectangle* get_texture_override(int render_mode);

  // Resets the coverage quad of every 3D object (exact type 0); then, with
  // a current GL context, draws through each projector every such object
  // it shows whose texture owner (a child object's parent) is splitting,
  // into a 128 x 128 target, extending the owner's quad by the texture
  // coordinates seen; finally grows every quad by 0.05.
  void compute_coverage(scene_graph& scene, const std::vector<primitive*>& objects,
                        const std::vector<primitive*>& projectors);

 private:
  // The frame of the rendering modes 0 and 3 (and any mode but 1 and 2).
  void render_primitive_pass(const std::vector<primitive*>& primitives, object_manipulator& manipulator,
                             object_manipulator& point_manipulator, primitive* selected,
                             primitive* calibration_display, const math::matrix<4, 4, double>& model_matrix,
                             view_control& view, const sg_render_options& options,
                             const gl::texture_rectangle* mask_texture, const blending::blend_settings* blend_settings,
                             const blending::blending_cache* blending_cache,
                             const blending::blending_cache_info* blending_cache_info);
  // The frame of the rendering modes 1 (projection) and 2 (shadows).
  void render_projection(const std::vector<primitive*>& primitives, object_manipulator& manipulator,
                         primitive* selected, const math::matrix<4, 4, double>& model_matrix, view_control& view,
                         const sg_render_options& options);

  scene_shader_set shaders_;
  depth_renderer depth_renderer_;
  std::map<int, depth_map_entry> depth_maps_;
  std::set<int> depth_projector_ids_;
  std::set<int> dirty_projector_ids_;
  int current_pass_ = pass_shading;
  bool all_projectors_ = false;
  bool shaders_loaded_ = false;
  // The coverage target and the texture that colours texture coordinates.
  gl::framebuffer coverage_target_;
  gl::texture_2d coverage_texture_;
  gl::texture_2d coverage_ramp_;
};

// The grid picture ("grid_color.png"), loaded by the application at start-up
// as 8-bit RGB and given fresh storage at shutdown while a GL context exists.
extern gl::texture_rectangle grid_texture;

// A manipulator of the editor: axis handles to drag a primitive or a
// calibration point with.
class object_manipulator {
 public:
  object_manipulator() = default;
  object_manipulator(const object_manipulator&) = delete;
  object_manipulator& operator=(const object_manipulator&) = delete;

  void set_scene_graph(scene_graph* scene) { scene_ = scene; }
  scene_graph* get_scene_graph() const { return scene_; }

  // The calibration pick of the editor: binds the device's current pixel
  // to the nearest projected calibration point (or, when asked, adds a point
  // at the nearest vertex of the view's reference model). The mouse is
  // normalised over the editor viewport, y downwards; matrices are GL's
  // column order. False when nothing lies within 2 / (width + height).
  bool pick_calibration_point(primitive* device, const std::array<double, 2>& mouse, bool set_pixel,
                              bool include_model_vertices, const double modelview[16], const double projection[16],
                              const int viewport[4], view_control& view);
  // The drag along the active axis since the last handled mouse event:
  // 0.01 of the mouse move projected on the axis's screen direction (0.0001
  // in fine mode).
  double get_drag_amount(int x, int y) const;

  double handle_length = 0.5;
  std::array<double, 2> axis_screen_direction{0.0, 0.0};
  int active_axis = -1;  // -1 none, 0 the centre handle, 1 X, 2 Y, 3 Z
  std::array<int, 2> last_mouse{0, 0};
  bool fine_mode = false;
  double drag_start = -1.0;
  double drag_value = -1.0;

 private:
  scene_graph* scene_ = nullptr;
};

}  // namespace oxel::sg
