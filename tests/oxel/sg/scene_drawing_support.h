#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/camera.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"

// What the drawing tests of the scene renderer share: a small target with a
// camera in front of it, the picture read back, and the values a program's
// uniforms hold.
namespace oxel::sg::drawing_test {

using rgba = gl::test::rgba;

// A target of the size with its own context and texture manager; `look`
// sets a perspective view from `eye` at `centre`.
class drawing_fixture : public gl::test::texture_test {
 protected:
  void make_target(int width, int height) {
    target = std::make_unique<gl::test::offscreen_target>(width, height);
    ASSERT_TRUE(target->complete());
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POINT_SMOOTH);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
  }
  void TearDown() override {
    target.reset();
    texture_test::TearDown();
  }
  void look(const gl::vector3d& eye, const gl::vector3d& centre, double fovy = 53.0,
            const gl::vector3d& up = {0.0, 1.0, 0.0}) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gl::perspective(static_cast<float>(fovy), static_cast<float>(target->width()) / target->height(), 0.1f, 100.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gl::look_at(static_cast<float>(eye[0]), static_cast<float>(eye[1]), static_cast<float>(eye[2]),
                static_cast<float>(centre[0]), static_cast<float>(centre[1]), static_cast<float>(centre[2]),
                static_cast<float>(up[0]), static_cast<float>(up[1]), static_cast<float>(up[2]));
  }
  void clear(float grey = 0.0f) {
    glClearColor(grey, grey, grey, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // The whole target, bottom row first.
  std::vector<rgba> read_all() const {
    const int w = target->width(), h = target->height();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w * h * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    std::vector<rgba> pixels;
    for (std::size_t i = 0; i < bytes.size(); i += 4) pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
    return pixels;
  }
  void dump(const std::vector<rgba>& pixels, const char* path) const {
    FILE* f = fopen(path, "wb");
    fprintf(f, "P6 %d %d 255\n", target->width(), target->height());
    for (int y = target->height() - 1; y >= 0; --y)
      for (int x = 0; x < target->width(); ++x)
        for (int k = 0; k < 3; ++k) fputc(at(pixels, x, y)[k], f);
    fclose(f);
  }
  rgba at(const std::vector<rgba>& pixels, int x, int y) const {
    return pixels[static_cast<std::size_t>(y * target->width() + x)];
  }
  // How many pixels pass the test.
  static int count(const std::vector<rgba>& pixels, const std::function<bool(const rgba&)>& test) {
    int n = 0;
    for (const rgba& p : pixels) n += test(p) ? 1 : 0;
    return n;
  }
  // Whether a pixel within `radius` of (x, y) passes the test.
  bool near(const std::vector<rgba>& pixels, int x, int y, int radius, const std::function<bool(const rgba&)>& test) const {
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx) {
        const int px = x + dx, py = y + dy;
        if (px < 0 || py < 0 || px >= target->width() || py >= target->height()) continue;
        if (test(at(pixels, px, py))) return true;
      }
    return false;
  }

  std::unique_ptr<gl::test::offscreen_target> target;
};

// Colour tests of the pictures: a channel above 100 and the others below 64
// (half-transparent colours over black pass).
inline bool is_red(const rgba& p) { return p[0] > 100 && p[1] < 64 && p[2] < 64; }
inline bool is_green(const rgba& p) { return p[1] > 100 && p[0] < 64 && p[2] < 64; }
inline bool is_blue(const rgba& p) { return p[2] > 100 && p[0] < 64 && p[1] < 64; }
inline bool is_yellow(const rgba& p) { return p[0] > 100 && p[1] > 100 && p[2] < 64; }
inline bool is_white(const rgba& p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
inline bool is_lit(const rgba& p) { return p[0] + p[1] + p[2] > 12; }
inline bool near_level(int value, int wanted, int tolerance) { return std::abs(value - wanted) <= tolerance; }

// The values of a uniform as the GL program of the stage holds them, after
// binding the program: `floats` floats of `name` (an element as "povs[1]").
// Matrices come back in GL's column order.
template <class Program>
std::vector<float> uniform_values(Program& program, bool fragment, const std::string& name, int floats) {
  program.bind();
  GLint pipeline = 0;
  glGetIntegerv(GL_PROGRAM_PIPELINE_BINDING, &pipeline);
  GLint stage = 0;
  glGetProgramPipelineiv(static_cast<GLuint>(pipeline), fragment ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER, &stage);
  program.unbind();
  std::vector<float> values(static_cast<std::size_t>(floats), -12345.0f);
  const GLint location = glGetUniformLocation(static_cast<GLuint>(stage), name.c_str());
  EXPECT_GE(location, 0) << name;
  if (location >= 0) glGetUniformfv(static_cast<GLuint>(stage), location, values.data());
  return values;
}

}  // namespace oxel::sg::drawing_test
