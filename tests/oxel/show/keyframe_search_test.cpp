// Finding keyframes by time and evaluating keyframed parameters.
#include <gtest/gtest.h>

#include <memory>

#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show {
namespace {

using oxel::show::page_helpers::frames;

class keyframe_search : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    clip = std::make_unique<layer_container>();
    clip->start = frames(30);
  }
  void TearDown() override {
    clip.reset();
    singleton<color_correction_interface>::destroy_instance();
    show_test::TearDown();
  }
  // A keyframe of `parameter` at `frame` frames after the clip start.
  container_keyframe* key(std::int64_t parameter, std::int64_t frame, double value, int interpolation = 0) {
    container_keyframe* k = clip->add_keyframe_at(clip->start + frames(frame), parameter);
    EXPECT_NE(k, nullptr);
    k->d_value = value;
    k->interpolation_type = interpolation;
    return k;
  }
  std::unique_ptr<layer_container> clip;
};

TEST_F(keyframe_search, values_between_keyframes_are_linear_or_eased) {
  // position x: default 0.5 (linear) at the start, 1.5 (linear) at +40, 0.5 (eased) at +80.
  clip->find_default_keyframe(0)->interpolation_type = 0;
  key(0, 40, 1.5);
  key(0, 80, 0.5, 1);
  struct row {
    std::int64_t frame;  // from the clip start
    double value;
  };
  // The segment from the linear keyframe to the eased one leaves along the
  // straight line and arrives flat: a Bezier curve with inner heights
  // 1.5 - 1/3 and 0.5.
  const row rows[] = {
      {0, 0.5},  {10, 0.75}, {20, 1.0},      {40, 1.5}, {50, 1.203125},
      {60, 0.875}, {70, 0.609375}, {80, 0.5}, {200, 0.5},
  };
  for (const row& r : rows) {
    double value = -99.0;
    ASSERT_TRUE(clip->get_keyframed_value(clip->start + frames(r.frame), 0, value)) << r.frame;
    EXPECT_NEAR(value, r.value, 1e-3) << "frame " << r.frame;
  }
  // Before the clip: the default keyframe is the next one.
  double before = -99.0;
  ASSERT_TRUE(clip->get_keyframed_value(frames(5), 0, before));
  EXPECT_EQ(before, 0.5);
  // Only a default keyframe: its value everywhere in the clip.
  double alpha = -99.0;
  ASSERT_TRUE(clip->get_keyframed_value(clip->start + frames(17), 5, alpha));
  EXPECT_EQ(alpha, 1.0);
  // No keyframe at all: false and the value untouched.
  double none = -99.0;
  EXPECT_FALSE(clip->get_keyframed_value(clip->start + frames(17), 15, none));
  EXPECT_EQ(none, -99.0);
}

// The value at every frame of and around a clip agrees with the keyframe
// searches it is defined by (keyframe at, else previous and next).
TEST_F(keyframe_search, values_agree_with_the_searches_at_every_frame) {
  clip->duration = frames(90);
  key(0, 30, 1.5);
  key(0, 60, 0.2, 1);
  key(0, 120, 0.9);  // past the clip's end
  for (std::int64_t f = 0; f <= 160; ++f) {
    const timing::time t = frames(f);
    double expected = -1.0;
    if (const container_keyframe* at = clip->find_keyframe_at(t, 0)) {
      expected = at->d_value;
    } else {
      const container_keyframe* p = clip->find_previous_keyframe(t, 0, false);
      const container_keyframe* n = clip->find_next_keyframe(t, 0, false);
      ASSERT_TRUE(p != nullptr || n != nullptr);
      if (p == nullptr || n == nullptr)
        expected = (p != nullptr ? p : n)->d_value;
      else
        expected = p->interpolation_type != 0 || n->interpolation_type != 0
                       ? interpolate_eased(*p, *n, t - clip->start)
                       : interpolate_linear(*p, *n, t - clip->start);
    }
    double value = -1.0;
    ASSERT_TRUE(clip->get_keyframed_value(t, 0, value));
    EXPECT_DOUBLE_EQ(value, expected) << "frame " << f;
  }
}

