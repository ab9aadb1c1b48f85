#pragma once

#include <string>

#include "oxel/math/matrix.h"
#include "oxel/sg/mesh_model.h"

struct aiNode;
struct aiScene;

namespace oxel::sg {

// Reads ".fbx" and ".3ds" files into a mesh model through the model import
// library: every mesh of the node tree in scene coordinates with the file's
// up axis turned to +Y, either all in the one model ("flat") or one
// sub-model per child node, keeping the hierarchy. Materials, cameras,
// lights, skins and animation are not read.
class fbx_loader {
 public:
  // True when the file was imported and walked. A file that cannot be
  // imported (empty, cut, not a model) or holds no mesh fails with one ERROR
  // naming it, on the channel "FBX Loader", and leaves the model untouched.
  static bool load(const std::string& path, mesh_model& model, bool flat);

  // The node's meshes into the model (through the node's global matrix), then
  // its children: into the same model when flat, else each into a new
  // sub-model named after the child.
  static void load_node(const aiScene& scene, const aiNode& node, mesh_model* model,
                        const math::matrix<4, 4, double>& parent_global, bool flat);

  // The parent's global matrix times the node's own transform.
  static math::matrix<4, 4, double> get_global_position(const aiNode& node,
                                                        const math::matrix<4, 4, double>& parent_global);

  // The turn that brings the scene's up axis (its "UpAxis" and "UpAxisSign"
  // settings; +Y when it has none) onto +Y.
  static math::matrix<4, 4, double> get_up_axis_conversion(const aiScene& scene);
};

}  // namespace oxel::sg
