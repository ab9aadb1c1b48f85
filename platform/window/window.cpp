/*
 * Starts SDL's video subsystem and keeps the registry of window classes and open windows. A class
 * must be registered before create_window accepts its name; the window made is then found by its
 * SDL id or by creation order until destroy_window removes it. One mutex guards the three registry
 * containers, while the text of the last failure is kept for each thread. The remaining functions
 * pass a handle's SDL window on to SDL, and get_displays lists the screens and their modes.
 */
#include <SDL2/SDL.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/window/window.h"
#include "platform/window/window_internal.h"
#include "platform/window/x_connection.h"

namespace platform::window {
namespace {

// Guards the three containers below, not the fields of the windows they point to. It is not
// recursive, so code holding it must not call find_window, first_window or is_class_registered.
std::mutex registry_mutex;
std::map<std::string, platform::os::cursor_shape> classes;
std::map<std::uint32_t, window_handle> windows_by_id;
std::vector<window_handle> windows_in_order;
thread_local std::string error_text;
// How long the display may take to answer at start.
constexpr std::chrono::seconds display_answer_bound{20};

}  // namespace

namespace detail {

// Shared by create_window and set_pixel_format, so a replacement window gets the same border and
// GL support as the first one.
Uint32 sdl_window_flags(unsigned style, bool show) {
  Uint32 flags = SDL_WINDOW_OPENGL | (show ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
  flags |= (style & style_popup) ? SDL_WINDOW_BORDERLESS : SDL_WINDOW_RESIZABLE;
  return flags;
}

void set_error(const std::string& text) { error_text = text; }

// Call it straight after the failing SDL call, before another one replaces SDL's error text.
void set_sdl_error(const char* call) { error_text = std::string(call) + " : " + SDL_GetError(); }

window_handle find_window(std::uint32_t sdl_window_id) {
  std::lock_guard lock(registry_mutex);
  const auto it = windows_by_id.find(sdl_window_id);
  return it == windows_by_id.end() ? nullptr : it->second;
}

// The oldest window still open, or null when there is none.
window_handle first_window() {
  std::lock_guard lock(registry_mutex);
  return windows_in_order.empty() ? nullptr : windows_in_order.front();
}

// The old id can be read only while the old SDL window lives, so its entry goes before the window
// is destroyed. The lock covers the whole exchange, so a lookup sees either the old entry or the
// new one. The creation order holds handles and needs no change.
void replace_sdl_window(window_handle window, SDL_Window* replacement) {
  std::lock_guard lock(registry_mutex);
  windows_by_id.erase(SDL_GetWindowID(window->sdl));
  SDL_DestroyWindow(window->sdl);
  window->sdl = replacement;
  windows_by_id[SDL_GetWindowID(replacement)] = window;
}

// Opens a trial X connection with a time limit and closes it again, once per process. An empty
// result means the display answered; otherwise the same failure text is returned on every later
// call.
const std::string& display_answer_failure() {
  static std::once_flag once;
  static std::string failure;
  std::call_once(once, [] {
    const x_connection probe = open_x_connection("", display_answer_bound);
    if (probe.connection == nullptr) {
      failure = probe.error;
      return;
    }
    xcb_disconnect(probe.connection);
  });
  return failure;
}

}  // namespace detail

// The outcome of the first call is final: a failed start is not tried again, and later calls
// return the stored result.
bool init_video() {
  static std::once_flag once;
  static bool ok = false;
  static std::string failure;
  std::call_once(once, [] {
    // A closed window is handled by its owner, not by ending the event loop.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Pixel formats and extension lists are GLX's: only an X display will do.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // Checked before SDL_Init, which takes no time limit, so a display that does not answer ends
    // in an error within the bound.
    failure = detail::display_answer_failure();
    if (!failure.empty()) return;
    // Up to five tries with 200 ms between them, so a failing start sleeps 800 ms in all.
    for (int attempt = 0; attempt < 5 && !ok; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
      ok = SDL_Init(SDL_INIT_VIDEO) == 0;
    }
    if (!ok) {
      failure = std::string("SDL_Init : ") + SDL_GetError();
      return;
    }
    // The GL library stays loaded for the whole process: SDL unloads it when
    // its last GL window closes (the splash, before the main window opens),
    // and unloading the driver leaves its thread-local blocks dangling for
    // the sanitizers' exit scan and any later context.
    if (SDL_GL_LoadLibrary(nullptr) != 0) SDL_ClearError();
    // Legacy context creation: the highest compatibility-profile version,
    // drawn on the window's own visual.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    detail::register_input_backend();
  });
  // The stored text is copied on each failing call because error texts are per thread: a thread
  // that did not run the start itself still gets the reason.
  if (!ok) detail::set_error(failure);
  return ok;
}

std::string last_error() { return error_text; }

class_result register_class(const std::string& name, platform::os::cursor_shape cursor) {
  if (name.empty()) {
    detail::set_error("register_class : empty class name");
    return class_result::failed;
  }
  std::lock_guard lock(registry_mutex);
  // emplace leaves an existing entry alone, so a second registration fails and the first cursor
  // shape stays.
  if (!classes.emplace(name, cursor).second) {
    detail::set_error("register_class : class already exists : " + name);
    return class_result::already_exists;
  }
  return class_result::registered;
}

// Windows already created from the class stay open; only later create_window calls with this name
// fail.
bool unregister_class(const std::string& name) {
  std::lock_guard lock(registry_mutex);
  return classes.erase(name) == 1;
}

bool is_class_registered(const std::string& name) {
  std::lock_guard lock(registry_mutex);
  return classes.count(name) == 1;
}

window_handle create_window(const std::string& class_name, const std::string& title, int x, int y,
                            int width, int height, unsigned style, bool show) {
  // Checked before video starts and before the lock below is taken, as the check locks the same
  // mutex.
  if (!is_class_registered(class_name)) {
    detail::set_error("create_window : unknown window class : " + class_name);
    return nullptr;
  }
  if (!init_video()) return nullptr;
  SDL_Window* sdl = SDL_CreateWindow(title.c_str(), x, y, width, height, detail::sdl_window_flags(style, show));
  if (sdl == nullptr) {
    detail::set_sdl_error("SDL_CreateWindow");
    return nullptr;
  }
  // The handle keeps title and style because set_pixel_format builds a replacement window from
  // them.
  auto* window = new native_window{sdl, class_name, title, style, 0};
  std::lock_guard lock(registry_mutex);
  windows_by_id[SDL_GetWindowID(sdl)] = window;
  windows_in_order.push_back(window);
  return window;
}

// The handle must come from create_window and not have been destroyed before; it is dangling
// afterwards.
bool destroy_window(window_handle window) {
  if (window == nullptr) {
    detail::set_error("destroy_window : no window");
    return false;
  }
  {
    std::lock_guard lock(registry_mutex);
    // The window leaves the registry first, while its id can still be read, so find_window no
    // longer returns the handle once it is being destroyed.
    windows_by_id.erase(SDL_GetWindowID(window->sdl));
    windows_in_order.erase(std::find(windows_in_order.begin(), windows_in_order.end(), window));
  }
  SDL_DestroyWindow(window->sdl);
  delete window;
  return true;
}

std::uint32_t get_window_id(window_handle window) {
  return window == nullptr ? 0 : SDL_GetWindowID(window->sdl);
}

void show_window(window_handle window, show_command command) {
  if (window == nullptr) return;
  switch (command) {
    case show_command::hide: SDL_HideWindow(window->sdl); break;
    case show_command::show: SDL_ShowWindow(window->sdl); break;
    // Both calls are needed: the first makes a hidden window visible, the second undoes a
    // minimized or maximized state.
    case show_command::show_normal:
      SDL_ShowWindow(window->sdl);
      SDL_RestoreWindow(window->sdl);
      break;
    case show_command::minimize: SDL_MinimizeWindow(window->sdl); break;
    case show_command::maximize: SDL_MaximizeWindow(window->sdl); break;
    case show_command::restore: SDL_RestoreWindow(window->sdl); break;
  }
}

bool is_window_visible(window_handle window) {
  return window != nullptr && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_SHOWN) != 0;
}

bool is_window_minimized(window_handle window) {
  return window != nullptr && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MINIMIZED) != 0;
}

