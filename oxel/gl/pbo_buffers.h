#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <vector>

namespace oxel::gl {

// A set of pixel-unpack buffers of one size, made and pooled by the texture
// manager and held by shared pointers; the last holder deletes the buffers.
struct pbo_buffers {
  pbo_buffers() = default;
  pbo_buffers(const pbo_buffers&) = delete;
  pbo_buffers& operator=(const pbo_buffers&) = delete;
  ~pbo_buffers();

  // The name of buffer `buffer_idx`; 0 with an assertion entry when out of range.
  GLuint buffer_id(int buffer_idx) const;
  int count() const { return static_cast<int>(buffer_ids_.size()); }
  // Bytes of all buffers together.
  std::int64_t byte_size() const { return std::int64_t{size_} * count(); }

  int size_ = 0;
  std::vector<GLuint> buffer_ids_;
  bool valid_ = false;
};

}  // namespace oxel::gl
