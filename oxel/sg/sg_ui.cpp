#include "oxel/sg/sg_ui.h"

#include <GL/glew.h>

#include <atomic>

namespace oxel::sg {
namespace {
std::atomic<int> render_count{0};
}  // namespace

void sg_ui::render_scene(int width, int height, int mode, int options) {
  (void)mode;
  (void)options;
  ++render_count;
  if (width < 1 || height < 1) return;
  GLfloat previous[4] = {0, 0, 0, 0};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glClearColor(previous[0], previous[1], previous[2], previous[3]);
}

int sg_ui::get_render_count() { return render_count; }

}  // namespace oxel::sg
