#pragma once

#include <GL/glew.h>

#include <array>
#include <string>

namespace oxel::gl {

// The printable characters the bitmap fonts hold: 96 codes from 32 (blank) on.
inline constexpr int bitmap_font_first_character = 32;
inline constexpr int bitmap_font_character_count = 96;

// How one character of a bitmap font is placed, in pixels: the black box
// (its visible pixels), the box's top-left corner from the pen (y upwards)
// and how far the pen moves.
struct glyph_metrics {
  int black_box_x = 0;
  int black_box_y = 0;
  int origin_x = 0;
  int origin_y = 0;
  int cell_inc_x = 0;
  int cell_inc_y = 0;
};

// A face turned into one two-level bitmap display list per printable
// character, drawn at the raster position. It is the raster source of the
// texture font (Font_GL). Lists belong to the share group of the context
// current when they were built.
class font {
 public:
  // A weight of 600 or more draws bold strokes.
  font(std::string face_name, int pixel_height, int weight);
  ~font();
  font(const font&) = delete;
  font& operator=(const font&) = delete;

  // Builds the lists and metrics for the current GL context; without a
  // context, or when the face cannot be opened, the font stays unbuilt.
  void wglUseFontBitmaps();
  // Draws the text at (x, y) window pixels from the raster origin, building
  // first when needed. Only characters 32 to 127 are drawn; others are skipped.
  void draw_text(float x, float y, const std::string& text);
  // Frees the lists (on the thread of their context); the font becomes unbuilt.
  void delete_lists();

  bool needs_build() const { return needs_build_; }
  GLuint get_list_base() const { return list_base_; }
  const std::array<glyph_metrics, bitmap_font_character_count>& get_glyph_metrics() const {
    return metrics_;
  }

 private:
  std::string face_name_;
  int pixel_height_;
  int weight_;
  std::array<glyph_metrics, bitmap_font_character_count> metrics_{};
  GLuint list_base_ = 0;
  bool needs_build_ = true;
};

namespace detail {
// The bytes of the text that have lists (32 to 127), in order.
std::string printable_characters(const std::string& text);
}  // namespace detail

}  // namespace oxel::gl
