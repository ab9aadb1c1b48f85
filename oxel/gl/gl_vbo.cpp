#include <mutex>
#include <vector>

#include "oxel/gl/gl_vertex.h"
#include "oxel/log_stream.h"

namespace oxel::gl {
namespace {

// Buffer names whose last handle died; handles may die on any thread.
std::mutex pending_mutex;
std::vector<GLuint>* pending = nullptr;

}  // namespace

gl_vbo::~gl_vbo() {
  if (id_ == 0) return;
  std::lock_guard lock(pending_mutex);
  if (pending == nullptr) pending = new std::vector<GLuint>();
  pending->push_back(id_);
}

std::shared_ptr<gl_vbo> gl_vbo::create(int size, GLenum usage, const void* data) {
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint id = 0;
  glGenBuffers(1, &id);
  glBindBuffer(GL_ARRAY_BUFFER, id);
  glBufferData(GL_ARRAY_BUFFER, size, data, usage);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  bool failed = id == 0;
  while (glGetError() != GL_NO_ERROR) failed = true;
  if (failed) {
    log_error.begin_message("gl") << "gl_vbo::create() failed." << log_end;
    if (id != 0) glDeleteBuffers(1, &id);
    return nullptr;
  }
  return std::shared_ptr<gl_vbo>(new gl_vbo(id, size));
}

void gl_vbo::bind() { glBindBuffer(GL_ARRAY_BUFFER, id_); }

void gl_vbo::unbind() { glBindBuffer(GL_ARRAY_BUFFER, 0); }

void* gl_vbo::map(GLenum access) {
  GLint bound = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  if (static_cast<GLuint>(bound) != id_) bind();
  return glMapBuffer(GL_ARRAY_BUFFER, access);
}

void gl_vbo::unmap() {
  glUnmapBuffer(GL_ARRAY_BUFFER);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void gl_vbo::delete_pending_buffers() {
  std::vector<GLuint> names;
  {
    std::lock_guard lock(pending_mutex);
    if (pending == nullptr) return;
    names.swap(*pending);
  }
  for (GLuint name : names) glDeleteBuffers(1, &name);
}

void gl_vbo::discard_pending_buffers() {
  std::lock_guard lock(pending_mutex);
  delete pending;
  pending = nullptr;
}

}  // namespace oxel::gl
