#pragma once

#include <GL/glew.h>

#include <memory>

#include "oxel/gl/engine_types.h"

namespace oxel::gl {

// Saves whether a capability is enabled and puts it back at scope end.
class enable_state_keeper {
 public:
  explicit enable_state_keeper(GLenum capability);
  ~enable_state_keeper();
  enable_state_keeper(const enable_state_keeper&) = delete;
  enable_state_keeper& operator=(const enable_state_keeper&) = delete;

 private:
  GLenum capability_ = 0;
  bool enabled_ = false;
};

// Saves one queried GL value (colour, sizes, polygon mode, depth mask and
// function, viewport, matrices, blend factors and equations, 2D texture
// filters) and puts it back on release or at scope end.
class value_keeper {
 public:
  explicit value_keeper(GLenum parameter = 0);
  ~value_keeper();
  value_keeper(const value_keeper&) = delete;
  value_keeper& operator=(const value_keeper&) = delete;

  // Restores what was saved before, then saves `parameter`; an unsupported
  // parameter is logged and keeps no values.
  void save(GLenum parameter);
  void release();

 private:
  struct saved_values {
    GLfloat floats[16] = {};
    GLint integers[4] = {};
    GLboolean flag = GL_FALSE;
  };
  GLenum parameter_ = 0;
  std::unique_ptr<saved_values> parameter_values_;
};

// Keeps the GL state named by a graphic_state for the scope: a capability
// (2 to 13) or a queried value (the others).
class state_keeper {
 public:
  explicit state_keeper(graphic_state state);
  ~state_keeper() = default;
  state_keeper(const state_keeper&) = delete;
  state_keeper& operator=(const state_keeper&) = delete;

 private:
  std::unique_ptr<enable_state_keeper> enable_keeper_;
  std::unique_ptr<value_keeper> value_keeper_;
};

}  // namespace oxel::gl
