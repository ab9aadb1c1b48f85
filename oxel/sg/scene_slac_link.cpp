// The scene's side of the auto-calibration: what it reads of the scene
// states, cameras and projectors, and the editor's selection.
#include "oxel/sg/scene_slac_link.h"

#include <memory>

#include "oxel/sg/mesh_model.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/model_serializers.h"
#include "oxel/sg/null_primitive.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/view_control.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

// Only a virtual_camera, found by the dynamic cast, fills input_device and resolution; for any
// other primitive both stay at the struct's own defaults.
calibration::slac_scene_device device_of(primitive& p) {
  calibration::slac_scene_device d;
  d.id = p.get_id();
  d.type = p.type();
  d.name = p.get_label();
  if (auto* camera = dynamic_cast<virtual_camera*>(&p)) {
    d.input_device = camera->get_linked_camera_data_id();
    const std::pair<int, int> r = camera->get_projector_resolution();
    d.resolution = {r.first, r.second};
  }
  return d;
}

// Each pointer is dereferenced untested, so the list must hold no null. Order and duplicates carry
// over to the result.
std::vector<calibration::slac_scene_device> devices_of(const std::vector<primitive*>& primitives) {
  std::vector<calibration::slac_scene_device> devices;
  devices.reserve(primitives.size());
  for (primitive* p : primitives) devices.push_back(device_of(*p));
  return devices;
}

std::vector<calibration::slac_reference_object::rigid_point> rigid_points_of(const std::vector<ps_item>& items) {
  std::vector<calibration::slac_reference_object::rigid_point> points;
  points.reserve(items.size());
  for (const ps_item& item : items) points.push_back({item.tracker_id, item.position});
  return points;
}

// Accepts a null primitive, so callers can pass a lookup result straight in; a missing primitive
// and an unknown key both come back as null. The index goes to get_view as given.
view_control* key_view_at(primitive* p, std::int32_t key_id, int index) {
  projector_animation_key* key = p != nullptr ? p->find_projector_key(key_id) : nullptr;
  return key != nullptr ? key->get_view(index) : nullptr;
}

}  // namespace

// A primitive of the scene as the solves' reference object: its own rigid
// points in world coordinates and its mesh for rays.
class scene_reference_object : public calibration::slac_reference_object {
 public:
  // Keeps the id and not the primitive, so the object may outlive the primitive it stands for. The
  // scene is held by reference and has to outlive this object.
  scene_reference_object(scene_graph& scene, std::int32_t id) : scene_(scene), id_(id) {}
  std::vector<rigid_point> get_world_rigid_points() const override {
    const primitive* p = scene_.get_primitive(id_);
    return p != nullptr ? rigid_points_of(p->get_world_rigid_points(false, false)) : std::vector<rigid_point>{};
  }
  // When the primitive is gone the lookup short-circuits to false and hit is left as the caller
  // passed it, so hit may be read only after a true result.
  bool intersect_ray(const vector3& origin, const vector3& direction, vector3& hit, double min_t) const override {
    const primitive* p = scene_.get_primitive(id_);
    return p != nullptr && p->intersect_ray(origin, direction, hit, min_t);
  }

 private:
  scene_graph& scene_;
  std::int32_t id_;
};

std::int32_t editor_selection::get_selected_device() const { return ui_.get_selected_calibration_display_id(); }

void editor_selection::select_device(std::int32_t id) { ui_.set_selected_calibration_display(id); }

// The link stores a reference to the scene and builds the selection on the scene's own sg_ui_, so
// it must not be used after the scene is destroyed.
scene_slac_link::scene_slac_link(scene_graph& scene) : scene_(scene), selection_(scene.sg_ui_) {}

// Defined here because the header only forward-declares scene_reference_object, and destroying the
// unique_ptrs in references_ needs the complete type.
scene_slac_link::~scene_slac_link() = default;

std::int32_t scene_slac_link::get_current_scene_preset_id() {
  const scene_state_key* current = scene_.get_scene_presets().get_current_scene_preset();
  return current != nullptr ? current->id : -1;
}

