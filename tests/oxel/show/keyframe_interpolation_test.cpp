#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/graph_base_module/graph_source_modules.h"
#include "oxel/log_level.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/clip_text.h"
#include "oxel/show/layer_container.h"
#include "oxel/singleton.h"
#include "oxel/timing/frame_rate.h"
#include "tests/oxel/show/show_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/graph_module_types.h"
#include "tests/support/graph_test_module.h"
#include "tests/support/log_capture.h"

namespace oxel::show {
namespace {

// Keyframe checks run at 25 fps, where a frame is 40 ms and hundredths of a
// frame are whole microseconds.
class keyframes : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    timing::set_frame_rate_milli(25000);
  }
  void TearDown() override {
    singleton<color_correction_interface>::destroy_instance();
    singleton<graph::graph_manager>::destroy_instance();
    show_test::TearDown();
  }
  // The time of `frames` frames (fractions allowed) at 25 fps.
  static timing::time at_frames(double frames) { return timing::time(frames * 40000.0); }
  static container_keyframe key(double frame, double value, int type) {
    container_keyframe k;
    k.parameter_name = 0;
    k.time = at_frames(frame);
    k.d_value = value;
    k.interpolation_type = type;
    return k;
  }
  // The value of the cubic Bezier with inner heights y1, y2 at u.
  static double bezier(double y0, double y1, double y2, double y3, double u) {
    const double v = 1.0 - u;
    return v * v * v * y0 + 3 * v * v * u * y1 + 3 * v * u * u * y2 + u * u * u * y3;
  }
};

TEST_F(keyframes, interpolations_follow_their_handles) {
  const double y0 = 2.0;
  const double y1 = 8.0;
  container_keyframe smooth0 = key(0, y0, 1);
  container_keyframe smooth1 = key(10, y1, 1);
  container_keyframe linear0 = key(0, y0, 0);
  container_keyframe linear1 = key(10, y1, 0);
  container_keyframe backwards_handle = smooth0;
  backwards_handle.ease_out = {-2.0, 5.0};
  container_keyframe same_frame = key(0.4, 9.0, 1);
  const struct {
    const char* name;
    const container_keyframe& k0;
    const container_keyframe& k1;
    bool eased;
    double frames;
    double expected;
  } cases[] = {
      // Default handles: an ease-in-out curve.
      {"smooth at 1", smooth0, smooth1, true, 1, y0 + 6 * (3 * 0.01 - 2 * 0.001)},
      {"smooth at 3", smooth0, smooth1, true, 3, y0 + 6 * (3 * 0.09 - 2 * 0.027)},
      {"smooth at 5", smooth0, smooth1, true, 5, 5.0},
      {"smooth at 8", smooth0, smooth1, true, 8, y0 + 6 * (3 * 0.64 - 2 * 0.512)},
      // Hundredths of a frame between frames.
      {"linear at 5.5", linear0, linear1, false, 5.5, y0 + 0.55 * 6},
      {"linear at 10", linear0, linear1, false, 10, y1},
      {"linear pair through the eased path", linear0, linear1, true, 5.5, y0 + 0.55 * 6},
      // A linear keyframe beside a smooth one leaves on the straight line
      // and arrives flat.
      {"linear then smooth at 2", linear0, smooth1, true, 2, bezier(y0, y0 + 2, y1, y1, 0.2)},
      {"linear then smooth at 9", linear0, smooth1, true, 9, bezier(y0, y0 + 2, y1, y1, 0.9)},
      // An out handle pointing back counts as the straight slope.
      {"backward out handle at 4", backwards_handle, smooth1, true, 4, bezier(y0, y0 + 2, y1, y1, 0.4)},
      // Two keyframes on one frame: the earlier keyframe's value.
      {"same frame eased", smooth0, same_frame, true, 0.5, y0},
      {"same frame linear", linear0, same_frame, false, 0.5, y0},
  };
  for (const auto& c : cases) {
    const double got = c.eased ? interpolate_eased(c.k0, c.k1, at_frames(c.frames))
                               : interpolate_linear(c.k0, c.k1, at_frames(c.frames));
    EXPECT_NEAR(got, c.expected, 1e-12) << c.name;
  }
}