TEST_F(keyframe_search, previous_and_next_are_strictly_before_and_after) {
  container_keyframe* k40 = key(0, 40, 1.0);
  container_keyframe* k80 = key(0, 80, 2.0);
  container_keyframe* first = clip->find_default_keyframe(0);
  const timing::time at40 = clip->start + frames(40);

  EXPECT_EQ(clip->find_previous_keyframe(at40, 0, false), first);
  EXPECT_EQ(clip->find_next_keyframe(at40, 0, false), k80);
  EXPECT_EQ(clip->find_keyframe_at(at40, 0), k40);
  EXPECT_EQ(clip->find_previous_keyframe(at40 + frames(1), 0, false), k40);
  EXPECT_EQ(clip->find_next_keyframe(at40 - frames(1), 0, false), k40);
  EXPECT_EQ(clip->find_next_keyframe(clip->start + frames(81), 0, false), nullptr);
  // At or before the clip start there is no previous keyframe; before it
  // the next one is the default keyframe.
  EXPECT_EQ(clip->find_previous_keyframe(clip->start, 0, false), nullptr);
  EXPECT_EQ(clip->find_previous_keyframe(frames(2), 0, false), nullptr);
  EXPECT_EQ(clip->find_next_keyframe(frames(2), 0, false), first);
  // Nearest: ties go to the previous keyframe.
  EXPECT_EQ(clip->find_nearest_keyframe(clip->start + frames(60), 0), k40);
  EXPECT_EQ(clip->find_nearest_keyframe(clip->start + frames(61), 0), k80);
  EXPECT_EQ(clip->find_nearest_keyframe(at40, 0), k40);
}

TEST_F(keyframe_search, the_start_gives_the_default_keyframe_even_with_a_listed_one_there) {
  auto extra = std::make_unique<container_keyframe>();
  extra->parameter_name = 1;
  container_keyframe* listed = extra.get();
  clip->keyframe_lists[1].push_back(std::move(extra));
  EXPECT_EQ(clip->find_keyframe_at(clip->start, 1), clip->find_default_keyframe(1));
  EXPECT_NE(clip->find_keyframe_at(clip->start, 1), listed);
  // Outside a clip of known duration nothing is found.
  clip->duration = frames(100);
  EXPECT_EQ(clip->find_keyframe_at(clip->start + frames(101), 1), nullptr);
  EXPECT_EQ(clip->find_keyframe_at(frames(1), 1), nullptr);
}

TEST_F(keyframe_search, shown_only_searches_skip_hidden_curves) {
  key(0, 40, 1.0);
  const timing::time at = clip->start + frames(20);
  clip->set_keyframes_enabled(0, true);
  clip->find_parameter_state(0)->keyframes_visible = false;
  EXPECT_EQ(clip->find_previous_keyframe(at + frames(40), 0, true), clip->find_default_keyframe(0));
  EXPECT_EQ(clip->find_next_keyframe(at, 0, true), nullptr);
  clip->find_parameter_state(0)->keyframes_visible = true;
  EXPECT_NE(clip->find_next_keyframe(at, 0, true), nullptr);
  EXPECT_EQ(clip->get_enabled_keyframe_parameters(), std::vector<std::int64_t>{0});
}

TEST_F(keyframe_search, across_all_parameters_the_nearest_wins_and_ties_go_to_the_lower_id) {
  container_keyframe* p1 = key(1, 20, 0.0);
  key(5, 20, 0.0);
  container_keyframe* n2 = key(2, 30, 0.0);
  key(3, 30, 0.0);
  const timing::time at = clip->start + frames(25);
  EXPECT_EQ(clip->find_previous_keyframe(at, all_parameters_id, false), p1);
  EXPECT_EQ(clip->find_next_keyframe(at, all_parameters_id, false), n2);
  container_keyframe* closer = key(5, 22, 0.0);
  EXPECT_EQ(clip->find_previous_keyframe(at, all_parameters_id, false), closer);
  EXPECT_EQ(clip->find_keyframe_at(clip->start + frames(30), all_parameters_id), n2);
}

