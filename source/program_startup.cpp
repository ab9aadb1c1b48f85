#include "header/program_startup.h"

#include <cstdlib>
#include <iostream>

#include "header/application.h"
#include "header/command_line.h"
#include "header/console_control.h"
#include "header/crash_handling.h"
#include "header/display_layout.h"
#include "header/file_dialog_folders.h"
#include "header/frame_count_seam.h"
#include "header/item_tree_seam.h"
#include "header/keyboard_focus_seam.h"
#include "header/time_readout_seam.h"
#include "header/program_folders.h"
#include "header/project_change.h"
#include "header/single_instance_check.h"
#include "header/splash_window.h"
#include "oxel/assert.h"
#include "oxel/audio/asio_driver_manager.h"
#include "oxel/audio/audio_analysis_interface.h"
#include "oxel/audio/audio_device_manager.h"
#include "oxel/calibration/warp_homography.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/config_singleton.h"
#include "oxel/device/optitrack.h"
#include "oxel/duration_log.h"
#include "oxel/gl/engine.h"
#include "oxel/gl/gl_window_manager.h"
#include "oxel/gl/nvapi_wrapper.h"
#include "oxel/gl/scissor_state.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/graph_module_plugins.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "platform/camera_library/camera_library.h"
#include "oxel/io/artnet.h"
#include "oxel/io/dx_input.h"
#include "oxel/io/light_sensor_config.h"
#include "oxel/io/matrix_switcher/matrix_switcher_device_manager.h"
#include "oxel/io/midi_interface.h"
#include "oxel/io/network_switch/network_switch_interface.h"
#include "oxel/io/projector/projector_device_manager.h"
#include "oxel/log_manager.h"
#include "oxel/log_stream.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/monitoring/profiler_repository.h"
#include "oxel/notification_center.h"
#include "oxel/mapping/keyboard_mapping_source.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/show/clock/time_engine.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/product.h"
#include "oxel/sg/device_model_library.h"
#include "oxel/sg/stage_automation_plugins.h"
#include "oxel/shadow/shadow_manager.h"
#include "oxel/singleton.h"
#include "oxel/socket/network_adapter_manager.h"
#include "oxel/media/media_32_bits_task_manager.h"
#include "oxel/media/media_task_executor.h"
#include "oxel/system/folder_registry.h"
#include "platform/os/machine.h"
#include "oxel/system/win32/desktop.h"
#include "oxel/system/win32/event_log.h"
#include "oxel/system/win32/restart.h"
#include "oxel/system/win32/system_tools.h"
#include "oxel/io/kalvex/ostrel_io_module.h"
#include "oxel/io/kalvex/ostrel_manager.h"
#include "oxel/undo_manager.h"
#include "oxel/video/wmf_startup.h"
#include "platform/os/desktop.h"
#include "platform/window/window.h"

