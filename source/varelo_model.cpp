/*
 * Keeps the open project and runs it: it advances the program frame by frame, loads and saves
 * project files, takes undo snapshots and answers the File menu. The project sits in data_ and is
 * replaced as a whole: load parses a text into a separate object, and only a complete one goes
 * through adopt_project and replace_data, which connect the show, the media library and the
 * playlists to it again. pre_update opens a frame and timer_update does the bulk of its work. The
 * show is borrowed and may be null; state_mutex_ guards the master flags.
 */
#include "header/varelo_model.h"
#include "header/cluster_transport.h"

#include <GL/glew.h>

#include <algorithm>
#include <bitset>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <sstream>

#include "header/crash_handling.h"
#include "header/legacy_calibration.h"
#include "header/program_folders.h"
#include "header/tool_windows.h"
#include "header/views.h"
#include "oxel/assert.h"
#include "oxel/config_singleton.h"
#include "oxel/duration_log.h"
#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/run_file_dialog.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/log_stream.h"
#include "oxel/media/media.h"
#include "oxel/media/media_32_bits_task_manager.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/panels/cue_interface.h"
#include "header/varelo_media_setup.h"
#include "oxel/media/media_categories.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/tables/media_extensions.h"
#include "oxel/monitoring/profiler_repository.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_section.h"
#include "oxel/string_utils.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/singleton.h"
#include "oxel/socket/network_adapter.h"
#include "oxel/socket/network_adapter_manager.h"
#include "oxel/socket/network_communication.h"
#include "oxel/system/folder_registry.h"
#include "oxel/system/win32/disk_statistics.h"
#include "oxel/system/win32/machine_stats.h"
#include "oxel/system/win32/registry_values.h"
#include "oxel/system/win32/restart.h"
#include "oxel/system/zlib.h"
#include "oxel/timing/clock.h"
#include "oxel/undo_manager.h"
#include "oxel/xml_stream.h"
#include "platform/os/atomic_file.h"
#include "platform/window/events.h"

#include <ctime>

