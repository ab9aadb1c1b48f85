#pragma once

// What the program may do when its console asks it to stop: an interrupt
// (SIGINT, Ctrl+C), the console going away (SIGHUP) or a request to end
// (SIGTERM, as sent at log-off or shutdown).
namespace platform::os {

enum class console_event { interrupt, hang_up, terminate };

// True when the event was handled and the program goes on; false hands it to
// the system's default handling, which ends the process.
using console_handler = bool (*)(console_event event);

// Installs (or replaces) the handler. It runs on a thread of its own, never
// inside a signal handler, so it may log and lock. False when the signals
// cannot be caught.
bool install_console_control_handler(console_handler handler);

// Restores the signal handling found at installation and stops the handler's thread.
void remove_console_control_handler();

}  // namespace platform::os