TEST_F(keyframes, a_keyframe_added_in_an_eased_segment_keeps_the_curve) {
  layer_container c;
  c.start = at_frames(50);
  c.set_keyframes_enabled(0, true);
  c.set_default_value(0, 0.0);
  container_keyframe* end = c.add_keyframe_at(at_frames(80), 0);
  ASSERT_NE(end, nullptr);
  end->d_value = 9.0;
  double before = 0.0;
  ASSERT_TRUE(c.get_keyframed_value(at_frames(58), 0, before));
  container_keyframe* middle = c.add_keyframe_at(at_frames(58), 0);
  ASSERT_NE(middle, nullptr);
  EXPECT_NEAR(middle->d_value, before, 1e-12);
  EXPECT_GT(before, 0.0);
  EXPECT_LT(before, 9.0 * 8 / 30);  // eased: below the straight line
  // Collinear handles of equal length, each at least a frame long.
  EXPECT_EQ(middle->ease_in.first, -middle->ease_out.first);
  EXPECT_EQ(middle->ease_in.second, -middle->ease_out.second);
  EXPECT_LE(middle->ease_in.first, -1.0);
  EXPECT_GE(middle->ease_out.first, 1.0);
  // The curve still passes through the value there.
  double after = 0.0;
  ASSERT_TRUE(c.get_keyframed_value(at_frames(58), 0, after));
  EXPECT_NEAR(after, before, 1e-12);
  ASSERT_EQ(c.keyframe_lists.at(0).size(), 2u);
  EXPECT_EQ(c.keyframe_lists.at(0)[0].get(), middle);  // kept in time order

  // At the exact start the default keyframe; elsewhere in the start frame,
  // or before the clip, nothing.
  EXPECT_EQ(c.add_keyframe_at(at_frames(50), 0), c.find_default_keyframe(0));
  EXPECT_EQ(c.add_keyframe_at(at_frames(50.5), 0), nullptr);
  EXPECT_EQ(c.add_keyframe_at(at_frames(49), 0), nullptr);
  EXPECT_EQ(c.add_keyframe_at(at_frames(60), 77777), nullptr);  // no default keyframe
  // A time within a keyframe's frame is a keyframe of its own.
  container_keyframe* near_middle = c.add_keyframe_at(at_frames(58.5), 0);
  EXPECT_NE(near_middle, middle);
}

