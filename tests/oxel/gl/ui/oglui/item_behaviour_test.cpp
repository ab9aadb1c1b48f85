// The base answers every item class inherits: its key bindings with the
// built-in copy and paste, drags and drops, and automatic sizing.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "input_test_support.h"
#include "oxel/log_level.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

using test::fake_input;
using test::oglui_fixture;
using test::probe_item;
using test::ui;

constexpr int item_id = 4;
constexpr int other_id = 99;

key_shortcut ctrl_binding(int key, int target) {
  return key_shortcut("act", "Panel", key, true, false, false, target, bit_field<std::uint32_t>(2), false);
}

// Collects what reaches the application, with the modifier keys the test holds.
class item_reports : public oglui_fixture {
 protected:
  void SetUp() override {
    oglui_fixture::SetUp();
    ui().set_event_callback([this](event& e) {
      received.push_back(e);
      return true;
    });
  }
  fake_input keyboard;
  std::vector<event> received;
};

struct key_case {
  const char* name;
  std::vector<key_shortcut> bindings;
  bool copy_paste;
  bool ctrl, shift;
  int key;
  int phase;
  // The event posted, none when the key is not taken.
  std::optional<int> event_type;
  int id = item_id;
  int type = type_label;
};

class item_keys : public item_reports, public ::testing::WithParamInterface<key_case> {};

