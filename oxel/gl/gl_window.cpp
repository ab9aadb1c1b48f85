#include "oxel/gl/gl_window.h"

#include <GL/glew.h>

#include "oxel/display_enumerator.h"
#include "oxel/gl/gl_window_manager.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"

namespace oxel::gl {
namespace {

namespace pw = platform::window;

const char* const channel = "gl.window";

gl_window_manager* manager() { return singleton<gl_window_manager>::get_instance(); }

}  // namespace

gl_window::gl_window(const std::string& title, int x, int y, int width, int height,
                     unsigned style, bool show)
    : title_(title), x_(x), y_(y), width_(width), height_(height) {
  manager()->register_window_classes();
  handle_ = pw::create_window(gl_window_class_name, title_, x_, y_, width_, height_, style, show);
  if (handle_ == nullptr) {
    log_error.begin_message(channel) << "unable to create gl_window" << log_end;
    return;
  }
  gl_window_manager::add_window(this);
  log_info.begin_message(channel) << "successfully created gl_window" << log_end;
}

gl_window::~gl_window() {
  context_.destroy();
  unregister_and_destroy_window();
}

void gl_window::unregister_and_destroy_window() {
  if (handle_ == nullptr) return;
  gl_window_manager::remove_window(this);
  pw::destroy_window(handle_);
  handle_ = nullptr;
}

int gl_window::destroy() {
  const int context_result = context_.destroy();
  if (handle_ == nullptr) return context_result;
  gl_window_manager::remove_window(this);
  const bool destroyed = pw::destroy_window(handle_);
  handle_ = nullptr;
  return destroyed ? 1 : 0;
}

int gl_window::init_context(bool vsync, bool multisample, bool make_current) {
  if (probe_pending_ && multisample) {
    gl_window dummy("dummy window", 0, 0, 1920, 1080, pw::style_popup, true);
    multisample_format_ = dummy.get_context()->find_multisample_format(dummy.get_handle());
    probe_pending_ = false;
    dummy.destroy();
  }
  const int format = multisample && multisample_format_ >= 1 ? multisample_format_ : -1;
  int result = 0;
  if (handle_ != nullptr) result = context_.init(handle_, vsync, format, make_current);
  if (make_current) {
    // A new window shows black at once.
    context_.make_current();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_MULTISAMPLE);
    context_.swap_buffers();
  }
  return result;
}

void gl_window::show(pw::show_command command) { pw::show_window(handle_, command); }

void gl_window::set_visible(bool visible) {
  pw::show_window(handle_, visible ? pw::show_command::show_normal : pw::show_command::hide);
}

void gl_window::set_position(int x, int y, int width, int height, unsigned flags) {
  x_ = x;
  y_ = y;
  width_ = width;
  height_ = height;
  pw::set_window_position(handle_, x, y, width, height, flags);
}

void gl_window::get_position(int& x, int& y, int& width, int& height) const {
  x = x_;
  y = y_;
  width = width_;
  height = height_;
}

void gl_window::fit_to_first_display() {
  const auto displays = singleton<display_enumerator>::get_instance()->get_mode_list();
  if (!displays.empty() && !displays.front().modes.empty()) {
    x_ = 0;
    y_ = 0;
    width_ = displays.front().modes.front().width;
    height_ = displays.front().modes.front().height;
  }
  set_position(x_, y_, width_, height_, 0);
}

void gl_window::set_focus() { pw::set_focus(handle_); }

bool gl_window::is_visible() const { return pw::is_window_visible(handle_); }

bool gl_window::is_minimized() const { return pw::is_window_minimized(handle_); }

}  // namespace oxel::gl
