#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace oxel::sg {

// The process-wide library of loaded mesh models (a singleton), guarded by
// its mutex. A stand-in until the scene graph loads models: a model is its
// name, the vertices of its mesh and the models below it (one per mesh of
// the file), which is what the media preview's framing and the deletion of a
// 3D-model media item need.
class model_library {
 public:
  struct loaded_model {
    std::string name;
    std::vector<std::array<double, 3>> vertices;
    std::vector<std::shared_ptr<loaded_model>> children;
  };

  // Reads a model file (any format the mesh importer knows: OBJ, FBX, 3DS,
  // DXF, ...) into a model named after the file's name, one child per mesh
  // with its vertices in scene coordinates; null when the file cannot be read
  // or holds no mesh.
  static std::shared_ptr<loaded_model> load_model(const std::string& path);

  // Registers a loaded model under its name (several may share one).
  void add_model(const std::string& name);
  // Registers a loaded model in place of every model of its name; null: nothing.
  void add_model(std::shared_ptr<loaded_model> model);
  // The newest model of that name; null when none.
  std::shared_ptr<loaded_model> find_model(const std::string& name) const;
  // Detaches every loaded model of that name and drops the name's entries.
  void remove_model(const std::string& name);
  std::size_t get_model_count() const;
  std::size_t get_name_count(const std::string& name) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<loaded_model>> models_;
  std::multimap<std::string, std::weak_ptr<loaded_model>> names_;
};

}  // namespace oxel::sg