// The clip's update keeps the curve piece of the frame before; whatever order
// the frames come in and whatever is edited in between, each value is the one
// the keyframes give at that time (get_keyframed_value, which keeps nothing),
// to the bit.
TEST_F(keyframes, the_update_gives_the_curve_value_in_any_order_and_after_any_edit) {
  layer_container c;
  c.start = at_frames(5);
  c.set_keyframes_enabled(0, true);  // eased, handles of their own
  c.set_keyframes_enabled(1, true);  // linear
  c.set_default_value(0, 0.5);
  c.set_default_value(1, -1.0);
  c.find_default_keyframe(1)->interpolation_type = 0;
  const double key_frames[] = {10, 20, 35, 50};
  for (std::size_t i = 0; i < std::size(key_frames); ++i) {
    container_keyframe* eased = c.add_keyframe_at(at_frames(5 + key_frames[i]), 0);
    ASSERT_NE(eased, nullptr);
    eased->d_value = 3.0 * static_cast<double>(i % 2) - 1.25 * static_cast<double>(i);
    eased->ease_in = {-2.0 - static_cast<double>(i), 0.75};
    eased->ease_out = {3.0, -0.5 * static_cast<double>(i)};
    container_keyframe* straight = c.add_keyframe_at(at_frames(5 + key_frames[i]), 1);
    ASSERT_NE(straight, nullptr);
    straight->d_value = static_cast<double>(i * i) * 0.3;
    straight->interpolation_type = 0;
  }
  // Applies the clip at `frames` after its start and compares both targets.
  const auto check = [&](double frames, const std::string& when) {
    const timing::time t = at_frames(5 + frames);
    c.apply_keyframed_values(t);
    double eased = 0.0;
    double straight = 0.0;
    EXPECT_TRUE(c.get_keyframed_value(t, 0, eased));
    EXPECT_TRUE(c.get_keyframed_value(t, 1, straight));
    EXPECT_EQ(c.values.position_x, eased) << when << " at " << frames;
    EXPECT_EQ(c.values.position_y, straight) << when << " at " << frames;
  };
  for (double f = 0.0; f <= 60.0; f += 0.25) check(f, "forward");
  for (double f = 60.0; f >= 0.0; f -= 0.25) check(f, "backward");
  for (const double f : {44.0, 11.5, 49.75, 0.5, 36.0, 20.0, 19.75, 35.25, 2.0, 58.0, 27.5})
    check(f, "jumping");

  container_keyframe* k20 = c.find_keyframe_at(at_frames(25), 0);
  container_keyframe* k35 = c.find_keyframe_at(at_frames(40), 0);
  ASSERT_NE(k20, nullptr);
  ASSERT_NE(k35, nullptr);
  // Each edit changes the eased curve at frame 27.5 (in the piece from 20
  // to 35, kept from the frame before).
  const struct {
    const char* name;
    std::function<void()> edit;
  } edits[] = {
      {"value of the earlier keyframe", [&] { k20->d_value += 0.5; }},
      {"value of the later keyframe", [&] { k35->d_value -= 0.25; }},
      {"out handle of the earlier keyframe", [&] { k20->ease_out = {4.0, 1.5}; }},
      {"in handle of the later keyframe", [&] { k35->ease_in = {-3.0, -2.0}; }},
      {"earlier keyframe made linear", [&] { k20->interpolation_type = 0; }},
      {"later keyframe moved", [&] { k35->time = at_frames(32); }},
      {"keyframe added inside the piece",
       [&] {
         container_keyframe* added = c.add_keyframe_at(at_frames(5 + 26), 0);
         ASSERT_NE(added, nullptr);
         added->d_value = 7.0;
       }},
      {"that keyframe deleted",
       [&] {
         c.find_keyframe_at(at_frames(5 + 26), 0)->selected = true;
         c.delete_selected_keyframes();
       }},
      {"later keyframe replaced by a new one",
       [&] {
         auto& list = c.keyframe_lists.at(0);
         const auto old = std::find_if(list.begin(), list.end(), [&](const auto& k) { return k.get() == k35; });
         ASSERT_NE(old, list.end());
         auto replacement = std::make_unique<container_keyframe>(**old);
         replacement->d_value = 4.5;
         *old = std::move(replacement);
         k35 = old->get();
       }},
      {"other frame rate", [&] { timing::set_frame_rate_milli(30000); }},
  };
  for (const auto& e : edits) {
    check(27.5, std::string("before ") + e.name);
    const double before = c.values.position_x;
    e.edit();
    check(27.5, std::string("after ") + e.name);
    EXPECT_NE(c.values.position_x, before) << e.name;
  }
  // The piece from the clip's start: its default keyframe edited.
  check(4.0, "first piece");
  const double before = c.values.position_x;
  c.set_default_value(0, 2.0);
  check(4.0, "default keyframe edited");
  EXPECT_NE(c.values.position_x, before);
}

// A frame exactly on a keyframe, reached from the piece that ends there or the
// one that starts there, takes that keyframe's value as it stands, whatever
// was edited since the piece was kept: the keyframe's value, a keyframe put
// before it on the same frame, the keyframe moved off the frame or deleted.
TEST_F(keyframes, the_update_on_a_keyframe_gives_its_value_after_any_edit) {
  const struct {
    const char* name;
    std::function<void(layer_container&, container_keyframe*)> edit;
  } edits[] = {
      {"nothing", [](layer_container&, container_keyframe*) {}},
      {"its value", [](layer_container&, container_keyframe* k) { k->d_value = -3.5; }},
      {"moved a frame later", [](layer_container&, container_keyframe* k) { k->time = at_frames(5 + 21); }},
      {"another keyframe on its frame before it",
       [](layer_container& c, container_keyframe*) {
         auto& list = c.keyframe_lists.at(0);
         auto twin = std::make_unique<container_keyframe>(*list[1]);
         twin->d_value = 9.0;
         list.insert(list.begin() + 1, std::move(twin));
       }},
      {"deleted",
       [](layer_container& c, container_keyframe* k) {
         k->selected = true;
         c.delete_selected_keyframes();
       }},
  };
  const std::vector<double> approaches[] = {{15.0, 19.5}, {30.0, 25.0}};
  for (const auto& e : edits) {
    for (const std::vector<double>& approach : approaches) {
      SCOPED_TRACE(std::string(e.name) + (approach[0] < 20.0 ? ", from before" : ", from after"));
      layer_container c;
      c.start = at_frames(5);
      c.set_keyframes_enabled(0, true);
      c.set_default_value(0, 0.5);
      for (const double frames : {10.0, 20.0, 35.0}) {
        container_keyframe* k = c.add_keyframe_at(at_frames(5 + frames), 0);
        ASSERT_NE(k, nullptr);
        k->d_value = frames / 10.0;
      }
      container_keyframe* k20 = c.find_keyframe_at(at_frames(25), 0);
      ASSERT_NE(k20, nullptr);
      // The piece from 10 to 20, or from 20 to 35, is kept by the frames before.
      for (const double frames : approach) c.apply_keyframed_values(at_frames(5 + frames));
      e.edit(c, k20);
      const timing::time t = at_frames(5 + 20);
      c.apply_keyframed_values(t);
      double expected = 0.0;
      ASSERT_TRUE(c.get_keyframed_value(t, 0, expected));
      EXPECT_EQ(c.values.position_x, expected);
    }
  }
}

