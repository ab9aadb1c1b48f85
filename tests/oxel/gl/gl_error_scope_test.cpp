#include "oxel/gl/gl_error_scope.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>

#include "oxel/gl/gl_window.h"
#include "oxel/log_level.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::gl {
namespace {

class gl_error_scope_test : public test::display_test {
 protected:
  void SetUp() override {
    display_test::SetUp();
    if (HasFatalFailure()) return;
    window_ = test::make_current_window();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  std::unique_ptr<gl_window> window_;
};

// An error pending before the scope is logged once, naming the work, and
// never taken as the work's; take gives the work's first error since the
// start or the last take; what the work raised and did not take goes with
// the scope, and another scope finds nothing pending.
TEST_F(gl_error_scope_test, earlier_errors_are_reported_and_the_works_own_are_taken) {
  const oxel::test::log_capture log;
  glBindTexture(0, 0);  // GL_INVALID_ENUM before the work
  {
    gl_error_scope errors("the test's work");
    EXPECT_EQ(log.count(WARNING, "GL error 0x500 was pending before the test's work"), 1)
        << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(errors.take(), static_cast<GLenum>(GL_NO_ERROR));
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, -1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(errors.take(), static_cast<GLenum>(GL_INVALID_VALUE));
    EXPECT_EQ(errors.take(), static_cast<GLenum>(GL_NO_ERROR));
    glBindTexture(0, 0);  // left for the scope's end
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  {
    const oxel::test::log_capture inner;
    const gl_error_scope next("the next work");
    EXPECT_TRUE(inner.messages().empty());
  }
  EXPECT_EQ(log.count(WARNING, "was pending before"), 1);
  EXPECT_EQ(gl_error_text(GL_OUT_OF_MEMORY), "GL error 0x505");
}

}  // namespace
}  // namespace oxel::gl
