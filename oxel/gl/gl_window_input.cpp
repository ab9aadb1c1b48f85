#include "oxel/gl/gl_window.h"
#include "oxel/gl/gl_window_manager.h"
#include "oxel/system/win32/input_tools.h"
#include "platform/window/virtual_keys.h"

namespace oxel::gl {
namespace {

namespace pw = platform::window;

constexpr int button_of(pw::mouse_button b) {
  switch (b) {
    case pw::mouse_button::left: return 0;
    case pw::mouse_button::middle: return 1;
    case pw::mouse_button::right: return 2;
    default: return -1;
  }
}

}  // namespace

bool gl_window::on_window_event(const pw::event& message) {
  switch (message.type) {
    case pw::event_type::close:
      pw::post_quit();
      return true;
    case pw::event_type::focus_gained:
    case pw::event_type::focus_lost:
      win32::set_cursor(win32::system_cursor::arrow);
      return true;
    case pw::event_type::key_down:
    case pw::event_type::key_up:
    case pw::event_type::character:
      dispatch_key(message);
      return true;
    case pw::event_type::button_down:
    case pw::event_type::button_double_click:
      pw::capture_mouse(true);
      dispatch_mouse(message);
      return true;
    case pw::event_type::button_up:
      pw::capture_mouse(false);
      dispatch_mouse(message);
      return true;
    case pw::event_type::mouse_move:
    case pw::event_type::mouse_wheel:
      dispatch_mouse(message);
      return true;
    default:
      return false;
  }
}

void gl_window::dispatch_key(const pw::event& message) {
  input_receiver* receiver = gl_window_manager::get_input_receiver();
  switch (message.type) {
    case pw::event_type::key_down:
      if (message.ctrl && message.shift && message.alt && message.key == pw::vk::f11) {
        input_frozen_ = !input_frozen_;
        return;
      }
      if (!input_frozen_ && receiver != nullptr) receiver->on_key(message.key, pw::key_phase::first_press);
      return;
    case pw::event_type::key_up:
      if (!input_frozen_ && receiver != nullptr) receiver->on_key(message.key, pw::key_phase::release);
      return;
    case pw::event_type::character:
      if (receiver != nullptr) receiver->on_char(static_cast<unsigned char>(message.character & 0xFF));
      return;
    default:
      return;
  }
}

void gl_window::dispatch_mouse(const pw::event& message) {
  input_receiver* receiver = gl_window_manager::get_input_receiver();
  if (input_frozen_ || receiver == nullptr) return;
  int button = button_of(message.button);
  int action = -1;
  switch (message.type) {
    case pw::event_type::button_down: action = 0; break;
    case pw::event_type::button_up: action = 1; break;
    case pw::event_type::button_double_click:
      button = 0;
      action = 4;
      break;
    case pw::event_type::mouse_move:
      if (message.buttons_held == 0) {
        receiver->on_mouse_move(message.x, message.y);
        return;
      }
      button = -1;  // a drag
      break;
    case pw::event_type::mouse_wheel:
      button = 1;
      action = message.wheel_delta > 0 ? 5 : 6;
      break;
    default:
      return;
  }
  receiver->on_mouse_button(message.x, message.y, button, action);
}

}  // namespace oxel::gl
