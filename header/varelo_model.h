#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "header/auto_import.h"
#include "header/network_usage.h"
#include "header/varelo_project_data.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/texture_view.h"
#include "oxel/io/io_module_interface.h"
#include "oxel/monitoring/profiler_refresh.h"
#include "oxel/shadow/shadow_interface.h"
#include "platform/window/window.h"
#include "oxel/timing/rate_counter.h"
#include "oxel/undoable_object.h"

class views;

namespace oxel {

// The tags of the server-ring notice that takes a server out of the ring
// (`varelo_model::remove_server_text`), built before main in this order.
extern const std::string recipients_key;
extern const std::string server_name_key;
extern const std::string remove_server_from_ring_key;

// A window of another program, in screen pixels.
struct foreign_window_rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const foreign_window_rect&) const = default;
};

// The desktop's windows as the model moves them (the X11 backend lives in
// the window layer; tests give their own).
class foreign_window_backend {
 public:
  virtual ~foreign_window_backend() = default;
  // The active window; 0 when none.
  virtual std::uintptr_t get_foreground_window() = 0;
  virtual bool is_own_window(std::uintptr_t window, platform::window::window_handle own) = 0;
  virtual bool get_window_rect(std::uintptr_t window, foreign_window_rect& out) = 0;
  virtual void get_full_screen_size(int& width, int& height) = 0;
  virtual void move_window(std::uintptr_t window, const foreign_window_rect& rect) = 0;
};

namespace show {
class show_interface;
}
namespace socket {
class network_communication;
}

// The network assistant's datagrams: what arrived since the last call, and a
// reply to the assistant.
class cluster_transport;

class network_assistant_link {
 public:
  virtual ~network_assistant_link() = default;
  virtual std::vector<std::string> receive() = 0;
  virtual void send(const std::string& text) = 0;
};

// The application model: it owns the project data, runs the per-frame
// update, fades the outputs, loads and saves projects and carries out the
// application's commands. Main thread only.
class varelo_model : public undoable_object {
 public:
  // Command item ids the model acts on.
  static constexpr int quit_item = 242;
  static constexpr int reset_project_item = 10003069;
  static constexpr int file_menu_first = 130001000;
  static constexpr int file_menu_last = 130001499;
  static constexpr int anonymous_id = -999999999;
  static constexpr const char* default_project = "config/default_save.vrx";
  static constexpr const char* backup_project = "config/default_save_backup_pre_restart.vrx";
  static constexpr std::int64_t fade_duration_ms = 1000;
  static constexpr std::uint32_t system_state_period_ms = 200;

  // Registers the library's system playlists.
  varelo_model();
  ~varelo_model() override;
  varelo_model(const varelo_model&) = delete;
  varelo_model& operator=(const varelo_model&) = delete;

  // undoable_object: the name "Global" and the two project snapshots.
  std::string get_name() const override;
  std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override;
  void apply_action(const undo_action& action) override;

  void set_views(views* v) { views_ = v; }
  views* get_views() const { return views_; }
  // The network whose servers form the cluster (0: the first adapter's); only stored.
  void set_subnet(std::uint32_t subnet) { subnet_ = subnet; }
  std::uint32_t get_subnet() const { return subnet_; }
  const std::string& get_project_name() const { return project_name_; }
  void set_project_name(const std::string& name) { project_name_ = name; }
  int get_input_lock_mode() const { return data_->lock_state; }
  void set_input_lock_mode(int mode) { data_->lock_state = mode; }

  // The show the project's show section is read into and written from, and
  // which the views render (null: the project keeps the section as text).
  void attach_show(show::show_interface* show);
  show::show_interface* get_show() const { return show_; }

  // ---- Project load and save ----
  // Loads a project file (".vrx" text, ".vrp" compressed text) with its side
  // files. The project is read into a fresh project first and takes over only
  // when the whole text was read; otherwise the open project stays and one
  // ERROR names the file. With `skip_data` only the side files are read.
  // True when the project data was replaced.
  bool load(const std::string& path, bool skip_data = false);
  // Saves the project as path.vrx with its side files path.uuc and path.io;
  // each file replaces the old one only once it was written whole. True when
  // every file was written.
  bool save(const std::string& path);
  // A new project holding the local station only.
  void reset_project();
  // Saves the default project, then restarts through the launcher; without
  // a saved project nothing restarts (false).
  bool save_default_and_restart();
  // The incremental save name of the project at that local time.
  std::string incremental_save_name(int year, int month, int day, int hour, int minute,
                                    int second) const;
  // The toolkit's file dialogs; they answer with the items 130001011 (open)
  // and 130001012 (save), the chosen path in the string value.
  void open_project_dialog();
  void save_project_dialog();
  // The File menu commands (item ids 130001000 to 130001499).
  void on_file_menu(oglui::event& e);
  const std::vector<std::string>& get_project_requests() const { return project_requests_; }

