// The editor's add, duplicate and array commands: new primitives by model
// or kind name, copies of the selection (plain or mirrored) and the copies
// a projector or camera arranges as its array.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "oxel/input_device/input_device_manager.h"
#include "oxel/log_manager.h"
#include "oxel/sg/label_series.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace oxel::sg {

namespace {

using vector3 = math::vector<3, double>;

// The axis a mirror negates: 1 z (plane XY), 2 y (plane XZ), 3 x (plane YZ).
int mirrored_axis(int mirror) { return 3 - mirror; }

// A camera takes its own path: its position and its look-at point are reflected, and its transform
// is then rebuilt from the view, with the scale left alone. The mirror must be 1, 2 or 3, because
// the axis indexes a three-component vector. With mirror 1 the axis is 2, so a copy at (1, 2, 3)
// moves to (1, 2, -3).
void mirror_duplicate(primitive& copy, int mirror) {
  const int axis = mirrored_axis(mirror);
  if (auto* camera = dynamic_cast<virtual_camera*>(&copy)) {
    vector3 position = camera->get_translation();
    // Both points are read before either setter runs, so the reflected aim is the one that
    // belonged to the unmirrored position.
    vector3 aim = camera->get_current_view_control().get_look_at_point();
    position[axis] = -position[axis];
    aim[axis] = -aim[axis];
    camera->set_translation(position, true);
    camera->get_current_view_control().aim_at(aim);
    camera->apply_current_view_to_transform();
    return;
  }
  vector3 position = copy.get_translation();
  vector3 scale = copy.get_scale();
  position[axis] = -position[axis];
  scale[axis] = -scale[axis];
  copy.set_translation(position, true);
  copy.set_scale(scale, true);  // the negative scale makes it the mirror image
}

}  // namespace

// Command 15 adds primitives; every other value goes to duplication, so callers may pass just 24
// for a plain copy or 2361 to 2363 for a mirrored one. For example, 2362 becomes mirror 2, which
// negates y.
void sg_ui::run_creation_command(int c, oglui::event& e, bool undo_possible) {
  // The undo action is made before the scene is touched, while the state to return to still
  // stands.
  if (undo_possible) singleton<undo_manager>::get_instance()->push_action(make_sg_undo_action());
  if (c != 15) {
    duplicate_selection(c == 24 ? 0 : c - 2360);
    return;
  }
  // An empty string id adds the names of the last add again.
  if (!e.string_id.empty()) pending_primitive_names = {e.string_id};
  if (!e.network_event && e.string_id == "Auto Create Cameras") {
    // The manager gives every tracking camera a slot at the end of its next
    // scan; the cameras come with the refresh notification it then sends.
    camera_report_requested = true;
    input_device::input_device_manager::instance().request_optitrack_devices();
    // The command text is not a primitive name. Clearing it leaves the call below nothing to add,
    // and a later empty id nothing to repeat.
    pending_primitive_names.clear();
  }
  add_pending_primitives();
}

// The pending names are not cleared here, which is what lets an event with an empty id repeat
// them. A name that yields no primitive is passed over, and selected_sg_model ends on the last one
// added.
void sg_ui::add_pending_primitives() {
  if (sg_ == nullptr) return;
  for (const std::string& name : pending_primitive_names) {
    if (name == "Automation" && sg_->get_automation_primitive() != nullptr) {
      singleton<log_manager>::get_instance()->add_message("You can only have one instance of an Automation object.",
                                                          WARNING, "");
      continue;
    }
    if (primitive* added = sg_->add_primitive(name, nullptr)) {
      selected_sg_model = added->get_id();
      update_oglui();
      layout_view_panel();
    }
  }
  filter_display_list(search_display_filter);
  filter_primitive_list(search_filter);
  update_oglui();
}

