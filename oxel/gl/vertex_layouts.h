#pragma once

namespace oxel::gl {

// Which client array a member of a vertex layout feeds.
enum class vertex_member_kind { colour, texcoord, normal, position };

// One member of a layout: its array, component count and byte offset.
struct vertex_member {
  vertex_member_kind kind;
  int components;
  int offset;
};

// The interleaved vertex layouts, plain records of floats. Default values are
// those of a fresh vertex; `members` lists the arrays a draw sets up, in order.
struct vertex_2f {
  float x = 0, y = 0;
  static constexpr vertex_member members[] = {{vertex_member_kind::position, 2, 0}};
};

// A rectangle as four triangle-strip vertices: top left, bottom left, top
// right, bottom right.
inline void put_strip_quad(vertex_2f* v, float left, float top, float right, float bottom) {
  v[0] = {left, top};
  v[1] = {left, bottom};
  v[2] = {right, top};
  v[3] = {right, bottom};
}

struct vertex_3f {
  float x = 0, y = 0, z = 0;
  static constexpr vertex_member members[] = {{vertex_member_kind::position, 3, 0}};
};

struct vertex_t2f_v2f {
  float s = 0, t = 0;
  float x = 0, y = 0;
  static constexpr vertex_member members[] = {{vertex_member_kind::texcoord, 2, 0},
                                              {vertex_member_kind::position, 2, 8}};
};

struct vertex_t2f_v3f {
  float s = 0, t = 0;
  float x = 0, y = 0, z = 0;
  static constexpr vertex_member members[] = {{vertex_member_kind::texcoord, 2, 0},
                                              {vertex_member_kind::position, 3, 8}};
};

struct color_vertex_2f {
  float r = 1, g = 1, b = 1, a = 1;
  float x = 0, y = 0;
  static constexpr vertex_member members[] = {{vertex_member_kind::colour, 4, 0},
                                              {vertex_member_kind::position, 2, 16}};
};

struct vertex_c4f_v3f {
  float r = 1, g = 1, b = 1, a = 1;
  float x = 0, y = 0, z = 0;
  static constexpr vertex_member members[] = {{vertex_member_kind::colour, 4, 0},
                                              {vertex_member_kind::position, 3, 16}};
};

struct vertex_t2f_n3f_v3f {
  float s = 0, t = 0;
  float nx = 0, ny = 0, nz = 1;
  float x = 0, y = 0, z = 0;
  static constexpr vertex_member members[] = {{vertex_member_kind::texcoord, 2, 0},
                                              {vertex_member_kind::normal, 3, 8},
                                              {vertex_member_kind::position, 3, 20}};
};

struct vertex_c4f_t2f_v3f {
  float r = 1, g = 1, b = 1, a = 1;
  float s = 0, t = 0;
  float x = 0, y = 0, z = 0;
  static constexpr vertex_member members[] = {{vertex_member_kind::colour, 4, 0},
                                              {vertex_member_kind::texcoord, 2, 16},
                                              {vertex_member_kind::position, 3, 24}};
};

struct vertex_c4f_n3f_v3f {
  float r = 0, g = 0, b = 0, a = 1;
  float nx = 0, ny = 0, nz = 1;
  float x = 0, y = 0, z = 0;
  static constexpr vertex_member members[] = {{vertex_member_kind::colour, 4, 0},
                                              {vertex_member_kind::normal, 3, 16},
                                              {vertex_member_kind::position, 3, 28}};
};

// Texture coordinates s, t, p (p is the third, as in GLSL, since r is the red).
struct vertex_c4f_t3f_v3f {
  float r = 1, g = 1, b = 1, a = 1;
  float s = 0, t = 0, p = 0;
  float x = 0, y = 0, z = 0;
  static constexpr vertex_member members[] = {{vertex_member_kind::colour, 4, 0},
                                              {vertex_member_kind::texcoord, 3, 16},
                                              {vertex_member_kind::position, 3, 28}};
};

static_assert(sizeof(vertex_2f) == 8 && sizeof(vertex_3f) == 12);
static_assert(sizeof(vertex_t2f_v2f) == 16 && sizeof(vertex_t2f_v3f) == 20);
static_assert(sizeof(color_vertex_2f) == 24 && sizeof(vertex_c4f_v3f) == 28);
static_assert(sizeof(vertex_t2f_n3f_v3f) == 32 && sizeof(vertex_c4f_t2f_v3f) == 36);
static_assert(sizeof(vertex_c4f_n3f_v3f) == 40 && sizeof(vertex_c4f_t3f_v3f) == 40);

}  // namespace oxel::gl
