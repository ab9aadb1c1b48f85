// The editor's operations on the scene: deleting the selection with every
// reference to it, aiming a linked fixture and copying a model's vertices.
#include "oxel/sg/scene_editing.h"

#include <algorithm>
#include <cstdint>

#include "oxel/io/artnet.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"

namespace oxel::sg {

void scene_graph::remove_selected_primitives() {
  std::vector<std::int32_t> removed;
  // A copy: dropping references rebuilds the scene's cached list.
  const std::vector<primitive*> listed = root_primitive_.get_flattened();
  // Every id that leaves, in the order they were dropped one by one before:
  // the devices' lists are then walked once, not once per primitive.
  std::vector<std::int32_t> gone;
  for (primitive* p : listed) {
    if (!p->sel) continue;
    gone.push_back(p->get_id());
    removed.push_back(p->get_id());
    std::vector<primitive*> below;
    p->flatten(below);
    for (const primitive* d : below) gone.push_back(d->get_id());
  }
  remove_from_visibility_lists(gone);
  for (const std::int32_t id : gone) sg_animation_key_interface_.remove_primitive_from_presets(id);
  // A selected primitive below a selected one has left with its ancestor.
  for (const std::int32_t id : removed) root_primitive_.remove_child_by_id(id);
  if (!removed.empty()) mark_for_update();
}

void aim_linked_fixture(primitive& p, const math::vector<2, double>& position) {
  const projector_animation_key* key = p.get_current_projector_key();
  if (key == nullptr) return;
  io::artnet* fixtures = singleton<io::artnet>::get_instance();
  double min_p = 0.0, max_p = 65535.0, min_t = 0.0, max_t = 65535.0;
  fixtures->get_fixture_pan_tilt_dmx_range(key->fix_id, min_p, max_p, min_t, max_t);
  const double pan = (max_p - min_p) * std::clamp(position.x(), 0.0, 1.0) + min_p;
  const double tilt = (max_t - min_t) * std::clamp(position.y(), 0.0, 1.0) + min_t;
  fixtures->set_fixture_pan(key->fix_id, pan);
  fixtures->set_fixture_tilt(key->fix_id, tilt);
}

std::vector<double>& copy_model_vertices(std::vector<double>& out, const mesh_model& model) {
  const std::int32_t count = model.get_element_count();
  out.resize(static_cast<std::size_t>(count) * 3);
  for (std::int32_t v = 0; v < count; ++v) {
    const auto& p = model.get_vertex_position(v);
    for (int k = 0; k < 3; ++k) out[static_cast<std::size_t>(v) * 3 + k] = p[k];
  }
  return out;
}

}  // namespace oxel::sg
