/*
 * Keeps mesh models in a tree under one root and hands them out by name. A reload empties the
 * tree, registers the built-in shapes without their meshes and then reads each listed folder,
 * where a file is parsed, named and attached in that order. A built-in model gets its geometry at
 * its first lookup, copied from a mesh that the whole process shares. The library's mutex is
 * recursive because its methods call one another while holding it.
 */
#include "oxel/sg/model_library.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include "oxel/sg/builtin_shapes.h"
#include "oxel/sg/model_serializers.h"
#include "oxel/string_utils.h"
#include "oxel/system/file_browser_entry.h"
#include "oxel/system/win32/folder_walk.h"

namespace oxel::sg {

namespace {

// Model files are read and named one at a time, whichever thread asks.
std::recursive_mutex& model_file_mutex() {
  // One mutex for the process, unlike the mutex_ each library owns, so two libraries reading files
  // also take turns.
  static std::recursive_mutex mutex;
  return mutex;
}

// The mesh of a built-in shape, built from its tables once per process:
// every library of the process (each application model fills one) copies it.
const mesh_model& builtin_mesh(int shape_id) {
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<mesh_model>> built;
  // Held until the mesh is complete, so a second thread asking for the same shape waits instead of
  // getting a half-filled one. Entries are not removed from the map, which keeps the returned
  // reference valid.
  std::lock_guard lock(mutex);
  std::unique_ptr<mesh_model>& mesh = built[shape_id];
  if (mesh) return *mesh;
  mesh = std::make_unique<mesh_model>();
  const shape_tables& shape = get_shape_tables(shape_id);
  const std::size_t vertex_count = shape.positions.size() / 3;
  for (std::size_t v = 0; v < vertex_count; ++v)
    mesh->add_vertex({shape.positions[3 * v], shape.positions[3 * v + 1], shape.positions[3 * v + 2]});
  for (std::size_t i = 0; i + 2 < shape.normals.size(); i += 3)
    mesh->get_normals().push_back({shape.normals[i], shape.normals[i + 1], shape.normals[i + 2]});
  if (shape.normals.empty())
    mesh->get_normals().assign(vertex_count, mesh_model::point{-1.0, -1.0, -1.0});
  for (std::size_t i = 0; i + 1 < shape.texcoords.size(); i += 2)
    mesh->get_texcoords().push_back({shape.texcoords[i], shape.texcoords[i + 1], 0.0});
  // Nine numbers describe a triangle: three vertex, three normal and three texture coordinate
  // indices. At t = 9 the entries 9 to 11, 12 to 14 and 15 to 17 are read; an incomplete group at
  // the end is left out.
  for (std::size_t t = 0; t + 8 < shape.triangles.size(); t += 9) {
    const int* entry = &shape.triangles[t];
    const std::int32_t facet = mesh->add_triangle(entry[0], entry[1], entry[2]);
    if (facet < 0) continue;
    // The walk has to begin at the corner of entry[0], since the k-th step takes the k-th normal
    // and texture index.
    mesh_model::element_circulator corner(*mesh, mesh->get_mapped_index(facet));
    for (int k = 0; k < 3 && !corner.done(); ++k, corner.next()) {
      mesh->set_normal_index(*corner, entry[3 + k]);
      mesh->set_texcoord_index(*corner, entry[6 + k]);
    }
  }
  mesh->compute_bounding_box();
  return *mesh;
}

}  // namespace

// A library starts filled: the built-in shapes, then its "models" folder.
model_library::model_library() : root_(std::make_shared<mesh_model>()) { reload(); }

model_library::~model_library() {
  std::lock_guard lock(mutex_);
  root_->clear();
}

std::shared_ptr<mesh_model> model_library::load_model(const std::string& path) {
  auto model = std::make_shared<mesh_model>();
  std::lock_guard loading(model_file_mutex());
  if (!model_serializers::read_model_file(path, *model)) return nullptr;
  // Comes after the read, so a file that fails leaves no entries in names_.
  name_model(*model, string_utils::get_file_name(path, true));
  return model;
}

void model_library::add_model(const std::shared_ptr<mesh_model>& model) {
  if (!model) return;
  std::lock_guard lock(mutex_);
  // The model must have its final name by now, because the name decides which older model makes
  // way.
  remove_model(model->name);
  root_->add_child(model);
}

mesh_model* model_library::find_model(const std::string& name) {
  std::lock_guard lock(mutex_);
  mesh_model* found = nullptr;
  for (mesh_model* model : root_->get_flattened())
    if (model->name == name) {
      found = model;
      break;
    }
  if (found == nullptr) return nullptr;
  // The mesh is copied in under the lock, so no other thread can look the model up while it is
  // still empty.
  if (const auto unbuilt = unbuilt_.find(found); unbuilt != unbuilt_.end()) {
    const int shape_id = unbuilt->second;
    unbuilt_.erase(unbuilt);
    found->assign_geometry(builtin_mesh(shape_id));
  }
  return found;
}

void model_library::remove_model(const std::string& name) {
  std::lock_guard lock(mutex_);
  for (mesh_model* model : root_->get_flattened()) {
    if (model->name != name) continue;
    // The entry is keyed by address and has to go with the model: a later model allocated at the
    // same address would otherwise be given this shape at its first lookup.
    unbuilt_.erase(model);
    root_->remove_child(model);
    names_.erase(name);
    return;
  }
}

std::vector<std::string> model_library::get_model_names() {
  std::vector<mesh_model*> children;
  {
    std::lock_guard lock(mutex_);
    children = root_->get_children();
  }
  std::vector<std::string> names;
  names.reserve(children.size());
  for (const mesh_model* model : children) names.push_back(model->name);
  return names;
}

std::size_t model_library::get_model_count() {
  std::lock_guard lock(mutex_);
  return root_->get_child_count();
}

void model_library::name_model(mesh_model& model, const std::string& name) {
  // Taken here too: a model read on a loading thread is named while the main
  // thread may be adding another.
  std::lock_guard lock(mutex_);
  model.name = name;
  model.file_name = name;
  for (mesh_model* sub : model.get_flattened()) {
    const std::string base = name + "." + sub->file_name;
    std::string candidate = base;
    // In a model named "chair.obj", two parts called "leg" become "chair.obj.leg" and
    // "chair.obj.leg_1".
    for (int n = 1; names_.count(candidate) != 0; ++n) candidate = base + "_" + std::to_string(n);
    sub->name = candidate;
    names_.insert(candidate);
    if (sub->file_name.empty()) sub->file_name = candidate;
  }
}

std::size_t model_library::get_name_count(const std::string& name) {
  std::lock_guard lock(mutex_);
  return names_.count(name);
}

void model_library::reload() {
  std::lock_guard lock(mutex_);
  // The three are emptied together, since unbuilt_ points at models of the tree and names_ would
  // make the reloaded parts take numbered names.
  root_->clear();
  names_.clear();
  unbuilt_.clear();
  register_builtin_models();
  // A copy, so the loop stays valid even if folders_ grows on this thread during the loading.
  const std::vector<std::string> folders = folders_;
  for (const std::string& folder : folders) load_folder(folder);
}

void model_library::register_builtin_models() {
  for (const builtin_model& entry : get_builtin_models()) create_builtin_model(entry.name, entry.shape_id);
}

void model_library::create_builtin_model(const std::string& name, int shape_id) {
  auto model = std::make_shared<mesh_model>();
  // Named before it is added, so that it replaces a model of that name.
  std::lock_guard lock(mutex_);
  name_model(*model, name);
  add_model(model);
  // Recorded under the same lock as the adding, so no lookup can find the model before its shape
  // is known.
  unbuilt_[model.get()] = shape_id;
}

void model_library::add_folder(const std::string& folder) {
  {
    std::lock_guard lock(mutex_);
    // Compares the text as given: "models" and "models/" count as two folders. The lock ends with
    // this block, before the files are read.
    if (std::find(folders_.begin(), folders_.end(), folder) != folders_.end()) return;
    folders_.push_back(folder);
  }
  load_folder(folder);
}

void model_library::load_folder(const std::string& folder) {
  // A folder that is not there adds nothing (and the walk would report it).
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return;
  auto entry = std::make_shared<oglui::file_browser_entry>("", folder, true, 0, 0, "", 0, 0);
  win32::fill_file_tree(entry, folder, 1, win32::walk_archive, false, false);
  for (const auto& child : entry->children) {
    if (!child || child->is_folder) continue;
    // A file that no reader takes gives null and is passed over; the rest of the folder still
    // loads.
    if (auto model = load_model(child->get_path())) add_model(model);
  }
}

std::vector<std::string> model_library::get_folders() {
  std::lock_guard lock(mutex_);
  return folders_;
}

}  // namespace oxel::sg
