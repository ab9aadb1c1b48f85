#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/cg/vertex_program.h"
#include "platform/cg/cg.h"
#include "tests/oxel/gl/shader_test_support.h"

// Checks of the effects' shader texts: each entry's uniform list (names, types,
// order) and its pixels on a float target against a plain C++ reference.
namespace oxel::media::fx::effect_test {

using gl::test::rgba_f;
using uniform_type = platform::cg::parameter_type;

// Short names of the uniform kinds for the tables of declared uniforms, and the
// side of the square pictures most tables draw: one definition here lets the
// test files share a unity batch.
inline constexpr uniform_type rect = uniform_type::sampler_rect;
inline constexpr uniform_type s2 = uniform_type::sampler_2d;
inline constexpr uniform_type f1 = uniform_type::float1;
inline constexpr uniform_type f2 = uniform_type::float2;
inline constexpr uniform_type f3 = uniform_type::float3;
inline constexpr uniform_type f4 = uniform_type::float4;
inline constexpr uniform_type m4 = uniform_type::float4x4;
inline constexpr uniform_type array = uniform_type::array;
inline constexpr float pi = 3.14159f;
inline constexpr int picture_size = 32;

struct uniform {
  const char* name;
  uniform_type type;
};

// One entry of one text and the uniforms it must list, in order.
struct contract_row {
  const std::string* source;
  const char* entry;
  std::vector<uniform> uniforms;
  platform::cg::profile profile = platform::cg::profile::fragment;
};

inline const char* type_name(uniform_type t) {
  switch (t) {
    case uniform_type::struct_type: return "struct";
    case uniform_type::array: return "array";
    case uniform_type::float1: return "float";
    case uniform_type::float2: return "float2";
    case uniform_type::float3: return "float3";
    case uniform_type::float4: return "float4";
    case uniform_type::float3x3: return "float3x3";
    case uniform_type::float4x4: return "float4x4";
    case uniform_type::sampler_2d: return "sampler2D";
    case uniform_type::sampler_3d: return "sampler3D";
    case uniform_type::sampler_rect: return "samplerRECT";
    case uniform_type::sampler_cube: return "samplerCUBE";
    case uniform_type::unsupported: break;
  }
  return "unsupported";
}

// Compiles the entry and compares its uniform list with the row's.
inline void expect_contract(const contract_row& row) {
  SCOPED_TRACE(row.entry);
  platform::cg::context_handle context = platform::cg::create_context();
  platform::cg::program_handle program = platform::cg::create_program(context, *row.source, row.profile, row.entry);
  if (program == nullptr) {
    ADD_FAILURE() << row.entry << " does not compile: " << platform::cg::get_error_text(context);
    platform::cg::destroy_context(context);
    return;
  }
  const std::vector<platform::cg::parameter_handle> parameters = platform::cg::get_parameters(program);
  std::string got, want;
  for (platform::cg::parameter_handle p : parameters)
    got += platform::cg::get_parameter_name(p) + ":" + type_name(platform::cg::get_parameter_type(p)) + " ";
  for (const uniform& u : row.uniforms) want += std::string(u.name) + ":" + type_name(u.type) + " ";
  EXPECT_EQ(got, want) << row.entry;
  platform::cg::destroy_context(context);
}

// Reference look-ups that fell on a texel border, where the driver's nearest
// texel may be either neighbour (counted per expected pixel).
inline int& border_lookups() {
  static int count = 0;
  return count;
}
// How near a border a look-up counts as on it: wider where the coordinates
// come through trigonometry, which drivers compute less exactly.
inline float& border_margin() {
  static float margin = 1e-3f;
  return margin;
}
inline bool on_texel_border(float x) { return std::abs(x - std::round(x)) < border_margin(); }

// An RGBA picture held on both sides: a rectangle texture (RGBA32F, nearest,
// clamped to the edge) and the same texels for the reference.
class picture {
 public:
  picture(int width, int height, std::vector<rgba_f> texels)
      : width_(width), height_(height), texels_(std::move(texels)),
        texture_(std::make_unique<gl::test::rect_texture>(width, height, texels_, true)) {}
  GLuint name() const { return texture_->name(); }
  int width() const { return width_; }
  int height() const { return height_; }
  // The texel a nearest, clamped lookup at texel coordinates (x, y) reads.
  rgba_f at(float x, float y) const {
    if (on_texel_border(x) || on_texel_border(y)) ++border_lookups();
    const int ix = std::clamp(static_cast<int>(std::floor(x)), 0, width_ - 1);
    const int iy = std::clamp(static_cast<int>(std::floor(y)), 0, height_ - 1);
    return texels_[static_cast<std::size_t>(iy * width_ + ix)];
  }
  rgba_f& texel(int x, int y) { return texels_[static_cast<std::size_t>(y * width_ + x)]; }

