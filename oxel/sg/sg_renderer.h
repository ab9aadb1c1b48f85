#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "oxel/blending/blending_cache.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/math/matrix.h"
#include "oxel/sg/depth_renderer.h"
#include "oxel/sg/object_manipulator.h"
#include "oxel/sg/scene_shading_shaders.h"
#include "oxel/sg/sg_render_options.h"

namespace oxel::sg {

class object;
class primitive;
class projector;
class scene_graph;
class view_control;

// The time base of the beams' moving haze: seconds since the first reading,
// starting again from 0 once more than `restart_ms` have passed, so that
// single-precision seconds stay fine-grained.
struct beam_clock {
  static constexpr std::uint32_t restart_ms = 16777216;
  std::optional<std::uint32_t> base_ms;
  double seconds(std::uint32_t now_ms);
};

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
  // `all_projectors_` is set, else the dirty ones) form the depth set and
  // the entries of the others are dropped. Each device of the set takes the
  // layer of its place in the set; it is drawn (the objects that cast
  // shadows, from the device) when it is dirty, when `force` is set or a
  // dirty device came before it in the list, when the texture was made
  // anew, or when its layer holds no map of its own yet. Then both tables
  // are filled, one row per entry, the dirty set is emptied and the flag
  // lowered.
  void update_depth_maps(const std::vector<primitive*>& projectors, const std::vector<primitive*>& occluders,
                         bool force);
  // Marks the projector's depth map to be drawn again (any id is accepted)
  // and raises the update-needed flag.
  void request_depth_map_update(int projector_id);
  // Forgets every depth map and raises the update-needed flag, so that the
  // next frame draws them all again (after an undo, or when the scene is
  // emptied).
  void invalidate_depth_maps();
  // Asks for the scene to be drawn again; the editor's frame lowers it.
  void request_redraw() { redraw_requested_ = true; }
  bool is_redraw_requested() const { return redraw_requested_; }
  void clear_redraw_request() { redraw_requested_ = false; }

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

  // ---- The projection pass ----
  // The shading takes this many lights; further ones are left out, with one
  // WARNING.
  static constexpr int max_lights = 100;
  // Every primitive whose label holds "Light" is a point light at its
  // translation, of its opacity's power and its ambient colour: the first
  // `max_lights` go to the shading program; with none the program keeps
  // the lights it had. The pass becomes the shading pass.
  void set_scene_lights(const std::vector<primitive*>& primitives);
  // mvp = view_projection x object_matrix and the object matrix, into the
  // vertex program of the current pass.
  void set_pass_matrices(const math::matrix<4, 4, double>& view_projection,
                         const math::matrix<4, 4, double>& object_matrix);
  // The current pass's pair of programs.
  void bind_pass_programs();
  void unbind_pass_programs();
  // The uniforms of one primitive in the current pass: a device's beam
  // (power, lens, its depth map and the haze clock), an LED surface's video
  // and LED pitch, or a shaded primitive's material.
  void set_pass_primitive_parameters(const vector3& camera_centre, primitive* p);
  // Once per frame of the single pass: the depth maps and both tables as
  // textures, the projector count, the heat map mode, the shadow and
  // blending switches and the study's lux range.
  void set_single_pass_parameters(view_control& view, const sg_render_options& options);
  // Per object of the single pass: normal flip, video, UV quad, material and
  // blending settings.
  void set_single_pass_object_parameters(const object* o);
  // The diagonal of the primitive's model box, in world units with `world`;
  // 1 without a model or for an empty box.
  static double get_model_extent(const primitive* p, bool world);
  // The beams' process-wide haze clock.
  static beam_clock& get_beam_clock();