// The id is stored without a lookup, so an unknown one is not reported here.
void scene_slac_link::set_current_scene_preset(std::int32_t id) { scene_.get_scene_presets().cur = id; }

// Entries whose primitive no longer exists are skipped, so the result can be shorter than the
// preset's own list and positions in the two need not match. An unknown preset gives an empty
// list.
std::vector<calibration::slac_scene_entry> scene_slac_link::get_scene_preset_entries(std::int32_t scene_preset_id) {
  std::vector<calibration::slac_scene_entry> entries;
  scene_state_key* preset = scene_.get_scene_presets().find_scene_preset(scene_preset_id);
  if (preset == nullptr) return entries;
  // The loop variable has to be a reference: the address of entry.spd is handed out, and with a
  // copy it would dangle after each pass. Callers write through to the preset's record and must
  // drop the pointer once that entry is removed or moved.
  for (scene_animation_key_data& entry : preset->get_entries()) {
    primitive* p = scene_.get_primitive(entry.sg_id);
    if (p == nullptr) continue;
    entries.push_back({device_of(*p), entry.primitive_animation_key_id, &entry.spd});
  }
  return entries;
}

std::vector<calibration::slac_scene_device> scene_slac_link::get_preset_primitives(std::int32_t scene_preset_id) {
  return devices_of(scene_.get_scene_presets().get_preset_primitives(scene_preset_id));
}

std::vector<calibration::slac_scene_device> scene_slac_link::get_current_preset_primitives() {
  return devices_of(scene_.get_scene_presets().get_current_preset_primitives());
}

// Nothing tests the type, so camera_id may name any primitive. An unknown id gives an empty list.
std::vector<calibration::slac_scene_device> scene_slac_link::get_descendants(std::int32_t camera_id) {
  std::vector<calibration::slac_scene_device> below;
  primitive* camera = scene_.get_primitive(camera_id);
  if (camera == nullptr) return below;
  for (primitive* p : camera->get_flattened()) below.push_back(device_of(*p));
  return below;
}

std::int32_t scene_slac_link::get_selected_device() { return selection_.get_selected_device(); }

void scene_slac_link::select_device(std::int32_t id) { selection_.select_device(id); }

// Null presets are left out, so a position in the result is not necessarily a preset index; use
// the id to refer back to one.
std::vector<calibration::slac_scene_link::scene_preset_name> scene_slac_link::get_scene_presets() {
  std::vector<scene_preset_name> names;
  sg_animation_key_interface& presets = scene_.get_scene_presets();
  for (int i = 0; i < presets.get_scene_preset_count(); ++i)
    if (const scene_state_key* preset = presets.get_scene_preset(i)) names.push_back({preset->name, preset->id});
  return names;
}

std::vector<calibration::slac_scene_device> scene_slac_link::get_primitives_of_type(std::int32_t type) {
  std::vector<calibration::slac_scene_device> devices;
  for (primitive* p : scene_.get_primitives_of_type(type)) devices.push_back(device_of(*p));
  return devices;
}

// An unknown id still yields a record: it carries the id asked for, with -1 markers and a 0 by 0
// resolution, so callers need no null test.
calibration::slac_scene_device scene_slac_link::get_device(std::int32_t id) {
  primitive* p = scene_.get_primitive(id);
  if (p == nullptr) return {id, -1, "", -1, {0, 0}};
  return device_of(*p);
}

// A dynamic_cast of null is null, so the one test covers both an unknown id and a primitive that
// is no camera. The pointer refers to the view current at this moment; ask again after the current
// view changes.
calibration::calibration_3d_interface* scene_slac_link::get_view_calibration(std::int32_t id) {
  auto* device = dynamic_cast<virtual_camera*>(scene_.get_primitive(id));
  return device != nullptr ? &device->get_current_view_control().get_calib_interface() : nullptr;
}

bool scene_slac_link::get_scene_projection(std::int32_t id, math::matrix<3, 4, double>& projection) {
  auto* device = dynamic_cast<virtual_camera*>(scene_.get_primitive(id));
  return device != nullptr &&
         device->get_current_view_control().get_picture_projection(device->get_parent_world_matrix(), projection);
}

