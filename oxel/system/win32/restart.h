#pragma once

#include <string>

namespace oxel::win32 {

// Starts the restart launcher (empty: "start_process" beside the program),
// which starts this program again with the same command line after a pause of
// about four seconds, and ends this process at once with exit code 0.
[[noreturn]] void restart_program(const std::string& launcher);

// Installs the hooks of a crashed thread (oxel/threading/thread.h): an unknown
// exception is also written to the system's event log, and when the
// configuration asks for it the program restarts through the launcher (logs
// "Rebooting software to recover ... ", stops the log, restart_program("")).
// The program installs them at start.
void install_thread_crash_hooks();

}  // namespace oxel::win32
