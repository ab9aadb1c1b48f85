/*
 * Checks that the mapping effects work as entries of a stack: made by name, written as text, read
 * back and drawn. The effects come from a factory singleton that both fixtures destroy and
 * register afresh, so a stack can only be filled after SetUp. The save test edits the entries,
 * then compares the text and the edited values after a round trip. The drawing test needs a GL
 * context and follows marked corner texels through a turned quad.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/media/fx/keystone_fx.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/quad_transfer_fx.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/media/fx/uv_transfer_fx.h"
#include "oxel/media/fx/warp_fx.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/oxel/media/fx/fx_test_support.h"
#include "tests/oxel/media/fx/stack_output.h"

namespace oxel::media::fx {
namespace {

using gl::test::rect_texture;
using gl::test::rgba_f;
using gl::test::shader_target;

std::string text_of(const light_fx& fx) {
  std::ostringstream out;
  fx.write(out);
  return out.str();
}

// A stack with the five mapping effects made by name, each edited as a user would.
void fill(stack_fx& stack) {
  // The order of the names fixes the entry indices used below and in the save test. The reference
  // casts throw if an entry holds another type.
  for (const char* name : {"quad_transfer", "keystone", "twister", "uv_transfer", "camera_keystone"})
    ASSERT_NE(stack.add_fx(name), nullptr) << name;
  auto& quad = dynamic_cast<quad_transfer_fx&>(*stack.entries[0].fx);
  quad.add_quad();
  quad.quads[1].rot = 2;
  quad.quads[1].name = "ceiling left";
  auto& keystone = dynamic_cast<keystone_fx&>(*stack.entries[1].fx);
  keystone.set_parameter_value(5, 90.0, false);
  keystone.set_parameter_value(6, 110.0, true);
  auto& twister = dynamic_cast<warp_fx&>(*stack.entries[2].fx);
  // The second event ends at x = 240 in a width of 400, which is the 0.6 the save test expects of
  // the dragged point.
  twister.on_mouse_event(oglui::mouse_event(200, 100, 400, 300, 0, 0, 0, "", false, false, false));
  twister.on_mouse_event(oglui::mouse_event(240, 130, 400, 300, 0, 3, 0, "", false, false, false));
  dynamic_cast<uv_transfer_fx&>(*stack.entries[3].fx).set_parameter_value(4, 8.0, true);
}

class mapping_stack : public ::testing::Test {
 protected:
  void SetUp() override {
    // Destroying first gives a fresh factory, so nothing registered by an earlier test is carried
    // over.
    singleton<light_fx_factory>::destroy_instance();
    singleton<light_fx_factory>::get_instance()->register_all("", {}, "");
  }
  void TearDown() override { singleton<light_fx_factory>::destroy_instance(); }
};

TEST_F(mapping_stack, the_mapping_effects_save_and_load_with_their_stack) {
  stack_fx stack;
  fill(stack);
  // A failed ASSERT inside fill returns only from fill, so the test has to stop here itself.
  if (HasFatalFailure()) return;
  const std::string saved = text_of(stack);
  stack_fx loaded;
  std::istringstream in(saved);
  loaded.read(in);
  ASSERT_EQ(loaded.entries.size(), 5u);
  for (const auto& e : loaded.entries) EXPECT_TRUE(e.kept.empty()) << "every mapping effect is made, none kept as text";
  EXPECT_EQ(text_of(loaded), saved);
  // Equal texts alone would miss a member that is never written, since it would be absent from
  // both; the edited values are therefore checked one by one.
  const auto& quad = dynamic_cast<const quad_transfer_fx&>(*loaded.entries[0].fx);
  ASSERT_EQ(quad.quads.size(), 2u);
  EXPECT_EQ(quad.quads[1].name, "ceiling left");
  EXPECT_EQ(quad.quads[1].rot, 2);
  const auto& keystone = dynamic_cast<const keystone_fx&>(*loaded.entries[1].fx);
  EXPECT_EQ(keystone.pos_right_up, keystone_fx::vector2(90.0, 110.0));
  const auto& twister = dynamic_cast<const warp_fx&>(*loaded.entries[2].fx);
  EXPECT_NEAR(twister.warp.get_point(2, 1).x(), 0.6, 1e-6) << "the dragged point";
  EXPECT_EQ(loaded.entries[3].fx->get_parameter(4).value, 8.0);
}

class mapping_stack_drawing : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    if (HasFatalFailure()) return;
    singleton<light_fx_factory>::destroy_instance();
    singleton<light_fx_factory>::get_instance()->register_all("", {}, "");
  }
  void TearDown() override {
    singleton<light_fx_factory>::destroy_instance();
    unload_effect_programs();
    texture_test::TearDown();
  }
};

TEST_F(mapping_stack_drawing, a_stack_plays_a_turned_quad_of_its_input) {
  const int size = 8;
  std::vector<rgba_f> texels;
  // Red holds the column and green the row, in steps of 32 from 16 to 240, so a pixel tells which
  // texel it came from. After the half turn the first pixel shows texel (7, 7), 240 in both, and
  // the last shows texel (0, 0), 16.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) texels.push_back({(32.0f * x + 16.0f) / 255.0f, (32.0f * y + 16.0f) / 255.0f, 0, 1});
  const rect_texture picture(size, size, texels);
  stack_fx stack;
  auto* entry = stack.add_fx("quad_transfer");
  ASSERT_NE(entry, nullptr);
  dynamic_cast<quad_transfer_fx&>(*entry->fx).quads[0].rot = 2;
  shader_target target(size, size, false);
  stack.set_input(0, test::external_texture(picture.name(), size, size));
  stack.process(size, size);
  const std::vector<rgba_f> pixels = test::stack_output_pixels(stack);
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(size * size));
  EXPECT_EQ(pixels[0][0], 32.0f * 7 + 16.0f);
  EXPECT_EQ(pixels[0][1], 32.0f * 7 + 16.0f);
  EXPECT_EQ(pixels[size * size - 1][0], 16.0f);
  stack.release_gl_resources();
}

}  // namespace
}  // namespace oxel::media::fx
