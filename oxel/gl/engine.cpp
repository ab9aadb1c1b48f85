/*
 * Wraps fixed-function GL calls and draws vertex lists through arrays that are kept between calls.
 * State setters go straight to GL, while those taking engine enums first translate them and drop
 * the call if the translation gives GL_INVALID_ENUM. Each public draw method passes its list to
 * one template, whose vertex type selects the array to fill. The matrix helpers change GL's
 * current matrix mode and leave it changed, so the order of pushes and pops decides which stack
 * later matrix calls act on.
 */
#include "oxel/gl/engine.h"

#include <string>

#include "oxel/gl/gl_vertex.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"

namespace oxel::gl {
namespace {

void toggle(GLenum capability, bool on) {
  if (on) glEnable(capability);
  else glDisable(capability);
}

// Shared fallback of the translate functions: it logs the number that had no match and returns
// GL_INVALID_ENUM, the marker that set_polygon_mode and set_hint test before calling GL.
GLenum untranslated(const char* text, std::int32_t value) {
  singleton<log_manager>::get_instance()->add_message(text + std::to_string(value), WARNING,
                                                      "graphics");
  return GL_INVALID_ENUM;
}

// Copies the list into the layout's scratch array, grown (never shrunk) to fit, and draws it.
template <typename T>
gl_vertex_array<T>& scratch_array() {
  // One array exists per vertex type, built at the first call and kept until the program exits.
  // Draw methods that take the same type therefore share it, and each draw overwrites what the
  // last one wrote.
  static gl_vertex_array<T> scratch;
  return scratch;
}

template <typename T>
void draw_list(const std::vector<T>& list, GLenum mode) {
  // An empty list leaves before the array is touched, so its capacity stays as it was.
  if (list.empty()) return;
  gl_vertex_array<T>& scratch = scratch_array<T>();
  const auto count = static_cast<std::uint32_t>(list.size());
  // Lists of 100, 40 and then 250 vertices allocate at 100 and at 250; the 40 go into the array of
  // 100.
  if (scratch.get_size() < count) scratch.allocate(count, GL_STREAM_DRAW);
  T* v = scratch.map_buffer();
  if (v != nullptr)
    for (std::uint32_t i = 0; i < count; ++i) v[i] = list[i];
  scratch.unmap_buffer();
  // Only the first count vertices are drawn, so leftovers of a longer earlier list stay out of the
  // picture.
  scratch.draw_arrays(mode, 0, count);
}

}  // namespace

void engine::enable_blend(bool on) { toggle(GL_BLEND, on); }
void engine::enable_cull_face(bool on) { toggle(GL_CULL_FACE, on); }
void engine::enable_depth_test(bool on) { toggle(GL_DEPTH_TEST, on); }
void engine::enable_lighting(bool on) { toggle(GL_LIGHTING, on); }
void engine::enable_line_smooth(bool on) { toggle(GL_LINE_SMOOTH, on); }
void engine::enable_line_stipple(bool on) { toggle(GL_LINE_STIPPLE, on); }
void engine::enable_multisample(bool on) { toggle(GL_MULTISAMPLE, on); }
void engine::enable_point_smooth(bool on) { toggle(GL_POINT_SMOOTH, on); }
void engine::enable_polygon_offset_fill(bool on) { toggle(GL_POLYGON_OFFSET_FILL, on); }
void engine::enable_polygon_offset_line(bool on) { toggle(GL_POLYGON_OFFSET_LINE, on); }
void engine::enable_polygon_smooth(bool on) { toggle(GL_POLYGON_SMOOTH, on); }
void engine::enable_texture_2d(bool on) { toggle(GL_TEXTURE_2D, on); }

void engine::set_color(float r, float g, float b, float a) { glColor4f(r, g, b, a); }

void engine::set_color(const color4d& colour) {
  glColor4f(static_cast<float>(colour[0]), static_cast<float>(colour[1]),
            static_cast<float>(colour[2]), static_cast<float>(colour[3]));
}

void engine::set_clear_color(float r, float g, float b, float a) { glClearColor(r, g, b, a); }
void engine::set_line_width(float width) { glLineWidth(width); }
void engine::set_point_size(float size) { glPointSize(size); }

void engine::set_line_stipple(int factor, std::uint16_t pattern) {
  // The mask wraps instead of clamping: 257 becomes 1, and 256 becomes 0, which GL itself raises
  // to 1.
  glLineStipple(factor & 0xFF, pattern);
}

void engine::set_polygon_mode(cull_face_mode face, polygon_mode mode) {
  // Both values are translated before either is tested, so two bad values log two warnings and
  // GL's state stays untouched.
  const GLenum gl_face = translate_graphic_cull_face_mode_to_gl(face);
  const GLenum gl_mode = translate_graphic_polygon_mode_to_gl(mode);
  if (gl_face != GL_INVALID_ENUM && gl_mode != GL_INVALID_ENUM) glPolygonMode(gl_face, gl_mode);
}

void engine::set_hint(hint_target target, hint_mode mode) {
  const GLenum gl_target = translate_graphic_hint_target_to_gl(target);
  const GLenum gl_mode = translate_graphic_hint_mode_to_gl(mode);
  if (gl_target != GL_INVALID_ENUM && gl_mode != GL_INVALID_ENUM) glHint(gl_target, gl_mode);
}

void engine::clear() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }
void engine::clear_color() { glClear(GL_COLOR_BUFFER_BIT); }
void engine::clear_depth() { glClear(GL_DEPTH_BUFFER_BIT); }

