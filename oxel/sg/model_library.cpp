#include "oxel/sg/model_library.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <cmath>

namespace oxel::sg {

std::shared_ptr<model_library::loaded_model> model_library::load_model(const std::string& path) {
  Assimp::Importer importer;
  // Every mesh in the scene's coordinates, gathered under the root.
  const aiScene* scene = importer.ReadFile(path, aiProcess_PreTransformVertices | aiProcess_Triangulate);
  if (scene == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0 || scene->mNumMeshes == 0) return nullptr;
  auto model = std::make_shared<loaded_model>();
  const auto slash = path.find_last_of("/\\");
  model->name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh* mesh = scene->mMeshes[m];
    if (mesh == nullptr) continue;
    auto part = std::make_shared<loaded_model>();
    part->name = mesh->mName.C_Str();
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
      const aiVector3D& p = mesh->mVertices[v];
      if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) part->vertices.push_back({p.x, p.y, p.z});
    }
    model->children.push_back(std::move(part));
  }
  return model;
}

void model_library::add_model(const std::string& name) {
  auto model = std::make_shared<loaded_model>();
  model->name = name;
  std::lock_guard lock(mutex_);
  models_.push_back(model);
  names_.emplace(name, model);
}

void model_library::add_model(std::shared_ptr<loaded_model> model) {
  if (!model) return;
  remove_model(model->name);
  std::lock_guard lock(mutex_);
  models_.push_back(model);
  names_.emplace(model->name, model);
}

std::shared_ptr<model_library::loaded_model> model_library::find_model(const std::string& name) const {
  std::lock_guard lock(mutex_);
  for (auto it = models_.rbegin(); it != models_.rend(); ++it)
    if ((*it)->name == name) return *it;
  return nullptr;
}

void model_library::remove_model(const std::string& name) {
  std::lock_guard lock(mutex_);
  models_.erase(std::remove_if(models_.begin(), models_.end(),
                               [&name](const std::shared_ptr<loaded_model>& m) { return m->name == name; }),
                models_.end());
  names_.erase(name);
}

std::size_t model_library::get_model_count() const {
  std::lock_guard lock(mutex_);
  return models_.size();
}

std::size_t model_library::get_name_count(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return names_.count(name);
}

}  // namespace oxel::sg
