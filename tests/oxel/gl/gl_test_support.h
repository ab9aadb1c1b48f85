/*
 * Gives GL tests their display check, a window with a current context, pixel reading, an offscreen
 * framebuffer and a recorder for input calls. A test derives from the fixture, then makes a
 * window, because the offscreen framebuffer and the pixel reads need a current context. Bindings
 * and matrices are changed without being restored.
 */
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/gl_window.h"
#include "oxel/gl/input_receiver.h"
#include "platform/window/window.h"

namespace oxel::gl::test {

// GL tests need a display; without one they fail with a message, never skip.
class display_test : public ::testing::Test {
 protected:
  // A fatal failure here keeps GoogleTest from running the test body. It returns only from this
  // function, so a derived SetUp has to check HasFatalFailure before going on.
  void SetUp() override {
    ASSERT_TRUE(platform::window::init_video())
        << "no display for the GL tests (run them under xvfb-run): "
        << platform::window::last_error();
  }
};

// A small shown window whose context is current on the calling thread.
inline std::unique_ptr<gl_window> make_current_window(int x = 0, int y = 0, int size = 64) {
  auto w = std::make_unique<gl_window>("test", x, y, size, size, platform::window::style_popup, true);
  // The last argument makes the context current, which GL calls in the test depend on.
  w->init_context(false, false, true);
  return w;
}

using rgba = std::array<int, 4>;

// One pixel of the bound read framebuffer.
inline rgba read_pixel(int x, int y) {
  std::uint8_t p[4] = {0, 0, 0, 0};
  // The pack alignment stays at 1 after the call.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2], p[3]};
}

// A framebuffer of its own for drawing checks, with a unit orthographic view
// in pixels: (0, 0) is the bottom-left pixel's corner.
class offscreen_target {
 public:
  // Leaves its framebuffer bound, with viewport and matrices set for it, so drawing can start at
  // once. Completeness is only recorded; the test has to ask complete() itself.
  offscreen_target(int width, int height) : width_(width), height_(height) {
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(2, renderbuffers_);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers_[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers_[1]);
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  ~offscreen_target() {
    // Binds framebuffer 0, not the one bound before construction. The context must still be
    // current, so the target has to go before its window.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(2, renderbuffers_);
    glDeleteFramebuffers(1, &framebuffer_);
  }
  // A copy would delete the same GL names a second time.
  offscreen_target(const offscreen_target&) = delete;
  offscreen_target& operator=(const offscreen_target&) = delete;

  bool complete() const { return complete_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_;
  int height_;
  GLuint framebuffer_ = 0;
  GLuint renderbuffers_[2] = {0, 0};
  bool complete_ = false;
};

// Records every call the window makes to the toolkit.
class recording_receiver : public input_receiver {
 public:
  // Arguments that a call does not have stay 0, so a recorded key compares equal to a call written
  // with just its name and two values.
  struct call {
    std::string name;
    int a = 0;
    int b = 0;
    int c = 0;
    int d = 0;
    bool operator==(const call&) const = default;
  };

  bool on_key(int virtual_key, int key_state) override {
    calls.push_back({"key", virtual_key, key_state});
    return true;
  }
  bool on_char(unsigned char character) override {
    // An unsigned char widens to 0 to 255, so characters above 127 are not recorded as negative.
    calls.push_back({"char", character});
    return true;
  }
  void on_mouse_move(int x, int y) override { calls.push_back({"move", x, y}); }
  bool on_mouse_button(int x, int y, int button, int action) override {
    calls.push_back({"button", x, y, button, action});
    return true;
  }

  std::vector<call> calls;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// recorder.
inline void PrintTo(const recording_receiver::call& c, std::ostream* os) {
  *os << c.name << "(" << c.a << ", " << c.b << ", " << c.c << ", " << c.d << ")";
}

}  // namespace oxel::gl::test
