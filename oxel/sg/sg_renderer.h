#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/cg/vertex_program.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/math/matrix.h"

namespace oxel::sg {

class primitive;
class scene_graph;
class view_control;

// The option record of one scene render.
struct sg_render_options {
  // Task modes and rendering modes.
  static constexpr int modeling = 0, calibration = 1, projection_study = 2, operation = 3;
  static constexpr int wireframe = 0, shaded = 1, shaded_shadows = 2, texture = 3;

  std::array<std::uint8_t, 2> grid{0, 0};
  bool background = true;
  bool show_blending = false;
  int task_mode = modeling;
  int rendering_mode = shaded;
  // The editor view's own settings.
  std::array<int, 4> settings{1, 10, 500, 3};
  int viewport_width = 0;
  int viewport_height = 0;
  std::array<int, 2> calibration_display{-1, -1};
  int view_flip = 0;
  int view_rotation = 0;
  double aspect_ratio = 1.0;
};

// The scene renderer's state that the scene itself touches: its shader
// programs (not compiled until the renderer first draws), the depth-map
// record with its dirty flag, and the per-primitive cache.
class sg_renderer {
 public:
  sg_renderer();
  sg_renderer(const sg_renderer&) = delete;
  sg_renderer& operator=(const sg_renderer&) = delete;

  // Marks the projector's depth map for redrawing (any id is accepted) and
  // asks the depth-map pass to run at its next turn.
  void request_depth_map_update(int primitive_id);
  // The projectors whose depth map is to be redrawn, by primitive id.
  const std::map<int, bool>& get_depth_map_requests() const { return depth_map_requests_; }

  // Render mode 1 draws every primitive with the grid picture in place of its
  // own texture, when that picture is loaded.
  static constexpr int grid_render_mode = 1;
  // The texture a primitive is drawn with in `render_mode` instead of its own;
  // null when it keeps its own.
  static const gl::texture_rectangle* get_texture_override(int render_mode);

  // Draws the listed primitives as seen through `view` (its GL matrices under
  // `parent`, at the options' aspect ratio) into the bound target: the
  // background first (opaque black) when the options ask for it, each
  // primitive of some opacity by its own drawing, as outlines in the
  // wireframe mode. This stand-in has no shading, shadows, grid or blending
  // of its own; it remembers what it was asked (`get_last_render`).
  void render_primitives(const std::vector<primitive*>& primitives, primitive* highlighted, primitive* viewing,
                         const math::matrix<4, 4, double>& parent, view_control& view,
                         const sg_render_options& options);
  // Refreshes the depth maps of the listed projectors against the listed
  // geometry: their refresh requests are answered (removed). This stand-in
  // draws no map; it counts the calls (`get_depth_map_updates`).
  void update_depth_maps(const std::vector<primitive*>& projectors, const std::vector<primitive*>& primitives,
                         bool shadows);

  struct render_call {
    int count = 0;  // renders so far
    std::vector<int> drawn_ids;
    int highlighted_id = -1;
    int viewing_id = -1;
    sg_render_options options;
  };
  const render_call& get_last_render() const { return last_render_; }
  struct depth_map_update {
    int count = 0;  // updates so far
    std::vector<int> projector_ids;
    std::size_t geometry = 0;
    bool shadows = false;
  };
  const depth_map_update& get_depth_map_updates() const { return depth_map_updates_; }

  struct depth_map_record {
    gl::cg::vertex_program vertex;
    gl::cg::fragment_program fragment;
    gl::framebuffer target;
    gl::texture_rectangle texture;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    gl::texture_3d volume;
  };

  // Resets the coverage quad of every 3D object (exact type 0); then, with
  // a current GL context, draws through each projector every such object
  // it shows whose texture owner (a child object's parent) is splitting,
  // into a 128 x 128 target, extending the owner's quad by the texture
  // coordinates seen; finally grows every quad by 0.05.
  void compute_coverage(scene_graph& scene, const std::vector<primitive*>& objects,
                        const std::vector<primitive*>& projectors);

  // The scene's twelve programs in their fixed order.
  static constexpr int program_count = 12;
  int get_compiled_program_count() const;
  bool is_vertex_program(int index) const;

  depth_map_record depth_map;
  // Raised when the depth maps must be drawn again; the depth-map pass
  // clears it at its end.
  bool depth_maps_dirty = true;
  // Per-primitive cached drawing state, emptied when the scene is cleared.
  std::map<int, std::shared_ptr<void>> primitive_cache;
  std::map<int, int> shadow_maps;
  std::map<int, int> beam_maps;
  int pass = 0;
  bool override_active = false;
  bool picking = false;

 private:
  std::unique_ptr<gl::cg::vertex_program> vertex_programs_[5];
  std::unique_ptr<gl::cg::fragment_program> fragment_programs_[7];
  std::map<int, bool> depth_map_requests_;
  render_call last_render_;
  depth_map_update depth_map_updates_;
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
