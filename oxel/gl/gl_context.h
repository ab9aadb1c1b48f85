#pragma once

#include "platform/window/window.h"

namespace oxel::gl {

// A GL rendering context bound to a window's drawing surface.
class gl_context {
 public:
  virtual ~gl_context() = default;

  // Creates the context for `window` with the pixel format (negative: the
  // usual format is chosen); with a null window only the swap control of the
  // current context is looked up. Returns the result of set_vsync(vsync).
  virtual int init(platform::window::window_handle window, bool vsync, int pixel_format,
                   bool make_current) = 0;
  // Probes a 4-sample (else 2-sample) format through a throw-away window; -1 when none.
  virtual int find_multisample_format(platform::window::window_handle window) = 0;
  // Lets `other`, which must hold no GL objects yet, share this context's objects.
  virtual bool share_lists(gl_context* other) = 0;
  // Releases everything; always 0.
  virtual int destroy() = 0;
  virtual bool make_current() = 0;
  virtual bool release_current() = 0;
  virtual bool swap_buffers() = 0;
  virtual bool get_vsync() = 0;
  // 1 when the swap interval was set, 0 when it failed or cannot be set.
  virtual int set_vsync(bool on) = 0;
  // The drawing surface the context renders to (the window on this platform).
  virtual platform::window::window_handle get_device_context() = 0;
  virtual platform::window::context_handle get_render_context() = 0;
};

}  // namespace oxel::gl
