#include "header/varelo_dialog.h"

#include "platform/window/window.h"

namespace {

constexpr const char* window_title = "Varelo Drevan";
constexpr int default_width = 1920;
constexpr int default_height = 1080;

}  // namespace

varelo_dialog::varelo_dialog()
    : oxel::gl::gl_window(window_title, 0, 0, default_width, default_height,
                          platform::window::style_popup, true) {
  if (is_created()) set_focus();
}

varelo_dialog::~varelo_dialog() { destroy(); }
