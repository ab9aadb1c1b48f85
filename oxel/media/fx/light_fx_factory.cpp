/*
 * Fills two name-to-creator maps and makes effects from them on request. Registration gathers
 * descriptor files, plug-in files and built-in classes into one map, where a later assignment to a
 * name replaces the earlier one, so the order of the steps decides who wins. Extra names live in a
 * second map that is consulted only when the first has no entry. A creator runs only when an
 * effect is asked for, so registering a file stores its path and builds no effect object.
 */
#include "oxel/media/fx/light_fx_factory.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "oxel/log_stream.h"
#include "oxel/media/fx/auto_fx.h"
#include "oxel/media/fx/graph_composer_module.h"
#include "oxel/media/fx/graph_light_fx_module.h"
#include "oxel/media/fx/plugin_fx.h"
#include "oxel/string_utils.h"

namespace oxel::media::fx {

namespace {

constexpr std::string_view plugin_extension = ".pfx";
constexpr std::string_view descriptor_extension = ".vfx";

// The size test comes first because the subtraction is unsigned and would wrap for a text shorter
// than the ending. For "glow.vfx" and ".vfx" the comparison starts at 8 - 4 = 4. Case counts, so
// "glow.VFX" does not match.
bool ends_with(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::shared_ptr<light_fx> light_fx_factory::create_fx(const std::string& name) {
  const fx_creator* creator = nullptr;
  // A name in the main map hides an equal extra name, so a descriptor file that declares an extra
  // name takes it over here.
  if (const auto found = creators_.find(name); found != creators_.end()) creator = &found->second;
  else if (const auto alias = alias_creators_.find(name); alias != alias_creators_.end()) creator = &alias->second;
  std::unique_ptr<light_fx> fx;
  // Calling an empty std::function throws, so an empty creator is treated like an unknown name and
  // ends in the warning below.
  if (creator != nullptr && *creator) fx = (*creator)();
  if (!fx) {
    log_warning.begin_message("fx") << "Cannot create fx with name : " << name << ". It is not a valid fx name."
                                    << log_end;
    return nullptr;
  }
  fx->init();
  return fx;
}

void light_fx_factory::register_all(const std::string& fx_folder, const std::vector<std::string>& allowed_names,
                                    const std::string& plugin_folder) {
  // Built-ins come after both folders so that their assignments are the last for a shared name;
  // moving them up would let a file replace a built-in effect.
  register_descriptor_files(fx_folder, allowed_names);
  register_plugins(plugin_folder);
  register_builtins();
  graph_light_fx_module::register_creator();
  graph_composer_module::register_creator();
  registered_ = true;
}

void light_fx_factory::register_descriptor_files(const std::string& fx_folder,
                                                 const std::vector<std::string>& allowed_names) {
  if (fx_folder.empty()) return;
  namespace fs = std::filesystem;
  std::error_code error;
  // Files in name order, so that of two files declaring one name the later wins the same way everywhere.
  std::vector<std::string> paths;
  for (fs::recursive_directory_iterator it(fx_folder, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error) && ends_with(it->path().filename().string(), descriptor_extension))
      paths.push_back(it->path().string());
  }
  // Directory iteration has no specified order, hence the sort over full paths before anything is
  // registered.
  std::sort(paths.begin(), paths.end());
  for (const std::string& path : paths) {
    std::ifstream file(path);
    if (!file) continue;
    const std::string name = read_fx_descriptor_name(file);
    if (name.empty()) continue;
    if (!allowed_names.empty() && std::find(allowed_names.begin(), allowed_names.end(), name) == allowed_names.end())
      continue;
    // The closure holds its own copy of the path, since the list it comes from is gone when the
    // creator runs.
    register_descriptor(name, [path] { return std::make_unique<auto_fx>(path); });
  }
}

void light_fx_factory::register_plugins(const std::string& plugin_folder) {
  if (plugin_folder.empty()) return;
  namespace fs = std::filesystem;
  std::error_code error;
  // Files in path order, so that of two files of one name the later wins the same way everywhere.
  std::vector<std::string> paths;
  // The error-code forms keep a missing or unreadable folder from throwing; the walk then ends and
  // the paths collected so far are still registered.
  for (fs::recursive_directory_iterator it(plugin_folder, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error) && ends_with(it->path().filename().string(), plugin_extension))
      paths.push_back(it->path().string());
  }
  std::sort(paths.begin(), paths.end());
  for (const std::string& path : paths)
    creators_[string_utils::get_file_name(path, false)] = [path] { return std::make_unique<plugin_fx>(path); };
}

std::vector<std::string> light_fx_factory::get_names() const {
  std::vector<std::string> names;
  names.reserve(creators_.size());
  for (const auto& entry : creators_) names.push_back(entry.first);
  // The map yields names in case-sensitive order, and the stable sort keeps that order for names
  // differing only in case, so "Echo" stays before "echo".
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return string_utils::to_lower(a) < string_utils::to_lower(b);
  });
  return names;
}

}  // namespace oxel::media::fx
