/*
 * Puts generators into a stack, once to follow their settings through the stack's saved text and
 * once to look at what they draw. The fixture registers the effect factory anew for each test, and
 * the stacks then make their effects from the names given to add_fx. The first test works on
 * parameters and streams only; the second draws through the shared generator fixture and reads the
 * stack's own output.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/media/fx/circular_gradient_fx.h"
#include "oxel/media/fx/color_source_fx.h"
#include "oxel/media/fx/countdown_fx.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/linear_gradient_fx.h"
#include "oxel/media/fx/perlin_noise.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/media/fx/test_pattern_fx.h"
#include "oxel/media/fx/text_fx.h"
#include "oxel/media/fx/wave_fx.h"
#include "oxel/singleton.h"
#include "tests/oxel/media/fx/generator_test_support.h"
#include "tests/oxel/media/fx/stack_output.h"

namespace oxel::media::fx {
namespace {

using test::pixel;
using test::rgba_f;

// Registration may compile programs in the current context, so the factory is rebuilt inside each
// test's context and never carried over to the next one.
class generators_in_stack_test : public test::generator_test {
 protected:
  void SetUp() override {
    generator_test::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check the
    // registration would go on with no usable context.
    if (HasFatalFailure()) return;
    singleton<light_fx_factory>::destroy_instance();
    singleton<light_fx_factory>::get_instance()->register_all("", {}, "");
  }
  void TearDown() override {
    // Reverse order of SetUp: the factory goes first, while the context that its registration used
    // is still there.
    singleton<light_fx_factory>::destroy_instance();
    generator_test::TearDown();
  }
};

// A stack holding the generator, with one setting changed; the setting comes
// back from the stack's saved form with the generator's own class.
TEST_F(generators_in_stack_test, every_generator_is_made_by_name_and_keeps_its_settings_through_a_stack_save_and_load) {
  // Each row changes one parameter by its id. A row with a text sets the string, and its value of
  // 0 is not used; the other rows set the number. The numbers are compared exactly after the round
  // trip, so the saved digits of 0.4 must read back to the very same double.
  const struct {
    const char* name;
    int id;
    double value;
    const char* text;  // for a text parameter
    bool (*is_class)(const light_fx*);
  } cases[] = {
      {"linear_gradient", 13, 4.5, nullptr, [](const light_fx* f) { return dynamic_cast<const linear_gradient_fx*>(f) != nullptr; }},
      {"circular_gradient", 3, 0.4, nullptr, [](const light_fx* f) { return dynamic_cast<const circular_gradient_fx*>(f) != nullptr; }},
      {"noise_gradient", 4, 0.75, nullptr, [](const light_fx* f) { return dynamic_cast<const perlin_noise*>(f) != nullptr; }},
      {"test pattern", 1, 1, nullptr, [](const light_fx* f) { return dynamic_cast<const test_pattern_fx*>(f) != nullptr; }},
      {"solid color", 3, 0.25, nullptr, [](const light_fx* f) { return dynamic_cast<const color_source_fx*>(f) != nullptr; }},
      {"text engine", 3, 0, "hello stack", [](const light_fx* f) { return dynamic_cast<const text_fx*>(f) != nullptr; }},
      {"countdown_fx", 3, 0, "2040-03-04", [](const light_fx* f) { return dynamic_cast<const countdown_fx*>(f) != nullptr; }},
      {"audio wave", 14, 6.5, nullptr, [](const light_fx* f) { return dynamic_cast<const wave_fx*>(f) != nullptr; }},
  };
  for (const auto& c : cases) {
    stack_fx saved;
    stack_fx::entry* e = saved.add_fx(c.name);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_TRUE(c.is_class(e->fx.get())) << c.name;
    if (c.text != nullptr) e->fx->set_parameter_string(c.id, c.text, true);
    else e->fx->set_parameter_value(c.id, c.value, true);
    std::stringstream stream;
    saved.write(stream);
    // A second, empty stack, so the effect and its setting can only have come from the stream.
    stack_fx loaded;
    loaded.read(stream);
    light_fx* back = loaded.find_fx(c.name);
    ASSERT_NE(back, nullptr) << c.name;
    EXPECT_TRUE(c.is_class(back)) << c.name;
    if (c.text != nullptr) EXPECT_EQ(back->get_parameter(c.id).s_value, c.text) << c.name;
    else EXPECT_EQ(back->get_parameter(c.id).value, c.value) << c.name;
  }
}

TEST_F(generators_in_stack_test, a_generator_in_a_stack_draws_into_the_stacks_output) {
  stack_fx stack;
  stack_fx::entry* e = stack.add_fx("solid color");
  ASSERT_NE(e, nullptr);
  // Ids 2 to 5 are red, green, blue and alpha of the solid colour.
  for (const auto& [id, value] : {std::pair{2, 0.0}, std::pair{3, 1.0}, std::pair{4, 0.2}, std::pair{5, 1.0}})
    e->fx->set_parameter_value(id, value, true);
  // The pixels that draw returns belong to the host's target and are dropped; the check is on the
  // stack's output.
  draw(stack, 16, 8);
  const std::vector<rgba_f> pixels = test::stack_output_pixels(stack);
  ASSERT_EQ(pixels.size(), 16u * 8u);
  // Blue 0.2 becomes 0.2 x 255 = 51, which is exact, so no tolerance is needed.
  for (const rgba_f& p : pixels) EXPECT_EQ(p, (rgba_f{0, 255, 51, 255}));

  stack_fx bars;
  ASSERT_NE(bars.add_fx("test pattern"), nullptr);
  draw(bars, 70, 40);
  const std::vector<rgba_f> pattern = test::stack_output_pixels(bars);
  ASSERT_EQ(pattern.size(), 70u * 40u);
  EXPECT_EQ(pixel(pattern, 70, 5, 35), (rgba_f{194, 194, 194, 255}));
  // The stacks are locals that TearDown cannot reach, so their GL objects are released here, while
  // the context is current.
  stack.release_gl_resources();
  bars.release_gl_resources();
}

}  // namespace
}  // namespace oxel::media::fx
