#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "tests/oxel/gl/gl_test_support.h"

// Checks of shader texts against plain C++ references: one quad over a small
// framebuffer (RGBA8 or float), uniforms set by index, pixels read back.
namespace oxel::gl::test {

using rgba_f = std::array<float, 4>;

// A framebuffer of its own with a pixel-unit orthographic view; RGBA8 or RGBA32F.
class shader_target {
 public:
  shader_target(int width, int height, bool float_texels) : width_(width), height_(height), float_(float_texels) {
    glGenFramebuffers(1, &framebuffer_);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, float_texels ? GL_RGBA32F : GL_RGBA8, width, height, 0, GL_RGBA,
                 float_texels ? GL_FLOAT : GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (float_texels) glClampColor(GL_CLAMP_READ_COLOR, GL_FALSE);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_BLEND);
  }
  ~shader_target() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteTextures(1, &texture_);
    glDeleteFramebuffers(1, &framebuffer_);
  }
  shader_target(const shader_target&) = delete;
  shader_target& operator=(const shader_target&) = delete;

  bool complete() const { return complete_; }
  // Every pixel, row by row from the bottom; RGBA8 targets give 0-255.
  std::vector<rgba_f> read() const {
    std::vector<rgba_f> pixels(static_cast<std::size_t>(width_ * height_));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (float_) {
      glReadPixels(0, 0, width_, height_, GL_RGBA, GL_FLOAT, pixels.data());
    } else {
      std::vector<std::uint8_t> bytes(pixels.size() * 4);
      glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
      for (std::size_t i = 0; i < bytes.size(); ++i) pixels[i / 4][i % 4] = bytes[i];
    }
    return pixels;
  }

 private:
  int width_;
  int height_;
  bool float_;
  GLuint framebuffer_ = 0;
  GLuint texture_ = 0;
  bool complete_ = false;
};

// A rectangle texture from RGBA values 0-1 (stored as RGBA8 or RGBA32F),
// nearest filtering.
class rect_texture {
 public:
  rect_texture(int width, int height, const std::vector<rgba_f>& texels, bool float_texels = false) {
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_RECTANGLE, name_);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (float_texels) {
      glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, texels.data());
    } else {
      std::vector<std::uint8_t> bytes;
      for (const rgba_f& t : texels)
        for (float v : t) bytes.push_back(static_cast<std::uint8_t>(v * 255.0f + 0.5f));
      glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    }
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  }
  ~rect_texture() { glDeleteTextures(1, &name_); }
  rect_texture(const rect_texture&) = delete;
  rect_texture& operator=(const rect_texture&) = delete;
  GLuint name() const { return name_; }

 private:
  GLuint name_ = 0;
};

// The quad over pixels (0, 0) to (width, height), texture coordinate 0 in
// texels of the same size, in the vertex colour.
inline void draw_texel_quad(int width, int height, const rgba_f& colour = {1, 1, 1, 1}) {
  glColor4f(colour[0], colour[1], colour[2], colour[3]);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(w, 0);
  glVertex2f(w, 0);
  glTexCoord2f(w, h);
  glVertex2f(w, h);
  glTexCoord2f(0, h);
  glVertex2f(0, h);
  glEnd();
}

// A generator seeded from the caller's own text, so that every run draws the
// same cases and a failure replays as it came. OXEL_TEST_SEED gives another
// seed to every caller ("random": a fresh one each), to draw other cases by
// hand. The seed is printed.
inline std::mt19937 seeded_generator(const char* what) {
  std::uint32_t seed = 2166136261u;  // FNV-1a of the text: the same on every platform
  for (const char* c = what; *c != '\0'; ++c) seed = (seed ^ static_cast<unsigned char>(*c)) * 16777619u;
  if (const char* given = std::getenv("OXEL_TEST_SEED"); given != nullptr && *given != '\0')
    seed = std::string(given) == "random" ? std::random_device{}()
                                          : static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10));
  std::cout << what << " seed " << seed << "\n";
  return std::mt19937(seed);
}

// A GL test with a current context.
class shader_test : public display_test {
 protected:
  void SetUp() override {
    display_test::SetUp();
    if (HasFatalFailure()) return;
    window_ = make_current_window();
  }
  void TearDown() override { window_.reset(); }

  std::unique_ptr<gl_window> window_;
};

}  // namespace oxel::gl::test
