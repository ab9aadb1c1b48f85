/*
 * Sets flat colours and shifts the drawing origin for small items. Both change GL's fixed-function
 * state, so a GL context must be current.
 */
#include <GL/glew.h>

#include "oxel/gl/ui/oglui/button_drawing_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"

namespace oxel::oglui::detail {

void set_flat_state(float r, float g, float b, float a, int colorize, float intensity) {
  singleton<oglui_interface>::get_instance()->set_shader_state_color(color4(1.0, 1.0, 1.0, 1.0), colorize,
                                                                     1.0f, intensity, false);
  // Comes after the toolkit call so that this colour is the one left in effect.
  glColor4f(r, g, b, a);
}

origin_translation::origin_translation(const vector2i& origin) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslatef(static_cast<float>(origin.x()), static_cast<float>(origin.y()), 0.0f);
}

origin_translation::~origin_translation() {
  // Drawing in between may have selected another matrix stack, and the pop must match the
  // constructor's push.
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

}  // namespace oxel::oglui::detail
