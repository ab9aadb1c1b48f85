#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "oxel/gl/gl_vertex.h"
#include "oxel/gl/texture.h"

namespace oxel {

// A text laid out once by font_manager::create_text, to be drawn again
// without being rebuilt: its quads (u, v, x, y; u and v in atlas pixels) and
// the atlas they sample, which the record keeps alive.
struct font_text {
  std::string text;
  std::size_t characters = 0;  // quads drawn: the text's characters, not its bytes
  gl::texture_rectangle texture;
  // Null for an empty text or a face that could not be loaded.
  std::shared_ptr<gl::gl_vertex_array<gl::vertex_t2f_v2f>> vertices;
};

}  // namespace oxel
