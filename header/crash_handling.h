#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The program's last line of defence: a fault filter that writes a short
// report, a count of the unhandled exceptions the main loop tolerates, and the
// two ways out once the tolerance is used up: a restart through the launcher
// in the bin32 folder, or the end of the process.

// A fault as the reports describe it: the code of the code table, its flags
// (1: the program cannot go on after it) and two parameters (for an access
// violation: 1 when writing, and the address).
struct exception_record {
  std::uint32_t code = 0;
  std::uint32_t flags = 0;
  std::uint64_t parameters[2] = {0, 0};
};

inline constexpr std::uint32_t exception_noncontinuable = 1;
inline constexpr std::uint32_t code_access_violation = 0xC0000005;
// The exit code of a process ended by the crash handling: a supervisor must
// not take it for a normal end.
inline constexpr int crash_exit_code = 70;

// The text of a fault's code; a formatted text is printed into `buffer`
// (bounded, always terminated), a fixed one is returned as it stands. A null
// record reads as the unknown code 0.
const char* exception_code_text(const exception_record* record, char* buffer,
                                std::size_t buffer_size);

// The fault a signal stands for. `write_access` tells, for a memory fault,
// whether the faulting access was a write (the page-fault error code).
exception_record exception_from_signal(int signal_number, int signal_code, const void* address,
                                       bool write_access);

// Sets the tolerated number of counted reports (0 and up; others are ignored).
void set_tolerated_exceptions(int count);
int get_tolerated_exceptions();
int get_exception_count();

// Hands over the configuration's restart switch; the first call, and every
// call that changes it, (re)installs the fault filter.
void set_restart_on_crash(bool restart);
bool is_crash_filter_installed();

// Counts, logs and decides; returns only while the tolerance is not used up
// or when a restart was refused (a restart already ran).
void report_unhandled_exception(const std::string& text, bool counted);

// Restarts the program through the launcher, at most once per process.
void restart_after_crash();
// Ends the process with crash_exit_code, the taskbar shown again.
[[noreturn]] void quit_after_crash();

// Name of the report file for a UTC time: "tavix_report_<product>_<y>_<m>_<d>_<h>_<min>_<s>.txt".
std::string crash_report_name(int year, int month, int day, int hour, int minute, int second);

namespace crash_handling_detail {

// What a report decides.
enum class crash_decision { go_on, restart, quit };
crash_decision decide(int count, int tolerated, bool counted, bool restart_switch);

// Test seams: what the restart and the quit do (by default the launcher and
// the end of the process), and the state back to a fresh start.
void set_restart_action(std::function<void(const std::string& launcher)> action);
void set_quit_action(std::function<void()> action);
void reset_for_tests();
// Where the fault filter writes its reports (by default the logs folder, read
// when the filter is installed).
void set_report_folder(const std::string& folder);

}  // namespace crash_handling_detail
