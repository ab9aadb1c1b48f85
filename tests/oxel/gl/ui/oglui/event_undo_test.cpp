/*
 * Drives the event dispatcher and the undo manager together to pin down when an event becomes an
 * undo step, what the step stores and what replaying it does. An event carries an undo and a redo
 * sub-event; dispatch_event and apply_event can record the pair, and undo() and redo() bring it
 * back to the widgets and to the application's callback. The fixtures build on each other:
 * event_undo collects what the callback receives, and toggle_undo adds windows with a real toggle.
 * The undo manager is a singleton that outlives a single case, so set-up and tear-down both clear
 * it and switch it on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oglui_test_support.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

using test::probe_container;
using test::ui;

undo_manager& undo() { return *singleton<undo_manager>::get_instance(); }

// Two events count as equal below when event::write gives the same text for both, so a field it
// left out would go unnoticed.
std::string text_of(const event& e) {
  std::ostringstream out;
  event::write(out, e);
  return out.str();
}

// Goes from the stored tree to text and parses that into a fresh event, so a test sees what
// survives the whole way into an undo step and back.
event read_tree(const xml_stream_ptr& tree) {
  std::istringstream in(tree->to_string());
  event e;
  event::read(in, e);
  return e;
}

event value_event(int id, bool value) {
  event e(type_toggle, id, value);
  e.event_type = event_type::value_changed;
  return e;
}

// An event with both sub-events, as a widget with undo posts it.
event undoable(int id) {
  // The event and its redo side say true, the undo side false: the step stands for a change from
  // false to true.
  event e = value_event(id, true);
  e.event_name = "Mute";
  e.undo_event = std::make_unique<event>(value_event(id, false));
  e.redo_event = std::make_unique<event>(value_event(id, true));
  return e;
}

// Records every event the callback receives, in order, so that tests can check delivery apart from
// recording.
class event_undo : public test::oglui_fixture {
 protected:
  void SetUp() override {
    test::oglui_fixture::SetUp();
    undo().clear();
    undo().is_enable_ = true;
    ui().set_event_callback([this](event& e) {
      // A copy is kept because the reference belongs to the caller; tests read the list after the
      // call has ended.
      received.push_back(e);
      return true;
    });
  }
  void TearDown() override {
    // A case may leave the manager switched off, as the "manager_off" row does, and the next user
    // of the singleton would inherit that. The steps are cleared after the base tear-down, so one
    // recorded during it goes too.
    undo().is_enable_ = true;
    test::oglui_fixture::TearDown();
    undo().clear();
  }
  std::vector<event> received;
};

// One row of the table: five conditions for recording, and whether a step is expected when they
// are set this way.
struct recording_case {
  const char* name;
  bool cue_trigger;
  bool undo_sub_event;
  bool redo_sub_event;
  bool interface_undo;
  bool manager_enabled;
  bool recorded;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const recording_case& c, std::ostream* out) { *out << c.name; }

class undo_recording : public event_undo, public ::testing::WithParamInterface<recording_case> {};

// The same event takes both ways in, and the count adds up: a recorded row gives 1 after
// dispatch_event and 2 after apply_event, the others stay at 0 throughout.
TEST_P(undo_recording, records_an_action_only_for_a_user_event_with_both_sub_events) {
  const recording_case& c = GetParam();
  ui().set_undo_enabled(c.interface_undo);
  undo().is_enable_ = c.manager_enabled;
  event e = undoable(5);
  e.cue_trigger = c.cue_trigger;
  if (!c.undo_sub_event) e.undo_event.reset();
  if (!c.redo_sub_event) e.redo_event.reset();
  oxel::test::log_capture log;
  ui().dispatch_event(e);
  EXPECT_EQ(received.size(), 1u) << "the event is delivered either way";
  EXPECT_EQ(undo().get_undo_count(), c.recorded ? 1u : 0u) << "dispatch";
  ui().apply_event(e);
  EXPECT_EQ(undo().get_undo_count(), c.recorded ? 2u : 0u) << "apply";
  // Declining to record is a normal outcome, so it must not leave an error in the log.
  EXPECT_EQ(log.count(ERROR), 0);
}

// The first row meets all conditions and each later row changes exactly one of them, so a failing
// row points at its condition. The names become part of the test names and must be unique.
INSTANTIATE_TEST_SUITE_P(
    cases, undo_recording,
    ::testing::Values(recording_case{"user_event", false, true, true, true, true, true},
                      recording_case{"cue_trigger", true, true, true, true, true, false},
                      recording_case{"only_undo", false, true, false, true, true, false},
                      recording_case{"only_redo", false, false, true, true, true, false},
                      recording_case{"interface_undo_off", false, true, true, false, true, false},
                      recording_case{"manager_off", false, true, true, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Both sub-events are present here, so the id alone decides that nothing happens.
TEST_F(event_undo, an_anonymous_event_is_neither_delivered_nor_recorded) {
  ui().dispatch_event(undoable(invalid_id));
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(undo().get_undo_count(), 0u);
}

TEST_F(event_undo, the_action_carries_the_text_of_both_sub_events) {
  event e = undoable(5);
  // The undo side gets values that are easy to lose in text: a line break with leading blanks,
  // negative numbers, lists, a very small double and sub-events of its own.
  e.undo_event->s_value = "two words\n  and a second line";
  e.undo_event->l_value = {3, -4};
  e.undo_event->l_value_ids = {30};
  e.undo_event->d_value = 0.1;
  e.undo_event->a_data = -1e-300;
  e.undo_event->string_id = "deck a";
  e.undo_event->key_modifiers_state = {true, false, true};
  e.undo_event->undo_event = std::make_unique<event>(value_event(6, true));
  e.undo_event->redo_event = std::make_unique<event>(value_event(6, false));
  e.undo_event->undo_event->s_value = "nested";
  e.redo_event->s_data = "";
  ui().dispatch_event(e);
  ASSERT_EQ(undo().get_undo_count(), 1u);
  const undo_action& action = *undo().get_last_undo_action();
  EXPECT_EQ(action.get_owner(), &ui());
  EXPECT_EQ(action.get_name(), "oglui_action");
  EXPECT_EQ(action.get_label(), "Mute");
  ASSERT_NE(action.get_undo_data(), nullptr);
  ASSERT_NE(action.get_redo_data(), nullptr);
  EXPECT_EQ(action.get_undo_data()->get_tag(), "oglui_event");
  // The tree is read back and written again, then compared with the text of the original
  // sub-event. The undo and redo sides differ in content, so swapped trees would fail.
  EXPECT_EQ(text_of(read_tree(action.get_undo_data())), text_of(*e.undo_event));
  EXPECT_EQ(text_of(read_tree(action.get_redo_data())), text_of(*e.redo_event));
}

// The event text travels inside an xml tree, so angle brackets in a value could be taken for
// markup. The last sample even repeats the tag that the stored tree itself carries.
TEST_F(event_undo, texts_that_look_like_tags_come_back_unchanged) {
  for (const char* text : {"<intro>", "a <b> c", "x</b>", "<b/>", "1 < 2\n<?x?>", "<oglui_event>"}) {
    // Each round starts from an empty history, or the count of 1 below would hold for the first
    // text only.
    undo().clear();
    event e = undoable(5);
    e.undo_event->s_value = text;
    e.redo_event->event_name = text;
    oxel::test::log_capture log;
    ui().dispatch_event(e);
    ASSERT_EQ(undo().get_undo_count(), 1u) << text;
    const undo_action& action = *undo().get_last_undo_action();
    // The value is also compared directly: the text comparisons alone would pass if writing
    // dropped it on both sides.
    EXPECT_EQ(read_tree(action.get_undo_data()).s_value, text);
    EXPECT_EQ(text_of(read_tree(action.get_undo_data())), text_of(*e.undo_event)) << text;
    EXPECT_EQ(text_of(read_tree(action.get_redo_data())), text_of(*e.redo_event)) << text;
    EXPECT_EQ(log.count(ERROR), 0) << text;
  }
}

// A window with a toggle that records its value changes for undo, and another window in front.
class toggle_undo : public event_undo {
 protected:
  void SetUp() override {
    event_undo::SetUp();
    window = new probe_container("mixer", 10);
    mute = new toggle("Mute", 11, false);
    mute->set_string_id("channel 1");
    // The constant is a bit position, so it is shifted into a mask. With the value bit set the
    // toggle supplies both sub-events itself when it posts a change.
    mute->set_undo_options(bit_field<std::uint32_t>(1u << toggle::undo_value_bit));
    window->add_item(mute);
    ui().add_container(window);
    // Added last, this window is on top at the start, which lets a test see undo bring the
    // toggle's window forward.
    ui().add_container(new probe_container("other", 20));
  }
  probe_container* window = nullptr;
  toggle* mute = nullptr;
};

TEST_F(toggle_undo, undo_and_redo_set_the_toggle_and_tell_the_application) {
  // Changing the value and announcing it are separate calls, and the posted event reaches the
  // callback in deliver_events, which is where the step gets recorded.
  mute->toggle_value();
  mute->post_value_changed();
  ui().deliver_events();
  ASSERT_EQ(received.size(), 1u);
  ASSERT_EQ(undo().get_undo_count(), 1u);
  EXPECT_EQ(undo().get_last_undo_action()->get_label(), "Mute");

  // Replay is immediate: the checks follow without another deliver_events. The step moves from the
  // undo side to the redo side, so the counts go from 1 and 0 to 0 and 1.
  undo().undo();
  EXPECT_FALSE(mute->get_value());
  EXPECT_EQ(ui().get_top_container(), window) << "the toggle's window comes to the front";
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].event_type, event_type::value_changed);
  EXPECT_EQ(received[1].id, 11);
  EXPECT_EQ(received[1].string_id, "channel 1");
  EXPECT_FALSE(received[1].b_value);
  EXPECT_EQ(undo().get_undo_count(), 0u);
  EXPECT_EQ(undo().get_redo_count(), 1u);

  undo().redo();
  EXPECT_TRUE(mute->get_value());
  ASSERT_EQ(received.size(), 3u);
  EXPECT_TRUE(received[2].b_value);
  EXPECT_EQ(undo().get_undo_count(), 1u);
  EXPECT_EQ(undo().get_last_undo_action()->get_name(), "oglui_action");
}

TEST_F(toggle_undo, undo_and_redo_record_no_new_steps_even_for_replayed_or_posted_undoable_events) {
  // The application answers every event seen during an undo or redo with an
  // undoable event of its own (as a panel echoing a value would), and each
  // recorded step carries sub-events that are undoable themselves.
  ui().set_event_callback([this](event& e) {
    received.push_back(e);
    // Posting only while a step is being processed keeps the ordinary edits below from answering
    // themselves.
    if (undo().is_processing()) ui().post_event(undoable(11));
    return true;
  });
  constexpr int steps = 3;
  for (int k = 0; k < steps; ++k) {
    event e = undoable(11);
    // The values alternate: k = 0 sets true, k = 1 false, k = 2 true, each with the opposite on
    // its undo side. The toggle thus ends at true, and three undos followed by three redos must
    // lead back there.
    e.b_value = e.redo_event->b_value = k % 2 == 0;
    e.undo_event->b_value = k % 2 != 0;
    e.undo_event->undo_event = std::make_unique<event>(undoable(11));
    e.undo_event->redo_event = std::make_unique<event>(undoable(11));
    e.redo_event->undo_event = std::make_unique<event>(undoable(11));
    e.redo_event->redo_event = std::make_unique<event>(undoable(11));
    ui().apply_event(std::move(e));
    ui().deliver_events();
  }
  ASSERT_EQ(undo().get_undo_count(), static_cast<std::size_t>(steps));
  const bool after_edits = mute->get_value();
  // Capturing starts after the edits, so the error check at the end covers the replays alone.
  oxel::test::log_capture log;
  for (int k = 0; k < steps; ++k) {
    undo().undo();
    // Gives the answers posted by the callback their chance to arrive after undo() has returned;
    // one recorded here would spoil the counts below.
    ui().deliver_events();
  }
  EXPECT_EQ(undo().get_undo_count(), 0u);
  EXPECT_EQ(undo().get_redo_count(), static_cast<std::size_t>(steps));
  for (int k = 0; k < steps; ++k) {
    undo().redo();
    ui().deliver_events();
  }
  EXPECT_EQ(undo().get_undo_count(), static_cast<std::size_t>(steps));
  EXPECT_EQ(undo().get_redo_count(), 0u);
  EXPECT_EQ(mute->get_value(), after_edits);
  EXPECT_EQ(log.count(ERROR), 0) << "nothing tries to record while a step is replayed";
}

TEST_F(toggle_undo, an_action_without_undo_data_is_reported_and_changes_nothing) {
  // Built by hand with an owner, a name and a label but no trees, and passed straight to
  // apply_action, so the undo manager's history plays no part.
  undo_action empty(&ui(), "oglui_action", "Mute");
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  ui().apply_action(empty);
  EXPECT_EQ(log.count(ERROR, "has no undo data"), 1);
  EXPECT_TRUE(received.empty());
  EXPECT_FALSE(mute->get_value());
}

TEST_F(toggle_undo, replayed_events_reach_exact_string_ids_in_every_window_and_record_only_user_steps) {
  // A second toggle of the same id and string id in another window, one of another case.
  auto* twin = new toggle("Mute", 11, false);
  twin->set_string_id("channel 1");
  auto* other_case = new toggle("Mute", 11, false);
  other_case->set_string_id("Channel 1");
  auto* second = new probe_container("second", 12);
  second->add_item(twin);
  second->add_item(other_case);
  ui().add_container(second);
  // The event names both the id and the string id. All three toggles share id 11, so only the
  // string id can keep the one with the capital C out.
  event on = value_event(11, true);
  on.string_id = "channel 1";
  ui().apply_event(on);
  EXPECT_TRUE(mute->get_value());
  EXPECT_TRUE(twin->get_value());
  EXPECT_FALSE(other_case->get_value()) << "string ids compare exactly";
  EXPECT_EQ(undo().get_undo_count(), 0u) << "no sub-events, no step";

  struct step_case {
    bool cue_trigger;
    bool recorded;
  };
  // The two rows differ only in cue_trigger: an event from a cue is applied without leaving a
  // step, while the same event from the user leaves one.
  for (const step_case c : {step_case{true, false}, step_case{false, true}}) {
    undo().clear();
    event e = undoable(11);
    e.string_id = "channel 1";
    e.cue_trigger = c.cue_trigger;
    ui().apply_event(std::move(e));
    EXPECT_EQ(undo().get_undo_count(), c.recorded ? 1u : 0u) << "cue " << c.cue_trigger;
  }
}

TEST_F(toggle_undo, replayed_values_skip_the_clamp_and_a_combo_reads_its_index_from_a_data) {
  auto* gain = new slider("Gain", 13, 50.0, 0.0, 100.0);
  auto* choice = new combo("Mode", 14);
  for (int i = 0; i < 3; ++i) choice->add_item(combo_item("m" + std::to_string(i), i));
  window->add_item(gain);
  window->add_item(choice);
  event value(type_slider, 13);
  value.event_type = event_type::value_changed;
  // Beyond the slider's range of 0 to 100 on purpose: the replayed 150 must arrive as it is.
  value.d_value = 150.0;
  ui().apply_event(value);
  EXPECT_EQ(gain->get_value(), 150.0);
  event pick(type_combo, 14);
  pick.event_type = event_type::selection_changed;
  // The two fields disagree so that the result shows which one was used: 0 would mean i_value, 2
  // means a_data. Three items exist, so index 2 is valid.
  pick.i_value = 0;
  pick.a_data = 2.0;
  ui().apply_event(pick);
  EXPECT_EQ(choice->get_selected_index(), 2);
}

TEST_F(toggle_undo, replaying_a_step_whose_item_is_gone_still_tells_the_application) {
  mute->toggle_value();
  mute->post_value_changed();
  ui().deliver_events();
  ASSERT_EQ(undo().get_undo_count(), 1u);
  // Takes the only toggle with id 11 out of the interface while its step stays in the history.
  // Neither window nor mute is used after this.
  ui().remove_container(window, true);
  // Drops the event of the original change, so the single event expected below can only come from
  // the replay.
  received.clear();
  undo().undo();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].id, 11);
  EXPECT_FALSE(received[0].b_value);
}

}  // namespace
}  // namespace oxel::oglui
