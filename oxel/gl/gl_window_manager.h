#pragma once

#include <memory>
#include <vector>

#include "oxel/gl/gl_window.h"
#include "oxel/gl/input_receiver.h"
#include "oxel/singleton.h"
#include "platform/window/events.h"

namespace oxel::gl {

// The registry of GL windows: window classes, the live windows in creation
// order, and the routing of window messages to them.
class gl_window_manager {
 public:
  // Sets the system's double-click time to 200 ms.
  gl_window_manager();
  gl_window_manager(const gl_window_manager&) = delete;
  gl_window_manager& operator=(const gl_window_manager&) = delete;

  // Registers both window classes unless done; a failure is retried by the next window.
  void register_window_classes();
  void unregister_window_classes();
  bool are_classes_registered() const { return classes_registered_; }

  static void add_window(gl_window* window);
  // Removes the first entry with the same handle.
  static void remove_window(gl_window* window);
  static const std::vector<gl_window*>& get_windows() { return windows_; }

  // Hands a message to the window it belongs to; true when that window handled it.
  static bool window_event_callback(platform::window::window_handle handle,
                                    const platform::window::event& message);
  // Delivers every pending message; false once the application was asked to quit.
  static bool dispatch_messages();

  // A hidden window whose context shares the first window's objects (for
  // upload threads); null when there is no window yet.
  static std::unique_ptr<gl_window> create_shared_window();

  // The toolkit's input entry points (null: input goes nowhere).
  static void set_input_receiver(input_receiver* receiver) { receiver_ = receiver; }
  static input_receiver* get_input_receiver() { return receiver_; }

 private:
  bool classes_registered_ = false;

  inline static std::vector<gl_window*> windows_;
  inline static input_receiver* receiver_ = nullptr;
};

inline constexpr const char* gl_window_class_name = "oxel_gl_window_class";
inline constexpr const char* gl_window_class_no_cursor_name = "oxel_gl_window_class_no_cursor";

}  // namespace oxel::gl