  // ---- The projector output programs' parameters ----
  // A projector output's programs can take this many projectors covering one
  // object and this many shadow boxes; counts above are cut there, with one
  // WARNING naming the object.
  static constexpr int max_povs = 32;
  static constexpr int max_shadow_boxes = 4;
  // Once per frame: the world boxes of the visible objects that are shadow
  // projections or shadow blockers, as eight corners each.
  void set_shader_shadow_boxes(const std::vector<primitive*>& primitives);
  // Once per frame: the blend mask with its size, the mask's curve and the
  // video's colour correction (the projector's brightness and contrast
  // when `projector` is a projector, else 0 and 1, both times `opacity`).
  void set_shader_output_parameters(const gl::texture_rectangle* mask_texture,
                                    const blending::blend_settings* settings, double opacity,
                                    const primitive* projector);
  // Per object: its transform (world matrix x `object_matrix`), blending
  // settings and texture split mode; switches alpha blending on for a
  // translucent object.
  void set_shader_object_parameters(const object* o, bool use_blend, const math::matrix<4, 4, double>& object_matrix);
  // Per object and projector: the projectors covering the object on the
  // projector's blend channel (from the cache), the view's matrices after
  // `adjust_matrix`, the texture and its split, then the object's own
  // parameters. An object without povs blends from the mask.
  void set_shader_reference_parameters(const object* o, view_control& view, bool use_blend,
                                       const math::matrix<4, 4, double>& adjust_matrix,
                                       const gl::texture_rectangle* texture,
                                       const blending::blending_cache* blending_cache,
                                       const blending::blending_cache_info* blending_cache_info,
                                       const primitive* projector);
  // The visible child objects of `o` (those `projector` sees, when given),
  // each with its parameters, drawn as a mesh only or in the colour.
  void render_children(object* o, const std::array<double, 4>& colour, bool mesh_only, bool wireframe, bool use_blend,
                       projector* projector_p);
  // Row-major to GL's column order and back.
  static void transpose_in_place(double m[16]);

  // The floor grid: 41 unit-spaced lines along each of x and z on y = 0,
  // from -20 to 20, dark grey, with the two centre lines black and wider.
  static void draw_grid(double alpha);
  // The world axes, one unit long: x red, y green, z blue.
  static void draw_world_axes(double alpha);

  // Render mode 1 draws every primitive with the grid picture in place of its
  // own texture, when that picture is loaded.
  static constexpr int grid_render_mode = 1;
  // The texture a primitive is drawn with in `render_mode` instead of its own;
  // null when it keeps its own.
  static const gl::texture_rectangle* get_texture_override(int render_mode);

  // The coverage box of every object of `primitives` that a projector of
  // `projectors` lights: each splitting object a projector sees is drawn
  // alone through it into a 128 x 128 target that shows texture
  // coordinates as colour (a child of hierarchy mode 2 as its parent, with
  // the parent's children that projector sees), and the coordinates read
  // back extend the drawn object's box, across the texture's u seam where
  // that is narrower; every box then gets its margin. A null or
  // non-projector entry is reported and skipped. Needs a current GL
  // context; without one every box is left empty.
  void compute_coverage_bboxes(const std::vector<primitive*>& projectors, const std::vector<primitive*>& primitives);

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

  // The pov and params tables from the entries, in ascending id order.
  void fill_depth_tables();
  // Whether an object's count was cut and reported already.
  bool report_cut_count(const primitive& p, const char* what, int count, int limit);

  scene_shader_set shaders_;
  depth_renderer depth_renderer_;
  std::map<int, depth_map_entry> depth_maps_;
  std::set<int> depth_projector_ids_;
  std::set<int> dirty_projector_ids_;
  int current_pass_ = pass_shading;
  bool all_projectors_ = false;
  bool redraw_requested_ = false;
  bool shaders_loaded_ = false;
  // The coverage target and its 8-bit colour texture.
  gl::framebuffer coverage_target_;
  gl::texture_rectangle coverage_texture_;
  // The objects whose pov or shadow box count was cut and reported.
  std::set<int> reported_cuts_;
  // Whether a scene of too many lights was reported.
  bool lights_cut_reported_ = false;
};

// The grid picture ("grid_color.png"), loaded by the application at start-up
// as 8-bit RGB and given fresh storage at shutdown while a GL context exists.
extern gl::texture_rectangle grid_texture;

}  // namespace oxel::sg
