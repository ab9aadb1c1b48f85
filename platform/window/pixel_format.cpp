/*
 * Chooses, describes and assigns the GLX visual a window draws with, working on the X display and
 * window that SDL holds behind the handle. An id from choose_pixel_format goes to
 * set_pixel_format, which checks it through describe_pixel_format and, if the window has another
 * visual, puts a new SDL window behind the same handle. The id is then kept in the handle, where
 * get_pixel_format reads it.
 */
#include <GL/glx.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <string>
#include <vector>

#include "platform/window/window.h"
#include "platform/window/window_internal.h"

// Pixel formats are the X visual ids of GLX framebuffer configurations; a
// window gets its visual when it is created, so taking a format re-creates
// the SDL window behind the handle.
namespace platform::window {
namespace {

// The display stays null when x11_of fails, and callers test that member alone.
struct x11_window {
  Display* display = nullptr;
  Window window = 0;
};

x11_window x11_of(window_handle window) {
  SDL_SysWMinfo info;
  // SDL needs the version filled in before the query to know which layout of the structure the
  // caller uses.
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window->sdl, &info) ||
      info.subsystem != SDL_SYSWM_X11) {
    detail::set_error("the window is not an X11 window");
    return {};
  }
  return {info.info.x11.display, info.info.x11.window};
}

// Gives 0 when GLX rejects the query, so a failure looks the same as an attribute whose value is
// 0.
int attribute(Display* display, GLXFBConfig config, int name) {
  int value = 0;
  glXGetFBConfigAttrib(display, config, name, &value);
  return value;
}

// Every window-drawable RGBA configuration of the display's screen with the visual id.
GLXFBConfig find_config(Display* display, int format) {
  int count = 0;
  GLXFBConfig* configs = glXGetFBConfigs(display, DefaultScreen(display), &count);
  GLXFBConfig found = nullptr;
  for (int i = 0; i < count && found == nullptr; ++i) {
    if (attribute(display, configs[i], GLX_VISUAL_ID) == format &&
        (attribute(display, configs[i], GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) != 0 &&
        (attribute(display, configs[i], GLX_RENDER_TYPE) & GLX_RGBA_BIT) != 0)
      found = configs[i];
  }
  // This releases the array only; the configurations belong to the display, so the one found stays
  // usable.
  if (configs != nullptr) XFree(configs);
  return found;
}

}  // namespace

// Asks the X server for the visual the window really has. The 0 of a failure never equals a format
// set_pixel_format accepts, so there it leads to a new window.
int detail::current_visual(window_handle window) {
  const x11_window x = x11_of(window);
  if (x.display == nullptr) return 0;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(x.display, x.window, &attributes) == 0) return 0;
  return static_cast<int>(XVisualIDFromVisual(attributes.visual));
}