// Parameter 0 animated in straight pieces: 0.5 at the start, 1 at frame 10
// and `at_20` at frame 20; a list for parameter 15 (speed) with one keyframe
// of 7 at frame 10 but no entry, so unused.
void animate(layer_container& c, double at_20) {
  c.start = timing::time(0.0);
  c.set_keyframes_enabled(0, true);
  c.set_default_value(0, 0.5);
  c.find_default_keyframe(0)->interpolation_type = 0;
  for (const auto& [frames, value] : {std::pair{10.0, 1.0}, std::pair{20.0, at_20}}) {
    container_keyframe* k = c.add_keyframe_at(timing::time(frames * 40000.0), 0);
    k->d_value = value;
    k->interpolation_type = 0;
  }
  auto unused = std::make_unique<container_keyframe>();
  unused->parameter_name = 15;
  unused->time = timing::time(10 * 40000.0);
  unused->d_value = 7.0;
  c.keyframe_lists[15].push_back(std::move(unused));
}

// The update keeps an index of the parameters and their lists between frames:
// every way of adding or removing an entry or a list, and an entry's id
// edited in place, shows in the next update. `other` lives on through it, so
// entries and lists moved there keep their addresses.
TEST_F(keyframes, the_update_follows_every_change_of_the_parameters_and_their_lists) {
  using edit = std::function<void(layer_container& c, layer_container& other)>;
  const auto speed_entry = [] { return parameter_entry::without_row(15, 0.25); };
  const struct {
    const char* name;
    edit change;
    double position_x;
    double speed;
  } edits[] = {
      {"nothing", [](layer_container&, layer_container&) {}, 1.5, 1.0},
      {"an entry added by []", [&](layer_container& c, layer_container&) { c.default_keyframes[15] = speed_entry(); },
       1.5, 0.25},
      {"an entry added by emplace",
       [&](layer_container& c, layer_container&) { c.default_keyframes.emplace(15, speed_entry()); }, 1.5, 0.25},
      {"an entry added by try_emplace",
       [&](layer_container& c, layer_container&) { c.default_keyframes.try_emplace(15, speed_entry()); }, 1.5, 0.25},
      {"the entry erased and made again",
       [](layer_container& c, layer_container&) {
         c.default_keyframes.erase(0);
         c.default_keyframes[0] = parameter_entry::without_row(0, 0.75);
       },
       0.75, 1.0},
      {"the entry erased through its place",
       [](layer_container& c, layer_container&) { c.default_keyframes.erase(c.default_keyframes.find(0)); }, 1.2,
       1.0},
      {"every entry cleared", [](layer_container& c, layer_container&) { c.default_keyframes.clear(); }, 1.2, 1.0},
      {"the entries moved away and one made again",
       [](layer_container& c, layer_container& other) {
         other.default_keyframes = std::move(c.default_keyframes);
         c.default_keyframes[0] = parameter_entry::without_row(0, 0.75);
       },
       0.75, 1.0},
      {"the list erased", [](layer_container& c, layer_container&) { c.keyframe_lists.erase(0); }, 0.5, 1.0},
      {"the list erased through its place",
       [](layer_container& c, layer_container&) { c.keyframe_lists.erase(c.keyframe_lists.find(0)); }, 0.5, 1.0},
      {"every list cleared", [](layer_container& c, layer_container&) { c.keyframe_lists.clear(); }, 0.5, 1.0},
      {"the lists moved away by assignment",
       [](layer_container& c, layer_container& other) { other.keyframe_lists = std::move(c.keyframe_lists); }, 0.5,
       1.0},
      {"the lists moved away by construction",
       [](layer_container& c, layer_container& other) {
         other.keyframe_lists = decltype(c.keyframe_lists)(std::move(c.keyframe_lists));
       },
       0.5, 1.0},
      {"the lists of another clip moved in",
       [](layer_container& c, layer_container& other) {
         animate(other, 4.0);
         c.keyframe_lists = std::move(other.keyframe_lists);
       },
       2.5, 1.0},
      {"the clip assigned from another",
       [](layer_container& c, layer_container& other) {
         animate(other, 4.0);
         c = other;
       },
       2.5, 1.0},
      {"the entry's id edited",
       [](layer_container& c, layer_container&) { c.default_keyframes.at(0).default_keyframe.parameter_name = 15; },
       1.2, 7.0},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.name);
    layer_container other;
    layer_container c;
    animate(c, 2.0);
    c.apply_keyframed_values(at_frames(12));
    ASSERT_DOUBLE_EQ(c.values.position_x, 1.2);
    e.change(c, other);
    c.apply_keyframed_values(at_frames(15));
    EXPECT_DOUBLE_EQ(c.values.position_x, e.position_x);
    EXPECT_DOUBLE_EQ(c.values.speed, e.speed);
  }
}

