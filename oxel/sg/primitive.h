#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/composite.h"
#include "oxel/gl/texture.h"
#include "oxel/math/matrix.h"
#include "oxel/math/quad.h"
#include "oxel/math/vector.h"
#include "oxel/sg/automation.h"
#include "oxel/sg/primitive_animation_key.h"
#include "oxel/sg/selection_flag.h"

namespace oxel::sg {

class mesh_model;

// Type ids of the primitive classes. `is_type_of(virtual_camera_type)` also
// holds for projectors, cameras and moving lights, and
// `is_type_of(default_object_type)` for particle systems.
enum primitive_type : std::int32_t {
  default_object_type = 0,
  virtual_camera_type = 1,
  volumetric_model_type = 2,
  morvane_primitive_type = 3,
  projector_type = 4,
  camera_type = 5,
  led_processor_type = 6,
  null_primitive_type = 7,
  particle_system_type = 8,
  automation_primitive_type = 9,
  moving_light_type = 10,
};

// What an object is (object display mode).
enum display_mode : std::uint32_t {
  display_projection_surface = 0,
  display_decorative = 1,
  display_led_surface = 2,
  display_lighting_surface = 3,
};
// An object's role in projector blending (object blend mode).
enum blending_mode : std::uint32_t {
  blending_use_in_blending = 0,
  blending_not_for_blending = 1,
  blending_blender = 2,
  blending_blocker = 3,
  blending_shadow_projection = 4,
  blending_shadow_blocker = 5,
};

using vector2 = math::vector<2, double>;
using vector3 = math::vector<3, double>;
using matrix4 = math::matrix<4, 4, double>;

// A tracked-light marker of the vertex tracking.
struct ps_item {
  std::int32_t tracker_id = -1;
  vector3 position{0.0, 0.0, 0.0};
  double runtime_a = 0.0;  // not saved
  double runtime_b = 0.0;  // not saved
};

// One weight of a vertex: the marker (or picked vertex's marker) it refers
// to, the world distance to it and the marker's tracker id.
struct weight_item {
  std::int32_t psi = -1;
  double w = 0.0;
  std::int32_t ti = -1;
};

// Per-vertex data of the vertex tracking: the vertex's current (possibly
// moved) position in the model's own coordinates and its weights.
struct vertex_info {
  vector3 pos{0.0, 0.0, 0.0};
  std::vector<weight_item> wl;
};

// What the scene renderer asks a primitive to draw with: the mesh through
// its display list or vertex arrays, the whole transform chain or only the
// freezes, alpha blending below full opacity, line smoothing (else
// multisampling) for the silhouette antialiasing, a grey ghost of the pose
// without offsets, the body colour, and the two factors particle drawing
// takes. With `id_colour` everything is drawn flat in the body colour,
// unblended, so that a pick can tell the primitive by the colour it drew.
struct render_options {
  bool use_display_list = true;
  bool world_transform = true;
  bool transparency = false;
  bool line_smoothing = false;
  bool draw_offset_ghost = false;
  bool id_colour = false;
  std::array<double, 4> color{1.0, 1.0, 1.0, 1.0};
  double brightness_factor = 1.0;
  double alpha_factor = 1.0;
};

// The abstract node of the 3D scene: identity, pose, opacity and its fade,
// silhouette and culling options, motion limits, vertex-tracking settings,
// texture-transfer window, material colours, state keys, automation records
// and the texture the show hands it. The tree itself is the composite base.
class primitive : public composite<primitive> {
 public:
  explicit primitive(const std::string& name);
  // A new primitive of the kind the name stands for ("Virtual Projector",
  // "Projector", "Null", ...; compared exactly), named `name`; any other
  // name is a model's and gives an object that shows that model.
  static std::shared_ptr<primitive> create_by_type_name(const std::string& name);
  primitive(const primitive& other);
  primitive& operator=(const primitive&) = delete;
  ~primitive() override = default;

