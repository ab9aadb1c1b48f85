#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "oxel/sg/primitive.h"
#include "oxel/sg/sg_animation_key_interface.h"

namespace oxel::sg {

// The 3D scene: the primitives it owns, by id, and the scene presets. It
// starts empty; it neither reads nor writes its section of the project text
// yet.
class scene_graph {
 public:
  scene_graph() = default;
  virtual ~scene_graph() = default;
  scene_graph(const scene_graph&) = delete;
  scene_graph& operator=(const scene_graph&) = delete;

  // The 3D object with that id, or null.
  virtual primitive* get_object_primitive(int /*id*/) { return nullptr; }
  // The primitive with that id, or null.
  virtual primitive* get_primitive(int id);
  // The ids of the scene's screen objects, in scene order.
  virtual std::vector<int> get_screen_object_ids() { return {}; }
  // The ids of the outputs lighting surfaces render for, ascending.
  virtual std::set<int> get_output_ids() { return {}; }

  // Takes the primitive, gives it the next free id when it has none or one in
  // use, and enters it in every scene preset with its current key. With the
  // flag, the scene's selection is cleared first. Returns the primitive; null
  // for a null one.
  primitive* add_primitive(std::unique_ptr<primitive> added, bool clear_selection);
  // Removes the primitive and its entries in the scene presets; false when
  // there is none of that id.
  bool remove_primitive(int id);
  // Every primitive, in id order.
  std::vector<primitive*> get_primitive_list();
  // The projectors (type 4), in id order.
  std::vector<primitive*> get_projection_primitives();
  // The cameras (type 5), in id order.
  std::vector<primitive*> get_camera_primitives();
  // The primitives a joystick can fly: cameras and projectors, in id order.
  std::vector<int> get_virtual_camera_ids();
  std::vector<std::string> get_virtual_camera_labels();
  // A new camera made from the model "Camera" under the root, with that name.
  primitive* add_camera(const std::string& name);

  sg_animation_key_interface& get_scene_presets() { return presets_; }
  // Raised by mark_for_update, lowered by update.
  void mark_for_update() { update_needed_ = true; }
  void update() { update_needed_ = false; }
  bool needs_update() const { return update_needed_; }

 private:
  std::map<int, std::unique_ptr<primitive>> primitives_;
  sg_animation_key_interface presets_;
  bool update_needed_ = false;
};

}  // namespace oxel::sg