// A copy's update reads the copy's own keyframes, not those of the clip it
// was made from, whose index was already made.
TEST_F(keyframes, a_copy_updates_from_its_own_keyframes) {
  auto original = std::make_unique<layer_container>();
  animate(*original, 2.0);
  original->apply_keyframed_values(at_frames(12));
  layer_container copy(*original);
  copy.keyframe_lists.at(0).at(1)->d_value = 4.0;
  copy.apply_keyframed_values(at_frames(15));
  EXPECT_DOUBLE_EQ(copy.values.position_x, 2.5);
  original.reset();
  copy.apply_keyframed_values(at_frames(12));
  EXPECT_DOUBLE_EQ(copy.values.position_x, 1.6);
}

TEST_F(keyframes, set_keyframe_writes_the_record_into_the_keyframe_at_its_time) {
  layer_container c;
  c.start = at_frames(10);
  container_keyframe read = key(5, 0.75, 2);
  read.parameter_name = 5;
  read.ease_out = {3.0, 0.5};
  read.locked = true;
  container_keyframe* written = c.set_keyframe(read);
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->d_value, 0.75);
  EXPECT_EQ(written->ease_out, (std::pair<double, double>{3.0, 0.5}));
  EXPECT_FALSE(written->locked);  // the list keyframe keeps its own mark
  EXPECT_TRUE(written->changed);
  // Time 0 is the default keyframe, which stays the default one.
  read.time = at_frames(0);
  read.d_value = 0.25;
  EXPECT_EQ(c.set_keyframe(read), c.find_default_keyframe(5));
  EXPECT_TRUE(c.find_default_keyframe(5)->locked);
  EXPECT_EQ(c.get_default_value(5), 0.25);
}

TEST_F(keyframes, a_second_default_keyframe_is_reported_by_every_creator) {
  layer_container c;
  const oxel::test::log_capture log;
  {
    const oxel::test::expect_assertions expected_assertions;
    EXPECT_EQ(c.add_default_keyframe(0), nullptr);
    EXPECT_EQ(c.add_graph_default_keyframe(0), nullptr);
    auto_parameter_float p;
    p.id = 4;
    c.default_keyframes[color_correction_parameter_base + 4] = parameter_entry::without_row(4, 0.0);
    EXPECT_TRUE(c.add_auto_parameter_default_keyframes(color_correction_parameter_base + 4, p).empty());
  }
  EXPECT_EQ(log.count(ERROR, "default_ck == 0"), 3);
}

