// The scene's side of the auto-calibration: what it reads of the scene
// states, cameras and projectors, and the editor's selection.
#include "oxel/sg/scene_slac_link.h"

#include "oxel/sg/null_primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/virtual_camera.h"

namespace oxel::sg {

namespace {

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

}  // namespace

std::int32_t editor_selection::get_selected_device() const { return ui_.get_selected_calibration_display_id(); }

void editor_selection::select_device(std::int32_t id) { ui_.set_selected_calibration_display(id); }

scene_slac_link::scene_slac_link(scene_graph& scene) : scene_(scene), selection_(scene.sg_ui_) {}

std::int32_t scene_slac_link::get_current_scene_preset_id() {
  const scene_state_key* current = scene_.get_scene_presets().get_current_scene_preset();
  return current != nullptr ? current->id : -1;
}

void scene_slac_link::set_current_scene_preset(std::int32_t id) { scene_.get_scene_presets().cur = id; }

std::vector<calibration::slac_scene_entry> scene_slac_link::get_scene_preset_entries(std::int32_t scene_preset_id) {
  std::vector<calibration::slac_scene_entry> entries;
  scene_state_key* preset = scene_.get_scene_presets().find_scene_preset(scene_preset_id);
  if (preset == nullptr) return entries;
  for (scene_animation_key_data& entry : preset->get_entries()) {
    primitive* p = scene_.get_primitive(entry.sg_id);
    if (p == nullptr) continue;
    entries.push_back({device_of(*p), entry.primitive_animation_key_id, &entry.spd});
  }
  return entries;
}

std::vector<calibration::slac_scene_device> scene_slac_link::get_descendants(std::int32_t camera_id) {
  std::vector<calibration::slac_scene_device> below;
  primitive* camera = scene_.get_primitive(camera_id);
  if (camera == nullptr) return below;
  for (primitive* p : camera->get_flattened()) below.push_back(device_of(*p));
  return below;
}

std::int32_t scene_slac_link::get_selected_device() { return selection_.get_selected_device(); }

void scene_slac_link::select_device(std::int32_t id) { selection_.select_device(id); }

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

calibration::slac_scene_device scene_slac_link::get_device(std::int32_t id) {
  primitive* p = scene_.get_primitive(id);
  if (p == nullptr) return {id, -1, "", -1, {0, 0}};
  return device_of(*p);
}

calibration::calibration_3d_interface* scene_slac_link::get_view_calibration(std::int32_t id) {
  auto* device = dynamic_cast<virtual_camera*>(scene_.get_primitive(id));
  return device != nullptr ? &device->get_current_view_control().get_calib_interface() : nullptr;
}

bool scene_slac_link::get_beacon(std::int32_t id, std::int32_t& beacon_id, math::vector<3, double>& position) {
  auto* beacon = dynamic_cast<null_primitive*>(scene_.get_primitive(id));
  if (beacon == nullptr) return false;
  beacon_id = beacon->null_id;
  const matrix4 world = beacon->get_world_matrix(false);
  position = {world(0, 3), world(1, 3), world(2, 3)};
  return true;
}

std::vector<calibration::slac_reference_object::rigid_point> scene_slac_link::get_world_rigid_points(std::int32_t id) {
  std::vector<calibration::slac_reference_object::rigid_point> points;
  primitive* p = scene_.get_primitive(id);
  if (p == nullptr) return points;
  for (const ps_item& item : p->get_ps_items_world(true, false)) points.push_back({item.tracker_id, item.position});
  return points;
}

void scene_slac_link::update_from_calibration(std::int32_t id) {
  auto* device = dynamic_cast<virtual_camera*>(scene_.get_primitive(id));
  if (device == nullptr) return;
  view_control& view = device->get_current_view_control();
  view.update_from_calibration(device->get_parent_world_matrix());
  device->apply_view_to_transform(view);
}

}  // namespace oxel::sg