  virtual std::int32_t type() const = 0;
  virtual bool is_type_of(std::int32_t) const { return false; }
  // Changes the mesh model; a label the user did not change follows the
  // model's file name. True when the new model is loaded.
  virtual bool set_model_name(const std::string& name, bool reset);

  virtual const gl::texture_rectangle& get_texture() const { return texture_; }
  virtual void reset_transformation();
  virtual void reset_all();
  virtual void reset_translation_offset() { translation_offset_ = {0.0, 0.0, 0.0}; }
  virtual void reset_rotation_offset() {
    rotation_offset_ = {0.0, 0.0, 0.0};
    rotation_angle_offset_ = 0.0;
  }
  virtual void reset_tco() { tco_ = {0.0, 0.0, 0.0}; }
  virtual void reset_poses() {
    init_pose_ = matrix4::identity();
    pose_matrix_ = matrix4::identity();
  }
  virtual void mark_init_pose_changed() { init_pose_changed_ = true; }
  virtual void set_init_pose(const matrix4& m) {
    init_pose_ = m;
    init_pose_changed_ = false;
  }
  virtual void set_pose_matrix(const matrix4& m) { pose_matrix_ = m; }
  virtual void reset_freeze() {
    transformation_freeze_ = matrix4::identity();
    scale_freeze_ = {1.0, 1.0, 1.0};
  }
  virtual void set_translation(const vector3& v, bool update_key);
  virtual void set_scale(const vector3& v, bool update_key);
  virtual void set_rotation(const vector3& v, bool update_key);
  virtual void set_axis_rotation(const vector3& v) { axis_rotation_ = v; }
  virtual void set_axis_rotation_angle(double angle, bool update_key);
  virtual void set_translation_offset(const vector3& v) { translation_offset_ = v; }
  virtual void set_rotation_offset(const vector3& v);
  virtual void set_rotation_angle_offset(double angle) { rotation_angle_offset_ = angle; }
  virtual void set_tex_transfer_start(const vector2& v) { tex_transfer_start_ = v; }
  virtual void set_tex_transfer_end(const vector2& v) { tex_transfer_end_ = v; }
  // Clamped to 0..1 (not a number gives 0); ends a running fade.
  virtual void set_opacity(double value, bool update_key);
  virtual void set_silhouette_opacity(double value);
  // Motion limits: a negative value keeps the old one.
  virtual void set_max_speed_t(double v) { set_limit(max_speed_t_, v); }
  virtual void set_max_acc_t(double v) { set_limit(max_acc_t_, v); }
  virtual void set_max_speed_r(double v) { set_limit(max_speed_r_, v); }
  virtual void set_max_acc_r(double v) { set_limit(max_acc_r_, v); }
  virtual void set_max_speed_s(double v) { set_limit(max_speed_s_, v); }
  virtual void set_max_acc_s(double v) { set_limit(max_acc_s_, v); }
  virtual matrix4 get_init_pose() const { return init_pose_; }
  virtual matrix4 get_pose_matrix() const { return pose_matrix_; }
  virtual vector3 get_translation() const { return translation_; }
  virtual vector3 get_scale() const { return scale_; }
  virtual vector3 get_rotation() const { return rotation_; }
  virtual vector3 get_axis_rotation() const { return axis_rotation_; }
  virtual double get_axis_rotation_angle() const { return axis_rotation_angle_; }
  virtual vector3 get_tco() const { return tco_; }
  virtual vector3 get_translation_offset() const { return translation_offset_; }
  virtual vector3 get_rotation_offset() const { return rotation_offset_; }
  virtual double get_rotation_angle_offset() const { return rotation_angle_offset_; }
  virtual vector2 get_tex_transfer_start() const { return tex_transfer_start_; }
  virtual vector2 get_tex_transfer_end() const { return tex_transfer_end_; }
  virtual double get_opacity() const { return opacity_; }
  // The strength of the primitive as a light (the particles' point
  // renderer lights with it): its opacity, as the scene's shading does.
  virtual float get_light_intensity() const { return static_cast<float>(opacity_); }
  virtual double get_silhouette_opacity() const { return silhouette_opacity_; }
  // Below 0 or not a number is stored as 0.
  virtual void set_silhouette_pj_size(double value);
  virtual double get_silhouette_pj_size() const { return silhouette_pj_size_; }
  virtual double get_max_speed_t() const { return max_speed_t_; }
  virtual double get_max_acc_t() const { return max_acc_t_; }
  virtual double get_max_speed_r() const { return max_speed_r_; }
  virtual double get_max_acc_r() const { return max_acc_r_; }
  virtual double get_max_speed_s() const { return max_speed_s_; }
  virtual double get_max_acc_s() const { return max_acc_s_; }
  virtual double get_v_radius() const { return v_radius_; }
  virtual void set_v_radius(double v) { v_radius_ = v; }
  virtual double get_v_sigma() const { return v_sigma_; }
  virtual void set_v_sigma(double v) { v_sigma_ = v; }
  virtual double get_v_gauss_norm() const { return v_gauss_norm_; }
  virtual void set_v_gauss_norm(double v);
  virtual double get_v_fade_time() const { return v_fade_time_; }
  virtual void set_v_fade_time(double v);
  virtual std::int32_t get_v_max_track() const { return v_max_track_; }
  virtual void set_v_max_track(std::int32_t v) { v_max_track_ = v; }
  virtual bool get_v_tracking() const { return v_tracking_; }
  // A change rebuilds the vertex info list.
  virtual void set_v_tracking(bool v);
  virtual bool get_silh_aa() const { return silh_aa_; }
  virtual void set_silh_aa(bool v) { silh_aa_ = v; }
  virtual bool get_normalize_tex() const { return normalize_tex_; }
  virtual void set_normalize_tex(bool v) { normalize_tex_ = v; }
  virtual std::int32_t get_fade_bbox() const { return fade_bbox_; }
  virtual void set_fade_bbox(std::int32_t v) { fade_bbox_ = v; }
  virtual bool get_model_culling() const { return model_culling_; }
  virtual void set_model_culling(bool v) { model_culling_ = v; }
  virtual bool get_front_face_culling() const { return front_face_culling_; }
  virtual void set_front_face_culling(bool v) { front_face_culling_ = v; }
  // The vertex positions of the mesh model (local); empty when not loaded.
  virtual std::vector<vector3> get_model_vertices() const;
  // The model's texture-coordinate list; null when the model is not loaded.
  virtual const std::vector<vector3>* get_model_texcoords() const;
  // The model's box centre, through to_world (offsets off) when `world`;
  // (0, 0, 0) without a model.
  virtual vector3 get_model_center(bool world) const;
  // The vertex positions, each through the freeze matrix when `frozen`.
  virtual std::vector<vector3> get_model_vertices_frozen(bool frozen) const;
  // The vertex positions through to_world (offsets off).
  virtual std::vector<vector3> get_model_vertices_world() const;
  // The nearest point beyond `min_distance` (a ray parameter) where the ray
  // from `origin` along `direction` meets a triangle of the mesh model in
  // world coordinates (facets fanned into triangles, either side): true with
  // that point in `hit`, which is written only then; false without a loaded
  // model or a hit. A negative minimum also takes hits behind the origin.
  bool intersect_ray(const vector3& origin, const vector3& direction, vector3& hit, double min_distance = 0.0) const;
  virtual std::vector<vector3> get_extra_points() const { return {}; }
  virtual bool is_mapping_surface() const = 0;
  virtual void set_mapping_surface(bool v) { mapping_surface_ = v; }
  bool get_mapping_surface_flag() const { return mapping_surface_; }
  // Per-frame hook run by the scene update after the opacity fade.
  virtual void update_frame() {}

