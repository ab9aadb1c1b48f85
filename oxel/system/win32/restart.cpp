#include "oxel/system/win32/restart.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/system/win32/event_log.h"
#include "oxel/system/win32/file_facts.h"
#include "oxel/system/win32/file_operations.h"
#include "oxel/system/win32/program_folders.h"
#include "oxel/system/win32/restart_internal.h"
#include "oxel/threading/thread.h"
#include "platform/os/desktop.h"
#include "platform/os/process.h"

namespace oxel::win32 {

namespace {

void restart_through_launcher() {
  log_manager* log = singleton<log_manager>::get_instance();
  log->add_message("Rebooting software to recover ... ", ERROR, "thread");
  log->stop();
  // The launcher lives in the bin32 folder once the program registered it.
  const std::string& bin32 = singleton<system::folder_registry>::get_instance()->get_folder(1);
  restart_program(bin32.empty() ? "" : bin32 + detail::default_launcher_name);
}

void write_crash_to_event_log(const std::string& product, const std::string& text) {
  write_to_event_log(product, text, -1);
}

}  // namespace

namespace detail {

launch_plan plan_restart(const std::string& launcher, const std::string& executable_directory,
                         const std::string& executable_path,
                         const std::vector<std::string>& command_line) {
  launch_plan plan;
  plan.launcher = launcher.empty() ? executable_directory + "/" + default_launcher_name : launcher;
  std::replace(plan.launcher.begin(), plan.launcher.end(), '\\', '/');
  plan.arguments.push_back(plan.launcher);
  plan.arguments.push_back(executable_path.empty() && !command_line.empty() ? command_line[0]
                                                                            : executable_path);
  if (!command_line.empty())
    plan.arguments.insert(plan.arguments.end(), command_line.begin() + 1, command_line.end());
  return plan;
}

}  // namespace detail

void restart_program(const std::string& launcher) {
  const detail::launch_plan plan =
      detail::plan_restart(launcher, get_executable_directory(), get_executable_path(),
                           platform::os::get_own_command_line());
  // Said on the console: the log is not written again before the process ends.
  if (::access(plan.launcher.c_str(), X_OK) != 0 ||
      !platform::os::spawn_detached(plan.launcher, plan.arguments, detail::restart_delay_ms))
    std::fprintf(stderr,
                 "Restart launcher %s cannot be started: the program ends without restart\n",
                 plan.launcher.c_str());
  platform::os::show_taskbar(true);
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(0);
}

void install_thread_crash_hooks() {
  threading::set_thread_crash_restart_handler(&restart_through_launcher);
  threading::set_thread_crash_report_handler(&write_crash_to_event_log);
}

}  // namespace oxel::win32