namespace oxel {

namespace {

constexpr const char* model_name = "Global";
constexpr const char* version_number = "9.1.8531";
constexpr std::uint32_t zlib_chunk = 16384;
constexpr int key_enter = 13;
constexpr int key_escape = 27;
// Items of the File menu.
constexpr int item_reset_project = 130001002;
constexpr int item_load_default_ask = 130001003;
constexpr int item_load_default = 130001004;
constexpr int item_load_project = 130001005;
constexpr int item_import_show_only = 130001006;
constexpr int item_save_default = 130001007;
constexpr int item_save_project = 130001008;
constexpr int item_quit = 130001010;
// This id and the next are handed to the file dialogs, whose answers come back to on_file_menu
// under them. They differ from the load and save items so that a dialog answer with b_value false
// can be told from a menu choice.
constexpr int item_open_dialog = 130001011;
constexpr int item_save_dialog = 130001012;
constexpr int item_save_incremental = 130001013;
// update_companion_folder reads the same option number through a constant of its own, so a new
// number has to go into both places.
constexpr int option_conversion_folder = 40;

// The hook is a static inside the function, so it is built on first use and shared by every
// varelo_model. It is empty until set_save_hook fills it, which is why write_file tests it before
// the call.
std::function<void(const std::string&)>& save_hook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

oglui::oglui_interface* toolkit() { return singleton<oglui::oglui_interface>::get_instance(); }

std::string folder_path(program_folder id) {
  return singleton<system::folder_registry>::get_instance()->get_folder(id);
}

// The path cut before the last occurrence of `extension` (whole path when absent).
std::string strip_at_last(const std::string& path, const std::string& extension) {
  // The text is looked for anywhere in the path, not just at its end: "a.vrx.bak" gives "a", and
  // "config/show.vrx" gives "config/show".
  const std::size_t at = path.rfind(extension);
  return at == std::string::npos ? path : path.substr(0, at);
}

// Posts `e` to the toolkit the way a button of a message box does.
oglui::message_box_button button(const std::string& label, int value, int key,
                                 const oglui::event& e) {
  // A box sends a button's event only when it is a click (an event kind is
  // set); an event without item id means "nothing to send".
  oglui::event click = e;
  if (click.id != 0 && click.event_type == -1) click.event_type = oglui::event_type::button_pressed;
  return oglui::message_box_button(label, value, click, key);
}

void ask(const std::string& title, const std::string& text, const oglui::message_box_button& first,
         const oglui::message_box_button& second, oglui::item* content = nullptr) {
  // The box is handed to the toolkit and no pointer to it is kept here. The user's choice is not a
  // return value of this function: it arrives as the event stored in the button that was pressed.
  auto* box = new oglui::message_box(title, text, varelo_model::anonymous_id, oglui::vector2i(0, 0),
                                     true, first, second, content);
  toolkit()->push_modal_container(box, true);
}

}  // namespace

varelo_model::varelo_model() : data_(std::make_unique<Varelo::data>()) {
  data_->set_local_station(station_key_of_host(win32::get_computer_name()));
  win32::read_registry_string(product_registry_key, "CurrentProject", project_name_);
  // A fade towards 0 is under way from the start, so fade_step leads the level to 0 until
  // set_fade_target asks for another one.
  fade_target_ = 0.0;
  fade_start_ms_ = timing::get_precise_time_ms();
  quit_action_ = [] { platform::window::post_quit(); };
  register_system_playlists();
  wire_up();
  link_show();
}

varelo_model::~varelo_model() {
  const duration_log timing("~varelo_model()");
  unwire();
  // The media system leaves the cluster communication before the communication goes.
  data_->get_media_system().set_network(nullptr);
  // The show outlives the project data whose scene and media it was given.
  attach_show(nullptr);
  // The library is part of data_, which is destroyed only after this body has ended. show::layer
  // holds the pointer outside the model, so it is cleared while the library is still alive.
  show::layer::set_media_library(nullptr);
}

std::string varelo_model::get_name() const { return model_name; }

void varelo_model::set_save_hook(std::function<void(const std::string&)> hook) {
  save_hook() = std::move(hook);
}

// ---------------------------------------------------------------- fade

void varelo_model::set_fade_target(double level) {
  fade_target_ = level;
  fade_start_ms_ = timing::get_precise_time_ms();
}

// Blends linearly from fade_level_ to fade_target_ by elapsed time: going from 1.0 to 0.0, a
// quarter of fade_duration_ms gives 0.25 * 0.0 + 0.75 * 1.0 = 0.75. fade_level_ keeps the starting
// level until the fade ends; the level shown meanwhile is in current_fade_.
double varelo_model::fade_step() {
  const std::int64_t now = timing::get_precise_time_ms();
  double level = fade_level_;
  if (fade_start_ms_ != 0 && now >= fade_start_ms_) {
    const std::int64_t elapsed = now - fade_start_ms_;
    if (elapsed < fade_duration_ms) {
      const double g = static_cast<double>(elapsed) / static_cast<double>(fade_duration_ms);
      level = g * fade_target_ + (1.0 - g) * fade_level_;
    } else {
      level = fade_target_;
      fade_level_ = level;
      // A start time of 0 means that no fade is running. timer_update and run_deferred_command
      // both test for it, so it is cleared only once the target level is reached.
      fade_start_ms_ = 0;
    }
  }
  current_fade_ = level;
  if (views_ != nullptr) views_->set_fade(level);
  return level;
}

// The filters made here capture this and a reference to the library inside data_. They fit that
// one data object only, so replace_data calls this again after each exchange.
void varelo_model::register_system_playlists() {
  media::media_library& library = data_->get_media_system().get_media_library();
  media::media_category_queries queries;
  // As long as no use check is installed, no medium counts as used.
  queries.is_used = [this](const std::string& name) { return media_use_check_ && media_use_check_(name); };
  // Converted: the library holds the media of the same stem in the own clip format.
  queries.is_not_converted = [&library](const media::media& item) {
    // If "clip.mov" is convertible, it is listed until the library has "clip.vci"; an item that is
    // not convertible is never listed.
    return media::media_library::is_convertible(item) &&
           !library.has_media(string_utils::remove_extension(item.get_name()) + ".vci");
  };
  for (media::media_category& category : media::make_media_categories(queries))
    library.set_system_playlist(category.name, std::move(category.filter));
  varelo_media::configure_media_system(data_->get_media_system(), false);
}

// False tells the caller that the event has just been stored and the fade to 0 started, so it must
// not act yet. True tells that an event is already stored, which is how the replay by
// run_deferred_command gets through to the real work. An id of 0 or less in pending_event_ stands
// for "nothing stored", so a deferred event needs a positive id.
bool varelo_model::defer_until_faded(const oglui::event& e) {
  if (pending_event_.id > 0) return true;
  fade_target_ = 0.0;
  fade_start_ms_ = timing::get_precise_time_ms();
  pending_event_ = e;
  return false;
}

void varelo_model::run_deferred_command() {
  if (pending_event_.id <= 0) return;
  const std::int64_t now = timing::get_precise_time_ms();
  if (fade_start_ms_ != 0 && now >= fade_start_ms_) return;  // still fading
  if (views_ != nullptr) views_->set_windows_visible(false);
  // The stored command acts now (defer_until_faded answers true while it is
  // stored); then it is dropped, so that it acts once.
  oglui::event command = pending_event_;
  // The handler works on a copy, so whatever it writes into its event leaves pending_event_ alone.
  // The stored id has to stay positive until the call returns; clearing it first would make
  // defer_until_faded store the same command again and start another fade.
  oglui_callback(command);
  pending_event_ = oglui::event(0, 0);
}

// ---------------------------------------------------------------- commands

// ---------------------------------------------------------------- per frame

void varelo_model::pre_update() {
  // The list holds the calls of one frame in their order. It is emptied here and the other
  // per-frame methods append to it, so pre_update has to be the first of them.
  frame_calls_.clear();
  frame_calls_.push_back("pre_update");
  // The mapping table's scope filter follows the show's current sequence,
  // sub-sequence and selected clip.
  if (show_ != nullptr) {
    show::sequence_interface& sequences = show_->get_sequence_interface();
    mapping::mapping_manager* mappings = singleton<mapping::mapping_manager>::get_instance();
    const show::sequence* current = sequences.get_current_sequence(true);
    // With no current sequence the filter gets -1. The two values below are passed on as the
    // sequence interface answers them.
    mappings->set_scope_sequence_id(current != nullptr ? current->id : -1);
    mappings->set_scope_sub_sequence_id(sequences.get_current_sub_sequence_id(true));
    mappings->set_scope_container_id(sequences.get_selected_container_id(true));
  }
}

// Does the work of one frame in an order that later steps rely on. The node graphs are reset
// before the scene graph updates, the station keys are brought up to date before the local station
// is looked up, and the master flags further down use the io_master_fallback_ set near the top.
// The fade and a stored command come near the end, when the scene has been updated.
void varelo_model::timer_update() {
  frame_calls_.push_back("timer_update");
  // A new frame: the node graphs update again before the scene draws them.
  if (singleton<graph::graph_manager>::exists()) singleton<graph::graph_manager>::get_instance()->reset_all();
  update_projector_filter();
  fps_counter_.add(1.0);
  data_->update_station_keys();
  update_media_servers();
  varelo_data& local = get_local_station();
  if (local.ui.auto_move_windows) move_foreign_window();
  {
    std::lock_guard lock(state_mutex_);
    // Worked out anew each frame from the local station's type, and needed below when the project
    // names no io master. apply_local_station_settings sets that type to 0, which turns the
    // fallback on.
    io_master_fallback_ = local.varelo_type == 0;
  }
  // The crash handling follows the configuration from the first frame on.
  set_restart_on_crash(singleton<config_singleton>::get_instance()->get_restart_on_thread_crash());
  update_companion_folder();
  media::media_system& media_system = data_->get_media_system();
  media::media_task_manager& tasks = media_system.get_task_manager();
  // No camera server is configured in this program: this server owns its
  // cameras, so its auto-calibration runs locally.
  if (singleton<calibration::structured_light_auto_calibration>::exists())
    singleton<calibration::structured_light_auto_calibration>::get_instance()->set_local_mode(true);
  // While calibration is busy the media tasks are paused, and both the media system's update and
  // the automatic import are left out. The is_paused tests keep the calls to the moments of
  // change. A pause made elsewhere ends here too, on the next frame without calibration. With no
  // calibration_busy_ callback the media work goes on.
  if (calibration_busy_ && calibration_busy_()) {
    if (!tasks.is_paused()) tasks.pause_all();
  } else {
    if (tasks.is_paused()) tasks.resume_all();
    media_system.update();
    update_auto_import();
  }
  // Slows the loop down while lock_state is 1: with 100 ms of sleep in each frame, no more than
  // about 10 frames a second are possible.
  if (data_->lock_state == 1) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  { const monitoring::profiler_scope section("receive_system_state"); }
  {
    const monitoring::profiler_scope section("update_interface");
    if (views_ != nullptr && toolkit()->is_ui_visible()) {
      for (const int id : {120237000, 15, 8, 120000000, 10003008, 120200000}) views_->refresh_interface(id);
    }
  }
  { const monitoring::profiler_scope section("process_show_control_messages"); }
  {
    const monitoring::profiler_scope section("process_network_assistant_messages");
    process_network_assistant_messages();
  }
  {
    const monitoring::profiler_scope section("cluster_transport");
    if (cluster_transport_ != nullptr) cluster_transport_->update(show_);
  }
  {
    std::lock_guard lock(state_mutex_);
    const std::string io_master = data_->get_io_master();
    // A named io master decides by comparison with this station's ip_id. With no name, the station
    // is master if it was requested and the fallback holds: an empty name, a request and
    // varelo_type 0 give true. The auto-calibration master follows the same pattern, but with no
    // name it goes to whichever station is the io master, so io_master_ has to be set first.
    io_master_ = io_master.empty() ? io_master_request_ && io_master_fallback_ : io_master == local.ip_id;
    const std::string autocalib = data_->get_autocalib_master();
    autocalib_master_ = autocalib == local.ip_id || (io_master_ && autocalib.empty());
  }
  // The tracking cameras' library as the command line asked for it.
  input_device::input_device_manager::instance().set_camera_library_active(
      input_device::optitrack_input_device::is_camera_library_enabled());
  io_module_interface_.set_enabled_all(true);
  const std::uint32_t now = timing::get_system_time_ms();
  // Starting the period at the first frame puts the first refresh one full period later. The
  // difference of two unsigned 32-bit times stays right when the counter wraps: from 4294967290 to
  // 10 it is 16.
  if (first_frame_) last_system_state_ms_ = now;
  if (now - last_system_state_ms_ > system_state_period_ms) {
    last_system_state_ms_ = now;
    refresh_system_state();
  }
  { const monitoring::profiler_scope section("mappings"); }
  {
    const monitoring::profiler_scope section("io_module_interface_");
    io_module_interface_.update();
  }
  {
    // Once per frame: preset transitions, fades, stage automation, coverage.
    const monitoring::profiler_scope section("scene_graph_update");
    // This station always renders every projector's depth map.
    data_->get_scene_graph().sg_renderer_.set_all_projectors(true);
    data_->get_scene_graph().update();
  }
  {
    const monitoring::profiler_scope section("controller_update");
    if (views_ != nullptr) views_->update_controller();
  }
  {
    const monitoring::profiler_scope section("update_active_cues");
    singleton<cue_interface>::get_instance()->update();
  }
  {
    const monitoring::profiler_scope section("tex_manager");
    if (toolkit()->is_ui_visible()) menu_windows::update_texture_explorer(texture_view_, texture_explorer_captions_);
  }
  {
    const monitoring::profiler_scope section("oglui_view_update");
    // A stored command acts on the first frame after the one whose fade ended,
    // so that the black frame is shown once.
    const bool was_fading = fade_start_ms_ != 0;
    fade_step();
    // If a stored command loads a project, replace_data destroys the object that local,
    // media_system and tasks refer to. They are last used above this call; code added below it has
    // to fetch them again.
    if (!was_fading) run_deferred_command();
    const bool menu_40 = config_singleton::get_static_menu_state(option_conversion_folder);
    if (first_frame_ || menu_40 != previous_menu_40_) previous_menu_40_ = menu_40;
  }
  first_frame_ = false;
  // Runs last, when first_frame_ is already false and the frame's other work is done.
  if (timer_update_hook_) timer_update_hook_();
}

void varelo_model::post_update() {
  frame_calls_.push_back("post_update");
  io_module_interface_.post_update_modules();
}

void varelo_model::update_companion_folder() {
  constexpr int option_own_folder_conversion = 40;
  const int own = config_singleton::get_static_menu_state(option_own_folder_conversion) ? 1 : 0;
  // timer_update calls this every frame, so the folder is set only when the option has changed.
  // Option on selects folder 0, option off selects folder 1.
  if (own == companion_own_folder_) return;
  companion_own_folder_ = own;
  media::set_companion_folder(singleton<system::folder_registry>::get_instance()->get_folder(own ? 0 : 1));
}

void varelo_model::update_profiler_state() {
  // Measuring runs while the Code Profiler is shown; its table is made again
  // a little more than once a second.
  frame_calls_.push_back("update_profiler_state");
  oglui::oglui_interface* ui = toolkit();
  const oglui::container* window = ui->get_container(menu_windows::code_profiler_window_id, oglui::type_widget);
  // A window that does not exist counts as not shown, and so does one that is minimized.
  const bool shown = window != nullptr && window->is_displayed() && !window->is_minimized();
  profiler_refresh_.step(*singleton<monitoring::profiler_repository>::get_instance(), ui->is_ui_visible(), shown,
                         timing::get_system_time_ms(), [](monitoring::profiler_repository& repository) {
                           menu_windows::fill_code_profiler_window(repository.get_table());
                         });
}

// Fills the state of the local station in place. A value of -1.0 means "not available" and is set
// before each measurement that can fail, so a failed one does not leave the reading of the
// previous refresh behind.
void varelo_model::refresh_system_state() {
  ++system_state_refreshes_;
  varelo_data::system_state& state = get_local_station().state;
  state.time_stamp = timing::get_system_time_ms();
  state.cpu_load = win32::get_cpu_usage();
  state.memory_load = win32::get_memory_load();
  state.process_memory_kib = win32::get_process_working_set() >> 10;
  state.gpu_memory_use = -1.0;
  // OpenGL can be asked only while a context is current on this thread; without one the value
  // stays at -1.0.
  if (platform::window::get_current_context() != nullptr) {
    const double total = gl::get_total_video_memory();
    // This is a percentage, while disk_use below is a fraction. With 8 units of video memory and 2
    // available it is (1 - 2/8) * 100 = 75.0; a disk with capacity 100 and 25 free gives 0.75. The
    // test for a positive total also prevents a division by zero.
    if (total > 0.0) state.gpu_memory_use = (1.0 - gl::get_available_video_memory() / total) * 100.0;
  }
  state.disk_use = -1.0;
  const std::string project = folder_path(folder_project);
  std::error_code error;
  // The overload with an error code reports a missing folder without throwing, and disk_use then
  // keeps -1.0. An empty project folder is replaced by the current directory.
  const std::filesystem::space_info space = std::filesystem::space(project.empty() ? "." : project, error);
  if (!error && space.capacity > 0)
    state.disk_use = 1.0 - static_cast<double>(space.free) / static_cast<double>(space.capacity);
  state.disk_transfer_rate = win32::get_disk_transfer_rate_mbps(project.empty() ? "." : project);
  // No NVIDIA board on this system: load and temperature are not available.
  state.gpu_load = -1.0;
  state.gpu_temperature = -1.0;
  state.frame_lock = false;
  state.frame_lock_rate = 0.0;
  state.frame_rate = fps_counter_.get_rate();
  state.media_task_progress = -1.0;
  // Bit 1 stands for a visible user interface and bit 4 for vertical sync switched off; bit 2 is
  // set in every case. A visible interface without vertical sync gives 1 + 2 + 4 = 7. Without
  // views bit 4 stays clear.
  std::uint32_t flags = 0;
  if (toolkit()->is_ui_visible()) flags |= 1u;
  flags |= 2u;  // no exclusive full-screen mode here
  if (views_ != nullptr && !views_->get_vsync()) flags |= 4u;
  state.flags = flags;
  state.network_load = std::clamp(network_usage_percent(), 0.0, 100.0);
  state.version = version_number;
  // The lock is taken only here because io_master_request_ is the one value in this method that
  // belongs to the state under state_mutex_; the slower measurements above run without holding it.
  std::lock_guard lock(state_mutex_);
  state.io_master_request = io_master_request_;
}

std::vector<int> varelo_model::get_output_triplet() {
  // The cluster service's ports as its configuration gave them; its
  // defaults before the model has the service.
  if (communication_ != nullptr)
    output_triplet_ = {communication_->get_tcp_port(), communication_->get_udp_port(),
                       communication_->get_udp_show_control_port()};
  else
    output_triplet_ = {55501, 55502, 55503};
  return output_triplet_;
}

// With no adapter in the subnet the name stays empty and the usage is asked for under that empty
// name. The result is not limited here; refresh_system_state clamps it to 0 to 100.
double varelo_model::network_usage_percent() {
  socket::Socket::Adapter adapter;
  std::string name;
  if (singleton<socket::network_adapter_manager>::get_instance()->find_adapter_by_subnet(subnet_, adapter))
    name = adapter.adapter_name;
  return network_usage_.percent(name, timing::get_system_time_ms());
}

// ---------------------------------------------------------------- stations

varelo_data& varelo_model::get_local_station() {
  if (varelo_data* local = data_->get_local_varelo_data()) return *local;
  static varelo_data default_station;
  return default_station;
}

// An unknown key gives null and leaves the selection as it was.
varelo_data* varelo_model::select_station(const std::string& key) {
  varelo_data* station = data_->find_varelo_data(key);
  if (station != nullptr) data_->set_selected_varelo(key);
  return station;
}

varelo_output* varelo_model::add_output_to_station(const oglui::event& e) {
  varelo_data* station = select_station(e.string_id);
  if (station == nullptr) return nullptr;
  varelo_output* added = &station->add_output();
  // The options are changed on a copy and handed back whole through set_ui_options, the same way
  // as in set_canvas_view_mode.
  ui_options ui = station->ui;
  // For these two resolution values the projector area starts where the controller area ends: a
  // controller width of 1920 gives an x offset of 1920. Other values keep their offset.
  if (ui.projector_resolution_x == 12803 || ui.projector_resolution_x == 10243)
    ui.projector_x_offset = ui.controller_resolution_x;
  station->set_ui_options(ui);
  // Only this station's windows can be built here, so an output added to another station changes
  // its data and the menus but no window.
  if (station->ip_id == get_local_station().ip_id) rebuild_windows();
  if (views_ != nullptr) views_->refresh_menus();
  return added;
}

// The show carries the canvas size of the local station alone. It is updated when the change goes
// to all stations or when the selected one is the local one; a change to another station must not
// reach it. set_canvas_height follows the same rule.
void varelo_model::set_canvas_width(int value, bool all) {
  data_->set_canvas_width(value, all);
  if (show_ != nullptr && (all || data_->get_selected_varelo() == data_->get_local_varelo()))
    show_->canvas_width = value;
}

void varelo_model::set_canvas_height(int value, bool all) {
  data_->set_canvas_height(value, all);
  if (show_ != nullptr && (all || data_->get_selected_varelo() == data_->get_local_varelo()))
    show_->canvas_height = value;
}

// Keeps the rate positive and bounded: 0 becomes 1 and 500 becomes 240.
void varelo_model::set_vsync_fps(double value) { data_->vsync_fps = std::clamp(value, 1.0, 240.0); }

// Runs at the end of load_side_files, when the station's data is in place. The multisampling and
// the desktop resolution go to the views before rebuild_windows, so that the new windows are made
// with them.
void varelo_model::apply_local_station_settings() {
  varelo_data& local = get_local_station();
  local.varelo_type = 0;
  if (views_ != nullptr) {
    views_->set_output_msaa(local.msaa);
    if (local.auto_window_creation) views_->use_desktop_resolution();
  }
  rebuild_windows();
  if (views_ != nullptr) views_->refresh_menus();
}

void varelo_model::set_canvas_view_mode(int mode) {
  varelo_data& local = get_local_station();
  ui_options ui = local.ui;
  ui.canvas_view_mode = mode;
  local.set_ui_options(ui);
}

int varelo_model::get_canvas_view_mode() { return get_local_station().ui.canvas_view_mode; }

void varelo_model::update_projector_filter() {
  // Every projector keeps its depth map: the 3D stage and its projection and
  // shadow modes are lit by all of them. The station serves the projectors
  // its outputs show, and only those: they alone take part in the scene's
  // coverage, worked out again when the set changes.
  if (data_ == nullptr) return;
  sg::scene_graph& scene = data_->get_scene_graph();
  scene.sg_renderer_.set_all_projectors(true);
  // Outputs linked to the same projector share one entry. An output whose link leads to no
  // primitive, or to one that is not a projector, is passed over, and without a local station the
  // set is empty.
  std::map<int, bool> served;
  if (varelo_data* local = find_station(get_local_station_key()))
    for (varelo_output* output : local->get_outputs()) {
      const sg::primitive* p = output != nullptr ? scene.get_primitive(output->linked_output) : nullptr;
      if (p != nullptr && p->type() == sg::projector_type) served[output->linked_output] = true;
    }
  // This is called every frame. Without this comparison the coverage would be marked dirty, and so
  // worked out again, each time.
  if (served == scene.get_active_projectors()) return;
  scene.set_active_projectors(std::move(served));
  scene.set_coverage_dirty();
}

void varelo_model::update_render_screens() {
  // Every geometry primitive of the scene is a screen this station shows:
  // its timeline plays, and so does the chain of timelines it is linked to
  // (the root among them). Timelines of screens the scene no longer holds
  // stay still. Cameras, projectors, moving lights and LED processors carry
  // no picture.
  if (show_ == nullptr || data_ == nullptr) return;
  // Filled in two passes, first from the scene's primitives, then from the objects the effects
  // drew. The search before the second insertion keeps ids unique: screens 3 and 5 with effect
  // objects 5 and 8 give 3, 5, 8.
  std::vector<int> screens;
  sg::scene_graph& scene = data_->get_scene_graph();
  for (const std::int32_t id : scene.get_primitive_ids()) {
    const sg::primitive* p = scene.get_primitive(id);
    if (p == nullptr || p->is_type_of(sg::virtual_camera_type) || p->is_type_of(sg::led_processor_type)) continue;
    screens.push_back(id);
  }
  // The objects scene effects drew last frame play too, whatever their kind.
  for (const int id : scene.take_fx_primitives())
    if (std::find(screens.begin(), screens.end(), id) == screens.end()) screens.push_back(id);
  show_->get_sequence_interface().set_active_screens(screens);
}

// The pointer is only borrowed, so the backend has to outlive its use here. Null switches
// move_foreign_window off.
void varelo_model::set_foreign_window_backend(foreign_window_backend* backend) {
  foreign_windows_ = backend;
}

std::optional<foreign_window_rect> varelo_model::fit_to_area(const foreign_window_rect& window,
                                                               int area_width, int area_height) {
  // Only the right and bottom edges are tested, and a window within both is left alone. In an area
  // of 1920 x 1080, a window of 400 x 300 at (1800, 100) ends at 2200, so x becomes (1920 - 400) /
  // 2 = 760 while y stays 100. A size larger than the area is cut to it first, so the centred
  // position cannot be negative.
  const int right = window.x + window.width;
  const int bottom = window.y + window.height;
  if (right <= area_width && bottom <= area_height) return std::nullopt;
  foreign_window_rect moved = window;
  moved.width = std::min(window.width, area_width);
  moved.height = std::min(window.height, area_height);
  if (window.x + moved.width > area_width) moved.x = (area_width - moved.width) / 2;
  if (window.y + moved.height > area_height) moved.y = (area_height - moved.height) / 2;
  return moved;
}

void varelo_model::move_foreign_window() {
  if (foreign_windows_ == nullptr) return;
  const std::uintptr_t window = foreign_windows_->get_foreground_window();
  if (window == 0 || window == last_foreign_window_ || views_ == nullptr) return;
  // The window is remembered before it is examined, so it is handled once when it comes to the
  // front. The user can then move it back, and it stays there until another window has been in
  // front.
  last_foreign_window_ = window;
  for (int k = 0; k < views_->get_window_count(); ++k)
    if (foreign_windows_->is_own_window(window, views_->get_window_handle(k))) return;
  foreign_window_rect rect;
  if (!foreign_windows_->get_window_rect(window, rect)) return;
  const varelo_data& local = get_local_station();
  int full_w = 0;
  int full_h = 0;
  foreign_windows_->get_full_screen_size(full_w, full_h);
  const int cx = local.ui.controller_resolution_x;
  const int cy = local.ui.controller_resolution_y;
  // The area is the controller's part of the screen when that is set and smaller than the screen.
  // On a screen 1920 wide, a controller width of 1280 gives 1280, while 0 or 2560 gives 1920.
  const int area_w = cx > 0 && cx < full_w ? cx : full_w;
  const int area_h = cy > 0 && cy < full_h ? cy : full_h;
  if (const auto moved = fit_to_area(rect, area_w, area_h)) foreign_windows_->move_window(window, *moved);
}

bool varelo_model::has_default_color(int clip_kind) {
  // Built once, on the first call. The size 22 appears in the set and in the range test below, and
  // both have to grow with a new kind: bitset::test throws for a position outside the set, so the
  // range is tested first. Kind 3 gives true; kinds 2, -1 and 22 give false.
  static const std::bitset<22> kinds = [] {
    std::bitset<22> set;
    for (const int kind : {0, 1, 3, 5, 9, 12, 13, 15, 19, 20, 21}) set.set(static_cast<std::size_t>(kind));
    return set;
  }();
  return clip_kind >= 0 && clip_kind < 22 && kinds.test(static_cast<std::size_t>(clip_kind));
}

std::string varelo_model::get_clip_kind_name(int clip_kind) {
  return show::get_clip_kind_name(clip_kind);
}

void varelo_model::rebuild_windows() {
  if (views_ != nullptr) views_->recreate_windows(get_local_station().auto_window_creation);
}

// ---------------------------------------------------------------- undo

namespace {

std::string station_map_snapshot(Varelo::data& data) {
  std::ostringstream text;
  text << "<save_varelo_data>\n";
  data.write_varelo_data_map(text);
  text << "\n</save_varelo_data>\n";
  return text.str();
}

// The scene editor of a project made to replace the open one takes the open
// editor's place among the undoable objects: the saved undo list keeps its
// order across a load or a reset, and the flag the load reads for the editor
// reaches the new one rather than the one about to go.
void succeed_scene_editor(Varelo::data& next, Varelo::data& open) {
  singleton<undo_manager>::get_instance()->take_place_of(&next.get_scene_graph().sg_ui_,
                                                         &open.get_scene_graph().sg_ui_);
}

}  // namespace

// The show is captured first, so that the snapshot has its present state and not that of the last
// capture. The mappings belong to a service outside data_ and get an element of their own, which
// apply_action reads back separately.
std::string varelo_model::project_snapshot() {
  capture_show();
  std::ostringstream text;
  text << "<save_data>\n";
  data_->save(text);
  std::string mappings;
  singleton<mapping::mapping_manager>::get_instance()->write_xml(mappings);
  text << "\n<_io_mappings>\n" << mappings << "\n</_io_mappings>\n";
  text << "\n</save_data>\n";
  return text.str();
}

// Any name other than "save_data" gives the station snapshot, so callers have to pass one of the
// two known names. The text is parsed into a tree owned by the action, and later changes to the
// project do not reach it.
std::unique_ptr<undo_action> varelo_model::make_snapshot(const std::string& name) {
  auto action = std::make_unique<undo_action>(this, name);
  const std::string text = name == "save_data" ? project_snapshot() : station_map_snapshot(*data_);
  action->set_undo_data(xml_stream::make_shared(text, true));
  return action;
}

// Null means that undo is switched off, for this model or in the undo manager, so the result has
// to be tested before use. The same holds for save_data, which stores the whole project instead of
// the station map.
std::unique_ptr<undo_action> varelo_model::save_varelo_data() {
  if (!is_undo_enabled() || !singleton<undo_manager>::get_instance()->is_enable_) return nullptr;
  return make_snapshot("save_varelo_data");
}

std::unique_ptr<undo_action> varelo_model::save_data() {
  if (!is_undo_enabled() || !singleton<undo_manager>::get_instance()->is_enable_) return nullptr;
  return make_snapshot("save_data");
}

// Takes the present state under the name of the given action, so it has to run before apply_action
// overwrites that state. Unlike the two methods above it does not ask whether undo is enabled.
// Other names give null.
std::unique_ptr<undo_action> varelo_model::make_inverse_action(const undo_action& action) {
  if (action.get_name() == "save_varelo_data" || action.get_name() == "save_data")
    return make_snapshot(action.get_name());
  return nullptr;
}

void varelo_model::apply_action(const undo_action& action) {
  const xml_stream_ptr tree = action.get_undo_data();
  if (tree == nullptr) return;
  if (action.get_name() == "save_data") {
    const xml_stream_ptr project = tree->find_child("data");
    if (project != nullptr) {
      // parse_project reads a stream, so the stored element is turned back into text and framed by
      // lines with the magic token before it is loaded. A null result leaves the open project in
      // place.
      std::istringstream in(std::string(Varelo::data::magic_token) + "\n" + project->to_string() + "\n" +
                            Varelo::data::magic_token + "\n");
      if (auto parsed = parse_project(in, "undo snapshot")) adopt_project(std::move(parsed));
    }
    if (const xml_stream_ptr mappings = tree->find_child("_io_mappings")) {
      if (const xml_stream_ptr first = mappings->get_first_child())
        singleton<mapping::mapping_manager>::get_instance()->read_xml(*first);
    }
  } else if (action.get_name() == "save_varelo_data") {
    int count = 0;
    tree->get_value("varelo_data_map_size", count);
    std::string list_text;
    for (const xml_stream_ptr& list : tree->find_descendants("varelo_data_map_list")) list_text = list->to_string();
    // Leaves before the map is cleared, so a snapshot without a station list cannot empty the
    // project.
    if (list_text.empty()) return;
    std::istringstream in(list_text);
    std::string token;
    in >> token;
    // Clearing the map destroys the stations, so their keys are copied first. The local station is
    // added again afterwards in case the snapshot lacks it, and the former selection returns only
    // if its station still exists.
    const std::string local = data_->get_local_varelo();
    const std::string selected = data_->get_selected_varelo();
    data_->varelo_data_map.clear();
    data_->read_varelo_data_map(token, in, count);
    data_->add_station(local);
    if (data_->find_varelo_data(selected) != nullptr) data_->set_selected_varelo(selected);
    data_->update_station_keys();
  } else {
    return;
  }
  rebuild_windows();
  if (views_ != nullptr) views_->refresh_menus();
}

// ---------------------------------------------------------------- load

std::unique_ptr<Varelo::data> varelo_model::parse_project(std::istream& in, const std::string& path) {
  // The configuration and the undo settings are read straight into their
  // services: kept aside so that a broken text leaves them as they were.
  std::ostringstream config_before;
  singleton<config_singleton>::get_instance()->write_xml(config_before);
  std::ostringstream undo_before;
  singleton<undo_manager>::get_instance()->write_xml(undo_before);
  std::string mappings_before;
  singleton<mapping::mapping_manager>::get_instance()->write_xml(mappings_before);
  std::ostringstream cues_before;
  singleton<cue_interface>::get_instance()->write(cues_before);

  // The text is read into a separate object, and data_ stays as it is until the caller takes over
  // the result. The local station and the lock state belong to the running program and not to the
  // file, so they are carried over before the load.
  auto parsed = std::make_unique<Varelo::data>();
  succeed_scene_editor(*parsed, *data_);
  parsed->set_local_station(data_->get_local_varelo());
  parsed->lock_state = data_->lock_state;
  const bool whole = parsed->load(in, path);
  if (whole) return parsed;

  // A failed load gives the configuration, the undo settings, the mappings and the cues back the
  // texts written above. Another service that the load writes to directly has to be added in both
  // places, or a damaged file would change it while the old project stays open.
  std::istringstream config_text(config_before.str());
  singleton<config_singleton>::get_instance()->read_xml(config_text);
  std::istringstream undo_text(undo_before.str());
  singleton<undo_manager>::get_instance()->read_xml(undo_text);
  std::istringstream mapping_text(mappings_before);
  singleton<mapping::mapping_manager>::get_instance()->read(mapping_text);
  std::istringstream cue_text(cues_before.str());
  singleton<cue_interface>::get_instance()->read(cue_text);
  log_error.begin_message("project") << "Varelo_model - the project file " << path
                                     << " is damaged or cut short: the open project is kept" << log_end;
  return nullptr;
}

// Needs a non-null next. What has to survive is read from the old object first, and
// succeed_scene_editor needs both objects alive. The assignment to data_ then destroys the old
// one, so everything after it connects users of the old scene and library to the new: playlists,
// media network, show::layer and the show.
void varelo_model::replace_data(std::unique_ptr<Varelo::data> next, bool project_loaded) {
  // A project taken over while the program runs keeps its media tasks running.
  const bool media_running = data_ != nullptr && data_->get_media_system().is_started();
  // The 3D Scene window was built by the editor that goes: the new editor
  // fills it again, with the same ids.
  const bool editor_built = data_ != nullptr && data_->get_scene_graph().sg_ui_.editor_menu_bar != nullptr;
  const std::int32_t editor_base = editor_built ? data_->get_scene_graph().sg_ui_.ui_id_base : 0;
  const std::vector<std::int32_t> editor_drop_sources =
      editor_built ? data_->get_scene_graph().sg_ui_.drop_source_ids : std::vector<std::int32_t>{};
  if (data_ != nullptr) succeed_scene_editor(*next, *data_);
  data_ = std::move(next);
  if (editor_built) data_->get_scene_graph().sg_ui_.build_oglui(editor_base, editor_drop_sources);
  register_system_playlists();
  // register_system_playlists has already configured the media system with false; this second call
  // with true also sets the callback mode for a loaded project.
  if (project_loaded) varelo_media::configure_media_system(data_->get_media_system(), true);
  wire_media_network();
  // The network is connected before the tasks start again, and they start only if they were
  // running in the project before.
  if (media_running) data_->get_media_system().start();
  show::layer::set_media_library(&data_->get_media_system().get_media_library());
  // The show (with its File Manager window), the effects and the graph
  // modules reach the new scene and media system.
  link_show();
}

// The common end of load and of undoing a whole project. The show receives the loaded content only
// after replace_data has linked it to the new scene and media system.
void varelo_model::adopt_project(std::unique_ptr<Varelo::data> parsed) {
  replace_data(std::move(parsed), true);
  if (show_ != nullptr) data_->apply_loaded_show(*show_);
  // Older projects kept the input slots in the project: they fill the slots
  // (the I/O file, read after, has the last word) and go from the project.
  if (Varelo::section_holder& older = data_->get_section("media_input_manager"); older.is_held()) {
    std::istringstream slots(older.get_text());
    input_device::input_device_manager::instance().read_xml(slots);
    older = Varelo::section_holder(older.get_tag());
  }
}

void varelo_model::attach_show(show::show_interface* show) {
  // The model does not own the show. On detaching, the show loses its pointers to the scene and
  // the media system, which belong to data_ and may be gone before it. This clearing happens only
  // when null is passed.
  if (show_ != nullptr && show == nullptr) {
    show_->set_media_system(nullptr);
    show_->scene_graph = nullptr;
    show_->get_sequence_interface().set_scene_graph(nullptr);
  }
  show_ = show;
  if (show_ == nullptr) return;
  link_show();
  show::layer::set_media_library(&data_->get_media_system().get_media_library());
  // A project loaded before the show came reaches it now.
  data_->apply_loaded_show(*show_);
}

// Copies the show's state into data_. It has to run before data_ is written, as in save and
// project_snapshot; without a show data_ keeps what it holds.
void varelo_model::capture_show() {
  if (show_ != nullptr) data_->capture_show(*show_);
}

// True means that the open project was replaced. With skip_data, or with a file that is missing or
// damaged, the project stays but the side files next to the path are still read; only an empty
// path ends the call before that. A path without ".vrp" is treated as an uncompressed ".vrx".
bool varelo_model::load(const std::string& path, bool skip_data) {
  project_requests_.push_back("load " + path);
  const std::string extension = path.find(".vrp") != std::string::npos ? ".vrp" : ".vrx";
  if (path.empty()) {
    log_warning.begin_message("project") << "Varelo_model - no project file was chosen" << log_end;
    return false;
  }
  const duration_log timing("varelo_model::load");
  bool replaced = false;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << "error: \nunable to find file : " << path << "\n" << std::flush;
  } else if (!skip_data) {
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration. Reading up to the end sets the end-of-file state, so only bad() is tested for a
    // real read error.
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    bool readable = !file.bad();
    if (readable && extension == ".vrp") {
      std::string inflated;
      const int code = zlib::decompress(text, inflated, nullptr, zlib_chunk, false);
      if (code != 0) {
        log_error.begin_message("project") << "Varelo_model - the compressed project file " << path
                                           << " cannot be inflated (zlib code " << code
                                           << "): the open project is kept" << log_end;
        readable = false;
      }
      text = std::move(inflated);
    }
    if (readable) {
      std::istringstream in(text);
      if (auto parsed = parse_project(in, path)) {
        adopt_project(std::move(parsed));
        replaced = true;
        // The view mode is stored with the station, so it has to be set after the new project is
        // in place.
        set_canvas_view_mode(1);
        if (views_ != nullptr) views_->refresh_menus();
      }
    }
  }
  // "config/show.vrp" gives the base "config/show", from which the names of the .io and .uuc files
  // are made.
  load_side_files(strip_at_last(path, extension), replaced);
  // The editor's view takes its saved size once the workspace is in place.
  if (replaced) {
    data_->get_scene_graph().sg_ui_.apply_view_size();
    // The sections the load could not read are written back as read until
    // their services change: what they write once the load is through is the
    // mark of that.
    capture_show();
    data_->note_kept_sections_settled();
  }
  return replaced;
}