  // ---- Saved block ----
  // The class's own block; a kind without a form of its own writes and
  // reads its <primitive> block. `load` leaves the stream where it was when
  // the block does not start there.
  virtual std::ostream& save(std::ostream& out) const { return write_primitive_block(out); }
  virtual std::istream& load(std::istream& in) { return read_primitive_block(in); }
  // The <primitive> block with every field, the markers, the state keys
  // and, recursively, the children. Nested children deeper than
  // max_children_depth are skipped with an error entry.
  std::ostream& write_primitive_block(std::ostream& out) const;
  std::istream& read_primitive_block(std::istream& in);
  static constexpr int max_children_depth = 64;
  // Reads a block written by `save` back into this live primitive (an undo):
  // the fields as `load` reads them, while the children keep their objects.
  // A child of the block that has the id and kind of a present child is read
  // into it, again in place; the others are made; present children the block
  // does not name are removed; the children end in the block's order.
  std::istream& restore(std::istream& in);
  matrix4 get_csbbti() const { return csbbti_; }
  void set_csbbti(const matrix4& m) { csbbti_ = m; }
  const math::quad& get_csbbm() const { return csbbm_; }
  void set_csbbm(const math::quad& q) { csbbm_ = q; }
  vector2 get_csbbo() const { return csbbo_; }
  void set_csbbo(const vector2& v) { csbbo_ = v; }
  bool get_ucsx() const { return ucsx_; }
  bool get_ucsy() const { return ucsy_; }
  bool get_init_pose_changed() const { return init_pose_changed_; }