// The flags switch parts off: 0 moves and resizes, position_no_size only moves, and both flags
// together do nothing.
void set_window_position(window_handle window, int x, int y, int width, int height, unsigned flags) {
  if (window == nullptr) return;
  if ((flags & position_no_move) == 0) SDL_SetWindowPosition(window->sdl, x, y);
  if ((flags & position_no_size) == 0) SDL_SetWindowSize(window->sdl, width, height);
}

void set_focus(window_handle window) {
  if (window != nullptr) SDL_RaiseWindow(window->sdl);
}

bool has_keyboard_focus(window_handle window) {
  // SDL_GetKeyboardFocus gives null when no window has the focus, so without the test of `sdl` a
  // handle lacking an SDL window would count as focused.
  return window != nullptr && window->sdl != nullptr && SDL_GetKeyboardFocus() == window->sdl;
}

void capture_mouse(bool on) {
  // Fails harmlessly when no window has the keyboard focus.
  SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

void set_double_click_time(int milliseconds) {
  SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME, std::to_string(milliseconds).c_str());
}

std::vector<display> get_displays() {
  std::vector<display> result;
  if (!init_video()) return result;
  const int count = SDL_GetNumVideoDisplays();
  // A negative count, SDL's sign of failure, runs no turn and leaves the list empty.
  for (int i = 0; i < count; ++i) {
    display d;
    d.index = i;
    SDL_Rect bounds;
    // A display whose bounds cannot be read stays in the list at 0, 0, so positions in the list
    // keep matching SDL's display indexes.
    if (SDL_GetDisplayBounds(i, &bounds) == 0) {
      d.x = bounds.x;
      d.y = bounds.y;
    }
    // SDL_BITSPERPIXEL counts the bits used, not those stored: SDL_PIXELFORMAT_RGB888 fills 32-bit
    // words but gives 24.
    auto add = [&d](const SDL_DisplayMode& m) {
      d.modes.push_back({m.w, m.h, m.refresh_rate,
                         static_cast<std::int32_t>(SDL_BITSPERPIXEL(m.format))});
    };
    SDL_DisplayMode mode;
    // The desktop mode is added ahead of the enumeration, which can list it again, so it may
    // appear twice.
    if (SDL_GetDesktopDisplayMode(i, &mode) == 0) add(mode);
    const int modes = SDL_GetNumDisplayModes(i);
    for (int m = 0; m < modes; ++m)
      if (SDL_GetDisplayMode(i, m, &mode) == 0) add(mode);
    result.push_back(std::move(d));
  }
  return result;
}

}  // namespace platform::window
