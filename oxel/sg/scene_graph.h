#pragma once

#include <set>
#include <vector>

#include "oxel/sg/primitive.h"

namespace oxel::sg {

// The 3D scene. No scene is built yet: by default it holds no object.
class scene_graph {
 public:
  virtual ~scene_graph() = default;
  // The 3D object with that id, or null.
  virtual primitive* get_object_primitive(int /*id*/) { return nullptr; }
  // The primitive with that id, or null.
  virtual primitive* get_primitive(int /*id*/) { return nullptr; }
  // The ids of the scene's screen objects, in scene order.
  virtual std::vector<int> get_screen_object_ids() { return {}; }
  // The ids of the outputs lighting surfaces render for, ascending.
  virtual std::set<int> get_output_ids() { return {}; }
};

}  // namespace oxel::sg
