#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace oxel::test {

struct process_result {
  bool started = false;
  bool timed_out = false;
  int exit_code = -1;  // -1 when it did not exit normally
  int signal = 0;      // the signal that ended it
  std::string output;  // standard output
  std::string errors;  // standard error
};

class child_process;

namespace detail {
// The child processes alive in this test process, for the reports of a wait
// that ran out (see last_output_of_live_children).
struct live_children {
  std::mutex mutex;
  std::set<child_process*> all;
};
inline live_children& children_alive() {
  static live_children children;
  return children;
}
}  // namespace detail

// A program started with its standard output and error collected: `program`
// with `arguments` (argv[0] first) in `folder` (empty: the current one), with
// `environment` entries ("NAME=value") added to or replacing the current
// environment. A process still running when the object goes is killed.
class child_process {
 public:
  child_process(const std::string& program, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment = {}, const std::string& folder = "") {
    std::vector<std::string> env_texts;
    for (char** entry = environ; *entry; ++entry) {
      const std::string text = *entry;
      const std::string name = text.substr(0, text.find('='));
      bool replaced = false;
      for (const std::string& added : environment)
        replaced = replaced || added.substr(0, added.find('=')) == name;
      if (!replaced) env_texts.push_back(text);
    }
    env_texts.insert(env_texts.end(), environment.begin(), environment.end());
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env_texts) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    int out_pipe[2];
    int err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0) return;
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
      close(out_pipe[0]);
      close(out_pipe[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const int failed =
        posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (failed != 0) {
      close(out_pipe[0]);
      close(err_pipe[0]);
      pid_ = -1;
      return;
    }
    fds_[0] = out_pipe[0];
    fds_[1] = err_pipe[0];
    result_.started = true;
    std::lock_guard lock(detail::children_alive().mutex);
    detail::children_alive().all.insert(this);
  }
  ~child_process() {
    {
      std::lock_guard lock(detail::children_alive().mutex);
      detail::children_alive().all.erase(this);
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : fds_)
      if (fd >= 0) close(fd);
  }
  child_process(const child_process&) = delete;
  child_process& operator=(const child_process&) = delete;

  bool started() const { return result_.started; }
  pid_t pid() const { return pid_; }
  // What the process wrote so far.
  const std::string& output() const { return result_.output; }
  const std::string& errors() const { return result_.errors; }

  // Collects output for at most `milliseconds`; false once both streams ended.
  bool collect(int milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (fds_[0] >= 0 || fds_[1] >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return true;
      pollfd polled[2] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}};
      if (poll(polled, 2, static_cast<int>(left.count())) < 0) continue;
      std::string* sinks[2] = {&result_.output, &result_.errors};
      for (int i = 0; i < 2; ++i) {
        if (fds_[i] < 0 || polled[i].revents == 0) continue;
        char buffer[4096];
        const ssize_t n = read(fds_[i], buffer, sizeof buffer);
        if (n > 0) {
          std::lock_guard lock(output_mutex_);
          sinks[i]->append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
          continue;
        } else {
          close(fds_[i]);
          fds_[i] = -1;
        }
      }
    }
    return false;
  }

  // Waits until the process ends, killing it after `timeout_ms`, and gives its result.
  process_result finish(int timeout_ms = 60000) {
    if (pid_ <= 0) return result_;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int status = 0;
    if (collect(timeout_ms)) {
      result_.timed_out = true;
    } else {
      // Its streams ended; the process itself may still run (a program
      // that closed them), so that too is waited for within the bound.
      while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
          result_.timed_out = true;
          break;
        }
        ::poll(nullptr, 0, 5);
      }
      if (!result_.timed_out) {
        pid_ = -1;
        if (WIFEXITED(status)) result_.exit_code = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
        return result_;
      }
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    if (WIFEXITED(status)) result_.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
    return result_;
  }

  // The last `bytes` of what the process wrote to each stream so far; safe
  // on another thread than the one collecting.
  std::string tail_of_output(std::size_t bytes) const {
    std::lock_guard lock(output_mutex_);
    const auto tail = [&](const std::string& text) {
      return text.size() > bytes ? "..." + text.substr(text.size() - bytes) : text;
    };
    return "standard output:\n" + tail(result_.output) + "\nstandard error:\n" + tail(result_.errors);
  }

 private:
  pid_t pid_ = -1;
  int fds_[2] = {-1, -1};
  process_result result_;
  mutable std::mutex output_mutex_;
};

// The process ids of the child processes alive in this test process.
inline std::vector<pid_t> live_child_pids() {
  std::lock_guard lock(detail::children_alive().mutex);
  std::vector<pid_t> pids;
  for (const child_process* child : detail::children_alive().all)
    if (child->pid() > 0) pids.push_back(child->pid());
  std::sort(pids.begin(), pids.end());
  return pids;
}

// What each child process alive in this test process wrote last (the last
// `bytes` of each stream), for the report of a wait that ran out.
inline std::string last_output_of_live_children(std::size_t bytes = 3000) {
  std::lock_guard lock(detail::children_alive().mutex);
  std::string text;
  for (const child_process* child : detail::children_alive().all)
    if (child->pid() > 0)
      text += "\n--- process " + std::to_string(child->pid()) + " wrote last ---\n" + child->tail_of_output(bytes);
  return text;
}

// Runs a program to its end (see child_process); one still running after
// `timeout_ms` is killed.
inline process_result run_process(const std::string& program,
                                  const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& environment = {},
                                  const std::string& folder = "", int timeout_ms = 60000) {
  child_process child(program, arguments, environment, folder);
  return child.finish(timeout_ms);
}

// Runs `test_name` ("suite.DISABLED_name") of this test program in a child
// process started afresh, with `environment` added. Tests use it instead of a
// fork: a forked copy of a test program could wait for ever on a lock (the
// allocator's, say) that another of its threads, such as the log's writer,
// held at the fork.
inline process_result run_disabled_test(const std::string& test_name,
                                        const std::vector<std::string>& environment = {},
                                        int timeout_ms = 60000) {
  const std::vector<std::string> arguments = {
      "test_program", "--gtest_also_run_disabled_tests", "--gtest_filter=" + test_name};
  return run_process("/proc/self/exe", arguments, environment, "", timeout_ms);
}

}  // namespace oxel::test
