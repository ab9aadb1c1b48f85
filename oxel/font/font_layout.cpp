/*
 * Decodes text to one-byte character codes, measures and aligns it, and writes its triangles.
 * measure_text and character_codes share next_code, and measuring and drawing share glyph_for, so
 * a measured width matches the drawn pen moves. measure_text takes the undecoded text, while
 * write_text_quads expects the result of character_codes; decoding twice could change the
 * characters.
 */
#include "oxel/font/font_manager_internal.h"

namespace oxel::detail {

// The glyph of code 0 stands in for a missing one; the result is null when the face lacks that
// too.
const font_glyph* glyph_for(const font_face& face, unsigned char code) {
  if (const font_glyph* own = face.find_glyph(code)) return own;
  return face.find_glyph(0);
}

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the UTF-8 sequence that starts at `at`, 0 when it is none.
std::size_t sequence_length(const std::string& text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  // C0 and C1 could only start overlong forms, and leads above F4 lie beyond Unicode, so they
  // count as no sequence.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  // A sequence cut off by the end of the text is none, which also keeps the loop below inside the
  // string.
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if (!is_continuation(static_cast<unsigned char>(text[at + i]))) return 0;
  return length;
}

// The character code of the text at `at` (a byte, a two-byte sequence up to
// U+00FF, '?' for any other sequence); `at` moves past it.
char next_code(const std::string& text, std::size_t& at) {
  const std::size_t length = static_cast<unsigned char>(text[at]) < 0x80 ? 0 : sequence_length(text, at);
  // A byte that starts no sequence is its own code, so a lone E9 stays E9, the same code the pair
  // C3 A9 decodes to. At least one byte is consumed, which ends the callers' loops.
  if (length == 0) return text[at++];
  // Longer sequences get 0x100, just past the last code, and so become one '?', as does the pair
  // C4 80.
  const unsigned value = length == 2 ? ((static_cast<unsigned char>(text[at]) & 0x1Fu) << 6) |
                                           (static_cast<unsigned char>(text[at + 1]) & 0x3Fu)
                                     : 0x100u;
  at += length;
  return value <= 0xFF ? static_cast<char>(value) : '?';
}

}  // namespace

std::string character_codes(const std::string& text) {
  std::string codes;
  // Each code uses up at least one byte, so this capacity is enough.
  codes.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) codes.push_back(next_code(text, at));
  return codes;
}

int measure_text(const font_face& face, const std::string& text) {
  // Decoded on the way: the toolkit measures every label it lays out, and
  // most often several times.
  int width = 0;
  for (std::size_t at = 0; at < text.size();)
    if (const font_glyph* g = glyph_for(face, static_cast<unsigned char>(next_code(text, at)))) width += g->advance;
  return width;
}

text_origin align_text(float x, float y, int width, int height, int alignment) {
  // Row 2, column 0 is the origin the quads are written for: the line lies above y and starts at
  // x.
  if (alignment == 6) return {x, y};
  // Alignment 4 is row 1, column 1: a width of 101 and a height of 20 move x by -50 and y by +10.
  // The halves are truncated to keep whole-pixel offsets.
  const int row = alignment / 3;
  const int column = alignment % 3;
  if (column == 1) x -= static_cast<float>(static_cast<int>(width * 0.5));
  if (column == 2) x -= static_cast<float>(width);
  if (row == 0) y += static_cast<float>(height);
  if (row == 1) y += static_cast<float>(static_cast<int>(height * 0.5));
  return {x, y};
}

// `out` needs room for vertices_per_character vertices per code. The pen starts at 0 and the line
// spans -text_height to 0 in y.
void write_text_quads(const font_face& face, const std::string& codes, gl::vertex_t2f_v2f* out) {
  const float h = static_cast<float>(face.text_height);
  float pen = 0;
  for (const char c : codes) {
    const font_glyph* g = glyph_for(face, static_cast<unsigned char>(c));
    if (g == nullptr) {
      // Identical points form triangles without area, so the vertex count still follows from the
      // number of codes. The pen does not move, as in measure_text.
      for (int i = 0; i < vertices_per_character; ++i) *out++ = {0, 0, pen, 0};
      continue;
    }
    const float left = pen + static_cast<float>(g->left);
    const float right = left + static_cast<float>(g->width);
    // With a text height of 20, a glyph with top 5 and 12 rows spans y -15 to -3.
    const float top = static_cast<float>(g->top) - h;
    const float bottom = static_cast<float>(g->top + g->rows) - h;
    const float u0 = static_cast<float>(g->x);
    const float u1 = static_cast<float>(g->x + g->width);
    const float v0 = static_cast<float>(g->y);
    const float v1 = static_cast<float>(g->y + g->rows);
    const gl::vertex_t2f_v2f top_left{u0, v0, left, top};
    const gl::vertex_t2f_v2f bottom_left{u0, v1, left, bottom};
    const gl::vertex_t2f_v2f top_right{u1, v0, right, top};
    const gl::vertex_t2f_v2f bottom_right{u1, v1, right, bottom};
    *out++ = top_left;
    *out++ = bottom_left;
    *out++ = top_right;
    *out++ = bottom_left;
    *out++ = bottom_right;
    *out++ = top_right;
    pen += static_cast<float>(g->advance);
  }
}

}  // namespace oxel::detail
