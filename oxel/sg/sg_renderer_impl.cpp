// The drawing steps that the renderer's passes share.
#include <GL/glew.h>

#include "oxel/gl/engine.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/sg_renderer_internal.h"
#include "oxel/singleton.h"

namespace oxel::sg::detail {

// The keeper members are constructed before this body runs, so point_smooth_ is in place before
// the enable changes that state.
frame_states::frame_states() { glEnable(GL_POINT_SMOOTH); }

void draw_background(const sg_render_options& options) {
  // Named locals, so the keepers live until the function returns; they must come before the
  // disables, which change the states they keep.
  const gl::state_keeper depth_test(gl::graphic_state::depth_test);
  const gl::state_keeper texture_2d(gl::graphic_state::texture_2d);
  const gl::state_keeper texture_rectangle(gl::graphic_state::texture_rectangle);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_RECTANGLE);
  gl::engine& engine = *singleton<gl::engine>::get_instance();
  const sg_render_options::color& c = options.background_color;
  engine.set_color(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                   static_cast<float>(options.opacity));
  // A 0 to 1 projection makes the unit square cover the whole viewport whatever its size; both
  // pops below belong to this push.
  engine.push_ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
  engine.draw_rectangle(0.0f, 0.0f, 1.0f, 1.0f);
  engine.pop_projection();
  engine.pop_modelview();
}

void pop_gl_matrices() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

}  // namespace oxel::sg::detail
