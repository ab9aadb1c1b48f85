/*
 * Passes reboot and power-off requests to one registered backend, held as a non-owning atomic
 * pointer. The system backend spawns systemctl with the request's name and judges it by the exit
 * status.
 */
#include "platform/os/power.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>

extern char** environ;

namespace platform::os {
namespace {
std::atomic<power_backend*> registered{nullptr};
}  // namespace

const char* to_string(power_request request) {
  return request == power_request::reboot ? "reboot" : "poweroff";
}

bool system_power_backend::request(power_request what) {
  const std::string program = "systemctl";
  std::string verb = to_string(what);
  char* argv[] = {const_cast<char*>(program.c_str()), verb.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // systemctl hands the job to the service manager and returns at once.
  int status = 0;
  // Waiting here also reaps the child, so no zombie is left.
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void register_power_backend(power_backend* backend) { registered.store(backend); }

power_backend* registered_power_backend() { return registered.load(); }

bool request_power(power_request what) {
  // Loaded once, so the null check and the call use the same pointer even when the registration
  // changes in between.
  power_backend* backend = registered.load();
  return backend != nullptr && backend->request(what);
}

}  // namespace platform::os
