#include "oxel/shadow/shadow_session.h"

#include "oxel/file_utils.h"
#include "oxel/log_stream.h"
#include "oxel/shadow/shadow_manager.h"
#include "oxel/shadow/shadow_names.h"
#include "oxel/singleton.h"
#include "oxel/system/win32/file_facts.h"
#include "oxel/system/win32/file_operations.h"

namespace oxel::shadow {

namespace {

constexpr const char* log_channel = "shadow";

// A stored relative path joined to a folder, in this system's separators.
std::string join(const std::string& folder, const std::string& relative) {
  return file_utils::build_path(folder, file_utils::convert_path_separators(relative, false));
}

}  // namespace

shadow_session::shadow_session(const std::string& label, const std::string& folder,
                               std::int32_t type_p, std::int32_t id_p)
    : lbl(label), type(type_p), id(id_p) {
  set_label(label);
  derive_file_name(folder, label);
}

void shadow_session::set_label(const std::string& label) {
  lbl = label;
  derive_file_name(singleton<shadow_manager>::get_instance()->get_session_folder(id), label);
}

std::string shadow_session::make_file_name(const std::string& label, const date_time& when) {
  const std::string name = make_dated_name(label, when);
  return name + "/" + name + recording_extension;
}

void shadow_session::derive_file_name(const std::string& folder, const std::string& label) {
  derive_file_name(folder, label, date_time::get_local_time());
}

void shadow_session::derive_file_name(const std::string& folder, const std::string& label,
                                      const date_time& when) {
  const std::string new_fn = make_file_name(label, when);
  if (fn.empty()) {
    if (!label.empty()) fn = new_fn;
    return;
  }
  if (folder.empty()) return;

  const std::string old_path = join(folder, fn);
  const std::string new_path = join(folder, new_fn);
  if (old_path != new_path && win32::is_file(old_path)) {
    // Another session renamed to the same label in the same second owns that name.
    if (win32::is_file(new_path)) {
      log_error.begin_message(log_channel)
          << "shadow_session::derive_file_name : \"" << new_path
          << "\" exists already; the session keeps its file name." << log_end;
      return;
    }
    win32::make_directories(file_utils::get_path_directory(new_path), true);
    if (!win32::move_file(old_path, new_path)) {
      log_error.begin_message(log_channel)
          << "shadow_session::derive_file_name : cannot move the recording \"" << old_path
          << "\" to \"" << new_path << "\"; the session keeps its file name." << log_end;
      return;
    }
    for (const char* companion : companion_extensions) {
      if (!win32::is_file(old_path + companion)) continue;
      if (!win32::move_file(old_path + companion, new_path + companion))
        log_error.begin_message(log_channel)
            << "shadow_session::derive_file_name : cannot move \"" << old_path + companion
            << "\" to \"" << new_path + companion << "\"." << log_end;
    }
  }
  fn = new_fn;
}

}  // namespace oxel::shadow
