/*
 * Checks that a clip's effect stack exposes its effects' parameters as default keyframes and that
 * copying a clip copies the stack deeply. A small effect description is written to a temporary
 * folder and registered with the effect factory under a name, which the stack then uses to add
 * instances. The factory is a singleton, so it is rebuilt for each test and dropped afterwards.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "oxel/media/fx/auto_fx.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer_container.h"
#include "oxel/singleton.h"
#include "tests/support/temp_folder.h"

namespace oxel::show {
namespace {

class stack_clip_test : public ::testing::Test {
 protected:
  void SetUp() override {
    singleton<media::fx::light_fx_factory>::destroy_instance();
    const std::string path = folder.file("glow.vfx");
    // The unnamed stream closes at the end of this statement, so the text is on disk before an
    // effect is built from it.
    std::ofstream(path) << "<auto_fx> <fx_name> glow </fx_name>\n"
                           "<fx_param_double> brightness 0.5 0 2 </fx_param_double>\n"
                           "<fx_param_bool> invert 1 </fx_param_bool> </auto_fx>\n";
    // The path is captured by value because the factory calls this after SetUp has returned.
    singleton<media::fx::light_fx_factory>::get_instance()->register_descriptor(
        "glow", [path] { return std::make_unique<media::fx::auto_fx>(path); });
    clip.state.set_kind(clip_kind_fx_stack);
  }
  void TearDown() override { singleton<media::fx::light_fx_factory>::destroy_instance(); }
  // A reference cast throws std::bad_cast if the clip holds another kind of effect.
  static media::fx::stack_fx& stack_of(layer_container& c) {
    return dynamic_cast<media::fx::stack_fx&>(*c.state.fxs);
  }

  oxel::test::temp_folder folder;
  layer_container clip;
};

TEST_F(stack_clip_test, the_parameters_of_stacked_effects_get_default_keyframes) {
  ASSERT_NE(stack_of(clip).add_fx("glow"), nullptr);
  ASSERT_NE(stack_of(clip).add_fx("glow"), nullptr);
  clip.add_stack_fx_keyframes();
  const struct {
    std::int64_t id;
    const char* name;
    // Ids step by 1 per parameter and by 100 per stack entry: 521 and 522 belong to the first
    // effect, 621 to the second. The switch is stored as a number with maximum 1.
    double max, value;
  } expected[] = {{521, "fx_brightness", 2.0, 0.5}, {522, "fx_invert", 1.0, 1.0}, {621, "fx_brightness", 2.0, 0.5}};
  for (const auto& e : expected) {
    const auto found = clip.default_keyframes.find(e.id);
    ASSERT_NE(found, clip.default_keyframes.end()) << e.id;
    EXPECT_EQ(found->second.name, e.name) << e.id;
    EXPECT_EQ(found->second.value_max, e.max) << e.id;
    EXPECT_EQ(clip.get_default_value(e.id), e.value) << e.id;
  }
  EXPECT_EQ(clip.default_keyframes.count(523), 0u);
}

TEST_F(stack_clip_test, a_copied_clip_changes_its_stack_alone) {
  ASSERT_NE(stack_of(clip).add_fx("glow"), nullptr);
  stack_of(clip).set_parameter_value(521, 1.5, false);
  layer_container copy(clip);
  media::fx::stack_fx& copied = stack_of(copy);
  ASSERT_EQ(copied.entries.size(), 1u);
  // Different pointers show that the copy has its own effect, not a shared one.
  EXPECT_NE(copied.entries[0].fx, stack_of(clip).entries[0].fx);
  EXPECT_EQ(copied.get_parameter(521).value, 1.5);
  copied.set_parameter_value(521, 0.25, false);
  copied.entries[0].active = false;
  ASSERT_NE(copied.add_fx("glow"), nullptr);
  EXPECT_EQ(stack_of(clip).get_parameter(521).value, 1.5);
  EXPECT_TRUE(stack_of(clip).entries[0].active);
  EXPECT_EQ(stack_of(clip).entries.size(), 1u);
}

}  // namespace
}  // namespace oxel::show