namespace {

constexpr const char* program_title = "Varelo Drevan";
constexpr int event_information = -1;
constexpr unsigned timer_resolution_ms = 1;

void log_start_message() {
  const std::string text = std::string(oxel::product_name) + " " + oxel::product_version;
  oxel::singleton<oxel::log_manager>::get_instance()->add_message(text + " is starting", oxel::INFO,
                                                                  "");
  oxel::win32::write_to_event_log(oxel::product_name, text + " is starting", event_information);
}

void log_folder_problems(const folder_resolution& folders) {
  for (const std::string& problem : folders.registry_problems)
    oxel::log_warning.begin_message("registry") << problem << oxel::log_end;
  for (const std::string& problem : folders.folder_problems)
    oxel::log_warning.begin_message("") << problem << oxel::log_end;
}

// The log is written to the end; the services it reads stay alive.
void stop_log() { oxel::singleton<oxel::log_manager>::get_instance()->stop(); }

// Desktop changes of a show machine: background, taskbar, console handling,
// composition and timer resolution. Returns whether composition was on.
bool change_desktop(const startup_settings& settings) {
  if (settings.hide_taskbar) platform::os::show_taskbar(false);
  platform::os::install_console_control_handler(console_control_handler);

  const bool composition_was_on = oxel::win32::is_aero_enabled();
  // Console lines are written whole: the log's writer thread prints there too.
  std::cout << std::string("Aero state was : ") + (composition_was_on ? "1" : "0") + "\n"
            << std::flush;
  if (composition_was_on && settings.disable_composition) oxel::win32::set_aero_enabled(false);

  const unsigned mm_result = platform::os::begin_timer_resolution(timer_resolution_ms);
  OXEL_ASSERT(mm_result == (0));
  return composition_was_on;
}

// Console lines are written whole: the log's writer thread prints there too.
void say(const std::string& line) { std::cout << line + "\n" << std::flush; }

// Destroys a process-wide service; a service built on first use is built by
// the accessor first, as its own teardown expects.
template <typename T>
void destroy() {
  oxel::singleton<T>::destroy_instance();
}
template <typename T>
void destroy_after_accessor(const std::string& line) {
  say(line);
  oxel::singleton<T>::get_instance();
  oxel::singleton<T>::destroy_instance();
}

void show_splash() {
  auto* registry = oxel::singleton<oxel::system::folder_registry>::get_instance();
  splash_window* splash = splash_window::get_instance();
  splash->set_text_color(255, 255, 255, 1.0);
  splash->set_opacity(0.0f);
  splash->set_font_file(registry->get_folder(folder_fonts) + "DejaVuSans-Bold.ttf");
  splash->load_bitmap(registry->get_folder(folder_skin) + "splash.png");
  splash->show();
  splash->set_version_text(oxel::product_version);
  splash->set_version_position(259, 200);
  oxel::log_info.begin_message("") << "Start-up: Initializing..." << oxel::log_end;
  splash->set_status_text("Initializing...");
  splash->fade_to(300, 1.0f);
}

// Test seams of the running program: a fault in every frame, and the
// configuration's restart switch, both from the environment.
void apply_test_seams(application& application) {
  if (const char* fault = std::getenv("VARELO_TEST_STEP_FAULT"); fault != nullptr && *fault) {
    const std::string text = fault;
    application.get_model().set_timer_update_hook([text] { throw std::runtime_error(text); });
  }
  if (const char* restart = std::getenv("VARELO_TEST_RESTART_ON_CRASH");
      restart != nullptr && std::string(restart) == "1")
    oxel::singleton<oxel::config_singleton>::get_instance()->set_restart_on_thread_crash(true);
  install_project_change_test_seam(application.get_model());
  install_item_tree_test_seam();
  install_frame_count_test_seam();
  install_keyboard_focus_test_seam();
  install_time_readout_test_seam(application.get_model());
}

// The tracking cameras: the simulated cameras' script, the library switched
// on (unless the command line keeps it off) and one input device per camera.
void start_tracking_cameras(const startup_settings& settings) {
  std::string error;
  if (!platform::camera_library::load_script_from_environment(&error))
    oxel::log_warning.begin_message("") << "Simulated cameras not loaded: " << error << oxel::log_end;
  oxel::input_device::optitrack_input_device::set_camera_library_enabled(settings.use_camera_library);
  if (!settings.use_camera_library) return;
  oxel::singleton<oxel::device::optitrack>::get_instance()->set_library_enabled(true);
  oxel::input_device::input_device_manager::instance().add_tracking_cameras();
  // The simulated cameras' frames come at their rates from here on.
  platform::camera_library::manager::run_frame_clock(true);
}

// The application from its construction to the end of its message loop.
void run_application(const startup_settings& settings) {
  app = new application;
  apply_test_seams(*app);
  install_file_dialog_folder_store();
  app->init(settings.start_hidden, settings.subnet);
  if (settings.free_run_master)
    oxel::singleton<oxel::show::show_interface>::get_instance()->get_show_data().master_clock.set_master(true);

  say("Singleton - light_sensor_config - initialization");
  oxel::singleton<oxel::io::light_sensor_config>::get_instance()->init_api();
  start_tracking_cameras(settings);

  if (app->get_window_count() == 0) {
    // Why the display could not be opened, when that is why.
    const std::string reason = platform::window::init_video() ? "" : " (" + platform::window::last_error() + ")";
    oxel::log_warning.begin_message("")
        << "No display is available for the main window" << reason << ": the program ends here" << oxel::log_end;
  } else {
    main_loop();
  }
}

// The process-wide services, strictly in this order.
void tear_down(bool composition_was_on) {
  say("Singleton - color_correction_interface - release cuda resources");
  if (oxel::singleton<oxel::color_correction_interface>::exists())
    oxel::singleton<oxel::color_correction_interface>::get_instance()->release_histogram_resources();
  {
    const oxel::duration_log timing("~application()");
    delete app;
    app = nullptr;
  }
  say("Singleton - color_correction_interface - destruction");
  destroy<oxel::color_correction_interface>();
  destroy_after_accessor<oxel::calibration::structured_light_auto_calibration>(
      "Singleton - SLAC - destruction");
  say("Singleton - optitrack manager - unregister listener");
  oxel::singleton<oxel::device::optitrack>::get_instance()->unregister_listener();
  destroy_after_accessor<oxel::input_device::input_device_manager>(
      "Singleton - input_device_manager - destruction");
  destroy_after_accessor<audio_analysis_interface>(
      "Singleton - audio_analysis_interface - destruction");
  destroy_after_accessor<oxel::audio::audio_device_manager>(
      "Singleton - audio_device_manager - destruction");
  destroy_after_accessor<asio_driver_manager>("Singleton - asio_driver_manager - destruction");
  destroy_after_accessor<oxel::io::artnet>("Singleton - artnet - destruction");
  destroy_after_accessor<oxel::io::midi_interface>("Singleton - midi_interface - destruction");
  destroy_after_accessor<oxel::io::matrix_switcher::matrix_switcher_device_manager>(
      "Singleton - matrix_switcher_device_manager - destruction");
  destroy_after_accessor<oxel::io::projector::projector_device_manager>(
      "Singleton - projector_device_manager - destruction");
  destroy_after_accessor<oxel::io::light_sensor_config>("Singleton - light_sensor_config - destruction");
  say("Singleton - mappable_io_module_manager - destruction");
  destroy<keyboard_mapping_source>();
  destroy<oxel::mapping::mapping_manager>();
  destroy<oxel::shadow::shadow_manager>();
  say("Releasing Automation Plugins");
  oxel::sg::unload_automation_plugins();
  oxel::singleton<oxel::graph::graph_module_plugins>::get_instance()->release();

  // The log is written to its end; the services it reads stay alive.
  stop_log();
  const unsigned mm_result = platform::os::end_timer_resolution(timer_resolution_ms);
  OXEL_ASSERT(mm_result == (0));
  if (composition_was_on) oxel::win32::set_aero_enabled(true);

  destroy<oxel::device::optitrack>();
  destroy<oxel::video::wmf_startup>();
  destroy<oxel::media::fx::light_fx_factory>();
  destroy<oxel::cue_interface>();
  destroy<oxel::socket::network_adapter_manager>();
  destroy<oxel::undo_manager>();
  destroy<oxel::config_singleton>();
  destroy<oxel::io::network_switch_interface>();
  destroy<oxel::io::kalvex::ostrel_io_module>();
  // The toolkit, the fonts, the texture manager and the grid texture went
  // with the application, while their GL context was current.
  destroy<oxel::gl::nvapi_wrapper>();
  destroy<oxel::graph::graph_manager>();
  destroy<oxel::graph::graph_module_plugins>();
  destroy<asio_sample_buffer_store>();
  destroy<oxel::notification_center>();
  destroy<oxel::monitoring::profiler_repository>();
  destroy<oxel::sg::device_model_library>();
  destroy<oxel::sg::stage_automation_plugins>();
  destroy<oxel::gl::scissor_state>();
  destroy<oxel::gl::gl_window_manager>();
  destroy<oxel::gl::engine>();
  destroy<display_layout>();
  destroy<oxel::system::folder_registry>();
  destroy<oxel::io::dx_input>();
  oxel::win32::system_tools::destroy_instance();
  destroy<oxel::io::kalvex::ostrel_manager>();

  platform::os::remove_console_control_handler();
  platform::os::show_taskbar(true);
  say(std::string(program_title) + " - quit - done");
}

}  // namespace

