/*
 * Puts a caller's picture on the screen through SDL's window surface instead of GL.
 * create_splash_surface starts video and returns a handle that owns the window and its cursor;
 * pictures can then be presented repeatedly until destroy_splash_surface frees everything.
 */
#include "platform/window/splash_surface.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "platform/window/window.h"

namespace platform::window {

struct splash_surface {
  SDL_Window* window = nullptr;
  SDL_Cursor* cursor = nullptr;
};

// Width and height are written only on success. Usable bounds leave out space the desktop
// reserves, such as panels.
bool get_full_screen_size(int& width, int& height) {
  if (!init_video()) return false;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return false;
  width = usable.w;
  height = usable.h;
  return true;
}

splash_surface* create_splash_surface(const std::string& title, int x, int y, int width,
                                      int height) {
  if (!init_video() || width <= 0 || height <= 0) return nullptr;
  // A plain memory framebuffer: an accelerated one would bring a GL context
  // of SDL's own, made current behind the program's back.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const Uint32 flags =
      SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_SHOWN;
  SDL_Window* window = SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
  if (window == nullptr) return nullptr;
  auto* surface = new splash_surface;
  surface->window = window;
  // The cursor is optional: if the system has none, the window is still shown and destruction
  // skips it.
  surface->cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
  if (surface->cursor != nullptr) SDL_SetCursor(surface->cursor);
  return surface;
}

void destroy_splash_surface(splash_surface* surface) {
  if (surface == nullptr) return;
  SDL_DestroyWindow(surface->window);
  if (surface->cursor != nullptr) {
    // The default cursor is put back first, so the wait cursor is no longer the active one when it
    // is freed.
    SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_FreeCursor(surface->cursor);
  }
  delete surface;
}

namespace {
void present(splash_surface* surface, const std::uint8_t* rgb, int width, int height);
}

void present_splash_surface(splash_surface* surface, const std::uint8_t* rgb, int width,
                            int height) {
  if (surface == nullptr || rgb == nullptr) return;
  // The program's current GL context stays current whatever SDL does here.
  SDL_Window* gl_window = SDL_GL_GetCurrentWindow();
  SDL_GLContext gl_context = SDL_GL_GetCurrentContext();
  present(surface, rgb, width, height);
  if (gl_context != nullptr && SDL_GL_GetCurrentContext() != gl_context)
    SDL_GL_MakeCurrent(gl_window, gl_context);
}

namespace {
void present(splash_surface* surface, const std::uint8_t* rgb, int width, int height) {
  // SDL owns this surface, so it is not freed here; it is fetched on each call because a resize
  // invalidates it.
  SDL_Surface* target = SDL_GetWindowSurface(surface->window);
  if (target == nullptr) return;
  // Wraps the caller's pixels without copying, so `rgb` must stay valid until the blit is done.
  // Rows are packed without padding: 400 pixels take 1200 bytes.
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(rgb), width, height, 24, width * 3, SDL_PIXELFORMAT_RGB24);
  if (source == nullptr) return;
  // Converts to the window's pixel format and clips to its size, without scaling.
  SDL_BlitSurface(source, nullptr, target, nullptr);
  SDL_FreeSurface(source);
  SDL_UpdateWindowSurface(surface->window);
}
}  // namespace

bool set_splash_surface_opacity(splash_surface* surface, float opacity) {
  if (surface == nullptr) return false;
  return SDL_SetWindowOpacity(surface->window, opacity) == 0;
}

}  // namespace platform::window
