/*
 * Keeps one process-wide runner behind a mutex and hands each dialog request to a copy of it.
 */
#include "oxel/show/show_file_dialog.h"

#include <mutex>
#include <utility>

#include "oxel/log_stream.h"
#include "oxel/system/win32/program_folders.h"

namespace oxel::show {
namespace {

std::mutex runner_mutex;
show_file_dialog_runner& installed_runner() {
  static show_file_dialog_runner runner;
  return runner;
}

}  // namespace

std::string config_start_folder() { return win32::get_current_directory() + "/config"; }

void set_show_file_dialog_runner(show_file_dialog_runner runner) {
  std::lock_guard lock(runner_mutex);
  installed_runner() = std::move(runner);
}

void run_show_file_dialog(const show_file_dialog& dialog) {
  show_file_dialog_runner runner;
  {
    // The copy lets the lock end before the call, so a runner that installs another runner does
    // not deadlock on the non-recursive mutex.
    std::lock_guard lock(runner_mutex);
    runner = installed_runner();
  }
  if (!runner) {
    log_warning.begin_message("") << "No file dialog to open for \"" << dialog.title << "\"" << log_end;
    return;
  }
  runner(dialog);
}

}  // namespace oxel::show
