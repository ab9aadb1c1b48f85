/*
 * Checks the clip model without any user interface: the parameter table, the default keyframes and
 * state a new clip gets, adding, clearing, interpolating and applying keyframes, copying, naming,
 * and the colour correction targets. Parameters are addressed by integer id throughout. A clip
 * holds one default keyframe per parameter it has, plus a list of timed keyframes per parameter,
 * and applying them at a show time writes the results into its plain values. Keyframe times are
 * stored relative to the clip's start, while the calls that add or apply them take show time. The
 * tests share the colour correction singleton, which the fixture destroys after each one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/log_level.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/clip_parameters.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/singleton.h"
#include "tests/oxel/show/show_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::show {
namespace {

class clip : public test_support::show_test {
 protected:
  void TearDown() override {
    // A new clip gets an entry for each parameter exposed on this singleton, so an instance left
    // alive would carry "gain" and "lift" into later tests and break their exact entry counts. It
    // goes before the base class tears down the rest.
    singleton<color_correction_interface>::destroy_instance();
    show_test::TearDown();
  }
  // The time type counts in millionths of a second, so seconds(10.01) is 10,010,000.
  static timing::time seconds(double s) { return timing::time(s * 1e6); }
};

// The ids come out in the map's iteration order, and callers compare them with an ascending list,
// so this relies on the map being ordered by key.
std::vector<std::int64_t> keys_of(const layer_container& c) {
  std::vector<std::int64_t> keys;
  for (const auto& [id, entry] : c.default_keyframes) keys.push_back(id);
  return keys;
}

TEST_F(clip, a_new_clip_has_the_thirty_common_parameters) {
  const layer_container c;
  // Ids 0 to 5 are 6, 121 to 143 are 23, and 145 makes 30. Id 144 is left out, as it belongs to
  // the lists of particular clip kinds.
  std::vector<std::int64_t> expected = {0, 1, 2, 3, 4, 5};
  for (std::int64_t id = 121; id <= 143; ++id) expected.push_back(id);
  expected.push_back(145);
  EXPECT_EQ(keys_of(c), expected);
  EXPECT_EQ(c.default_keyframes.count(15), 0u);  // "speed" belongs to the clip kinds
  const parameter_entry& x = c.default_keyframes.at(0);
  EXPECT_EQ(x.name, "position x");
  EXPECT_EQ(x.default_keyframe.d_value, 0.5);
  EXPECT_EQ(x.default_keyframe.parameter_name, 0);
  EXPECT_TRUE(x.default_keyframe.locked);
  EXPECT_TRUE(x.changed);
  EXPECT_FALSE(x.keyframes_enabled);
  EXPECT_TRUE(x.keyframes_visible);
  EXPECT_EQ(c.default_keyframes.at(141).value_default, 1.0);
}

TEST_F(clip, a_new_clip_adds_one_entry_per_exposed_color_correction_parameter) {
  auto* cc = singleton<color_correction_interface>::get_instance();
  // Parameters must be exposed before the clip is constructed, because the constructor is what
  // turns them into entries.
  cc->add_exposable_parameter(std::make_shared<auto_parameter_float>("gain", 0, 1.0f, 1.0f, 0.0f, 1.0f));
  cc->add_exposable_parameter(std::make_shared<auto_parameter_float>("lift", 7, 0.25f, 0.25f, 0.0f, 1.0f));
  const layer_container c;
  // The 30 common entries plus the two exposed here.
  EXPECT_EQ(c.default_keyframes.size(), 32u);
  // Exposed parameters are keyed by a fixed base plus their own id, which keeps them clear of the
  // table's ids: 10000000 + 7 = 10000007.
  const parameter_entry& lift = c.default_keyframes.at(color_correction_parameter_base + 7);
  EXPECT_EQ(lift.default_keyframe.d_value, 0.25);
  EXPECT_EQ(lift.default_keyframe.parameter_name, 10000007);
  // An exposed parameter has no row in the clip table, so its entry carries neither a name nor a
  // scale other than 1, even though the parameter itself is called "lift".
  EXPECT_EQ(lift.name, "");
  EXPECT_EQ(lift.display_scale, 1.0);
  EXPECT_TRUE(c.default_keyframes.count(color_correction_parameter_base));
}

TEST_F(clip, the_parameter_table_has_41_rows_with_their_display_scales) {
  EXPECT_EQ(get_clip_parameter_count(), 41);
  const clip_parameter* x = find_clip_parameter("position x");
  ASSERT_NE(x, nullptr);
  // The display scale here is 100: 0.5 is shown as 50, and an entered 25 is stored as 0.25.
  EXPECT_DOUBLE_EQ(x->to_display(0.5), 50.0);
  EXPECT_DOUBLE_EQ(x->from_display(25.0), 0.25);
  struct row_t {
    std::int64_t id;
    const char* name;
    double minimum, maximum, default_value;
  };
  const row_t rows[] = {{146, "RT splitting", 0, 1, 1}, {15, "speed", -5, 5, 1},
                        {18, "play mode", 0, 2, 0},     {124, "translate z", -20, 20, 0},
                        {143, "center y", -5, 5, 0}};
  for (const auto& r : rows) {
    const clip_parameter* p = find_clip_parameter(r.id);
    ASSERT_NE(p, nullptr) << r.id;
    EXPECT_EQ(p->name, r.name);
    EXPECT_EQ(p->minimum, r.minimum) << r.name;
    EXPECT_EQ(p->maximum, r.maximum) << r.name;
    EXPECT_EQ(p->default_value, r.default_value) << r.name;
  }
  // The ids have gaps, so a lookup has to match the id and not use it as an index; a miss gives
  // null.
  EXPECT_EQ(find_clip_parameter(19), nullptr);
  EXPECT_EQ(find_clip_parameter("no such"), nullptr);
}

TEST_F(clip, keyframes_on_the_same_frame_with_equal_values_compare_equal) {
  container_keyframe a;
  a.parameter_name = 5;
  a.d_value = 0.7;
  a.time = seconds(10.00);
  container_keyframe b = a;
  b.time = seconds(10.01);  // frame 300 at 30 fps, like 10.00
  b.selected = true;
  EXPECT_EQ(a, b);
  b.time = seconds(10.04);  // frame 301
  EXPECT_NE(a, b);
  // Each difference is put back before the next is made, so every comparison fails for one reason
  // alone.
  b.time = a.time;
  b.d_value = 0.8;
  EXPECT_NE(a, b);
  b.d_value = a.d_value;
  b.parameter_name = 4;
  EXPECT_NE(a, b);
}

TEST_F(clip, a_new_clip_state_has_its_defaults) {
  const layer_container c;
  const container_state& s = c.state;
  EXPECT_EQ(s.fe, ".mov");
  EXPECT_EQ(s.pname, "All Playback Media");
  EXPECT_EQ(s.cc_v2, (clip_color{0.3, 0.3, 0.3, 1.0}));
  EXPECT_EQ(s.comst.w, 1280);
  EXPECT_EQ(s.comst.h, 720);
  EXPECT_EQ(s.apst.map_it, (std::map<int, int>{{-1, 1}}));
  EXPECT_EQ(s.fs1, -1);
  EXPECT_EQ(s.fxs, nullptr);
  // A new clip already owns a colour correction, whereas its fxs pointer starts null.
  EXPECT_NE(s.ccs, nullptr);
  EXPECT_EQ(s.sss.s_se.get_record_types(), 8);
  EXPECT_EQ(c.current_parameter, all_parameters_id);
  EXPECT_EQ(c.composer_.width, 1920);
  EXPECT_TRUE(c.values.snap_to_source && c.values.frame_accurate && c.values.rt_splitting &&
              c.values.downscale_hq && c.values.resize);
  EXPECT_FALSE(c.values.play_mov || c.values.free_run || c.values.frame_blending);
  EXPECT_EQ(c.values.value_17, 1.0);
}

TEST_F(clip, kind_names) {
  // Kind 14 is inside the table but has an empty name, so its text looks just like the fallback
  // for an unknown kind.
  EXPECT_EQ(get_clip_kind_name(14), "");
  for (const int kind : {2, 4, 7, 8, 10, 11, 17}) EXPECT_EQ(get_clip_kind_name(kind), "Not Supported") << kind;
  EXPECT_EQ(get_clip_kind_name(20), "Composition");
  // Outside the table: one shared empty name, never an entry of the table.
  for (const int kind : {22, -1, 1000, -1000}) {
    // Text alone cannot tell the fallback from entry 14, so the addresses are compared too. The
    // function returns a reference, and out-of-range kinds, negative ones included, must share a
    // single object outside the table.
    EXPECT_EQ(get_clip_kind_name(kind), "") << kind;
    EXPECT_EQ(&get_clip_kind_name(kind), &get_clip_kind_name(22)) << kind;
    EXPECT_NE(&get_clip_kind_name(kind), &clip_kind_names[14]) << kind;
  }
  for (int kind = 0; kind < clip_kind_count; ++kind)
    EXPECT_EQ(&get_clip_kind_name(kind), &clip_kind_names[static_cast<std::size_t>(kind)]) << kind;
}

TEST_F(clip, adding_a_keyframe_interpolates_between_its_neighbours) {
  layer_container c;
  c.start = seconds(10);
  // A keyframe can be added only for a parameter that has a default entry, and a new clip has none
  // for 15.
  EXPECT_EQ(c.add_keyframe_at(seconds(12), 15), nullptr);  // no entry for "speed"
  EXPECT_EQ(c.add_keyframe_at(seconds(10), 5), c.find_default_keyframe(5));  // at the start: the default one
  // A time before the clip's start has no place in the clip, so nothing is added.
  EXPECT_EQ(c.add_keyframe_at(seconds(9), 5), nullptr);

  container_keyframe* first = c.add_keyframe_at(seconds(11), 5);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->d_value, 1.0);  // the default "alpha"
  // Stored relative to the start: 11 s in the show less a start of 10 s.
  EXPECT_EQ(first->time, seconds(1));
  // The returned pointer refers to the stored keyframe, so writing through it edits the clip. It
  // stays usable after later insertions because the list holds owning pointers and not the
  // keyframes themselves.
  first->d_value = 0.0;
  first->interpolation_type = 0;
  container_keyframe* last = c.add_keyframe_at(seconds(13), 5);
  EXPECT_EQ(last->d_value, 0.0);  // after the last keyframe: its value
  last->d_value = 1.0;
  last->interpolation_type = 0;
  container_keyframe* middle = c.add_keyframe_at(seconds(12), 5);
  // 12 s lies halfway between 11 s (0.0) and 13 s (1.0), so the new keyframe starts at 0.5 and
  // adding it does not bend the existing curve.
  EXPECT_NEAR(middle->d_value, 0.5, 1e-9);
  // The same time gives the keyframe already there.
  EXPECT_EQ(c.add_keyframe_at(seconds(12), 5), middle);
  const auto& list = c.keyframe_lists.at(5);
  // Three entries: neither the request at the start nor the repeated one at 12 s added any. They
  // are ordered by time, although the middle one was added last.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].get(), first);
  EXPECT_EQ(list[1].get(), middle);
  EXPECT_EQ(list[2].get(), last);
}

TEST_F(clip, linear_interpolation_counts_frames) {
  container_keyframe p;
  p.time = seconds(1);  // frame 30
  p.d_value = 2.0;
  container_keyframe n = p;
  n.time = seconds(2);  // frame 60
  n.d_value = 5.0;
  // 1.5 s is frame 45, which is (45 - 30) / (60 - 30) = 0.5 of the way, so 2 + 0.5 * 3 = 3.5.
  EXPECT_NEAR(interpolate_linear(p, n, seconds(1.5)), 3.5, 1e-9);
  EXPECT_NEAR(interpolate_linear(p, n, seconds(1)), 2.0, 1e-9);
  EXPECT_NEAR(interpolate_linear(p, n, seconds(2)), 5.0, 1e-9);
  // With the same keyframe on both sides the span is zero frames, and the result must be its
  // value, not a division of zero by zero.
  EXPECT_EQ(interpolate_linear(p, p, seconds(1.5)), 2.0);
  // The eased curve with flat handles keeps the ends and the midpoint.
  EXPECT_NEAR(interpolate_eased(p, n, seconds(1)), 2.0, 1e-6);
  EXPECT_NEAR(interpolate_eased(p, n, seconds(2)), 5.0, 1e-6);
  EXPECT_NEAR(interpolate_eased(p, n, seconds(1.5)), 3.5, 1e-6);
  // At frame 33 the line has reached 2 + 0.1 * 3 = 2.3. The eased curve leaves its first keyframe
  // more slowly, so it must still be below that.
  EXPECT_LT(interpolate_eased(p, n, seconds(1.1)), interpolate_linear(p, n, seconds(1.1)));
}

TEST_F(clip, clearing_keyframes_of_one_parameter_or_of_all) {
  layer_container c;
  c.add_keyframe_at(seconds(1), 0);
  c.add_keyframe_at(seconds(1), 1);
  c.add_keyframe_at(seconds(1), 2);
  c.clear_keyframes(1);
  EXPECT_TRUE(c.keyframe_lists.at(1).empty());  // the list stays, empty
  EXPECT_EQ(c.keyframe_lists.size(), 3u);
  // The id for all parameters empties the map of lists itself, unlike clearing one parameter. The
  // default keyframes survive both.
  c.clear_keyframes(all_parameters_id);
  EXPECT_TRUE(c.keyframe_lists.empty());
  EXPECT_EQ(c.default_keyframes.size(), 30u);
}

TEST_F(clip, a_second_default_keyframe_for_a_parameter_is_refused) {
  layer_container c;
  // The capture has to exist before the refused call, or the message would not be counted.
  const test::log_capture log;
  {
    // The refusal is reported through an assertion.
    const oxel::test::expect_assertions expected_assertions;
    EXPECT_EQ(c.add_default_keyframe(0, parameter_entry::without_row(0, 9.0)), nullptr);
  }
  EXPECT_EQ(log.count(ERROR, "default_ck == 0"), 1);
  // The refused entry carried 9.0; the original default must be left as it was.
  EXPECT_EQ(c.default_keyframes.at(0).default_keyframe.d_value, 0.5);
  parameter_entry* added = c.add_default_keyframe(500, parameter_entry::without_row(500, 3.0));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->default_keyframe.d_value, 3.0);
}

TEST_F(clip, a_copy_owns_its_keyframes_and_is_marked_changed) {
  layer_container c;
  c.add_keyframe_at(seconds(1), 0)->d_value = 0.9;
  layer_container copy(c);
  EXPECT_TRUE(copy.changed);
  ASSERT_EQ(copy.keyframe_lists.at(0).size(), 1u);
  // Different objects with equal contents: a copy that shared the pointers would let an edit in
  // one clip change the other.
  EXPECT_NE(copy.keyframe_lists.at(0).front().get(), c.keyframe_lists.at(0).front().get());
  EXPECT_EQ(*copy.keyframe_lists.at(0).front(), *c.keyframe_lists.at(0).front());
  EXPECT_NE(copy.state.ccs, c.state.ccs);
  // The copy's correction is one of the colour correction's live ones.
  const auto live = singleton<color_correction_interface>::get_instance()->get_live_corrections();
  EXPECT_NE(std::find(live.begin(), live.end(), copy.state.ccs), live.end());
}

}  // namespace
}  // namespace oxel::show

namespace oxel::show {
namespace {

TEST_F(clip, parameter_values_follow_the_keyframes_at_the_frame_time) {
  layer_container c;
  c.start = seconds(10);
  // "position x" interpolates; "blend mode" steps; "resize" switches at 0.5.
  // The default keyframes hold the first keyframes' values.
  c.default_keyframes[8] = parameter_entry::from_row(*find_clip_parameter(8));
  c.set_keyframes_enabled(all_parameters_id, true);
  c.set_default_value(0, 0.0);
  c.find_default_keyframe(0)->interpolation_type = 0;
  c.set_default_value(4, 3.0);
  // Below the 0.5 threshold, so resize turns off. A new clip starts with it on, which makes the
  // false in the table a sign that the value was applied.
  c.set_default_value(141, 0.4);
  c.set_default_value(8, 1.0);
  c.add_keyframe_at(seconds(11), 0)->d_value = 0.0;
  c.keyframe_lists.at(0).front()->interpolation_type = 0;
  c.add_keyframe_at(seconds(13), 0)->d_value = 1.0;
  // The keyframe just added is the latest in time, so it is the last in the list.
  c.keyframe_lists.at(0).back()->interpolation_type = 0;
  c.add_keyframe_at(seconds(12), 4)->d_value = 3.0;
  c.add_keyframe_at(seconds(14), 4)->d_value = 6.0;
  c.add_keyframe_at(seconds(12), 141)->d_value = 0.4;
  c.add_keyframe_at(seconds(12), 8)->d_value = 1.0;
  struct case_t {
    double at;
    double position_x;
    int blend_mode;
    bool resize;
    bool play_mov;
  };
  // Position x runs from 0 at 11 s to 1 at 13 s, giving 0.5 at 12 s and holding 1 afterwards.
  // Blend mode holds 3 until the keyframe at 14 s is reached; interpolating would give 5.25 at
  // 13.5 s.
  const case_t cases[] = {
      {10.5, 0.0, 3, false, true},  // before every keyframe: the first one
      {12.0, 0.5, 3, false, true},
      {13.5, 1.0, 3, false, true},
      {14.0, 1.0, 6, false, true},
  };
  for (const auto& k : cases) {
    c.apply_keyframed_values(seconds(k.at));
    EXPECT_NEAR(c.values.position_x, k.position_x, 1e-9) << k.at;
    EXPECT_EQ(c.values.blend_mode, k.blend_mode) << k.at;
    EXPECT_EQ(c.values.resize, k.resize) << k.at;
    EXPECT_EQ(c.values.play_mov, k.play_mov) << k.at;
  }
  EXPECT_EQ(c.values.alpha, 1.0);  // no keyframes: the default
}

TEST_F(clip, one_parameter_at_a_time_touches_only_that_parameter) {
  layer_container c;
  c.start = seconds(10);
  c.set_keyframes_enabled(all_parameters_id, true);
  c.add_keyframe_at(seconds(11), 0)->d_value = 0.0;
  c.keyframe_lists.at(0).front()->interpolation_type = 0;
  c.add_keyframe_at(seconds(13), 0)->d_value = 1.0;
  c.keyframe_lists.at(0).back()->interpolation_type = 0;
  c.add_keyframe_at(seconds(12), 4)->d_value = 3.0;
  c.default_keyframes.erase(5);  // "alpha" gone: asking for it changes nothing
  // Differs from alpha's default of 1.0, so any write to it during the cases below would show.
  c.values.alpha = 0.25;
  struct case_t {
    std::int64_t parameter;
    double at;
    double position_x;
    int blend_mode;
  };
  // The rows run in order on one clip, and each expects what the earlier ones left behind. Blend
  // mode is still its initial 1 in the first row and stays at 3 once the second has applied it.
  const case_t cases[] = {
      {0, 12.0, 0.5, 1},   // only position x moves
      {4, 12.0, 0.5, 3},   // then only the blend mode
      {0, 13.0, 1.0, 3},   // a later time
      {5, 13.0, 1.0, 3},   // no default keyframe: nothing
      {77777, 11.0, 1.0, 3},  // unknown parameter: nothing
  };
  for (const auto& k : cases) {
    c.apply_keyframed_value(k.parameter, seconds(k.at));
    EXPECT_NEAR(c.values.position_x, k.position_x, 1e-9) << k.parameter << " " << k.at;
    EXPECT_EQ(c.values.blend_mode, k.blend_mode) << k.parameter << " " << k.at;
    EXPECT_EQ(c.values.alpha, 0.25) << k.parameter;
  }
  // The whole-clip update gives the same value as the single one.
  layer_container whole = c;
  // 12.5 s is not among the cases, so position x, left at 1.0 by them, has to be computed anew on
  // both clips.
  whole.apply_keyframed_values(seconds(12.5));
  c.apply_keyframed_value(0, seconds(12.5));
  EXPECT_NEAR(c.values.position_x, whole.values.position_x, 1e-9);
}

TEST_F(clip, a_change_of_play_mov_marks_the_clip_changed) {
  layer_container c;
  c.default_keyframes[8] = parameter_entry::from_row(*find_clip_parameter(8));
  // The value is already false, so applying it is no change and the clip stays unmarked.
  c.apply_keyframed_values(seconds(1));
  EXPECT_FALSE(c.changed);
  // No keyframes were added, so the default keyframe supplies the value; 1.0 turns play_mov on,
  // and that transition sets the mark.
  c.default_keyframes[8].default_keyframe.d_value = 1.0;
  c.apply_keyframed_values(seconds(1));
  EXPECT_TRUE(c.values.play_mov);
  EXPECT_TRUE(c.changed);
}

}  // namespace
}  // namespace oxel::show

namespace oxel::show {
namespace {

TEST_F(clip, set_target_keeps_ids_and_label_and_takes_the_record_for_the_current_target) {
  auto* cc = singleton<color_correction_interface>::get_instance();
  const auto record = cc->make_clip_correction();
  // Read before either call, so the later comparison shows that the two together raised it, not
  // which one did.
  const auto revision = cc->get_panel_revision();
  cc->set_target(3, record, {4, 5}, "clips");
  EXPECT_EQ(cc->get_target_ids(3), (std::vector<int>{4, 5}));
  EXPECT_EQ(cc->get_target_name(3), "clips");
  EXPECT_EQ(cc->get_current_correction(), nullptr);  // target 3 is not current
  cc->set_target(cc->get_current_target(), record, {6}, "screen");
  EXPECT_EQ(cc->get_current_correction(), record);
  EXPECT_GT(cc->get_panel_revision(), revision);
  // Target 0 was given no ids. This also relies on the current target not being 0, since the call
  // above handed that one {6}.
  EXPECT_TRUE(cc->get_target_ids(0).empty());
}

TEST_F(clip, parameters_are_found_by_exact_name_and_by_id) {
  ASSERT_NE(find_clip_parameter_by_name("speed"), nullptr);
  EXPECT_EQ(find_clip_parameter_by_name("speed")->id, 15);
  // Names match exactly: case counts and trailing spaces are not trimmed.
  EXPECT_EQ(find_clip_parameter_by_name("Speed"), nullptr);
  EXPECT_EQ(find_clip_parameter_by_name("speed "), nullptr);
  ASSERT_NE(find_clip_parameter_by_id(146), nullptr);
  EXPECT_EQ(find_clip_parameter_by_id(146)->name, "RT splitting");
  // The id for all parameters is a wildcard for clip calls and has no row of its own.
  EXPECT_EQ(find_clip_parameter_by_id(all_parameters_id), nullptr);
}

TEST_F(clip, each_kind_keeps_its_own_parameter_list) {
  struct row {
    int kind;
    std::vector<std::int64_t> ids;
  };
  const row rows[] = {
      {clip_kind_media, {8, 9, 10, 11, 146, 14, 15, 18}}, {clip_kind_fx_stack, {7, 144, 9}},
      {clip_kind_volumetric_fx, {7, 144, 9}},             {clip_kind_fx_graph, {7, 144, 9}},
      {clip_kind_virtual_projector, {144}},               {clip_kind_composition, {9, 15, 18}},
      {clip_kind_cue, {}},
  };
  // The order is part of the expectation: 146 sits between 11 and 14 for media. A cue has no
  // parameters of its own and gives an empty list.
  for (const row& r : rows) EXPECT_EQ(get_kind_clip_parameter_ids(r.kind), r.ids) << r.kind;
  const std::vector<int> offered = {0, 1, 3, 19, 15, 9, 5, 12, 13, 20, 21};
  EXPECT_EQ(get_selectable_clip_kinds(), offered);
  // Equal addresses mean that the calls return one shared list, not a fresh copy.
  EXPECT_EQ(&get_selectable_clip_kinds(), &get_selectable_clip_kinds());
}

TEST_F(clip, a_clip_is_named_by_its_name_its_media_or_its_kind) {
  layer_container c;
  // The sources are set from the weakest to the strongest: the kind's name is the last resort, the
  // media name mn2 beats it, and the clip's own name beats both.
  c.state.mm = clip_kind_composition;
  EXPECT_EQ(c.get_name(), "Composition");
  c.state.mn2 = "intro.mov";
  EXPECT_EQ(c.get_name(), "intro.mov");
  c.name = "Opening";
  EXPECT_EQ(c.get_name(), "Opening");
  layer_container media;
  media.state.mm = clip_kind_media;
  EXPECT_EQ(media.get_name(), "Media");
  layer_container master;
  master.state.mm = clip_kind_master;
  // The master kind has no name to fall back on, so the result is empty, as it is for kinds
  // outside the table.
  EXPECT_EQ(master.get_name(), "");
  layer_container odd;
  odd.state.mm = 22;
  EXPECT_EQ(odd.get_name(), "");
  odd.state.mm = -1;
  EXPECT_EQ(odd.get_name(), "");
}

TEST_F(clip, selection_items_name_the_ids_that_are_set) {
  // The first three ids are written even when they are -1, while the last three are dropped at -1.
  // The key id is the last argument but is written ahead of the parameter id.
  EXPECT_EQ(layer_interface::encode_selection_item(3, 7, 12, -1, 15, -1), "</sid> 3 </ssid> 7 </cid> 12 </paramid> 15");
  EXPECT_EQ(layer_interface::encode_selection_item(-1, -1, -1, -1, -1, -1), "</sid> -1 </ssid> -1 </cid> -1 ");
  // 5000000000 does not fit in 32 bits, so the key id must stay 64 bits wide all the way into the
  // text.
  EXPECT_EQ(layer_interface::encode_selection_item(1, 2, 3, 4, 20000000, 5000000000LL),
            "</sid> 1 </ssid> 2 </cid> 3 </modid> 4 </keyid> 5000000000 </paramid> 20000000");
}

}  // namespace
}  // namespace oxel::show