// Here replaced tells whether a new project came in: the sessions of custom shadows are forgotten
// only then, and only if read_shadow_file fails. That read is part of the condition and takes
// place whenever a shadow folder is set.
void varelo_model::load_side_files(const std::string& base, bool replaced) {
  io_module_interface_.load(base + ".io");
  if (views_ != nullptr) {
    views_->read_toolkit_settings(base + ".uuc");
    if (toolkit()->is_ui_visible()) views_->read_workspace(0);
  }
  // A project without a shadow file has no sessions: those of the project
  // before are forgotten (their recordings stay on disk).
  if (!shadow_interface_.get_folder().empty() && !shadow_interface_.read_shadow_file("") && replaced)
    shadow_interface_.forget_custom_shadows();
  if (views_ != nullptr) views_->refresh_menus();
  auto* undo = singleton<undo_manager>::get_instance();
  // The undo steps hold the state from before the load, so they are dropped, and the undo display
  // is refreshed to match.
  undo->clear();
  undo->update_oglui();
  apply_local_station_settings();
}

// ---------------------------------------------------------------- save

bool varelo_model::write_file(const std::string& path, const std::function<bool(std::ostream&)>& produce) {
  // A failure to create the folder is not handled at this point: the write below then fails and
  // reports it.
  std::error_code error;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, error);
  const auto result = platform::os::write_file_atomically(path, [&](std::ostream& out) {
    std::ostringstream text;
    // The content is first produced in memory. A producer that gives false ends the write before
    // any byte goes out, and the caller gets false.
    if (!produce(text)) return false;
    const std::string bytes = text.str();
    // Written in two halves, so that a test can stop the process in between.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    // Pushes the first half out of the stream's buffer, so that the hook runs with the file half
    // written.
    out.flush();
    if (save_hook()) save_hook()(path);
    // The second length is the whole size minus the first half, so an odd size loses nothing: 5
    // bytes are written as 2 and 3.
    out.write(bytes.data() + bytes.size() / 2, static_cast<std::streamsize>(bytes.size() - bytes.size() / 2));
    return static_cast<bool>(out);
  });
  if (!result) {
    log_error.begin_message("project") << "Varelo_model - Cannot write to output file : " << path << " - "
                                       << result.message() << "; the previous file is kept" << log_end;
    return false;
  }
  return true;
}

