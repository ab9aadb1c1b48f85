#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "oxel/gl/vertex_layouts.h"

namespace oxel::gl {

// One GL buffer object used as GL_ARRAY_BUFFER, held by shared pointers. Its
// name is not deleted when the last handle dies but queued, and deleted on the
// main thread by delete_pending_buffers.
class gl_vbo {
 public:
  ~gl_vbo();
  gl_vbo(const gl_vbo&) = delete;
  gl_vbo& operator=(const gl_vbo&) = delete;

  // A buffer of `size` bytes filled from `data` (or left undefined); empty and
  // logged when GL refuses.
  static std::shared_ptr<gl_vbo> create(int size, GLenum usage, const void* data);

  void bind();
  void unbind();
  // Binds this buffer unless bound and maps it; it stays bound until unmap.
  void* map(GLenum access);
  // Unmaps the bound array buffer and unbinds it.
  void unmap();

  GLuint get_id() const { return id_; }
  int get_size() const { return size_; }

  // Deletes every queued name, one glDeleteBuffers each; main thread, main
  // context current. The toolkit calls it once per frame and before screenshots.
  static void delete_pending_buffers();
  // Forgets the queued names without deleting them (at program exit).
  static void discard_pending_buffers();

 private:
  gl_vbo(GLuint id, int size) : id_(id), size_(size) {}

  GLuint id_ = 0;
  int size_ = 0;
};

// Interleaved vertices of layout T in client memory (default) or in a gl_vbo.
// Usage: allocate, map_buffer, write, unmap_buffer, draw. At most one array of
// a layout may be mapped at a time in the whole program.
template <typename T>
class gl_vertex_array {
 public:
  explicit gl_vertex_array(bool use_vbo = false) : use_vbo_(use_vbo) {}
  // Same mode and size; client-mode vertices are copied, buffer contents are not.
  gl_vertex_array(const gl_vertex_array& other);
  gl_vertex_array& operator=(const gl_vertex_array& other);
  ~gl_vertex_array() { delete[] data_; }

  std::uint32_t get_size() const { return size_; }
  bool uses_vbo() const { return use_vbo_; }
  // The GL buffer's name in buffer mode; 0 when there is none.
  GLuint get_buffer_id() const { return vbo_ ? vbo_->get_id() : 0; }
  // Drops the storage (and the buffer): no vertices.
  void release() {
    vbo_.reset();
    delete[] data_;
    data_ = nullptr;
    size_ = 0;
  }

  // New storage for `count` fresh vertices (old contents are dropped); `usage`
  // is the buffer hint of buffer mode. False when no buffer could be made.
  bool allocate(std::uint32_t count, GLenum usage);
  // The vertices to write, or null (nothing allocated, no buffer).
  T* map_buffer();
  void unmap_buffer();
  // Draws vertices first .. first + count - 1; nothing when they exceed the array.
  void draw_arrays(GLenum mode, std::uint32_t first, std::uint32_t count);
  void draw_elements(GLenum mode, const std::vector<std::uint32_t>& indices);

 private:
  void copy_from(const gl_vertex_array& other);
  // Points the client arrays at T's members; disable_arrays undoes it.
  void enable_arrays();
  void disable_arrays();

  std::uint32_t size_ = 0;
  bool use_vbo_ = false;
  std::shared_ptr<gl_vbo> vbo_;
  T* data_ = nullptr;

  inline static bool buffer_mapped_ = false;
};

extern template class gl_vertex_array<vertex_2f>;
extern template class gl_vertex_array<vertex_3f>;
extern template class gl_vertex_array<vertex_t2f_v2f>;
extern template class gl_vertex_array<vertex_t2f_v3f>;
extern template class gl_vertex_array<color_vertex_2f>;
extern template class gl_vertex_array<vertex_c4f_v3f>;
extern template class gl_vertex_array<vertex_t2f_n3f_v3f>;
extern template class gl_vertex_array<vertex_c4f_t2f_v3f>;
extern template class gl_vertex_array<vertex_c4f_n3f_v3f>;
extern template class gl_vertex_array<vertex_c4f_t3f_v3f>;

}  // namespace oxel::gl
