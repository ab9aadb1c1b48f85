#include "tests/source/x_window_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace oxel::test {
namespace {

Display* as_display(void* display) { return static_cast<Display*>(display); }

long window_pid(Display* display, Window window) {
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &items, &left, &data) == Success &&
      data != nullptr) {
    if (format == 32 && items == 1) pid = *reinterpret_cast<long*>(data);
    XFree(data);
  }
  return pid;
}

// The X server's time now, as it stamps the events it makes: a zero-length
// append to a property of a window of this client's makes the server report
// the change with its time.
Time server_time(Display* display) {
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  const Window probe = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, CopyFromParent,
                                     InputOnly, CopyFromParent, CWEventMask, &attributes);
  const Atom name = XInternAtom(display, "OXEL_TEST_SERVER_TIME", False);
  XChangeProperty(display, probe, name, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent event{};
  XWindowEvent(display, probe, PropertyChangeMask, &event);
  XDestroyWindow(display, probe);
  return event.xproperty.time;
}

// One key event with the modifier `state` sent to the window.
void send_key_event(Display* display, Window window, const std::string& name, bool press, unsigned state) {
  XEvent e{};
  e.xkey.type = press ? KeyPress : KeyRelease;
  e.xkey.display = display;
  e.xkey.window = window;
  e.xkey.root = DefaultRootWindow(display);
  e.xkey.same_screen = True;
  // Stamped like a typed key. Sent with no time (CurrentTime) every key had
  // the same one, and a toolkit that sees a release and a later press of one
  // key at the same time takes them for auto-repeat and drops the release: a
  // modifier then stayed down for the keys the program read after it.
  e.xkey.time = server_time(display);
  e.xkey.state = state;
  e.xkey.keycode = XKeysymToKeycode(display, XStringToKeysym(name.c_str()));
  XSendEvent(display, window, True, press ? KeyPressMask : KeyReleaseMask, &e);
  XSync(display, False);
  // A program reads the modifier state when it handles a key, possibly a
  // frame later: each key waits like a typist's.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

}  // namespace

x_window_client::x_window_client() : display_(XOpenDisplay(nullptr)) {
  // A loaded X server can refuse a connection for a moment; a display that
  // is really missing is known after a few seconds.
  for (int attempt = 0; display_ == nullptr && attempt < 20 && std::getenv("DISPLAY") != nullptr; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    display_ = XOpenDisplay(nullptr);
  }
  // A window of the program may go while it is looked at; that is no failure.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

x_window_client::~x_window_client() {
  if (display_ != nullptr) XCloseDisplay(as_display(display_));
}

unsigned long x_window_client::find_window(pid_t pid, const std::string& title) {
  if (display_ == nullptr) return 0;
  Display* display = as_display(display_);
  XSync(display, False);
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes) ||
        attributes.map_state != IsViewable || window_pid(display, children[i]) != pid)
      continue;
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name != nullptr) {
      if (title == name) found = children[i];
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

bool x_window_client::get_screen_size(int& width, int& height) {
  if (display_ == nullptr) return false;
  Display* display = as_display(display_);
  width = DisplayWidth(display, DefaultScreen(display));
  height = DisplayHeight(display, DefaultScreen(display));
  return true;
}

bool x_window_client::get_geometry(unsigned long window, int& x, int& y, int& width,
                                   int& height) {
  if (display_ == nullptr || window == 0) return false;
  Display* display = as_display(display_);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return false;
  Window child = 0;
  if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
    return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

void x_window_client::request_close(unsigned long window) {
  if (display_ == nullptr || window == 0) return;
  Display* display = as_display(display_);
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  message.xclient.format = 32;
  message.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  message.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &message);
  XFlush(display);
}

void x_window_client::focus(unsigned long window) {
  if (display_ == nullptr || window == 0) return;
  XSetInputFocus(as_display(display_), window, RevertToParent, CurrentTime);
  XSync(as_display(display_), False);
}

void x_window_client::focus_nothing() {
  if (display_ == nullptr) return;
  XSetInputFocus(as_display(display_), None, RevertToNone, CurrentTime);
  XSync(as_display(display_), False);
}

void x_window_client::send_chord(unsigned long window, const std::vector<std::string>& modifiers,
                                 const std::string& key) {
  if (display_ == nullptr || window == 0) return;
  Display* display = as_display(display_);
  unsigned state = 0;
  auto mask_of = [](const std::string& name) -> unsigned {
    if (name.rfind("Control", 0) == 0) return ControlMask;
    if (name.rfind("Shift", 0) == 0) return ShiftMask;
    if (name.rfind("Alt", 0) == 0) return Mod1Mask;
    return 0;
  };
  auto send = [&](const std::string& name, bool press) { send_key_event(display, window, name, press, state); };
  for (const std::string& modifier : modifiers) {
    send(modifier, true);
    state |= mask_of(modifier);
  }
  send(key, true);
  send(key, false);
  // The program reads the modifiers' state when it handles the key, and a
  // slow loop turn reads every event that came meanwhile at once: the
  // modifiers stay down until a turn has surely taken the key.
  if (!modifiers.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(400));
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
    send(*it, false);
    state &= ~mask_of(*it);
  }
}