  // ---- Change of project, support archive, auto-import folder ----
  // (project_change.cpp, support_archive.cpp, project_commands.cpp)
  static constexpr int change_project_item = 275;
  static constexpr int collect_files_item = 276;
  static constexpr int change_project_dialog = 332;
  static constexpr int collect_dialog = 39502;
  static constexpr int archive_dialog = 39503;
  static constexpr int auto_import_folder_item = 41201;
  static constexpr int auto_import_folder_label = 41204;
  static constexpr int auto_import_check_item = 41206;
  static constexpr int auto_import_browse_item = 41205;
  // The toolkit's open dialog of the show-only import answers with this item.
  static constexpr int import_show_dialog_item = 130001014;
  // The events of these dialogs and menu entries; true when the event was
  // one of theirs (the command dispatcher then stops).
  bool on_project_command(oglui::event& e);
  // The parts of it: the Change Project dialog's items, and the support
  // archive's and the auto-import folder's.
  bool on_change_project_event(oglui::event& e);
  bool on_support_archive_event(oglui::event& e);
  void open_change_project_dialog();
  void fill_change_project_dialog(bool focus);
  // Writes "CurrentProject", creates the project's folder, saves the default
  // project and restarts. When any step fails the program keeps running in
  // the current project, and the registry is set back.
  void apply_project_change();
  bool get_apply_on_connected_systems() const { return apply_on_connected_systems_; }
  // What restarts the program once the default project is saved (a test
  // replaces it; by default the launcher in the bin32 folder).
  void set_restart_action(std::function<void(const std::string& launcher)> action) {
    restart_action_ = std::move(action);
  }
  void open_collect_files_dialog();
  void open_create_archive_dialog();
  // Writes the archive of the collected files; false when it was not written.
  bool create_support_archive(const std::string& archive_path);
  const std::vector<std::string>& get_support_files() const { return support_files_; }
  void open_auto_import_folder_dialog();
  // Takes the show, the cues and the colour corrections of the file into the
  // project and the live show; an empty path asks for the file first.
  void import_show_only(const std::string& path);

  // ---- Menu commands (item ids 130000000 to 130999999) ----
  // How a menu entry reaches the window it shows or hides.
  struct menu_window {
    std::function<bool()> is_displayed;
    std::function<bool()> is_in_front;
    std::function<void(bool)> show;
  };
  // The window of a menu entry, by the entry's item id: a window built by its
  // own file registers here; an empty record removes it. Entries without a
  // registered window use the toolkit container of their fixed id, when one
  // is known and exists.
  void set_menu_window(int item_id, menu_window window);
  // Routes a menu event by its id block to the group's handler; other ids do nothing.
  void on_menu_event(oglui::event& e);
  void on_system_menu(oglui::event& e);
  void on_show_menu(oglui::event& e);
  void on_tools_menu(oglui::event& e);
  void on_monitoring_menu(oglui::event& e);
  void on_view_menu(oglui::event& e);
  void on_canvas_view_menu(oglui::event& e);
  void on_workspaces_menu(oglui::event& e);
  void on_help_menu(oglui::event& e);
  // Sets the check marks of the menu's window entries from the windows' state.
  void refresh_menu_checks(int menu_id);