bool varelo_model::save(const std::string& path) {
  project_requests_.push_back("save " + path);
  const duration_log timing("varelo_model::save");
  // "config/show.vrx" and "config/show" both give the base "config/show", so the same three files
  // are written. A path that is only ".vrx" leaves an empty base and is refused below.
  const std::string base = path.find(".vrx") != std::string::npos ? strip_at_last(path, ".vrx") : path;
  if (base.empty()) {
    log_warning.begin_message("") << "Varelo_model - Cannot write to output file : file path is empty" << log_end;
    return false;
  }
  capture_show();
  // A file that held older calibration data is kept once before it is
  // overwritten; without that copy the file is not replaced.
  if (!Varelo::keep_legacy_backup(*data_, base + ".vrx")) return false;
  bool ok = write_file(base + ".vrx", [this](std::ostream& out) {
    data_->save(out);
    return static_cast<bool>(out);
  });
  // write_file stands to the left of &&, so this file is written even if the one before it failed.
  // The result is true only when all of them succeeded; the lines for the .io and shadow files
  // work alike.
  ok = write_file(base + ".uuc", [this](std::ostream& out) {
         if (views_ != nullptr) return views_->write_toolkit_settings(out);
         toolkit()->write(out);
         return static_cast<bool>(out);
       }) && ok;
  ok = write_file(base + ".io", [this](std::ostream& out) { 
         io_module_interface_.write_xml(out);
         return static_cast<bool>(out);
       }) && ok;
  if (!shadow_interface_.get_folder().empty()) ok = shadow_interface_.write_shadow_file("") && ok;
  return ok;
}

