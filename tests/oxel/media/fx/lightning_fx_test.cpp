#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_level.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/lightning_fx.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"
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

// The scene draw: bolts from the source points to the scene's objects
// labelled "lightning source", else to the pointer, which the toolkit's
// input puts at the left edge here. Drawn under a unit view into a target
// first cleared to grey-blue.
class lightning_scene_draw_test : public lightning_fx_test {
 protected:
  void SetUp() override {
    lightning_fx_test::SetUp();
    if (HasFatalFailure()) return;
    singleton<oglui::oglui_interface>::get_instance()->on_mouse_move(0, 50);
    singleton<sg::model_library>::get_instance()->create_builtin_model("Cube Full", 24);
  }
  void TearDown() override {
    singleton<light_fx_factory>::get_instance()->scene = nullptr;
    scene.reset();
    lightning_fx_test::TearDown();
  }
  // One straight segment per bolt (no chaos, no fork) from the middle.
  void set_up_straight(lightning_fx& fx, double interval) {
    set_up(fx, {{9, 1}, {18, 1}, {12, 0}, {10, 0}, {11, interval}});
    fx.set_source_points({{0.5, 0.5, 0.0}});
  }
  sg::primitive* add_object(const std::string& model, const std::string& label, const sg::vector3& at) {
    if (!scene) {
      scene = std::make_unique<sg::scene_graph>();
      singleton<light_fx_factory>::get_instance()->scene = scene.get();
    }
    sg::primitive* p = scene->add_primitive(model, nullptr);
    p->set_label(label);
    p->set_translation(at, false);
    return p;
  }
  static std::vector<rgba_f> draw_frame(lightning_fx& fx) {
    test::shader_target target(lt_side, lt_side, false);
    const gl::unit_view view;
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    fx.init_gl_resources();
    fx.draw(lt_side, lt_side);
    return target.read();
  }
  // Pixels in the bolt colour: left of the middle, right of it, and all
  // others that are not the cleared black.
  struct sides {
    int left = 0;
    int right = 0;
    int other = 0;
  };
  static sides lit_sides(const std::vector<rgba_f>& picture) {
    sides s;
    for (int y = 0; y < lt_side; ++y)
      for (int x = 0; x < lt_side; ++x) {
        const rgba_f& p = picture[static_cast<std::size_t>(y * lt_side + x)];
        if (test::near_colour(p, {179, 179, 255, 255}, 1)) ++(x < lt_side / 2 ? s.left : s.right);
        else if (!test::near_colour(p, {0, 0, 0, 0}, 0)) ++s.other;
      }
    return s;
  }
  std::unique_ptr<sg::scene_graph> scene;
};

