// Quads and textures as the toolkit draws them.
#include <GL/glew.h>

#include "oxel/gl/engine.h"
#include "oxel/gl/quad_indices.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/gl_skin_texture.h"
#include "oxel/gl/ui/oglui/oglui_drawing_internal.h"
#include "oxel/singleton.h"

namespace oxel::oglui::detail {

// Gives null when the skin has no picture for the style and state, when the picture is of another
// kind than gl_skin_texture, or when it or its texture is not valid. The texture still belongs to
// the picture, so the caller must not delete it.
gl::texture_rectangle* find_skin_texture(const skin& pictures, skin_style style, int state) {
  skin_texture* found = nullptr;
  if (!pictures.find_texture(found, style, state, 0) || found == nullptr) return nullptr;
  auto* picture = dynamic_cast<gl_skin_texture*>(found);
  if (picture == nullptr || !picture->is_valid()) return nullptr;
  gl::texture_rectangle& texture = picture->get_texture();
  return texture.is_valid() ? &texture : nullptr;
}

void draw_texture(gl::texture& texture, float x, float y, float w, float h, bool mirror_x,
                  bool mirror_y) {
  if (!texture.is_valid()) return;
  const float tw = static_cast<float>(texture.get_width());
  const float th = static_cast<float>(texture.get_height());
  // Texture coordinates count texels, from 0 to the texture's size, as rectangle textures need,
  // not from 0 to 1. Mirroring swaps the two ends: a texture 64 wide runs from 64 to 0.
  const float s0 = mirror_x ? tw : 0.0f;
  const float s1 = mirror_x ? 0.0f : tw;
  const float t0 = mirror_y ? th : 0.0f;
  const float t1 = mirror_y ? 0.0f : th;
  // Corners in quad_indices order: (x, y), (x+w, y), (x, y+h), (x+w, y+h).
  const float positions[8] = {x, y, x + w, y, x, y + h, x + w, y + h};
  const float texcoords[8] = {s0, t0, s1, t0, s0, t1, s1, t1};
  glActiveTexture(GL_TEXTURE0);
  texture.bind();
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  // Both arrays are locals in client memory, so no GL_ARRAY_BUFFER may be bound here, and the draw
  // call must come before the function returns.
  glVertexPointer(2, GL_FLOAT, 0, positions);
  glTexCoordPointer(2, GL_FLOAT, 0, texcoords);
  glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, gl::quad_indices);
  // The arrays are switched off and the texture is unbound so that later drawing does not pick up
  // pointers to locals that are gone.
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glBindTexture(texture.get_target(), 0);
}

void draw_rectangle(float x, float y, float w, float h) {
  singleton<gl::engine>::get_instance()->draw_rectangle(x, y, w, h);
}

// The colours run from left to right and the alpha from top to bottom. The top corners multiply
// top_alpha by the colour's own alpha, while the bottom corners take bottom_alpha as it is: with
// 0.5 and 0.2 and a colour alpha of 0.8, the top gets 0.4 and the bottom 0.2.
void draw_horizontal_gradient(float x, float y, float w, float h, const color4& left,
                              const color4& right, float top_alpha, float bottom_alpha) {
  const auto vertex = [](const color4& c, float alpha, float vx, float vy) {
    return gl::color_vertex_2f{static_cast<float>(c.x()), static_cast<float>(c.y()),
                               static_cast<float>(c.z()), alpha, vx, vy};
  };
  // The corners go top left, bottom left, top right, bottom right, the zigzag a triangle strip
  // needs to fill the rectangle with two triangles.
  singleton<gl::engine>::get_instance()->draw_colored_vertices_2d(
      {vertex(left, top_alpha * static_cast<float>(left.w()), x, y),
       vertex(left, bottom_alpha, x, y + h),
       vertex(right, top_alpha * static_cast<float>(right.w()), x + w, y),
       vertex(right, bottom_alpha, x + w, y + h)},
      GL_TRIANGLE_STRIP);
}

}  // namespace oxel::oglui::detail
