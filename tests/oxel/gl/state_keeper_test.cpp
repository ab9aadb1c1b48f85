/*
 * Checks the scoped keepers that save a piece of GL state when they are built and put it back when
 * they go, and the scissor_state object that remembers its rectangle and switch. A typical test
 * sets a known value, changes it inside a keeper's scope and reads it from GL after the scope
 * ends. GL state belongs to the whole context, so tests set the values they depend on first. The
 * fixture makes a window current before each test, as no GL call works without one.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "oxel/gl/scissor_state.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::gl {
namespace {

class state_keeper_test : public test::display_test {
 protected:
  void SetUp() override {
    display_test::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // here before a window is made.
    if (HasFatalFailure()) return;
    window = test::make_current_window();
  }
  // A member, so that the window and its context last through the test body.
  std::unique_ptr<gl_window> window;
};

GLint get_integer(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

std::vector<float> get_floats(GLenum name, int count) {
  // GL writes as many values as the parameter has, whatever `count` says. 16 is enough for a
  // matrix; the vector is cut to `count` afterwards.
  std::vector<float> values(16, -1.0f);
  glGetFloatv(name, values.data());
  values.resize(count);
  return values;
}

TEST_F(state_keeper_test, capability_keeper_restores_the_switch_it_found) {
  glDisable(GL_BLEND);
  {
    state_keeper keep(graphic_state::blend);
    glEnable(GL_BLEND);
  }
  EXPECT_FALSE(glIsEnabled(GL_BLEND));

  // The opposite direction to the case above: found on, switched off inside, on again afterwards.
  glEnable(GL_DEPTH_TEST);
  {
    state_keeper keep(graphic_state::depth_test);
    glDisable(GL_DEPTH_TEST);
  }
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));

  {
    state_keeper keep(graphic_state::line_stipple);  // left alone inside
  }
  EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
}

// Each row changes one saved value inside a keeper's scope and reads it back after.
TEST_F(state_keeper_test, value_keepers_restore_what_they_saved) {
  struct row {
    const char* name;
    GLenum parameter;
    std::function<void()> change;
    std::function<std::vector<float>()> read;
  };
  // The name and count are captured by copy, because the returned function runs long after this
  // call has ended.
  const auto floats = [](GLenum name, int count) { return [=] { return get_floats(name, count); }; };
  const auto integers = [](GLenum name, int count) {
    return [=] {
      GLint v[4] = {0, 0, 0, 0};
      glGetIntegerv(name, v);
      return std::vector<float>(v, v + count);
    };
  };
  GLuint texture = 0;
  glGenTextures(1, &texture);
  // Stays bound through the whole loop, because the minification filter belongs to the bound
  // texture and not to the context.
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  // Both faces start filled. The polygon mode row changes the front only, so it reads line and
  // fill inside the scope and must read fill twice afterwards.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  const std::vector<row> rows = {
      {"point size", GL_POINT_SIZE, [] { glPointSize(5); }, floats(GL_POINT_SIZE, 1)},
      {"line width", GL_LINE_WIDTH, [] { glLineWidth(3); }, floats(GL_LINE_WIDTH, 1)},
      {"colour", GL_CURRENT_COLOR, [] { glColor4f(0.5f, 0, 1, 0); }, floats(GL_CURRENT_COLOR, 4)},
      {"clear colour", GL_COLOR_CLEAR_VALUE, [] { glClearColor(1, 1, 0, 1); },
       floats(GL_COLOR_CLEAR_VALUE, 4)},
      {"viewport", GL_VIEWPORT, [] { glViewport(1, 2, 3, 4); }, integers(GL_VIEWPORT, 4)},
      {"depth mask", GL_DEPTH_WRITEMASK, [] { glDepthMask(GL_FALSE); },
       integers(GL_DEPTH_WRITEMASK, 1)},
      {"depth function", GL_DEPTH_FUNC, [] { glDepthFunc(GL_GREATER); }, integers(GL_DEPTH_FUNC, 1)},
      {"polygon mode", GL_POLYGON_MODE, [] { glPolygonMode(GL_FRONT, GL_LINE); },
       integers(GL_POLYGON_MODE, 2)},
      {"modelview", GL_MODELVIEW_MATRIX,
       [] {
         // Set here and not taken for granted, since a matrix keeper may leave another mode
         // current.
         glMatrixMode(GL_MODELVIEW);
         glTranslatef(1, 2, 3);
       },
       floats(GL_MODELVIEW_MATRIX, 16)},
      {"projection", GL_PROJECTION_MATRIX,
       [] {
         glMatrixMode(GL_PROJECTION);
         glScalef(2, 2, 2);
         glMatrixMode(GL_MODELVIEW);
       },
       floats(GL_PROJECTION_MATRIX, 16)},
      {"blend equation", GL_BLEND_EQUATION, [] { glBlendEquation(GL_MAX); },
       integers(GL_BLEND_EQUATION, 1)},
      {"minification filter", GL_TEXTURE_MIN_FILTER,
       [] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR); },
       [] {
         // Texture parameters cannot be read with glGetIntegerv, so this row has its own reader.
         GLint v = 0;
         glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
         return std::vector<float>{static_cast<float>(v)};
       }},
  };
  oxel::test::log_capture log;
  for (const row& r : rows) {
    const std::vector<float> before = r.read();
    {
      value_keeper keep(r.parameter);
      r.change();
      // If the change had no effect, the check after the scope would pass without any restoring.
      ASSERT_NE(r.read(), before) << r.name << ": the change did not take";
    }
    EXPECT_EQ(r.read(), before) << r.name;
  }
  EXPECT_TRUE(log.texts(ERROR).empty());
  glDeleteTextures(1, &texture);
}

TEST_F(state_keeper_test, matrix_keeper_leaves_its_matrix_mode_current) {
  glMatrixMode(GL_MODELVIEW);
  { value_keeper keep(GL_PROJECTION_MATRIX); }
  // The keeper has to switch the mode to put the projection back and does not return to modelview.
  // Code that goes on with modelview calls after such a scope must select that mode itself.
  EXPECT_EQ(get_integer(GL_MATRIX_MODE), GL_PROJECTION);
}

TEST_F(state_keeper_test, blend_source_keeper_keeps_the_current_destination) {
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  {
    value_keeper keep(GL_BLEND_SRC);
    // glBlendFunc always sets both factors, so restoring one means passing the other as it stands.
    // Here the source returns to GL_SRC_ALPHA, while the destination stays at the GL_ZERO set
    // inside.
    glBlendFunc(GL_ONE, GL_ZERO);
  }
  EXPECT_EQ(get_integer(GL_BLEND_SRC), GL_SRC_ALPHA);
  EXPECT_EQ(get_integer(GL_BLEND_DST), GL_ZERO);

  {
    // The same the other way round: the destination returns to GL_ZERO and the source stays at
    // GL_DST_COLOR.
    state_keeper keep(graphic_state::blend_dst);
    glBlendFunc(GL_DST_COLOR, GL_ONE);
  }
  EXPECT_EQ(get_integer(GL_BLEND_SRC), GL_DST_COLOR);
  EXPECT_EQ(get_integer(GL_BLEND_DST), GL_ZERO);
}

TEST_F(state_keeper_test, saving_again_restores_the_first_value) {
  glPointSize(2);
  glLineWidth(1);
  value_keeper keep(GL_POINT_SIZE);
  glPointSize(6);
  // Saving anew first gives back what was held, so the point size goes from 6 to 2 at once. From
  // here on only the line width is kept.
  keep.save(GL_LINE_WIDTH);
  EXPECT_EQ(get_floats(GL_POINT_SIZE, 1)[0], 2.0f);
  glLineWidth(4);
  glPointSize(7);
  // Restores the width from 4 to 1 without waiting for the end of the scope; the point size of 7
  // is left alone.
  keep.release();
  EXPECT_EQ(get_floats(GL_LINE_WIDTH, 1)[0], 1.0f);
  EXPECT_EQ(get_floats(GL_POINT_SIZE, 1)[0], 7.0f);  // no longer kept
}

TEST_F(state_keeper_test, states_without_a_saved_value_are_reported_and_touch_nothing) {
  oxel::test::expect_assertions expected_assertions;
  struct row {
    std::int32_t state;
    int warnings;
  };
  // 14 has no GL name at all; 20 and 26 have one that no keeper saves.
  for (const row r : {row{14, 1}, row{20, 0}, row{26, 0}}) {
    glPointSize(2);
    oxel::test::log_capture log;
    {
      state_keeper keep(static_cast<graphic_state>(r.state));
      // Changed inside the scope so that 5 afterwards shows that the keeper put nothing back.
      glPointSize(5);
    }
    EXPECT_EQ(log.count(WARNING, "graphic state not translated yet : 14"), r.warnings) << r.state;
    EXPECT_EQ(log.count(ERROR, "value_keeper : could not fetch values : parameter not implemented"),
              1)
        << r.state;
    // The end of the scope reports too, as there are no values to restore.
    EXPECT_EQ(log.count(ERROR, "value_keeper::release : invalid parameter values"), 1) << r.state;
    EXPECT_EQ(get_floats(GL_POINT_SIZE, 1)[0], 5.0f) << r.state;
  }
}

TEST_F(state_keeper_test, scissor_state_remembers_and_suppression_keeps_the_test_off) {
  scissor_state scissor;
  std::array<int, 4> rectangle{};
  bool enabled = true;
  scissor.get(rectangle, enabled);
  // A new object answers with a 10 by 10 rectangle and the test off before anything has been set.
  EXPECT_EQ(rectangle, (std::array<int, 4>{0, 0, 10, 10}));
  EXPECT_FALSE(enabled);

  scissor.set(1, 2, 30, 40);
  GLint box[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_SCISSOR_BOX, box);
  // Element 2 of the box is the width, so the rectangle has reached GL although the test is still
  // off.
  EXPECT_EQ(box[2], 30);
  scissor.enable(true);
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));

  scissor.set_suppressed(true);
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));  // stored only
  // Suppression takes effect with the next enable call: GL's test goes off even though true is
  // passed.
  scissor.enable(true);
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  scissor.get(rectangle, enabled);
  // get gives the switch as asked for, not as GL has it, so callers can save and restore it during
  // suppression.
  EXPECT_TRUE(enabled);
  EXPECT_EQ(rectangle, (std::array<int, 4>{1, 2, 30, 40}));

  scissor.set_suppressed(false);
  // Enabled again after suppression is lifted, and now the request reaches GL.
  scissor.enable(true);
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  scissor.enable(false);
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

}  // namespace
}  // namespace oxel::gl