std::string varelo_model::incremental_save_name(int year, int month, int day, int hour, int minute,
                                                int second) const {
  // A colon marks a full path with a drive, of which only the part after the last separator is
  // used: "D:\shows\tour" gives "tour". Month, day and times are padded to two digits, 3 as "03",
  // so that the names of one project sort by time. The fill character stays set, but the width has
  // to be given for each number.
  std::string name = project_name_;
  if (name.find(':') != std::string::npos) {
    const std::size_t cut = name.find_last_of("/\\");
    if (cut != std::string::npos) name = name.substr(cut + 1);
  }
  std::ostringstream text;
  text << "config/" << name << "_" << year << std::setfill('0') << std::setw(2) << month << std::setw(2) << day
       << "_" << std::setw(2) << hour << std::setw(2) << minute << std::setw(2) << second;
  return text.str();
}

// Saves the workspace before the project, and restarts only after a complete save. An exception
// from save leaves saved at false and counts as a failure. With a restart_action_ set, that is
// called in place of the system's restart.
bool varelo_model::save_default_and_restart() {
  if (views_ != nullptr) views_->write_workspace(0);
  bool saved = false;
  try {
    saved = save(default_project);
  } catch (...) {
    std::cout << "Exception happened\n" << std::flush;
  }
  // A restart would lose what the save could not keep.
  if (!saved) {
    log_error.begin_message("") << "The project cannot be saved to " << default_project
                                << "; the program is not restarted" << log_end;
    return false;
  }
  // The input devices stop before the launcher starts the program again.
  input_device::input_device_manager::instance().stop_all_devices();
  const std::string launcher = folder_path(folder_bin32) + "start_process";
  if (restart_action_)
    restart_action_(launcher);
  else
    win32::restart_program(launcher);
  return true;
}

