#include "platform/os/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

namespace platform::os {

namespace {

std::mutex held_mutex;
// Lock files kept open (and locked) until the process ends, by path.
std::map<std::string, int>& held_locks() {
  static auto* held = new std::map<std::string, int>;
  return *held;
}

std::string environment(const char* name) {
  const char* text = std::getenv(name);
  return text ? text : "";
}

// Names may hold separators ("Global\\name"): they become part of the file name.
std::string file_name_of(const std::string& name) {
  std::string file = name;
  for (char& c : file)
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  return file;
}

}  // namespace

std::string instance_lock_path(const std::string& name) {
  std::string folder = environment("OXEL_INSTANCE_LOCK_DIR");
  if (folder.empty()) folder = environment("XDG_RUNTIME_DIR");
  if (!folder.empty()) return folder + "/" + file_name_of(name) + ".lock";
  // A shared folder: one lock per user, as a session's named objects are.
  return std::string("/tmp/") + file_name_of(name) + "-" + std::to_string(::getuid()) + ".lock";
}

instance_lock_result acquire_instance_lock(const std::string& name) {
  std::lock_guard lock(held_mutex);
  const std::string path = instance_lock_path(name);
  // flock would refuse a second descriptor too; this needs no file access.
  if (held_locks().count(path) != 0) return instance_lock_result::held_elsewhere;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return instance_lock_result::failed;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? instance_lock_result::held_elsewhere
                                : instance_lock_result::failed;
  }
  held_locks().emplace(path, fd);
  return instance_lock_result::acquired;
}

}  // namespace platform::os