int choose_pixel_format(window_handle window, const pixel_format_request& request) {
  const x11_window x = x11_of(window);
  if (x.display == nullptr) return 0;
  // From 24 bits up each channel asks for 8, as 32 counts alpha too; below that the bits are split
  // in three, so 16 asks for 5 each.
  const int channel = request.colour_bits >= 24 ? 8 : request.colour_bits / 3;
  // GLX takes the colour, depth and stencil sizes as minimums, but the double-buffer entry must
  // match exactly.
  const int attributes[] = {
      GLX_X_RENDERABLE, True,
      GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
      GLX_RENDER_TYPE, GLX_RGBA_BIT,
      GLX_X_VISUAL_TYPE, GLX_TRUE_COLOR,
      GLX_DOUBLEBUFFER, request.double_buffer ? True : False,
      GLX_RED_SIZE, channel,
      GLX_GREEN_SIZE, channel,
      GLX_BLUE_SIZE, channel,
      GLX_ALPHA_SIZE, request.alpha_bits,
      GLX_DEPTH_SIZE, request.depth_bits,
      GLX_STENCIL_SIZE, request.stencil_bits,
      GLX_SAMPLE_BUFFERS, request.samples > 0 ? 1 : 0,
      GLX_SAMPLES, request.samples,
      None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(x.display, DefaultScreen(x.display), attributes, &count);
  int format = 0;
  // The configurations come best first.
  for (int i = 0; i < count && format == 0; ++i)
    format = attribute(x.display, configs[i], GLX_VISUAL_ID);
  if (configs != nullptr) XFree(configs);
  if (format == 0) detail::set_error("choose_pixel_format : no matching format");
  return format;
}

// Writes `out` only once the format is found, so a failure leaves it as it was.
bool describe_pixel_format(window_handle window, int format, pixel_format_request& out) {
  const x11_window x = x11_of(window);
  if (x.display == nullptr) return false;
  GLXFBConfig config = find_config(x.display, format);
  if (config == nullptr) {
    detail::set_error("describe_pixel_format : unknown format " + std::to_string(format));
    return false;
  }
  out.alpha_bits = attribute(x.display, config, GLX_ALPHA_SIZE);
  // Alpha is counted in, to agree with colour_bits in a request: 8 + 8 + 8 + 8 = 32.
  out.colour_bits = attribute(x.display, config, GLX_RED_SIZE) +
                    attribute(x.display, config, GLX_GREEN_SIZE) +
                    attribute(x.display, config, GLX_BLUE_SIZE) + out.alpha_bits;
  out.depth_bits = attribute(x.display, config, GLX_DEPTH_SIZE);
  out.stencil_bits = attribute(x.display, config, GLX_STENCIL_SIZE);
  out.double_buffer = attribute(x.display, config, GLX_DOUBLEBUFFER) != 0;
  out.samples = attribute(x.display, config, GLX_SAMPLE_BUFFERS) != 0
                    ? attribute(x.display, config, GLX_SAMPLES)
                    : 0;
  return true;
}

bool set_pixel_format(window_handle window, int format) {
  if (window == nullptr) {
    detail::set_error("set_pixel_format : no window");
    return false;
  }
  // Repeating the format already set succeeds without touching the window.
  if (window->pixel_format != 0) {
    if (format == window->pixel_format) return true;
    detail::set_error("set_pixel_format : the window already has format " +
                      std::to_string(window->pixel_format));
    return false;
  }
  pixel_format_request ignored;
  if (format <= 0 || !describe_pixel_format(window, format, ignored)) {
    // This text replaces the one describe_pixel_format may just have set.
    detail::set_error("set_pixel_format : invalid format " + std::to_string(format));
    return false;
  }
  if (detail::current_visual(window) != format) {
    // Place, size and visibility come from the live window, since they may have changed since its
    // creation; title and style come from the handle.
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(window->sdl, &x, &y);
    SDL_GetWindowSize(window->sdl, &width, &height);
    const bool shown = (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_SHOWN) != 0;
    // The hint is process-wide and SDL reads it while creating a window, so it has to be set
    // before the call.
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(format).c_str());
    SDL_Window* replacement = SDL_CreateWindow(window->title.c_str(), x, y, width, height,
                                               detail::sdl_window_flags(window->style, shown));
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, "");
    // The old window is still in place and the handle's format still 0, so a later call may try
    // again.
    if (replacement == nullptr) {
      detail::set_sdl_error("SDL_CreateWindow");
      return false;
    }
    // The handle stays valid but its SDL id changes, so an id taken earlier from get_window_id no
    // longer finds it.
    detail::replace_sdl_window(window, replacement);
  }
  window->pixel_format = format;
  return true;
}

int get_pixel_format(window_handle window) { return window == nullptr ? 0 : window->pixel_format; }

std::string get_platform_extensions(window_handle window) {
  // With a null window and no current context the display is null, and the result is empty without
  // an error text being set.
  Display* display = window != nullptr ? x11_of(window).display : glXGetCurrentDisplay();
  if (display == nullptr) return {};
  const char* names = glXQueryExtensionsString(display, DefaultScreen(display));
  return names == nullptr ? std::string() : std::string(names);
}

}  // namespace platform::window