  // ---- Commands ----
  static constexpr int remote_offset = 1000000000;
  // The application's command handler: every toolkit event the application
  // acts on. Remote events (ids above 1,000,000,000) are applied to the
  // toolkit and marked as network events; local ones that no cue raised go
  // to the cluster hook after their command ran. May change the event.
  void oglui_callback(oglui::event& e);
  // Events raised by cues: ids 20531000..20540999 and 70645101..70645600 go
  // to the show as value requests (type 31); the show's answer, else false.
  bool cue_event_callback(oglui::event& e);
  // The driver lines of the start-up log: the version, the global profile
  // (a WARNING unless it is the recommended one) and triple buffering (a
  // WARNING when off); nothing when the version is empty.
  static void report_gpu_driver(const std::string& version, const std::string& profile, bool triple_buffering);
  // Starts the cue at that index of the cue list (an index outside it starts cue -1, which is none).
  void start_cue_at(int index, bool cue_triggered);
  // The local station's key: the host name in lower case ("localhost" when empty).
  static std::string station_key_of_host(const std::string& host_name);
  // Reboot and shutdown from other servers act only when this is on (off by default).
  void set_remote_power_allowed(bool allowed) { remote_power_allowed_ = allowed; }
  // The show's default duration of the kind (0 sequence, 1 composition,
  // 2 clip, 3 region) from a time-code text; a WARNING and no change when it
  // does not parse or lies outside its bounds.
  bool set_default_duration(int kind, const std::string& text);
  // True when a deferred command is already stored; otherwise stores a copy,
  // starts the fade to black and answers false.
  bool defer_until_faded(const oglui::event& e);
  // Mouse events of the views: the show's, the 3D editor's and the I/O
  // host's items; the show's view item and the I/O host's go to the cluster
  // hook unless `suppress_forwarding`.
  void route_mouse_event(const oglui::mouse_event& e, bool suppress_forwarding);
  // The hook that hands texts to the other servers (events, mouse events);
  // no transport is attached here, so by default nothing is sent.
  void set_cluster_hook(std::function<void(const std::string&)> hook) { cluster_hook_ = std::move(hook); }
  // The network assistant: its name request is answered with the
  // executable's file name, its quit request runs the quit command; run by
  // the per-frame update. Without a link nothing is received.
  void process_network_assistant_messages();
  void set_network_assistant_link(network_assistant_link* link) { assistant_link_ = link; }
  // Opens the program's own link: the cluster-communication object's UDP
  // socket on 127.0.0.1:56503, replies to port 56504.
  void open_network_assistant_link();
  // What the quit command does once the outputs are black (a test replaces it).
  void set_quit_action(std::function<void()> action) { quit_action_ = std::move(action); }

  // ---- Cluster ----
  // Starts the cluster communication (the object the network assistant's
  // link uses too): it listens for the other servers and links to them, and
  // the project's media system sends and receives its messages through it,
  // whichever project is loaded later.
  void open_cluster_communication();
  // Per frame: the project's stations other than this one become the media
  // network manager's other servers, each with the address (and first
  // transfer port) the cluster communication knows for it; a station whose
  // address is not known yet stays out until it is. Every such station is a
  // host the cluster communication links to. This server's own address goes
  // to the manager too. Nothing before open_cluster_communication.
  void update_media_servers();
  socket::network_communication* get_network_communication() const { return communication_.get(); }
  // The forwarding and the show clock of the open cluster (null before).
  cluster_transport* get_cluster_transport() const { return cluster_transport_.get(); }

  // Starts another program with its arguments (argv[0] first), never through a
  // shell; a test replaces it. False when it could not be started.
  using program_launcher = std::function<bool(const std::string&, const std::vector<std::string>&)>;
  void set_program_launcher(program_launcher launcher) { launcher_ = std::move(launcher); }
  // The network assistant's registry key (value "InstallDir") and program file name.
  static constexpr const char* network_assistant_key = "Software\\Tavix\\software\\network_assistant";
  static constexpr const char* network_assistant_program = "network_assistant";
  // The remove-server text of the cluster hook for the selected station.
  std::string remove_server_text() const;

  // ---- Output fade ----
  void set_fade_target(double level);
  // The level of this frame: the fade moves linearly from the last reached
  // level to the target over one second.
  double fade_step();
  double get_fade_level() const { return fade_level_; }
  double get_current_fade() const { return current_fade_; }
  bool has_pending_command() const { return pending_event_.id > 0; }

  // ---- Per frame ----
  void pre_update();
  void timer_update();
  void post_update();
  void update_profiler_state();
  // The calls of the current frame, by name, from pre_update on.
  const std::vector<std::string>& get_frame_calls() const { return frame_calls_; }
  // Refreshes the local station's system state now.
  void refresh_system_state();
  std::uint32_t get_system_state_refreshes() const { return system_state_refreshes_; }
  bool is_io_master() const { return io_master_; }
  bool is_autocalib_master() const { return autocalib_master_; }

  Varelo::data& get_data() { return *data_; }
  std::vector<int> get_output_triplet();

  // ---- Undo snapshots ----
  // A "save_varelo_data" action holding the station map, or null with undo off.
  std::unique_ptr<undo_action> save_varelo_data();
  // A "save_data" action holding the whole project and the I/O mappings, or null.
  std::unique_ptr<undo_action> save_data();

