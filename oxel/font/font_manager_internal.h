#pragma once

#include <cstdint>
#include <string>

#include "oxel/font/font_face.h"
#include "oxel/font/font_rasterizer.h"
#include "oxel/gl/vertex_layouts.h"

namespace oxel::detail {

// Number of character codes a face holds, and cells per atlas row and column.
inline constexpr int face_code_count = 256;
inline constexpr int atlas_cells = 16;
inline constexpr int vertices_per_character = 6;

// A coverage value with the slight gamma lift of the atlas: 255 x (v / 255)^0.9.
std::uint8_t lift_coverage(std::uint8_t coverage);

// Renders the 256 codes: the glyph table, cell size, text height and the
// atlas texels (luminance and alpha both the lifted coverage). A face without
// any visible glyph gets no atlas and no glyphs.
void build_face(const font_rasterizer& rasterizer, font_face& face);

// Uploads the face's pending atlas texels into its texture and frees them,
// when a GL context is current on this thread; nothing otherwise.
void upload_atlas(font_face& face);

// The glyph a code is drawn and measured with: its own, else that of code 0,
// else none.
const font_glyph* glyph_for(const font_face& face, unsigned char code);

// The face's codes for a UTF-8 text, one byte per character: a character up
// to U+00FF is its own code, a higher one is drawn as '?'. Bytes that do not
// form UTF-8 stay as they are, so older one-byte texts still draw.
std::string character_codes(const std::string& text);

// Sum of the advances of the text's characters.
int measure_text(const font_face& face, const std::string& text);

// Where a text of that box goes for an alignment (see font_manager::create_text).
struct text_origin {
  float x = 0;
  float y = 0;
};
text_origin align_text(float x, float y, int width, int height, int alignment);

// Writes the quads of a text's codes (character_codes), six vertices per
// code, relative to its origin.
void write_text_quads(const font_face& face, const std::string& codes, gl::vertex_t2f_v2f* out);

}  // namespace oxel::detail
