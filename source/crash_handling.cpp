#include "header/crash_handling.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ucontext.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "header/program_folders.h"
#include "oxel/log_manager.h"
#include "oxel/log_stream.h"
#include "oxel/product.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/system/win32/event_log.h"
#include "oxel/system/win32/restart.h"
#include "oxel/system/win32/restart_internal.h"
#include "oxel/system/win32/program_folders.h"
#include "platform/os/desktop.h"
#include "platform/os/process.h"

extern char** environ;

namespace {

using crash_handling_detail::crash_decision;

constexpr const char* apology =
    "We are very sorry but Varelo just had an error that it could not recover from.\n"
    "Please submit a bug report if possible so we can fix this issue in future releases.";
constexpr const char* launcher_name = "start_process";
constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Windows' code for a program that aborted itself.
constexpr std::uint32_t code_fatal_app_exit = 0x40000015;

struct crash_state {
  int exception_count = 0;
  int tolerated = 0;
  bool restart_switch = false;
  bool restart_allowed = true;
  bool switch_applied = false;  // a first set_restart_on_crash has run
  bool applied_switch = false;
  bool filter_installed = false;
};

crash_state state;
std::recursive_mutex crash_lock;
std::function<void(const std::string&)> restart_action;
std::function<void()> quit_action;

// Prepared while installing the filter: a fault handler may only write,
// fork, execute and end.
struct prepared_paths {
  std::string report_folder;
  std::string launcher;
  std::vector<std::string> arguments;
  std::vector<char*> argv;
};
prepared_paths prepared;
bool report_folder_forced = false;
std::atomic<long> filter_owner{0};
alignas(16) char alternate_stack[1 << 16];

std::string launcher_path() {
  return oxel::singleton<oxel::system::folder_registry>::get_instance()->get_folder(folder_bin32) +
         launcher_name;
}

std::string product_and_version() {
  return std::string(oxel::product_name) + " " + oxel::product_version;
}

// --- pieces a fault handler may call -----------------------------------------

void put(int fd, const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(fd, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

// Unsigned decimal or lower-case hexadecimal into `out` (at least 24 bytes).
void format_unsigned(std::uint64_t value, unsigned base, char* out) {
  char digits[24];
  int n = 0;
  do {
    const unsigned digit = static_cast<unsigned>(value % base);
    digits[n++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
    value /= base;
  } while (value != 0);
  for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  out[n] = '\0';
}

void append(char* target, std::size_t size, const char* text) {
  const std::size_t used = std::strlen(target);
  if (used + 1 >= size) return;
  std::size_t i = 0;
  for (; text[i] != '\0' && used + i + 1 < size; ++i) target[used + i] = text[i];
  target[used + i] = '\0';
}

// A 32-bit value as eight upper-case hexadecimal digits, zeros in front.
void append_hex8(char* target, std::size_t size, std::uint32_t value) {
  char padded[9];
  for (int i = 7; i >= 0; --i) {
    const unsigned digit = value & 0xFu;
    padded[i] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
    value >>= 4;
  }
  padded[8] = '\0';
  append(target, size, padded);
}

// Civil date of a count of days since 1970-01-01 (proleptic Gregorian).
void civil_from_days(long days, int& year, int& month, int& day) {
  days += 719468;
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const long doe = days - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

void report_name_into(char* out, std::size_t size) {
  const time_t now = ::time(nullptr);
  long days = static_cast<long>(now / 86400);
  long seconds = static_cast<long>(now % 86400);
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  int year = 0, month = 0, day = 0;
  civil_from_days(days, year, month, day);
  const long fields[] = {year, month, day, seconds / 3600, seconds / 60 % 60, seconds % 60};
  out[0] = '\0';
  append(out, size, "tavix_report_");
  append(out, size, oxel::product_name);
  append(out, size, " ");
  append(out, size, oxel::product_version);
  for (long field : fields) {
    char number[24];
    format_unsigned(static_cast<std::uint64_t>(field), 10, number);
    append(out, size, "_");
    append(out, size, number);
  }
  append(out, size, ".txt");
}

void restore_default_signals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signal_number : fault_signals) ::sigaction(signal_number, &action, nullptr);
}

// Starts the launcher after its pause in a child of its own, then ends this
// process; only calls a fault handler may make.
[[noreturn]] void restart_from_fault(int report_fd) {
  put(report_fd, "Now Restarting\n");
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    const timespec pause{static_cast<time_t>(oxel::win32::detail::restart_delay_ms / 1000), 0};
    ::nanosleep(&pause, nullptr);
    ::execve(prepared.launcher.c_str(), prepared.argv.data(), environ);
    ::_exit(127);
  }
  ::_exit(0);
}

void fault_filter(int signal_number, siginfo_t* info, void* context) {
  // One fault report at a time; the same thread may come back (a fault in the
  // report itself) and then ends at once.
  const long self = static_cast<long>(::getpid()) ^ static_cast<long>(::gettid());
  long expected = 0;
  while (!filter_owner.compare_exchange_weak(expected, self)) {
    if (expected == self) ::_exit(crash_exit_code);
    expected = 0;
    const timespec wait{0, 1000000};
    ::nanosleep(&wait, nullptr);
  }

  bool write_access = false;
#if defined(__x86_64__)
  if (context != nullptr && signal_number == SIGSEGV) {
    const auto* uc = static_cast<const ucontext_t*>(context);
    write_access = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;  // page-fault error code, W bit
  }
#else
  (void)context;
#endif
  const exception_record record =
      exception_from_signal(signal_number, info != nullptr ? info->si_code : 0,
                            info != nullptr ? info->si_addr : nullptr, write_access);
  char code_text[512];
  const char* text = exception_code_text(&record, code_text, sizeof code_text);
  char code[24];
  format_unsigned(record.code, 16, code);

  char path[1024];
  path[0] = '\0';
  append(path, sizeof path, prepared.report_folder.c_str());
  char name[256];
  report_name_into(name, sizeof name);
  append(path, sizeof path, name);
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  for (int out : {fd, static_cast<int>(STDERR_FILENO)}) {
    if (out < 0) continue;
    put(out, "\nException : ");
    put(out, text);
    put(out, "\nException Code : 0x");
    put(out, code);
    put(out, "\n");
  }
  if (fd >= 0) {
    put(fd, "Backtrace :\n");
    void* frames[64];
    const int depth = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, depth, fd);
  }

  const bool counted = record.flags != exception_noncontinuable;
  ++state.exception_count;
  const crash_decision decision = crash_handling_detail::decide(
      state.exception_count, state.tolerated, counted, state.restart_switch);
  if (decision == crash_decision::go_on) {
    char left[24];
    format_unsigned(static_cast<std::uint64_t>(state.tolerated - state.exception_count), 10, left);
    put(fd, "Exception left before quit : ");
    put(fd, left);
    put(fd, "\n");
  } else {
    put(fd, "unhandled exception during timer_update() \n");
    put(fd, apology);
    put(fd, "\n");
    if (decision == crash_decision::restart && state.restart_allowed &&
        !prepared.argv.empty()) {
      state.restart_allowed = false;
      restore_default_signals();
      restart_from_fault(fd);
    }
    if (decision == crash_decision::quit) {
      put(fd, "Now Exiting\n");
      ::_exit(crash_exit_code);
    }
  }
  if (fd >= 0) ::close(fd);
  // Tolerated, or a restart that already ran: the process ends through the
  // system, by the same signal.
  restore_default_signals();
  filter_owner.store(0);
  ::raise(signal_number);
}

void install_filter() {
  if (!report_folder_forced)
    prepared.report_folder =
        oxel::singleton<oxel::system::folder_registry>::get_instance()->get_folder(folder_logs);
  if (!prepared.report_folder.empty() && prepared.report_folder.back() != '/')
    prepared.report_folder += '/';
  const oxel::win32::detail::launch_plan plan = oxel::win32::detail::plan_restart(
      launcher_path(), oxel::win32::get_executable_directory(),
      oxel::win32::get_executable_path(), platform::os::get_own_command_line());
  prepared.launcher = plan.launcher;
  prepared.arguments = plan.arguments;
  prepared.argv.clear();
  for (std::string& argument : prepared.arguments) prepared.argv.push_back(argument.data());
  prepared.argv.push_back(nullptr);

  // The first backtrace loads its unwinder; done here, not in a fault.
  void* warm[1];
  ::backtrace(warm, 1);

  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  ::sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = fault_filter;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal_number : fault_signals) ::sigaction(signal_number, &action, nullptr);
  state.filter_installed = true;
}

