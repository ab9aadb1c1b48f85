#include <SDL2/SDL.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

#include "platform/window/window.h"
#include "platform/window/window_internal.h"

namespace platform::window {
namespace {

// The thread each context is current on. A context may be current on one
// thread at a time; the GL driver here does not refuse a second one, so this
// layer does.
std::mutex holders_mutex;
std::map<context_handle, std::thread::id> holders;

bool held_elsewhere(context_handle context) {
  std::lock_guard lock(holders_mutex);
  const auto it = holders.find(context);
  return it != holders.end() && it->second != std::this_thread::get_id();
}

void record_current(context_handle context) {
  std::lock_guard lock(holders_mutex);
  for (auto it = holders.begin(); it != holders.end();) {
    if (it->second == std::this_thread::get_id()) it = holders.erase(it);
    else ++it;
  }
  if (context != nullptr) holders[context] = std::this_thread::get_id();
}

// The share group of each context. Handles are addresses the driver may give
// again to a later context; group numbers are never given twice. Never
// destroyed: textures released at exit still ask.
struct share_group_registry {
  std::mutex mutex;
  std::map<context_handle, std::uint64_t> groups;
  std::uint64_t last = 0;
};

share_group_registry& share_groups() {
  static auto* const registry = new share_group_registry();
  return *registry;
}

void join_group(context_handle context, context_handle share_with) {
  if (context == nullptr) return;
  share_group_registry& r = share_groups();
  std::lock_guard lock(r.mutex);
  const auto shared = share_with != nullptr ? r.groups.find(share_with) : r.groups.end();
  r.groups[context] = shared != r.groups.end() ? shared->second : ++r.last;
}

// SDL makes a new context current; the caller's current context comes back.
class current_keeper {
 public:
  current_keeper() : window_(SDL_GL_GetCurrentWindow()), context_(SDL_GL_GetCurrentContext()) {}
  ~current_keeper() { SDL_GL_MakeCurrent(context_ != nullptr ? window_ : nullptr, context_); }
  current_keeper(const current_keeper&) = delete;
  current_keeper& operator=(const current_keeper&) = delete;

 private:
  SDL_Window* window_;
  SDL_GLContext context_;
};

}  // namespace

context_handle create_context(window_handle window) {
  if (window == nullptr) {
    detail::set_error("create_context : no window");
    return nullptr;
  }
  current_keeper keep;
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  SDL_GLContext context = SDL_GL_CreateContext(window->sdl);
  if (context == nullptr) detail::set_sdl_error("SDL_GL_CreateContext");
  join_group(context, nullptr);
  return context;
}

context_handle create_shared_context(window_handle window, context_handle share_with,
                                     window_handle share_window) {
  if (window == nullptr || share_with == nullptr || share_window == nullptr) {
    detail::set_error("create_shared_context : missing window or context");
    return nullptr;
  }
  if (held_elsewhere(share_with)) {
    detail::set_error("create_shared_context : the context is current on another thread");
    return nullptr;
  }
  current_keeper keep;
  if (SDL_GL_MakeCurrent(share_window->sdl, share_with) != 0) {
    detail::set_sdl_error("SDL_GL_MakeCurrent");
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
  SDL_GLContext context = SDL_GL_CreateContext(window->sdl);
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  if (context == nullptr) detail::set_sdl_error("SDL_GL_CreateContext");
  join_group(context, share_with);
  return context;
}

void delete_context(context_handle context) {
  if (context == nullptr) return;
  {
    std::lock_guard lock(holders_mutex);
    holders.erase(context);
  }
  {
    share_group_registry& r = share_groups();
    std::lock_guard lock(r.mutex);
    r.groups.erase(context);
  }
  SDL_GL_DeleteContext(context);
}

bool make_current(window_handle window, context_handle context) {
  if (context != nullptr && window == nullptr) {
    detail::set_error("make_current : no window");
    return false;
  }
  if (context != nullptr && held_elsewhere(context)) {
    detail::set_error("make_current : the context is current on another thread");
    return false;
  }
  if (SDL_GL_MakeCurrent(window != nullptr ? window->sdl : nullptr, context) != 0) {
    detail::set_sdl_error("SDL_GL_MakeCurrent");
    return false;
  }
  record_current(context);
  return true;
}

window_handle get_current_window() {
  SDL_Window* current = SDL_GL_GetCurrentWindow();
  return current == nullptr ? nullptr : detail::find_window(SDL_GetWindowID(current));
}

context_handle get_current_context() { return SDL_GL_GetCurrentContext(); }

bool share_group_alive(std::uint64_t group) {
  if (group == 0) return true;
  share_group_registry& r = share_groups();
  std::lock_guard lock(r.mutex);
  for (const auto& [context, its_group] : r.groups)
    if (its_group == group) return true;
  return false;
}

std::uint64_t current_share_group() {
  SDL_GLContext context = SDL_GL_GetCurrentContext();
  if (context == nullptr) return 0;
  share_group_registry& r = share_groups();
  std::lock_guard lock(r.mutex);
  // A context this layer did not make is a group of its own.
  const auto [at, added] = r.groups.try_emplace(context, 0);
  if (added) at->second = ++r.last;
  return at->second;
}

bool swap_buffers(window_handle window) {
  if (window == nullptr) {
    detail::set_error("swap_buffers : no window");
    return false;
  }
  // SDL swaps only the window whose context is current on this thread.
  if (SDL_GL_GetCurrentWindow() != window->sdl || SDL_GL_GetCurrentContext() == nullptr) {
    detail::set_error("swap_buffers : the window's context is not current on this thread");
    return false;
  }
  SDL_GL_SwapWindow(window->sdl);
  return true;
}

bool swap_control_available() {
  if (SDL_GL_GetCurrentContext() == nullptr) return false;
  // Setting the interval it already has fails exactly when it cannot be set.
  return SDL_GL_SetSwapInterval(SDL_GL_GetSwapInterval()) == 0;
}

bool set_swap_interval(int interval) {
  if (SDL_GL_SetSwapInterval(interval) != 0) {
    detail::set_sdl_error("SDL_GL_SetSwapInterval");
    return false;
  }
  return true;
}

int get_swap_interval() { return SDL_GL_GetSwapInterval(); }

}  // namespace platform::window