  // ---- Drawing (on the GL context's thread) ----
  // The body; nothing for the kinds without one.
  virtual void render(const render_options& options) { (void)options; }
  // The model's vertices as points in their own colours; nothing without a
  // loaded model.
  virtual void draw_model();
  // The model's vertices as smooth points in the current colour.
  void draw_vertices_plain();
  // The markers as points with their "R<i>" / "C<i>/ID<id>" labels, in the
  // primitive's own coordinates; matrices in GL's column order.
  virtual void draw_label(const double modelview[16], const double projection[16], const int viewport[4]);
  // The world markers of the primitive and its descendants, labelled.
  virtual void draw_info_overlay(const double modelview[16], const double projection[16], const int viewport[4]);
  // The mesh: the warped copy when the weights are built, else the display
  // list or the vertex arrays. Nothing while the weights are built and the
  // mesh is hidden (static menu state 24).
  void draw_mesh(bool use_display_list);
  // The label texts of marker i: "R2", "C2/ID17" and, in the overlay, "R:2", "C:2/ID:17".
  static std::string marker_label(int index, std::int32_t tracker_id);
  static std::string overlay_label(int index, std::int32_t tracker_id);

  const std::string& get_model_name() const { return model_name_; }
  const std::string& get_label() const { return label_; }
  void set_label(const std::string& label) { label_ = label; }
  const std::string& get_smd() const { return smd_; }
  void set_smd(const std::string& text) { smd_ = text; }
  // Whether the object matches the show's screen filter words (set by the
  // show's timeline; not saved). Every object matches until a filter is set.
  virtual void set_filter_flag(bool matches) { filter_flag_ = matches; }
  bool get_filter_flag() const { return filter_flag_; }

  // The content the show renders for the primitive: a texture handle sharing
  // the show's storage, and the part of the canvas it holds.
  void set_texture(const gl::texture_rectangle& texture, const math::quad& quad) {
    texture_ = texture;
    texture_quad_ = quad;
  }
  const math::quad& get_content_quad() const { return texture_quad_; }
  // A lighting surface's pictures per output id, assigned with the texture.
  using content_map = std::map<int, gl::texture_rectangle>;
  void set_content_map(const content_map& map) {
    if (&map != &content_map_) content_map_ = map;
  }
  const content_map& get_content_map() const { return content_map_; }