void stop_log() {
  if (oxel::singleton<oxel::log_manager>::exists())
    oxel::singleton<oxel::log_manager>::get_instance()->stop();
}

void default_restart(const std::string& launcher) {
  stop_log();
  oxel::win32::restart_program(launcher);
}

[[noreturn]] void default_quit() {
  stop_log();
  platform::os::show_taskbar(true);
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(crash_exit_code);
}

}  // namespace

const char* exception_code_text(const exception_record* record, char* buffer,
                                std::size_t buffer_size) {
  const std::uint32_t code = record != nullptr ? record->code : 0;
  switch (code) {
    case 0x80000001: return "Guard page";
    case 0x80000002: return "Datatype misalignment";
    case 0x80000003: return "Breakpoint";
    case 0x80000004: return "Single step";
    case 0xC0000005: {
      // Written by hand: a fault handler calls this.
      if (buffer == nullptr || buffer_size == 0) return "Access violation";
      buffer[0] = '\0';
      append(buffer, buffer_size, "Access violation ");
      append(buffer, buffer_size, record->parameters[0] != 0 ? "writing" : "reading");
      append(buffer, buffer_size, " 0x");
      append_hex8(buffer, buffer_size, static_cast<std::uint32_t>(record->parameters[1] & 0xFFFFFFFFu));
      return buffer;
    }
    case 0xC0000006: return "In page error";
    case 0xC0000008: return "Invalid handle";
    case 0xC000001D: return "Illegal instruction";
    case 0xC0000025: return "Noncontinuable exception";
    case 0xC0000026: return "Invalid disposition";
    case 0xC000008C: return "Array bounds exceeded";
    case 0xC000008D: return "FPU denormal operand";
    case 0xC000008E: return "FPU divide by zero";
    case 0xC000008F: return "FPU inexact result";
    case 0xC0000090: return "FPU invalid operation";
    case 0xC0000091: return "FPU overflow";
    case 0xC0000092: return "FPU stack check";
    case 0xC0000093: return "FPU underflow";
    case 0xC0000094: return "Integer divide by zero";
    case 0xC0000095: return "Integer overflow";
    case 0xC0000096: return "Privileged instruction";
    case 0xC00000FD: return "Stack overflow";
    default: break;
  }
  if (buffer == nullptr || buffer_size == 0) return "Unknown";
  buffer[0] = '\0';
  append(buffer, buffer_size, "Unknown (0x");
  append_hex8(buffer, buffer_size, code);
  append(buffer, buffer_size, ")");
  return buffer;
}