 private:
  int width_;
  int height_;
  std::vector<rgba_f> texels_;
  std::unique_ptr<gl::test::rect_texture> texture_;
};

inline std::vector<rgba_f> random_texels(std::mt19937& random, int count, float low = 0.0f, float high = 1.0f) {
  std::uniform_real_distribution<float> value(low, high);
  std::vector<rgba_f> texels(static_cast<std::size_t>(count));
  for (rgba_f& t : texels)
    for (float& v : t) v = value(random);
  return texels;
}

// 8-bit levels held in a float texture, so level comparisons are exact.
inline std::vector<rgba_f> level_texels(std::mt19937& random, int count) {
  std::uniform_int_distribution<int> level(0, 255);
  std::vector<rgba_f> texels(static_cast<std::size_t>(count));
  for (rgba_f& t : texels)
    for (float& v : t) v = static_cast<float>(level(random)) / 255.0f;
  return texels;
}

inline std::vector<rgba_f> flat_texels(int count, rgba_f value) {
  return std::vector<rgba_f>(static_cast<std::size_t>(count), value);
}

// Pixel centres: texel coordinates and 0-1 coordinates of a w x h target.
inline float centre(int i) { return static_cast<float>(i) + 0.5f; }
inline float unit(int i, int size) { return (static_cast<float>(i) + 0.5f) / static_cast<float>(size); }

// One drawing of an entry over a float target and the pixels it must give.
struct reference_case {
  std::string what;
  const std::string* source;
  const char* entry;
  std::function<void(gl::cg::fragment_program&)> set;
  // The expected pixel at pixel (x, y) (0-based) of the target.
  std::function<rgba_f(int x, int y)> expected;
  // Texture coordinate 0 runs 0-1 over the target; else it is in pixels.
  bool unit_coords = false;
  float tolerance = 1e-4f;
  int width = 32;
  int height = 32;
  rgba_f colour = {1, 1, 1, 1};
  // Where a pixel lies on a branch threshold (a sample on a texel border),
  // the other branch's pixel, accepted as well.
  std::function<rgba_f(int x, int y)> alternative = nullptr;
  // Draws the target's quad with varyings of its own instead of the plain quad.
  std::function<void(int width, int height)> draw = nullptr;
  float border_margin = 1e-3f;
  // The case draws transparent black everywhere on purpose.
  bool empty = false;
};

// The quad over the target with texture coordinate 0 from (0, 0) to (s, t).
inline void draw_quad(int width, int height, float s, float t, const rgba_f& colour) {
  glColor4f(colour[0], colour[1], colour[2], colour[3]);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(s, 0);
  glVertex2f(w, 0);
  glTexCoord2f(s, t);
  glVertex2f(w, h);
  glTexCoord2f(0, t);
  glVertex2f(0, h);
  glEnd();
}

// Draws the case and returns the pixels (row by row from the bottom).
inline std::vector<rgba_f> draw_case(const reference_case& c) {
  gl::cg::fragment_program program;
  program.load(*c.source, c.entry);
  EXPECT_TRUE(program.is_loaded()) << c.entry;
  gl::test::shader_target target(c.width, c.height, true);
  EXPECT_TRUE(target.complete());
  program.bind();
  if (c.set) c.set(program);
  if (c.draw) {
    c.draw(c.width, c.height);
  } else {
    draw_quad(c.width, c.height, c.unit_coords ? 1.0f : static_cast<float>(c.width),
              c.unit_coords ? 1.0f : static_cast<float>(c.height), c.colour);
  }
  program.unbind();
  return target.read();
}

// Every pixel against the reference; a few mismatches are reported.
inline void expect_reference(const reference_case& c) {
  SCOPED_TRACE(c.what);
  const std::vector<rgba_f> got = draw_case(c);
  int failures = 0;
  int border_mismatches = 0;
  border_margin() = c.border_margin;
  for (int y = 0; y < c.height && failures < 4; ++y)
    for (int x = 0; x < c.width && failures < 4; ++x) {
      border_lookups() = 0;
      const rgba_f want = c.expected(x, y);
      const bool on_border = border_lookups() > 0;
      const rgba_f& p = got[static_cast<std::size_t>(y * c.width + x)];
      const auto mismatch = [&](const rgba_f& w) {
        for (int k = 0; k < 4; ++k) {
          const float scale = std::max(1.0f, std::abs(w[k]));
          if (!(std::abs(p[k] - w[k]) <= c.tolerance * scale)) return k;
        }
        return -1;
      };
      const int k = mismatch(want);
      if (k >= 0 && on_border) {
        ++border_mismatches;
      } else if (k >= 0 && !(c.alternative && mismatch(c.alternative(x, y)) < 0)) {
        ADD_FAILURE() << c.what << " (" << c.entry << ") pixel " << x << "," << y << " channel " << k << ": " << p[k]
                      << " against " << want[k];
        ++failures;
      }
    }
  border_margin() = 1e-3f;
  // A case whose every pixel is transparent black proves little.
  int drawn = 0;
  for (const rgba_f& p : got) drawn += p != rgba_f{0, 0, 0, 0} ? 1 : 0;
  if (!c.empty) {
    EXPECT_GT(drawn, 0) << c.what << ": nothing drawn";
  }
  // A pixel whose reference read a texel on its border may take the other
  // texel; a few such pixels are accepted.
  EXPECT_LE(border_mismatches * 16, c.width * c.height) << c.what << ": pixels differing on texel borders";
}

// A case whose reference takes the pixel centre in texels (x + 0.5, y + 0.5),
// or (unit_case) in 0-1 coordinates of a 32 x 32 target.
inline reference_case texel_case(std::string what, const std::string* source, const char* entry,
                                 std::function<void(gl::cg::fragment_program&)> set,
                                 std::function<rgba_f(float x, float y)> at) {
  return reference_case{std::move(what), source, entry, std::move(set),
                        [at](int x, int y) { return at(centre(x), centre(y)); }};
}
inline reference_case unit_case(std::string what, const std::string* source, const char* entry,
                                std::function<void(gl::cg::fragment_program&)> set,
                                std::function<rgba_f(float u, float v)> at) {
  return reference_case{std::move(what), source, entry, std::move(set),
                        [at](int x, int y) { return at(unit(x, 32), unit(y, 32)); }, true};
}

inline float dot3(const rgba_f& a, const rgba_f& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float lerpf(float a, float b, float t) { return a + (b - a) * t; }
inline float saturatef(float x) { return std::clamp(x, 0.0f, 1.0f); }
// Cg's fmod: the sign of x.
inline float cg_fmod(float x, float y) { return x - y * std::trunc(x / y); }
// The division of the texts where the divisor may be 0: the signed largest
// value for x / 0 and 0 for 0 / 0.
inline float unguarded_divide(float x, float y) {
  if (y != 0.0f) return x / y;
  if (x == 0.0f) return 0.0f;
  return x > 0.0f ? 3.4e38f : -3.4e38f;
}

// Hue in degrees (-1 for greys), saturation, value; the maximum channel is
// found on 8-bit levels as the texts do.
inline std::array<float, 3> rgb_2_hsv(float r, float g, float b) {
  const float high = std::max(r, std::max(g, b)), low = std::min(r, std::min(g, b));
  const float s = high > 0.001f ? (high - low) / high : 0.0f;
  float h = -1.0f;
  if (s >= 0.001f) {
    const float d = high - low;
    const float top = std::floor(high * 255.0f + 0.5f);
    if (std::floor(r * 255.0f + 0.5f) == top) h = (g - b) / d;
    else if (std::floor(g * 255.0f + 0.5f) == top) h = 2.0f + (b - r) / d;
    else h = 4.0f + (r - g) / d;
    h *= 60.0f;
    if (h < 0.0f) h += 360.0f;
    if (h > 360.0f) h -= 360.0f;
  }
  return {h, s, high};
}

// The inverse that keeps the hue's fraction (hue in degrees, 0-360).
inline std::array<float, 3> hsv_2_rgb_fraction(float h, float s, float v) {
  if (s < 0.001f) return {v, v, v};
  h /= 60.0f;
  const float i = std::floor(h), f = h - i;
  const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  if (i == 0) return {v, t, p};
  if (i == 1) return {q, v, p};
  if (i == 2) return {p, v, t};
  if (i == 3) return {p, q, v};
  if (i == 4) return {t, p, v};
  return {v, p, q};
}

// A 2-D texture (RGBA32F, nearest, clamped) sampled at 0-1 coordinates.
class picture_2d {
 public:
  picture_2d(int width, int height, std::vector<rgba_f> texels)
      : width_(width), height_(height), texels_(std::move(texels)) {
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, texels_.data());
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  ~picture_2d() { glDeleteTextures(1, &name_); }
  picture_2d(const picture_2d&) = delete;
  picture_2d& operator=(const picture_2d&) = delete;
  GLuint name() const { return name_; }
  rgba_f at(float u, float v) const {
    const int ix = std::clamp(static_cast<int>(std::floor(u * static_cast<float>(width_))), 0, width_ - 1);
    const int iy = std::clamp(static_cast<int>(std::floor(v * static_cast<float>(height_))), 0, height_ - 1);
    return texels_[static_cast<std::size_t>(iy * width_ + ix)];
  }

 private:
  int width_;
  int height_;
  std::vector<rgba_f> texels_;
  GLuint name_ = 0;
};

// Past frames stacked in depth: a 3-D texture (nearest, clamped) and its texels.
class volume {
 public:
  volume(int width, int height, int depth, std::vector<rgba_f> texels)
      : width_(width), height_(height), depth_(depth), texels_(std::move(texels)) {
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_3D, name_);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA32F, width, height, depth, 0, GL_RGBA, GL_FLOAT, texels_.data());
    glBindTexture(GL_TEXTURE_3D, 0);
  }
  ~volume() { glDeleteTextures(1, &name_); }
  volume(const volume&) = delete;
  volume& operator=(const volume&) = delete;
  GLuint name() const { return name_; }
  // The texel at normalised coordinates.
  rgba_f at(float u, float v, float w) const {
    const float x = u * static_cast<float>(width_), y = v * static_cast<float>(height_);
    const float z = w * static_cast<float>(depth_);
    if (on_texel_border(x) || on_texel_border(y) || on_texel_border(z)) ++border_lookups();
    auto index = [](float c, int n) { return std::clamp(static_cast<int>(std::floor(c)), 0, n - 1); };
    const std::size_t i = static_cast<std::size_t>((index(z, depth_) * height_ + index(y, height_)) * width_ +
                                                   index(x, width_));
    return texels_[i];
  }

