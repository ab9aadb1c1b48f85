#include "oxel/sg/scene_graph.h"

#include "oxel/sg/camera.h"

#include <climits>

namespace oxel::sg {

primitive* scene_graph::get_primitive(int id) {
  const auto found = primitives_.find(id);
  return found == primitives_.end() ? nullptr : found->second.get();
}

primitive* scene_graph::add_primitive(std::unique_ptr<primitive> added, bool /*clear_selection*/) {
  if (!added) return nullptr;
  int id = added->get_id();
  if (id < 0 || primitives_.count(id) != 0) {
    const int highest = primitives_.empty() ? 0 : primitives_.rbegin()->first;
    if (highest >= 0 && highest < INT_MAX) {
      id = highest + 1;
    } else {  // the largest id is in use: take the first gap
      id = 1;
      while (primitives_.count(id) != 0) ++id;
    }
  }
  added->set_id(id);
  primitive* kept = added.get();
  primitives_[id] = std::move(added);
  presets_.register_primitive(id, kept->get_animation_keys().current_id);
  mark_for_update();
  return kept;
}

bool scene_graph::remove_primitive(int id) {
  if (primitives_.erase(id) == 0) return false;
  presets_.remove_primitive_from_presets(id);
  mark_for_update();
  return true;
}

std::vector<primitive*> scene_graph::get_primitive_list() {
  std::vector<primitive*> all;
  for (auto& [id, p] : primitives_) all.push_back(p.get());
  return all;
}

std::vector<primitive*> scene_graph::get_projection_primitives() {
  std::vector<primitive*> projectors;
  for (auto& [id, p] : primitives_) {
    if (p->is_type_of(type_projector)) projectors.push_back(p.get());
  }
  return projectors;
}

}  // namespace oxel::sg

namespace oxel::sg {

std::vector<primitive*> scene_graph::get_camera_primitives() {
  std::vector<primitive*> out;
  for (auto& [id, p] : primitives_)
    if (p->is_type_of(type_camera)) out.push_back(p.get());
  return out;
}

std::vector<int> scene_graph::get_virtual_camera_ids() {
  std::vector<int> out;
  for (auto& [id, p] : primitives_)
    if (p->is_type_of(type_camera) || p->is_type_of(type_projector)) out.push_back(id);
  return out;
}

std::vector<std::string> scene_graph::get_virtual_camera_labels() {
  std::vector<std::string> out;
  for (auto& [id, p] : primitives_)
    if (p->is_type_of(type_camera) || p->is_type_of(type_projector)) out.push_back(p->get_name());
  return out;
}

primitive* scene_graph::add_camera(const std::string& name) {
  auto made = std::make_unique<camera>(name);
  // The model's camera stands back from the origin and looks at it.
  made->get_view_control().set_translation({0.0, 1.7, 5.0});
  made->get_view_control().set_look_at_point({0.0, 1.7, 0.0});
  return add_primitive(std::move(made), false);
}

}  // namespace oxel::sg
