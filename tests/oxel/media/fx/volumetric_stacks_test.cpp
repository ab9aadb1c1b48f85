// The effect stacks the scene's volumetric models lay over the view.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

#include "oxel/media/fx/fx_gl_registry.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/media/fx/volumetric_stacks.h"
#include "oxel/sg/capture_origin.h"
#include "oxel/sg/drawing_hooks.h"
#include "oxel/sg/volumetric_model.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"

namespace oxel::media::fx {
namespace {

TEST(volumetric_stacks, only_volumetric_stacks_of_the_registry_are_given_with_their_mode_and_opacity) {
  singleton<fx_gl_registry>::destroy_instance();
  install_volumetric_stacks();
  ASSERT_TRUE(sg::get_volumetric_effects_hook());
  EXPECT_TRUE(sg::get_volumetric_effects_hook()().empty()) << "no registry yet";

  stack_fx plain;
  stack_fx haze;
  haze.volumetric = true;
  haze.refresh_volumetric(2, 0.5);
  stack_fx beams;
  beams.volumetric = true;
  beams.refresh_volumetric(5, 0.25);
  fx_gl_registry& registry = *singleton<fx_gl_registry>::get_instance();
  for (light_fx* fx : {static_cast<light_fx*>(&plain), static_cast<light_fx*>(&haze), static_cast<light_fx*>(&beams)})
    registry.add(fx);
  const std::vector<sg::volumetric_effect> effects = sg::get_volumetric_effects_hook()();
  ASSERT_EQ(effects.size(), 2u);
  EXPECT_EQ(effects[0].blend_mode, 2);
  EXPECT_FLOAT_EQ(effects[0].alpha, 0.5f);
  EXPECT_EQ(effects[1].blend_mode, 5);
  EXPECT_FLOAT_EQ(effects[1].alpha, 0.25f);
  EXPECT_FALSE(effects[0].output().is_valid()) << "the stack's own output, nothing rendered yet";
  for (light_fx* fx : {static_cast<light_fx*>(&plain), static_cast<light_fx*>(&haze), static_cast<light_fx*>(&beams)})
    registry.remove(fx);
  sg::set_volumetric_effects_hook({});
  singleton<fx_gl_registry>::destroy_instance();
}

class volumetric_stack_drawing : public test::time_fx_test {
 protected:
  void SetUp() override {
    time_fx_test::SetUp();
    if (HasFatalFailure()) return;
    singleton<fx_gl_registry>::destroy_instance();
    singleton<light_fx_factory>::destroy_instance();
    singleton<light_fx_factory>::get_instance()->register_all("", {}, "");
    install_volumetric_stacks();
  }
  void TearDown() override {
    sg::set_volumetric_effects_hook({});
    singleton<light_fx_factory>::destroy_instance();
    singleton<fx_gl_registry>::destroy_instance();
    time_fx_test::TearDown();
  }
};

// A volumetric stack whose blur copies what it drew, laid over a view in the
// right half of the target: the stack draws into its own picture, whose
// corner is (0, 0) whatever view the scene hosts it in, so the blur keeps the
// stack's colour there (copied from the view's corner it would read outside
// its picture); the capture origin is (0, 0) again after.
TEST_F(volumetric_stack_drawing, a_stack_hosted_in_a_view_off_the_corner_copies_from_its_own_picture) {
  constexpr int w = 32, h = 16;
  gl::test::offscreen_target target(2 * w, h);
  ASSERT_TRUE(target.complete());
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  stack_fx haze;
  haze.volumetric = true;
  haze.refresh_volumetric(1, 1.0);
  stack_fx::entry* colour = haze.add_fx("solid color");
  ASSERT_NE(colour, nullptr);
  for (int k = 0; k < 4; ++k) colour->fx->set_parameter_value(2 + k, k == 1 ? 0.0 : 1.0, true);
  ASSERT_NE(haze.add_fx("blur_gauss"), nullptr);
  haze.init_gl_resources();
  sg::volumetric_model model("haze");
  glViewport(w, 0, w, h);
  model.render(sg::render_options());
  glViewport(0, 0, 2 * w, h);
  const gl::test::rgba magenta{255, 0, 255, 255};
  EXPECT_EQ(gl::test::read_pixel(w + w / 2, h / 2), magenta) << "the stack's colour over the view";
  EXPECT_EQ(gl::test::read_pixel(2 * w - 1, h - 1), magenta);
  EXPECT_EQ(gl::test::read_pixel(w / 2, h / 2), (gl::test::rgba{0, 0, 255, 255})) << "nothing beside the view";
  EXPECT_EQ(sg::fx_capture_origin.x, 0);
  EXPECT_EQ(sg::fx_capture_origin.y, 0);
  haze.release_gl_resources();
}

}  // namespace
}  // namespace oxel::media::fx