  std::int32_t get_pix_res_x() const { return pix_res_[0]; }
  std::int32_t get_pix_res_y() const { return pix_res_[1]; }
  void set_pix_res(std::int32_t x, std::int32_t y) { pix_res_ = {x, y}; }

  int count_descendants() const;
  // The box corners of the mesh model, through to_world (offsets off) when
  // `world`; (1, 1, 1) and (0, 0, 0) without a model.
  vector3 get_model_bbox_max(bool world) const;
  vector3 get_model_bbox_min(bool world) const;
  // The mesh model of the primitive in the model library, or null.
  mesh_model* get_model() const;

  // ---- Matrices of the pose (row-major, acting on column vectors) ----
  // F . S(scale_freeze), then the Y-Z swap of an object that asks for it.
  virtual matrix4 get_freeze_matrix() const;
  // init_pose . pose_matrix . freeze matrix.
  virtual matrix4 get_base_matrix() const;
  virtual vector3 get_freeze_translation() const;
  // T(t) T(c) R(axis, a) Rx Ry Rz S(s) T(-c) S(scale_freeze), with or
  // without the offsets.
  virtual matrix4 get_local_matrix(bool with_offsets) const;
  // init_pose . pose_matrix . F . local, the Y-Z swap of an object that asks
  // for it, and the parent's world matrix in front unless `ipt` is set.
  virtual matrix4 get_world_matrix(bool with_offsets) const;
  // As the world matrix without the poses and the freeze.
  virtual matrix4 get_local_world_matrix(bool with_offsets) const;
  virtual matrix4 get_inverse_world_matrix(bool with_offsets) const;
  // The parent's world matrix with offsets; identity without a parent or with `ipt`.
  virtual matrix4 get_parent_world_matrix() const;
  virtual vector3 to_world(const vector3& p, bool with_offsets) const;
  // The world position and the rotation nearest to the world matrix's 3x3.
  virtual void get_world_frame(bool with_offsets, math::matrix<3, 3, double>& rotation, vector3& position) const;
  // The same chain on the current GL matrix (offsets always, no Y-Z swap);
  // the caller pushes and pops.
  virtual void gl_apply_poses() const;
  virtual void gl_apply_freeze() const;
  virtual void gl_apply_local_transform() const;
  virtual void gl_apply_scale_freeze() const;
  virtual void gl_apply_transform(bool with_parents) const;
  // Sets scale, translation and rotation so that the world matrix becomes m
  // (poses, freeze, centre and offsets kept).
  virtual void set_world_matrix(const matrix4& m, bool update_key);
  // Moves translation, rotation and scale into the freeze; the world matrix
  // without offsets stays, and every key shifts so the current one holds the
  // reset pose.
  virtual void freeze_transformation();
  // Moves the transformation centre to p without moving the primitive.
  virtual void set_tco_keep_pose(const vector3& p);
  virtual void set_tco(const vector3& p) { tco_ = p; }
  virtual void set_scale_freeze(const vector3& v) { scale_freeze_ = v; }
  virtual vector3 get_scale_freeze() const { return scale_freeze_; }
  virtual void set_transformation_freeze(const matrix4& m) { transformation_freeze_ = m; }
  virtual matrix4 get_transformation_freeze() const { return transformation_freeze_; }
  // The texture-transfer window in the model's texture space.
  virtual vector2 get_tex_transfer_start_uv() const;
  virtual vector2 get_tex_transfer_end_uv() const;

  // ---- Texture that follows the object's scaling ----
  math::quad get_texture_quad() const;
  bool texture_quad_differs() const;
  void reset_texture_quad_reference();
  void set_texture_quad_follow(bool x, bool y) {
    ucsx_ = x;
    ucsy_ = y;
  }
  // Loads the GL texture matrix that maps the quad onto a rectangle texture
  // of that size.
  void apply_texture_matrix(double width, double height) const;
  void bind_texture_with_quad() const;

