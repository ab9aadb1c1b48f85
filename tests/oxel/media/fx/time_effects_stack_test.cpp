/*
 * Runs each time effect in the table inside an effect stack, first to see that it plays and then
 * that it survives being saved and loaded. The stack finds effects by name through the shared
 * factory, so the fixture fills a fresh factory before the test and drops it afterwards. One test
 * walks the table: add, change a setting, process three frames, write to text, read into a second
 * stack and compare.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/stack_fx.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"
#include "tests/oxel/media/fx/stack_output.h"

namespace oxel::media::fx {
namespace {

using test::rect_texture;
using test::rgba_f;
using test::shader_target;

class time_effects_in_a_stack : public test::time_fx_test {
 protected:
  void SetUp() override {
    time_fx_test::SetUp();
    if (HasFatalFailure()) return;
    // The factory is a process-wide singleton, so one left by an earlier test is dropped first and
    // the registration starts from an empty one.
    singleton<light_fx_factory>::destroy_instance();
    singleton<light_fx_factory>::get_instance()->register_all("", {}, "");
  }
  // GoogleTest calls this even when SetUp stopped early, so the factory may not have been created
  // by then.
  void TearDown() override {
    singleton<light_fx_factory>::destroy_instance();
    time_fx_test::TearDown();
  }
};

// Each time effect with one setting changed before the show is saved, and
// whether a frame of it shows something over a grey input.
struct effect_row {
  const char* name;
  const char* class_name;
  int parameter_id;
  double value;
  bool draws;
};

// The first name is the one the factory knows, and it need not resemble the class name, as with
// "Stroboscope FX". A false in the last column only skips the brightness check; it does not demand
// a black frame.
constexpr effect_row effect_rows[] = {
    {"echo", "echo_fx", 3, 7, true},
    {"feedback", "feedback_fx", 22, 0.5, true},
    {"feedback_float", "feedback_float_fx", 29, 0.5, true},
    {"freeze_frame", "freeze_frame_fx", 30, 55, true},
    {"time_displacement", "time_displacement_fx", 2, 20, true},
    {"clone", "clone_fx", 1, 3, true},
    {"strobe", "strobe_fx", 3, 12, false},
    {"Stroboscope FX", "stroboscope_fx", 5, 30, true},
    {"stutter fx", "stutter_fx", 5, 2, true},
    {"storyboard", "storyboard_fx", 3, 3, true},
    {"seek_frame_fx", "seek_frame_fx", 3, 12.5, false},
    {"skip_frame", "skip_frame_fx", 3, 0.5, true},
    {"picture_buffer_fx", "picture_buffer_fx", 5, 4, true},
    {"reveal_video", "reveal_video_fx", 2, 100, false},
};

TEST_F(time_effects_in_a_stack, each_plays_and_comes_back_from_the_saved_stack) {
  constexpr int size = 16;
  const rect_texture input(size, size, test::flat(size, size, {0.5f, 0.5f, 0.5f, 1.0f}));
  for (const effect_row& row : effect_rows) {
    SCOPED_TRACE(row.name);
    stack_fx stack;
    stack_fx::entry* added = stack.add_fx(row.name);
    ASSERT_NE(added, nullptr);
    ASSERT_NE(added->fx, nullptr);
    EXPECT_EQ(added->fx->get_class_name(), row.class_name);
    added->fx->set_parameter_value(row.parameter_id, row.value, true);
    feed(stack, input, size, size);
    shader_target target(size, size, false);
    for (int frame = 0; frame < 3; ++frame) {
      // The clock moves before each frame, so the three frames are drawn at 1100, 2200 and 3300 ms
      // after the start and time-driven effects see real progress.
      clock.advance_ms(1100);
      stack.process(size, size);
    }
    bool lit = false;
    for (const rgba_f& p : test::stack_output_pixels(stack)) lit = lit || p[0] > 0.0f || p[1] > 0.0f || p[2] > 0.0f;
    if (row.draws) { EXPECT_TRUE(lit) << "the frame shows nothing"; }

    std::ostringstream saved;
    stack.write(saved);
    stack.release_gl_resources();
    stack_fx loaded;
    std::istringstream in(saved.str());
    loaded.read(in);
    ASSERT_EQ(loaded.entries.size(), 1u) << saved.str();
    ASSERT_NE(loaded.entries[0].fx, nullptr) << saved.str();
    EXPECT_EQ(loaded.entries[0].fx->get_class_name(), row.class_name);
    // The tolerance allows for the value having passed through decimal text. The loaded stack is
    // never processed, only inspected.
    EXPECT_NEAR(loaded.entries[0].fx->get_parameter(row.parameter_id).value, row.value, 1e-6) << saved.str();
    EXPECT_TRUE(loaded.entries[0].kept.empty());
  }
}

}  // namespace
}  // namespace oxel::media::fx
