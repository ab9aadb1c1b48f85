/*
 * Abstract interface through which callers place, show and query a native window and reach its GL
 * context without knowing the concrete class. It holds no state.
 */
#pragma once

#include "oxel/gl/gl_context.h"
#include "platform/window/window.h"

namespace oxel::gl {

// A native window that can host a GL context.
class window {
 public:
  // Virtual, so that deleting through a pointer to this interface runs the implementing class's
  // destructor.
  virtual ~window() = default;

  virtual int destroy() = 0;
  virtual bool is_created() const = 0;
  virtual platform::window::window_handle get_handle() const = 0;
  virtual int init_context(bool vsync, bool multisample, bool make_current) = 0;
  virtual gl_context* get_context() = 0;
  virtual void show(platform::window::show_command command) = 0;
  virtual void set_visible(bool visible) = 0;
  virtual void set_position(int x, int y, int width, int height, unsigned flags) = 0;
  // The results come back through the four references.
  virtual void get_position(int& x, int& y, int& width, int& height) const = 0;
  virtual void fit_to_first_display() = 0;
  virtual void set_focus() = 0;
  virtual bool is_visible() const = 0;
  virtual bool is_minimized() const = 0;
};

}  // namespace oxel::gl