TEST_F(lightning_scene_draw_test, bolts_go_to_labelled_objects_with_a_model_and_else_to_the_pointer) {
  struct row {
    const char* what;
    const char* model;
    const char* label;
    bool to_object;
  };
  const row rows[] = {
      {"no scene", nullptr, "", false},
      {"an object of another label", "Cube Full", "source", false},
      {"a labelled object without a model", "no such model", lightning_fx::scene_source_label, false},
      {"a labelled object with a model", "Cube Full", lightning_fx::scene_source_label, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    lightning_fx::restart_shared_time();
    if (r.model != nullptr) add_object(r.model, r.label, {1.0, 0.5, 0.0});
    lightning_fx fx;
    set_up_straight(fx, 0.1);
    const sides lit = lit_sides(draw_frame(fx));
    ASSERT_EQ(fx.get_target_points().size(), 1u);
    const lightning_fx::vector3 want = r.to_object ? lightning_fx::vector3{1.0, 0.5, 0.0} : lightning_fx::vector3{0.0, 0.5, 0.0};
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(fx.get_target_points()[0][k], want[k], 1e-12) << k;
    EXPECT_EQ(lit.other, 0);
    EXPECT_GE(r.to_object ? lit.right : lit.left, 3);
    EXPECT_EQ(r.to_object ? lit.left : lit.right, 0);
    fx.release_gl_resources();
  }
  // A second labelled object, a child moved with its parent, beside the one above: a target each.
  lightning_fx::restart_shared_time();
  sg::primitive* parent = add_object("Cube Full", "", {0.0, 0.25, 0.0});
  sg::primitive* child = scene->add_primitive("Cube Full", parent);
  child->set_label(lightning_fx::scene_source_label);
  child->set_translation({0.0, 0.0, 0.0}, false);
  lightning_fx fx;
  set_up_straight(fx, 0.1);
  draw_frame(fx);
  ASSERT_EQ(fx.get_target_points().size(), 2u);
  EXPECT_NEAR(fx.get_target_points()[1][1], 0.25, 1e-12) << "the child's world place";
  fx.release_gl_resources();
}

TEST_F(lightning_scene_draw_test, bolts_flash_once_per_interval_shared_by_every_effect_and_need_sources) {
  lightning_fx first;
  lightning_fx second;
  set_up_straight(first, 0.1);
  set_up_straight(second, 0.1);
  EXPECT_GT(lit_sides(draw_frame(first)).left, 0);
  // Within the interval both show the cleared target, the second one too.
  clock.advance_ms(50);
  for (lightning_fx* fx : {&first, &second}) {
    const sides lit = lit_sides(draw_frame(*fx));
    EXPECT_EQ(lit.left + lit.right + lit.other, 0);
  }
  // After it: whichever draws first makes the new set; the other waits.
  clock.advance_ms(60);
  EXPECT_GT(lit_sides(draw_frame(second)).left, 0);
  EXPECT_EQ(lit_sides(draw_frame(first)).left, 0);
  // An interval of 0: bolts in every frame, even with the clock standing still.
  first.set_parameter_value(11, 0, true);
  for (int i = 0; i < 3; ++i) EXPECT_GT(lit_sides(draw_frame(first)).left, 0) << i;
  // No source points: the target is still found but nothing is drawn.
  first.set_source_points({});
  const sides none = lit_sides(draw_frame(first));
  EXPECT_EQ(first.get_target_points().size(), 1u);
  EXPECT_EQ(none.left + none.right + none.other, 0);
  // Without its input: only the clear.
  lightning_fx bare;
  bare.init();
  bare.set_source_points({{0.5, 0.5, 0.0}});
  const sides bare_lit = lit_sides(draw_frame(bare));
  EXPECT_EQ(bare_lit.left + bare_lit.right + bare_lit.other, 0);
  EXPECT_EQ(bare.get_root(), nullptr);
  first.release_gl_resources();
  second.release_gl_resources();
  bare.release_gl_resources();
}

TEST_F(lightning_scene_draw_test, a_volumetric_stack_draws_the_scene_bolts_and_a_plain_one_renders) {
  for (const bool volumetric : {true, false}) {
    SCOPED_TRACE(volumetric);
    lightning_fx::restart_shared_time();
    stack_fx stack;
    stack.volumetric = volumetric;
    stack.init();
    give(stack, image(4, 4, {1, 1, 1, 1}), 0);
    auto fx = std::make_shared<lightning_fx>();
    fx->init();
    fx->set_source_points({{0.25, 0.5, 0.0}});
    stack_fx::entry e;
    e.fx = fx;
    e.id = stack_fx::first_base_id;
    stack.entries.push_back(e);
    frame(stack, lt_side, lt_side);
    ASSERT_NE(fx->get_root(), nullptr);
    const lightning_fx::vector3 start = volumetric ? lightning_fx::vector3{0.25, 0.5, 0.0}
                                                   : lightning_fx::vector3{0.5, 0.5, 0.5};
    EXPECT_EQ(fx->get_root()->position, start);
    EXPECT_EQ(fx->get_target_points().size(), volumetric ? 1u : 0u);
    stack.release_gl_resources();
  }
}

}  // namespace
}  // namespace oxel::media::fx
