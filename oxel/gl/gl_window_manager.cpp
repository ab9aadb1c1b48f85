#include "oxel/gl/gl_window_manager.h"

#include <algorithm>
#include <exception>
#include <iostream>

#include "oxel/log_stream.h"

namespace oxel::gl {
namespace {

namespace pw = platform::window;

bool register_class(const char* name, platform::os::cursor_shape cursor) {
  const pw::class_result r = pw::register_class(name, cursor);
  if (r == pw::class_result::registered || r == pw::class_result::already_exists) return true;
  std::cout << "unable to register " << name << std::endl;
  return false;
}

}  // namespace

gl_window_manager::gl_window_manager() { pw::set_double_click_time(200); }

void gl_window_manager::register_window_classes() {
  if (classes_registered_) return;
  if (!register_class(gl_window_class_name, platform::os::cursor_shape::arrow)) return;
  if (!register_class(gl_window_class_no_cursor_name, platform::os::cursor_shape::none)) return;
  classes_registered_ = true;
}

void gl_window_manager::unregister_window_classes() {
  if (!classes_registered_) return;
  pw::unregister_class(gl_window_class_name);
  pw::unregister_class(gl_window_class_no_cursor_name);
  classes_registered_ = false;
}

void gl_window_manager::add_window(gl_window* window) { windows_.push_back(window); }

void gl_window_manager::remove_window(gl_window* window) {
  const auto it = std::find_if(windows_.begin(), windows_.end(), [window](gl_window* w) {
    return w->get_handle() == window->get_handle();
  });
  if (it != windows_.end()) windows_.erase(it);
}

bool gl_window_manager::window_event_callback(pw::window_handle handle, const pw::event& message) {
  try {
    for (gl_window* w : windows_)
      if (w->get_handle() == handle) return w->on_window_event(message);
  } catch (const std::exception& e) {
    log_error.begin_message("gl.window")
        << "Main Thread : exception during gl_window_manager::window_event_callback() - "
        << e.what() << log_end;
  } catch (...) {
    log_error.begin_message("gl.window")
        << "Main Thread : exception during gl_window_manager::window_event_callback()" << log_end;
  }
  return false;
}

bool gl_window_manager::dispatch_messages() {
  bool keep_running = true;
  pw::event message;
  while (pw::poll_event(message)) {
    if (message.type == pw::event_type::quit) {
      keep_running = false;
      continue;
    }
    if (message.window != nullptr) window_event_callback(message.window, message);
  }
  return keep_running;
}

std::unique_ptr<gl_window> gl_window_manager::create_shared_window() {
  if (windows_.empty()) return nullptr;
  gl_window* first = windows_.front();
  auto shared = std::make_unique<gl_window>("", 0, 0, 256, 256, pw::style_popup, true);
  shared->show(pw::show_command::hide);
  shared->init_context(true, false, false);
  first->get_context()->share_lists(shared->get_context());
  return shared;
}

}  // namespace oxel::gl
