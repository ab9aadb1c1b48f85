#include "platform/os/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

namespace platform::os {

namespace detail {

std::vector<std::string> split_command_line(const std::string& raw) {
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < raw.size()) {
    std::size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    arguments.push_back(raw.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

}  // namespace detail

namespace {

void write_error(const char* text) {
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text, length);
}

// Runs in the forked child: only async-signal-safe calls from here on.
[[noreturn]] void wait_then_exec(const char* program, char* const* argv, unsigned delay_ms) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int number : {SIGINT, SIGHUP, SIGTERM, SIGPIPE}) sigaction(number, &standard, nullptr);

  const int null_fd = ::open("/dev/null", O_RDONLY);
  if (null_fd >= 0 && null_fd != STDIN_FILENO) {
    ::dup2(null_fd, STDIN_FILENO);
    ::close(null_fd);
  }
  // No inherited descriptor may outlive the caller (lock files above all).
  ::close_range(3, UINT_MAX, 0);

  timespec remaining{static_cast<time_t>(delay_ms / 1000),
                     static_cast<long>(delay_ms % 1000) * 1000000L};
  while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
  ::execv(program, argv);
  write_error("cannot start ");
  write_error(program);
  write_error("\n");
  ::_exit(127);
}

}  // namespace

std::vector<std::string> get_own_command_line() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::ostringstream raw;
  raw << file.rdbuf();
  return detail::split_command_line(raw.str());
}

std::string get_own_executable_path() {
  char path[PATH_MAX + 1] = {};
  const ssize_t n = ::readlink("/proc/self/exe", path, PATH_MAX);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

bool spawn_detached(const std::string& program, const std::vector<std::string>& arguments,
                    unsigned delay_ms) {
  // Everything the child needs is built before fork: it may not allocate.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const pid_t middle = ::fork();
  if (middle < 0) return false;
  if (middle == 0) {
    // The middle process only starts the waiter and ends, so the waiter is
    // nobody's child and leaves no zombie behind.
    ::setsid();
    const pid_t waiter = ::fork();
    if (waiter == 0) wait_then_exec(program.c_str(), argv.data(), delay_ms);
    ::_exit(waiter < 0 ? 1 : 0);
  }
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform::os
