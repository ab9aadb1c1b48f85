#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_level.h"
#include "oxel/media/fx/lightning_fx.h"
#include "tests/oxel/media/fx/filter_test_support.h"
#include "tests/support/log_capture.h"

// The lightning effect: how its bolts grow, fork and are drawn, how often a
// new one comes, and the bounds of its counts.
namespace oxel::media::fx {
namespace {

using test::image;
using test::rgba_f;
using lt_node = lightning_fx::bolt_node;

constexpr int lt_side = 16;

int lt_count_nodes(const lt_node* n) {
  if (n == nullptr) return 0;
  return 1 + lt_count_nodes(n->next.get()) + lt_count_nodes(n->branch.get());
}

int lt_lit_pixels(const std::vector<rgba_f>& picture) {
  int lit = 0;
  for (const rgba_f& p : picture)
    if (p[2] > 0.0f) ++lit;
  return lit;
}

class lightning_fx_test : public test::filter_test {
 protected:
  void SetUp() override {
    filter_test::SetUp();
    if (HasFatalFailure()) return;
    lightning_fx::restart_shared_time();
    singleton<oglui::oglui_interface>::destroy_instance();
    oglui::oglui_interface& ui = *singleton<oglui::oglui_interface>::get_instance();
    ui.set_surface_size(200, 100);
    // The pointer at the right edge, half way up.
    ui.on_mouse_move(200, 50);
  }
  void TearDown() override {
    singleton<oglui::oglui_interface>::destroy_instance();
    filter_test::TearDown();
  }
  // An effect with its input and the settings given as (id, value) pairs.
  void set_up(lightning_fx& fx, std::vector<std::pair<int, double>> settings) {
    fx.init();
    give(fx, image(4, 4, {1, 1, 1, 1}), 0);
    for (const auto& [id, value] : settings) fx.set_parameter_value(id, value, true);
  }
};

TEST_F(lightning_fx_test, one_segment_runs_from_the_centre_towards_the_pointer) {
  lightning_fx fx;
  set_up(fx, {{9, 1}, {18, 1}, {12, 0}, {10, 0}});
  std::srand(95);
  const std::vector<rgba_f> out = frame(fx, lt_side, lt_side);
  // The draws: an offset (three), the scale of the first candidate, the
  // same for the second, then the fork draw.
  std::srand(95);
  for (int i = 0; i < 3; ++i) std::rand();
  const double scale = std::rand() % 32768 / 32767.0 + 0.5;
  const lt_node* root = fx.get_root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->position, (lightning_fx::vector3{0.5, 0.5, 0.5}));
  ASSERT_NE(root->next, nullptr);
  EXPECT_EQ(root->branch, nullptr);
  EXPECT_EQ(root->next->next, nullptr);
  EXPECT_NEAR(root->next->position[0], 0.5 + 0.5 * scale, 1e-12);
  EXPECT_NEAR(root->next->position[1], 0.5, 1e-12);
  EXPECT_NEAR(root->next->position[2], 0.5 - 0.5 * scale, 1e-12);
  // Drawn in (0.7, 0.7, 1) on the right of the centre only.
  int lit = 0;
  for (int y = 0; y < lt_side; ++y)
    for (int x = 0; x < lt_side; ++x) {
      const rgba_f& p = out[static_cast<std::size_t>(y * lt_side + x)];
      if (p[2] == 0.0f) continue;
      ++lit;
      EXPECT_GE(x, 7);
      EXPECT_TRUE(test::near_colour(p, {179, 179, 255, 255}, 1)) << x << " " << y;
    }
  EXPECT_GE(lit, 3);
  fx.release_gl_resources();
}

TEST_F(lightning_fx_test, no_segments_or_no_power_leave_the_root_alone_and_draw_nothing) {
  const std::vector<std::pair<int, double>> cases[] = {{{9, 0}}, {{18, 0}, {12, 0}}};
  for (const auto& settings : cases) {
    lightning_fx::restart_shared_time();
    lightning_fx fx;
    set_up(fx, settings);
    EXPECT_EQ(lt_lit_pixels(frame(fx, lt_side, lt_side)), 0);
    ASSERT_NE(fx.get_root(), nullptr);
    EXPECT_EQ(lt_count_nodes(fx.get_root()), 1);
    fx.release_gl_resources();
  }
  // Without its input nothing is drawn and no bolt is made.
  lightning_fx bare;
  bare.init();
  frame(bare, lt_side, lt_side);
  EXPECT_EQ(bare.get_root(), nullptr);
  bare.release_gl_resources();
}

TEST_F(lightning_fx_test, every_segment_forks_when_forking_is_certain) {
  struct row {
    int tesselation;
    int nodes;  // 1 + (2 + 2 x the nodes one segment fewer gives)
  };
  for (const row& r : {row{1, 3}, row{2, 7}, row{3, 15}}) {
    SCOPED_TRACE(r.tesselation);
    lightning_fx fx;
    fx.set_parameter_value(12, 1, true);
    fx.copy_settings();
    std::srand(1);
    fx.build_bolt({0.5, 0.5, 0.5}, {1, 0.5, 0}, r.tesselation, 1);
    EXPECT_EQ(lt_count_nodes(fx.get_root()), r.nodes);
  }
}

TEST_F(lightning_fx_test, a_new_bolt_comes_once_per_interval_shared_by_every_lightning_effect) {
  lightning_fx first;
  lightning_fx second;
  set_up(first, {{9, 3}});
  set_up(second, {{9, 3}});
  EXPECT_GT(lt_lit_pixels(frame(first, lt_side, lt_side)), 0);
  const lt_node* kept = first.get_root();
  // Within the interval: cleared, the bolt kept.
  clock.advance_ms(50);
  EXPECT_EQ(lt_lit_pixels(frame(first, lt_side, lt_side)), 0);
  EXPECT_EQ(first.get_root(), kept);
  EXPECT_EQ(lt_lit_pixels(frame(second, lt_side, lt_side)), 0);
  EXPECT_EQ(second.get_root(), nullptr);
  // After it: the first one rendered renews its bolt, the other waits.
  clock.advance_ms(60);
  EXPECT_GT(lt_lit_pixels(frame(second, lt_side, lt_side)), 0);
  EXPECT_NE(second.get_root(), nullptr);
  EXPECT_EQ(lt_lit_pixels(frame(first, lt_side, lt_side)), 0);
  EXPECT_EQ(first.get_root(), kept);
  // An interval of 0: a new bolt in every frame a millisecond apart.
  first.set_parameter_value(11, 0, true);
  for (int i = 0; i < 3; ++i) {
    clock.advance_ms(1);
    EXPECT_GT(lt_lit_pixels(frame(first, lt_side, lt_side)), 0) << i;
  }
  first.release_gl_resources();
  second.release_gl_resources();
}

TEST_F(lightning_fx_test, segments_and_power_from_a_show_are_held_to_their_ranges_with_one_log_line) {
  lightning_fx fx;
  fx.init();
  give(fx, image(4, 4, {1, 1, 1, 1}), 0);
  std::srand(3);
  std::istringstream saved("<lightning_fx>\ntesselation 1000\npower 1e300\nbranching_prob 1\n</lightning_fx>\n");
  fx.read(saved);
  EXPECT_EQ(fx.get_parameter(9).value, 1000);
  const oxel::test::log_capture log;
  frame(fx, lt_side, lt_side);
  // Every segment forks: 2^11 - 1 nodes for ten segments.
  EXPECT_EQ(lt_count_nodes(fx.get_root()), 2047);
  fx.set_parameter_value(11, 0, true);
  clock.advance_ms(1);
  frame(fx, lt_side, lt_side);
  const std::vector<log_manager::message> lines = log.messages();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, WARNING);
  EXPECT_EQ(lines[0].text, "lightning_fx : a tesselation of 1000 is held to 10");
  EXPECT_EQ(lines[1].text, "lightning_fx : a power of 1e+300 is held to 10");
  fx.release_gl_resources();
}

}  // namespace
}  // namespace oxel::media::fx