void win_main(const std::vector<std::string>& arguments) {
  oxel::win32::install_thread_crash_hooks();
  const folder_resolution folders = resolve_folders();
  log_start_message();
  log_folder_problems(folders);

  const startup_settings settings = parse_command_line(arguments, std::cout);
  if (settings.show_help) {
    std::cout << usage_text() + "\n" << std::flush;
    stop_log();
    return;
  }
  if (!settings.computer_name.empty()) {
    platform::os::set_host_name(settings.computer_name);
    oxel::log_info.begin_message("") << "This server goes by the computer name " << settings.computer_name
                                     << oxel::log_end;
  }
  if (settings.helper_port) oxel::media::media_32_bits_task_manager::set_next_port(*settings.helper_port);
  // The import lanes of this program take the cluster's transfer ports. A
  // test run that starts many copies side by side on one machine sets
  // "VARELO_TEST_TRANSFER_BASE_PORT" (0: any free port), so that they do not
  // contend for the same three.
  oxel::media::media_import_task_executor::transfer_base_port =
      oxel::media::media_import_task_executor::default_transfer_base_port;
  if (const char* text = std::getenv("VARELO_TEST_TRANSFER_BASE_PORT"); text != nullptr && *text != '\0') {
    const long port = std::strtol(text, nullptr, 10);
    if (port >= 0 && port <= 65533) oxel::media::media_import_task_executor::transfer_base_port = static_cast<int>(port);
  }
  // The show clocks sync on "VARELO_TEST_SYNC_PORT" from the first clock on
  // (0: any free port): copies of a test run side by side on the default
  // port hear one another and warn of two masters.
  if (const char* text = std::getenv("VARELO_TEST_SYNC_PORT"); text != nullptr && *text != '\0') {
    const long port = std::strtol(text, nullptr, 10);
    if (port >= 0 && port <= 65535) oxel::show::time_engine::set_default_sync_port(static_cast<int>(port));
  }
  // The Art-Net nodes bind and send on "VARELO_TEST_ARTNET_PORT" instead of
  // 6454: copies of a test run side by side on the protocol's port would take
  // each other's DMX.
  if (const char* text = std::getenv("VARELO_TEST_ARTNET_PORT"); text != nullptr && *text != '\0') {
    const long port = std::strtol(text, nullptr, 10);
    if (port >= 1 && port <= 65535) oxel::io::artnet::set_nodes_port(static_cast<int>(port));
  }
  if (settings.tolerated_exceptions) set_tolerated_exceptions(*settings.tolerated_exceptions);
  if (settings.affinity_core && !apply_thread_affinity(*settings.affinity_core))
    oxel::log_warning.begin_message("")
        << "Main thread cannot be pinned to core " << *settings.affinity_core << oxel::log_end;

  if (!check_single_instance(settings, std::cerr)) {
    stop_log();
    return;
  }
  oxel::win32::set_desktop_color(0, 0, 0);
  oxel::calibration::install_warp_homography();
  if (settings.show_splash) show_splash();
  const bool composition_was_on = change_desktop(settings);

  run_application(settings);
  tear_down(composition_was_on);
}