exception_record exception_from_signal(int signal_number, int signal_code, const void* address,
                                       bool write_access) {
  exception_record record;
  switch (signal_number) {
    case SIGSEGV:
      record.code = code_access_violation;
      record.parameters[0] = write_access ? 1 : 0;
      record.parameters[1] = reinterpret_cast<std::uintptr_t>(address);
      break;
    case SIGBUS:
      record.code = signal_code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
      break;
    case SIGFPE:
      switch (signal_code) {
        case FPE_INTDIV: record.code = 0xC0000094; break;
        case FPE_INTOVF: record.code = 0xC0000095; break;
        case FPE_FLTDIV: record.code = 0xC000008E; break;
        case FPE_FLTOVF: record.code = 0xC0000091; break;
        case FPE_FLTUND: record.code = 0xC0000093; break;
        case FPE_FLTRES: record.code = 0xC000008F; break;
        case FPE_FLTSUB: record.code = 0xC000008C; break;
        default: record.code = 0xC0000090; break;
      }
      break;
    case SIGILL:
      record.code = signal_code == ILL_PRVOPC || signal_code == ILL_PRVREG ? 0xC0000096
                                                                          : 0xC000001D;
      break;
    case SIGABRT:
      // An aborting program cannot go on.
      record.code = code_fatal_app_exit;
      record.flags = exception_noncontinuable;
      break;
    default: break;
  }
  return record;
}

