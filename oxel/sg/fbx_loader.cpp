#include "oxel/sg/fbx_loader.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/metadata.h>
#include <assimp/scene.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "oxel/log_stream.h"

namespace oxel::sg {

namespace {

constexpr const char* fbx_channel = "FBX Loader";

using matrix4 = math::matrix<4, 4, double>;

// The import library keeps a node's pivots and geometric offset as helper
// nodes named "<node>_$AssimpFbx$_<part>": the ones above the node make up
// its transform, the ones below it hold its own meshes (the geometric
// offset, which the node's children do not inherit). Both belong to the node.
bool is_helper_node(const aiNode& node) {
  return std::string(node.mName.C_Str()).find("_$AssimpFbx$_") != std::string::npos;
}

matrix4 to_matrix(const aiMatrix4x4& m) {
  matrix4 out;
  const ai_real* values = m[0];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out(r, c) = static_cast<double>(values[r * 4 + c]);
  return out;
}

// One mesh through M. The library splits a polygon mesh into one vertex per
// face corner; corners at one position become one vertex again, so the mesh
// keeps its shared edges, while each corner keeps its own normal and texture
// coordinate.
void load_mesh(const aiMesh& mesh, const matrix4& m, mesh_model& model) {
  std::map<std::array<ai_real, 3>, std::int32_t> by_position;
  std::vector<std::int32_t> vertex_of(mesh.mNumVertices, -1);
  for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
    const aiVector3D& p = mesh.mVertices[v];
    const auto [at, added] = by_position.try_emplace({p.x, p.y, p.z}, -1);
    if (added) at->second = model.add_vertex(m.transform_point({p.x, p.y, p.z}));
    vertex_of[v] = at->second;
  }
  const auto normal_base = static_cast<std::int32_t>(model.get_normals().size());
  const auto texcoord_base = static_cast<std::int32_t>(model.get_texcoords().size());
  const bool has_normals = mesh.mNormals != nullptr;
  const bool has_texcoords = mesh.mTextureCoords[0] != nullptr;
  for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
    if (has_normals) {
      const aiVector3D& n = mesh.mNormals[v];
      model.get_normals().push_back(m.transform_vector({n.x, n.y, n.z}));
    }
    if (has_texcoords) model.get_texcoords().push_back({mesh.mTextureCoords[0][v].x, mesh.mTextureCoords[0][v].y, 0.0});
  }
  std::vector<std::int32_t> corners;
  for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
    const aiFace& face = mesh.mFaces[f];
    corners.clear();
    for (unsigned k = 0; k < face.mNumIndices; ++k)
      if (face.mIndices[k] < mesh.mNumVertices) corners.push_back(vertex_of[face.mIndices[k]]);
    if (corners.size() != face.mNumIndices) continue;
    // A polygon that repeats a vertex is rejected here.
    const std::int32_t facet = model.add_polygon(corners);
    if (facet < 0) continue;
    mesh_model::element_circulator corner(model, model.get_mapped_index(facet));
    for (unsigned k = 0; k < face.mNumIndices && !corner.done(); ++k, corner.next()) {
      const auto local = static_cast<std::int32_t>(face.mIndices[k]);
      if (has_normals) model.set_normal_index(*corner, normal_base + local);
      if (has_texcoords) model.set_texcoord_index(*corner, texcoord_base + local);
    }
  }
}

std::int32_t metadata_int(const aiScene& scene, const char* key, std::int32_t fallback) {
  if (scene.mMetaData == nullptr) return fallback;
  std::int32_t value = fallback;
  return scene.mMetaData->Get(key, value) ? value : fallback;
}

}  // namespace

matrix4 fbx_loader::get_up_axis_conversion(const aiScene& scene) {
  const std::int32_t axis = metadata_int(scene, "UpAxis", 1);
  const bool negative = metadata_int(scene, "UpAxisSign", 1) < 0;
  matrix4 turn;
  const auto set = [&turn](int r, int c, double v) { turn(r, c) = v; };
  for (int i = 0; i < 3; ++i) set(i, i, 0.0);
  // Rotations only: the scene stays right-handed.
  if (axis == 2 && !negative) {  // +Z up: (x, y, z) -> (x, z, -y)
    set(0, 0, 1.0), set(1, 2, 1.0), set(2, 1, -1.0);
  } else if (axis == 2) {  // -Z up: (x, y, z) -> (x, -z, y)
    set(0, 0, 1.0), set(1, 2, -1.0), set(2, 1, 1.0);
  } else if (axis == 0 && !negative) {  // +X up: (x, y, z) -> (-y, x, z)
    set(0, 1, -1.0), set(1, 0, 1.0), set(2, 2, 1.0);
  } else if (axis == 0) {  // -X up: (x, y, z) -> (y, -x, z)
    set(0, 1, 1.0), set(1, 0, -1.0), set(2, 2, 1.0);
  } else if (negative) {  // -Y up: half a turn about X
    set(0, 0, 1.0), set(1, 1, -1.0), set(2, 2, -1.0);
  } else {
    for (int i = 0; i < 3; ++i) set(i, i, 1.0);
  }
  return turn;
}

matrix4 fbx_loader::get_global_position(const aiNode& node, const matrix4& parent_global) {
  return parent_global * to_matrix(node.mTransformation);
}

void fbx_loader::load_node(const aiScene& scene, const aiNode& node, mesh_model* model, const matrix4& parent_global,
                           bool flat) {
  if (model == nullptr) return;
  const matrix4 global = get_global_position(node, parent_global);
  for (unsigned i = 0; i < node.mNumMeshes; ++i)
    if (node.mMeshes[i] < scene.mNumMeshes && scene.mMeshes[node.mMeshes[i]] != nullptr)
      load_mesh(*scene.mMeshes[node.mMeshes[i]], global, *model);
  for (unsigned c = 0; c < node.mNumChildren; ++c) {
    const aiNode* child = node.mChildren[c];
    if (child == nullptr) continue;
    if (flat || is_helper_node(*child)) {
      load_node(scene, *child, model, global, flat);
      continue;
    }
    auto sub = std::make_shared<mesh_model>();
    sub->name = child->mName.C_Str();
    sub->file_name = sub->name;
    load_node(scene, *child, sub.get(), global, false);
    model->add_child(sub);
  }
}

bool fbx_loader::load(const std::string& path, mesh_model& model, bool flat) {
  Assimp::Importer importer;
  // Only meshes: no step that joins meshes or nodes.
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_CAMERAS, false);
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_LIGHTS, false);
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_ANIMATIONS, false);
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_WEIGHTS, false);
  const aiScene* scene = importer.ReadFile(path, 0);
  if (scene == nullptr) {
    log_error.begin_message(fbx_channel) << "Unable to initialize FbxImporter (" << path << ": "
                                         << importer.GetErrorString() << ")" << log_end;
    return false;
  }
  // As for the other model files, one that has nothing to show is no model:
  // the load fails and leaves the model as it was.
  if (scene->mRootNode == nullptr) {
    log_error.begin_message(fbx_channel) << "Unable to create FbxNode (" << path << ": the file holds no node)"
                                         << log_end;
    return false;
  }
  if (scene->mNumMeshes == 0) {
    log_error.begin_message(fbx_channel) << path << ": the file holds no mesh" << log_end;
    return false;
  }
  load_node(*scene, *scene->mRootNode, &model, get_up_axis_conversion(*scene), flat);
  return true;
}

}  // namespace oxel::sg