  // ---- Stations ----
  varelo_data& get_local_station();
  std::string get_local_station_key() const { return data_->get_local_varelo(); }
  std::string get_selected_station_key() const { return data_->get_selected_varelo(); }
  varelo_data* find_station(const std::string& key) { return data_->find_varelo_data(key); }
  std::vector<varelo_data*> get_stations() { return data_->get_varelo_data_list(); }
  varelo_data* select_station(const std::string& key);
  // Adds an output to the station named by the event's string id; the new
  // output or null.
  varelo_output* add_output_to_station(const oglui::event& e);
  void set_canvas_width(int value, bool all);
  void set_canvas_height(int value, bool all);
  void set_vsync_fps(double value);
  void apply_local_station_settings();
  void set_canvas_view_mode(int mode);
  int get_canvas_view_mode();
  void update_projector_filter();
  void update_render_screens();
  // Keeps a foreign foreground window inside the controller area.
  void move_foreign_window();
  void set_foreign_window_backend(foreign_window_backend* backend);
  // The place of a window kept inside an area at the origin; nothing when it fits.
  static std::optional<foreign_window_rect> fit_to_area(const foreign_window_rect& window, int area_width,
                                                        int area_height);
  io::io_module_interface& get_io_module_interface() { return io_module_interface_; }
  // The recorded input sessions: "save.shadow" in the project's config/Shadow
  // folder is read and written with the project. It lives with the model,
  // since the project data is rebuilt on every load. Without a folder (the
  // program's folders unknown) it is neither read nor written.
  shadow::shadow_interface& get_shadow_interface() { return shadow_interface_; }
  static bool has_default_color(int clip_kind);
  static std::string get_clip_kind_name(int clip_kind);

  // The load of the cluster's network adapter in percent.
  double network_usage_percent();

  // Points the media tasks' conversion helper at its folder: the install's
  // bin32 folder (folder 1), or the program's own folder (folder 0) while the
  // "X64-conversion" option (40) is on. Called at start-up and every step;
  // the setting changes only when the option does.
  void update_companion_folder();
  // Auto Import: while the window's status is on, the files that came into
  // (or changed in) its folder are imported as the File Manager's Import
  // does, at each interval and at "Check Now" (varelo_model_app_commands.cpp).
  void update_auto_import();

  // The library's built-in playlists, in the media manager's order, each with
  // its membership test: "All Media", "All Playback Media", "Image", "Video",
  // "Audio", "3D Object", "Plugin", "Used", "Unused", "Not converted",
  // "Recently Added". Run by the constructor.
  void register_system_playlists();

  // Whether the show or the scene uses a media name ("Used" and "Unused").
  // Until those report their media, nothing counts as used.
  void set_media_use_check(std::function<bool(const std::string&)> check) { media_use_check_ = std::move(check); }
  // Whether the auto-calibration is busy: meanwhile each step only pauses the
  // media tasks (once) and leaves the media system alone; the first step
  // after it resumes them. Until the calibration engine exists, never busy.
  void set_auto_calibration_busy_check(std::function<bool()> check) { calibration_busy_ = std::move(check); }

  // Test seams: work run inside timer_update (a test throws from it), and a
  // hook called with each save file's name as it is written.
  void set_timer_update_hook(std::function<void()> hook) { timer_update_hook_ = std::move(hook); }
  // Runs `hook` after the hook already set, in every timer update.
  void add_timer_update_hook(std::function<void()> hook) {
    timer_update_hook_ = [first = std::move(timer_update_hook_), then = std::move(hook)] {
      if (first) first();
      then();
    };
  }
  static void set_save_hook(std::function<void(const std::string&)> hook);

 private:
  void run_deferred_command();
  // The links made by the constructor (cue events, service folders) and undone by the destructor.
  void wire_up();
  void unwire();
  // The show's and the scene's links through the project data: the show's
  // mode and effect-graph setting, the scene graph for the show, its
  // sequences, the effects and the graph modules, the media system for the
  // graph modules, and the rendering panel's folders. Made again whenever the
  // show or the project data changes; with no show only the process-wide
  // links that point into this model's data are dropped.
  void link_show();
  void unlink_process_wide();
  std::string project_snapshot();
  std::unique_ptr<undo_action> make_snapshot(const std::string& name);
  void rebuild_windows();
  // Parses a project text into a fresh project; null when it is not whole.
  std::unique_ptr<Varelo::data> parse_project(std::istream& in, const std::string& path);
  // Puts `next` in place of the project data: the 3D Scene window is built
  // again by the new scene's editor, and the media system, the show (and so
  // its File Manager), the effects and the graph modules are linked to the
  // new project, so that nothing keeps a part of the one that goes.
  // `project_loaded`: the new data was read from a file.
  void replace_data(std::unique_ptr<Varelo::data> next, bool project_loaded);
  // Takes over a parsed project: the data, the show and the mappings.
  void adopt_project(std::unique_ptr<Varelo::data> parsed);
  // Writes the live show into the project's show section.
  void capture_show();
  // `replaced`: the load took the file's project (not the open one kept).
  void load_side_files(const std::string& base, bool replaced);
  bool write_file(const std::string& path, const std::function<bool(std::ostream&)>& produce);
  std::string relative_project_path(const std::string& path) const;

