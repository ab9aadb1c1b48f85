/*
 * Manages a read and a draw framebuffer that are one object when single-sampled and two when
 * multisampled. In the second case drawing goes to renderbuffers on the draw side, and resolve
 * copies the colour to the textures on the read side. Attaching and detaching need bind first,
 * since they act on whatever is bound. Renderbuffer storage is defined on demand and again after a
 * size change.
 */
#include "oxel/gl/framebuffer.h"

#include "oxel/assert.h"

namespace oxel::gl {
namespace {

constexpr unsigned depth_slot = 9;

}  // namespace

GLuint framebuffer::get_renderbuffer(unsigned slot) const {
  return slot < max_renderbuffers ? renderbuffers_[slot] : 0;
}

void framebuffer::bind() {
  // A second bind without an unbind would overwrite the saved bindings with this object's own, and
  // the caller's would be lost.
  if (!OXEL_ASSERT(!is_bound_)) return;
  if (read_fbo_ == 0 || draw_fbo_ == 0) {
    if (samples_ > 0) {
      glGenFramebuffers(1, &read_fbo_);
      glGenFramebuffers(1, &draw_fbo_);
    } else {
      glGenFramebuffers(1, &read_fbo_);
      // Both names are the same object here, which is why destroy deletes the draw one only when
      // multisampled.
      draw_fbo_ = read_fbo_;
    }
  }
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &saved_read_binding_);
  // GL_FRAMEBUFFER_BINDING is the draw binding under its older name. Both are read before the
  // binds below replace them.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &saved_draw_binding_);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read_fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw_fbo_);
  is_bound_ = true;
}

void framebuffer::unbind() {
  if (!OXEL_ASSERT(is_bound_)) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(saved_read_binding_));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(saved_draw_binding_));
  is_bound_ = false;
  saved_read_binding_ = 0;
  saved_draw_binding_ = 0;
}

void framebuffer::attach_texture(texture& tex, unsigned attachment) {
  if (!OXEL_ASSERT(is_bound_ && tex.is_valid() && attachment < max_color_attachments)) return;
  if (tex.get_width() != width_ || tex.get_height() != height_) {
    width_ = tex.get_width();
    height_ = tex.get_height();
    // Storage keeps the size it was defined with, so after a change from 640x480 to 1280x720 each
    // slot must be defined again. The depth slot is redone only by the next attach_depth_buffer
    // call.
    renderbuffer_ready_.fill(false);
  }
  const GLenum point = GL_COLOR_ATTACHMENT0 + attachment;
  if (samples_ == 0) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, point, tex.get_target(), tex.get_id(), 0);
    return;
  }
  // The renderbuffer takes the texture's format, so the resolve copies between like formats.
  make_renderbuffer_ready(attachment, static_cast<GLenum>(tex.get_format()));
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, point, tex.get_target(), tex.get_id(), 0);
  glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, point, GL_RENDERBUFFER,
                            renderbuffers_[attachment]);
}

void framebuffer::make_renderbuffer_ready(unsigned index, GLenum internal_format) {
  // A ready slot returns early, so attaching each frame at an unchanged size allocates nothing.
  if (!OXEL_ASSERT(index < max_renderbuffers) || renderbuffer_ready_[index]) return;
  if (renderbuffers_[index] == 0) glGenRenderbuffers(1, &renderbuffers_[index]);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[index]);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, internal_format, width_, height_);
  renderbuffer_ready_[index] = true;
}

void framebuffer::attach_depth_buffer() {
  if (!OXEL_ASSERT(is_bound_)) return;
  // With 0 samples the same call defines ordinary single-sampled storage, so depth needs no
  // separate path. The size comes from the last attached texture.
  make_renderbuffer_ready(depth_slot, GL_DEPTH_COMPONENT24);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                            renderbuffers_[depth_slot]);
}

void framebuffer::detach_texture(unsigned attachment) {
  if (!OXEL_ASSERT(is_bound_ && attachment < max_color_attachments)) return;
  const GLenum point = GL_COLOR_ATTACHMENT0 + attachment;
  if (samples_ > 0) {
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, point, GL_TEXTURE_2D, 0, 0);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, point, GL_RENDERBUFFER, 0);
  } else {
    glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, 0, 0);
  }
}

void framebuffer::detach_depth_buffer() {
  if (!OXEL_ASSERT(is_bound_)) return;
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
}

void framebuffer::resolve() {
  if (samples_ == 0) return;
  // A blit copies from the read binding to the draw binding, so the two are swapped for it and put
  // back afterwards, leaving rendering to continue as before. Only colour is copied; depth stays
  // in its renderbuffer.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, draw_fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, read_fbo_);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read_fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw_fbo_);
}

void framebuffer::push_viewport(int x, int y, int width, int height) {
  // Asks GL for the viewport instead of using the last one stored here, so one set directly by the
  // caller is restored too.
  glGetIntegerv(GL_VIEWPORT, viewport_.data());
  viewports_.push_back(viewport_);
  viewport_ = {x, y, width, height};
  glViewport(x, y, width, height);
}

void framebuffer::pop_viewport() {
  if (!OXEL_ASSERT(!viewports_.empty(), "framebuffer::pop_viewport : no viewport was pushed"))
    return;
  viewport_ = viewports_.back();
  viewports_.pop_back();
  glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
}

void framebuffer::destroy() {
  // Lets the destructor run after an explicit destroy, or without any bind, and make no GL call.
  if (read_fbo_ == 0 || draw_fbo_ == 0) return;
  glDeleteFramebuffers(1, &read_fbo_);
  if (samples_ > 0) glDeleteFramebuffers(1, &draw_fbo_);
  // Slots never used hold 0, which GL ignores when deleting.
  glDeleteRenderbuffers(static_cast<GLsizei>(max_renderbuffers), renderbuffers_.data());
  read_fbo_ = 0;
  draw_fbo_ = 0;
  // With the names cleared and the sample count kept, a later bind can build the objects anew.
  renderbuffers_.fill(0);
  renderbuffer_ready_.fill(false);
  saved_read_binding_ = 0;
  saved_draw_binding_ = 0;
  is_bound_ = false;
  width_ = 0;
  height_ = 0;
}

}  // namespace oxel::gl
