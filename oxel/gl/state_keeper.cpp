/*
 * Saves pieces of GL state and puts them back when the keeper goes out of scope. state_keeper
 * translates a graphic_state and hands it to one of two helpers, one for capabilities switched by
 * glEnable and one for queried values. Saving and restoring both act on the current context, so
 * the same one must be current at both ends of the scope.
 */
#include "oxel/gl/state_keeper.h"

#include "oxel/assert.h"
#include "oxel/gl/engine.h"
#include "oxel/log_stream.h"

namespace oxel::gl {

enable_state_keeper::enable_state_keeper(GLenum capability) : capability_(capability) {
  // Capability 0 means nothing to keep; the destructor tests for it again.
  if (capability_ != 0) enabled_ = glIsEnabled(capability_) == GL_TRUE;
}

enable_state_keeper::~enable_state_keeper() {
  if (capability_ == 0) return;
  // The state is queried again so that GL is called just when the scope really changed it.
  const bool enabled = glIsEnabled(capability_) == GL_TRUE;
  if (enabled == enabled_) return;
  if (enabled_) glEnable(capability_);
  else glDisable(capability_);
}

value_keeper::value_keeper(GLenum parameter) { save(parameter); }

value_keeper::~value_keeper() { release(); }

void value_keeper::save(GLenum parameter) {
  // Parameter 0 returns before release, so a value saved earlier stays kept.
  if (parameter == 0) return;
  // Restoring comes before the query, so that saving the same parameter twice keeps the outer
  // value: width 1 saved, set to 5, saved again, is put back to 1 and read as 1.
  release();
  parameter_ = parameter;
  auto values = std::make_unique<saved_values>();
  switch (parameter) {
    case GL_POINT_SIZE:
    case GL_LINE_WIDTH:
    case GL_CURRENT_COLOR:
    case GL_COLOR_CLEAR_VALUE:
    case GL_MODELVIEW_MATRIX:
    case GL_PROJECTION_MATRIX:
    case GL_TEXTURE_MATRIX:
      glGetFloatv(parameter, values->floats);
      break;
    case GL_POLYGON_MODE:
    case GL_VIEWPORT:
    case GL_BLEND_SRC:
    case GL_BLEND_DST:
    case GL_BLEND_EQUATION:
    case GL_BLEND_EQUATION_ALPHA:
    case GL_DEPTH_FUNC:
      glGetIntegerv(parameter, values->integers);
      break;
    case GL_DEPTH_WRITEMASK:
      glGetBooleanv(parameter, &values->flag);
      break;
    case GL_TEXTURE_MIN_FILTER:
    case GL_TEXTURE_MAG_FILTER:
      // Reads the texture bound to GL_TEXTURE_2D now; release writes to the one bound then, so the
      // same texture has to be bound at both moments.
      glGetTexParameteriv(GL_TEXTURE_2D, parameter, values->integers);
      break;
    default:
      log_error.begin_message("gl.value_keeper")
          << "value_keeper : could not fetch values : parameter not implemented" << log_end;
      return;
  }
  parameter_values_ = std::move(values);
}

void value_keeper::release() {
  if (parameter_ == 0) return;
  if (!OXEL_ASSERT(parameter_values_ != nullptr, "value_keeper::release : invalid parameter values"))
    return;
  const saved_values& v = *parameter_values_;
  GLint current = 0;
  switch (parameter_) {
    case GL_CURRENT_COLOR: glColor4f(v.floats[0], v.floats[1], v.floats[2], v.floats[3]); break;
    case GL_COLOR_CLEAR_VALUE:
      glClearColor(v.floats[0], v.floats[1], v.floats[2], v.floats[3]);
      break;
    case GL_POINT_SIZE: glPointSize(v.floats[0]); break;
    case GL_LINE_WIDTH: glLineWidth(v.floats[0]); break;
    case GL_DEPTH_WRITEMASK: glDepthMask(v.flag); break;
    case GL_DEPTH_FUNC: glDepthFunc(static_cast<GLenum>(v.integers[0])); break;
    case GL_VIEWPORT: glViewport(v.integers[0], v.integers[1], v.integers[2], v.integers[3]); break;
    case GL_POLYGON_MODE:
      // The query returns the front mode and then the back mode; they need separate calls when
      // they differ.
      if (v.integers[0] == v.integers[1]) {
        glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(v.integers[0]));
      } else {
        glPolygonMode(GL_FRONT, static_cast<GLenum>(v.integers[0]));
        glPolygonMode(GL_BACK, static_cast<GLenum>(v.integers[1]));
      }
      break;
    case GL_MODELVIEW_MATRIX:
      // glLoadMatrixf acts on the selected matrix mode, so the mode is switched first, and it
      // stays switched afterwards. The floats go back in the column order glGetFloatv gave them.
      glMatrixMode(GL_MODELVIEW);
      glLoadMatrixf(v.floats);
      break;
    case GL_PROJECTION_MATRIX:
      glMatrixMode(GL_PROJECTION);
      glLoadMatrixf(v.floats);
      break;
    case GL_TEXTURE_MATRIX:
      glMatrixMode(GL_TEXTURE);
      glLoadMatrixf(v.floats);
      break;
    case GL_BLEND_SRC:
      // glBlendFunc sets both factors at once, so the one not saved here is read back and passed
      // through unchanged. Keepers for source and destination can therefore be released in either
      // order.
      glGetIntegerv(GL_BLEND_DST, &current);
      glBlendFunc(static_cast<GLenum>(v.integers[0]), static_cast<GLenum>(current));
      break;
    case GL_BLEND_DST:
      glGetIntegerv(GL_BLEND_SRC, &current);
      glBlendFunc(static_cast<GLenum>(current), static_cast<GLenum>(v.integers[0]));
      break;
    case GL_BLEND_EQUATION:
      // The same pairing for the equations: the colour part is restored and the current alpha part
      // is kept.
      glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &current);
      glBlendEquationSeparate(static_cast<GLenum>(v.integers[0]), static_cast<GLenum>(current));
      break;
    case GL_BLEND_EQUATION_ALPHA:
      glGetIntegerv(GL_BLEND_EQUATION, &current);
      glBlendEquationSeparate(static_cast<GLenum>(current), static_cast<GLenum>(v.integers[0]));
      break;
    case GL_TEXTURE_MIN_FILTER:
    case GL_TEXTURE_MAG_FILTER:
      glTexParameteriv(GL_TEXTURE_2D, parameter_, v.integers);
      break;
    default:
      log_error.begin_message("gl.value_keeper")
          << "value_keeper : could not reset values : parameter not implemented" << log_end;
      break;
  }
  // Cleared so that a later release, or the destructor, does not restore a second time.
  parameter_ = 0;
  parameter_values_.reset();
}

state_keeper::state_keeper(graphic_state state) {
  const GLenum gl_state = engine::translate_graphic_state_to_gl(state);
  const auto value = static_cast<std::int32_t>(state);
  // Both bounds are inclusive: 13 makes a capability keeper, 14 a value keeper. Just one of the
  // two pointers is set, and destroying that member does the restoring. A translation to 0 leaves
  // either keeper idle.
  if (value >= 2 && value <= 13) enable_keeper_ = std::make_unique<enable_state_keeper>(gl_state);
  else value_keeper_ = std::make_unique<value_keeper>(gl_state);
}

}  // namespace oxel::gl
