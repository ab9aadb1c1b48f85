#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel {
namespace {

constexpr int base = 20000;

// A toolkit event of an item of `item_type` and kind `kind`.
oglui::event make_event(int item_type, int kind, int id) {
  oglui::event e(item_type, id, 1);
  e.event_type = kind;
  e.event_name = "event " + std::to_string(id);
  return e;
}

// An "Execute Cue" press of cue `cue_id`.
oglui::event execute(int cue_id) {
  return make_event(oglui::type_button, oglui::event_type::button_pressed, base + cue_interface::execute_cue_offset + cue_id);
}

oglui::event record_toggle(bool on) {
  oglui::event e(oglui::type_toggle, base + cue_interface::record_toggle_offset, on);
  e.event_type = oglui::event_type::value_changed;
  return e;
}

class cue_test : public ::testing::Test {
 protected:
  void SetUp() override {
    cues.base_id = base;
    cues.playlists.set_current_playlist(media_playlist_interface::first_built_in_number);
  }
  cue& add_cue(const std::string& name) {
    cue made;
    cues.new_cue(made);
    cue* added = cues.find_cue(made.id);
    added->name = name;
    return *added;
  }
  cue_interface cues;
};

}  // namespace

TEST(cue_event_info, a_new_step_is_a_button_press_of_item_zero_with_a_two_second_transition) {
  const cue_event_info step;
  EXPECT_EQ(step.name, "");
  EXPECT_EQ(step.event.type, oglui::type_button);
  EXPECT_EQ(step.event.id, 0);
  EXPECT_EQ(step.event.value_type, oglui::value_type::integer);
  EXPECT_EQ(step.event.i_value, 0);
  EXPECT_EQ(step.start_value.type, 0);
  EXPECT_EQ(step.start_value.id, -1);
  EXPECT_EQ(step.execution_time.get_milliseconds(), 2000);
  EXPECT_EQ(step.execution_delay.get_milliseconds(), 0);
  EXPECT_EQ(step.start_time, 0);
  EXPECT_EQ(step.current_time, 0);
}

TEST_F(cue_test, interface_is_an_undoable_object_and_a_named_sender) {
  EXPECT_EQ(cues.get_name(), "Cue_Editor");
  EXPECT_EQ(static_cast<const notifier&>(cues).get_name(), "CUE_INTERFACE");
  EXPECT_TRUE(cues.is_undo_enabled());
  const auto names = singleton<undo_manager>::get_instance()->get_object_names();
  EXPECT_NE(std::find(names.begin(), names.end(), "Cue_Editor"), names.end());
  EXPECT_EQ(cues.selected_cue_id, -1);
  EXPECT_EQ(cues.widget_view_mode, 1);
  EXPECT_EQ(cues.last_full_widget_width, 900);
  EXPECT_FALSE(cues.get_callback());
}

TEST_F(cue_test, new_cues_take_the_first_free_number_and_join_the_current_playlist) {
  const char* const expected[] = {"new cue", "new cue (2)", "new cue (3)"};
  for (int i = 0; i < 3; ++i) {
    cue made;
    cues.new_cue(made);
    EXPECT_EQ(made.name, expected[i]);
    EXPECT_EQ(made.id, i);
    EXPECT_EQ(cues.selected_cue_id, i);
  }
  const media_playlist* all = cues.playlists.get_playlist(media_playlist_interface::first_built_in_number);
  ASSERT_EQ(all->items.size(), 3u);
  EXPECT_EQ(all->items[2].name, "new cue (3)");

  // Names that merely contain the text count too; ids follow the highest.
  cue_interface other;
  other.cues.push_back(cue{});
  other.cues.back().name = "my new cue here";
  other.cues.back().id = 9;
  cue made;
  other.new_cue(made);
  EXPECT_EQ(made.name, "new cue (2)");
  EXPECT_EQ(made.id, 10);
}

