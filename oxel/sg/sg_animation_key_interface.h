#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace oxel::sg {

class scene_graph;

// One entry of a scene preset: the state key (and fixture preset) that the
// preset recalls for one primitive.
class scene_animation_key_data {
 public:
  scene_animation_key_data(std::int32_t scene_graph_id, std::int32_t key_id, std::int32_t fixture_preset_id)
      : sg_id(scene_graph_id), primitive_animation_key_id(key_id), fix_preset_id(fixture_preset_id) {}
  bool operator==(const scene_animation_key_data&) const = default;

  std::int32_t sg_id = -1;
  std::int32_t primitive_animation_key_id = -1;
  std::int32_t fix_preset_id = -1;
};

// One scene preset: a name, an id and at most one entry per primitive.
class scene_state_key {
 public:
  scene_state_key(std::string preset_name, std::int32_t preset_id) : name(std::move(preset_name)), id(preset_id) {}

  // The first entry for that primitive, or null.
  scene_animation_key_data* find_entry(std::int32_t primitive_id);
  // Appends a copy unless an entry for the same primitive exists.
  void add_entry(const scene_animation_key_data& entry);
  // Removes the first entry for that primitive.
  void remove_entry(std::int32_t primitive_id);
  const std::vector<scene_animation_key_data>& get_entries() const { return entries; }

  std::string name;
  std::int32_t id = -1;

 private:
  std::vector<scene_animation_key_data> entries;
};

// The scene presets, in display order, and the current one. It starts with
// one preset, "Scene Preset 0", current.
class sg_animation_key_interface {
 public:
  sg_animation_key_interface();

  // Adds a preset with the lowest free id (0 or more), a copy of the entries
  // of the current preset; an empty name becomes "Scene Preset " and the id.
  // The new preset becomes current and is returned.
  scene_state_key& add_scene_preset(const std::string& name);
  // A new preset (new id, made current) with the record's name and entries.
  scene_state_key& add_scene_preset_copy(const scene_state_key& record);
  // Empties the list; the caller then adds presets.
  void clear_scene_presets() { presets.clear(); }
  scene_state_key* find_scene_preset(std::int32_t preset_id);
  scene_state_key* get_current_scene_preset() { return find_scene_preset(cur); }
  // The preset at that position, or null.
  scene_state_key* get_scene_preset(int index);
  int get_scene_preset_count() const { return static_cast<int>(presets.size()); }
  // Adds to every preset an entry for the primitive and its current key.
  void register_primitive(std::int32_t primitive_id, std::int32_t current_key_id);
  void remove_primitive_from_presets(std::int32_t primitive_id);

  // The scene the presets belong to (set once by the scene).
  void set_scene_graph(scene_graph* sg);
  scene_graph* get_scene_graph() const { return scene_; }
  // The presets' block inside <sg_animation_key_interface>; its records
  // come with the presets' persistence, so the block is written empty and
  // read up to the section's closing tag, which is left in the stream.
  void write(std::ostream& out) const;
  void read(std::istream& in);

  // Id of the current preset; may name none.
  std::int32_t cur = -1;

 private:
  std::vector<scene_state_key> presets;
  scene_graph* scene_ = nullptr;
};

}  // namespace oxel::sg