TEST_F(keyframes, clearing_keeps_default_keyframes_and_marks_the_cleared_parameters) {
  layer_container c;
  c.start = at_frames(0);
  for (const std::int64_t id : {0, 1, 2}) c.add_keyframe_at(at_frames(10), id);
  for (auto& [id, entry] : c.default_keyframes) entry.changed = false;
  c.clear_keyframes(1);
  ASSERT_EQ(c.keyframe_lists.count(1), 1u);  // the list stays, empty
  EXPECT_TRUE(c.keyframe_lists.at(1).empty());
  c.clear_keyframes(all_parameters_id);
  EXPECT_TRUE(c.keyframe_lists.empty());
  EXPECT_TRUE(c.find_parameter_state(0)->changed);
  EXPECT_FALSE(c.find_parameter_state(5)->changed);  // had no list
  for (const std::int64_t id : {0, 1, 2, 5}) EXPECT_NE(c.find_default_keyframe(id), nullptr) << id;

  // Deleting the selected keyframes keeps the default ones, selected or not.
  c.add_keyframe_at(at_frames(10), 0)->selected = true;
  c.add_keyframe_at(at_frames(20), 0);
  c.find_default_keyframe(0)->selected = true;
  c.delete_selected_keyframes();
  ASSERT_EQ(c.keyframe_lists.at(0).size(), 1u);
  EXPECT_EQ(c.keyframe_lists.at(0)[0]->time, at_frames(20));
  EXPECT_NE(c.find_default_keyframe(0), nullptr);
}

// Each own parameter id takes its value as its target needs it: real slots
// the curve, whole numbers and switches the earlier keyframe's value.
TEST_F(keyframes, own_parameters_take_curve_or_step_values_by_id) {
  layer_container c;
  c.start = at_frames(0);
  for (const std::int64_t id : {6, 7, 8, 9, 10, 11, 12, 13, 18, 141, 144, 145, 146})
    if (!c.has_default_keyframe(id)) {
      const clip_parameter* row = find_clip_parameter(id);
      c.default_keyframes[id] = row != nullptr ? parameter_entry::from_row(*row) : parameter_entry::without_row(id, 0);
    }
  const std::int64_t ids[] = {0, 4, 6, 7, 8, 9, 10, 11, 12, 13, 18, 141, 144, 145, 146};
  for (const std::int64_t id : ids) {
    c.set_keyframes_enabled(id, true);
    c.set_default_value(id, 0.0);
    c.add_keyframe_at(at_frames(10), id)->d_value = 2.6;
    c.add_keyframe_at(at_frames(20), id)->d_value = 0.0;
  }
  const auto slot = [&c](std::int64_t id) -> double {
    const parameter_values& v = c.values;
    switch (id) {
      case 0: return v.position_x;
      case 4: return v.blend_mode;
      case 7: return v.snap_to_source;
      case 8: return v.play_mov;
      case 9: return v.free_run;
      case 10: return v.frame_accurate;
      case 11: return v.frame_blending;
      case 18: return v.play_mode;
      case 141: return v.resize;
      case 144: return v.scaling_quality;
      case 145: return v.downscale_hq;
      case 146: return v.rt_splitting;
      default: return -1.0;
    }
  };
  const struct {
    double frames;
    double real;
    double whole;
    double flag;
  } times[] = {
      {9.5, 2.6 * 9.5 / 10, 0, 0},  // before the keyframe: the default's step
      {10, 2.6, 2, 1},              // exactly at it
      {15, 1.3, 2, 1},              // between: held
      {19.99, 2.6 * 0.01, 2, 1},
      {20, 0.0, 0, 0},
  };
  for (const auto& t : times) {
    c.changed = false;
    c.apply_keyframed_values(at_frames(t.frames));
    for (const std::int64_t id : ids) {
      const std::string what = "id " + std::to_string(id) + " at " + std::to_string(t.frames);
      if (id == 0) {
        // Smooth keyframes: compare with the linear value only at keyframes.
        if (t.frames == 10 || t.frames == 20) {
          EXPECT_NEAR(slot(id), t.real, 1e-9) << what;
        }
      } else if (id == 4 || id == 18 || id == 144) {
        EXPECT_EQ(slot(id), t.whole) << what;
      } else if (id == 6 || id == 12 || id == 13) {
        continue;  // no target
      } else {
        EXPECT_EQ(slot(id), t.flag) << what;
      }
    }
  }
  // "play mov" raises the clip's changed flag when it turns.
  c.changed = false;
  c.apply_keyframed_values(at_frames(12));
  EXPECT_TRUE(c.changed);
  c.changed = false;
  c.apply_keyframed_values(at_frames(13));
  EXPECT_FALSE(c.changed);
}

