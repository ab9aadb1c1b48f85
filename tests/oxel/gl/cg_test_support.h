#pragma once

#include <GL/glew.h>

#include <memory>

#include "tests/oxel/gl/gl_test_support.h"

namespace oxel::gl::test {

// A 32 x 32 framebuffer in pixel coordinates on a current window's context.
class program_test : public display_test {
 protected:
  void SetUp() override {
    display_test::SetUp();
    if (HasFatalFailure()) return;
    window_ = make_current_window();
    target_ = std::make_unique<offscreen_target>(32, 32);
    ASSERT_TRUE(target_->complete());
  }
  void TearDown() override {
    target_.reset();
    window_.reset();
  }

  std::unique_ptr<gl_window> window_;
  std::unique_ptr<offscreen_target> target_;
};

// An axis-aligned quad from (x0, y0) to (x1, y1) in the current colour.
inline void draw_quad(float x0, float y0, float x1, float y1) {
  glBegin(GL_QUADS);
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
  glEnd();
}

}  // namespace oxel::gl::test
