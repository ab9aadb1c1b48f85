#include "header/command_line.h"

#include <pthread.h>
#include <sched.h>

#include <charconv>

#include "oxel/socket/address.h"

namespace {

constexpr const char* program_title = "Varelo Drevan";
constexpr int affinity_cores = 32;

// A whole-text decimal integer; nothing for any other text.
std::optional<int> parse_integer(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::string usage_text() {
  return std::string(program_title) + " optional arguments usage : \n" +
         "-no_splash \t\t disable splash screen \n" +
         "-keep_taskbar \t\t do not hide taskbar upon startup \n" +
         "-keep_aero \t\t do not disable Win7 Aero upon startup \n" +
         "-no_gui \t\t start with user interface hidden \n" +
         "-si_no_check \t\t disable checking of single instance (more than one " + program_title +
         " process) \n" + "-si_silent \t\t do not display error message if another instance of " +
         program_title + " is running \n" +
         "-max_exception [int] \t maximum number of unhandled errors allowed before quitting \n" +
         "-thread_affinity [int] \t sets Main Thread affinity to a specific core (dangerous) \n" +
         "-subnet [x.x.x.x] \t sets the network interface that matches the subnet to use for core "
         "communications \n" +
         "-no_camera_library \t disables NP camera library \n" +
         "-help \t\t\t show this help and exit\n";
}

startup_settings parse_command_line(const std::vector<std::string>& arguments,
                                    std::ostream& console) {
  startup_settings settings;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // One write per line: the log's writer thread prints to the same console.
    console << "Arg " + std::to_string(i) + " =  " + argument + "\n";
    const bool has_value = i + 1 < arguments.size();
    if (argument == "-no_splash") {
      settings.show_splash = false;
    } else if (argument == "-keep_taskbar") {
      settings.hide_taskbar = false;
    } else if (argument == "-keep_aero") {
      settings.disable_composition = false;
    } else if (argument == "-no_gui") {
      settings.start_hidden = true;
    } else if (argument == "-si_no_check") {
      settings.check_single_instance = false;
    } else if (argument == "-si_silent") {
      settings.report_second_instance = false;
    } else if (argument == "-max_exception" && has_value) {
      const auto count = parse_integer(arguments[++i]);
      if (count && *count >= 0) settings.tolerated_exceptions = *count;
    } else if (argument == "-thread_affinity" && has_value) {
      const auto core = parse_integer(arguments[++i]);
      if (core && *core >= 0) settings.affinity_core = *core % affinity_cores;
    } else if (argument == "-no_camera_library") {
      settings.use_camera_library = false;
    } else if (argument == "-freerun_master") {
      // Not in the usage text, whose lines are fixed.
      settings.free_run_master = true;
    } else if (argument == "-computer_name" && has_value) {
      // Not in the usage text, whose lines are fixed. A name of letters,
      // digits, '-', '_' and '.' only (at most 63); another value is ignored.
      const std::string& name = arguments[++i];
      if (!name.empty() && name.size() <= 63 &&
          name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.") ==
              std::string::npos)
        settings.computer_name = name;
    } else if (argument == "-helper_port" && has_value) {
      // Not in the usage text either. A port from 1 to 65000 (the helpers
      // take the ports after it); another value is ignored.
      const auto port = parse_integer(arguments[++i]);
      if (port && *port >= 1 && *port <= 65000) settings.helper_port = *port;
    } else if (argument == "-subnet" && has_value) {
      settings.subnet = oxel::socket::text_to_address(arguments[++i]);
    } else if (argument == "-help") {
      settings.show_help = true;
      break;
    }
  }
  console.flush();
  return settings;
}

bool apply_thread_affinity(int core) {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  CPU_SET(core, &cores);
  return pthread_setaffinity_np(pthread_self(), sizeof cores, &cores) == 0;
}