TEST_F(keyframe_search, asking_for_a_parameter_adds_its_empty_list) {
  EXPECT_EQ(clip->keyframe_lists.count(2), 0u);
  const auto keys = clip->get_keyframes(2);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys.front(), clip->find_default_keyframe(2));
  EXPECT_EQ(clip->keyframe_lists.count(2), 1u);
  EXPECT_EQ(clip->find_keyframe_at(clip->start + frames(3), 3), nullptr);
  EXPECT_EQ(clip->keyframe_lists.count(3), 1u);
  // The all-parameters walk now visits both: their default keyframes.
  EXPECT_EQ(clip->get_keyframes(all_parameters_id).size(), 2u);
}

TEST_F(keyframe_search, selected_keyframes_come_defaults_first_then_lists) {
  container_keyframe* listed = key(0, 40, 1.0);
  listed->selected = true;
  clip->find_default_keyframe(3)->selected = true;
  const auto selected = clip->get_selected_keyframes();
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(selected[0], clip->find_default_keyframe(3));
  EXPECT_EQ(selected[1], listed);
  EXPECT_EQ(clip->get_single_selected_keyframe(), nullptr);
  clip->find_default_keyframe(3)->selected = false;
  clip->current_parameter = 1;
  EXPECT_EQ(clip->get_single_selected_keyframe(), nullptr);
  clip->current_parameter = 0;
  EXPECT_EQ(clip->get_single_selected_keyframe(), listed);
}

TEST_F(keyframe_search, the_editor_draws_shown_animated_parameters_and_picks_the_nearest_point) {
  show_data data;
  layer* row = data.sequence_iface.get_current_sequence()->sub_sequences.front()->add_layer(false);
  auto selected = row->create_container(row->id, frames(30), clip_kind_fx_stack);
  selected->selected = true;
  keyframe_editor editor;
  editor.set_show_data(&data);
  EXPECT_TRUE(editor.build_curves().empty());  // nothing animated yet

  // position x (range -1.5 .. 2.5): linear default at 0.5, an eased key at 1.5.
  selected->set_keyframes_enabled(0, true);
  selected->find_default_keyframe(0)->interpolation_type = 0;
  container_keyframe* eased = selected->add_keyframe_at(selected->start + frames(40), 0);
  eased->d_value = 1.5;
  eased->interpolation_type = 1;
  eased->ease_in = {-4.0, 0.4};
  selected->set_keyframes_enabled(1, true);
  selected->find_parameter_state(1)->keyframes_visible = false;  // hidden: no curve
  auto curves = editor.build_curves();
  ASSERT_EQ(curves.size(), 1u);
  const auto& points = curves.at(0);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].x, 0.0);
  EXPECT_DOUBLE_EQ(points[0].y, 0.5);
  EXPECT_FALSE(points[0].has_handles);
  EXPECT_EQ(points[0].in_x, points[0].x);
  EXPECT_EQ(points[1].x, 40.0);
  EXPECT_DOUBLE_EQ(points[1].y, 0.75);
  EXPECT_TRUE(points[1].has_handles);
  EXPECT_EQ(points[1].in_raw_x, 36.0);
  EXPECT_DOUBLE_EQ(points[1].in_raw_y, 1.9);
  EXPECT_DOUBLE_EQ(points[1].in_y, 0.85);
  EXPECT_EQ(points[1].angle, 3.141592653589793);
  EXPECT_EQ(points[1].index, -1);
  editor.solo_parameter = 5;
  EXPECT_TRUE(editor.build_curves().empty());

  // Picking on pixel positions: a key at (100, 100) with its handle ends.
  keyframe_editor::curves placed;
  curve_point first;
  first.x = 10;
  first.y = 10;
  curve_point key;
  key.x = 100;
  key.y = 100;
  key.selected = true;
  key.has_handles = true;
  key.in_raw_x = 95;
  key.in_raw_y = 100;
  key.out_raw_x = 200;
  key.out_raw_y = 200;
  placed[0] = {first, key};
  curve_pick pick;
  ASSERT_TRUE(keyframe_editor::pick_curve_point(placed, 97, 100, pick));
  EXPECT_EQ(pick.key_index, 1);
  EXPECT_EQ(pick.part, 1);  // the incoming handle's end is nearer
  EXPECT_TRUE(pick.selected);
  ASSERT_TRUE(keyframe_editor::pick_curve_point(placed, 101, 101, pick));
  EXPECT_EQ(pick.part, 0);
  // The last key has no outgoing handle to pick; beyond 7 pixels nothing.
  EXPECT_FALSE(keyframe_editor::pick_curve_point(placed, 200, 200, pick));
  EXPECT_FALSE(keyframe_editor::pick_curve_point(placed, 110, 100, pick));
  // Equal distances: the earlier candidate stays.
  placed[3] = {key};
  ASSERT_TRUE(keyframe_editor::pick_curve_point(placed, 100, 100, pick));
  EXPECT_EQ(pick.parameter_id, 0);
}

}  // namespace
}  // namespace oxel::show

