/*
 * Draws text as textured quads cut from a face's atlas. create_text finds the face, sees that its
 * atlas is uploaded, writes the quads into a vertex buffer and draws them, then fills a font_text
 * with the buffer and texture. draw_text replays such a record without looking the face up again.
 */
#include <GL/glew.h>

#include <cstdint>
#include <memory>

#include "oxel/font/font_manager.h"
#include "oxel/font/font_manager_internal.h"
#include "platform/window/window.h"

namespace oxel {
namespace detail {

void upload_atlas(font_face& face) {
  if (face.pending_atlas.empty() || platform::window::get_current_context() == nullptr) return;
  face.atlas.create(atlas_cells * face.cell_width, atlas_cells * face.cell_height,
                    face.pending_atlas.data(), GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA,
                    GL_UNSIGNED_BYTE, false);
  // An empty vector marks the upload as done, so later calls return at the first test.
  face.pending_atlas.clear();
  face.pending_atlas.shrink_to_fit();
}

}  // namespace detail

namespace {

using vertex_array = gl::gl_vertex_array<gl::vertex_t2f_v2f>;

// One bind and one draw call for the whole text.
void draw_quads(const gl::texture_rectangle& atlas, vertex_array& vertices,
                std::size_t characters, float x, float y) {
  // The quads are relative to their own origin, so the position is only a translation, undone
  // below by its opposite rather than by a matrix pop.
  glTranslatef(x, y, 0);
  glEnable(GL_TEXTURE_RECTANGLE);
  glBindTexture(GL_TEXTURE_RECTANGLE, atlas.get_id());
  vertices.draw_arrays(GL_TRIANGLES, 0,
                       static_cast<std::uint32_t>(characters * detail::vertices_per_character));
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  glDisable(GL_TEXTURE_RECTANGLE);
  glTranslatef(-x, -y, 0);
}

}  // namespace

font_text font_manager::create_text(const std::string& text, float x, float y,
                                    const gl::font_style& style, int alignment) {
  font_text record;
  font_face* found = find_or_load(style);
  if (found == nullptr) return record;
  font_face& face = *found;
  const int width = detail::measure_text(face, text);
  const detail::text_origin origin = detail::align_text(x, y, width, face.text_height, alignment);
  if (text.empty()) return record;
  detail::upload_atlas(face);
  // No glyphs, or no context to draw with.
  if (!face.atlas.is_valid()) return record;
  auto vertices = std::make_shared<vertex_array>(true);
  const std::string codes = detail::character_codes(text);
  // Counted in 64 bits because the draw call takes 32: 715,827,882 characters give 4,294,967,292
  // vertices and fit, one more does not.
  const std::uint64_t count = std::uint64_t{codes.size()} * detail::vertices_per_character;
  if (count > UINT32_MAX || !vertices->allocate(static_cast<std::uint32_t>(count), GL_STREAM_DRAW))
    return record;
  gl::vertex_t2f_v2f* out = vertices->map_buffer();
  if (out != nullptr) detail::write_text_quads(face, codes, out);
  vertices->unmap_buffer();
  if (out == nullptr) return record;

  draw_quads(face.atlas, *vertices, codes.size(), origin.x, origin.y);
  // The text is set only once the quads are drawn, and draw_text skips a record whose text is
  // empty. The aligned origin is not stored, so a replay starts from the (x, y) it is given,
  // without alignment.
  record.text = text;
  record.characters = codes.size();
  record.texture = face.atlas;
  record.vertices = std::move(vertices);
  return record;
}

void font_manager::draw_text(const font_text& record, float x, float y) {
  if (record.text.empty() || !record.texture.is_valid() || !record.vertices) return;
  draw_quads(record.texture, *record.vertices, record.characters, x, y);
}

}  // namespace oxel
