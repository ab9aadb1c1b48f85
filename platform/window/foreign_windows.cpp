/*
 * Reads and moves windows that belong to other programs, over an X connection kept apart from
 * SDL's. Calls on such windows fetch that connection, return early when there is none, and hold an
 * error guard while they talk to the server, because the window may vanish at any time. Only the
 * lookup of one of the program's own windows goes through SDL instead.
 */
#include "platform/window/foreign_windows.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/window/window_internal.h"

namespace platform::window {

namespace {

// One connection of our own for looking at other programs' windows.
Display* desktop() {
  // Opened on the first call and kept. A failed attempt is kept too: the null stays, and later
  // calls fail without trying again.
  static Display* display = detail::display_answer_failure().empty() ? XOpenDisplay(nullptr) : nullptr;
  return display;
}

// While it lives, an X error (a window that went meanwhile) is ignored
// instead of ending the process; the previous handler comes back after.
class ignore_x_errors {
 public:
  explicit ignore_x_errors(Display* display)
      : display_(display), previous_(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; })) {}
  ~ignore_x_errors() {
    // Requests such as XMoveResizeWindow are only queued, so their errors arrive later. Waiting
    // for the server here brings them in while the ignoring handler is still set; otherwise they
    // would reach the previous one.
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  ignore_x_errors(const ignore_x_errors&) = delete;
  ignore_x_errors& operator=(const ignore_x_errors&) = delete;

 private:
  Display* display_;
  XErrorHandler previous_;
};

}  // namespace

std::uintptr_t get_active_window() {
  Display* display = desktop();
  if (display == nullptr) return 0;
  const ignore_x_errors guard(display);
  const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  std::uintptr_t window = 0;
  if (XGetWindowProperty(display, DefaultRootWindow(display), active, 0, 1, False, XA_WINDOW, &type, &format,
                         &items, &left, &data) == Success &&
      data != nullptr) {
    // Xlib hands over format 32 items as longs, whatever their size on the wire, so reading one as
    // a Window fits on 64-bit systems too.
    if (format == 32 && items == 1) window = static_cast<std::uintptr_t>(*reinterpret_cast<Window*>(data));
    XFree(data);
  }
  return window;
}

bool get_window_frame(std::uintptr_t window, window_frame& out) {
  Display* display = desktop();
  if (display == nullptr || window == 0) return false;
  const ignore_x_errors guard(display);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, static_cast<Window>(window), &attributes)) return false;
  Window child = 0;
  int x = 0;
  int y = 0;
  // The attributes give a position relative to the parent, often the window manager's frame.
  // Translating the window's own (0, 0) to the root gives the place on the screen: 4, 24 inside a
  // borderless frame at 100, 50 becomes 104, 74.
  if (!XTranslateCoordinates(display, static_cast<Window>(window), DefaultRootWindow(display), 0, 0, &x, &y,
                             &child))
    return false;
  out = {x, y, attributes.width, attributes.height};
  return true;
}

bool move_resize_window(std::uintptr_t window, const window_frame& frame) {
  Display* display = desktop();
  if (display == nullptr || window == 0 || frame.width <= 0 || frame.height <= 0) return false;
  const ignore_x_errors guard(display);
  XMoveResizeWindow(display, static_cast<Window>(window), frame.x, frame.y, static_cast<unsigned>(frame.width),
                    static_cast<unsigned>(frame.height));
  // Zero width and height reach to the window's far edges, and True sends the owner Expose events,
  // so it repaints.
  XClearArea(display, static_cast<Window>(window), 0, 0, 0, 0, True);
  return true;
}

bool get_screen_size(int& width, int& height) {
  Display* display = desktop();
  if (display == nullptr) return false;
  width = DisplayWidth(display, DefaultScreen(display));
  height = DisplayHeight(display, DefaultScreen(display));
  return true;
}

std::uintptr_t get_x11_window(window_handle window) {
  if (window == nullptr || window->sdl == nullptr) return 0;
  SDL_SysWMinfo info;
  // SDL reads this version to know the layout of the struct, so it must be set before the call.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window->sdl, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return static_cast<std::uintptr_t>(info.info.x11.window);
}

}  // namespace platform::window
