#pragma once

namespace oxel {

// Where one character sits in its face's atlas and how it is placed on the
// line, all in whole pixels.
struct font_glyph {
  int code = 0;
  // The top-left corner of the character's cell in the atlas.
  int x = 0;
  int y = 0;
  // The bitmap's size; it occupies the top-left corner of the cell.
  int width = 0;
  int rows = 0;
  // From the pen to the bitmap's left column.
  int left = 0;
  // From the top of the face's cell down to the bitmap's top row.
  int top = 0;
  // How far the pen moves after the character.
  int advance = 0;
};

}  // namespace oxel