TEST_P(item_keys, take_their_bindings_then_copy_and_paste) {
  const key_case& c = GetParam();
  keyboard.hold(c.ctrl, false, c.shift);
  probe_item it("x", item_id, type_label);
  it.set_string_id("clip");
  it.set_key_shortcuts(c.bindings);
  it.set_copy_paste_enabled(c.copy_paste);
  EXPECT_EQ(it.on_key(c.key, c.phase), c.event_type.has_value());
  ui().deliver_events();
  if (!c.event_type) {
    EXPECT_TRUE(received.empty());
    return;
  }
  ASSERT_EQ(received.size(), 1u);
  const event& e = received[0];
  EXPECT_EQ(e.event_type, *c.event_type);
  EXPECT_EQ(e.id, c.id);
  EXPECT_EQ(e.type, c.type);
  EXPECT_EQ(e.string_id, "clip");
  EXPECT_EQ(e.i_value, c.key);
  EXPECT_DOUBLE_EQ(e.a_data, c.ctrl ? 1.0 : 0.0);
  EXPECT_DOUBLE_EQ(e.c_data, c.shift ? 1.0 : 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    cases, item_keys,
    ::testing::Values(
        key_case{"copy_off_ignores_ctrl_c", {}, false, true, false, 'C', key_phases::first_press, std::nullopt},
        key_case{"copy", {}, true, true, false, 'C', key_phases::first_press, event_type::copy},
        key_case{"paste", {}, true, true, false, 'V', key_phases::first_press, event_type::paste},
        key_case{"copy_needs_shift_up", {}, true, true, true, 'C', key_phases::first_press, std::nullopt},
        key_case{"copy_needs_ctrl", {}, true, false, false, 'C', key_phases::first_press, std::nullopt},
        key_case{"copy_only_on_the_first_press", {}, true, true, false, 'C', key_phases::repeat, std::nullopt},
        key_case{"own_ctrl_c_without_copy", {ctrl_binding('C', invalid_id)}, false, true, false, 'C',
                 key_phases::first_press, event_type::shortcut_key},
        key_case{"own_ctrl_c_before_copy", {ctrl_binding('C', invalid_id)}, true, true, false, 'C',
                 key_phases::first_press, event_type::shortcut_key},
        key_case{"first_matching_binding_wins",
                 {ctrl_binding('K', other_id), ctrl_binding('K', invalid_id)}, false, true, false, 'K',
                 key_phases::first_press, event_type::shortcut_key, other_id, 0},
        key_case{"copy_after_an_unmatched_binding", {ctrl_binding('K', other_id)}, true, true, false,
                 'C', key_phases::first_press, event_type::copy}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(item_reports, a_key_phase_beyond_the_mask_is_reported_and_matches_nothing) {
  keyboard.hold(true, false, false);
  probe_item it("x", item_id);
  key_shortcut every_phase = ctrl_binding('K', invalid_id);
  every_phase.flag_mask = bit_field<std::uint32_t>(0xffffffffu);
  it.set_key_shortcuts({every_phase});
  it.set_copy_paste_enabled(true);
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  EXPECT_FALSE(it.on_key('K', 32));
  EXPECT_FALSE(it.on_key('C', 40));
  EXPECT_EQ(log.count(ERROR, "bit_field::get_bit_value : invalid bit index"), 2);
  EXPECT_TRUE(it.on_key('K', 31)) << "the last bit of the mask still matches";
}

struct drop_case {
  const char* name;
  bool accept_drops;
  int source_id;
  const char* source_string_id;
  bool accepted;
  // Highlight while dragged over, and the drop reported: by id (type left
  // unset) or only by string id (the item's type).
  bool matched;
  int event_item_type;
};

class item_drops : public item_reports, public ::testing::WithParamInterface<drop_case> {};

TEST_P(item_drops, follow_the_source_lists) {
  const drop_case& c = GetParam();
  probe_item target("t", 6, type_list);
  target.set_accept_drops(c.accept_drops);
  target.set_drop_ids({1, 2});
  target.set_drop_strings({"library"});
  drag_data drag;
  drag.source_id = c.source_id;
  drag.source_string_id = c.source_string_id;

  EXPECT_EQ(target.accepts_drop(drag, vector2i(0, 0)), c.accepted);
  target.on_drag_over(drag, vector2i(5, 6));
  EXPECT_EQ(target.is_drop_highlighted(), c.matched);
  EXPECT_EQ(target.get_drop_position(), c.matched ? vector2i(5, 6) : vector2i(0, 0));
  target.on_drop(drag, vector2i(7, 8));
  EXPECT_FALSE(target.is_drop_highlighted());
  ui().deliver_events();
  if (!c.matched) {
    EXPECT_TRUE(received.empty());
    return;
  }
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].event_type, event_type::drop);
  EXPECT_EQ(received[0].id, 6);
  EXPECT_EQ(received[0].type, c.event_item_type);
  EXPECT_EQ(received[0].i_value, c.source_id);
  EXPECT_EQ(received[0].s_value, c.source_string_id);
  EXPECT_EQ(target.get_drop_position(), vector2i(7, 8));
}

INSTANTIATE_TEST_SUITE_P(
    cases, item_drops,
    ::testing::Values(drop_case{"by_id", true, 2, "playlist", true, true, 0},
                      drop_case{"by_string_id", true, 7, "library", true, true, type_list},
                      drop_case{"by_both_counts_as_by_id", true, 1, "library", true, true, 0},
                      drop_case{"stranger", true, 7, "playlist", false, false, 0},
                      // Only the pointer input asks whether drops are on; the item's
                      // own drag and drop answers follow the lists alone.
                      drop_case{"drops_off", false, 1, "", false, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(item_reports, a_highlight_ends_when_the_drag_leaves) {
  probe_item target("t", 6);
  target.set_drop_ids({1});
  drag_data drag;
  drag.source_id = 1;
  target.on_drag_over(drag, vector2i(1, 1));
  ASSERT_TRUE(target.is_drop_highlighted());
  target.on_drag_leave();
  EXPECT_FALSE(target.is_drop_highlighted());
}

struct auto_size_case {
  const char* name;
  vector2i min_size;
  vector2i max_size;
  // Expected width from the label's text width: -1 text + 8, else this value.
  int width;
};

class item_auto_size : public oglui_fixture, public ::testing::WithParamInterface<auto_size_case> {};

// The width follows the label within the width limits; the height is the
// font's line height and a quarter, whatever the height limits say.
TEST_P(item_auto_size, fits_the_label_within_the_width_limits) {
  const auto_size_case& c = GetParam();
  probe_item it("x", 1);
  it.set_min_size(c.min_size.x(), c.min_size.y());
  it.set_max_size(c.max_size.x(), c.max_size.y());
  it.set_auto_size(true);
  it.set_label("OK");
  const int line = get_line_height(it.get_font());
  ASSERT_GT(line, 4);
  const int text_width = get_text_width("OK", it.get_font());
  EXPECT_EQ(it.get_width(), c.width < 0 ? text_width + 8 : c.width);
  EXPECT_EQ(it.get_height(), line + line / 4);
  EXPECT_TRUE(it.is_auto_size());
}

INSTANTIATE_TEST_SUITE_P(
    cases, item_auto_size,
    ::testing::Values(auto_size_case{"free", {0, 0}, {2147483647, 2147483647}, -1},
                      auto_size_case{"raised_to_the_minimum", {300, 0}, {400, 2147483647}, 300},
                      auto_size_case{"lowered_to_the_maximum", {0, 0}, {10, 2147483647}, 10},
                      auto_size_case{"height_limits_ignored", {0, 40}, {2147483647, 41}, -1},
                      auto_size_case{"tiny_height_limit_ignored", {0, 0}, {2147483647, 2}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace oxel::oglui