// Leaves GL_MODELVIEW as the current matrix mode. glPushMatrix duplicates the top matrix, so
// without load_identity later transforms build on the caller's one, and the matching pop restores
// it either way.
void engine::push_modelview(bool load_identity) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  if (load_identity) glLoadIdentity();
}

void engine::push_projection(bool load_identity) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  if (load_identity) glLoadIdentity();
}

void engine::pop_modelview() {
  // glPopMatrix acts on whichever stack is current, so the mode is set first rather than trusting
  // what earlier code left.
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// Leaves GL_PROJECTION current. To undo push_ortho, calling this before pop_modelview ends with
// GL_MODELVIEW current again.
void engine::pop_projection() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
}

void engine::push_ortho(float left, float right, float bottom, float top, float near_plane,
                        float far_plane) {
  // glOrtho multiplies the current matrix, so it needs the identity loaded here; on top of the
  // caller's projection the two would combine. With left 0 and right 800, x = 400 lands in the
  // middle of the viewport.
  push_projection(true);
  glOrtho(left, right, bottom, top, near_plane, far_plane);
  // Pushed last so that the caller's next transforms go to the modelview. Both stacks are now one
  // deeper and each needs its own pop.
  push_modelview(true);
}

void engine::get_modelview_matrix(double out[16]) { glGetDoublev(GL_MODELVIEW_MATRIX, out); }
void engine::get_projection_matrix(double out[16]) { glGetDoublev(GL_PROJECTION_MATRIX, out); }
void engine::get_viewport(int out[4]) { glGetIntegerv(GL_VIEWPORT, out); }

float engine::get_point_size() {
  // GL's default point size, which is also what the caller gets if the query fails and writes
  // nothing.
  float size = 1;
  glGetFloatv(GL_POINT_SIZE, &size);
  return size;
}

void engine::get_line_stipple_pattern(std::uint16_t& out) {
  // GL returns the 16-bit pattern in a full GLint, so it is read into a wide local and then
  // narrowed, not written through the caller's smaller variable.
  GLint pattern = 0;
  glGetIntegerv(GL_LINE_STIPPLE_PATTERN, &pattern);
  out = static_cast<std::uint16_t>(pattern & 0xFFFF);
}

// Has no default case, so a number that is no enumerator, such as 14, drops out of the switch to
// the warning below. A new enumerator needs a case here, or it ends there too.
GLenum engine::translate_graphic_state_to_gl(graphic_state state) {
  switch (state) {
    case graphic_state::blend: return GL_BLEND;
    case graphic_state::depth_test: return GL_DEPTH_TEST;
    case graphic_state::line_smooth: return GL_LINE_SMOOTH;
    case graphic_state::polygon_smooth: return GL_POLYGON_SMOOTH;
    case graphic_state::point_smooth: return GL_POINT_SMOOTH;
    case graphic_state::texture_2d: return GL_TEXTURE_2D;
    case graphic_state::texture_rectangle: return GL_TEXTURE_RECTANGLE;
    case graphic_state::polygon_offset_line: return GL_POLYGON_OFFSET_LINE;
    case graphic_state::multisample: return GL_MULTISAMPLE;
    case graphic_state::cull_face: return GL_CULL_FACE;
    case graphic_state::lighting: return GL_LIGHTING;
    case graphic_state::line_stipple: return GL_LINE_STIPPLE;
    // From here on the results name values to query rather than switches for glEnable.
    case graphic_state::current_color: return GL_CURRENT_COLOR;
    case graphic_state::color_clear_value: return GL_COLOR_CLEAR_VALUE;
    case graphic_state::line_width: return GL_LINE_WIDTH;
    case graphic_state::point_size: return GL_POINT_SIZE;
    case graphic_state::polygon_mode: return GL_POLYGON_MODE;
    case graphic_state::line_stipple_pattern: return GL_LINE_STIPPLE_PATTERN;
    case graphic_state::blend_src: return GL_BLEND_SRC;
    case graphic_state::blend_dst: return GL_BLEND_DST;
    case graphic_state::viewport: return GL_VIEWPORT;
    // The last four belong to texture parameters: two filter names, then two values such a filter
    // can take.
    case graphic_state::texture_min_filter: return GL_TEXTURE_MIN_FILTER;
    case graphic_state::texture_mag_filter: return GL_TEXTURE_MAG_FILTER;
    case graphic_state::nearest: return GL_NEAREST;
    case graphic_state::linear: return GL_LINEAR;
  }
  return untranslated("engine::translate_graphic_state_to_gl() : graphic state not translated yet : ",
                      static_cast<std::int32_t>(state));
}