// The list is cleared before any lookup, so false always comes with an empty one. True can also
// come with an empty list, when the key exists but has no views.
bool scene_slac_link::get_key_views(std::int32_t device_id, std::int32_t key_id, bool make_current,
                                    std::vector<key_view>& views) {
  views.clear();
  primitive* p = scene_.get_primitive(device_id);
  if (p == nullptr) return false;
  if (make_current) p->set_current_key(key_id);
  projector_animation_key* key = p->find_projector_key(key_id);
  if (key == nullptr) return false;
  // Iterating by reference matters, since v.calibration points into the key's own view. Such
  // pointers last no longer than the view they were taken from.
  for (view_control& view : key->get_views()) {
    key_view v;
    v.calibration = &view.get_calib_interface();
    v.reference_id = view.get_prim_ref_id();
    for (const visibility_entry& entry : view.get_visibility_list())
      if (entry.blocker) v.blockers.push_back(entry.id);
    views.push_back(std::move(v));
  }
  return true;
}

// Both outputs are set to -1 before the lookup, so a caller that ignores the result still never
// sees old values.
bool scene_slac_link::get_current_key_view(std::int32_t device_id, std::int32_t& key_id, int& view_index) {
  key_id = -1;
  view_index = -1;
  primitive* p = scene_.get_primitive(device_id);
  projector_animation_key* key = p != nullptr ? p->get_current_projector_key() : nullptr;
  if (key == nullptr) return false;
  key_id = key->id;
  view_index = key->cur_vc;
  return true;
}

// The returned index relies on add_view appending at the end: a key with two views grows to three
// and 2 is returned. A missing primitive or key gives -1.
int scene_slac_link::add_key_view(std::int32_t device_id, std::int32_t key_id) {
  primitive* p = scene_.get_primitive(device_id);
  projector_animation_key* key = p != nullptr ? p->find_projector_key(key_id) : nullptr;
  if (key == nullptr) return -1;
  key->add_view();
  return key->get_view_count() - 1;
}

// The object is also put on the view's visibility list, so reference and list stay in step. The
// object id is not looked up, and a missing view is passed over silently.
void scene_slac_link::set_view_reference(std::int32_t device_id, std::int32_t key_id, int view_index,
                                         std::int32_t object_id) {
  if (view_control* view = key_view_at(scene_.get_primitive(device_id), key_id, view_index)) {
    view->set_prim_ref_id(object_id);
    view->add_visibility_id(object_id);
  }
}

// A non-null view proves p non-null, because key_view_at answers null for a null primitive; that
// is why p is used below without its own test. The current view is recognised by address, so
// refreshing another view leaves the device's transform alone.
void scene_slac_link::refresh_view(std::int32_t device_id, std::int32_t key_id, int view_index) {
  primitive* p = scene_.get_primitive(device_id);
  view_control* view = key_view_at(p, key_id, view_index);
  if (view == nullptr) return;
  view->update_from_calibration(p->get_parent_world_matrix());
  // The device stands where its current view puts it.
  if (auto* device = dynamic_cast<virtual_camera*>(p); device != nullptr && &device->get_current_view_control() == view)
    device->apply_view_to_transform(*view);
}

const calibration::slac_reference_object* scene_slac_link::get_reference_object(std::int32_t id, bool objects_only) {
  if (scene_.get_primitive(id) == nullptr) return nullptr;
  if (objects_only && scene_.get_object_primitive(id) == nullptr) return nullptr;
  // The slot is made only after the checks above, so unknown ids add no entries. The map owns the
  // object through a unique_ptr, so a pointer handed out earlier stays valid as the map grows, and
  // repeated calls for one id return the same object.
  std::unique_ptr<scene_reference_object>& reference = references_[id];
  if (!reference) reference = std::make_unique<scene_reference_object>(scene_, id);
  return reference.get();
}

std::vector<calibration::slac_reference_object::rigid_point> scene_slac_link::get_rigid_points(std::int32_t object_id,
                                                                                                bool world,
                                                                                                bool skip_own) {
  const primitive* p = scene_.get_primitive(object_id);
  if (p == nullptr) return {};
  return rigid_points_of(world ? p->get_world_rigid_points(true, skip_own) : p->get_rigid_points(true, skip_own));
}

