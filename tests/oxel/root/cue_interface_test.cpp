/*
 * Drives a cue_interface the way the application does and checks what it stores, plays back,
 * undoes and warns about. Toolkit events built by small helpers go into filter_record_event or
 * record_event and become steps of the selected cue; start_cue copies such steps into
 * active_events, and update sends them back out through the toolkit. The cue_test fixture gives a
 * test its own interface with a fixed id base, and firing_test adds a clock that moves only when
 * told to. The undo manager, the toolkit and the time source are shared by the whole process, so
 * tests that alter them start from a known state or put them back afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/fake_calendar.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"

namespace oxel {
namespace {

// The editor's own items count from here. The recorder cases below place the excluded range at
// base to base + 9999, that is 20000 to 29999, with the execute buttons as the exception inside
// it.
constexpr int base = 20000;
using offset = cue_interface::offset;

// A toolkit event of an item of `item_type` and kind `kind`.
oglui::event make_event(int item_type, int kind, int id) {
  // The constructor sets the item type, the id and a value of 1; the kind of event is a separate
  // field and has to be assigned afterwards.
  oglui::event e(item_type, id, 1);
  e.event_type = kind;
  e.event_name = "event " + std::to_string(id);
  return e;
}

// An "Execute Cue" press of cue `cue_id`.
oglui::event execute(int cue_id) {
  // The cue to start travels in the item id itself, as its distance from base + execute_cue, so
  // loop checks can tell which cue a recorded press would start.
  return make_event(oglui::type_button, oglui::event_type::button_pressed, base + offset::execute_cue + cue_id);
}

// Switching recording on or off is an ordinary value change of an editor toggle, with the new
// state as the event's value. Tests pass it to filter_record_event instead of calling a start or
// stop method.
oglui::event record_toggle(bool on) {
  oglui::event e(oglui::type_toggle, base + offset::record_toggle, on);
  e.event_type = oglui::event_type::value_changed;
  return e;
}

// A null list gives an empty vector, so a comparison with a filled list fails cleanly instead of
// crashing. An expectation of "empty" therefore cannot tell an empty playlist from an absent one.
std::vector<std::string> entry_names(const media_playlist* list) {
  std::vector<std::string> names;
  if (list != nullptr)
    for (const media_playlist_item_param& entry : list->items) names.push_back(entry.name);
  return names;
}

// A cue system on a fresh toolkit whose application records what it receives.
class cue_test : public oglui::test::event_recording_fixture {
 protected:
  void SetUp() override {
    event_recording_fixture::SetUp();
    // The id base must be set before events arrive, since it decides which item ids belong to the
    // editor. Tests that create further interfaces to record into set it on them too.
    cues.base_id = base;
  }
  // Creates a cue through new_cue, which records no undo step, and then renames the stored cue
  // found by the id that new_cue wrote into `made`. The rename touches the cue alone: its playlist
  // entry keeps the name it joined with until update_system_playlists rebuilds the list. The
  // reference points into the interface's own storage, so tests keep the id instead once more cues
  // are to be added.
  cue& add_cue(const std::string& name) {
    cue made;
    cues.new_cue(made);
    cue* added = cues.find_cue(made.id);
    added->name = name;
    return *added;
  }
  // Number 500 is the system list "All"; system lists are addressed as 500 plus their index and
  // user lists by the plain index.
  const media_playlist* all() const { return cues.playlists.get_playlist(500); }
  cue_interface cues;
};

}  // namespace

// These defaults matter to tests that fill in just part of a step: a step whose execution_time is
// left alone runs for 2000 ms. A start value id of -1 refers to no item, whereas 0 is a valid one.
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
  // The object answers get_name differently through its notifier base, so the cast is what selects
  // the sender's name. Without it the call gives the undo name checked above.
  EXPECT_EQ(static_cast<const notifier&>(cues).get_name(), "CUE_INTERFACE");
  EXPECT_TRUE(cues.is_undo_enabled());
  // The fixture does nothing to register the interface, so finding its name here shows that a
  // constructed interface is already known to the undo manager.
  const auto names = singleton<undo_manager>::get_instance()->get_object_names();
  EXPECT_NE(std::find(names.begin(), names.end(), "Cue_Editor"), names.end());
  EXPECT_EQ(cues.selected_cue_id, -1);
  EXPECT_EQ(cues.view_mode, 1);
  EXPECT_EQ(cues.last_full_widget_width, 900);
  EXPECT_EQ(cues.offset_frames, 2);
  EXPECT_FALSE(cues.hold);
  EXPECT_FALSE(cues.value_request_callback);
  EXPECT_FALSE(cues.has_editor());
}

// ---------------------------------------------------------------- names

TEST_F(cue_test, new_cues_take_the_first_free_number_and_join_the_current_playlist) {
  test::fake_calendar calendar(1798865491);
  const char* const expected[] = {"new cue", "new cue (2)", "new cue (3)"};
  // Traced: with no cues the first gets the plain name and id 0; the second finds one such name
  // and becomes "(2)" with id 1; the third becomes "(3)" with id 2. The calendar moves 1000 ms per
  // round, which is why the creation times differ by exactly i seconds.
  for (int i = 0; i < 3; ++i) {
    cue made;
    cues.new_cue(made);
    EXPECT_EQ(made.name, expected[i]);
    EXPECT_EQ(made.id, i);
    EXPECT_EQ(cues.selected_cue_id, i);
    EXPECT_EQ(made.creation_time, 1798865491 + i) << "the calendar's second at its making";
    calendar.advance_ms(1000);
  }
  EXPECT_EQ(entry_names(all()), (std::vector<std::string>{"new cue", "new cue (2)", "new cue (3)"}));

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

TEST_F(cue_test, copies_are_named_after_their_source_and_numbered_above_every_cue) {
  cue& a = add_cue("A");
  cue_event_info step;
  step.name = "fade";
  a.event_list.push_back(step);
  a.random_mode = true;
  // Raising B's id to 7 separates "highest id plus one" from "number of cues": the first copy must
  // get 8, although just two cues exist.
  add_cue("B").id = 7;
  // copy_cue works on the selected cue and then selects the copy, so the selection is set before
  // the call and read again after it to find the result. The lambda returns the cue by value,
  // which keeps `first` valid when later copies grow the container.
  const auto copy_of = [this](const std::string& source) {
    cues.selected_cue_id = cues.find_cue_id(source);
    cues.copy_cue();
    return *cues.find_cue(cues.selected_cue_id);
  };
  const cue first = copy_of("A");
  EXPECT_EQ(first.name, "copy of A");
  EXPECT_EQ(first.id, 8);
  ASSERT_EQ(first.event_list.size(), 1u);
  EXPECT_EQ(first.event_list[0].name, "fade");
  EXPECT_TRUE(first.random_mode);
  // The number counts copies of one source. A again gives (2) and then (3), while copying "copy of
  // A" starts a series of its own without a number.
  EXPECT_EQ(copy_of("A").name, "copy (2) of A");
  EXPECT_EQ(copy_of("A").name, "copy (3) of A");
  EXPECT_EQ(copy_of("copy of A").name, "copy of copy of A");
  EXPECT_EQ(entry_names(all()).back(), "copy of copy of A") << "copies join the current playlist";

  // No cue has id 99, so the selection points at nothing and copy_cue has to leave the container
  // as it is.
  cues.selected_cue_id = 99;
  const std::size_t count = cues.cues.size();
  cues.copy_cue();
  EXPECT_EQ(cues.cues.size(), count) << "nothing without a selected cue";
}

TEST_F(cue_test, new_and_copied_cues_join_whichever_playlist_is_current) {
  // 0 is the user list just added and 501 the second system list, so both kinds of target are
  // covered. copy_cue needs no selection step here because new_cue has already selected the cue it
  // made.
  for (const int number : {0, 501}) {
    cue_interface fresh;
    fresh.playlists.add_playlist();
    fresh.playlists.set_current_playlist(number);
    cue made;
    fresh.new_cue(made);
    fresh.copy_cue();
    EXPECT_EQ(entry_names(fresh.current_playlist()), (std::vector<std::string>{"new cue", "copy of new cue"}))
        << number;
  }
}

TEST_F(cue_test, deleting_a_cue_removes_every_entry_of_its_name_from_every_playlist) {
  add_cue("A");
  const int b = add_cue("B").id;
  // Deletion finds playlist entries by name, and add_cue renames a cue after it has joined its
  // list. Without this refresh the entries in "All" would still carry the default name and match
  // neither A nor B.
  cues.update_system_playlists();
  media_playlist* mine = cues.playlists.add_playlist();
  // B stands here twice, on both sides of A, so a removal that stopped at the first match would
  // leave one behind.
  mine->items = {{"B", true}, {"A", true}, {"B", true}};
  cues.playlists.get_playlist(501)->items = {{"B", true}};
  cues.playlists.set_current_playlist(0);
  // The cue being deleted is also the selected one, which forces a new choice. The current list is
  // user list 0, and once both B entries are gone its first cue is A.
  cues.selected_cue_id = b;
  cues.delete_cue(b);
  EXPECT_EQ(cues.find_cue(b), nullptr);
  EXPECT_EQ(entry_names(cues.playlists.get_playlist(0)), (std::vector<std::string>{"A"}));
  EXPECT_EQ(entry_names(all()), (std::vector<std::string>{"A"}));
  EXPECT_TRUE(entry_names(cues.playlists.get_playlist(501)).empty());
  EXPECT_EQ(cues.selected_cue_id, cues.find_cue_id("A")) << "the playlist's first cue is selected";
  cues.delete_cue(b);
  EXPECT_EQ(cues.cues.size(), 1u) << "a missing cue changes nothing";
}

// ---------------------------------------------------------------- recording

TEST_F(cue_test, record_toggle_records_into_the_selected_cue_or_a_new_one) {
  // No cue is selected at this point, so switching the toggle on first creates "new cue" and then
  // records into it.
  cues.filter_record_event(record_toggle(true));
  ASSERT_TRUE(cues.is_recording());
  ASSERT_EQ(cues.cues.size(), 1u);
  EXPECT_EQ(cues.recording.snapshot.name, "new cue");

  cues.filter_record_event(make_event(oglui::type_slider, oglui::event_type::value_changed, 42));
  cues.filter_record_event(make_event(oglui::type_button, oglui::event_type::button_pressed, 43));
  // The toggle event itself adds no step: the two expected below are the slider and the button.
  // The snapshot is the cue as it stood at the start of recording, hence its event count of 0 even
  // now.
  cues.filter_record_event(record_toggle(false));
  EXPECT_FALSE(cues.is_recording());
  EXPECT_EQ(cues.recording.event_count, 0);  // the snapshot was taken when recording started

  const auto& steps = cues.cues[0].event_list;
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].name, "event 42");
  EXPECT_EQ(steps[0].execution_time.get_milliseconds(), 2000);  // a slider glides
  // A button press has nothing to glide through, so the recorder sets its execution time to 0
  // instead of leaving the 2000 ms default, and it is then sent in a single frame.
  EXPECT_EQ(steps[1].execution_time.get_milliseconds(), 0);
  EXPECT_EQ(steps[1].execution_delay.get_milliseconds(), 0);

  // Not recording any more.
  cues.filter_record_event(make_event(oglui::type_button, oglui::event_type::button_pressed, 44));
  EXPECT_EQ(cues.cues[0].event_list.size(), 2u);
}

// Walks a table of events through a recorder that has just been switched on. The id cases test
// both edges of the editor's range: 29999 is left out and 30000 is recorded, while an execute
// button is recorded although its id lies inside the range. A rename counts for a label but not
// for a list. The two flagged cases repeat a slider change that is otherwise recorded, so the flag
// alone decides them.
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
    // A new interface per case means cues[0] is the cue that the toggle created, and its step
    // count can come only from the event under test.
    cue_interface fresh;
    fresh.base_id = base;
    fresh.filter_record_event(record_toggle(true));
    fresh.filter_record_event(c.e);
    EXPECT_EQ(fresh.cues[0].event_list.size(), c.recorded ? 1u : 0u) << c.what;
  }
}

// The show looping at its end moves the time-code slider through the toolkit
// as the operator would; the cue being recorded keeps only what the operator did.
TEST_F(cue_test, recorder_leaves_out_the_events_the_program_raises_itself) {
  // The callback plays the application's part and forwards what the toolkit delivers to the
  // recorder, so the way an event was dispatched is able to influence the outcome.
  oglui::test::ui().set_event_callback([this](oglui::event& e) {
    cues.filter_record_event(e);
    return true;
  });
  cues.filter_record_event(record_toggle(true));
  oglui::event loop = make_event(oglui::type_slider_ltc, oglui::event_type::value_changed, 1013);
  loop.event_name.clear();
  loop.d_value = 0.0;
  // The same event is sent ten times by the program here and once as the operator's further down.
  // Type, id and value are equal, so only the dispatch route can tell them apart.
  for (int frame = 0; frame < 10; ++frame) oglui::test::ui().dispatch_program_event(loop);
  oglui::event pause = make_event(oglui::type_toggle, oglui::event_type::value_changed, 1016);
  oglui::test::ui().dispatch_program_event(pause);
  oglui::test::ui().dispatch_event(make_event(oglui::type_slider, oglui::event_type::value_changed, 42));
  // The same item moved by the operator after the program did is recorded.
  oglui::test::ui().dispatch_event(loop);
  cues.filter_record_event(record_toggle(false));
  ASSERT_EQ(cues.cues.size(), 1u);
  std::vector<int> recorded;
  for (const cue_event_info& step : cues.cues[0].event_list) recorded.push_back(step.event.id);
  // Item 1013 appears once, from the operator's own move, and after 42. The program's earlier
  // moves neither left steps behind nor marked the item as one to ignore.
  EXPECT_EQ(recorded, (std::vector<int>{42, 1013}));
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
  // Traced by value: 1 and 2 are stored; 3 removes 1 and goes to the end, giving 2, 3; the release
  // 4 is just appended, giving 2, 3, 4; 5 removes 2, the first step of item 6, and leaves 4 alone.
  // The result is 3, 4, 5, so a replacement moves to the end and does not take the old position.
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
  // The width is fixed so that the centre is known: half of 1000 is the 500 used in the position
  // check.
  oglui::test::ui().set_surface_size(1000, 600);
  // The ids are kept rather than the references, since later add_cue calls may move the stored
  // cues.
  const int a_id = add_cue("A").id;
  const int b_id = add_cue("B").id;
  const int c_id = add_cue("C").id;
  // B starts C, C starts B: a circle that does not pass through A.
  cues.find_cue(b_id)->event_list.push_back({});
  cues.find_cue(b_id)->event_list.back().event = execute(c_id);
  cues.find_cue(c_id)->event_list.push_back({});
  cues.find_cue(c_id)->event_list.back().event = execute(b_id);
  // Counts the open boxes that carry the loop warning by title, text and first button. Boxes stay
  // open during the test, so the number adds up from one refusal to the next.
  const auto warnings = [] {
    int count = 0;
    for (const oglui::container* c : oglui::test::ui().get_modal_containers())
      if (const auto* box = dynamic_cast<const oglui::message_box*>(c))
        if (box->get_title() == "Warning" && box->get_message() == cue_interface::loop_warning &&
            box->get_buttons()[0].label == "OK")
          ++count;
    return count;
  };

  cues.selected_cue_id = a_id;
  // record_event answers -1 for a refused event. The accepted press of B below answers 0, being
  // the first step in A.
  EXPECT_EQ(cues.record_event(execute(a_id)), -1);  // A would start itself
  ASSERT_EQ(warnings(), 1);
  const oglui::container* box = oglui::test::ui().get_modal_containers().back();
  EXPECT_EQ(box->get_position().x(), 500 - box->get_width() / 2) << "centred on the surface";
  EXPECT_EQ(cues.record_event(execute(b_id)), 0);  // B and C never start A

  // A now starts B, and B starts C: C and B may not start A.
  for (const int recording_id : {c_id, b_id}) {
    // Recording a start of A into C would close the circle C, A, B, C, and into B the shorter
    // circle B, A, B. Both are refused, each with its own warning.
    cues.selected_cue_id = recording_id;
    EXPECT_EQ(cues.record_event(execute(a_id)), -1) << recording_id;
  }
  // A leads to B, and B and C lead to each other, but none of them starts D. The search has to end
  // although it walks into that circle, and then accept the press.
  cues.selected_cue_id = add_cue("D").id;  // reached by none of them
  EXPECT_EQ(cues.record_event(execute(a_id)), 0);
  oglui::event remote = execute(b_id);
  // A network event goes through the same loop check and is refused as well, but opens no box. The
  // total of 3 is one from A, one from C and one from B.
  remote.network_event = true;
  cues.selected_cue_id = c_id;
  EXPECT_EQ(cues.record_event(remote), -1);  // refused without a warning
  EXPECT_EQ(warnings(), 3);
  EXPECT_EQ(cues.find_cue(c_id)->event_list.size(), 1u) << "nothing was recorded into C";
  // An id without a cue on either side has no steps to follow, so no loop is reported.
  EXPECT_FALSE(cues.check_cue_loop(77, a_id));
  EXPECT_FALSE(cues.check_cue_loop(a_id, 77));
}

// record_event never creates a cue by itself: with the initial selection of -1 it refuses the
// event. Creating one is part of switching the record toggle on.
TEST_F(cue_test, nothing_is_recorded_without_a_selected_cue) {
  EXPECT_EQ(cues.record_event(make_event(oglui::type_button, oglui::event_type::button_pressed, 5)), -1);
  EXPECT_TRUE(cues.cues.empty());
}

// ---------------------------------------------------------------- undo

TEST_F(cue_test, undo_steps_hold_the_state_before_the_command_and_undo_restores_it) {
  undo_manager& undo = *singleton<undo_manager>::get_instance();
  // The undo manager is a singleton that other tests use too, so the counts below hold only from
  // an emptied history.
  undo.clear();
  add_cue("two words");
  // add_new_cue is the command that pushes an undo step, whereas add_cue above pushed none. That
  // is why the count is 1 and undoing later stops at the cue "two words".
  cues.add_new_cue();
  ASSERT_EQ(undo.get_undo_count(), 1u);
  EXPECT_EQ(undo.get_last_undo_action()->get_name(), "cue_interface_undo_action");
  cues.add_playlist();
  ASSERT_EQ(undo.get_undo_count(), 2u);
  EXPECT_EQ(undo.get_last_undo_action()->get_name(), "playlist_undo_action");
  ASSERT_EQ(cues.playlists.get_user_playlists().size(), 1u);

  // Steps come back in reverse order. The playlist step restores playlists alone and leaves 2
  // cues; the cue step then takes the count from 2 to 1, and redo brings it to 2 again.
  undo.undo();
  EXPECT_TRUE(cues.playlists.get_user_playlists().empty());
  EXPECT_EQ(cues.cues.size(), 2u) << "a playlist step leaves the cues";
  undo.undo();
  ASSERT_EQ(cues.cues.size(), 1u);
  EXPECT_EQ(cues.cues[0].name, "two words");
  undo.redo();
  EXPECT_EQ(cues.cues.size(), 2u);

  // An action whose name is neither of the two the interface uses has no inverse, and the answer
  // is null.
  const undo_action other(&cues, "something_else");
  EXPECT_EQ(cues.make_inverse_action(other), nullptr);
  // The history outlives this test's interface, so steps made for it are dropped while it still
  // exists.
  undo.clear();
}

TEST_F(cue_test, with_undo_off_commands_still_work_and_push_nothing) {
  undo_manager& undo = *singleton<undo_manager>::get_instance();
  undo.clear();
  // There are two independent switches, one in the manager and one on the object. The first pass
  // turns off the manager's alone and the second the object's alone; either one must suppress the
  // step.
  for (const bool manager_off : {true, false}) {
    undo.is_enable_ = !manager_off;
    cues.set_undo_enabled(manager_off);
    EXPECT_EQ(cues.make_undo_action(), nullptr);
    EXPECT_EQ(cues.make_playlist_undo_action(), nullptr);
    const std::size_t count = cues.cues.size();
    // The new cue becomes the selected one, so duplicate_cue has a source. Together they add 2
    // cues, while the history stays empty.
    cues.add_new_cue();
    cues.duplicate_cue();
    cues.add_playlist();
    EXPECT_EQ(cues.cues.size(), count + 2);
    EXPECT_EQ(undo.get_undo_count(), 0u);
  }
  // Both switches go back on; the manager's matters most because it is shared with the tests that
  // follow.
  undo.is_enable_ = true;
  cues.set_undo_enabled(true);
}

TEST_F(cue_test, playlists_are_chosen_by_their_row_or_toggle_and_renamed_by_id) {
  media_playlist* mine = cues.playlists.add_playlist();
  ASSERT_NE(mine, nullptr);
  const int id = mine->id;
  oglui::event row(oglui::type_list, base + offset::playlist_list, 0);
  row.event_type = oglui::event_type::selection_changed;
  cues.select_playlist_row(row);
  EXPECT_EQ(cues.playlists.get_current_playlist(), 0);
  // The toggle's distance from system_playlist is the system list's index, so 1 selects 500 + 1 =
  // 501.
  cues.select_system_playlist(oglui::event(oglui::type_toggle, base + offset::system_playlist + 1, true));
  EXPECT_EQ(cues.playlists.get_current_playlist(), 501);
  row.i_value = -1;
  cues.select_playlist_row(row);
  EXPECT_EQ(cues.playlists.get_current_playlist(), 500) << "no row: All";

  oglui::event renamed(oglui::type_list, base + offset::playlist_list, 0);
  renamed.event_type = oglui::event_type::rename;
  // A rename finds its list through the id in caller_id, not through the row. With id + 100 no
  // list matches, and the name given before stays.
  renamed.caller_id = id;
  renamed.s_value = "Act two";
  cues.rename_playlist(renamed);
  EXPECT_EQ(cues.playlists.get_playlist(0)->name, "Act two");
  renamed.caller_id = id + 100;
  renamed.s_value = "nobody";
  cues.rename_playlist(renamed);
  EXPECT_EQ(cues.playlists.get_playlist(0)->name, "Act two");
}

TEST_F(cue_test, system_playlists_list_every_cue_and_the_recent_ones) {
  // "Recent" holds the cues of the last two days, the first second included.
  test::fake_calendar calendar(1798865491);
  // Two days are 172800 seconds. A cue exactly that old is still recent, and one second more puts
  // it out.
  add_cue("old").creation_time = 1798865491 - 172801;
  add_cue("two days").creation_time = 1798865491 - 172800;
  add_cue("fresh");
  // Emptying the list first shows that update_system_playlists rebuilds it from the cues rather
  // than adding to what is there.
  cues.playlists.get_playlist(500)->items.clear();
  cues.update_system_playlists();
  EXPECT_EQ(entry_names(all()), (std::vector<std::string>{"old", "two days", "fresh"}));
  EXPECT_EQ(entry_names(cues.playlists.get_playlist(501)), (std::vector<std::string>{"two days", "fresh"}));
}

TEST_F(cue_test, a_cue_lists_cues_are_read_in_its_order_without_unknown_names) {
  add_cue("intro");
  add_cue("finale");
  media_playlist* mine = cues.playlists.add_playlist();
  ASSERT_NE(mine, nullptr);
  // The order is the reverse of the cues' own, with a name in the middle that no cue has. The
  // result must follow the list, finale (id 1) before intro (id 0), and skip the unknown name.
  mine->items = {{"finale", true}, {"nobody", true}, {"intro", true}};
  cues.playlists.get_playlist(500)->items = {{"intro", true}, {"finale", true}};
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
  // The raw list keeps all three entries, the unknown one included. Leaving it out happens in
  // get_cue_list_cues, not in the stored playlist.
  EXPECT_EQ(cues.get_user_cue_lists()[0].items.size(), 3u);
}

TEST_F(cue_test, panel_visibility_needs_the_cue_widget) {
  test::log_capture log;
  {
    // Before build_ui there is no widget, so the call is expected to assert. The guard is confined
    // to this block, so later assertions are not expected, and the final count of 1 confirms that
    // none followed.
    oxel::test::expect_assertions expected_assertions;
    cues.set_panel_visible(true);
  }
  EXPECT_EQ(log.count(ERROR, "w_0 != 0"), 1);
  cues.build_ui(base);
  oglui::widget* widget = cues.get_editor_widget();
  ASSERT_NE(widget, nullptr);
  cues.set_panel_visible(false);
  EXPECT_FALSE(widget->is_visible());
  cues.set_panel_visible(true);
  EXPECT_TRUE(widget->is_visible());
  EXPECT_EQ(log.count(ERROR, "w_0 != 0"), 1);
}

// ---------------------------------------------------------------- firing

namespace {

// Cues on an injected clock; the events the toolkit hands to the application
// are those of `events`.
class firing_test : public cue_test {
 protected:
  void SetUp() override {
    cue_test::SetUp();
    // Replaces the time source for the whole process, so playback time passes only through
    // clock.advance_ms.
    timing::set_time_source(clock.function());
  }
  void TearDown() override {
    // The installed function belongs to `clock`, a member of this fixture, so it is taken out
    // before the fixture goes away.
    timing::set_time_source(nullptr);
    cue_test::TearDown();
  }
  // A cue of one step on a slider that the toolkit does not know.
  int slider_cue(double target, int time_ms, double ease_in = 0.0, double ease_out = 0.0) {
    cue& c = add_cue("glide");
    cue_event_info step;
    step.name = "opacity";
    step.event = make_event(oglui::type_slider, oglui::event_type::value_changed, 77);
    step.event.d_value = target;
    step.execution_time.from_milliseconds(time_ms);
    step.ease_in = ease_in;
    step.ease_out = ease_out;
    c.event_list.push_back(step);
    return c.id;
  }
  // Advances the clock, runs one frame and answers the values sent in it.
  std::vector<double> frame_after(double ms) {
    // The clock moves before update, so a frame sees the new time. Clearing `events` in between
    // limits the answer to what this one frame sent; an empty result means the frame sent nothing.
    clock.advance_ms(ms);
    events.clear();
    cues.update();
    std::vector<double> sent;
    for (const oglui::event& e : events) sent.push_back(e.d_value);
    return sent;
  }
  test::fake_clock clock;
};

}  // namespace

// Glides from 0 to 100 in 2000 ms. At 500 ms a quarter of the time has passed: without easing that
// gives 25, and with both easings at 1 it gives 15.625, which is 100 times 3t² - 2t³ at t = 0.25.
// The run ends at 2000 ms, the frames then stand at 2010, 11999 and 12000 ms, and the ended event
// is dropped at the last of these, exactly 10 s after its end.
TEST_F(firing_test, a_slider_glides_from_its_value_to_the_recorded_one_along_the_eased_curve) {
  struct glide_case {
    double ease_in, ease_out;
    double at_500;
  };
  for (const glide_case& c : {glide_case{0, 0, 25.0}, glide_case{1, 1, 15.625}}) {
    cues.cues.clear();
    cues.active_events.clear();
    const int id = slider_cue(100.0, 2000, c.ease_in, c.ease_out);
    // Item 77 is not in the toolkit, so the start value comes from this callback, which writes it
    // into the event and returns true.
    cues.value_request_callback = [](oglui::event& e) {
      e.d_value = 0.0;
      return true;
    };
    cues.start_cue(id, true);
    EXPECT_EQ(frame_after(0), std::vector<double>{0.0});
    EXPECT_EQ(frame_after(500), std::vector<double>{c.at_500}) << c.ease_in;
    EXPECT_EQ(frame_after(1500), std::vector<double>{100.0}) << "exactly the recorded value at the end";
    EXPECT_TRUE(frame_after(10).empty()) << "nothing once it ended";
    EXPECT_EQ(cues.active_events.size(), 1u);
    EXPECT_FALSE(cues.active_events[0].active);
    frame_after(9989);
    EXPECT_EQ(cues.active_events.size(), 1u) << "kept until 10 s after its end";
    frame_after(1);
    EXPECT_TRUE(cues.active_events.empty());
  }
}

TEST_F(firing_test, sent_events_carry_the_cue_trigger_flag_and_record_no_undo_step) {
  undo_manager& undo = *singleton<undo_manager>::get_instance();
  undo.clear();
  std::vector<bool> undo_during;
  // Besides keeping the event, this callback notes the undo switch at the moment of delivery.
  // Looking at it after the frame would miss the change, because it is on again by then.
  oglui::test::ui().set_event_callback([&](oglui::event& e) {
    events.push_back(e);
    undo_during.push_back(undo.is_enable_);
    return true;
  });
  const int id = slider_cue(1.0, 0);
  cues.start_cue(id, true);
  frame_after(0);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].cue_trigger);
  EXPECT_EQ(undo_during, std::vector<bool>{false});
  EXPECT_TRUE(undo.is_enable_) << "switched on again after";
  EXPECT_EQ(undo.get_undo_count(), 0u);
}

TEST_F(firing_test, a_press_without_execution_time_is_sent_once_after_its_delay) {
  cue& c = add_cue("press");
  cue_event_info step;
  step.event = make_event(oglui::type_button, oglui::event_type::button_pressed, 55);
  // The default of 2000 ms would make this a timed step, so it is set to zero. The press is then
  // due at 300 ms: nothing at 299, one event at 300 and none in the frames after.
  step.execution_time = timing::time();
  step.execution_delay.from_milliseconds(300);
  c.event_list.push_back(step);
  cues.start_cue(c.id, true);
  EXPECT_TRUE(frame_after(299).empty());
  EXPECT_EQ(frame_after(1).size(), 1u);
  EXPECT_TRUE(frame_after(16).empty());
  EXPECT_TRUE(frame_after(16).empty());
}

TEST_F(firing_test, the_start_value_comes_from_the_live_item_before_the_value_request) {
  auto* holder = new oglui::widget("holder", 900, true, false, false);
  auto* live = new oglui::slider("live", 77, 40.0, 0.0, 100.0);
  holder->add_item(live);
  oglui::test::ui().add_container(holder);
  int requests = 0;
  cues.value_request_callback = [&requests](oglui::event& e) {
    ++requests;
    e.d_value = 90.0;
    return true;
  };
  const int id = slider_cue(60.0, 1000);
  cues.start_cue(id, true);
  EXPECT_EQ(frame_after(0), std::vector<double>{40.0});
  EXPECT_EQ(requests, 0);
  oglui::test::ui().remove_container(holder, true);
  // Clearing the running copy makes the second start a run of its own; otherwise it would retime
  // the first, whose 1000 ms are still open.
  cues.active_events.clear();
  cues.start_cue(id, true);
  EXPECT_EQ(frame_after(0), std::vector<double>{90.0}) << "no item: the callback answers";
  EXPECT_EQ(requests, 1);
  // Halfway from 90 to 60 is 75. The start value is kept from the first frame, so the callback is
  // not asked again.
  EXPECT_EQ(frame_after(500), std::vector<double>{75.0});
  EXPECT_EQ(requests, 1) << "asked once per run";
}

TEST_F(firing_test, a_second_start_while_a_copy_runs_retimes_it_and_one_after_it_adds_a_copy) {
  cue& c = add_cue("fire");
  const int id = c.id;
  // Items 1 and 3 run from 0 to 1000 ms and item 2, delayed by 500, until 1500 ms. At 700 ms all
  // three are therefore still open, and the second start must reuse the three copies.
  for (int item : {1, 2, 3}) {
    cue_event_info step;
    step.event = make_event(oglui::type_slider, oglui::event_type::value_changed, item);
    step.execution_time.from_milliseconds(1000);
    step.execution_delay.from_milliseconds(item == 2 ? 500 : 0);
    c.event_list.push_back(step);
  }
  cues.start_cue(id, false);
  ASSERT_EQ(cues.active_events.size(), 3u);
  for (const cue_event_info& e : cues.active_events) {
    EXPECT_TRUE(e.active);
    EXPECT_FALSE(e.event.cue_trigger);
  }
  clock.advance_ms(700);  // every step's window is still open
  // Changing the stored step shows that a retimed copy takes over the cue's present event as well
  // as a new start time. It also has to fetch its start value anew.
  cues.find_cue(id)->event_list[0].event.d_value = 9.0;
  cues.start_cue(id, true);
  ASSERT_EQ(cues.active_events.size(), 3u);
  EXPECT_EQ(cues.active_events[0].start_time, timing::get_system_time_ms_64());
  EXPECT_DOUBLE_EQ(cues.active_events[0].event.d_value, 9.0);
  EXPECT_TRUE(cues.active_events[0].event.cue_trigger);
  EXPECT_FALSE(cues.active_events[0].start_value_taken);
  EXPECT_TRUE(cues.find_cue(id)->cue_triggered);

  clock.advance_ms(5000);  // all windows closed
  // At 5700 ms the retimed windows have closed, so three new copies join the three ended ones. No
  // update has run in between, so the old ones are still there and the total is 6.
  cues.start_cue(id, false);
  EXPECT_EQ(cues.active_events.size(), 6u);
}

TEST_F(firing_test, an_unknown_or_empty_cue_starts_nothing_and_random_mode_starts_one_step) {
  const unsigned seed = 20270102;
  // A fixed seed makes the random choice repeatable, and the trace prints it along with a failure.
  std::srand(seed);
  SCOPED_TRACE("rand() seed " + std::to_string(seed));
  cue& c = add_cue("fire");
  for (int item : {1, 2, 3, 4}) {
    cue_event_info step;
    step.event = make_event(oglui::type_button, oglui::event_type::button_pressed, item);
    c.event_list.push_back(step);
  }
  cues.start_cue(c.id + 100, true);
  EXPECT_TRUE(cues.active_events.empty());
  cue& empty = add_cue("empty");
  cues.start_cue(empty.id, true);
  EXPECT_TRUE(cues.active_events.empty());
  EXPECT_FALSE(empty.cue_triggered);

  // Looked up again by name because adding "empty" may have moved the cue that `c` refers to.
  cue* fire = cues.find_cue(cues.find_cue_id("fire"));
  fire->random_mode = true;
  for (int run = 0; run < 8; ++run) {
    // Without this, copies from earlier runs would remain and the count of 1 could not show that a
    // start picks a single step.
    cues.active_events.clear();
    cues.start_cue(fire->id, false);
    ASSERT_EQ(cues.active_events.size(), 1u);
    EXPECT_GE(cues.active_events[0].event.id, 1);
    EXPECT_LE(cues.active_events[0].event.id, 4);
  }
  EXPECT_EQ(frame_after(0).size(), 1u);
}

TEST_F(firing_test, hold_stops_every_running_event_until_released) {
  const int id = slider_cue(100.0, 0);
  cues.start_cue(id, true);
  cues.hold = true;
  // The event was due at once, yet 100 ms pass in which hold keeps it back. It is not lost: the
  // first frame after the release sends it without the clock moving further.
  EXPECT_TRUE(frame_after(100).empty());
  cues.hold = false;
  EXPECT_EQ(frame_after(0).size(), 1u);
}

}  // namespace oxel
