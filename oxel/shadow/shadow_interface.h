#pragma once

#include <memory>
#include <string>

#include "oxel/callback_list.h"
#include "oxel/shadow/shadow_engine.h"

namespace oxel::oglui {
struct event;
}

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
  // Forgets the catalogue's custom shadows (their recordings stay on disk)
  // and shows the fresh catalogue in the panel.
  void forget_custom_shadows();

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

 // The "Shadow" panel: its items' ids relative to the base id.
  enum panel_item : int {
    panel_widget = 0,
    lists_section = 1,
    session_section = 2,
    details_section = 3,
    record_options = 4,
    play_options = 5,
    record_toggle = 6,
    add_shadow_button = 10,
    add_session_button = 11,
    custom_list = 12,
    default_list = 13,
    sessions_list = 14,
    title_label = 15,
    description_label = 16,
    import_shadow_button = 17,
    import_session_button = 18,
    export_shadow_button = 19,
    export_session_button = 20,
    load_list = 21,
    play_list = 22,
    play_input_toggle = 24,
    play_tracker_toggle = 25,
    tracker_offset_slider = 26,
    record_input_toggle = 27,
    record_tracker_toggle = 28,
    status_label = 29,
    escape_command = 30,
    // Where the file dialogs of the import and export buttons answer.
    import_shadow_chosen = 31,
    import_session_chosen = 32,
    export_shadow_chosen = 33,
    export_session_chosen = 34,
  };
  // Builds the panel into the toolkit's top-level container of that id (made
  // and registered when there is none yet) and shows the catalogue in it.
  void build_panel(int base_id);
  // Shows the catalogue and the engine's state in the panel's items.
  void refresh_panel();
  // Turns a panel event into catalogue operations, recording and playback,
  // then saves "save.shadow"; false for events of other items and for events
  // from the network.
  bool on_oglui_event(const oglui::event& e);
  int get_base_id() const { return base_id_; }
  bool has_escape_listener() const { return escape_subscription_ != nullptr; }

 private:
  bool handle_panel_event(const oglui::event& e, int item);
  void start_playing(int index);
  std::string file_path(const std::string& name) const;

  std::string folder_;
  bool player_attached_ = false;
  int base_id_ = -1;
  std::unique_ptr<callback_handle> escape_subscription_;
  shadow_engine engine_;
  callback_list<project_request> save_requests_;
  callback_list<project_request> load_requests_;
};

}  // namespace oxel::shadow
