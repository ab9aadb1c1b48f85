/*
 * Keeps one folder per kind of file dialog as string values under a single key of the user's
 * registry root. The installed store gives the file dialog class a function that reads a folder
 * and one that writes it. Both derive the value's name from the kind in the same way, so what was
 * written under a kind is found again.
 */
#include "header/file_dialog_folders.h"

#include <algorithm>

#include "header/program_folders.h"
#include "oxel/gl/ui/oglui/file_dialog.h"
#include "platform/registry/registry.h"

namespace {

namespace registry = platform::registry;

// A value's name may hold neither '=' nor a line break; a dialog's title could.
std::string value_name(const std::string& kind) {
  // Every forbidden character becomes '_': the kind "Open=1" is stored as "Open_1".
  std::string name = kind;
  std::replace_if(name.begin(), name.end(), [](char c) { return c == '=' || c == '\n' || c == '\r'; }, '_');
  return name;
}

}  // namespace

std::string file_dialog_folders_key() { return std::string(product_registry_key) + "\\File Dialog Folders"; }

std::string kept_file_dialog_folder(const std::string& kind) {
  const auto values = registry::read_values(registry::root::user, file_dialog_folders_key());
  // Empty text stands for nothing kept: the values could not be read, no value has the name, or it
  // has another type.
  if (!values) return {};
  const std::string name = value_name(kind);
  for (const registry::value& v : *values)
    if (v.name == name && v.type == registry::value_type::string) return v.text;
  return {};
}

bool keep_file_dialog_folder(const std::string& kind, const std::string& folder) {
  // Refused before the registry is touched, so a folder kept earlier stays.
  if (folder.find_first_of("\r\n") != std::string::npos) return false;
  registry::value v;
  v.name = value_name(kind);
  v.type = registry::value_type::string;
  v.text = folder;
  registry::status written = registry::set_value(registry::root::user, file_dialog_folders_key(), v);
  // Only a missing key leads to its creation and one second try; another failure is returned at
  // once.
  if (written == registry::status::no_key && registry::create_key(registry::root::user, file_dialog_folders_key()) ==
                                                 registry::status::ok)
    written = registry::set_value(registry::root::user, file_dialog_folders_key(), v);
  return written == registry::status::ok;
}

void install_file_dialog_folder_store() {
  // The lambda drops the write's result, so the dialog does not learn of a failure.
  oxel::oglui::file_dialog::kept_folders = {kept_file_dialog_folder, [](const std::string& kind, const std::string& folder) {
                                              keep_file_dialog_folder(kind, folder);
                                            }};
}
