// The scene's side of the real-time calibration.
#include "oxel/sg/scene_real_time_link.h"

#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_animation_key_interface.h"
#include "oxel/sg/virtual_camera.h"

namespace oxel::sg {

namespace {

// The pose must be in the view's calibration before update_from_calibration is called, or the view
// would be updated from the previous one. The owner's parent matrix is passed because the owner
// may hang below a moved primitive.
void set_pose(view_control& view, const calibration::pt_packet& packet, const primitive& owner) {
  calibration::calibration_3d_interface& calibration = view.get_calib_interface();
  calibration.set_pose_transform(packet.pt_m);
  calibration.p_err = packet.pe;
  view.update_from_calibration(owner.get_parent_world_matrix());
}

}  // namespace

// False means there is no current scene state. True may still come with an empty list, when no
// entry passes the tests below, and the list is emptied in both cases.
bool scene_real_time_link::get_real_time_cameras(std::vector<calibration::real_time_camera>& cameras) {
  cameras.clear();
  scene_state_key* preset = scene_.get_scene_presets().get_current_scene_preset();
  if (preset == nullptr) return false;
  for (const scene_animation_key_data& item : preset->get_entries()) {
    auto* camera = dynamic_cast<virtual_camera*>(scene_.get_primitive(item.sg_id));
    if (camera == nullptr || camera->type() != camera_type) continue;
    projector_animation_key* key = camera->get_current_projector_key();
    if (key == nullptr || !key->fix_rt_calib) continue;
    view_control* view = key->get_current_view();
    if (view == nullptr) continue;
    calibration::real_time_camera entry;
    entry.id = camera->get_id();
    entry.label = camera->get_label();
    entry.input_device = camera->get_linked_camera_data_id();
    entry.key_id = key->id;
    entry.view_reference = view->get_prim_ref_id();
    // A reference that is not found leaves the beacons empty, but the camera is still reported.
    if (primitive* reference = scene_.get_primitive(view->get_prim_ref_id()))
      for (const ps_item& point : reference->get_world_rigid_points(true, false))
        entry.beacons.push_back({point.tracker_id, point.position});
    entry.calibration = view->get_calib_interface();
    cameras.push_back(std::move(entry));
  }
  return true;
}

bool scene_real_time_link::apply_pose(const calibration::pt_packet& packet) {
  primitive* device = scene_.get_primitive(packet.sg_id);
  if (device == nullptr || (device->type() != projector_type && device->type() != camera_type)) return false;
  // The packet names the key and the view it was made for, so they are looked up by id and need
  // not be the current ones. The three lookups come before the first write: a false return leaves
  // the scene unchanged.
  projector_animation_key* key = device->find_projector_key(packet.pak_id);
  if (key == nullptr) return false;
  view_control* view = key->find_view_by_reference(packet.vc_ref_id);
  if (view == nullptr) return false;
  set_pose(*view, packet, *device);
  // Primitives below the device have no ids in the packet, so their current key and view are used.
  // They get the same pose and error, each with its own parent's matrix; those without a view are
  // skipped.
  for (primitive* below : device->get_flattened()) {
    projector_animation_key* below_key = below->get_current_projector_key();
    view_control* below_view = below_key != nullptr ? below_key->get_current_view() : nullptr;
    if (below_view != nullptr) set_pose(*below_view, packet, *below);
  }
  return true;
}

}  // namespace oxel::sg
