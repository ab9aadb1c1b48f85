#include <climits>
#include <cstdint>

#include "oxel/assert.h"
#include "oxel/gl/gl_vertex.h"
#include "oxel/log_stream.h"

namespace oxel::gl {
namespace {

GLenum client_state(vertex_member_kind kind) {
  switch (kind) {
    case vertex_member_kind::colour: return GL_COLOR_ARRAY;
    case vertex_member_kind::texcoord: return GL_TEXTURE_COORD_ARRAY;
    case vertex_member_kind::normal: return GL_NORMAL_ARRAY;
    case vertex_member_kind::position: break;
  }
  return GL_VERTEX_ARRAY;
}

}  // namespace

template <typename T>
gl_vertex_array<T>::gl_vertex_array(const gl_vertex_array& other) : use_vbo_(other.use_vbo_) {
  copy_from(other);
}

template <typename T>
gl_vertex_array<T>& gl_vertex_array<T>::operator=(const gl_vertex_array& other) {
  if (this == &other) return *this;
  use_vbo_ = other.use_vbo_;
  copy_from(other);
  return *this;
}

template <typename T>
void gl_vertex_array<T>::copy_from(const gl_vertex_array& other) {
  allocate(other.size_, GL_STREAM_DRAW);
  if (use_vbo_ || data_ == nullptr || other.data_ == nullptr) return;
  for (std::uint32_t i = 0; i < size_; ++i) data_[i] = other.data_[i];
}

template <typename T>
bool gl_vertex_array<T>::allocate(std::uint32_t count, GLenum usage) {
  size_ = count;
  if (use_vbo_) {
    if (count != 0) {
      vbo_.reset();
      // The byte size must fit the buffer's int size; a wrapped size would
      // make a buffer smaller than the vertices written into it.
      const std::uint64_t bytes = std::uint64_t{count} * sizeof(T);
      if (bytes > static_cast<std::uint64_t>(INT_MAX)) {
        log_error.begin_message("gl") << "gl_vertex_array::allocate : too many vertices : "
                                      << count << log_end;
      } else {
        vbo_ = gl_vbo::create(static_cast<int>(bytes), usage, nullptr);
      }
    }
    if (!vbo_) {
      size_ = 0;
      return false;
    }
    return true;
  }
  delete[] data_;
  data_ = nullptr;
  if (count != 0) data_ = new T[count];
  return true;
}

template <typename T>
T* gl_vertex_array<T>::map_buffer() {
  OXEL_ASSERT(!buffer_mapped_, "gl_vertex_array::map_buffer : a buffer is already mapped");
  buffer_mapped_ = true;
  if (!use_vbo_) return data_;
  return vbo_ ? static_cast<T*>(vbo_->map(GL_READ_WRITE)) : nullptr;
}

template <typename T>
void gl_vertex_array<T>::unmap_buffer() {
  OXEL_ASSERT(buffer_mapped_, "gl_vertex_array::unmap_buffer : no buffer was mapped");
  buffer_mapped_ = false;
  if (use_vbo_ && vbo_) vbo_->unmap();
}

template <typename T>
void gl_vertex_array<T>::enable_arrays() {
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  const bool buffer = use_vbo_ && vbo_;
  if (buffer) vbo_->bind();
  // Buffer mode passes offsets into the bound buffer, client mode addresses.
  for (const vertex_member& m : T::members) {
    const std::uintptr_t base = buffer ? 0 : reinterpret_cast<std::uintptr_t>(data_);
    const auto* at = reinterpret_cast<const void*>(base + static_cast<std::uintptr_t>(m.offset));
    glEnableClientState(client_state(m.kind));
    switch (m.kind) {
      case vertex_member_kind::colour: glColorPointer(m.components, GL_FLOAT, sizeof(T), at); break;
      case vertex_member_kind::texcoord:
        glTexCoordPointer(m.components, GL_FLOAT, sizeof(T), at);
        break;
      case vertex_member_kind::normal: glNormalPointer(GL_FLOAT, sizeof(T), at); break;
      case vertex_member_kind::position:
        glVertexPointer(m.components, GL_FLOAT, sizeof(T), at);
        break;
    }
  }
}

template <typename T>
void gl_vertex_array<T>::disable_arrays() {
  for (const vertex_member& m : T::members) glDisableClientState(client_state(m.kind));
  if (use_vbo_ && vbo_) vbo_->unbind();
}

template <typename T>
void gl_vertex_array<T>::draw_arrays(GLenum mode, std::uint32_t first, std::uint32_t count) {
  OXEL_ASSERT(!buffer_mapped_, "gl_vertex_array::draw_arrays : buffer is still mapped");
  // Summed without wrapping, so that a huge first never passes the check.
  if (std::uint64_t{first} + count > size_) return;
  enable_arrays();
  glDrawArrays(mode, static_cast<GLint>(first), static_cast<GLsizei>(count));
  disable_arrays();
}

template <typename T>
void gl_vertex_array<T>::draw_elements(GLenum mode, const std::vector<std::uint32_t>& indices) {
  OXEL_ASSERT(!buffer_mapped_, "gl_vertex_array::draw_elements : buffer is still mapped");
  enable_arrays();
  glDrawElements(mode, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
  disable_arrays();
}

template class gl_vertex_array<vertex_2f>;
template class gl_vertex_array<vertex_3f>;
template class gl_vertex_array<vertex_t2f_v2f>;
template class gl_vertex_array<vertex_t2f_v3f>;
template class gl_vertex_array<color_vertex_2f>;
template class gl_vertex_array<vertex_c4f_v3f>;
template class gl_vertex_array<vertex_t2f_n3f_v3f>;
template class gl_vertex_array<vertex_c4f_t2f_v3f>;
template class gl_vertex_array<vertex_c4f_n3f_v3f>;
template class gl_vertex_array<vertex_c4f_t3f_v3f>;

}  // namespace oxel::gl