std::string varelo_model::relative_project_path(const std::string& path) const {
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  if (error) return path;
  // The path is made absolute and normalized before the comparison. With the current folder /work,
  // "/work/config/a.vrx" becomes "config/a.vrx", while "/other/a.vrx" would need a leading ".."
  // and is returned unchanged. A path without a common root gives an empty result and is also kept
  // as it was.
  const std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
  const std::filesystem::path relative = absolute.lexically_relative(current);
  if (relative.empty() || *relative.begin() == "..") return path;
  return relative.generic_string();
}

namespace {

std::vector<oglui::file_filter> project_filter() { return {{"Varelo Data (*.vrx;*.vrp)", {"*.vrx", "*.vrp"}}}; }

std::string config_folder() {
  std::error_code error;
  // If the current folder cannot be found out, current_path gives an empty path and the result is
  // just "config".
  return (std::filesystem::current_path(error) / "config").string();
}

}  // namespace

void varelo_model::open_project_dialog() {
  // The chosen file is not returned here: it comes to on_file_menu as an event with the id
  // item_open_dialog. save_project_dialog works the same way with item_save_dialog.
  oglui::run_file_dialog(item_open_dialog, project_filter(), config_folder(), oglui::file_dialog::open_file,
                         "Open project", "Open", false);
}

