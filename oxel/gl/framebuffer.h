#pragma once

#include <GL/glew.h>

#include <array>
#include <vector>

#include "oxel/gl/texture.h"

namespace oxel::gl {

// Renders into textures through GL framebuffer objects, multisampled when
// asked (into renderbuffers resolved into the attached textures), with a
// stack of viewports so nested renders restore the caller's one. Used only on
// the thread whose context made it; GL objects are made at the first bind.
class framebuffer {
 public:
  static constexpr unsigned max_color_attachments = 8;
  static constexpr unsigned max_renderbuffers = 10;  // 0-7 colour, 9 depth

  // `samples` 0: single-sampled.
  explicit framebuffer(int samples = 0) : samples_(samples) {}
  ~framebuffer() { destroy(); }
  framebuffer(const framebuffer&) = delete;
  framebuffer& operator=(const framebuffer&) = delete;

  // Begins rendering into it, saving the current bindings.
  void bind();
  // Restores the bindings found by bind.
  void unbind();
  // Attaches a valid texture as colour attachment 0-7; its size becomes the framebuffer's.
  void attach_texture(texture& tex, unsigned attachment);
  void detach_texture(unsigned attachment);
  // A 24-bit depth renderbuffer of the framebuffer's size (attach a texture first).
  void attach_depth_buffer();
  void detach_depth_buffer();
  // Copies the multisampled rendering into the attached textures; nothing when single-sampled.
  void resolve();
  void push_viewport(int x, int y, int width, int height);
  // Pops must match pushes; an empty stack is reported and left alone.
  void pop_viewport();
  // Deletes its GL objects (on the thread of its context).
  void destroy();

  int get_samples() const { return samples_; }
  bool is_bound() const { return is_bound_; }
  int get_width() const { return width_; }
  int get_height() const { return height_; }
  GLuint get_read_fbo() const { return read_fbo_; }
  GLuint get_draw_fbo() const { return draw_fbo_; }
  GLuint get_renderbuffer(unsigned slot) const;
  std::size_t get_viewport_depth() const { return viewports_.size(); }

 private:
  // Defines the multisampled storage of a renderbuffer slot unless it is ready.
  void make_renderbuffer_ready(unsigned index, GLenum internal_format);

  int samples_ = 0;
  GLuint read_fbo_ = 0;
  GLuint draw_fbo_ = 0;
  GLint saved_read_binding_ = 0;
  GLint saved_draw_binding_ = 0;
  bool is_bound_ = false;
  int width_ = 0;
  int height_ = 0;
  std::array<bool, max_renderbuffers> renderbuffer_ready_{};
  std::array<GLuint, max_renderbuffers> renderbuffers_{};
  std::array<int, 4> viewport_{};
  std::vector<std::array<int, 4>> viewports_;
};

}  // namespace oxel::gl
