/*
 * Renders a face's character codes and packs them into one atlas of equal cells. It takes two
 * passes, because the cell size and the digits' common advance are known only after every glyph
 * has been rendered. The texels stay in pending_atlas for a later upload.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "oxel/font/font_manager_internal.h"

namespace oxel::detail {
namespace {

bool is_digit(int code) { return code >= '0' && code <= '9'; }

}  // namespace

std::uint8_t lift_coverage(std::uint8_t coverage) {
  // The exponent below 1 raises the middle values and keeps the ends: 128 becomes 137, while 0 and
  // 255 stay.
  return static_cast<std::uint8_t>(255.0 * std::pow(coverage / 255.0, 0.9));
}

void build_face(const font_rasterizer& rasterizer, font_face& face) {
  std::array<rendered_glyph, face_code_count> rendered;
  std::array<bool, face_code_count> loaded{};
  int digit_advance = 0;
  for (int code = 0; code < face_code_count; ++code) {
    loaded[code] = rasterizer.render(static_cast<unsigned>(code), rendered[code]);
    // A code that did not render gets no table entry, so find_glyph returns null for it.
    if (!loaded[code]) continue;
    face.cell_width = std::max(face.cell_width, rendered[code].width);
    face.cell_height = std::max(face.cell_height, rendered[code].rows);
    // The digits share their largest advance, so that numbers keep their width.
    if (is_digit(code)) digit_advance = std::max(digit_advance, rendered[code].advance);
  }
  if (face.cell_width <= 0 || face.cell_height <= 0) return;

  const int atlas_width = atlas_cells * face.cell_width;
  const int atlas_height = atlas_cells * face.cell_height;
  // Two bytes per texel, luminance and alpha; the zeros keep the unused part of each cell
  // transparent.
  face.pending_atlas.assign(static_cast<std::size_t>(atlas_width) * atlas_height * 2, 0);
  for (int code = 0; code < face_code_count; ++code) {
    if (!loaded[code]) continue;
    const rendered_glyph& r = rendered[code];
    font_glyph g;
    g.code = code;
    // With 16 cells a row, code 65 goes to column 1 of row 4.
    g.x = (code % atlas_cells) * face.cell_width;
    g.y = (code / atlas_cells) * face.cell_height;
    g.width = r.width;
    g.rows = r.rows;
    g.left = r.left;
    // Puts the baseline cell_height below the line's top: a cell height of 20 and a top of 15 give
    // 5. If that glyph has 18 rows it ends at 23, so text_height can exceed the cell height.
    g.top = face.cell_height - r.top;
    g.advance = is_digit(code) ? digit_advance : r.advance;
    face.text_height = std::max(face.text_height, g.rows + g.top);
    face.style.glyphs[code] = g;
    for (int row = 0; row < r.rows; ++row) {
      std::uint8_t* texel =
          face.pending_atlas.data() + (static_cast<std::size_t>(g.y + row) * atlas_width + g.x) * 2;
      for (int column = 0; column < r.width; ++column, texel += 2) {
        const std::uint8_t v = lift_coverage(r.coverage[static_cast<std::size_t>(row) * r.width + column]);
        texel[0] = v;
        texel[1] = v;
      }
    }
  }
}

}  // namespace oxel::detail
