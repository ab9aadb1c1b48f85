#include "header/varelo_dialog.h"

#include <GL/glew.h>

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/singleton.h"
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

void varelo_dialog::draw() {
  oxel::gl::gl_context* context = get_context();
  if (!is_created() || context == nullptr) return;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  get_position(x, y, width, height);
  if (width <= 0 || height <= 0) return;
  glViewport(0, 0, width, height);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  {
    const oxel::monitoring::profiler_scope section("oglui::draw()");
    auto* ui = oxel::singleton<oxel::oglui::oglui_interface>::get_instance();
    ui->set_surface_origin(oxel::oglui::vector2i(0, 0));
    ui->set_surface_size(width, height);
    ui->render_frame();
  }
  context->swap_buffers();
}
