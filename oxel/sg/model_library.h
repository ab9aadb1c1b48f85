#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "oxel/sg/mesh_model.h"

namespace oxel::sg {

// The process-wide library of loaded mesh models (a singleton): every loaded
// model is a direct child of one root model, guarded by one recursive mutex.
// The library also keeps the names handed to sub-models (so that they stay
// unique) and its list of model folders, which starts with "models".
class model_library {
 public:
  // Registers the built-in models and loads the folder list (reload).
  model_library();
  model_library(const model_library&) = delete;
  model_library& operator=(const model_library&) = delete;
  ~model_library();

  // Reads a model file by its extension into a new model named after the
  // file (extension kept); its sub-models get names unique in the library.
  // Null when the file cannot be read. Safe on any thread: model files are
  // read and named one at a time. The caller adds the model (add_model).
  std::shared_ptr<mesh_model> load_model(const std::string& path);

  // Replaces any model of the same name (remove_model) and attaches the
  // model under the root. Null: nothing.
  void add_model(const std::shared_ptr<mesh_model>& model);
  // The first model (in pre-order, sub-models included) of that exact name;
  // null when none. The pointer stays valid while the library keeps it.
  mesh_model* find_model(const std::string& name);
  // Takes the first model of that name (pre-order) out of the tree and
  // erases every name entry of that name.
  void remove_model(const std::string& name);
  // The names of the loaded models (not their sub-models), in order.
  std::vector<std::string> get_model_names();
  std::size_t get_model_count();
  // Names the model and its file name `name`; every sub-model becomes
  // name + "." + its file name, with "_1", "_2", ... when taken.
  void name_model(mesh_model& model, const std::string& name);
  // How often a sub-model name was handed out (0 or 1).
  std::size_t get_name_count(const std::string& name);

  // Clears the library, registers the built-in models, then loads every
  // folder of the list in order.
  void reload();
  void register_builtin_models();
  // Adds the built-in model of that name; its mesh is filled in the first
  // time find_model hands the model out.
  void create_builtin_model(const std::string& name, int shape_id);
  // Appends the folder and loads it, unless it is listed already.
  void add_folder(const std::string& folder);
  // Loads every model file directly in the folder, in name order.
  void load_folder(const std::string& folder);
  std::vector<std::string> get_folders();

 private:
  std::recursive_mutex mutex_;
  std::shared_ptr<mesh_model> root_;
  std::multiset<std::string> names_;
  // The built-in models whose mesh is not copied in yet, with their shape:
  // most runs use few of them, so each gets its mesh when first looked up.
  std::map<const mesh_model*, int> unbuilt_;
  std::vector<std::string> folders_{"models"};
};

}  // namespace oxel::sg
