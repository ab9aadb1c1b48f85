#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/input.h"

// Windows, GL contexts, pixel formats, cursors and displays of the host, as
// the GL layer needs them. Windows and contexts come from SDL2 on X11; pixel
// formats are GLX visual ids. Window creation, events and cursors belong to the
// thread that first initialised video (the main thread); contexts may be made
// current on any thread.
namespace platform::window {

struct native_window;
using window_handle = native_window*;
// A GL rendering context (null: none).
using context_handle = void*;

// Starts the video subsystem once per process and registers the pointer and
// keyboard with platform::os; false when there is no display.
bool init_video();
// The text of the last failure of a call of this layer on the calling thread.
std::string last_error();

// Window classes: named defaults every window is created from (so far the
// cursor shape it shows).
enum class class_result { registered, already_exists, failed };
class_result register_class(const std::string& name, platform::os::cursor_shape cursor);
bool unregister_class(const std::string& name);
bool is_class_registered(const std::string& name);

// Window styles (bit mask).
inline constexpr unsigned style_overlapped = 0x0;
inline constexpr unsigned style_popup = 0x1;  // no border, no title bar

// Null when the class is unknown or the window system refuses.
window_handle create_window(const std::string& class_name, const std::string& title, int x, int y,
                            int width, int height, unsigned style, bool show);
bool destroy_window(window_handle window);
// The window system's id of the window (what its events carry); 0 for null.
std::uint32_t get_window_id(window_handle window);

enum class show_command { hide, show, show_normal, minimize, maximize, restore };
void show_window(window_handle window, show_command command);
bool is_window_visible(window_handle window);
bool is_window_minimized(window_handle window);

// Flags of set_window_position (bit mask).
inline constexpr unsigned position_no_size = 0x1;
inline constexpr unsigned position_no_move = 0x2;
void set_window_position(window_handle window, int x, int y, int width, int height, unsigned flags);
void set_focus(window_handle window);
// Whether the window's keyboard input reaches this layer: the window system
// gives the focus at once, but it is taken here a moment later.
bool has_keyboard_focus(window_handle window);
// Keeps mouse input on the window that has the pointer while a button is held.
void capture_mouse(bool on);

// What a GL window's drawing surface must offer; sizes are minimums.
struct pixel_format_request {
  int colour_bits = 32;  // red, green, blue and alpha together
  int alpha_bits = 8;
  int depth_bits = 16;
  int stencil_bits = 0;
  bool double_buffer = true;
  int samples = 0;  // 0: no multisample buffer
};
// The best format of the window's screen for the request; 0 when none fits.
int choose_pixel_format(window_handle window, const pixel_format_request& request);
// What a format offers; false for an unknown format.
bool describe_pixel_format(window_handle window, int format, pixel_format_request& out);
// A window takes one format for its life: setting a different one later fails.
bool set_pixel_format(window_handle window, int format);
// The window's format (0 while none was set).
int get_pixel_format(window_handle window);
// The window system's GL extension names, blank-separated: of the window's
// screen, or with a null window of the context current on this thread.
std::string get_platform_extensions(window_handle window);

// A context for drawing into windows of the window's pixel format; it is not
// made current.
context_handle create_context(window_handle window);
// Like create_context, but sharing textures, buffers and lists with `share_with`,
// which must not be current on another thread.
context_handle create_shared_context(window_handle window, context_handle share_with,
                                     window_handle share_window);
void delete_context(context_handle context);
// Null window and context release the calling thread's current context.
bool make_current(window_handle window, context_handle context);
window_handle get_current_window();
context_handle get_current_context();
// The share group of the current context: a context and the contexts made to
// share with it hold the same textures, programs and buffers. Unlike a
// context's handle, a group's number is never given to another group; 0
// without a current context.
std::uint64_t current_share_group();
// Whether a context of the group still exists (its objects with it); true for
// 0, the group of objects made without a context.
bool share_group_alive(std::uint64_t group);
bool swap_buffers(window_handle window);
// Whether the swap interval of the current context can be changed.
bool swap_control_available();
bool set_swap_interval(int interval);
int get_swap_interval();

// Two clicks closer than this count as a double click.
void set_double_click_time(int milliseconds);

struct display_mode {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t refresh_rate = 0;
  std::int32_t bits_per_pixel = 0;
};
// One attached display: its index and its modes, the desktop mode first.
struct display {
  int index = 0;
  std::vector<display_mode> modes;
  std::int32_t x = 0;  // the display's place on the desktop
  std::int32_t y = 0;
};
std::vector<display> get_displays();

// The desktop clipboard as UTF-8 text, once video runs (init_video); main
// thread only. Replaces its content with the text; an empty text empties it.
// False when video is not running or the window system refuses.
bool set_clipboard_text(const std::string& text);
// The clipboard's text; nothing when it holds no text or video is not running.
std::optional<std::string> get_clipboard_text();

}  // namespace platform::window