 private:
  int width_;
  int height_;
  int depth_;
  std::vector<rgba_f> texels_;
  GLuint name_ = 0;
};

// Row-major 4 x 4 matrices as the programs take them.
using matrix4 = std::array<double, 16>;
inline std::array<float, 4> multiply(const matrix4& m, const std::array<float, 4>& v) {
  std::array<float, 4> out{};
  for (int r = 0; r < 4; ++r)
    out[static_cast<std::size_t>(r)] = static_cast<float>(m[static_cast<std::size_t>(r * 4)] * v[0] +
                                                          m[static_cast<std::size_t>(r * 4 + 1)] * v[1] +
                                                          m[static_cast<std::size_t>(r * 4 + 2)] * v[2] +
                                                          m[static_cast<std::size_t>(r * 4 + 3)] * v[3]);
  return out;
}

using vec3 = std::array<float, 3>;
using vec4 = std::array<float, 4>;

// Varyings of a quad's four corners (bottom left, bottom right, top right,
// top left), each interpolated over the target.
struct quad_varyings {
  std::array<rgba_f, 4> colour;
  std::array<std::array<vec4, 4>, 5> tex;  // per texture-coordinate set
  void draw(int width, int height) const {
    const std::array<std::array<float, 2>, 4> corners = {
        {{0, 0}, {static_cast<float>(width), 0}, {static_cast<float>(width), static_cast<float>(height)},
         {0, static_cast<float>(height)}}};
    glBegin(GL_QUADS);
    for (std::size_t c = 0; c < 4; ++c) {
      glColor4f(colour[c][0], colour[c][1], colour[c][2], colour[c][3]);
      for (std::size_t t = 0; t < tex.size(); ++t)
        glMultiTexCoord4f(GL_TEXTURE0 + static_cast<GLenum>(t), tex[t][c][0], tex[t][c][1], tex[t][c][2],
                          tex[t][c][3]);
      glVertex2f(corners[c][0], corners[c][1]);
    }
    glEnd();
  }
  // Interpolation at pixel (x, y) of a 32 x 32 target (corners in one plane).
  static vec4 at(const std::array<vec4, 4>& v, int x, int y) {
    const float s = unit(x, 32), t = unit(y, 32);
    vec4 out;
    for (std::size_t k = 0; k < 4; ++k)
      out[k] = (1 - s) * (1 - t) * v[0][k] + s * (1 - t) * v[1][k] + s * t * v[2][k] + (1 - s) * t * v[3][k];
    return out;
  }
};