void varelo_model::save_project_dialog() {
  oglui::run_file_dialog(item_save_dialog, project_filter(), config_folder(), oglui::file_dialog::save_file,
                         "Save project", "Save", false);
}

// Handles the File menu and the answers of its dialogs and questions. A network event never opens
// a box or a dialog here, and for a load it brings in only the side files, since network is passed
// as skip_data. The event is also an output: a dropped one gets the id anonymous_id, and a save
// writes the final path into s_value.
void varelo_model::on_file_menu(oglui::event& e) {
  const bool network = e.network_event;
  switch (e.id) {
    case item_reset_project:
      // Nothing is reset at this point. The Yes button sends an event with reset_project_item, and
      // that does the work; quitting goes the same way through quit_item.
      if (!network)
        ask("Confirm Reset Project", "Current data will be reset to its default value.\nDo you want to continue ?",
            button("No", 0, key_escape, oglui::event()),
            button("Yes", 1, key_enter, oglui::event(0, reset_project_item)));
      return;
    case item_load_default_ask:
      if (!network)
        ask("Confirm Load Project", "Are you sure you want to reload the last default save ?",
            button("No", 0, key_escape, oglui::event()),
            button("Yes", 1, key_enter, oglui::event(0, item_load_default)));
      return;
    case item_load_default:
      load(default_project, network);
      return;
    case item_import_show_only:
      import_show_data_only_ = e.b_value;
      return;
    case item_save_default:
      if (views_ != nullptr) views_->write_workspace(0);
      save(default_project);
      return;
    case item_save_project:
    case item_save_dialog: {
      if (e.id == item_save_project && e.s_value.empty()) {
        // The toolkit's save dialog answers with item 130001012.
        if (!network) save_project_dialog();
        return;
      }
      // A dialog answer with b_value false was cancelled. A network event is not held to that
      // test, only to a path that is not empty.
      if (e.s_value.empty() || (e.id == item_save_dialog && !e.b_value && !network)) {
        e.id = anonymous_id;
        return;
      }
      if (views_ != nullptr) views_->write_workspace(0);
      // A path from the network is used as it came. A local one is made relative to the current
      // folder where possible and gets ".vrx" if it has none.
      std::string target = network ? e.s_value : relative_project_path(e.s_value);
      if (!network && target.find(".vrx") == std::string::npos) target += ".vrx";
      save(target);
      e.s_value = target;
      return;
    }
    case item_quit:
      if (!network)
        ask("Confirm Quit", "Are you sure you want to quit Varelo ?",
            button("Cancel", 0, key_escape, oglui::event()),
            button("Quit", 1, key_enter, oglui::event(0, quit_item)));
      return;
    case item_load_project:
    case item_open_dialog: {
      // A load passes through here twice. First the event brings the path with another i_value and
      // leads to the question below; the OK button then sends the same id with i_value 1 and the
      // path, and only that loads.
      if (e.i_value == 1) {
        // The answer of the import question.
        if (!import_show_data_only_)
          load(e.s_value, network);
        else if (!network)
          import_show_only(e.s_value);
        return;
      }
      // The menu item without a path opens the dialog, while with a path it skips the dialog and
      // goes on to the question.
      if (e.id == item_load_project && e.s_value.empty()) {
        // The toolkit's open dialog answers with item 130001011.
        if (!network) open_project_dialog();
        return;
      }
      if (e.s_value.empty() || (e.id == item_open_dialog && !e.b_value)) {
        e.id = anonymous_id;
        return;
      }
      if (network) return;
      const std::string target = relative_project_path(e.s_value);
      oglui::event accept(0, e.id);
      accept.s_value = target;
      accept.i_value = 1;
      accept.b_value = e.id == item_open_dialog;
      oglui::event cancel(0, e.id);
      cancel.i_value = 0;
      ask("Importing " + target, "Select components to import :", button("OK", 1, key_enter, accept),
          button("Cancel", 0, key_escape, cancel));
      return;
    }
    case item_save_incremental: {
      if (views_ != nullptr) views_->write_workspace(0);
      const std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      // tm_year counts from 1900 and tm_mon from 0, hence the two corrections. The name already
      // ends in ".vrx", which save cuts off again to form the base of its files.
      save(incremental_save_name(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                 local.tm_min, local.tm_sec) + ".vrx");
      return;
    }
    default:
      return;
  }
}

}  // namespace oxel