  std::recursive_mutex state_mutex_;
  std::unique_ptr<Varelo::data> data_;
  views* views_ = nullptr;
  show::show_interface* show_ = nullptr;
  std::set<std::string> name_set_;
  std::vector<int> output_triplet_{0, 0, 0};
  std::string project_name_ = "default";
  bool apply_on_connected_systems_ = false;
  bool io_master_fallback_ = false;
  bool io_master_request_ = false;
  bool import_show_data_only_ = false;
  std::uint32_t subnet_ = 0;
  oglui::event pending_event_{0, 0};
  std::int64_t fade_start_ms_ = 0;
  double fade_target_ = 0.0;
  double fade_level_ = 0.0;
  double current_fade_ = 0.0;
  timing::rate_counter fps_counter_{"fps: ", 1.0, true};
  std::vector<std::string> support_files_;
  std::function<void(const std::string&)> restart_action_;

  bool io_master_ = false;
  bool autocalib_master_ = false;
  bool first_frame_ = true;
  std::uint32_t last_system_state_ms_ = 0;
  std::uint32_t system_state_refreshes_ = 0;
  bool previous_menu_40_ = false;
  bool previous_canvas_flag_ = false;
  std::int64_t last_profiler_ms_ = -1;
  // The Code Profiler's pace and the Texture Explorer's model and shown captions.
  monitoring::profiler_refresh profiler_refresh_;
  gl::texture_view texture_view_;
  std::vector<std::string> texture_explorer_captions_;
  io::io_module_interface io_module_interface_;
  shadow::shadow_interface shadow_interface_;
  auto_import_watcher auto_import_;
  foreign_window_backend* foreign_windows_ = nullptr;
  std::uintptr_t last_foreign_window_ = 0;
  network_usage network_usage_;
  std::vector<std::string> project_requests_;
  std::vector<std::string> frame_calls_;
  std::function<void()> timer_update_hook_;
  std::function<bool(const std::string&)> media_use_check_;
  std::function<bool()> calibration_busy_;
  int companion_own_folder_ = -1;  // the option's state last applied; -1 before the first
  std::function<void()> quit_action_;
  std::function<void(const std::string&)> cluster_hook_;
  bool remote_power_allowed_ = false;
  network_assistant_link* assistant_link_ = nullptr;
  std::unique_ptr<socket::network_communication> communication_;
  std::unique_ptr<network_assistant_link> own_assistant_link_;
  // Made with the open cluster communication, and gone before it.
  std::unique_ptr<cluster_transport> cluster_transport_;
  bool cluster_open_ = false;
  // The cluster communication, made on first use (with the value 55504).
  socket::network_communication& communication();
  // Links the project's media system to the cluster communication once it is open.
  void wire_media_network();
  void dispatch_command(oglui::event& e);
  // The window of a menu entry: registered, else the default; empty when none.
  menu_window find_menu_window(int item_id);
  // The toggle rule of the window entries; acts on network events only when asked.
  void toggle_menu_window(oglui::event& e, bool apply_network_value);
  std::map<int, menu_window> menu_windows_;
  program_launcher launcher_;
  void forward_to_servers(oglui::event& e);
  void launch_network_assistant(const oglui::event& e);
  bool on_station_command(oglui::event& e);
  // The 3D editor's events: deleting primitives asks first.
  void on_scene_editor_event(oglui::event& e);
  // The application commands beside the menus (project, support files, network assistant, ...).
  bool dispatch_application_command(oglui::event& e);
  void run_power_command(oglui::event& e, bool reboot);
  void on_station_resolution(oglui::event& e);
  void on_output_list(oglui::event& e);
  void apply_station_options(varelo_data& station, const ui_options& options);
};

}  // namespace oxel