TEST_F(cue_test, record_toggle_records_into_the_selected_cue_or_a_new_one) {
  cues.filter_record_event(record_toggle(true));
  ASSERT_TRUE(cues.is_recording());
  ASSERT_EQ(cues.cues.size(), 1u);
  EXPECT_EQ(cues.recording.snapshot.name, "new cue");

  cues.filter_record_event(make_event(oglui::type_slider, oglui::event_type::value_changed, 42));
  cues.filter_record_event(make_event(oglui::type_button, oglui::event_type::button_pressed, 43));
  cues.filter_record_event(record_toggle(false));
  EXPECT_FALSE(cues.is_recording());
  EXPECT_EQ(cues.recording.event_count, 0);  // the snapshot was taken when recording started

  const auto& steps = cues.cues[0].event_list;
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].name, "event 42");
  EXPECT_EQ(steps[0].execution_time.get_milliseconds(), 2000);  // a slider glides
  EXPECT_EQ(steps[1].execution_time.get_milliseconds(), 0);
  EXPECT_EQ(steps[1].execution_delay.get_milliseconds(), 0);

  // Not recording any more.
  cues.filter_record_event(make_event(oglui::type_button, oglui::event_type::button_pressed, 44));
  EXPECT_EQ(cues.cues[0].event_list.size(), 2u);
}

TEST_F(cue_test, recorder_takes_only_the_operators_own_changes_outside_the_editor) {
  struct filter_case {
    const char* what;
    oglui::event e;
    bool recorded;
  };
  auto flagged = [](oglui::event e, bool external, bool from_cue) {
    e.external_trigger = external;
    e.cue_trigger = from_cue;
    return e;
  };
  const filter_case cases[] = {
      {"button press", make_event(oglui::type_button, oglui::event_type::button_pressed, 5), true},
      {"value change", make_event(oglui::type_slider, oglui::event_type::value_changed, 5), true},
      {"selection change", make_event(oglui::type_list, oglui::event_type::selection_changed, 5), true},
      {"auto value", make_event(oglui::type_slider, oglui::event_type::auto_value, 5), true},
      {"label rename", make_event(oglui::type_label, oglui::event_type::rename, 5), true},
      {"rename of another item", make_event(oglui::type_list, oglui::event_type::rename, 5), false},
      {"mouse down", make_event(oglui::type_button, oglui::event_type::mouse_down, 5), false},
      {"negative id", make_event(oglui::type_button, oglui::event_type::button_pressed, -5), false},
      {"editor item", make_event(oglui::type_button, oglui::event_type::button_pressed, base + 37), false},
      {"last editor item", make_event(oglui::type_button, oglui::event_type::button_pressed, base + 9999), false},
      {"after the editor", make_event(oglui::type_button, oglui::event_type::button_pressed, base + 10000), true},
      {"execute cue button", execute(2999), true},
      {"from a mapping", flagged(make_event(oglui::type_slider, oglui::event_type::value_changed, 5), true, false), false},
      {"from a cue", flagged(make_event(oglui::type_slider, oglui::event_type::value_changed, 5), false, true), false},
  };
  for (const filter_case& c : cases) {
    cue_interface fresh;
    fresh.base_id = base;
    fresh.filter_record_event(record_toggle(true));
    fresh.filter_record_event(c.e);
    EXPECT_EQ(fresh.cues[0].event_list.size(), c.recorded ? 1u : 0u) << c.what;
  }
}

TEST_F(cue_test, a_later_pointer_event_replaces_the_first_earlier_one_of_the_same_item) {
  cue& target = add_cue("A");
  cues.selected_cue_id = target.id;
  auto with_state = [](int id, int state, int value) {
    oglui::event e = make_event(oglui::type_slider, oglui::event_type::value_changed, id);
    e.mouse_state = state;
    e.i_value = value;
    return e;
  };
  cues.record_event(with_state(5, 0, 1));
  cues.record_event(with_state(6, 3, 2));
  cues.record_event(with_state(5, 3, 3));  // replaces the press on item 5
  cues.record_event(with_state(6, 2, 4));  // a release replaces nothing
  cues.record_event(with_state(6, 1, 5));  // a new press replaces the move on item 6
  std::vector<int> values;
  for (const auto& step : target.event_list) values.push_back(step.event.i_value);
  EXPECT_EQ(values, (std::vector<int>{3, 4, 5}));
}

