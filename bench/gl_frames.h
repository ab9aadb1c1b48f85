#pragma once
// Frames, textures and the RGBA8 target the GL benchmarks draw with.
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

namespace oxel::bench {

// `count` bytes of a seeded generator: the same frame on every run.
inline std::vector<std::uint8_t> random_bytes(std::size_t count, unsigned seed) {
  std::mt19937 generator(seed);
  std::vector<std::uint8_t> out(count);
  for (auto& b : out) b = static_cast<std::uint8_t>(generator());
  return out;
}

// The software renderer's thread count, for the benchmark's label.
inline const char* lp_threads() {
  const char* value = std::getenv("LP_NUM_THREADS");
  return value ? value : "default";
}

// A rectangle texture holding the RGBA bytes.
inline GLuint rectangle_texture(int width, int height, const std::vector<std::uint8_t>& rgba,
                                GLint filter = GL_NEAREST) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_RECTANGLE, name);
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, filter);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  return name;
}

// An RGBA8 texture (or one of `internal_format`) attached to a framebuffer,
// bound with the viewport on it for the target's life.
class rgba_target {
 public:
  rgba_target(int width, int height, GLint internal_format = GL_RGBA8) : width_(width), height_(height) {
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, internal_format, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    glViewport(0, 0, width, height);
  }
  ~rgba_target() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &texture_);
  }
  rgba_target(const rgba_target&) = delete;
  rgba_target& operator=(const rgba_target&) = delete;

  // Binds it again, with its viewport, after other targets were drawn.
  void bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
  }

 private:
  int width_;
  int height_;
  GLuint texture_ = 0;
  GLuint framebuffer_ = 0;
};

// The floor a GL row is measured against: one quad of a rectangle texture
// through a pass-through fragment program, which is what the renderer
// itself costs for those pixels.
class plain_quad {
 public:
  plain_quad() {
    const char* vertex = "void main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_Position = ftransform(); }";
    const char* fragment =
        "#extension GL_ARB_texture_rectangle : enable\n"
        "uniform sampler2DRect picture;\n"
        "void main() { gl_FragColor = texture2DRect(picture, gl_TexCoord[0].xy); }";
    program_ = glCreateProgram();
    for (const auto& [kind, text] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
      const GLuint shader = glCreateShader(kind);
      glShaderSource(shader, 1, &text, nullptr);
      glCompileShader(shader);
      glAttachShader(program_, shader);
      glDeleteShader(shader);
    }
    glLinkProgram(program_);
    GLint linked = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
      glDeleteProgram(program_);
      program_ = 0;
    }
  }
  ~plain_quad() { glDeleteProgram(program_); }
  plain_quad(const plain_quad&) = delete;
  plain_quad& operator=(const plain_quad&) = delete;

  bool ready() const { return program_ != 0; }
  // Texels 0..texture_width x 0..texture_height of `texture` over the pixels
  // 0..width x 0..height of the current target.
  void draw(GLuint texture, float texture_width, float texture_height, float width, float height) const {
    glUseProgram(program_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glUniform1i(glGetUniformLocation(program_, "picture"), 0);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(texture_width, 0);
    glVertex2f(width, 0);
    glTexCoord2f(texture_width, texture_height);
    glVertex2f(width, height);
    glTexCoord2f(0, texture_height);
    glVertex2f(0, height);
    glEnd();
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glUseProgram(0);
  }

 private:
  GLuint program_ = 0;
};

// Milliseconds per call of `pass` over `count` calls (after one unmeasured call).
template <class Pass>
double milliseconds_per(int count, const Pass& pass) {
  pass();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) pass();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
         std::max(1, count);
}

// A projection in pixels with blending and depth off, as a host sets it up
// before an effect draws.
inline void pixel_view(int width, int height) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, 0, height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
}

}  // namespace oxel::bench
