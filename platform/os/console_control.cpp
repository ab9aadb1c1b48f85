/*
 * Turns SIGINT, SIGHUP and SIGTERM into calls of one handler on an ordinary thread. The signal
 * handler writes the signal number as a single byte into a pipe; a watcher thread blocks on the
 * other end, translates the byte and calls the handler. When no handler is set or it declines, the
 * watcher sends the signal again with its default action. Installing and removing are serialized
 * by a mutex, while the signal side touches only atomics and the pipe.
 */
#include "platform/os/console_control.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>
#include <mutex>
#include <thread>

namespace platform::os {

namespace {

constexpr int caught_signals[] = {SIGINT, SIGHUP, SIGTERM};
// No signal has the number 0, so this value can share the pipe with the signal numbers.
constexpr unsigned char stop_byte = 0;

struct control_state {
  int read_fd = -1;
  int write_fd = -1;
  struct sigaction previous[std::size(caught_signals)] = {};
  std::thread watcher;
};

std::mutex install_mutex;
control_state* state = nullptr;  // guarded by install_mutex
std::atomic<console_handler> current_handler{nullptr};
std::atomic<int> signal_write_fd{-1};

// Only async-signal-safe work here: hand the signal number to the watcher.
void on_signal(int number) {
  // The write may change errno, which the interrupted code may be about to read.
  const int saved_errno = errno;
  const int fd = signal_write_fd.load();
  if (fd >= 0) {
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
  }
  errno = saved_errno;
}

console_event event_of(int number) {
  if (number == SIGHUP) return console_event::hang_up;
  if (number == SIGTERM) return console_event::terminate;
  return console_event::interrupt;
}

// The system's own handling of a signal that the program did not handle.
void pass_to_default(int number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
  ::kill(::getpid(), number);
}

void watch(int read_fd) {
  for (;;) {
    unsigned char byte = stop_byte;
    const ssize_t n = ::read(read_fd, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || byte == stop_byte) return;
    const console_handler handler = current_handler.load();
    if (!handler || !handler(event_of(byte))) pass_to_default(byte);
  }
}

}  // namespace

bool install_console_control_handler(console_handler handler) {
  std::lock_guard lock(install_mutex);
  current_handler.store(handler);
  // A later call only swaps the handler; pipe, thread and signal actions stay as they are.
  if (state) return true;

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  auto* installed = new control_state;
  installed->read_fd = fds[0];
  installed->write_fd = fds[1];
  // Descriptor and watcher are ready before the first sigaction, so a signal caught at once
  // already has a reader.
  signal_write_fd.store(fds[1]);
  installed->watcher = std::thread(watch, fds[0]);

  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(caught_signals); ++i)
    sigaction(caught_signals[i], &action, &installed->previous[i]);
  state = installed;
  return true;
}

void remove_console_control_handler() {
  std::lock_guard lock(install_mutex);
  if (!state) return;
  for (std::size_t i = 0; i < std::size(caught_signals); ++i)
    sigaction(caught_signals[i], &state->previous[i], nullptr);
  signal_write_fd.store(-1);
  const unsigned char byte = stop_byte;
  while (::write(state->write_fd, &byte, 1) < 0 && errno == EINTR) {
  }
  // Joined before the closes, so the watcher never reads a closed or reused descriptor. The join
  // waits for a handler call in progress, so the handler itself must not call this function.
  state->watcher.join();
  ::close(state->read_fd);
  ::close(state->write_fd);
  delete state;
  state = nullptr;
  current_handler.store(nullptr);
}

}  // namespace platform::os