// The copies map rebuilds the hierarchy among the copies. If source 4 was copied as 20, its child
// 7 is then copied under 20; a child whose parent has no copy yet gets -1 instead. The lookup
// therefore depends on the order of the selection. One label series serves the whole run.
void sg_ui::duplicate_selection(int mirror) {
  if (sg_ == nullptr) return;
  // This is a list of its own, so changing the sel flags in the loop does not disturb the walk.
  const std::vector<primitive*> selected = sg_->get_selected_primitives();
  std::map<std::int32_t, std::int32_t> copies;  // source id -> copy id
  primitive* last = nullptr;
  label_series labels(sg_->get_primitive_labels());
  for (primitive* source : selected) {
    const primitive* parent = source->get_parent();
    // The end iterator stands for both cases, no parent at all and a parent without a copy.
    const auto parent_copy = parent != nullptr ? copies.find(parent->get_id()) : copies.end();
    primitive* copy =
        sg_->duplicate_primitive(source->get_id(), parent_copy != copies.end() ? parent_copy->second : -1, labels);
    if (copy == nullptr) continue;  // a kind that is not copied keeps its selection
    copies[source->get_id()] = copy->get_id();
    source->sel = false;
    // Source and copy are both deselected, so that of all these primitives only the last copy ends
    // up selected after the loop.
    copy->sel = false;
    if (mirror != 0) mirror_duplicate(*copy, mirror);
    last = copy;
  }
  selected_sg_model = last != nullptr ? last->get_id() : -1;
  update_oglui();
  layout_view_panel();
  if (last != nullptr) last->sel = true;
}

// The camera is itself one cell of the grid and the other cells become its children. The grid size
// is stored in the camera first, since refresh_projector_array reads it back from there for a
// later rebuild.
void sg_ui::build_projector_array(std::int32_t id, std::int32_t columns, std::int32_t rows) {
  if (sg_ == nullptr) return;
  auto* camera = dynamic_cast<virtual_camera*>(sg_->get_primitive(id));
  if (camera == nullptr) return;
  camera->array.aw = columns;
  camera->array.ah = rows;
  const sg::view_control& view = camera->get_current_view_control();
  // The view is a reference into the camera, so the length is copied out before look_at turns it.
  // With the view at (1, 6, 2) and length 4, ad 1 aims at (1, 2, 2) and other values at (1, 6,
  // -2).
  const double length = view.pyramid_length;
  if (camera->array.ad == 1) {
    camera->look_at(view.get_position() + vector3{0.0, -length, 0.0});
  } else {
    camera->look_at(view.get_position() + vector3{0.0, 0.0, -length});
    if (camera->array.ad != 0) camera->array.atl = camera->array.awo;
  }
  camera->clear();
  // Three columns by two rows ask for 5 children. The product is widened first, because 50000 by
  // 50000 would overflow 32 bits.
  const long long count = static_cast<long long>(columns) * rows - 1;
  label_series labels(sg_->get_primitive_labels());
  sg_->duplicate_as_children(id, count, labels);
  sg_->get_scene_presets().purge_missing_primitives();
  sg_->sg_renderer_.invalidate_depth_maps();
  sg_->sg_renderer_.request_redraw();
  camera->refresh();
}

// Each id is queued once, and a wanted rebuild sticks: a request with false after one with true
// still rebuilds.
void sg_ui::request_projector_array(std::int32_t id, bool rebuild) {
  const auto asked = std::find_if(requested_projector_arrays_.begin(), requested_projector_arrays_.end(),
                                  [id](const auto& request) { return request.first == id; });
  if (asked == requested_projector_arrays_.end()) requested_projector_arrays_.emplace_back(id, rebuild);
  else asked->second = asked->second || rebuild;
}

// The queue is emptied before the work starts, so a request made during a build waits for the next
// call instead of changing the list being walked. Without a scene the queued requests are dropped.
void sg_ui::build_requested_projector_arrays() {
  const std::vector<std::pair<std::int32_t, bool>> requested = std::move(requested_projector_arrays_);
  requested_projector_arrays_.clear();
  if (sg_ == nullptr) return;
  for (const auto& [id, rebuild] : requested) {
    // The primitive may have gone since the request was queued, so the id is looked up again.
    const auto* camera = dynamic_cast<const virtual_camera*>(sg_->get_primitive(id));
    if (camera == nullptr) continue;
    if (rebuild) build_projector_array(id, camera->array.aw, camera->array.ah);
    else refresh_projector_array(id);
  }
}

// A refresh that reports false leads to a full rebuild at the stored size. The rebuild ignores the
// result of its own refresh, so the two cannot call each other endlessly.
void sg_ui::refresh_projector_array(std::int32_t id) {
  if (sg_ == nullptr) return;
  auto* camera = dynamic_cast<virtual_camera*>(sg_->get_primitive(id));
  if (camera != nullptr && !camera->refresh()) build_projector_array(id, camera->array.aw, camera->array.ah);
}

}  // namespace oxel::sg