TEST_F(keyframes, an_unanimated_track_applies_its_default_value) {
  layer_container c;
  c.start = at_frames(0);
  c.set_default_value(0, 0.25);
  c.add_keyframe_at(at_frames(10), 0)->d_value = 0.9;
  c.set_keyframes_enabled(0, false);
  c.apply_keyframed_values(at_frames(10));
  EXPECT_EQ(c.values.position_x, 0.25);
  c.set_keyframes_enabled(0, true);
  c.apply_keyframed_values(at_frames(10));
  EXPECT_EQ(c.values.position_x, 0.9);
}

// An effect with one parameter of each animatable type.
class three_parameter_fx : public media::fx::light_fx {
 public:
  three_parameter_fx() : light_fx("three", "three_parameter_fx", 1) {
    add_parameter(media::fx::fx_parameter("flag", 1, media::fx::fx_parameter_type::toggle, 0, 0, 1, 0, ""));
    add_parameter(media::fx::fx_parameter("choice", 2, media::fx::fx_parameter_type::combo, 0, 0, 5, 0, ""));
    add_parameter(media::fx::fx_parameter("amount", 3, media::fx::fx_parameter_type::slider, 0.5, -1, 4, 0.5, ""));
  }
  void init_gl() override {}
  void free_gl() override {}
  void render(int, int) override {}
  void apply_parameters() override { ++applied; }
  int applied = 0;
};

TEST_F(keyframes, effect_parameters_of_a_stack_get_tracks_and_values_by_type) {
  layer_container c;
  c.start = at_frames(0);
  c.state.set_kind(clip_kind_fx_stack);
  auto* stack = dynamic_cast<media::fx::stack_fx*>(c.state.fxs.get());
  ASSERT_NE(stack, nullptr);
  auto fx = std::make_shared<three_parameter_fx>();
  stack->entries.push_back({fx, 520, true, {}});
  c.add_stack_fx_keyframes();
  const parameter_entry* amount = c.find_parameter_state(523);
  ASSERT_NE(amount, nullptr);
  EXPECT_EQ(amount->name, "fx_amount");
  EXPECT_EQ(amount->value_min, -1.0);
  EXPECT_EQ(amount->value_max, 4.0);
  EXPECT_EQ(amount->default_keyframe.d_value, 0.5);
  EXPECT_EQ(c.add_default_keyframe(599), nullptr);  // the effect has no such parameter

  for (const std::int64_t id : {521, 522, 523}) {
    c.set_keyframes_enabled(id, true);
    c.set_default_value(id, 0.0);
    c.add_keyframe_at(at_frames(10), id)->d_value = 2.6;
  }
  c.apply_keyframed_values(at_frames(5));
  EXPECT_EQ(fx->get_parameter(1).value, 0.0);
  EXPECT_EQ(fx->get_parameter(2).value, 0.0);
  EXPECT_GT(fx->get_parameter(3).value, 0.0);  // the slider follows the curve
  EXPECT_LT(fx->get_parameter(3).value, 2.6);
  c.apply_keyframed_values(at_frames(10));
  EXPECT_EQ(fx->get_parameter(1).value, 1.0);
  EXPECT_EQ(fx->get_parameter(2).value, 2.6);
  EXPECT_EQ(fx->get_parameter(3).value, 2.6);
  EXPECT_GT(fx->applied, 0);  // through the effect's change hook
}

