#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/media/media_library.h"
#include "oxel/media/media_system_preferences.h"

namespace oxel::socket {
class network_communication;
}

namespace oxel::media {

class media_controller;
class media_task_manager;
class media_network_manager;
class media_undo_module;
class media_view;

// What the application tells the media system: the mode (1 once a project is
// loaded: conversions then keep to the preview pixel limit) and the calls that
// list the objects a clip may be split along (names and ids in one order) and
// apply a change.
struct media_system_callbacks {
  std::int32_t mode = 0;
  std::function<std::vector<std::string>()> get_object_names;
  std::function<std::vector<std::int32_t>()> get_object_ids;
  std::function<void()> on_change;
};

// The media manager: the preferences, the media library and the five parts
// (the view, the controller, the task manager, the network manager and the
// undo part), kept in the project's "<media_system>" section. Text of the
// "<view>" element that follows the view record (written by another version,
// say) is kept and written back after it.
class media_system {
 public:
  media_system();
  ~media_system();
  media_system(const media_system&) = delete;
  media_system& operator=(const media_system&) = delete;

  media_library& get_media_library() { return library_; }
  const media_library& get_media_library() const { return library_; }
  media_view& get_view() { return *view_; }
  const media_view& get_view() const { return *view_; }
  media_controller& get_controller() { return *controller_; }
  media_task_manager& get_task_manager() { return *task_manager_; }
  const media_task_manager& get_task_manager() const { return *task_manager_; }
  media_network_manager& get_network_manager() { return *network_manager_; }
  const media_network_manager& get_network_manager() const { return *network_manager_; }
  // Null until started.
  media_undo_module* get_undo_module() { return undo_module_.get(); }

  // Initialises the parts in order: the task manager builds its executors
  // and from then on runs the tasks posted (those posted before waited in its
  // queue), the task and network managers start their timers (unless
  // `run_timers` is false: their steps then run only when called), and the
  // undo part records the finished tasks.
  void start(bool run_timers = true);
  bool is_started() const { return started_; }
  // The undo part's step: it hands over the task manager's notifications.
  void update();

  // Copies taken and stored under the media system's mutex; setting marks
  // the preferences changed.
  media_system_preferences get_system_preferences() const;
  void set_system_preferences(const media_system_preferences& preferences);
  bool are_preferences_changed() const;

  // Copies of the callbacks record, taken and stored under the mutex.
  media_system_callbacks get_callbacks() const;
  void set_callbacks(const media_system_callbacks& callbacks);

  // The "<view>" element's content as it is written: the view record, then
  // any text that followed the record when it was read.
  std::string get_view_text() const;

  // Writes the "<media_system>" section.
  void write(std::ostream& out) const;
  // Reads the section when the next token opens it; otherwise the stream
  // stays where it was and nothing changes. The preferences, library and view
  // read are put in place only when the section's closing tag was reached on
  // a sound stream; then a library refresh of the monitored folders is
  // posted. A cut or broken section keeps everything as it was, logs an ERROR
  // and posts nothing. True when the section was read and taken.
  bool read(std::istream& in);

  // ---- Setters of the application and records of the media manager window.
  // set_network is the network manager's attach; the preferences' setter is
  // set_system_preferences above.

  // The callbacks record (get_callbacks and the one-argument set_callbacks
  // above): the mode and the three calls stored together, and one setter per call.
  void set_callbacks(std::int32_t mode, media_system_callbacks functions);
  void set_object_names_callback(std::function<std::vector<std::string>()> function);
  void set_object_ids_callback(std::function<std::vector<std::int32_t>()> function);
  void set_change_callback(std::function<void()> function);

  // Links the media system to the cluster communication (null unlinks): the
  // network manager leaves the previous service and listens on the new one.
  void set_network(socket::network_communication* communication);
  socket::network_communication* get_network() const;
  // The communication's name for a server text (lookup_name), or through its
  // alias table (lookup_name_indirect); the text itself when it has no entry
  // or no service is linked.
  std::string translate_server_text(const std::string& text) const;
  std::string translate_server_text_indirect(const std::string& text) const;
  // The cluster's hosts other than this server, and the stations; empty
  // without a linked service.
  std::vector<std::string> get_server_list() const;
  std::vector<std::string> get_station_list() const;

 private:
  socket::network_communication* network_ = nullptr;

  mutable std::recursive_mutex mutex_;
  media_system_preferences preferences_;
  bool preferences_changed_ = false;
  media_system_callbacks callbacks_;
  media_library library_;
  std::string view_extra_;
  std::unique_ptr<media_view> view_;
  std::unique_ptr<media_controller> controller_;
  std::unique_ptr<media_task_manager> task_manager_;
  std::unique_ptr<media_network_manager> network_manager_;
  // Made when the system starts: a project read into a fresh copy registers
  // no second undo part.
  std::unique_ptr<media_undo_module> undo_module_;
  bool started_ = false;
};

}  // namespace oxel::media