TEST_F(cue_test, execute_cue_presses_that_would_start_cues_endlessly_are_refused_with_a_warning) {
  const int a_id = add_cue("A").id;
  const int b_id = add_cue("B").id;
  const int c_id = add_cue("C").id;
  // B starts C, C starts B: a circle that does not pass through A.
  cues.find_cue(b_id)->event_list.push_back({});
  cues.find_cue(b_id)->event_list.back().event = execute(c_id);
  cues.find_cue(c_id)->event_list.push_back({});
  cues.find_cue(c_id)->event_list.back().event = execute(b_id);

  cues.selected_cue_id = a_id;
  test::log_capture log;
  EXPECT_EQ(cues.record_event(execute(a_id)), -1);  // A would start itself
  EXPECT_EQ(cues.record_event(execute(b_id)), 0);   // B and C never start A
  EXPECT_EQ(log.count(WARNING, cue_interface::loop_warning), 1);

  // A now starts B, and B starts C: C and B may not start A.
  for (const int recording_id : {c_id, b_id}) {
    cues.selected_cue_id = recording_id;
    EXPECT_EQ(cues.record_event(execute(a_id)), -1) << recording_id;
  }
  cues.selected_cue_id = add_cue("D").id;  // reached by none of them
  EXPECT_EQ(cues.record_event(execute(a_id)), 0);
  oglui::event remote = execute(b_id);
  remote.network_event = true;
  cues.selected_cue_id = c_id;
  EXPECT_EQ(cues.record_event(remote), -1);  // refused without a warning
  EXPECT_EQ(log.count(WARNING, cue_interface::loop_warning), 3);
  EXPECT_FALSE(cues.check_cue_loop(77, a_id));
  EXPECT_FALSE(cues.check_cue_loop(a_id, 77));
}

TEST_F(cue_test, nothing_is_recorded_without_a_selected_cue) {
  EXPECT_EQ(cues.record_event(make_event(oglui::type_button, oglui::event_type::button_pressed, 5)), -1);
  EXPECT_TRUE(cues.cues.empty());
}

TEST_F(cue_test, playlists_are_selected_by_number_and_renamed_by_id) {
  media_playlist* mine = cues.playlists.add_playlist();
  ASSERT_NE(mine, nullptr);
  const int id = mine->id;
  EXPECT_TRUE(cues.select_playlist(0));
  EXPECT_EQ(cues.playlists.get_current_playlist(), 0);
  EXPECT_TRUE(cues.select_playlist(media_playlist_interface::first_built_in_number + 1));
  EXPECT_EQ(cues.playlists.get_current_playlist(), 501);
  EXPECT_FALSE(cues.select_playlist(7));
  EXPECT_EQ(cues.playlists.get_current_playlist(), 501);

  EXPECT_TRUE(cues.rename_playlist(id, "Act two"));
  EXPECT_EQ(cues.playlists.get_playlist(0)->name, "Act two");
  EXPECT_FALSE(cues.rename_playlist(id + 100, "nobody"));
}

TEST_F(cue_test, a_cue_lists_cues_are_read_in_its_order_without_unknown_names) {
  // Both join "All", the current list, under the names they are made with.
  cue made;
  cues.new_cue(made);
  cues.new_cue(made);
  cues.find_cue(0)->name = "intro";
  cues.find_cue(1)->name = "finale";
  cues.playlists.get_playlist(500)->items = {{"intro", true}, {"finale", true}};
  media_playlist* mine = cues.playlists.add_playlist();
  ASSERT_NE(mine, nullptr);
  mine->items = {{"finale", true}, {"nobody", true}, {"intro", true}};
  const auto names = [](const std::vector<cue_container>& found) {
    std::string out;
    for (const cue_container& c : found) out += c.cue_name + "=" + std::to_string(c.cue_id) + " ";
    return out;
  };
  EXPECT_EQ(names(cues.get_cue_list_cues(0)), "finale=1 intro=0 ") << "a user list by its index";
  EXPECT_EQ(names(cues.get_cue_list_cues(500)), "intro=0 finale=1 ") << "a system list by 500 + its index";
  EXPECT_EQ(names(cues.get_cue_list_cues(501)), "");
  EXPECT_EQ(names(cues.get_cue_list_cues(7)), "intro=0 finale=1 ") << "no such list: every cue";
  const std::vector<media_playlist> system = cues.get_system_cue_lists();
  ASSERT_EQ(system.size(), 2u);
  EXPECT_EQ(system[0].name, "All");
  EXPECT_EQ(system[1].name, "Recently Added");
  ASSERT_EQ(cues.get_user_cue_lists().size(), 1u);
  EXPECT_EQ(cues.get_user_cue_lists()[0].items.size(), 3u);
}

