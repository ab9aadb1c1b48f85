/*
 * Makes a texture font out of a raster font and draws text from it by display list. build measures
 * the glyphs, render_texture draws them side by side offscreen and reads them back into texture_,
 * and compile_quad_lists records one quad per character over that strip. Both steps rely on the
 * metrics and offsets build has stored. dirty_ makes draw_text build first; a size change or a
 * raster font that did not build sets it again.
 */
#include "oxel/font/font_gl.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <utility>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture_readback.h"
#include "oxel/log_stream.h"
#include "oxel/picture/picture.h"

namespace oxel::gl {
namespace {

// The 96 printable characters in order.
std::string all_characters() {
  std::string text;
  for (int n = 0; n < bitmap_font_character_count; ++n)
    text.push_back(static_cast<char>(bitmap_font_first_character + n));
  return text;
}

// Keeps the caller's GL state while the font draws its characters offscreen:
// the switches, colours and program it changes come back at the end.
class offscreen_state {
 public:
  offscreen_state() {
    // The current program is not part of the attribute groups pushed below, so it is saved by
    // hand.
    glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(0);
    for (GLenum cap : {GL_SCISSOR_TEST, GL_BLEND, GL_DEPTH_TEST, GL_ALPHA_TEST, GL_LIGHTING,
                       GL_FOG, GL_TEXTURE_2D, GL_TEXTURE_RECTANGLE, GL_COLOR_LOGIC_OP})
      glDisable(cap);
    // A colour mask left by the caller would also limit the clear and the glyphs.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  }
  ~offscreen_state() {
    glPopAttrib();
    glUseProgram(static_cast<GLuint>(program_));
  }
  offscreen_state(const offscreen_state&) = delete;
  offscreen_state& operator=(const offscreen_state&) = delete;

 private:
  GLint program_ = 0;
};

}  // namespace

Font_GL::Font_GL(std::string face_name, int size, int weight, bool flip)
    : face_name_(std::move(face_name)), size_(size), weight_(weight), flip_(flip) {}

Font_GL::~Font_GL() {
  if (list_base_ != 0) glDeleteLists(list_base_, bitmap_font_character_count);
}

int Font_GL::get_text_width(const std::string& text) const {
  if (metrics_.empty()) return 0;
  int width = 0;
  // The filter keeps the index inside the 96 entries: 'A', code 65, reads entry 33.
  for (const char c : detail::printable_characters(text))
    width += metrics_[static_cast<unsigned char>(c) - bitmap_font_first_character].cell_inc_x;
  return width;
}

void Font_GL::set_size(int size) {
  if (size == size_) return;
  size_ = size;
  // A font that is not built has nothing to drop. Past this point the lists are deleted, which
  // needs the GL context.
  if (dirty_) return;
  if (list_base_ != 0) glDeleteLists(list_base_, bitmap_font_character_count);
  list_base_ = 0;
  texture_.reset();
  metrics_.clear();
  pen_offsets_.clear();
  dirty_ = true;
}

void Font_GL::draw_text(float x, float y, const std::string& text) {
  if (dirty_) build();
  // Zero when the build failed, found no visible character or got no lists.
  if (list_base_ == 0) return;
  const std::string printable = detail::printable_characters(text);
  // Each character's list moves the modelview matrix along, so it is pushed here and restored for
  // the caller.
  glPushMatrix();
  texture_.enable();
  texture_.bind();
  // Truncating to whole pixels keeps texels on pixels. The quads start at the strip's lower edge,
  // so they go down by baseline_offset_: with y 100 and an offset of 4 they start at 96 and the
  // baseline lies at 100.
  glTranslatef(static_cast<float>(static_cast<int>(x)),
               static_cast<float>(static_cast<int>(y) - baseline_offset_), 0);
  // glCallLists adds each byte to this base: with list_base_ 100, 'A' calls 100 - 32 + 65 = 133,
  // the list of entry 33.
  glListBase(list_base_ - bitmap_font_first_character);
  glCallLists(static_cast<GLsizei>(printable.size()), GL_UNSIGNED_BYTE, printable.data());
  texture_.disable();
  glPopMatrix();
}

void Font_GL::build() {
  if (!dirty_) return;
  dirty_ = false;
  font raster(face_name_, size_, weight_);
  raster.wglUseFontBitmaps();
  if (raster.needs_build()) {
    // The raster font reported why; the next draw tries again.
    dirty_ = true;
    return;
  }

  const auto& source = raster.get_glyph_metrics();
  metrics_.assign(source.begin(), source.end());
  pen_offsets_.assign(metrics_.size(), 0);
  int width = 0;
  int pen = 0;
  int height = 0;
  int ascent = 0;
  for (std::size_t n = 0; n < metrics_.size(); ++n) {
    const glyph_metrics& m = metrics_[n];
    // The pen position before the character is added, which is where the raster font will draw it
    // in the strip.
    pen_offsets_[n] = pen;
    pen += m.cell_inc_x;
    width += m.cell_inc_x + m.origin_x;
    // The sum reserves more than the glyph itself needs. One with origin_y 12 and black_box_y 15
    // gives a height of 27, an ascent of 12 and a baseline offset of 15.
    height = std::max(height, m.origin_y + m.black_box_y);
    ascent = std::max(ascent, m.origin_y);
  }
  baseline_offset_ = height - ascent;

  // dirty_ stays false here, so later draws return early instead of building and logging again
  // until the size changes.
  if (width <= 0 || height <= 0) {
    log_error.begin_message("gl.font") << "Font_GL::build : \"" << face_name_ << "\" at size "
                                       << size_ << " has no visible character" << log_end;
    return;
  }
  render_texture(raster, width, height);
  // The raster font's own lists are needed until render_texture has drawn with them.
  raster.delete_lists();
  compile_quad_lists(height);
  std::cout << "Font_GL : initialized" << std::endl;
}

void Font_GL::render_texture(font& raster, int width, int height) {
  texture_rectangle target;
  target.allocate(width, height, GL_RGB);
  framebuffer buffer(0);
  buffer.bind();
  buffer.attach_texture(target, 0);
  buffer.push_viewport(0, 0, width, height);
  {
    const offscreen_state keep;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit per pixel, so the pen offsets in pixels are also the texel columns the quads use.
    glOrtho(0, width, 0, height, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
    // The baseline is raised by the offset draw_text later subtracts, which leaves room for the
    // parts below it.
    raster.draw_text(0, static_cast<float>(baseline_offset_), all_characters());

    std::cout << "Font_GL readback prepare: " << width << " x " << height << std::endl;
    picture<3> pixels;
    read_pixels_to_picture(0, 0, width, height, pixels, GL_BGR);
    // White glyphs whose alpha is their coverage: every channel takes the
    // first byte read.
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < texels.size() / 4; ++i)
      std::fill_n(texels.begin() + static_cast<std::ptrdiff_t>(i * 4), 4, pixels.data()[i * 3]);
    texture_.create(width, height, texels.data(), GL_BGRA, GL_RGBA, GL_UNSIGNED_BYTE, false);

    // offscreen_state does not cover the matrices, so they are popped here; the matrix mode is
    // left at GL_MODELVIEW.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
  }
  buffer.pop_viewport();
  buffer.unbind();
}

void Font_GL::compile_quad_lists(int height) {
  list_base_ = glGenLists(bitmap_font_character_count);
  // glGenLists returns 0 when it fails; draw_text then draws nothing until a new size brings
  // another build.
  if (list_base_ == 0) return;
  const float h = static_cast<float>(height);
  // Flipping exchanges the texture rows only; the vertices stay the same.
  const float bottom = flip_ ? h : 0;
  const float top = flip_ ? 0 : h;
  for (int n = 0; n < bitmap_font_character_count; ++n) {
    const glyph_metrics& m = metrics_[n];
    const float x0 = static_cast<float>(m.origin_x);
    const float x1 = static_cast<float>(m.origin_x + m.black_box_x);
    // Rectangle textures take coordinates in texels. A pen offset of 40, origin_x 1 and
    // black_box_x 7 give columns 41 to 48, drawn from x 1 to 8. The quad spans the full strip
    // height, so all characters share one baseline.
    const float s0 = static_cast<float>(pen_offsets_[n] + m.origin_x);
    const float s1 = s0 + static_cast<float>(m.black_box_x);
    glNewList(list_base_ + static_cast<GLuint>(n), GL_COMPILE);
    glBegin(GL_QUADS);
    glTexCoord2f(s0, bottom);
    glVertex2f(x0, 0);
    glTexCoord2f(s1, bottom);
    glVertex2f(x1, 0);
    glTexCoord2f(s1, top);
    glVertex2f(x1, h);
    glTexCoord2f(s0, top);
    glVertex2f(x0, h);
    glEnd();
    // Recorded in the list, so the next character's list starts at the new pen position.
    glTranslatef(static_cast<float>(m.cell_inc_x), 0, 0);
    glEndList();
  }
}

}  // namespace oxel::gl
