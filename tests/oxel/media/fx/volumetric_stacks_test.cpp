// The effect stacks the scene's volumetric models lay over the view.
#include <gtest/gtest.h>

#include <vector>

#include "oxel/media/fx/fx_gl_registry.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/media/fx/volumetric_stacks.h"
#include "oxel/sg/drawing_hooks.h"
#include "oxel/singleton.h"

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

}  // namespace
}  // namespace oxel::media::fx