// A reference_id of -2 stands for the parent of device_id; other values are looked up as primitive
// ids. On false, position and rotation are untouched.
bool scene_slac_link::get_reference_pose(std::int32_t device_id, std::int32_t reference_id,
                                         math::vector<3, double>& position, math::matrix<3, 3, double>& rotation) {
  primitive* reference = nullptr;
  if (reference_id == -2) {
    primitive* device = scene_.get_primitive(device_id);
    reference = device != nullptr ? device->get_parent() : nullptr;
  } else {
    reference = scene_.get_primitive(reference_id);
  }
  if (reference == nullptr) return false;
  if (auto* device = dynamic_cast<virtual_camera*>(reference)) {
    // A camera or projector: the eye and axes of its current view, through its frame.
    const matrix4 frame = device->get_parent_world_matrix();
    const view_control& view = device->get_current_view_control();
    // The view's position is relative to the parent frame. With a frame turned 90 degrees about z
    // and moved by (1, 0, 0), a view at (2, 0, 0) ends up at (1, 2, 0) in the world.
    position = frame.transform_point(view.get_position());
    math::matrix<3, 3, double> axes;
    const view_control::matrix34 own = view.get_frame();
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) axes(r, c) = own(r, c);
    // The frame multiplies from the left: the view's axes are expressed in the parent frame first
    // and then turned into the world.
    rotation = frame.get_sub_matrix3(0, 0) * axes;
  } else {
    const matrix4 world = reference->get_world_matrix(false);
    position = world.transform_point(vector3{0.0, 0.0, 0.0});
    rotation = world.get_sub_matrix3(0, 0);
  }
  return true;
}

// The beacon_id returned is the primitive's null_id, a different number from the scene id passed
// in. The position is the translation column of the world matrix.
bool scene_slac_link::get_beacon(std::int32_t id, std::int32_t& beacon_id, math::vector<3, double>& position) {
  auto* beacon = dynamic_cast<null_primitive*>(scene_.get_primitive(id));
  if (beacon == nullptr) return false;
  beacon_id = beacon->null_id;
  const matrix4 world = beacon->get_world_matrix(false);
  position = {world(0, 3), world(1, 3), world(2, 3)};
  return true;
}

// Unlike refresh_view this works on the current view, so the device's transform follows every
// time.
void scene_slac_link::update_from_calibration(std::int32_t id) {
  auto* device = dynamic_cast<virtual_camera*>(scene_.get_primitive(id));
  if (device == nullptr) return;
  view_control& view = device->get_current_view_control();
  view.update_from_calibration(device->get_parent_world_matrix());
  device->apply_view_to_transform(view);
}

void scene_slac_link::store_point_model(const std::string& name, const std::vector<math::vector<3, double>>& points,
                                        const std::string& path) {
  model_library& library = *singleton<model_library>::get_instance();
  mesh_model* model = library.find_model(name);
  if (model != nullptr) {
    // An existing model is emptied and refilled in place, so storing under the same name replaces
    // the points instead of adding to them.
    model->clear();
  } else {
    auto made = std::make_shared<mesh_model>();
    made->name = name;
    made->file_name = name;
    library.add_model(made);
    // The raw pointer is used after the local shared_ptr has gone, which relies on the library
    // keeping its share.
    model = made.get();
  }
  // A primitive is added only while none uses this model, so repeated stores do not pile up copies
  // in the scene.
  if (scene_.get_primitives_by_model_name(name).empty()) scene_.add_primitive(name, nullptr);
  for (const math::vector<3, double>& p : points) model->add_vertex(p);
  // Has to follow the vertex loop, since the box is computed from the vertices present at the
  // call.
  model->compute_bounding_box();
  write_obj_file(path, *model, matrix4::identity());
}

bool scene_slac_link::draw_model(const std::string& name) {
  const mesh_model* model = singleton<model_library>::get_instance()->find_model(name);
  if (model == nullptr) return false;
  model->draw();
  return true;
}

}  // namespace oxel::sg
