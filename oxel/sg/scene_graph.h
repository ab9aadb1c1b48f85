#pragma once

#include "oxel/sg/primitive.h"

namespace oxel::sg {

// The 3D scene. No scene is built yet: it holds no object.
class scene_graph {
 public:
  virtual ~scene_graph() = default;
  // The 3D object with that id, or null.
  virtual primitive* get_object_primitive(int /*id*/) { return nullptr; }
  // The primitive with that id, or null.
  virtual primitive* get_primitive(int /*id*/) { return nullptr; }
};

}  // namespace oxel::sg
