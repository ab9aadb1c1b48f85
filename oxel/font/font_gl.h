#pragma once

#include <GL/glew.h>

#include <string>
#include <vector>

#include "oxel/font/font_win32.h"
#include "oxel/gl/texture.h"

namespace oxel::gl {

// A texture font for effects that write text into their output: the 96
// printable characters rendered once (at the first draw and after each size
// change) into one white-on-transparent texture, and one display list per
// character that draws its textured quad and moves the pen. Needs a current
// GL context to build and draw; texture and lists belong to its share group.
class Font_GL {
 public:
  // Nothing is built until the first draw. A weight of 600 or more is bold;
  // with `flip` each glyph's texture rows run the other way.
  Font_GL(std::string face_name, int size, int weight, bool flip);
  ~Font_GL();
  Font_GL(const Font_GL&) = delete;
  Font_GL& operator=(const Font_GL&) = delete;

  int get_size() const { return size_; }
  // Sum of the pen moves of the text's characters 32 to 127 (others add
  // nothing); 0 before the first build.
  int get_text_width(const std::string& text) const;
  // Draws the text with its baseline at y, from x, in the current modelview;
  // builds first when needed. Only characters 32 to 127 are drawn.
  void draw_text(float x, float y, const std::string& text);
  // A new size drops the texture and lists; the next draw builds them again.
  void set_size(int size);
  // Renders the characters into the texture and compiles the lists.
  void build();

  bool is_dirty() const { return dirty_; }
  GLuint get_list_base() const { return list_base_; }
  int get_baseline_offset() const { return baseline_offset_; }
  const texture_rectangle& get_texture() const { return texture_; }
  // Each character's x in the texture (its pen position there).
  const std::vector<int>& get_pen_offsets() const { return pen_offsets_; }
  const std::vector<glyph_metrics>& get_glyph_metrics() const { return metrics_; }

 private:
  // Draws the characters with the raster font into a fresh texture of
  // width x height and makes it this font's texture.
  void render_texture(font& raster, int width, int height);
  void compile_quad_lists(int height);

  texture_rectangle texture_;
  std::vector<glyph_metrics> metrics_;
  std::vector<int> pen_offsets_;
  GLuint list_base_ = 0;
  std::string face_name_;
  int size_;
  int weight_;
  int baseline_offset_ = 0;
  bool flip_;
  bool dirty_ = true;
};

}  // namespace oxel::gl
