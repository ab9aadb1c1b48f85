#pragma once

#include <string>

#include "oxel/gl/win32/gl_context_win32_impl.h"
#include "oxel/gl/window.h"
#include "platform/window/events.h"

namespace oxel::gl {

// A window with its own GL context, registered with the window manager, which
// hands it its messages; keys and the mouse go on to the toolkit's receiver.
class gl_window : public window {
 public:
  // Creates the window (style: platform::window::style_*); on failure the
  // object exists with is_created() false.
  gl_window(const std::string& title, int x, int y, int width, int height, unsigned style,
            bool show);
  ~gl_window() override;
  gl_window(const gl_window&) = delete;
  gl_window& operator=(const gl_window&) = delete;

  // Destroys context and window; the window system's result, or the context's
  // result when there was no window.
  int destroy() override;
  bool is_created() const override { return handle_ != nullptr; }
  platform::window::window_handle get_handle() const override { return handle_; }
  // Creates the context; the first multisample request of the process probes
  // a multisample format once. Returns the context's init result (0 without window).
  int init_context(bool vsync, bool multisample, bool make_current) override;
  gl_context* get_context() override { return &context_; }
  void show(platform::window::show_command command) override;
  void set_visible(bool visible) override;
  void set_position(int x, int y, int width, int height, unsigned flags) override;
  void get_position(int& x, int& y, int& width, int& height) const override;
  // Covers the first display's first mode.
  void fit_to_first_display() override;
  void set_focus() override;
  bool is_visible() const override;
  bool is_minimized() const override;

  // Default handling of one message; true when handled.
  virtual bool on_window_event(const platform::window::event& message);

 private:
  void dispatch_key(const platform::window::event& message);
  void dispatch_mouse(const platform::window::event& message);
  void unregister_and_destroy_window();

  std::string title_;
  int x_;
  int y_;
  int width_;
  int height_;
  platform::window::window_handle handle_ = nullptr;
  gl_context_win32 context_;

  inline static bool probe_pending_ = true;
  inline static int multisample_format_ = -1;
  // Ctrl+Shift+Alt+F11 drops key presses and mouse input to the toolkit until pressed again.
  inline static bool input_frozen_ = false;
};

}  // namespace oxel::gl
