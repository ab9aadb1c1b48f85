#include "oxel/sg/sg_animation_key_interface.h"

#include <algorithm>

#include "oxel/assert.h"

namespace oxel::sg {

scene_animation_key_data* scene_state_key::find_entry(std::int32_t primitive_id) {
  for (scene_animation_key_data& entry : entries) {
    if (entry.sg_id == primitive_id) return &entry;
  }
  return nullptr;
}

void scene_state_key::add_entry(const scene_animation_key_data& entry) {
  if (find_entry(entry.sg_id) == nullptr) entries.push_back(entry);
}

void scene_state_key::remove_entry(std::int32_t primitive_id) {
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [&](const scene_animation_key_data& e) { return e.sg_id == primitive_id; });
  if (found != entries.end()) entries.erase(found);
}

sg_animation_key_interface::sg_animation_key_interface() { add_scene_preset(""); }

scene_state_key& sg_animation_key_interface::add_scene_preset(const std::string& name) {
  std::vector<std::int32_t> ids;
  for (const scene_state_key& p : presets) ids.push_back(p.id);
  std::sort(ids.begin(), ids.end());
  std::int32_t id = 0;
  for (const std::int32_t used : ids) {
    if (used < id) continue;
    if (used != id) break;
    ++id;
  }
  scene_state_key preset("Preset", -1);
  if (const scene_state_key* current = get_current_scene_preset()) preset = *current;
  preset.name = name.empty() ? "Scene Preset " + std::to_string(id) : name;
  preset.id = id;
  presets.push_back(std::move(preset));
  cur = id;
  return presets.back();
}

scene_state_key& sg_animation_key_interface::add_scene_preset_copy(const scene_state_key& record) {
  const scene_state_key copy = record;  // the record may live in the list
  scene_state_key& added = add_scene_preset("");
  const std::int32_t id = added.id;
  added = copy;
  added.id = id;
  return added;
}

scene_state_key* sg_animation_key_interface::find_scene_preset(std::int32_t preset_id) {
  for (scene_state_key& p : presets) {
    if (p.id == preset_id) return &p;
  }
  return nullptr;
}

scene_state_key* sg_animation_key_interface::get_scene_preset(int index) {
  if (index < 0 || index >= get_scene_preset_count()) return nullptr;
  return &presets[static_cast<std::size_t>(index)];
}

void sg_animation_key_interface::register_primitive(std::int32_t primitive_id, std::int32_t current_key_id) {
  for (scene_state_key& p : presets) p.add_entry(scene_animation_key_data(primitive_id, current_key_id, -1));
}

void sg_animation_key_interface::remove_primitive_from_presets(std::int32_t primitive_id) {
  for (scene_state_key& p : presets) p.remove_entry(primitive_id);
}

void sg_animation_key_interface::set_scene_graph(scene_graph* sg) {
  OXEL_ASSERT(sg != 0);
  scene_ = sg;
}

void sg_animation_key_interface::write(std::ostream& /*out*/) const {}

void sg_animation_key_interface::read(std::istream& in) {
  std::string token;
  while (in) {
    const std::streampos at = in.tellg();
    if (!(in >> token)) return;
    if (token == "</sg_animation_key_interface>") {
      in.seekg(at);
      return;
    }
  }
}

}  // namespace oxel::sg
