#pragma once

#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <vector>

#include "oxel/gl/engine_types.h"
#include "oxel/gl/vertex_layouts.h"

namespace oxel::gl {

using vector3d = std::array<double, 3>;
using vector3f = std::array<float, 3>;
using color4d = std::array<double, 4>;

// Thin wrappers over fixed-function GL state and simple primitives drawn from
// vertex lists. Reached through oxel::singleton<engine>; used only on the
// thread whose context is current.
class engine {
 public:
  void enable_blend(bool on);
  void enable_cull_face(bool on);
  void enable_depth_test(bool on);
  void enable_lighting(bool on);
  void enable_line_smooth(bool on);
  void enable_line_stipple(bool on);
  void enable_multisample(bool on);
  void enable_point_smooth(bool on);
  void enable_polygon_offset_fill(bool on);
  void enable_polygon_offset_line(bool on);
  void enable_polygon_smooth(bool on);
  void enable_texture_2d(bool on);

  void set_color(float r, float g, float b, float a);
  void set_color(const color4d& colour);
  void set_clear_color(float r, float g, float b, float a);
  void set_line_width(float width);
  void set_point_size(float size);
  // Only the factor's low byte is used.
  void set_line_stipple(int factor, std::uint16_t pattern);
  // Skipped (after the translation's warning) when either value has no GL equivalent.
  void set_polygon_mode(cull_face_mode face, polygon_mode mode);
  void set_hint(hint_target target, hint_mode mode);
  void clear();
  void clear_color();
  void clear_depth();

  void push_modelview(bool load_identity);
  void push_projection(bool load_identity);
  void pop_modelview();
  void pop_projection();
  // Pushes an orthographic projection and an identity modelview; GL_MODELVIEW stays current.
  void push_ortho(float left, float right, float bottom, float top, float near_plane,
                  float far_plane);
  void get_modelview_matrix(double out[16]);
  void get_projection_matrix(double out[16]);
  void get_viewport(int out[4]);
  float get_point_size();
  void get_line_stipple_pattern(std::uint16_t& out);

  // GL_INVALID_ENUM and a WARNING on channel "graphics" for values without translation.
  static GLenum translate_graphic_state_to_gl(graphic_state state);
  static GLenum translate_graphic_cull_face_mode_to_gl(cull_face_mode mode);
  static GLenum translate_graphic_polygon_mode_to_gl(polygon_mode mode);
  static GLenum translate_graphic_hint_target_to_gl(hint_target target);
  static GLenum translate_graphic_hint_mode_to_gl(hint_mode mode);

  // Vertex lists drawn through one reusable client-memory array per layout;
  // an empty list draws nothing.
  void draw_float_vertices(const std::vector<vertex_2f>& vertices, GLenum mode);
  void draw_vertices_3d(const std::vector<vertex_3f>& vertices, GLenum mode);
  void draw_colored_vertices(const std::vector<vertex_c4f_v3f>& vertices, GLenum mode);
  // Colour, normal and position per vertex (light beams).
  void draw_colored_normal_vertices(const std::vector<vertex_c4f_n3f_v3f>& vertices, GLenum mode);
  // Texture coordinates, normal and position per vertex (mesh models).
  void draw_textured_vertices(const std::vector<vertex_t2f_n3f_v3f>& vertices, GLenum mode);
  // The vertices' own colours replace the current colour.
  void draw_colored_vertices_2d(const std::vector<color_vertex_2f>& vertices, GLenum mode);
  // Interleaved textured vertices (with and without a normal), through the
  // same arrays as the lists above.
  void draw_vertices(const std::vector<vertex_t2f_n3f_v3f>& vertices, GLenum mode);
  void draw_vertices(const std::vector<vertex_t2f_v2f>& vertices, GLenum mode);
  // How many vertices the layout's reusable array holds now (0 before the
  // first list); the argument only picks the layout.
  static std::uint32_t get_vertex_list_capacity(const vertex_t2f_n3f_v3f*);
  static std::uint32_t get_vertex_list_capacity(const vertex_t2f_v2f*);

  void draw_point(float x, float y);
  void draw_line(float x1, float y1, float x2, float y2);
  void draw_triangle(float x1, float y1, float x2, float y2, float x3, float y3);
  void draw_rectangle(float x, float y, float w, float h);
  void draw_rectangle_corners(float x1, float y1, float x2, float y2);
  void draw_rectangle_outline(float x, float y, float w, float h);
  // A fan of segments + 1 rim points; fewer than one segment draws nothing.
  void draw_disc(float radius, int segments, float centre_x, float centre_y);
  // Corners 0-3 go round one face and 4-7 round the opposite one, corner i + 4
  // facing corner i; each face is one strip.
  void draw_box(const std::array<vector3d, 8>& corners);
  void draw_cube(float edge, const vector3f& centre);
  // An open tube around the y axis; fewer than one segment draws nothing.
  void draw_cylinder(float radius, float height, int segments);
  // One strip per stack; fewer than one slice or stack draws nothing.
  void draw_sphere(float radius, int slices, int stacks);
};

}  // namespace oxel::gl
