/*
 * Tests what effects share through light_fx, mostly with probe_fx, whose counters show which steps
 * ran. The first process makes the GL objects and registers the effect, later ones only render,
 * and release undoes the first step so that another process starts again. The registry is one
 * singleton for the whole process, so tests that use it destroy it before and after. The holder
 * tests turn an effect's input and output data into a comparable value of kinds, then check
 * rebuilding and copying.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fx_test_support.h"
#include "oxel/media/fx/blob_fx.h"
#include "oxel/media/fx/blob_tracking_fx.h"
#include "oxel/media/fx/vquantize_fx.h"
#include "tests/support/expect_assertions.h"

namespace oxel::media::fx {
namespace {

using test::external_texture;
using test::probe_fx;
using test::registry;

class light_fx_life_cycle : public ::testing::Test {
 protected:
  // The registry lists raw pointers and is compared as a whole, so an entry left by an earlier
  // test would break the comparisons. Effects are locals of the test body and are gone before
  // TearDown runs.
  void SetUp() override { singleton<fx_gl_registry>::destroy_instance(); }
  void TearDown() override { singleton<fx_gl_registry>::destroy_instance(); }
};

TEST_F(light_fx_life_cycle, first_process_makes_gl_objects_once_and_joins_the_registry_once) {
  probe_fx fx;
  fx.process(64, 32);
  fx.process(64, 32);
  EXPECT_EQ(fx.init_gl_calls, 1);
  EXPECT_EQ(fx.render_calls, 2);
  EXPECT_EQ(fx.post_render_calls, 2);
  EXPECT_EQ(fx.last_width, 64);
  EXPECT_EQ(fx.last_height, 32);
  EXPECT_TRUE(fx.is_initialised());
  EXPECT_EQ(registry().find_by_name("probe"), (std::vector<light_fx*>{&fx}));
}

TEST_F(light_fx_life_cycle, release_drops_inputs_and_registry_entry_and_next_process_starts_again) {
  probe_fx fx;
  fx.set_input(0, external_texture(5));
  fx.process(16, 16);
  fx.release_gl_resources();
  EXPECT_EQ(fx.free_gl_calls, 1);
  EXPECT_TRUE(fx.get_inputs().empty());
  EXPECT_FALSE(fx.is_initialised());
  // An empty name matches every registered effect, so an empty result means the registry holds
  // nothing at all.
  EXPECT_TRUE(registry().find_by_name("").empty());

  fx.process(16, 16);
  EXPECT_EQ(fx.init_gl_calls, 2);
  EXPECT_EQ(registry().find_by_name("").size(), 1u);
}

TEST_F(light_fx_life_cycle, release_of_a_never_processed_effect_does_nothing) {
  probe_fx fx;
  fx.set_input(0, external_texture(5));
  fx.release_gl_resources();
  EXPECT_EQ(fx.free_gl_calls, 0);
  // The input survives here, unlike after a release that follows process: an effect that is not
  // initialised is left wholly alone.
  EXPECT_EQ(fx.get_inputs().size(), 1u);
}

TEST_F(light_fx_life_cycle, init_gl_resources_is_the_first_half_of_process) {
  probe_fx fx;
  fx.init_gl_resources();
  fx.init_gl_resources();
  EXPECT_EQ(fx.init_gl_calls, 1);
  EXPECT_EQ(fx.render_calls, 0);
  EXPECT_TRUE(registry().contains(&fx));
}

TEST_F(light_fx_life_cycle, destroying_a_registered_effect_removes_it_and_keeps_the_others_in_order) {
  probe_fx first("a");
  // On the heap so that it can be destroyed while its neighbours in the registry are still alive.
  auto second = std::make_unique<probe_fx>("b");
  probe_fx third("a");
  for (probe_fx* fx : {&first, second.get(), &third}) fx->process(8, 8);
  second.reset();
  EXPECT_EQ(registry().find_by_name(""), (std::vector<light_fx*>{&first, &third}));
  EXPECT_EQ(registry().find_by_name("a"), (std::vector<light_fx*>{&first, &third}));
  EXPECT_TRUE(registry().find_by_name("b").empty());
  EXPECT_TRUE(registry().find_by_name("unknown").empty());
}

TEST(light_fx_inputs, set_input_grows_with_empty_entries_and_shares_the_picture) {
  // Built for 0 inputs, yet index 3 is accepted: the list grows to 4 entries, of which 0 to 2 are
  // invalid.
  probe_fx fx("probe", 0);
  const gl::texture_rectangle picture = external_texture(9, 40, 30);
  fx.set_input(3, picture);
  const auto& inputs = fx.get_inputs();
  ASSERT_EQ(inputs.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(inputs[static_cast<std::size_t>(i)].is_valid()) << i;
  EXPECT_TRUE(inputs[3].shares_record_with(picture));
  EXPECT_EQ(inputs[3].get_width(), 40);

  // A lower index replaces that entry only.
  fx.set_input(1, picture);
  EXPECT_EQ(fx.get_inputs().size(), 4u);
  EXPECT_TRUE(fx.get_inputs()[1].shares_record_with(picture));
}

TEST(light_fx_inputs, a_negative_index_is_refused_with_an_assertion) {
  probe_fx fx;
  oxel::test::expect_assertions expected;
  const std::uint64_t before = reported_assertion_count();
  fx.set_input(-1, external_texture(3));
  EXPECT_EQ(reported_assertion_count(), before + 1);
  EXPECT_TRUE(fx.get_inputs().empty());
}

// Kinds of the holders an effect's init builds: inputs, then the output.
struct holders {
  std::vector<int> inputs;
  // Stays -1 when the effect has no output holder; the real kinds compared below are 0 and 2.
  int output = -1;
  bool operator==(const holders&) const = default;
};

holders holders_of(const light_fx& fx) {
  holders h;
  for (const fx_data* d : fx.get_input_data()) h.inputs.push_back(d->get_kind());
  if (fx.get_output_data() != nullptr) h.output = fx.get_output_data()->get_kind();
  return h;
}

TEST(light_fx_holders, init_builds_one_set_of_holders_by_kind) {
  probe_fx two("mixer", 2);
  EXPECT_EQ(two.get_output_data(), nullptr);
  two.init();
  EXPECT_EQ(holders_of(two), (holders{{2, 2}, 2}));
  // Only compared later, not dereferenced, because the second init replaces the holder.
  const fx_data* first_output = two.get_output_data();
  two.init();
  EXPECT_EQ(holders_of(two), (holders{{2, 2}, 2}));
  EXPECT_NE(two.get_output_data(), first_output);

  // The blob tracker gives blobs; the effects that follow blobs take them after their pictures.
  blob_tracking_fx tracker;
  tracker.init();
  EXPECT_EQ(holders_of(tracker), (holders{{2}, 0}));
  vquantize_fx follower;
  follower.init();
  // A second init must replace the holders, not append to them: the inputs stay {2, 2, 0} and do
  // not double to six.
  follower.init();
  EXPECT_EQ(holders_of(follower), (holders{{2, 2, 0}, 2}));
  EXPECT_EQ(follower.get_kind(), 5);
  EXPECT_EQ(tracker.get_kind(), 2);
}

TEST(light_fx_holders, a_copy_keeps_the_settings_but_no_holders_inputs_or_gl_state) {
  singleton<fx_gl_registry>::destroy_instance();
  probe_fx fx("probe", 1);
  fx.add_parameter(fx_parameter("gain", 3, fx_parameter_type::slider, 0.5, 0, 1, 0.5, ""));
  fx.init();
  fx.set_input(0, external_texture(2));
  fx.process(4, 4);
  // Copied only after the holders, an input, the GL state and the registry entry all exist on the
  // source, so each empty result below shows that the copy dropped something.
  const probe_fx copy(fx);
  EXPECT_EQ(copy.get_name(), "probe");
  EXPECT_EQ(copy.get_parameter(3).value, 0.5);
  EXPECT_TRUE(copy.get_input_data().empty());
  EXPECT_TRUE(copy.get_inputs().empty());
  EXPECT_FALSE(copy.is_initialised());
  EXPECT_FALSE(registry().contains(&copy));
  singleton<fx_gl_registry>::destroy_instance();
}

}  // namespace
}  // namespace oxel::media::fx
