#include "oxel/gl/gl_error_scope.h"

#include <sstream>
#include <utility>

#include "oxel/log_stream.h"

namespace oxel::gl {

namespace {

// A GL keeps one flag per kind of error: a handful at most. The bound keeps
// a broken driver that never clears its flag from holding the thread.
constexpr int most_flags = 16;

}  // namespace

gl_error_scope::gl_error_scope(std::string work) : work_(std::move(work)) {
  for (int i = 0; i < most_flags; ++i) {
    const GLenum earlier = glGetError();
    if (earlier == GL_NO_ERROR) break;
    log_warning.begin_message("gl") << gl_error_text(earlier) << " was pending before " << work_
                                    << ": earlier GL work raised it" << log_end;
  }
}

gl_error_scope::~gl_error_scope() { take(); }

GLenum gl_error_scope::take() {
  const GLenum first = glGetError();
  if (first == GL_NO_ERROR) return first;
  for (int i = 1; i < most_flags && glGetError() != GL_NO_ERROR; ++i) {
  }
  return first;
}

std::string gl_error_text(GLenum error) {
  std::ostringstream text;
  text << "GL error 0x" << std::hex << error;
  return text.str();
}

}  // namespace oxel::gl