namespace oxel::show {
namespace {

// The graph of the keyframe editor shows the selected clip: its frames, the
// current parameter's displayed range, its curves; without a selected clip
// it keeps the sequence's span and draws no curve.
TEST_F(keyframe_search, the_graph_refresh_hands_the_selected_clip_and_its_curves_to_the_widget) {
  show_data data;
  sequence* s = data.sequence_iface.get_current_sequence();
  layer* row = s->sub_sequences.front()->add_layer(false);
  auto selected = row->create_container(row->id, frames(30), clip_kind_fx_stack);
  selected->duration = frames(50);
  selected->selected = true;
  selected->set_keyframes_enabled(0, true);
  selected->add_keyframe_at(selected->start + frames(40), 0)->d_value = 1.5;
  keyframe_editor editor;
  editor.set_show_data(&data);
  oglui::keyframe_editor_widget graph("graph", 7);

  editor.refresh_graph(graph, 0);
  EXPECT_EQ(graph.span, s->duration);
  EXPECT_EQ(graph.clip_start, 30);
  EXPECT_EQ(graph.clip_end, 80);
  const parameter_entry* state = selected->find_parameter_state(0);
  ASSERT_NE(state, nullptr);
  ASSERT_NE(state->value_min, state->value_max);
  EXPECT_DOUBLE_EQ(graph.value_min, (state->value_min + state->display_offset) * state->display_scale);
  EXPECT_DOUBLE_EQ(graph.value_max, (state->value_max + state->display_offset) * state->display_scale);
  EXPECT_EQ(graph.current_parameter, 0);
  ASSERT_EQ(graph.keyframes.size(), 1u);
  EXPECT_EQ(graph.keyframes.at(0).size(), 2u);
  EXPECT_EQ(graph.keyframes.at(0)[1].x, 40.0);

  // A clip without a duration runs over the sequence's duration; a parameter
  // without a range shows 0 to 1.
  selected->duration = frames(0);
  editor.refresh_graph(graph, 777);
  EXPECT_EQ(graph.clip_end, 30 + s->duration.to_frames());
  EXPECT_EQ(graph.value_min, 0.0);
  EXPECT_EQ(graph.value_max, 1.0);

  selected->selected = false;
  editor.refresh_graph(graph, 0);
  EXPECT_TRUE(graph.keyframes.empty());
  EXPECT_EQ(graph.span, s->duration);
}

}  // namespace
}  // namespace oxel::show
