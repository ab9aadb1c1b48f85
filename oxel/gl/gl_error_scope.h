#pragma once

#include <GL/glew.h>

#include <string>

namespace oxel::gl {

// The GL errors of one piece of work, told apart from those other code left
// pending before it: those are taken as the scope starts and logged (a
// WARNING on channel "gl" naming the work they came before), so that they
// are neither counted as the work's nor dropped unseen. Needs a current GL
// context; lives on the stack of the thread whose context it is.
class gl_error_scope {
 public:
  explicit gl_error_scope(std::string work);
  // Drops what the work raised and did not take: it is the work's own.
  ~gl_error_scope();
  gl_error_scope(const gl_error_scope&) = delete;
  gl_error_scope& operator=(const gl_error_scope&) = delete;

  // The first error the work raised since the scope started or since the
  // last take, GL_NO_ERROR for none; the work's others of that span go with it.
  GLenum take();

 private:
  std::string work_;
};

// "GL error 0x<hex>".
std::string gl_error_text(GLenum error);

}  // namespace oxel::gl
