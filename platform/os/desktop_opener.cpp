/*
 * Opens a target by starting "xdg-open" with it as the single argument. A replaceable starter
 * function, shared under a mutex, is used when one is set; otherwise the program is looked up on
 * the PATH, spawned with this process's environment and reaped by a detached thread, so the caller
 * does not wait for it to end.
 */
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/os/desktop.h"
#include "platform/os/report.h"

extern char** environ;

namespace platform::os {
namespace {

// The full path of a program found on the PATH; empty when none.
std::string find_on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  const std::string list = path;
  std::size_t start = 0;
  while (start <= list.size()) {
    // Without a further colon the end is the list's size. For "/bin:" the first entry ends at 4,
    // then start is 5, equal to the size, and one last empty entry is tried.
    const std::size_t end = std::min(list.find(':', start), list.size());
    // An empty PATH entry stands for the current directory.
    const std::string folder = end > start ? list.substr(start, end - start) : ".";
    const std::string candidate = folder + "/" + program;
    struct stat info {};
    // A folder that may be searched passes X_OK too, hence the stat.
    if (::access(candidate.c_str(), X_OK) == 0 && ::stat(candidate.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
      return candidate;
    start = end + 1;
  }
  return {};
}

bool spawn_and_reap(const std::string& program, const std::vector<std::string>& arguments) {
  const std::string found = find_on_path(program);
  if (found.empty()) {
    report(report_level::info, "os", "open_with_desktop : no " + program + " on the PATH");
    return false;
  }
  std::vector<std::string> words = {found};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers go into the strings of `words`, which must not change until the spawn has
  // returned.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, found.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    report(report_level::info, "os", "open_with_desktop : cannot start " + found);
    return false;
  }
  // The opener hands over to the desktop's program and ends.
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return true;
}

std::mutex starter_mutex;
desktop_starter& starter() {
  static desktop_starter current;
  return current;
}

}  // namespace

void set_desktop_starter(desktop_starter replacement) {
  std::lock_guard lock(starter_mutex);
  starter() = std::move(replacement);
}

bool open_with_desktop(const std::string& target) {
  desktop_starter chosen;
  {
    // Copied under the lock but called outside it, so a starter may take long or replace itself
    // without a deadlock.
    std::lock_guard lock(starter_mutex);
    chosen = starter();
  }
  const std::vector<std::string> arguments = {target};
  return chosen ? chosen("xdg-open", arguments) : spawn_and_reap("xdg-open", arguments);
}

}  // namespace platform::os