inline std::array<vec4, 4> corners(vec4 bottom_left, vec4 bottom_right, vec4 top_right, vec4 top_left) {
  return {bottom_left, bottom_right, top_right, top_left};
}
inline std::array<vec4, 4> constant(vec4 v) { return {v, v, v, v}; }

inline float dot(const vec3& a, const vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline vec3 normalize(const vec3& v) {
  const float l = std::sqrt(dot(v, v));
  return {v[0] / l, v[1] / l, v[2] / l};
}
inline vec3 sub(const vec3& a, const vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline vec3 xyz(const vec4& v) { return {v[0], v[1], v[2]}; }
inline vec3 cross(const vec3& a, const vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Fragment entries that write one varying of a vertex entry as the colour.
inline const std::string varying_capture_source = R"glsl(
#ifdef ENTRY_capture_color
void capture_color() { gl_FragColor = gl_Color; }
#endif
#ifdef ENTRY_capture_tex_0
void capture_tex_0() { gl_FragColor = gl_TexCoord[0]; }
#endif
#ifdef ENTRY_capture_tex_1
void capture_tex_1() { gl_FragColor = gl_TexCoord[1]; }
#endif
#ifdef ENTRY_capture_tex_2
void capture_tex_2() { gl_FragColor = gl_TexCoord[2]; }
#endif
#ifdef ENTRY_capture_tex_3
void capture_tex_3() { gl_FragColor = gl_TexCoord[3]; }
#endif
#ifdef ENTRY_capture_tex_4
void capture_tex_4() { gl_FragColor = gl_TexCoord[4]; }
#endif
)glsl";

// The attributes of one vertex.
struct vertex_attributes {
  std::array<float, 4> position;
  std::array<float, 3> normal;
  std::array<float, 2> uv;
  rgba_f colour;
};

// One point through the vertex entry with the capture entry as fragment
// stage, over a float target: the pixels.
inline std::vector<rgba_f> draw_point(const std::string& source, const char* entry,
                                      const std::function<void(gl::cg::vertex_program&)>& set,
                                      const vertex_attributes& a, const char* capture, int size = 32) {
  gl::cg::vertex_program vertex;
  vertex.load(source, entry);
  EXPECT_TRUE(vertex.is_initialized()) << entry;
  gl::cg::fragment_program fragment;
  fragment.load(varying_capture_source, capture);
  EXPECT_TRUE(fragment.is_loaded()) << capture;
  gl::test::shader_target target(size, size, true);
  vertex.bind();
  fragment.bind();
  if (set) set(vertex);
  glPointSize(1.0f);
  glBegin(GL_POINTS);
  glColor4f(a.colour[0], a.colour[1], a.colour[2], a.colour[3]);
  glNormal3f(a.normal[0], a.normal[1], a.normal[2]);
  glTexCoord2f(a.uv[0], a.uv[1]);
  glVertex4f(a.position[0], a.position[1], a.position[2], a.position[3]);
  glEnd();
  fragment.unbind();
  vertex.unbind();
  return target.read();
}

// The one pixel a point wrote (the first not transparent black), or -1.
inline int written_pixel(const std::vector<rgba_f>& pixels) {
  for (std::size_t i = 0; i < pixels.size(); ++i)
    if (pixels[i] != rgba_f{0, 0, 0, 0}) return static_cast<int>(i);
  return -1;
}

// A GL test for the effect texts.
class effect_shader_test : public gl::test::shader_test {};

}  // namespace oxel::media::fx::effect_test
