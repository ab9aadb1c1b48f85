/*
 * Draws live particles as textured squares with immediate-mode OpenGL and a fragment program. A
 * draw saves the GL state, sets blending, narrows the viewport, binds the program with its
 * parameters and then sends four vertices per particle. The state comes back when the saving
 * object leaves its scope, so code added to the draw may return early but must unbind the program
 * itself.
 */
#include "oxel/particles/particle_renderers.h"

#include <GL/glew.h>

#include "oxel/particles/particle_shaders.h"

namespace oxel::particles {

namespace {

// The GL states a renderer changes, saved for the draw and restored after it.
class saved_states {
 public:
  saved_states() {
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_POINT_BIT | GL_LINE_BIT | GL_CURRENT_BIT |
                 GL_VIEWPORT_BIT | GL_TEXTURE_BIT | GL_DEPTH_BUFFER_BIT);
  }
  ~saved_states() { glPopAttrib(); }
  saved_states(const saved_states&) = delete;
  saved_states& operator=(const saved_states&) = delete;
};

void set_blending(int blend_mode) {
  glEnable(GL_BLEND);
  // Without the depth test, overlapping sprites blend in the order of the particle list.
  glDisable(GL_DEPTH_TEST);
  if (blend_mode == 0) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  else if (blend_mode == 1) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
}

}  // namespace

particle_sprite_renderer::particle_sprite_renderer() {
  program_.load(particle_program_text(particle_sprite_shader_source), "particle_sprite_renderer_fp");
}

void particle_sprite_renderer::draw(const std::vector<particle>& live, float opacity, float offset, float gain) {
  if (live.empty()) return;
  saved_states saved;
  set_blending(settings.blend_mode);
  GLint current[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, current);
  // The fractions apply to the viewport in force: for 800 by 600 at the origin, {0.5, 0, 0.5, 1}
  // gives x 400, y 0, width 400, height 600.
  glViewport(current[0] + static_cast<GLint>(viewport[0] * static_cast<float>(current[2])),
             current[1] + static_cast<GLint>(viewport[1] * static_cast<float>(current[3])),
             static_cast<GLsizei>(viewport[2] * static_cast<float>(current[2])),
             static_cast<GLsizei>(viewport[3] * static_cast<float>(current[3])));
  if (program_.is_loaded()) {
    program_.bind();
    // Parameter numbers follow the order of the uniforms in the shader source: 0 is bc, 1 is
    // alpha, and 2 to 9 are texture0 to texture7. Reordering either side breaks the match.
    program_.set_parameter_2f(0, offset, gain);
    program_.set_parameter_1f(1, opacity);
    for (int slot = 0; slot < 8; ++slot) {
      const unsigned name = textures[static_cast<std::size_t>(slot)];
      if (name != 0 && glIsTexture(name)) program_.set_texture_parameter(2 + slot, name);
    }
  }
  const float h = settings.size;
  glBegin(GL_QUADS);
  for (const particle& p : live) {
    // The slot travels as the third texture coordinate, by which the shader picks its sampler.
    const float s = static_cast<float>(p.texture_slot);
    const float w = p.texture_size[0], t = p.texture_size[1];
    glColor4f(p.colour[0], p.colour[1], p.colour[2], p.colour[3]);
    glTexCoord3f(0, 0, s);
    glVertex3f(p.position[0] - h, p.position[1] - h, p.position[2]);
    glTexCoord3f(w, 0, s);
    glVertex3f(p.position[0] + h, p.position[1] - h, p.position[2]);
    glTexCoord3f(w, t, s);
    glVertex3f(p.position[0] + h, p.position[1] + h, p.position[2]);
    glTexCoord3f(0, t, s);
    glVertex3f(p.position[0] - h, p.position[1] + h, p.position[2]);
  }
  glEnd();
  if (program_.is_loaded()) program_.unbind();
}

}  // namespace oxel::particles
