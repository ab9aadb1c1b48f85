// Pictures of the registered windows for the Ctrl+Alt+F4 hot key.
#include <GL/glew.h>

#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/engine.h"
#include "oxel/gl/gl_vertex.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"
#include "oxel/system/win32/file_operations.h"
#include "platform/window/window.h"

namespace oxel::oglui {
namespace {

constexpr const char* snapshot_folder = "screenshots";

}  // namespace

void oglui_interface::save_snapshots(bool all) {
  const win32::make_directory_result made = win32::make_directories(snapshot_folder, false);
  if (made.code == 2) {
    log_error.begin_message("oglui") << made.message << log_end;
    return;
  }
  if (platform::window::get_current_context() == nullptr) {
    log_warning.begin_message("oglui") << "no GL context to render the snapshots with" << log_end;
    return;
  }
  // The GL state of the frame, at full brightness.
  load_program();
  gl::engine* engine = singleton<gl::engine>::get_instance();
  engine->enable_lighting(false);
  engine->enable_depth_test(true);
  glDepthFunc(GL_LEQUAL);
  engine->enable_blend(true);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  program_->bind();
  set_shader_state(2, 1.0f, 1.0f, false);
  // Pictures are taken at brightness 1; the user's setting comes back after.
  const float brightness = global_brightness_;
  global_brightness_ = 1.0f;
  if (program_->is_loaded()) set_program_parameter(detail::program_global_brightness, 1.0f);
  gl::gl_vbo::delete_pending_buffers();

  std::vector<container*> chosen;
  if (all) chosen = top_containers_;
  else if (container* front = get_top_container()) chosen.push_back(front);
  // Showing a window brings it to the front; the drawing order is kept as it was.
  const std::vector<container*> order = top_containers_;
  for (container* c : chosen) {
    if (c->get_label().empty() || c->get_width() <= 0 || c->get_height() <= 0) continue;
    const vector2i position = c->get_position();
    const int policy = c->get_position_policy();
    const bool visible = c->is_visible();
    c->set_position(0, 0);
    c->show();
    c->set_fade_alpha(1.0f);
    c->save_snapshot(std::string(snapshot_folder) + "/");
    c->set_visible(visible);
    c->set_position(position.x(), position.y());
    c->set_position_policy(policy);
  }
  top_containers_ = order;
  set_global_brightness(brightness);
  program_->unbind();
  engine->enable_blend(false);
  glDepthFunc(GL_LESS);
}

}  // namespace oxel::oglui