  // Opacity fade: from the current opacity to `target` over the fade
  // duration from `start_ms`; stepped by the scene update.
  void start_fade(double target, std::int64_t start_ms);
  bool is_fading() const { return fade_target_ >= 0.0; }
  // One fade step at system time `now_ms`.
  void step_fade(std::int64_t now_ms);
  void set_fade_duration(std::int64_t ms) { fade_duration_ = ms; }

  // Automation records.
  automation_data* get_current_automation_data();
  automation_data* get_automation_data(int index);
  int get_automation_data_count() const { return static_cast<int>(automation_data_list_.size()); }
  void remove_automation_data(std::int32_t ad_id);
  void remove_automation_data_at(int index);
  void add_default_automation_data();
  // Each automation record takes the next id of the counter, in order; the
  // current record is the first one (for a copy of a primitive).
  void renumber_automation_data();
  bool has_active_automation() const;
  std::int32_t get_current_ad_id() const { return current_ad_id_; }
  // The record the editor's automation panel edits; an id no record has
  // leaves the primitive without a current record.
  void set_current_ad_id(std::int32_t ad_id) { current_ad_id_ = ad_id; }

  const std::vector<ps_item>& get_ps_items() const { return ps_items_; }
  void add_ps_item(const ps_item& item) { ps_items_.push_back(item); }
  // "Reset Rigid Points": no marker is left; the vertex-tracking weights,
  // when built, follow.
  void clear_ps_items();
  std::int32_t get_selected_ps_item_id() const;
  std::int32_t get_selected_ps_item() const { return selected_ps_item_; }
  void select_ps_item(int index);

  // ---- Vertex tracking and mesh warping ----
  // The Gaussian weight exp(-0.5 / v_sigma^2 * w^2) of a distance.
  double gauss(double w) const;
  // One record per model vertex at its position; then marker weights when
  // tracking, else weights to the selected vertex.
  void rebuild_vertex_info();
  void compute_marker_weights();
  void compute_vertex_weights(const std::vector<std::int32_t>& indices, bool append);
  // Moves the vertex to p (local) and every vertex weighted to it within
  // v_radius by g(w) times the same step.
  void move_vertex(std::int32_t index, const vector3& p);
  void clear_vertex_info();
  // The colours draw_vertex_weights gives each record: the selected vertex
  // (1, 1, 0, 1), the others (1 - s, s, 0, s) with s the sum of g(w) over
  // their weights strictly within v_radius.
  std::vector<std::array<float, 4>> get_vertex_weight_colours();
  void draw_vertex_weights();
  vector3 get_selected_vertex_world();
  // The point list of the point edit mode is the vertex info list: its
  // selected entry in world coordinates (zero when none; the list is built
  // when empty), and the list drawn as coloured points, the selected one
  // highlighted.
  vector3 get_selected_point() { return get_selected_vertex_world(); }
  void draw_point_list() { draw_vertex_weights(); }
  // The point edit mode's companions: the point at `index` of the list moved
  // to `position` (the primitive's own coordinates), and the selected
  // indices replaced by `indices` or, with `add`, extended by them (without
  // vertex tracking the points' weights then follow the selection).
  void move_point(std::int32_t index, const vector3& position) { move_vertex(index, position); }
  void select_points(const std::vector<std::int32_t>& indices, bool add);
  const std::vector<std::int32_t>& get_selected_vertex_indices() const { return selected_vertex_indices_; }
  // Set by the editor while the point list must not be edited.
  bool are_points_locked() const { return points_locked; }
  bool points_locked = false;  // not saved
  // The positions of the vertex info list, in list order.
  std::vector<vector3> get_vertex_info_positions() const;
  std::int32_t get_sel_vertex_index() const { return sel_vertex_index_; }
  void set_sel_vertex_index(std::int32_t index) { sel_vertex_index_ = index; }
  const std::vector<vertex_info>& get_vertex_info_list() const { return vertex_info_list_; }
  bool are_weights_valid() const { return weights_valid_; }
  bool is_warped_copy_stale() const { return warped_copy_stale_; }
  // The warped vertex positions (the records' positions), refreshed when stale.
  const std::vector<vector3>& get_warped_positions();
  // The first marker closer than 0.01 to the local point; -1 when none.
  std::int32_t find_ps_item_at(const vector3& p) const;
  // Selects the marker at p; unless select_only, removes it, or appends and
  // selects a new one (tracker id -1) when there is none.
  void toggle_ps_item(const vector3& p, bool select_only);
  void set_selected_ps_item_tracker_id(std::int32_t id);
  // The editor's marker tool (tool mode 3, without the modifier): the model
  // vertex whose projection through the current GL matrices lies nearest to
  // the pointer (x, y: pixels from the viewport's top left), closer than 10
  // pixels, is picked; event kind 4 toggles a marker there, kind 1 selects
  // the marker there (none when it has none). Other kinds and modes: nothing.
  static constexpr int marker_tool_mode = 3;
  void pick_ps_item(double x, double y, int event_kind, bool modifier, int tool_mode);
  // The rigid points (the markers, local positions), then, when recursive, those of every
  // descendant whose opacity is above 0.
  virtual std::vector<ps_item> get_rigid_points(bool recursive, bool skip_own) const;
  // As get_rigid_points with the positions in world coordinates (offsets off).
  virtual std::vector<ps_item> get_world_rigid_points(bool recursive, bool skip_own) const;
  std::vector<vector3> get_ps_item_positions_world(bool recursive) const;
  // Puts the other's markers onto this model's nearest vertices (within the
  // configured precision of reference-point ids); the others are dropped.
  void snap_ps_items_to_model(const primitive& other);
  // Empties the mesh model and gives it one vertex per marker.
  void make_model_from_ps_items();
  // Sets the init pose that carries the markers onto the other's markers
  // (by tracker id, or by order); false when the rigid fit fails, the init
  // pose then being the identity.
  bool align_to_primitive(const primitive& other, bool by_id);

