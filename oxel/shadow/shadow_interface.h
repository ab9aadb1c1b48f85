#pragma once

#include <string>

#include "oxel/callback_list.h"
#include "oxel/shadow/shadow_engine.h"

namespace oxel::shadow {

// The application's input-recording object: the recordings folder, the
// recording engine and the shadow file "save.shadow" that keeps the
// catalogue of the shadow manager and the engine's settings with the project.
class shadow_interface {
 public:
  static constexpr const char* default_file_name = "save.shadow";

  // Stores the folder and creates it with every missing parent.
  void set_folder(const std::string& folder);
  const std::string& get_folder() const { return folder_; }

  // Writes the <shadow_interface> section to `name` ("save.shadow" in the
  // folder when empty), replacing the file only once the new one is
  // complete; false with a console message when it cannot be written.
  bool write_shadow_file(const std::string& name);
  // Reads the section from `name` ("save.shadow" in the folder when empty)
  // after rescanning the recordings folder; the current shadow, key and
  // session stay selected. False with a console message when the file
  // cannot be opened.
  bool read_shadow_file(const std::string& name);

  shadow_engine& get_engine() { return engine_; }

  // Makes this interface's engine the player that the shadow manager's
  // play_at hands recordings to; the destructor detaches it again.
  void attach_player();
  ~shadow_interface();

  // Who saves and loads the project when a recording asks for it: each
  // callback is given the project file's path.
  using project_request = void(const std::string&);
  callback_list<project_request>& get_save_request_callbacks() { return save_requests_; }
  callback_list<project_request>& get_load_request_callbacks() { return load_requests_; }
  // Asks every save-request (load-request) callback to save (load) the project at `path`.
  void request_save(const std::string& path) { save_requests_.call(path); }
  void request_load(const std::string& path) { load_requests_.call(path); }

 private:
  std::string file_path(const std::string& name) const;

  std::string folder_;
  bool player_attached_ = false;
  shadow_engine engine_;
  callback_list<project_request> save_requests_;
  callback_list<project_request> load_requests_;
};

}  // namespace oxel::shadow
