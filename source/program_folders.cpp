/*
 * Works out the install and project folders, enters them in the folder registry and creates the
 * project's missing subfolders. The project folder comes from the machine registry, with the
 * install folder as fallback. Problems do not stop the work: they are collected in the returned
 * folder_resolution for the caller to log, since the log folder itself is set only at the end.
 */
#include "header/program_folders.h"

#include <algorithm>

#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/system/win32/folders.h"
#include "platform/registry/registry.h"

namespace {

struct folder_place {
  program_folder id;
  const char* name;  // empty: the base folder itself
};

constexpr folder_place install_folders[] = {{folder_executable, ""}, {folder_bin32, "bin32"},
                                            {folder_skin, "skin"},   {folder_fonts, "fonts"},
                                            {folder_fx, "fx"},       {folder_assets, "assets"}};

constexpr folder_place project_folders[] = {
    {folder_project, ""},  {folder_config, "config"}, {folder_content, "content"},
    {folder_logs, "logs"}, {folder_models, "models"}, {folder_plugins, "plugins"},
    {folder_tmp, "tmp"},   {folder_slac, "slac"}};

// Also turns backslashes into slashes: "D:\Shows\" becomes "D:/Shows". A lone "/" is kept, so the
// root does not become empty.
std::string without_trailing_separators(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Paths end in a slash so that callers can append a file name directly: "D:/Shows" with "logs"
// gives "D:/Shows/logs/", and an empty name gives "D:/Shows/".
std::string folder_path(const std::string& base, const char* name) {
  return base + "/" + (name[0] == '\0' ? "" : std::string(name) + "/");
}

// A project name with a drive colon (or a leading '/') is a whole path.
bool is_absolute(const std::string& path) {
  return path.find(':') != std::string::npos || (!path.empty() && path[0] == '/');
}

std::string find_project_folder(const std::string& fallback, folder_resolution& result) {
  const auto values = platform::registry::read_values(
      platform::registry::root::machine, product_registry_key, &result.registry_problems);
  if (!values) return fallback;
  std::string projects;
  std::string project;
  for (const platform::registry::value& v : *values) {
    if (v.type != platform::registry::value_type::string) continue;
    if (v.name == "ProjectsDir") projects = without_trailing_separators(v.text);
    if (v.name == "CurrentProject") project = without_trailing_separators(v.text);
  }
  if (projects.empty()) return fallback;
  if (!oxel::win32::is_directory(projects)) oxel::win32::make_directories(projects, false);
  // Tests the folder itself again after the attempt to create it, so the outcome does not hang on
  // the result of make_directories.
  if (!oxel::win32::is_directory(projects)) return fallback;
  if (project.empty()) project = "default";
  // "D:/Shows" and "Tour" give "D:/Shows/Tour", while a project "E:/Tour" is taken as it stands.
  const std::string folder = is_absolute(project) ? project : projects + "/" + project;
  if (oxel::win32::is_directory(folder)) return folder;
  const oxel::win32::make_directory_result made = oxel::win32::make_directories(folder, false);
  if (made.code == 0) return folder;
  result.folder_problems.push_back("Project folder " + folder + " cannot be created (" +
                                   made.message + "); using " + fallback);
  return fallback;
}

}  // namespace

folder_resolution resolve_folders(const std::string& executable_directory) {
  folder_resolution result;
  const std::string install = without_trailing_separators(executable_directory);
  std::string project = find_project_folder(install, result);
  // A failure here is only reported; the folders below are still built on this project path.
  if (!oxel::win32::change_directory(project)) {
    result.folder_problems.push_back("Project folder " + project +
                                     " cannot be made the working folder");
  }
  result.project_folder = project;

  auto* registry = oxel::singleton<oxel::system::folder_registry>::get_instance();
  for (const folder_place& place : install_folders)
    registry->set_folder(place.id, folder_path(install, place.name));
  for (const folder_place& place : project_folders) {
    const std::string path = folder_path(project, place.name);
    // Registered before the directory test, so the id has its path even if the folder cannot be
    // created.
    registry->set_folder(place.id, path);
    if (oxel::win32::is_directory(path)) continue;
    const oxel::win32::make_directory_result made = oxel::win32::make_directory(path);
    if (made.code == 2) result.folder_problems.push_back(made.message);
  }
  // Must follow the project loop, which enters folder_logs in the registry.
  oxel::log_manager::set_log_folder(registry->get_folder(folder_logs));
  return result;
}

folder_resolution resolve_folders() {
  return resolve_folders(oxel::win32::get_executable_directory());
}