TEST_F(keyframes, graph_numeric_sources_get_tracks_and_take_the_clip_values_for_one_step) {
  auto* graphs = singleton<graph::graph_manager>::get_instance();
  graph::graph* g = graphs->create_graph();
  g->set_id(7);
  test::add_test_module(*g, 104);
  auto* m = static_cast<graph::graph_numeric_source_module*>(
      graph::graph_manager::create_graph_module(*g, graph::graph_numeric_source_module::vec2_type, "noise"));
  m->set_value(1, 0.5f);
  ASSERT_EQ(m->get_module_id(), 1);

  layer_container c;
  c.start = at_frames(0);
  c.state.set_kind(clip_kind_fx_graph);
  c.state.fxts.fxtid = 7;
  const std::int64_t id = fx_graph_parameter_base + 256 * 1 + 1;
  const parameter_entry* entry = c.add_graph_default_keyframe(id);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->name, "graph_noise_1");
  EXPECT_EQ(entry->value_min, -10.0);
  EXPECT_EQ(entry->value_max, 10.0);
  EXPECT_EQ(entry->default_keyframe.d_value, 0.5) << "the source's \"Default Value\"";
  EXPECT_EQ(c.add_graph_default_keyframe(fx_graph_parameter_base + 256 * 0), nullptr);  // other module type
  EXPECT_EQ(c.add_graph_default_keyframe(fx_graph_parameter_base + 256 * 1 + 2), nullptr);  // no such component
  EXPECT_EQ(c.add_graph_default_keyframe(fx_graph_parameter_base + 256 * 8), nullptr);  // no such module

  c.set_default_value(id, 1.5);
  c.apply_keyframed_values(at_frames(3));
  m->process(0.016f);
  EXPECT_EQ(graph::get_slot_numbers(m->find_slot(0)), (std::vector<float>{0.0f, 1.5f}));
  EXPECT_EQ(m->get_value(1), 0.5f) << "the clip's value leaves the default as it is";
  m->process(0.016f);
  EXPECT_EQ(graph::get_slot_numbers(m->find_slot(0)), (std::vector<float>{0.0f, 0.5f}));

  // The saved clip brings the track back, with its value, whether or not
  // its graph is there when the clip is read.
  std::ostringstream saved;
  saved << c;
  for (const bool graph_there : {true, false}) {
    if (!graph_there) graphs->clear();
    layer_container read;
    std::istringstream in(saved.str());
    in >> read;
    const parameter_entry* back = read.find_parameter_state(id);
    ASSERT_NE(back, nullptr) << graph_there;
    EXPECT_EQ(back->default_keyframe.d_value, 1.5) << graph_there;
    EXPECT_EQ(back->name, graph_there ? "graph_noise_1" : "") << graph_there;
    EXPECT_EQ(read.find_parameter_state(fx_graph_parameter_base + 256 * 1), nullptr) << "only the tracks it had";
    if (graph_there) {
      read.apply_keyframed_values(at_frames(3));
      m->process(0.016f);
      EXPECT_EQ(graph::get_slot_numbers(m->find_slot(0)), (std::vector<float>{0.0f, 1.5f}));
    }
  }
}

TEST_F(keyframes, correction_auto_parameters_get_one_track_per_component) {
  layer_container c;
  c.start = at_frames(0);
  c.state.ccs = singleton<color_correction_interface>::get_instance()->make_clip_correction();
  c.state.ccs->gain_g = 1.5;
  c.state.ccs->invert_r = true;
  const std::int64_t base = color_correction_parameter_base;

  auto_parameter_float3 gain;
  gain.id = 8;
  gain.s_value = "gain";
  gain.labels = {"r", "g", "b"};
  gain.max_value = {4.0f, 4.0f, 4.0f};
  const auto made = c.add_auto_parameter_default_keyframes(base + 8, gain);
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(made[1]->name, "gain g");
  EXPECT_EQ(made[1]->value_max, 4.0);
  EXPECT_EQ(made[1]->default_keyframe.d_value, 1.5);  // read from the clip's correction

  auto_parameter_bool invert;
  invert.id = 11;
  invert.s_value = "invert red";
  ASSERT_EQ(c.add_auto_parameter_default_keyframes(base + 11, invert).size(), 1u);
  EXPECT_EQ(c.get_default_value(base + 11), 1.0);
  auto_parameter_text text;
  text.id = 30;
  EXPECT_TRUE(c.add_auto_parameter_default_keyframes(base + 30, text).empty());
  auto_parameter_float unnumbered;
  EXPECT_TRUE(c.add_auto_parameter_default_keyframes(base + 31, unnumbered).empty());

  c.set_default_value(base + 9, 0.25);
  c.set_default_value(base + 11, 0.0);
  c.apply_keyframed_values(at_frames(2));
  EXPECT_EQ(c.state.ccs->gain_g, 0.25);
  EXPECT_FALSE(c.state.ccs->invert_r);
}

}  // namespace
}  // namespace oxel::show
