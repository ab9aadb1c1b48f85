#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

#include "oxel/media/fx/liquid_paint_fx.h"
#include "tests/oxel/media/fx/filter_test_support.h"

// The liquid paint effect: black on its first frame and without melting,
// the input painted in over frames, and its restart after a release.
namespace oxel::media::fx {
namespace {

using test::image;
using test::rgba_f;

constexpr int lp_side = 16;

float lp_brightest(const std::vector<rgba_f>& picture) {
  float top = 0.0f;
  for (const rgba_f& p : picture) top = std::max({top, p[0], p[1], p[2]});
  return top;
}

class liquid_paint_fx_test : public test::filter_test {
 protected:
  void SetUp() override {
    filter_test::SetUp();
    if (HasFatalFailure()) return;
    liquid_paint_fx::load_shaders();
  }
};

TEST_F(liquid_paint_fx_test, the_first_frame_after_set_up_and_every_frame_without_melting_is_black) {
  const image white(lp_side, lp_side, {1, 1, 1, 1});
  liquid_paint_fx fx;
  fx.init();
  EXPECT_EQ(fx.get_noise().get_parameter(2).value, 300);
  EXPECT_EQ(fx.get_noise().get_parameter(6).value, 15);
  // No input: nothing drawn over the cleared grey.
  const std::vector<rgba_f> none = frame(fx, lp_side, lp_side, {0.2f, 0.2f, 0.2f, 1});
  EXPECT_TRUE(test::near_colour(none[8 * lp_side + 8], {51, 51, 51, 255}, 1));
  give(fx, white, 0);
  fx.set_parameter_value(2, 1, true);
  fx.set_parameter_value(5, 1, true);  // the whole noise field below the threshold
  EXPECT_EQ(lp_brightest(frame(fx, lp_side, lp_side, {0.5f, 0.5f, 0.5f, 1})), 0.0f);
  // Then the input is painted in.
  frame(fx, lp_side, lp_side);
  EXPECT_GT(lp_brightest(frame(fx, lp_side, lp_side)), 100.0f);
  // Released: black again at the next frame.
  fx.release_gl_resources();
  give(fx, white, 0);
  EXPECT_EQ(lp_brightest(frame(fx, lp_side, lp_side)), 0.0f);
  // No melting: black frame after frame.
  fx.set_parameter_value(2, 0, true);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lp_brightest(frame(fx, lp_side, lp_side)), 0.0f) << i;
  fx.release_gl_resources();
}

}  // namespace
}  // namespace oxel::media::fx
