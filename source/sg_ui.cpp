#include "header/sg_ui.h"

#include <GL/glew.h>

#include <algorithm>

#include "header/varelo_data.h"
#include "header/varelo_model.h"
#include "header/views.h"
#include "oxel/gl/texture.h"

namespace oxel::sg {

namespace {
int drawn_outputs = 0;
}

void sg_ui::render_outputs(const projector_window_layout& layout, int x_offset, int window_height,
                           gl::texture_rectangle* picture) {
  drawn_outputs = 0;
  if (layout.model == nullptr || picture == nullptr || !picture->is_valid()) return;
  varelo_data& station = layout.model->get_local_station();
  const int px = views::clamp_window_size(views::head_width(station.ui.projector_resolution_x));
  const int py = views::clamp_window_size(station.ui.projector_resolution_y);
  int running_x = 0;
  for (const int index : layout.outputs) {
    const varelo_output* output = station.get_output(index);
    if (output == nullptr) continue;
    const int w = output->c_width < 1 ? px : views::clamp_window_size(output->c_width);
    const int h = output->c_height < 1 ? py : views::clamp_window_size(output->c_height);
    const int x = output->o_x >= 0 ? output->o_x : running_x;
    const int y = output->o_y >= 0 ? output->o_y : 0;
    running_x = std::max(running_x, x + w);
    glViewport(x_offset + x, window_height - y - h, w, h);
    glClear(GL_DEPTH_BUFFER_BIT);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    picture->draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
    glDisable(GL_TEXTURE_RECTANGLE);
    ++drawn_outputs;
  }
}

int sg_ui::get_drawn_outputs() { return drawn_outputs; }

namespace {
std::function<void(const oglui::mouse_event&)>& editor_mouse_handler() {
  static std::function<void(const oglui::mouse_event&)> handler;
  return handler;
}
}  // namespace

void sg_ui::on_mouse_event(const oglui::mouse_event& e) {
  if (editor_mouse_handler()) editor_mouse_handler()(e);
}

void sg_ui::set_mouse_handler(std::function<void(const oglui::mouse_event&)> handler) {
  editor_mouse_handler() = std::move(handler);
}

}  // namespace oxel::sg
