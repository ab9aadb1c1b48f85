#pragma once

#include <GL/glew.h>

#include <memory>

namespace oxel::gl {

// Two buffer objects of one target used in turn, for example to read
// rendered images back without waiting: read into one while mapping the other.
class pbo_buffer_set {
 public:
  // The first buffer gets its storage from `data` (may be null), the second
  // storage of undefined contents.
  pbo_buffer_set(int size, GLenum usage, GLenum target, const void* data);
  ~pbo_buffer_set();
  pbo_buffer_set(const pbo_buffer_set&) = delete;
  pbo_buffer_set& operator=(const pbo_buffer_set&) = delete;

  void bind();
  void unbind();
  // Makes the other buffer current.
  void next();
  int get_size() const { return size_; }
  GLuint get_current_id() const { return ids_[current_]; }
  // Maps the current buffer (over fresh storage for GL_WRITE_ONLY; keeping
  // the contents for reading), or answers the pointer kept from an earlier map.
  void* map(GLenum access);
  void unmap();

 private:
  GLuint ids_[2] = {0, 0};
  int current_ = 0;
  int size_ = 0;
  GLenum target_ = 0;
  GLenum usage_ = 0;
  void* mapped_ = nullptr;
};

std::shared_ptr<pbo_buffer_set> make_pbo_buffer_set(int size, GLenum usage, GLenum target,
                                                    const void* data);

// One buffer object with a fixed target (capture devices stream through it).
class pixel_buffer {
 public:
  explicit pixel_buffer(GLenum target);
  ~pixel_buffer();
  pixel_buffer(const pixel_buffer&) = delete;
  pixel_buffer& operator=(const pixel_buffer&) = delete;

  void bind();
  void unbind();
  void set_data(int size, const void* data, GLenum usage);
  // The mapped memory, or null when the buffer cannot be mapped.
  void* map(GLenum access);
  bool unmap();
  GLuint get_id() const { return id_; }

 private:
  GLenum target_ = 0;
  GLuint id_ = 0;
};

}  // namespace oxel::gl
