#pragma once
// Frames, textures and the RGBA8 target the GL benchmarks draw with.
#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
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

// An RGBA8 texture attached to a framebuffer, bound with the viewport on it
// for the target's life.
class rgba_target {
 public:
  rgba_target(int width, int height) {
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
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

 private:
  GLuint texture_ = 0;
  GLuint framebuffer_ = 0;
};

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
