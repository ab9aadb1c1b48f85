#include "oxel/gl/pixel_buffer.h"

namespace oxel::gl {

pbo_buffer_set::pbo_buffer_set(int size, GLenum usage, GLenum target, const void* data)
    : size_(size), target_(target), usage_(usage) {
  glGenBuffers(2, ids_);
  // Both get storage now: a pack target may be read into before any map.
  glBindBuffer(target_, ids_[0]);
  glBufferData(target_, size_, data, usage_);
  glBindBuffer(target_, ids_[1]);
  glBufferData(target_, size_, nullptr, usage_);
  glBindBuffer(target_, 0);
}

pbo_buffer_set::~pbo_buffer_set() {
  unmap();
  glDeleteBuffers(2, ids_);
}

void pbo_buffer_set::bind() { glBindBuffer(target_, ids_[current_]); }

void pbo_buffer_set::unbind() { glBindBuffer(target_, 0); }

void pbo_buffer_set::next() { current_ = (current_ + 1) % 2; }

void* pbo_buffer_set::map(GLenum access) {
  if (mapped_ != nullptr) return mapped_;
  bind();
  // Fresh storage spares a writer the wait for the GPU; a reader needs the
  // contents, which the buffer keeps for a read.
  if (access == GL_WRITE_ONLY) glBufferData(target_, size_, nullptr, usage_);
  mapped_ = glMapBuffer(target_, access);
  unbind();
  return mapped_;
}

void pbo_buffer_set::unmap() {
  if (mapped_ == nullptr) return;
  bind();
  glUnmapBuffer(target_);
  mapped_ = nullptr;
  unbind();
}

std::shared_ptr<pbo_buffer_set> make_pbo_buffer_set(int size, GLenum usage, GLenum target,
                                                    const void* data) {
  return std::make_shared<pbo_buffer_set>(size, usage, target, data);
}

pixel_buffer::pixel_buffer(GLenum target) : target_(target) { glGenBuffers(1, &id_); }

pixel_buffer::~pixel_buffer() { glDeleteBuffers(1, &id_); }

void pixel_buffer::bind() { glBindBuffer(target_, id_); }

void pixel_buffer::unbind() { glBindBuffer(target_, 0); }

void pixel_buffer::set_data(int size, const void* data, GLenum usage) {
  glBufferData(target_, size, data, usage);
}

void* pixel_buffer::map(GLenum access) { return glMapBuffer(target_, access); }

bool pixel_buffer::unmap() { return glUnmapBuffer(target_) == GL_TRUE; }

}  // namespace oxel::gl
