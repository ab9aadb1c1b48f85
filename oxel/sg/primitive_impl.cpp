/*
 * Holds a primitive's placement, opacity, model lookups, automation records and key queries.
 * Setters bring a value into range, store it and hand the stored value to write_through for the
 * animation key, while resets and fades change the fields directly. The model is kept by name and
 * looked up in the shared library on each request, so each getter has an answer for a model that
 * is not loaded. Automation records are selected by id, marker items by index, and code that
 * removes entries also repairs the selection.
 */
#include <cmath>

#include "oxel/singleton.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/virtual_camera.h"

namespace oxel::sg {

namespace {

// The file name of the loaded model of that name, or empty when none.
std::string model_file_name(const std::string& model) {
  // An empty name means no model, so the library is not asked.
  if (model.empty()) return {};
  const mesh_model* found = singleton<model_library>::get_instance()->find_model(model);
  return found != nullptr ? found->file_name : std::string();
}

double clamp01(double v) {
  // Written as a negated test because every comparison with a NaN is false: -0.5 and NaN both give
  // 0, while 1.2 gives 1 below.
  if (!(v >= 0.0)) return 0.0;  // not a number too
  return v > 1.0 ? 1.0 : v;
}

vector3 reduce(const vector3& v) { return {reduce_angle(v.x()), reduce_angle(v.y()), reduce_angle(v.z())}; }

}  // namespace

// The result keeps the sign of the input and lies strictly between -360 and 360: 370 gives 10,
// -370 gives -10 and 360 gives 0.
double reduce_angle(double degrees) { return std::fmod(degrees, 360.0); }

// Starts with one automation record, made current through the id the record itself holds. The
// label is the model's file name when that model is loaded, otherwise the given name.
primitive::primitive(const std::string& name) : model_name_(name), label_(name) {
  automation_data_list_.emplace_back();
  current_ad_id_ = automation_data_list_.back().ad_id;
  const std::string file = model_file_name(model_name_);
  if (!file.empty()) label_ = file;
}

// The members are listed by hand, so a field added to the class must be added here as well, or
// copies get its default value. The keys are copied deeply by the key set. Initialisation follows
// the order of declaration in the class, not the order of this list.
primitive::primitive(const primitive& other)
    : composite<primitive>(other),
      sel(other.sel),
      sel_anim(other.sel_anim),
      rse(other.rse),
      ipt(other.ipt),
      ambiant_c(other.ambiant_c),
      diffuse_c(other.diffuse_c),
      specular_c(other.specular_c),
      specular_decay(other.specular_decay),
      keys_(other.keys_),
      model_name_(other.model_name_),
      label_(other.label_),
      automation_data_list_(other.automation_data_list_),
      ps_items_(other.ps_items_),
      selected_ps_item_(other.selected_ps_item_),
      vertex_info_list_(other.vertex_info_list_),
      sel_vertex_index_(other.sel_vertex_index_),
      texture_(other.texture_),
      content_map_(other.content_map_),
      texture_quad_(other.texture_quad_),
      csbbti_(other.csbbti_),
      csbbm_(other.csbbm_),
      csbbo_(other.csbbo_),
      ucsx_(other.ucsx_),
      ucsy_(other.ucsy_),
      init_pose_(other.init_pose_),
      pose_matrix_(other.pose_matrix_),
      transformation_freeze_(other.transformation_freeze_),
      translation_(other.translation_),
      scale_(other.scale_),
      rotation_(other.rotation_),
      axis_rotation_(other.axis_rotation_),
      axis_rotation_angle_(other.axis_rotation_angle_),
      scale_freeze_(other.scale_freeze_),
      tco_(other.tco_),
      translation_offset_(other.translation_offset_),
      rotation_offset_(other.rotation_offset_),
      rotation_angle_offset_(other.rotation_angle_offset_),
      tex_transfer_start_(other.tex_transfer_start_),
      tex_transfer_end_(other.tex_transfer_end_),
      pix_res_(other.pix_res_),
      fade_start_(other.fade_start_),
      fade_duration_(other.fade_duration_),
      fade_from_(other.fade_from_),
      fade_target_(other.fade_target_),
      opacity_(other.opacity_),
      silhouette_opacity_(other.silhouette_opacity_),
      silhouette_pj_size_(other.silhouette_pj_size_),
      max_speed_t_(other.max_speed_t_),
      max_acc_t_(other.max_acc_t_),
      max_speed_r_(other.max_speed_r_),
      max_acc_r_(other.max_acc_r_),
      max_speed_s_(other.max_speed_s_),
      max_acc_s_(other.max_acc_s_),
      v_radius_(other.v_radius_),
      v_sigma_(other.v_sigma_),
      v_gauss_norm_(other.v_gauss_norm_),
      v_fade_time_(other.v_fade_time_),
      v_max_track_(other.v_max_track_),
      v_tracking_(other.v_tracking_),
      weights_valid_(other.weights_valid_),
      tracking_cache_(other.tracking_cache_),
      current_ad_id_(other.current_ad_id_),
      fade_bbox_(other.fade_bbox_),
      init_pose_changed_(other.init_pose_changed_),
      normalize_tex_(other.normalize_tex_),
      silh_aa_(other.silh_aa_),
      model_culling_(other.model_culling_),
      front_face_culling_(other.front_face_culling_),
      mapping_surface_(other.mapping_surface_),
      warped_copy_stale_(other.warped_copy_stale_),
      warped_positions_(other.warped_positions_),
      smd_(other.smd_) {}

bool primitive::set_model_name(const std::string& name, bool reset) {
  // Both file names are looked up before the name changes, because the old one is needed to tell
  // whether the label still follows the model.
  const std::string old_file = model_file_name(model_name_);
  const std::string new_file = model_file_name(name);
  // A label that differs from the old file name was set separately and is kept. If it still equals
  // "a.obj" and the new model's file is "b.obj", it becomes "b.obj"; if the new model is not
  // loaded, it becomes the model name.
  if (!old_file.empty() && label_ == old_file) label_ = new_file.empty() ? name : new_file;
  model_name_ = name;
  if (reset) reset_transformation();
  invalidate();
  // The name is stored in either case; false tells the caller that no file name was found for it.
  return !new_file.empty();
}

// Assigns the fields directly, without write_through, so the animation keys keep their values. The
// freeze state and tco_ are left alone; reset_all covers those.
void primitive::reset_transformation() {
  translation_ = {0.0, 0.0, 0.0};
  scale_ = {1.0, 1.0, 1.0};
  rotation_ = {0.0, 0.0, 0.0};
  // The axis is reset to a vector with a direction, not to zero; the angle of 0 is what removes
  // the turn.
  axis_rotation_ = {1.0, 1.0, 1.0};
  axis_rotation_angle_ = 0.0;
  translation_offset_ = {0.0, 0.0, 0.0};
  rotation_offset_ = {0.0, 0.0, 0.0};
  rotation_angle_offset_ = 0.0;
  tex_transfer_start_ = {0.0, 0.0};
  tex_transfer_end_ = {1.0, 1.0};
}

void primitive::reset_all() {
  reset_transformation();
  tco_ = {0.0, 0.0, 0.0};
  reset_freeze();
  reset_poses();
  mark_init_pose_changed();
  ps_items_.clear();
  // The selection is an index into the list just emptied, so it has to go too.
  selected_ps_item_ = -1;
  // Runs after the items and poses are reset, so the weights come from the new state.
  if (v_tracking_) compute_marker_weights();
  csbbti_ = matrix4::identity();
  csbbo_ = {0.0, 0.0};
}

void primitive::set_translation(const vector3& v, bool update_key) {
  translation_ = v;
  // The key receives the stored member, not the argument. The same pattern in the setters below
  // passes on the reduced or clamped value.
  write_through(update_key, [&](primitive_animation_key& k) { k.translate = translation_; });
}

void primitive::set_scale(const vector3& v, bool update_key) {
  scale_ = v;
  write_through(update_key, [&](primitive_animation_key& k) { k.scale = scale_; });
}

void primitive::set_rotation(const vector3& v, bool update_key) {
  // Each component is reduced by itself: (370, 0, -90) is stored, and passed on, as (10, 0, -90).
  rotation_ = reduce(v);
  write_through(update_key, [&](primitive_animation_key& k) { k.rotate = rotation_; });
}

void primitive::set_axis_rotation_angle(double angle, bool update_key) {
  axis_rotation_angle_ = reduce_angle(angle);
  write_through(update_key, [&](primitive_animation_key& k) { k.axis_rotate_angle = axis_rotation_angle_; });
}

void primitive::set_rotation_offset(const vector3& v) { rotation_offset_ = reduce(v); }

void primitive::set_opacity(double value, bool update_key) {
  // Ends a running fade first; otherwise the next step_fade would overwrite the value set here.
  fade_target_ = -1.0;
  opacity_ = clamp01(value);
  write_through(update_key, [&](primitive_animation_key& k) { k.opacity = opacity_; });
}

void primitive::set_silhouette_opacity(double value) { silhouette_opacity_ = clamp01(value); }

// Only bounded from below; a negative value or NaN becomes 0.
void primitive::set_silhouette_pj_size(double value) { silhouette_pj_size_ = value >= 0.0 ? value : 0.0; }

void primitive::set_v_gauss_norm(double v) { v_gauss_norm_ = clamp01(v); }

void primitive::set_v_fade_time(double v) { v_fade_time_ = v >= 0.0 ? v : 0.0; }

// Null means either an empty name or a model the library does not have. The getters below test for
// it and return a fallback.
mesh_model* primitive::get_model() const {
  if (model_name_.empty()) return nullptr;
  return singleton<model_library>::get_instance()->find_model(model_name_);
}

std::vector<vector3> primitive::get_model_vertices() const {
  const mesh_model* model = get_model();
  return model != nullptr ? model->get_vertex_positions() : std::vector<vector3>();
}

// Points at the model's own data and not at a copy, so it must not be used after the model is
// gone. Null means no model, which differs from a model with an empty list.
const std::vector<vector3>* primitive::get_model_texcoords() const {
  const mesh_model* model = get_model();
  return model != nullptr ? &model->get_texcoords() : nullptr;
}

vector3 primitive::get_model_center(bool world) const {
  const mesh_model* model = get_model();
  if (model == nullptr) return {0.0, 0.0, 0.0};
  return world ? to_world(model->get_center(), false) : model->get_center();
}

std::vector<vector3> primitive::get_model_vertices_frozen(bool frozen) const {
  std::vector<vector3> out = get_model_vertices();
  if (!frozen) return out;
  // The matrix is built once, outside the loop, since it is the same for each vertex.
  const matrix4 freeze = get_freeze_matrix();
  for (vector3& v : out) v = freeze.transform_point(v);
  return out;
}

std::vector<vector3> primitive::get_model_vertices_world() const {
  std::vector<vector3> out = get_model_vertices();
  const matrix4 world = get_world_matrix(false);
  for (vector3& v : out) v = world.transform_point(v);
  return out;
}

// Together with get_model_bbox_min this gives a unit box from 0 to 1 when there is no model. The
// world form carries the model's local corner into world space and does not compute a new box
// there.
vector3 primitive::get_model_bbox_max(bool world) const {
  const mesh_model* model = get_model();
  if (model == nullptr) return {1.0, 1.0, 1.0};
  return world ? to_world(model->get_bbox_max(), false) : model->get_bbox_max();
}

vector3 primitive::get_model_bbox_min(bool world) const {
  const mesh_model* model = get_model();
  if (model == nullptr) return {0.0, 0.0, 0.0};
  return world ? to_world(model->get_bbox_min(), false) : model->get_bbox_min();
}

int primitive::count_descendants() const {
  int count = 0;
  // Each child counts as 1 plus its own descendants; the primitive itself is not counted. Two
  // children, one of them with three leaves, give 1 + (1 + 3) = 5.
  for (const primitive* child : get_children()) count += 1 + child->count_descendants();
  return count;
}

void primitive::start_fade(double target, std::int64_t start_ms) {
  // Starting from the present opacity lets a new fade take over from a running one without a jump.
  fade_from_ = opacity_;
  // Clamping keeps the target at 0 or more, because a negative target means that no fade is
  // running.
  fade_target_ = clamp01(target);
  fade_start_ = start_ms;
}

// Expects the same millisecond clock as start_fade. The opacity is assigned directly, so a fade
// does not write its steps into the animation key.
void primitive::step_fade(std::int64_t now_ms) {
  if (fade_target_ < 0.0) return;
  const std::int64_t elapsed = now_ms - fade_start_;
  // The test for a positive duration avoids a division by zero; a duration of 0 jumps straight to
  // the target.
  if (elapsed < fade_duration_ && fade_duration_ > 0) {
    const double t = static_cast<double>(elapsed) / static_cast<double>(fade_duration_);
    // From 1.0 to 0.0 over 2000 ms, 500 ms give t = 0.25 and an opacity of 0.75.
    opacity_ = (1.0 - t) * fade_from_ + t * fade_target_;
    return;
  }
  opacity_ = fade_target_;
  // Marks the fade as done, so later steps return at once.
  fade_target_ = -1.0;
}

// The pointer refers to an entry of the list, so do not keep it while records are added or
// removed.
automation_data* primitive::get_current_automation_data() {
  for (automation_data& d : automation_data_list_)
    if (d.ad_id == current_ad_id_) return &d;
  return nullptr;
}

automation_data* primitive::get_automation_data(int index) {
  if (index < 0 || index >= get_automation_data_count()) return nullptr;
  return &automation_data_list_[static_cast<std::size_t>(index)];
}

void primitive::remove_automation_data(std::int32_t ad_id) {
  for (std::size_t i = 0; i < automation_data_list_.size(); ++i) {
    if (automation_data_list_[i].ad_id == ad_id) {
      remove_automation_data_at(static_cast<int>(i));
      return;
    }
  }
  // With an unknown id nothing is erased, but the selection still moves to the first record, or to
  // a new default one when the list is empty.
  remove_automation_data_at(-1);
}

void primitive::remove_automation_data_at(int index) {
  if (index >= 0 && index < get_automation_data_count())
    automation_data_list_.erase(automation_data_list_.begin() + index);
  // Removing the only record puts a default one in its place, so there is again a record to be
  // current.
  if (automation_data_list_.empty()) {
    add_default_automation_data();
    return;
  }
  int current = index;
  // After the erase the index names the record that followed. Of three records, removing index 1
  // selects the old third one; removing index 2 leaves a count of 2, so the selection steps back
  // to index 1.
  if (current == get_automation_data_count()) current = index - 1;
  if (current < 0) current = 0;
  current_ad_id_ = automation_data_list_[static_cast<std::size_t>(current)].ad_id;
}

void primitive::renumber_automation_data() {
  for (automation_data& d : automation_data_list_) d.ad_id = static_cast<std::int32_t>(next_ad_id()++);
  // The old current id has been replaced, so the first record becomes current, whichever was
  // current before.
  if (!automation_data_list_.empty()) current_ad_id_ = automation_data_list_.front().ad_id;
}

void primitive::add_default_automation_data() {
  automation_data_list_.emplace_back();
  current_ad_id_ = automation_data_list_.back().ad_id;
}

bool primitive::has_active_automation() const {
  for (const automation_data& d : automation_data_list_)
    if (d.active && d.id >= 0) return true;
  return false;
}

std::int32_t primitive::get_selected_ps_item_id() const {
  // The selection is an index while the result is a tracker id; -1 stands for no valid selection.
  if (selected_ps_item_ < 0 || selected_ps_item_ >= static_cast<std::int32_t>(ps_items_.size())) return -1;
  return ps_items_[static_cast<std::size_t>(selected_ps_item_)].tracker_id;
}

void primitive::clear_ps_items() {
  ps_items_.clear();
  selected_ps_item_ = -1;
  // Rebuilt after the list is emptied, so vertex info that exists does not keep referring to the
  // removed items.
  if (!vertex_info_list_.empty()) rebuild_vertex_info();
}

void primitive::select_ps_item(int index) {
  // An index out of range keeps the present selection, so passing -1 does not deselect;
  // clear_ps_items does.
  if (index >= 0 && index < static_cast<int>(ps_items_.size())) selected_ps_item_ = index;
}

projector_animation_key* primitive::get_current_projector_key() {
  primitive_animation_key* key = keys_.get_current_key();
  // The kind is tested before the static_cast, because casting a key of another class would be
  // undefined behaviour.
  return key != nullptr && key->get_key_type() == key_projector ? static_cast<projector_animation_key*>(key) : nullptr;
}

projector_animation_key* primitive::find_projector_key(std::int32_t key_id) {
  primitive_animation_key* key = keys_.find_key(key_id);
  return key != nullptr && key->get_key_type() == key_projector ? static_cast<projector_animation_key*>(key) : nullptr;
}

// Needs a current projector key, even for a virtual camera. With `all` false, entries marked as
// blockers do not count.
bool primitive::is_in_visibility(const primitive* other, bool all) {
  if (other == nullptr) return false;
  projector_animation_key* key = get_current_projector_key();
  if (key == nullptr) return false;
  const std::vector<view_control::visibility>* list = nullptr;
  // A preset takes precedence: when the key has one for cur_fd, its list decides even if empty,
  // and the camera's own list is used only without a preset.
  if (const fix_data* preset = key->get_fix_data(key->cur_fd)) {
    list = &preset->visibility_list;
  } else if (const auto* camera = dynamic_cast<const virtual_camera*>(this)) {
    list = &camera->get_view_control().get_visibility_list();
  }
  if (list == nullptr) return false;
  for (const view_control::visibility& v : *list)
    if (v.id == other->get_id() && (all || !v.blocker)) return true;
  return false;
}

bool primitive::is_view_reference(const primitive* other) {
  if (other == nullptr) return false;
  projector_animation_key* key = get_current_projector_key();
  if (key == nullptr) return false;
  // One matching view of the current key is enough.
  for (const view_control& view : key->get_views())
    if (view.prim_ref_id == other->get_id()) return true;
  return false;
}

}  // namespace oxel::sg
