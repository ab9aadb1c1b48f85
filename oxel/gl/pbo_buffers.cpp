/*
 * Deletes a set's GL buffers with the set and looks their names up by index, answering 0 when the
 * set is not marked valid.
 */
#include "oxel/gl/pbo_buffers.h"

#include "oxel/assert.h"

namespace oxel::gl {

pbo_buffers::~pbo_buffers() {
  if (valid_ && !buffer_ids_.empty())
    glDeleteBuffers(static_cast<GLsizei>(buffer_ids_.size()), buffer_ids_.data());
}

GLuint pbo_buffers::buffer_id(int buffer_idx) const {
  if (!OXEL_ASSERT(valid_ && buffer_idx >= 0 &&
                   buffer_idx < static_cast<int>(buffer_ids_.size())))
    return 0;
  return buffer_ids_[static_cast<std::size_t>(buffer_idx)];
}

}  // namespace oxel::gl