  primitive_animation_key_set& get_animation_keys() { return keys_; }
  const primitive_animation_key_set& get_animation_keys() const { return keys_; }
  primitive_animation_key* get_current_key() { return keys_.get_current_key(); }
  // The key with that id becomes the current one (an id no key has leaves
  // no current key).
  void set_current_key(std::int32_t key_id) { keys_.current_id = key_id; }
  projector_animation_key* get_current_projector_key();
  projector_animation_key* find_projector_key(std::int32_t key_id);
  void set_uniform_z_scale(double z) { set_scale({1.0, 1.0, z}, true); }

  // The camera family's visibility test: true when the current projector
  // key's fixture preset (or, without one, its current view) lists the
  // primitive; with `all` false blockers do not count.
  bool is_in_visibility(const primitive* other, bool all);
  // True when a view of the current projector key names the primitive as
  // its calibration reference.
  bool is_view_reference(const primitive* other);

  selection_flag sel;
  bool sel_anim = false;
  bool rse = false;
  bool ipt = false;
  vector3 ambiant_c{0.1, 0.1, 0.1};
  vector3 diffuse_c{0.9, 0.9, 0.9};
  vector3 specular_c{0.0, 0.0, 0.0};
  double specular_decay = 0.1;

 protected:
  primitive_animation_key_set keys_;

 private:
  // Reads a <children> element after its opening tag. While restoring,
  // `reusable` holds the former children that may be read into again.
  void read_children(std::istream& in, std::vector<std::shared_ptr<primitive>>* reusable);
  // One <child_iter> from after its opening tag, through its closing tag.
  void read_child(std::istream& in, std::vector<std::shared_ptr<primitive>>* reusable);
  bool model_is_loaded() const;
  // The model's texture-coordinate bounds, or the unit square with `normalize_tex`.
  math::quad texture_space_bounds() const;
  static void set_limit(double& field, double value) {
    if (value >= 0.0) field = value;
  }
  // Copies a pose value into the current key unless the keys are locked.
  template <class Write>
  void write_through(bool update_key, const Write& write) {
    if (!update_key || keys_.auto_save_locked) return;
    if (primitive_animation_key* key = keys_.get_current_key()) write(*key);
  }

