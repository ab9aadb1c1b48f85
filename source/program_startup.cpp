#include "header/program_startup.h"

#include <iostream>

#include "header/application.h"
#include "header/command_line.h"
#include "header/console_control.h"
#include "header/program_folders.h"
#include "header/single_instance_check.h"
#include "oxel/assert.h"
#include "oxel/config_singleton.h"
#include "oxel/duration_log.h"
#include "oxel/gl/engine.h"
#include "oxel/gl/gl_window_manager.h"
#include "oxel/gl/tex_manager.h"
#include "oxel/log_manager.h"
#include "oxel/log_stream.h"
#include "oxel/product.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/system/win32/desktop.h"
#include "oxel/system/win32/event_log.h"
#include "oxel/system/win32/system_tools.h"
#include "platform/os/desktop.h"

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
  oxel::win32::set_desktop_color(0, 0, 0);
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

void restore_desktop(bool composition_was_on) {
  platform::os::remove_console_control_handler();
  const unsigned mm_result = platform::os::end_timer_resolution(timer_resolution_ms);
  OXEL_ASSERT(mm_result == (0));
  if (composition_was_on) oxel::win32::set_aero_enabled(true);
  platform::os::show_taskbar(true);
}

// The application from its construction to its end: the main window, the
// message loop until the window closes, and its destruction. Without a
// display, or asked for no user interface, there is nothing to run yet.
void run_application(const startup_settings& settings) {
  if (settings.start_hidden) {
    oxel::log_info.begin_message("")
        << "Started with -no_gui: the program has nothing to run without its windows yet and "
           "ends here"
        << oxel::log_end;
    return;
  }
  app = new application;
  app->init(settings.start_hidden, settings.subnet);
  if (app->get_window_count() == 0) {
    oxel::log_warning.begin_message("")
        << "No display is available for the main window: the program ends here" << oxel::log_end;
  } else {
    main_loop();
  }
  const oxel::duration_log timing("~application()");
  delete app;
  app = nullptr;
}

void destroy_services() {
  oxel::singleton<oxel::config_singleton>::destroy_instance();
  oxel::singleton<oxel::gl::gl_window_manager>::destroy_instance();
  oxel::singleton<oxel::gl::engine>::destroy_instance();
  oxel::singleton<oxel::gl::tex_manager>::destroy_instance();
  oxel::singleton<oxel::system::folder_registry>::destroy_instance();
  oxel::win32::system_tools::destroy_instance();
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
  if (settings.affinity_core && !apply_thread_affinity(*settings.affinity_core))
    oxel::log_warning.begin_message("")
        << "Main thread cannot be pinned to core " << *settings.affinity_core << oxel::log_end;

  if (!check_single_instance(settings, std::cerr)) {
    stop_log();
    return;
  }
  const bool composition_was_on = change_desktop(settings);

  run_application(settings);

  restore_desktop(composition_was_on);
  stop_log();
  destroy_services();
  std::cout << std::string(program_title) + " - quit - done\n" << std::flush;
}
