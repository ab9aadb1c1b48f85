#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

#include "oxel/gl/gl_context.h"

namespace oxel::gl {

// The GL context of a window, over the platform's window-system binding.
// It does not own the window; it owns the rendering context.
class gl_context_win32 : public gl_context {
 public:
  gl_context_win32();
  ~gl_context_win32() override;
  gl_context_win32(const gl_context_win32&) = delete;
  gl_context_win32& operator=(const gl_context_win32&) = delete;

  int init(platform::window::window_handle window, bool vsync, int pixel_format,
           bool make_current) override;
  int find_multisample_format(platform::window::window_handle window) override;
  bool share_lists(gl_context* other) override;
  int destroy() override;
  bool make_current() override;
  bool release_current() override;
  bool swap_buffers() override;
  bool get_vsync() override;
  int set_vsync(bool on) override;
  platform::window::window_handle get_device_context() override { return device_context_; }
  platform::window::context_handle get_render_context() override { return render_context_; }

  // The context last made current on the calling thread, or null.
  static gl_context_win32* get_current();
  // Whether the calling thread has an entry in the map of current contexts.
  static bool has_current_entry();

 private:
  // Loads the GL entry points once per process; false on failure and on every later call.
  static bool init_glew();
  void resolve_swap_control();
  int search_multisample_format(platform::window::window_handle window);
  // True when this context is the current one of a thread other than the caller's.
  bool is_current_elsewhere() const;

  platform::window::window_handle window_ = nullptr;
  platform::window::window_handle device_context_ = nullptr;
  platform::window::context_handle render_context_ = nullptr;
  // The swap interval can be set and read back.
  bool swap_control_resolved_ = false;

  inline static std::atomic<int> live_count_{0};
  inline static std::recursive_mutex current_mutex_;
  inline static std::map<std::uint32_t, gl_context_win32*> current_;
  inline static std::atomic<bool> glew_pending_{true};
};

}  // namespace oxel::gl