  std::string model_name_;
  std::string label_;
  std::vector<automation_data> automation_data_list_;
  std::vector<ps_item> ps_items_;
  std::int32_t selected_ps_item_ = -1;
  std::vector<vertex_info> vertex_info_list_;
  std::int32_t sel_vertex_index_ = 0;
  std::vector<std::int32_t> selected_vertex_indices_;
  gl::texture_rectangle texture_;
  content_map content_map_;
  math::quad texture_quad_ = math::quad::make_unit();
  matrix4 csbbti_ = matrix4::identity();
  math::quad csbbm_ = math::quad::make_unit();
  vector2 csbbo_{0.0, 0.0};
  bool ucsx_ = false;
  bool ucsy_ = false;
  matrix4 init_pose_ = matrix4::identity();
  matrix4 pose_matrix_ = matrix4::identity();
  matrix4 transformation_freeze_ = matrix4::identity();
  vector3 translation_{0.0, 0.0, 0.0};
  vector3 scale_{1.0, 1.0, 1.0};
  vector3 rotation_{0.0, 0.0, 0.0};
  vector3 axis_rotation_{1.0, 1.0, 1.0};
  double axis_rotation_angle_ = 0.0;
  vector3 scale_freeze_{1.0, 1.0, 1.0};
  vector3 tco_{0.0, 0.0, 0.0};
  vector3 translation_offset_{0.0, 0.0, 0.0};
  vector3 rotation_offset_{0.0, 0.0, 0.0};
  double rotation_angle_offset_ = 0.0;
  vector2 tex_transfer_start_{0.0, 0.0};
  vector2 tex_transfer_end_{1.0, 1.0};
  std::array<std::int32_t, 2> pix_res_{1920, 1080};
  std::int64_t fade_start_ = 0;
  std::int64_t fade_duration_ = 500;
  double fade_from_ = 1.0;
  double fade_target_ = -1.0;
  double opacity_ = 1.0;
  double silhouette_opacity_ = 0.0;
  double silhouette_pj_size_ = 0.0;
  double max_speed_t_ = 5.0, max_acc_t_ = 2.0;
  double max_speed_r_ = 5.0, max_acc_r_ = 2.0;
  double max_speed_s_ = 5.0, max_acc_s_ = 2.0;
  double v_radius_ = 0.5;
  double v_sigma_ = 0.1;
  double v_gauss_norm_ = 1.0;
  double v_fade_time_ = 1.0;
  std::int32_t v_max_track_ = 3;
  bool v_tracking_ = false;
  bool weights_valid_ = false;
  std::map<std::int32_t, double> tracking_cache_;
  std::int32_t current_ad_id_ = -1;
  std::int32_t fade_bbox_ = -1;
  bool init_pose_changed_ = false;
  bool normalize_tex_ = false;
  bool silh_aa_ = true;
  bool model_culling_ = false;
  bool front_face_culling_ = false;
  bool mapping_surface_ = true;
  bool warped_copy_stale_ = true;
  std::vector<vector3> warped_positions_;
  std::string smd_;
  bool filter_flag_ = true;
};

// Rotations reduced by the floating-point remainder of 360, keeping the sign.
double reduce_angle(double degrees);

// Projectors, cameras and moving lights: the devices whose views are calibrated.
inline bool is_calibrated_device(const primitive& p) {
  const std::int32_t t = p.type();
  return t == projector_type || t == camera_type || t == moving_light_type;
}

}  // namespace oxel::sg