void set_tolerated_exceptions(int count) {
  if (count >= 0) state.tolerated = count;
}
int get_tolerated_exceptions() { return state.tolerated; }
int get_exception_count() { return state.exception_count; }

void set_restart_on_crash(bool restart) {
  if (state.switch_applied && restart == state.applied_switch) return;
  state.switch_applied = true;
  state.applied_switch = restart;
  state.restart_switch = restart;
  install_filter();
}

bool is_crash_filter_installed() { return state.filter_installed; }

void report_unhandled_exception(const std::string& text, bool counted) {
  oxel::log_error.begin_message("") << text << oxel::log_end;
  ++state.exception_count;
  const crash_decision decision = crash_handling_detail::decide(
      state.exception_count, state.tolerated, counted, state.restart_switch);
  if (decision == crash_decision::go_on) {
    oxel::log_error.begin_message("")
        << "Exception left before quit : " << (state.tolerated - state.exception_count)
        << oxel::log_end;
    return;
  }
  oxel::log_error.begin_message("") << "unhandled exception during timer_update() "
                                    << oxel::log_end;
  oxel::win32::write_to_event_log("Varelo",
                                  product_and_version() + " had an unhandled exception, exiting...",
                                  -1);
  if (decision == crash_decision::restart) {
    oxel::log_error.begin_message("") << "Now Restarting" << oxel::log_end;
    restart_after_crash();
  } else {
    oxel::log_error.begin_message("") << "Now Exiting" << oxel::log_end;
    quit_after_crash();
  }
}

void restart_after_crash() {
  if (!state.restart_allowed) return;
  restore_default_signals();
  state.filter_installed = false;
  state.restart_allowed = false;
  oxel::log_error.begin_message("") << apology << oxel::log_end;
  const std::string launcher = launcher_path();
  if (restart_action) {
    restart_action(launcher);
  } else {
    default_restart(launcher);
  }
}

void quit_after_crash() {
  const std::lock_guard lock(crash_lock);
  oxel::log_error.begin_message("") << apology << oxel::log_end;
  if (quit_action) quit_action();
  default_quit();
}

std::string crash_report_name(int year, int month, int day, int hour, int minute, int second) {
  return "tavix_report_" + product_and_version() + "_" + std::to_string(year) + "_" +
         std::to_string(month) + "_" + std::to_string(day) + "_" + std::to_string(hour) + "_" +
         std::to_string(minute) + "_" + std::to_string(second) + ".txt";
}

namespace crash_handling_detail {

crash_decision decide(int count, int tolerated, bool counted, bool restart_switch) {
  if (counted && count < tolerated) return crash_decision::go_on;
  return restart_switch ? crash_decision::restart : crash_decision::quit;
}

void set_restart_action(std::function<void(const std::string&)> action) {
  restart_action = std::move(action);
}
void set_quit_action(std::function<void()> action) { quit_action = std::move(action); }

void reset_for_tests() {
  restore_default_signals();
  state = crash_state{};
  restart_action = nullptr;
  quit_action = nullptr;
  report_folder_forced = false;
}

void set_report_folder(const std::string& folder) {
  prepared.report_folder = folder;
  if (!prepared.report_folder.empty() && prepared.report_folder.back() != '/')
    prepared.report_folder += '/';
  report_folder_forced = true;
}

}  // namespace crash_handling_detail