class cue_panel_test : public oglui::test::oglui_fixture {};

TEST_F(cue_panel_test, panel_visibility_needs_the_cue_widget) {
  cue_interface cues;
  cues.base_id = base;
  test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  cues.set_panel_visible(true);
  EXPECT_EQ(log.count(ERROR, "w_0 != 0"), 1);

  auto& ui = *singleton<oglui::oglui_interface>::get_instance();
  auto* holder = new oglui::container("holder", base + 500, true, true, false, {0, 0});
  auto* widget = new oglui::test::probe_item("Cue Editor", base + 1, oglui::type_widget);
  holder->add_item(widget);
  ui.add_container(holder);
  cues.set_panel_visible(false);
  EXPECT_FALSE(widget->is_visible());
  cues.set_panel_visible(true);
  EXPECT_TRUE(widget->is_visible());
  EXPECT_EQ(log.count(ERROR, "w_0 != 0"), 1);
}

}  // namespace oxel

#include "oxel/timing/clock.h"
#include "tests/support/fake_clock.h"

namespace oxel {
namespace {

// A cue of three steps on items 1, 2 and 3, each 1 s long after a delay of
// 0, 500 and 0 ms, on an injected clock.
class start_cue_test : public cue_test {
 protected:
  void SetUp() override {
    cue_test::SetUp();
    timing::set_time_source(clock.function());
    cue& c = add_cue("fire");
    id = c.id;
    for (int item : {1, 2, 3}) {
      cue_event_info step;
      step.event = make_event(oglui::type_slider, oglui::event_type::value_changed, item);
      step.execution_time.from_milliseconds(1000);
      step.execution_delay.from_milliseconds(item == 2 ? 500 : 0);
      c.event_list.push_back(step);
    }
  }
  void TearDown() override { timing::set_time_source(nullptr); }
  test::fake_clock clock;
  int id = -1;
};

}  // namespace

TEST_F(start_cue_test, every_step_joins_the_running_events_marked_as_cue_triggered) {
  cues.start_cue(id, true);
  ASSERT_EQ(cues.active_events.size(), 3u);
  const std::int64_t now = timing::get_system_time_ms_64();
  for (const cue_event_info& e : cues.active_events) {
    EXPECT_TRUE(e.active);
    EXPECT_TRUE(e.event.cue_trigger);
    EXPECT_EQ(e.start_time, now);
    EXPECT_EQ(e.current_time, now);
  }
  EXPECT_TRUE(cues.find_cue(id)->cue_triggered);
}

TEST_F(start_cue_test, a_restart_inside_a_running_window_retimes_it_and_one_after_it_adds_a_copy) {
  cues.start_cue(id, false);
  clock.advance_ms(700);  // every step's window is still open
  cues.find_cue(id)->event_list[0].event.d_value = 9.0;
  cues.start_cue(id, true);
  ASSERT_EQ(cues.active_events.size(), 3u);
  EXPECT_EQ(cues.active_events[0].start_time, timing::get_system_time_ms_64());
  EXPECT_DOUBLE_EQ(cues.active_events[0].event.d_value, 9.0);
  EXPECT_TRUE(cues.active_events[0].event.cue_trigger);
  EXPECT_FALSE(cues.active_events[0].start_value_taken);

  clock.advance_ms(5000);  // all windows closed
  cues.start_cue(id, false);
  EXPECT_EQ(cues.active_events.size(), 6u);
}

TEST_F(start_cue_test, an_unknown_or_empty_cue_starts_nothing_and_random_mode_starts_one_step) {
  cues.start_cue(id + 100, true);
  EXPECT_TRUE(cues.active_events.empty());
  cue& empty = add_cue("empty");
  cues.start_cue(empty.id, true);
  EXPECT_TRUE(cues.active_events.empty());
  EXPECT_FALSE(cues.find_cue(empty.id)->cue_triggered);

  cues.find_cue(id)->random_mode = true;
  cues.start_cue(id, false);
  EXPECT_EQ(cues.active_events.size(), 1u);
}

}  // namespace oxel
