#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FT_FaceRec_;

namespace oxel {

// One character as a sized face renders it: coverage rows, top row first, one
// byte (0 to 255) per pixel, and its placement in whole pixels.
struct rendered_glyph {
  int width = 0;
  int rows = 0;
  // From the pen to the left column.
  int left = 0;
  // From the baseline up to the top row.
  int top = 0;
  int advance = 0;
  std::vector<std::uint8_t> coverage;
};

// A font file opened at one pixel size, rendering characters one at a time.
// Only the font manager opens them (font_manager::open_rasterizer), so that
// every face of the program is found and sized the same way.
class font_rasterizer {
 public:
  // Takes over an opened and sized FreeType face.
  font_rasterizer(FT_FaceRec_* face, std::string path);
  ~font_rasterizer();
  font_rasterizer(const font_rasterizer&) = delete;
  font_rasterizer& operator=(const font_rasterizer&) = delete;

  // Two-level coverage (0 or 255) instead of grey levels.
  void set_monochrome(bool on) { monochrome_ = on; }
  // Thickens the strokes, as a bold weight of a face that has none.
  void set_embolden(bool on) { embolden_ = on; }

  // False when the face cannot load or render the character code (Unicode;
  // codes 0 to 255 are Latin-1).
  bool render(unsigned code, rendered_glyph& out) const;

  // The font file the face was opened from.
  const std::string& get_path() const { return path_; }

 private:
  FT_FaceRec_* face_ = nullptr;
  std::string path_;
  bool monochrome_ = false;
  bool embolden_ = false;
};

}  // namespace oxel