void x_window_client::send_key(unsigned long window, const std::string& key, bool press) {
  if (display_ == nullptr || window == 0) return;
  send_key_event(as_display(display_), window, key, press, 0);
}

void x_window_client::send_pointer(unsigned long window, int x, int y, int button, int action) {
  if (display_ == nullptr || window == 0) return;
  Display* display = as_display(display_);
  XWarpPointer(display, None, window, 0, 0, 0, 0, x, y);
  XSync(display, False);
  if (action == 0 || action == 2) {
    XEvent e{};
    e.xbutton.type = action == 0 ? ButtonPress : ButtonRelease;
    e.xbutton.display = display;
    e.xbutton.window = window;
    e.xbutton.root = DefaultRootWindow(display);
    e.xbutton.same_screen = True;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.button = static_cast<unsigned>(button);
    e.xbutton.state = action == 2 ? Button1Mask : 0;
    // Stamped like a click the user made: the program pairs two presses into
    // a double click by these times, not by when it reads them.
    e.xbutton.time = server_time(display);
    XSendEvent(display, window, True, action == 0 ? ButtonPressMask : ButtonReleaseMask, &e);
    XSync(display, False);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void x_window_client::send_double_click(unsigned long window, int x, int y) {
  if (display_ == nullptr || window == 0) return;
  Display* display = as_display(display_);
  XWarpPointer(display, None, window, 0, 0, 0, 0, x, y);
  XSync(display, False);
  // Both clicks at one moment of the server's clock: a double click however
  // late the program reads them.
  const Time now = server_time(display);
  for (int click = 0; click < 4; ++click) {
    const bool press = click % 2 == 0;
    XEvent e{};
    e.xbutton.type = press ? ButtonPress : ButtonRelease;
    e.xbutton.display = display;
    e.xbutton.window = window;
    e.xbutton.root = DefaultRootWindow(display);
    e.xbutton.same_screen = True;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.button = Button1;
    e.xbutton.state = press ? 0 : Button1Mask;
    e.xbutton.time = now;
    XSendEvent(display, window, True, press ? ButtonPressMask : ButtonReleaseMask, &e);
  }
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void x_window_client::send_clicks(unsigned long window, const std::vector<std::pair<int, int>>& points) {
  if (display_ == nullptr || window == 0) return;
  Display* display = as_display(display_);
  for (const auto& [x, y] : points) {
    XWarpPointer(display, None, window, 0, 0, 0, 0, x, y);
    // The motion reaches the program ahead of the press.
    XSync(display, False);
    const Time now = server_time(display);
    for (const bool press : {true, false}) {
      XEvent e{};
      e.xbutton.type = press ? ButtonPress : ButtonRelease;
      e.xbutton.display = display;
      e.xbutton.window = window;
      e.xbutton.root = DefaultRootWindow(display);
      e.xbutton.same_screen = True;
      e.xbutton.x = x;
      e.xbutton.y = y;
      e.xbutton.button = Button1;
      e.xbutton.state = press ? 0 : Button1Mask;
      e.xbutton.time = now;
      XSendEvent(display, window, True, press ? ButtonPressMask : ButtonReleaseMask, &e);
    }
  }
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void x_window_client::raise(unsigned long window) {
  if (display_ == nullptr || window == 0) return;
  XRaiseWindow(as_display(display_), window);
  XSync(as_display(display_), False);
}

std::vector<std::uint8_t> x_window_client::capture(int x, int y, int width, int height) {
  std::vector<std::uint8_t> rgb;
  if (display_ == nullptr || width <= 0 || height <= 0) return rgb;
  Display* display = as_display(display_);
  XSync(display, False);
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return rgb;
  rgb.resize(static_cast<std::size_t>(width) * height * 3);
  std::uint8_t* out = rgb.data();
  if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xff0000 &&
      image->green_mask == 0xff00 && image->blue_mask == 0xff) {
    // The virtual server's 24-bit screen: blue, green, red and a spare byte
    // per pixel, read straight from the rows (a whole screen a poll costs
    // the test a few hundredths of a second instead of half a second).
    for (int row = 0; row < height; ++row) {
      const auto* in = reinterpret_cast<const std::uint8_t*>(image->data) +
                       static_cast<std::ptrdiff_t>(row) * image->bytes_per_line;
      for (int column = 0; column < width; ++column, in += 4, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
    }
  } else {
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column, out += 3) {
        const unsigned long pixel = XGetPixel(image, column, row);
        out[0] = static_cast<std::uint8_t>((pixel & image->red_mask) >> 16);
        out[1] = static_cast<std::uint8_t>((pixel & image->green_mask) >> 8);
        out[2] = static_cast<std::uint8_t>(pixel & image->blue_mask);
      }
  }
  XDestroyImage(image);
  return rgb;
}

bool x_window_client::write_ppm(const std::string& path, const std::vector<std::uint8_t>& rgb, int width,
                                int height) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  return static_cast<bool>(out);
}

}  // namespace oxel::test
