/*
 * Sends key messages to the interface through on_key and checks who gets the key and which event
 * comes out. A key first passes the hot keys, then the focus item and its parents, the front
 * window and the global bindings; the first taker ends the search. Two records serve as evidence:
 * the journal lists the items that were asked, and events holds what reached the application
 * callback. Modifiers exist twice, as the state the fake keyboard reports, which bindings are
 * matched against, and as the state tracked from the messages of keys 16, 17 and 18, which events
 * carry. Most bindings fire on a first press only, so a key must be released before it can fire
 * again.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <thread>

#include "input_test_support.h"
#include "platform/window/virtual_keys.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::oglui {
namespace {

using test::child_at;
using test::fake_input;
using test::input_panel;
using test::input_probe;
using test::journal;
using test::event_recording_fixture;
using test::oglui_fixture;
using test::ui;
using test::window_at;

// The window's key messages.
constexpr int down = platform::window::key_phase::first_press;
// Auto-repeat has no message of its own here: the tests send down again, and the interface tells a
// repeat from a first press.
constexpr int up = platform::window::key_phase::release;

// The arguments are in a different order from the constructor's: mask and flag come before the
// modifiers, so binding('K', 103, 2, false, true) is Ctrl+K. The default mask 2 fires on the first
// press only.
key_shortcut binding(int key, int target, std::uint32_t mask = 2, bool flag = false, bool ctrl = false,
                     bool alt = false, bool shift = false) {
  return key_shortcut("act", "Panel", key, ctrl, alt, shift, target, bit_field<std::uint32_t>(mask), flag);
}

// A front window "win" (id 1) holding a field "field" (id 11), with the
// application's event callback recording what reaches it.
class key_input : public event_recording_fixture {
 protected:
  // The base set-up runs first, since the window and the field are created inside the interface it
  // prepares. The string ids are set because events report them.
  void SetUp() override {
    event_recording_fixture::SetUp();
    win = window_at(1, {0, 0}, {300, 300}, &log);
    win->set_string_id("win");
    field = child_at(*win, 11, {10, 10}, {100, 20}, &log);
    field->set_string_id("field");
  }
  // Keeps the order of arrival and drops other kinds of event. The id is the target given in the
  // binding, such as 101, not the id of the item it was registered for; that item shows up in
  // string_id instead.
  std::vector<int> fired_ids() const {
    std::vector<int> ids;
    for (const event& e : events)
      if (e.event_type == event_type::shortcut_key) ids.push_back(e.id);
    return ids;
  }
  fake_input keyboard;
  journal log;
  input_panel* win = nullptr;
  input_probe* field = nullptr;
};

// Phases are 1 for a first press, 2 for a repeat and 3 for a release.
struct phase_case {
  const char* name;
  std::vector<std::pair<int, int>> messages;
  std::vector<int> phases;
};

class key_phase_input : public key_input, public ::testing::WithParamInterface<phase_case> {};

// A press is a repeat only if the message just before it was a press of the same key. Any message
// of another key in between, pressed or released, makes the next press of 'A' a first press again,
// even though 'A' was never let go.
TEST_P(key_phase_input, follow_first_press_repeat_and_release) {
  ui().set_focus_item(field);
  for (const auto& [key, action] : GetParam().messages) ui().on_key(key, action);
  EXPECT_EQ(field->phases, GetParam().phases);
}

INSTANTIATE_TEST_SUITE_P(
    sequences, key_phase_input,
    ::testing::Values(phase_case{"held_key", {{'A', down}, {'A', down}, {'A', down}, {'A', up}}, {1, 2, 2, 3}},
                      phase_case{"other_key_between", {{'A', down}, {'B', down}, {'A', down}}, {1, 1, 1}},
                      phase_case{"released_then_again", {{'A', down}, {'A', up}, {'A', down}}, {1, 3, 1}},
                      phase_case{"other_key_released", {{'A', down}, {'B', up}, {'A', down}}, {1, 3, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

struct mask_case {
  std::uint32_t mask;
  std::vector<int> fired_after;  // events after the first press, a repeat, the release
};

class binding_masks : public key_input, public ::testing::WithParamInterface<mask_case> {};

// The mask has one bit per phase, 1 shifted left by the phase number: 2 for the first press, 4 for
// a repeat, 8 for the release. Mask 6 therefore fires twice in the sequence.
TEST_P(binding_masks, fire_in_the_phases_they_name) {
  ui().set_focus_item(field);
  ui().add_key_shortcut(11, binding('K', 101, GetParam().mask));
  std::vector<int> counts;
  // The counts are running totals, not events per message, so {1, 2, 2} means the release added
  // none.
  for (int action : {down, down, up}) {
    ui().on_key('K', action);
    counts.push_back(static_cast<int>(events.size()));
  }
  EXPECT_EQ(counts, GetParam().fired_after) << "mask " << GetParam().mask;
}

INSTANTIATE_TEST_SUITE_P(masks, binding_masks,
                         ::testing::Values(mask_case{2, {1, 1, 1}}, mask_case{4, {0, 1, 1}}, mask_case{6, {1, 2, 2}},
                                           mask_case{8, {0, 0, 1}}));

struct order_case {
  const char* name;
  bool on_item;
  bool on_window;
  bool global;
  // Also decides the expected result of on_key, which is true exactly when a binding fired.
  int fired;  // 0: none
  const char* string_id;
  journal asked;
};

class binding_order : public key_input, public ::testing::WithParamInterface<order_case> {};

// Each binding has the same key but its own target id, so the id in the event tells which registry
// answered.
TEST_P(binding_order, item_chain_then_front_window_then_global) {
  const order_case& c = GetParam();
  ui().set_focus_item(field);
  if (c.on_item) ui().add_key_shortcut(11, binding('K', 101));
  if (c.on_window) ui().add_key_shortcut(1, binding('K', 102));
  if (c.global) ui().add_global_key_shortcut(binding('K', 103));
  // Drops whatever giving the focus wrote, leaving only the items asked about the key.
  log.clear();
  EXPECT_EQ(ui().on_key('K', down), c.fired != 0);
  EXPECT_EQ(log, c.asked);
  if (c.fired == 0) {
    EXPECT_TRUE(events.empty());
    return;
  }
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, c.fired);
  EXPECT_EQ(events[0].string_id, c.string_id);
}

// The window can be asked twice: once as the parent of the focused field and once more as the
// front window. With a binding on the window the search already ends at the first time, so "1:key"
// appears once there and twice in the last two cases.
INSTANTIATE_TEST_SUITE_P(
    registries, binding_order,
    ::testing::Values(order_case{"all", true, true, true, 101, "field", {"11:key"}},
                      order_case{"window_and_global", false, true, true, 102, "win", {"11:key", "1:key"}},
                      order_case{"global_only", false, false, true, 103, "", {"11:key", "1:key", "1:key"}},
                      order_case{"none", false, false, false, 0, "", {"11:key", "1:key", "1:key"}}),
    [](const auto& info) { return std::string(info.param.name); });

// An item is asked before its own bindings are looked up, so taking the key also silences the
// binding registered for that same item.
TEST_F(key_input, an_item_that_takes_the_key_holds_back_every_binding) {
  ui().set_focus_item(field);
  field->takes_keys = true;
  ui().add_key_shortcut(11, binding('K', 101));
  ui().add_key_shortcut(1, binding('K', 102));
  ui().add_global_key_shortcut(binding('K', 103));
  EXPECT_TRUE(ui().on_key('K', down));
  EXPECT_TRUE(events.empty());
}

TEST_F(key_input, a_window_binding_fires_while_the_window_is_only_in_front) {
  ui().set_focus_item(nullptr);
  ui().add_key_shortcut(1, binding('K', 102));
  EXPECT_TRUE(ui().on_key('K', down));
  EXPECT_EQ(fired_ids(), (std::vector<int>{102}));
  // Without this release the next press would be a repeat, which mask 2 ignores, and the refusal
  // would say nothing about the disabled window.
  ui().on_key('K', up);
  win->set_enabled(false);
  EXPECT_FALSE(ui().on_key('K', down)) << "a disabled front window is not asked";
}

// With no focus item, 'W' and 'G' are held back because their flag is false, and only 'F' (104)
// passes. Once the field has the focus, its unflagged binding fires as well.
TEST_F(key_input, while_dimmed_only_flagged_window_and_global_bindings_fire) {
  detail::interface_state::dimming(ui()) = true;
  ui().add_key_shortcut(1, binding('W', 102));
  ui().add_global_key_shortcut(binding('G', 103));
  ui().add_global_key_shortcut(binding('F', 104, 2, true));
  ui().add_key_shortcut(11, binding('I', 101));
  for (int key : {'W', 'G', 'F'}) ui().on_key(key, down);
  EXPECT_EQ(fired_ids(), (std::vector<int>{104}));
  ui().set_focus_item(field);
  ui().on_key('I', down);
  EXPECT_EQ(fired_ids(), (std::vector<int>{104, 101})) << "the focus chain is asked as usual";
}

// Both modifier sources are set: the fake keyboard so that the Ctrl binding matches, and the
// message of key 17 so that the tracked state is on. With Ctrl alone held, a_data is 1.0 and the
// other two are 0.0.
TEST_F(key_input, the_event_carries_the_key_and_the_tracked_modifiers) {
  keyboard.hold(true, false, false);
  ui().set_focus_item(field);
  ui().add_key_shortcut(11, binding('K', 101, 2, false, true));
  ui().on_key(17, down);
  EXPECT_TRUE(detail::interface_state::mouse(ui()).ctrl);
  EXPECT_TRUE(ui().on_key('K', down));
  ASSERT_EQ(events.size(), 1u);
  const event& e = events[0];
  EXPECT_EQ(e.event_type, event_type::shortcut_key);
  EXPECT_EQ(e.id, 101);
  EXPECT_EQ(e.string_id, "field");
  EXPECT_EQ(e.i_value, 'K');
  EXPECT_DOUBLE_EQ(e.a_data, 1.0);
  EXPECT_DOUBLE_EQ(e.b_data, 0.0);
  EXPECT_DOUBLE_EQ(e.c_data, 0.0);
  ui().on_key(17, up);
  EXPECT_FALSE(detail::interface_state::mouse(ui()).ctrl);
}

TEST_F(key_input, bindings_match_the_modifiers_the_keyboard_reports) {
  ui().add_global_key_shortcut(binding('K', 103, 2, false, true));
  ui().on_key(17, down);  // tracked, but the keyboard does not hold Ctrl
  EXPECT_FALSE(ui().on_key('K', down));
  // Ends the first attempt, so that the second press counts as a first press and differs from it
  // only in the held Ctrl.
  ui().on_key('K', up);
  keyboard.hold(true, false, false);
  EXPECT_TRUE(ui().on_key('K', down));
}

// This binding is stored in the item itself, not in the interface's registry. Its target is a
// placeholder, and the event names the item that holds it, id 11.
TEST_F(key_input, the_delete_binding_of_an_item_fires_once_per_press_for_the_item_itself_and_only_unmodified) {
  ui().set_focus_item(field);
  field->set_key_shortcuts({global_shortcut_delete});
  // Held: the first press, two auto-repeated presses and the release send one event.
  for (int message : {down, down, down, up}) ui().on_key(platform::window::vk::del, message);
  EXPECT_EQ(field->phases, (std::vector<int>{1, 2, 2, 3}));
  ASSERT_EQ(fired_ids(), (std::vector<int>{11}));
  EXPECT_EQ(events[0].string_id, "field");
  EXPECT_EQ(events[0].i_value, 46);
  struct modifier_case {
    bool ctrl, alt, shift;
  };
  for (const modifier_case m : {modifier_case{true, false, false}, modifier_case{false, true, false},
                                modifier_case{false, false, true}}) {
    SCOPED_TRACE(testing::Message() << m.ctrl << m.alt << m.shift);
    keyboard.hold(m.ctrl, m.alt, m.shift);
    ui().on_key(platform::window::vk::del, down);
    // Releasing after each press keeps the presses first presses, so a missing event can only come
    // from the modifier.
    ui().on_key(platform::window::vk::del, up);
    EXPECT_EQ(fired_ids().size(), 1u) << "modifiers must be equal, not merely included";
  }
  keyboard.hold(false, false, false);
  ui().on_key(platform::window::vk::del, down);
  EXPECT_EQ(fired_ids(), (std::vector<int>{11, 11}));
  // Never registered with the interface.
  EXPECT_TRUE(ui().get_key_shortcuts(11).empty());
}

// hot is true when the key is handled before any binding is looked up, so that no shortcut event
// arrives.
struct hot_key_case {
  const char* name;
  bool ctrl;
  bool alt;
  bool shift;
  int key;
  bool hot;
};

class hot_keys : public key_input, public ::testing::WithParamInterface<hot_key_case> {};

// A global binding with exactly the same key and modifiers is registered, so a missing event shows
// that the hot key came first. on_key returns true either way; only the event tells the two apart.
TEST_P(hot_keys, end_the_handling_before_any_binding) {
  const hot_key_case& c = GetParam();
  oxel::test::temp_folder folder;
  const std::string previous = std::filesystem::current_path().string();
  // The screenshots folder is created relative to the working directory, so the test moves into a
  // temporary one. That directory belongs to the whole process and must be restored at the end,
  // which is why the checks in between are EXPECT and do not leave the test early.
  ASSERT_EQ(chdir(folder.path().c_str()), 0);
  keyboard.hold(c.ctrl, c.alt, c.shift);
  if (c.ctrl) ui().on_key(17, down);
  if (c.alt) ui().on_key(18, down);
  if (c.shift) ui().on_key(16, down);
  ui().add_global_key_shortcut(binding(c.key, 103, 2, false, c.ctrl, c.alt, c.shift));
  EXPECT_TRUE(ui().on_key(c.key, down));
  EXPECT_EQ(fired_ids().empty(), c.hot);
  EXPECT_FALSE(ui().on_key(c.key, up)) << "hot keys act on the key-down only";
  ASSERT_EQ(chdir(previous.c_str()), 0);
}

// The rows that are not hot lack a modifier of a hot one: keys 120, 38 and 115 without Alt reach
// the binding.
INSTANTIATE_TEST_SUITE_P(
    keys, hot_keys,
    ::testing::Values(hot_key_case{"reload_skin", true, true, true, 120, true},
                      hot_key_case{"ctrl_shift_f9_is_no_hot_key", true, false, true, 120, false},
                      hot_key_case{"gather", false, false, false, 114, true},
                      hot_key_case{"fit_up", true, true, true, 38, true},
                      hot_key_case{"up_without_alt", true, false, true, 38, false},
                      hot_key_case{"snapshot", true, true, false, 115, true},
                      hot_key_case{"f4_without_alt", true, false, false, 115, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The 300x300 window at (-50, 700) moves just far enough: x rises to 0, and y falls to 300, which
// puts its lower edge at 600.
TEST_F(key_input, f3_gathers_the_windows_inside_the_surface) {
  win->set_position(-50, 700);
  ui().on_key(114, down);
  EXPECT_EQ(win->get_position(), vector2i(0, 300));
}

struct fit_case {
  int key;
  vector2i position;
};

class fit_keys : public key_input, public ::testing::WithParamInterface<fit_case> {};

// Two outputs lie side by side and the window starts on the left one. Up moves it to the corner of
// that output, Right to the corner of the next at x = 800, and Left finds no output and leaves it
// at (20, 30).
TEST_P(fit_keys, fit_the_front_window_to_an_output) {
  ui().add_screen({0, 0, 800, 600});
  ui().add_screen({800, 0, 400, 300});
  win->set_fit_button(true);
  win->set_position(20, 30);
  keyboard.hold(true, true, true);
  ui().on_key(GetParam().key, down);
  EXPECT_EQ(win->get_position(), GetParam().position);
}

INSTANTIATE_TEST_SUITE_P(directions, fit_keys,
                         ::testing::Values(fit_case{38, {0, 0}}, fit_case{39, {800, 0}},
                                           fit_case{37, {20, 30}}));  // no output to the left

TEST_F(key_input, ctrl_alt_f4_writes_into_the_screenshots_folder) {
  oxel::test::temp_folder folder;
  const std::string previous = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(folder.path().c_str()), 0);
  win->set_position(40, 50);
  // Here Ctrl and Alt arrive only as messages, while the fit test sets them only on the fake
  // keyboard. The table of hot keys sets both for that reason.
  ui().on_key(17, down);
  ui().on_key(18, down);
  EXPECT_TRUE(ui().on_key(115, down));
  EXPECT_TRUE(std::filesystem::is_directory(folder.file("screenshots")));
  EXPECT_EQ(win->get_position(), vector2i(40, 50)) << "the window goes back where it was";
  ASSERT_EQ(chdir(previous.c_str()), 0);
}

TEST_F(key_input, escape_closes_the_open_popup_unless_something_took_it) {
  input_panel popup(3, {400, 0}, {100, 100});
  ui().set_popup(&popup);
  ui().add_key_shortcut(3, binding(27, 130));
  EXPECT_TRUE(ui().on_key(27, down));
  EXPECT_EQ(ui().get_popup(), &popup) << "the pop-up's own binding took the Escape";
  // With the binding gone nothing takes the Escape, and the pop-up closes. on_key still returns
  // false, and the press may be a repeat, as no release was sent.
  ui().get_item_key_shortcuts().clear();
  EXPECT_FALSE(ui().on_key(27, down));
  EXPECT_EQ(ui().get_popup(), nullptr);
}

// The pointer at (120, 130) over a target placed at (100, 100) gives the local point (20, 30). The
// drop target is set by hand after the drag starts, and the journal is cleared so that it shows
// only what the key caused.
TEST_F(key_input, during_a_drag_keys_only_refresh_the_drop_target) {
  ui().add_global_key_shortcut(binding(16, 103));
  input_probe* target = child_at(*win, 12, {100, 100}, {50, 50}, &log);
  ui().on_mouse_move(120, 130);
  ASSERT_TRUE(ui().start_drag(drag_data()));
  detail::interface_state::drop_target(ui()) = target;
  log.clear();
  EXPECT_FALSE(ui().on_key(16, down));
  EXPECT_EQ(log, (journal{"12:over"}));
  EXPECT_EQ(target->drag_point, vector2i(20, 30));
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(detail::interface_state::mouse(ui()).shift) << "modifiers are still tracked";
}

TEST_F(key_input, a_key_from_another_thread_is_reported) {
  oglui_interface* shared = &ui();
  oxel::test::log_capture capture;
  {
    oxel::test::expect_assertions expected_assertions;
    // The thread is joined while the assertion helper is still alive, as the report is raised on
    // that thread inside on_key.
    std::thread other([shared] { shared->on_key('A', down); });
    other.join();
  }
  EXPECT_GE(capture.count(ERROR, "single_thread_id_ == 0 ||"), 1);
}

}  // namespace
}  // namespace oxel::oglui
