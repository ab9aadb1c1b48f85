/*
 * Saves the shadow manager's catalogue and the engine's settings as one tagged text section, reads
 * them back, and lends the engine to the manager as its player. Reading rescans the recordings
 * folder first, then lets the manager and the engine each parse their own record, and last puts
 * back the selection held before. The manager is a shared singleton, while the engine belongs to
 * this object, so the handler given to the manager must not outlive it.
 */
#include "oxel/shadow/shadow_interface.h"

#include <fstream>
#include <iostream>

#include "oxel/file_utils.h"
#include "oxel/shadow/shadow_manager.h"
#include "oxel/shadow/shadow_text_internal.h"
#include "oxel/singleton.h"
#include "oxel/system/win32/file_operations.h"
#include "platform/os/atomic_file.h"

namespace oxel::shadow {

namespace {

void report_unopenable(const std::string& path) {
  std::cout << "error: \n" << "unable to find file : " << path << std::endl;
}

}  // namespace

shadow_interface::~shadow_interface() {
  // The handler stored in the manager captures `this`, so it is removed before the engine goes. At
  // shutdown the manager may already be gone, hence the check.
  if (player_attached_ && singleton<shadow_manager>::exists())
    singleton<shadow_manager>::get_instance()->set_replay_handler(nullptr);
}

void shadow_interface::attach_player() {
  singleton<shadow_manager>::get_instance()->set_replay_handler(
      [this](const std::string& path, std::int64_t offset_ms) { engine_.start_playback(path, offset_ms); });
  player_attached_ = true;
}

void shadow_interface::set_folder(const std::string& folder) {
  folder_ = folder;
  win32::make_directories(folder, true);
}

// A given name is used as it stands and is not joined with the folder.
std::string shadow_interface::file_path(const std::string& name) const {
  return name.empty() ? file_utils::build_path(folder_, default_file_name) : name;
}

bool shadow_interface::write_shadow_file(const std::string& name) {
  const std::string path = file_path(name);
  const bool written = static_cast<bool>(platform::os::write_file_atomically(path, [this](std::ostream& out) {
    out << "<shadow_interface>\n" << "<sm>\n";
    shadow_manager::write(out, *singleton<shadow_manager>::get_instance());
    out << "</sm>\n" << "<se>\n";
    shadow_engine::write(out, engine_);
    out << "</se>\n" << "</shadow_interface>\n";
    return true;
  }));
  if (!written) report_unopenable(path);
  return written;
}

bool shadow_interface::read_shadow_file(const std::string& name) {
  const std::string path = file_path(name);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    report_unopenable(path);
    return false;
  }
  shadow_manager& manager = *singleton<shadow_manager>::get_instance();
  const std::int32_t index = manager.get_current_shadow_index();
  const std::int32_t key = manager.get_current_key();
  const shadow_session* current = manager.get_current_session();
  // The id is copied because the pointer refers into lists that the rescan and the read below
  // rebuild.
  const std::int32_t session_id = current == nullptr ? -1 : current->id;

  manager.rescan_recordings();
  if (xml_utils::read_open_tag(in, "shadow_interface")) {
    const xml_utils::record_scope record = detail::record([&path] { return "the recordings file \"" + path + "\""; });
    std::string token;
    while (in >> token && token != "</shadow_interface>") {
      if (token == "<sm>") {
        shadow_manager::read(in, manager);
        // A failed read at the end of the stream can leave the old text in the string; cleared
        // first, the check cannot see a stale "<sm>".
        token.clear();
        in >> token;
        detail::check_closing_tag(token, "</sm>");
      } else if (token == "<se>") {
        shadow_engine::read(in, engine_);
        token.clear();
        in >> token;
        detail::check_closing_tag(token, "</se>");
      }
    }
    detail::check_closing_tag(xml_utils::token_met(in, token), "</shadow_interface>");
  }

  // The rescan can move the current key, since add_shadow sets it even when not asked to select,
  // and so can the record just read.
  manager.set_current_shadow(index, key);
  if (shadow* restored = manager.get_current_shadow()) {
    const int session_index = restored->find_session(session_id);
    if (session_id >= 0 && session_index >= 0) restored->select_session(session_index);
  }
  // A project loaded while the panel is up shows its catalogue.
  refresh_panel();
  return true;
}

void shadow_interface::forget_custom_shadows() {
  singleton<shadow_manager>::get_instance()->forget_custom_shadows();
  refresh_panel();
}

}  // namespace oxel::shadow
