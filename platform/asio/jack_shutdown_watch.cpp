#include "platform/asio/jack_shutdown_watch.h"

#include <dlfcn.h>
#include <jack/jack.h>

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace platform::asio {

namespace {

std::mutex watch_mutex;
jack_shutdown_watcher watcher;
// The callback each argument was registered with. RtAudio keeps one argument
// per RtAudio object, so the map stays as small as the objects ever made.
std::map<void*, JackShutdownCallback> callbacks;
std::atomic<int> registrations{0};

using jack_on_shutdown_function = void (*)(jack_client_t*, JackShutdownCallback, void*);

jack_on_shutdown_function library_jack_on_shutdown() {
  static const auto function = reinterpret_cast<jack_on_shutdown_function>(dlsym(RTLD_NEXT, "jack_on_shutdown"));
  return function;
}

// On JACK's client thread, once the server has let the client go.
void on_jack_shutdown(void* argument) {
  JackShutdownCallback callback = nullptr;
  {
    std::lock_guard lock(watch_mutex);
    if (watcher && watcher(argument)) return;
    const auto found = callbacks.find(argument);
    if (found != callbacks.end()) callback = found->second;
  }
  if (callback != nullptr) callback(argument);
}

}  // namespace

void set_jack_shutdown_watcher(jack_shutdown_watcher new_watcher) {
  std::lock_guard lock(watch_mutex);
  watcher = std::move(new_watcher);
}

int jack_shutdown_registrations() { return registrations.load(); }

}  // namespace platform::asio

extern "C" void jack_on_shutdown(jack_client_t* client, JackShutdownCallback function, void* arg) {
  using namespace platform::asio;
  const jack_on_shutdown_function library = library_jack_on_shutdown();
  if (library == nullptr) return;
  {
    std::lock_guard lock(watch_mutex);
    callbacks[arg] = function;
  }
  ++registrations;
  library(client, &on_jack_shutdown, arg);
}