// Gives the face argument of glPolygonMode; set_polygon_mode relies on the GL_INVALID_ENUM result
// to skip its call.
GLenum engine::translate_graphic_cull_face_mode_to_gl(cull_face_mode mode) {
  switch (mode) {
    case cull_face_mode::front_and_back: return GL_FRONT_AND_BACK;
    case cull_face_mode::front: return GL_FRONT;
    case cull_face_mode::back: return GL_BACK;
  }
  return untranslated("engine::translate_graphic_cull_face_mode_to_gl() : mode not translated yet : ",
                      static_cast<std::int32_t>(mode));
}

GLenum engine::translate_graphic_polygon_mode_to_gl(polygon_mode mode) {
  switch (mode) {
    case polygon_mode::point: return GL_POINT;
    case polygon_mode::line: return GL_LINE;
    case polygon_mode::fill: return GL_FILL;
  }
  return untranslated("engine::translate_graphic_polygon_mode_to_gl() : mode not translated yet : ",
                      static_cast<std::int32_t>(mode));
}

// Covers the targets set_hint can pass on; the result is meant for glHint and is not a capability
// for glEnable.
GLenum engine::translate_graphic_hint_target_to_gl(hint_target target) {
  switch (target) {
    case hint_target::fragment_shader_derivative: return GL_FRAGMENT_SHADER_DERIVATIVE_HINT;
    case hint_target::texture_compression: return GL_TEXTURE_COMPRESSION_HINT;
    case hint_target::generate_mipmap: return GL_GENERATE_MIPMAP_HINT;
    case hint_target::perspective_correction: return GL_PERSPECTIVE_CORRECTION_HINT;
    case hint_target::point_smooth: return GL_POINT_SMOOTH_HINT;
    case hint_target::line_smooth: return GL_LINE_SMOOTH_HINT;
    case hint_target::polygon_smooth: return GL_POLYGON_SMOOTH_HINT;
    case hint_target::fog: return GL_FOG_HINT;
  }
  return untranslated("engine::translate_graphic_hint_target_to_gl() : target not translated yet : ",
                      static_cast<std::int32_t>(target));
}

GLenum engine::translate_graphic_hint_mode_to_gl(hint_mode mode) {
  switch (mode) {
    case hint_mode::dont_care: return GL_DONT_CARE;
    case hint_mode::fastest: return GL_FASTEST;
    case hint_mode::nicest: return GL_NICEST;
  }
  return untranslated("engine::translate_graphic_hint_mode_to_gl() : mode not translated yet : ",
                      static_cast<std::int32_t>(mode));
}

// The argument's vertex type alone picks the template instance and its array, so this and the draw
// methods below differ only in layout. The mode goes to GL unchanged.
void engine::draw_float_vertices(const std::vector<vertex_2f>& vertices, GLenum mode) {
  draw_list(vertices, mode);
}

void engine::draw_vertices_3d(const std::vector<vertex_3f>& vertices, GLenum mode) {
  draw_list(vertices, mode);
}

void engine::draw_colored_vertices(const std::vector<vertex_c4f_v3f>& vertices, GLenum mode) {
  draw_list(vertices, mode);
}

void engine::draw_colored_normal_vertices(const std::vector<vertex_c4f_n3f_v3f>& vertices, GLenum mode) {
  draw_list(vertices, mode);
}

// Shares its array with the draw_vertices overload of the same type, so either one can raise the
// capacity that get_vertex_list_capacity reports.
void engine::draw_textured_vertices(const std::vector<vertex_t2f_n3f_v3f>& vertices, GLenum mode) {
  draw_list(vertices, mode);
}

void engine::draw_vertices(const std::vector<vertex_t2f_n3f_v3f>& vertices, GLenum mode) {
  draw_list(vertices, mode);
}

void engine::draw_vertices(const std::vector<vertex_t2f_v2f>& vertices, GLenum mode) {
  draw_list(vertices, mode);
}

// The pointer is never read, so a typed null will do. After lists of 100 and then 40 vertices the
// answer is still 100.
std::uint32_t engine::get_vertex_list_capacity(const vertex_t2f_n3f_v3f*) {
  return scratch_array<vertex_t2f_n3f_v3f>().get_size();
}

std::uint32_t engine::get_vertex_list_capacity(const vertex_t2f_v2f*) {
  return scratch_array<vertex_t2f_v2f>().get_size();
}

void engine::draw_colored_vertices_2d(const std::vector<color_vertex_2f>& vertices, GLenum mode) {
  draw_list(vertices, mode);
}

}  // namespace oxel::gl
