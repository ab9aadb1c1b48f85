#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Ids of the program's folders in the folder registry: the install folders
// beside the executable, then the project's folders.
enum program_folder : std::int32_t {
  folder_executable = 0,
  folder_bin32 = 1,
  folder_skin = 2,
  folder_fonts = 3,
  folder_fx = 4,
  folder_project = 5,
  folder_config = 6,
  folder_content = 7,
  folder_logs = 8,
  folder_models = 9,
  folder_plugins = 10,
  folder_tmp = 11,
  folder_slac = 12,
  folder_assets = 13,
};

// The product's key among the machine's registry keys.
inline constexpr const char* product_registry_key = "Software\\Tavix\\software\\varelo_drevan";

struct folder_resolution {
  std::string project_folder;
  // Found before the log could be written: the caller logs them.
  std::vector<std::string> registry_problems;
  std::vector<std::string> folder_problems;
};

// Finds the project folder (from the product's "ProjectsDir" and
// "CurrentProject" registry values, else the executable's folder), makes it
// the working folder, registers the program folders, creates the missing
// project folders and hands the logs folder to the log manager. It logs
// nothing: the log's folder is not known before it ends.
folder_resolution resolve_folders(const std::string& executable_directory);
folder_resolution resolve_folders();
