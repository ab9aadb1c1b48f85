/*
 * Drives a cue_interface the way a user or another station would, with toolkit events, key presses
 * and answers to message boxes, and then compares the cues, playlists and active events with what
 * the widgets show. The fixture builds the editor at a fixed base id and routes the toolkit's
 * events to the cue system. Most tests add named cues, which also selects them, deliver an event
 * and look the cue up again before checking it. Events marked as network events stand for another
 * station and follow different rules, such as opening no box. The undo manager is shared by the
 * whole process, so it is emptied around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/menu_bar.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/notification_listener.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/timing/clock.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/fake_clock.h"

namespace oxel {
namespace {

// An editor item's id is this base plus its offset, and an "Execute Cue" button adds the cue's id
// on top. The ids 77, 78, 900 and 12345 used below lie under the base, so they are not the
// editor's.
constexpr int base = 70000;
using offset = cue_interface::offset;

// Counts the cue system's "modified" notifications.
class dirty_counter : public notification_listener {
 public:
  dirty_counter() : notification_listener("CUE_INTERFACE") {}
  // Unsubscribes while count still exists, so no notification can reach a half-destroyed listener.
  ~dirty_counter() override { unsubscribe(); }
  void on_notification(const notifier*, const std::string& text) override {
    if (text == "DIRTY_NOTIFICATION_MESSAGE") ++count;
  }
  int count = 0;
};

// The editor built on a fresh toolkit whose application hands every event
// to the cue system, as the program does.
class cue_editor_test : public oglui::test::oglui_fixture {
 protected:
  void SetUp() override {
    // The base fixture comes first, because the lines after it already use the toolkit.
    oglui_fixture::SetUp();
    ui().set_surface_size(1920, 1080);
    // Keys pressed through the toolkit reach the cue system by this route, whereas deliver() below
    // calls it directly.
    ui().set_event_callback([this](oglui::event& e) {
      cues.on_ui_event(e);
      return true;
    });
    singleton<undo_manager>::get_instance()->clear();
    cues.build_ui(base);
  }
  void TearDown() override {
    // Undo steps left in the singleton would reach the next test, and one of the tests counts them
    // exactly.
    singleton<undo_manager>::get_instance()->clear();
    oglui_fixture::TearDown();
  }
  static oglui::oglui_interface& ui() { return oglui::test::ui(); }
  // Gives null when there is no such item or when it is not a T. editor() and cue_rows()
  // dereference without a check, so they need a built editor.
  template <typename T>
  T* find(int item_offset, int type) {
    return dynamic_cast<T*>(ui().get_item(base + item_offset, type));
  }
  oglui::widget& editor() { return *cues.get_editor_widget(); }
  oglui::list& cue_rows() { return *find<oglui::list>(offset::cue_list, oglui::type_list); }
  std::vector<std::string> row_texts(oglui::list& rows) {
    std::vector<std::string> texts;
    for (const oglui::list_item* row : rows.get_list_items()) texts.push_back(row->get_label());
    return texts;
  }
  // An event of the editor's item, handled as the toolkit would deliver it.
  oglui::event send(int item_offset, int kind = oglui::event_type::button_pressed, bool remote = false) {
    // Sent as a button event with value 0 whatever the item is; tests that need another type or a
    // value build the event themselves.
    oglui::event e(oglui::type_button, base + item_offset, 0);
    e.event_type = kind;
    e.network_event = remote;
    return deliver(e);
  }
  // Works on its own copy and returns it after handling, so a test can see what the handler wrote
  // into the event, such as the offset put into a_data. The toolkit's queue is flushed afterwards,
  // so events raised by the handler have also been processed before the test looks.
  oglui::event deliver(oglui::event e) {
    cues.on_ui_event(e);
    ui().deliver_events();
    return e;
  }
  void press_key(int key) {
    ui().on_key(key, oglui::key_phases::first_press);
    ui().on_key(key, oglui::key_phases::release);
  }
  // Answers the open box with its key; the answered box goes, as the next frame would take it.
  void answer(int key) {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(ui().on_key(key, oglui::key_phases::first_press));
    ui().on_key(key, oglui::key_phases::release);
    // Answered boxes are gathered first and deleted afterwards, so nothing is deleted while the
    // modal list is being walked.
    std::vector<oglui::container*> answered;
    for (oglui::container* c : ui().get_modal_containers())
      if (const auto* box = dynamic_cast<const oglui::message_box*>(c))
        if (!box->is_open()) answered.push_back(c);
    for (oglui::container* c : answered) delete c;
  }
  // The message boxes open on the modal stack, by title.
  const oglui::message_box* open_box(const std::string& title) {
    for (oglui::container* c : ui().get_modal_containers())
      if (const auto* box = dynamic_cast<const oglui::message_box*>(c))
        if (box->get_title() == title && box->is_open()) return box;
    return nullptr;
  }
  // Relies on add_new_cue selecting the cue it adds. The name is written directly, without the
  // checks of a rename event, so the system playlists and the list view have to be refreshed by
  // hand. Tests that go on adding cues keep the id rather than the returned reference.
  cue& add_named_cue(const std::string& name) {
    cues.add_new_cue();
    cue* c = cues.find_cue(cues.selected_cue_id);
    c->name = name;
    cues.update_system_playlists();
    cues.update_cue_list_view();
    return *c;
  }

  cue_interface cues;
};

}  // namespace

TEST_F(cue_editor_test, v_toggles_the_list_and_the_full_view_and_a_remote_toggle_applies_its_view) {
  EXPECT_EQ(editor().get_label(), "Cue Editor");
  EXPECT_EQ(editor().get_id(), base + 1);
  cues.apply_view_mode();
  // The two view entries in the editor's menu bar act as a pair: the one for the current mode is
  // on and the other is off.
  const auto view_menu = [this](int item_offset) {
    return dynamic_cast<oglui::menu_toggle*>(editor().get_menu_bar()->find_item(base + item_offset, 0))->get_value();
  };
  struct view_case {
    int mode, width;
    bool right_shown;
  };
  // Mode 1 is the list view with the right column hidden, mode 0 the full view with both sides
  // shown.
  const view_case list_view{1, 180, false}, full_view{0, 992, true};
  const auto expect_view = [&](const view_case& v) {
    EXPECT_EQ(cues.view_mode, v.mode);
    // The view's width, or what its columns take when that is more.
    EXPECT_GE(editor().get_width(), v.width);
    // Hidden columns are left out, since the right column may well be wider than the whole list
    // view.
    for (const oglui::item* column : editor().get_items())
      if (column->is_visible()) {
        EXPECT_LE(column->get_position().x() + column->get_width(), editor().get_width()) << "a column is cut";
      }
    // The least width follows the view, so the editor cannot be made narrower than the columns it
    // is showing.
    EXPECT_EQ(editor().get_min_size().x(), editor().get_width());
    EXPECT_EQ(editor().get_min_size().y(), 400);
    EXPECT_EQ(find<oglui::widget>(offset::right_column, oglui::type_widget)->is_visible(), v.right_shown);
    EXPECT_EQ(view_menu(offset::view_full), v.mode == 0);
    EXPECT_EQ(view_menu(offset::view_list), v.mode == 1);
  };
  expect_view(list_view);
  press_key('V');
  expect_view(full_view);
  press_key('V');
  expect_view(list_view);

  // Another station's toggle carries the view it chose.
  oglui::event remote(oglui::type_button, base + offset::toggle_view, 1);
  remote.network_event = true;
  deliver(remote);
  expect_view(list_view);
  remote.i_value = 0;
  deliver(remote);
  expect_view(full_view);
  send(offset::view_list);
  expect_view(list_view);
}

// Made wider in the list view, the editor's lists, their rows and the
// search field take its width (each right edge as far from the editor's as
// at its least width); back at its least width they are as built; in the
// full view the lists' column keeps its width beside the edit area.
TEST_F(cue_editor_test, the_list_views_lists_follow_the_editors_width) {
  add_named_cue("A");
  cues.apply_view_mode();
  ASSERT_EQ(cues.view_mode, 1);
  // Returns -1 for a missing item, which the ASSERT_GT below turns into a failure that names the
  // part.
  const auto right = [](int item_offset, int type) {
    const oglui::item* it = ui().get_item(base + item_offset, type);
    return it == nullptr ? -1 : it->get_absolute_position().x() + it->get_width();
  };
  struct part {
    const char* name;
    int item_offset, type;
  };
  const part parts[] = {{"playlist list", offset::playlist_list, oglui::type_list},
                        {"cue box", offset::cue_box, oglui::type_widget},
                        {"cue list", offset::cue_list, oglui::type_list},
                        {"search field", offset::search_field, oglui::type_label}};
  // apply_view_mode has just set the list view's own width, so the current width is the least one.
  const int least = editor().get_width();
  // Changing the size is only half of it; the parts are laid out again when the editor's resize
  // event is handled, as after a drag by the user.
  const auto resize_to = [&](int width) {
    editor().set_size(width, editor().get_height());
    send(offset::widget, oglui::event_type::resize);
  };
  // How far each part ends from the editor's right edge at the least width.
  std::vector<int> gaps;
  for (const part& p : parts) {
    ASSERT_GT(right(p.item_offset, p.type), 0) << p.name;
    gaps.push_back(editor().get_absolute_position().x() + least - right(p.item_offset, p.type));
    EXPECT_GE(gaps.back(), 0) << p.name << " inside the editor";
  }
  const int cue_row_width = cue_rows().get_list_item(0)->get_width();
  // Wider first, then back. If the least width were 180, the passes would use 395 and 180, and a
  // cue row would grow by 215 and then return to its first width. The second pass catches widths
  // that add up instead of being worked out anew.
  for (const int width : {least + 215, least}) {
    resize_to(width);
    ASSERT_EQ(editor().get_width(), width);
    for (std::size_t i = 0; i < std::size(parts); ++i)
      EXPECT_EQ(editor().get_absolute_position().x() + width - right(parts[i].item_offset, parts[i].type), gaps[i])
          << parts[i].name << " at " << width;
    EXPECT_EQ(cue_rows().get_list_item(0)->get_width(), cue_row_width + width - least) << "the cue rows at " << width;
  }

  press_key('V');
  ASSERT_EQ(cues.view_mode, 0);
  const int column_right = right(offset::cue_box, oglui::type_widget);
  // The additional 200 must not move the right edge of the cue box, so the lists' column takes
  // none of it.
  resize_to(editor().get_width() + 200);
  EXPECT_EQ(right(offset::cue_box, oglui::type_widget), column_right) << "the full view's lists keep their width";
}

TEST_F(cue_editor_test, ctrl_f_edits_the_search_field_and_ctrl_with_either_plus_key_adds_a_cue_to_rename) {
  // Ctrl stays held until the end of the test, so the Enter key below is pressed with it down as
  // well.
  oglui::test::held_keys ctrl({true, false, false});
  press_key('F');
  auto* search = find<oglui::label>(offset::search_field, oglui::type_label);
  EXPECT_TRUE(search->is_editing());
  EXPECT_EQ(ui().get_focus_item(), search);
  // Leaves the search field, so the next keys act as shortcuts and are not typed into it.
  search->set_edit_mode(false);
  ui().set_focus_item(nullptr);

  // Two key codes for plus; both have to add a cue.
  for (const int key : {107, 187}) {
    const std::size_t before = cues.cues.size();
    press_key(key);
    ASSERT_EQ(cues.cues.size(), before + 1) << key;
    oglui::list_item* row = cue_rows().get_selected_list_item();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->get_label(), cues.cues.back().name);
    EXPECT_TRUE(row->is_editing()) << "renaming starts at once";
    press_key(13);
    EXPECT_FALSE(row->is_editing());
  }
  // The second cue would have had the same name, so it gets a number: cues are looked up by name
  // and names must stay distinct.
  EXPECT_EQ(row_texts(cue_rows()), (std::vector<std::string>{"new cue", "new cue (2)"}));
  // One undo step for each added cue; ending the rename without typing adds none.
  EXPECT_EQ(singleton<undo_manager>::get_instance()->get_undo_count(), 2u);
}

TEST_F(cue_editor_test, remove_from_playlist_is_enabled_only_for_a_user_playlist) {
  add_named_cue("A");
  media_playlist* mine = cues.playlists.add_playlist();
  mine->items = {{"A", true}};
  // Looks at the menu of the first cue row. A missing row or menu also gives false, so the checks
  // mean something only when the list has a row.
  const auto enabled = [this] {
    oglui::list_item* row = cue_rows().get_list_item(0);
    if (row == nullptr || row->get_contextual_menu() == nullptr) return false;
    oglui::item* entry = row->get_contextual_menu()->find_item(base + offset::remove_from_playlist, 0);
    return entry != nullptr && entry->is_enabled();
  };
  // 500 and 501 are system playlists, 0 is the first one the user made.
  for (const int number : {500, 501, 0}) {
    oglui::event chosen(oglui::type_toggle, base + number, true);
    // A user playlist is chosen by selecting its row in the list, here row 0, whereas the system
    // ones have toggles of their own.
    if (number == 0) {
      chosen = oglui::event(oglui::type_list, base + offset::playlist_list, 0);
      chosen.event_type = oglui::event_type::selection_changed;
    }
    // Filled by hand so that there is a row to check; with an empty list the entry would count as
    // disabled merely because the row is missing.
    if (number == 501) cues.playlists.get_playlist(501)->items = {{"A", true}};
    deliver(chosen);
    EXPECT_EQ(cues.playlists.get_current_playlist(), number);
    EXPECT_EQ(enabled(), number == 0) << number;
  }
  // From the user playlist only its entries go; the cue stays.
  cues.selected_cue_id = cues.find_cue_id("A");
  send(offset::remove_from_playlist);
  EXPECT_TRUE(mine->items.empty());
  EXPECT_EQ(cues.cues.size(), 1u);
  // The removed cue is no longer in the shown list, so nothing stays selected.
  EXPECT_EQ(cues.selected_cue_id, -1);
}

TEST_F(cue_editor_test, an_execute_cue_press_starts_its_cue_unless_it_is_being_recorded) {
  test::fake_clock clock;
  // With the fake clock, starting and recording do not depend on how fast the test runs.
  timing::set_time_source(clock.function());
  const int target = add_named_cue("target").id;
  // The target needs at least one event, otherwise starting it would leave nothing in
  // active_events to count.
  cues.find_cue(target)->event_list.emplace_back();
  const int recorder = add_named_cue("recorder").id;
  oglui::event press(oglui::type_button, base + offset::execute_cue + target, 0);
  press.event_type = oglui::event_type::button_pressed;

  cues.selected_cue_id = recorder;
  oglui::event on(oglui::type_toggle, base + offset::record_toggle, true);
  on.event_type = oglui::event_type::value_changed;
  deliver(on);
  ASSERT_TRUE(cues.is_recording());
  deliver(press);
  EXPECT_TRUE(cues.active_events.empty()) << "recording only records";
  ASSERT_EQ(cues.find_cue(recorder)->event_list.size(), 1u);
  // The press itself is stored with its id, so playing the recorder back can start the target.
  EXPECT_EQ(cues.find_cue(recorder)->event_list[0].event.id, press.id);

  // The same toggle event with its value turned off ends the recording, and the identical press
  // now starts the cue.
  oglui::event off = on;
  off.b_value = false;
  deliver(off);
  deliver(press);
  ASSERT_EQ(cues.active_events.size(), 1u);
  EXPECT_TRUE(cues.active_events[0].event.cue_trigger);

  // The recorded press shows as the cue it starts.
  cues.selected_cue_id = recorder;
  cues.view_mode = 0;
  cues.apply_view_mode();
  EXPECT_EQ(row_texts(*find<oglui::list>(offset::event_list, oglui::type_list)),
            std::vector<std::string>{"Exec target"});
  // The time source refers to the local clock, so it is removed before the clock goes out of
  // scope.
  timing::set_time_source(nullptr);
}

TEST_F(cue_editor_test, apply_offset_spreads_the_selected_events_by_the_local_or_the_carried_offset) {
  cue& c = add_named_cue("spread");
  for (int i = 0; i < 4; ++i) {
    cue_event_info step;
    step.execution_delay.from_frames(i == 0 ? 10 : 0);
    // Step 2 stays unselected, to show that it is skipped and does not count in the spacing
    // either.
    step.selected = i != 2;
    c.event_list.push_back(step);
  }
  // Looks the cue up on every call, so the numbers come from the current event list.
  const auto delays = [&] {
    std::vector<std::int64_t> frames;
    for (const cue_event_info& step : cues.find_cue(cues.selected_cue_id)->event_list)
      frames.push_back(step.execution_delay.to_frames());
    return frames;
  };
  cues.offset_frames = 5;
  const oglui::event sent = send(offset::apply_offset);
  EXPECT_EQ(sent.a_data, 5.0) << "the offset travels with the event";
  // The spread starts from the first selected delay, 10, and adds the offset once more for each
  // selected step: 10 + 5 = 15, then 20, then 25. The old delays of the later steps are replaced,
  // and step 2 keeps 0.
  EXPECT_EQ(delays(), (std::vector<std::int64_t>{15, 20, 0, 25}));
  oglui::event remote(oglui::type_button, base + offset::apply_offset, 0);
  remote.network_event = true;
  // The carried offset 2 wins over the local 5 and becomes the local one. From the present first
  // delay 15 the steps get 17, 19 and 21.
  remote.a_data = 2.0;
  deliver(remote);
  EXPECT_EQ(cues.offset_frames, 2);
  EXPECT_EQ(delays(), (std::vector<std::int64_t>{17, 19, 0, 21}));
}

TEST_F(cue_editor_test, handled_events_mark_the_project_modified_but_the_id_and_offset_sliders_do_not) {
  add_named_cue("A");
  // Created after the cue was added, so that change is not counted.
  dirty_counter dirty;
  oglui::event id_slider(oglui::type_slider, base + offset::cue_id_slider, 5.0);
  id_slider.event_type = oglui::event_type::value_changed;
  deliver(id_slider);
  oglui::event offset_slider(oglui::type_slider_ltc, base + offset::offset_slider, 12.0);
  offset_slider.event_type = oglui::event_type::value_changed;
  deliver(offset_slider);
  EXPECT_EQ(dirty.count, 0);
  EXPECT_EQ(cues.find_cue(cues.selected_cue_id)->id, 5) << "the id still changed";
  EXPECT_EQ(cues.offset_frames, 12);
  // No recording is running, so turning the toggle off changes nothing in the project.
  deliver(oglui::event(oglui::type_toggle, base + offset::record_toggle, false));
  EXPECT_EQ(dirty.count, 0) << "the record toggle is the recorder's";
  send(offset::add_cue);
  EXPECT_EQ(dirty.count, 1);
  send(offset::clear_progress);
  EXPECT_EQ(dirty.count, 2);
  // An id below the editor's base must pass through without marking the project.
  deliver(oglui::event(oglui::type_button, 12345, 0));
  EXPECT_EQ(dirty.count, 2) << "not the editor's";
}

TEST_F(cue_editor_test, a_taken_id_is_swapped_only_after_the_question) {
  const int a = add_named_cue("A").id;
  add_named_cue("B");
  ASSERT_EQ(cues.find_cue(cues.selected_cue_id)->name, "B");
  // The slider carries the wanted id as a double in d_value; the later steps change only that
  // field and deliver the event again.
  oglui::event wanted(oglui::type_slider, base + offset::cue_id_slider, static_cast<double>(a));
  wanted.event_type = oglui::event_type::value_changed;
  wanted.i_value = 0;
  deliver(wanted);
  const oglui::message_box* box = open_box("Confirmation Box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->get_message(), "There is already a cue with this ID ( A ). Do you want to swap the ids?");
  // Cancel is the first button, yet Enter gives the second one's answer, as the swap below shows.
  EXPECT_EQ(box->get_buttons()[0].label, "Cancel");
  EXPECT_EQ(box->get_buttons()[1].label, "Swap IDS");
  EXPECT_EQ(cues.find_cue_id("B"), 1) << "nothing before the answer";
  answer(13);
  // A had 0 and B had 1; after the swap B has 0 and A has 1, so no id is used twice at any point
  // the test can see.
  EXPECT_EQ(cues.find_cue_id("B"), 0);
  EXPECT_EQ(cues.find_cue_id("A"), 1);
  EXPECT_EQ(cues.selected_cue_id, 0) << "the selection follows the cue";

  // A free id is taken at once; an id without an "Execute Cue" button is refused.
  wanted.d_value = 40.0;
  deliver(wanted);
  EXPECT_EQ(cues.find_cue_id("B"), 40);
  wanted.d_value = 3000.0;
  deliver(wanted);
  EXPECT_EQ(cues.find_cue_id("B"), 40);
}

TEST_F(cue_editor_test, renaming_a_cue_renames_its_playlist_entries_and_refuses_a_taken_name) {
  add_named_cue("A");
  add_named_cue("B");
  media_playlist* mine = cues.playlists.add_playlist();
  // A is listed twice on purpose: a rename must reach all entries with the old name, not just the
  // first.
  mine->items = {{"A", true}, {"B", true}, {"A", true}};
  const auto rename = [this](const std::string& from, const std::string& to, bool remote) {
    oglui::event e(oglui::type_list, base + offset::cue_list, 0);
    e.event_type = oglui::event_type::rename;
    e.s_value = to;
    e.s_data = from;
    e.i_value = 0;
    e.network_event = remote;
    // The list already shows the typed name when its rename event arrives, so the label is set
    // before delivery. The event has the new name in s_value and the old one in s_data.
    cue_rows().get_list_item(0)->set_label(to);
    deliver(e);
  };
  rename("A", "Opening", false);
  EXPECT_EQ(cues.find_cue_id("A"), -1);
  EXPECT_NE(cues.find_cue_id("Opening"), -1);
  EXPECT_EQ(mine->items[0].name, "Opening");
  EXPECT_EQ(mine->items[2].name, "Opening");
  EXPECT_EQ(cues.get_cue_list_cues(500).front().cue_name, "Opening") << "the show's pages see the new name";

  cues.update_cue_list_view();
  // The same refused rename is sent twice, first as another station's and then as the local
  // user's; only the second may open a box.
  rename("Opening", "B", true);
  EXPECT_EQ(open_box("Error renaming cue"), nullptr) << "no box for another station's rename";
  rename("Opening", "B", false);
  const oglui::message_box* box = open_box("Error renaming cue");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->get_message(),
            "Cannot rename cue : A cue with the same name you specified already exists. Specify a different name.");
  // The helper had set this label to "B", so the old name can only be back because the refusal
  // restored it.
  EXPECT_EQ(cue_rows().get_list_item(0)->get_label(), "Opening") << "the row shows the old name again";
  EXPECT_NE(cues.find_cue_id("Opening"), -1);
}

TEST_F(cue_editor_test, the_progress_view_shows_each_running_events_state) {
  cues.view_mode = 0;
  cues.apply_view_mode();
  ui().set_ui_visible(true);
  struct progress_case {
    std::int64_t now;
    const char* status;
    const char* progress;
  };
  // The first number is the time relative to the start of an event lasting 2000 ms. -1500 leaves
  // 1.5 s to wait, 500 of 2000 is 25.0 %, and 2001 is just past the end.
  const progress_case cases[] = {{-1500, "Pending", "1.5s remaining"},
                                 {500, "In progress", "25.0% completed"},
                                 {2001, "Completed", " - "}};
  for (const progress_case& c : cases) {
    cue_event_info running;
    running.name = "fade";
    running.start_time = 10000;
    running.execution_time.from_milliseconds(2000);
    // With the start at 10000 the three cases give current times of 8500, 10500 and 12001.
    running.current_time = 10000 + c.now;
    // The list is replaced, not extended, so each column holds its heading and exactly one row.
    cues.active_events = {running};
    cues.update_progress_view();
    const auto column = [this](int item_offset) {
      std::vector<std::string> texts;
      for (oglui::item* it : find<oglui::widget>(item_offset, oglui::type_widget)->get_items())
        texts.push_back(it->get_label());
      return texts;
    };
    EXPECT_EQ(column(offset::progress_name_column), (std::vector<std::string>{"Name", "fade"}));
    EXPECT_EQ(column(offset::progress_status_column), (std::vector<std::string>{"Status", c.status}));
    EXPECT_EQ(column(offset::progress_value_column), (std::vector<std::string>{"Progress", c.progress}));
  }
}

TEST_F(cue_editor_test, event_rows_show_a_control_for_each_item_type_and_edit_the_event) {
  auto* holder = new oglui::widget("holder", 900, true, false, false);
  // The live slider with id 77 supplies the range for the event's value control. Its own value 40
  // differs from the event's 80, so the check below can tell which of them is shown.
  holder->add_item(new oglui::slider("live", 77, 40.0, -10.0, 250.0));
  ui().add_container(holder);
  cue& c = add_named_cue("rows");
  cue_event_info glide;
  glide.name = "opacity";
  glide.event = oglui::event(oglui::type_slider, 77, 80.0);
  glide.event.event_type = oglui::event_type::value_changed;
  cue_event_info press;
  press.name = "go";
  press.event = oglui::event(oglui::type_button, 78, 0);
  press.execution_time = timing::time();
  c.event_list = {glide, press};
  cues.view_mode = 0;
  cues.apply_view_mode();
  // A row takes seven ids, so the second event's controls start at row0 + 7.
  const int row0 = base + offset::event_row;
  const auto value_slider = dynamic_cast<oglui::slider*>(ui().get_item(row0 + 3, oglui::type_slider));
  ASSERT_NE(value_slider, nullptr);
  EXPECT_EQ(value_slider->get_value(), 80.0);
  EXPECT_EQ(value_slider->get_min_value(), -10.0) << "the range of the live item";
  EXPECT_EQ(value_slider->get_max_value(), 250.0);
  EXPECT_NE(ui().get_item(row0 + 1, oglui::type_slider_ltc), nullptr) << "a slider's timing";
  EXPECT_NE(ui().get_item(row0 + 5, oglui::type_slider), nullptr);
  // The second event is a button press, which happens at once, so the control at offset 1 of its
  // row is not built.
  EXPECT_EQ(ui().get_item(row0 + 7 + 1, 0), nullptr) << "no timing for a press";
  EXPECT_EQ(find<oglui::widget>(offset::edit_area, oglui::type_widget)->get_label(), "Edit cue - rows - 0");
  EXPECT_EQ(find<oglui::list>(offset::event_list, oglui::type_list)->get_list_item(0)->get_tooltip(),
            "Value Changed Event");

  const auto edit = [&](int id, double value) {
    oglui::event e(oglui::type_slider, id, value);
    e.event_type = oglui::event_type::value_changed;
    deliver(e);
  };
  // The offsets within a row: 1 is the execution time and 2 the delay, both in frames, 3 the
  // value, 5 the ease in and 6 the ease out.
  edit(row0 + 1, 30.0);
  edit(row0 + 2, 15.0);
  edit(row0 + 3, 55.0);
  edit(row0 + 5, 0.25);
  edit(row0 + 6, 0.75);
  // Fetched again after the edits rather than through the older reference.
  const cue_event_info& edited = cues.find_cue(cues.selected_cue_id)->event_list[0];
  EXPECT_EQ(edited.execution_time.to_frames(), 30);
  EXPECT_EQ(edited.execution_delay.to_frames(), 15);
  EXPECT_EQ(edited.event.d_value, 55.0);
  EXPECT_EQ(edited.event.id, 77) << "the value keeps its item";
  EXPECT_EQ(edited.ease_in, 0.25);
  EXPECT_EQ(edited.ease_out, 0.75);

  // No cue selected: the area says so.
  cues.selected_cue_id = -1;
  cues.update_edit_view();
  EXPECT_EQ(find<oglui::widget>(offset::edit_area, oglui::type_widget)->get_label(), "Edit cue - No cue selected");
}

TEST_F(cue_editor_test, deletions_ask_first_and_delete_only_on_the_answer) {
  add_named_cue("keep");
  cue& doomed = add_named_cue("doomed");
  doomed.event_list.resize(2);
  doomed.event_list[0].name = "first";
  // The current event and the selected flag are separate, so both are set to point at "first".
  doomed.selected_event = 0;
  doomed.event_list[0].selected = true;
  // The event carries the key code in its value; 46 is the Delete key.
  oglui::event key(oglui::type_list, base + offset::event_list, 46);
  key.event_type = oglui::event_type::shortcut_key;
  deliver(key);
  ASSERT_NE(open_box("Confirmation Box"), nullptr);
  EXPECT_EQ(open_box("Confirmation Box")->get_message(),
            "Are you sure you want to delete the cue action 'first' from this project ?");
  // Escape answers with Cancel. The key event is then delivered again, since the first box is gone
  // with its answer.
  answer(27);
  EXPECT_EQ(cues.find_cue(cues.selected_cue_id)->event_list.size(), 2u) << "Cancel keeps it";
  deliver(key);
  answer(13);
  EXPECT_EQ(cues.find_cue(cues.selected_cue_id)->event_list.size(), 1u);

  // The same key from the cue list concerns the selected cue as a whole, not one of its events.
  key.id = base + offset::cue_list;
  deliver(key);
  ASSERT_NE(open_box("Confirmation Box"), nullptr);
  EXPECT_EQ(open_box("Confirmation Box")->get_message(),
            "Are you sure you want to delete the cue 'doomed' from this project ? \n It will delete it from all the "
            "cuelist.");
  answer(13);
  EXPECT_EQ(cues.find_cue_id("doomed"), -1);
  EXPECT_EQ(row_texts(cue_rows()), std::vector<std::string>{"keep"});
  key.network_event = true;
  deliver(key);
  EXPECT_EQ(open_box("Confirmation Box"), nullptr) << "never for another station's key";
}

TEST_F(cue_editor_test, cues_and_events_move_to_the_drop_row_and_cues_drop_onto_a_playlist) {
  add_named_cue("one");
  add_named_cue("two");
  add_named_cue("three");
  // "three" is selected: dropped above row 0.
  oglui::event moved(oglui::type_list, base + offset::cue_list, 0);
  moved.event_type = oglui::event_type::selection_moved;
  // a_data is the row dropped on, and c_data tells the side: 0 places the selection above that
  // row, 1 below it.
  moved.a_data = 0;
  moved.c_data = 0;
  deliver(moved);
  EXPECT_EQ(row_texts(cue_rows()), (std::vector<std::string>{"three", "one", "two"}));

  cue& c = *cues.find_cue(cues.selected_cue_id);
  c.event_list.resize(4);
  for (int i = 0; i < 4; ++i) c.event_list[static_cast<std::size_t>(i)].name = std::string(1, static_cast<char>('a' + i));
  c.event_list[0].selected = true;
  c.event_list[1].selected = true;
  c.selected_event = 1;
  moved.id = base + offset::event_list;
  // Events a and b are selected and dropped below row 3, where d is: c and d move up, then a and b
  // follow in their old order, giving cdab. The current event b goes from index 1 to 3.
  moved.a_data = 3;
  moved.c_data = 1;
  deliver(moved);
  std::string order;
  for (const cue_event_info& step : cues.find_cue(cues.selected_cue_id)->event_list) order += step.name;
  EXPECT_EQ(order, "cdab");
  EXPECT_EQ(cues.find_cue(cues.selected_cue_id)->selected_event, 3) << "the same event stays selected";

  cues.playlists.add_playlist();
  // The playlist was added directly to the model, so the list needs a refresh before its row 0
  // exists to drop on.
  cues.update_playlist_view();
  // The rows now read three, one, two, so row 1 is "one".
  cue_rows().select_item(1);
  // The event's id names the list that receives the drop, its value the list the drag came from,
  // and c_data the playlist's row.
  oglui::event drop(oglui::type_list, base + offset::playlist_list, base + offset::cue_list);
  drop.event_type = oglui::event_type::drop;
  drop.c_data = 0;
  deliver(drop);
  // Selects the row once more, so that the second drop offers the same cue again.
  cue_rows().select_item(1);
  deliver(drop);
  EXPECT_EQ(cues.playlists.get_playlist(0)->items.size(), 1u) << "a name is listed once";
  EXPECT_EQ(cues.playlists.get_playlist(0)->items[0].name, "one");
  EXPECT_EQ(cues.playlists.get_current_playlist(), 500) << "the current playlist stays";
}

TEST_F(cue_editor_test, playlists_are_created_renamed_moved_and_deleted_from_their_list) {
  send(offset::create_playlist);
  send(offset::create_playlist);
  auto& lists = *find<oglui::list>(offset::playlist_list, oglui::type_list);
  EXPECT_EQ(row_texts(lists), (std::vector<std::string>{"playlist 1", "playlist 2"}));
  // Creating a playlist makes it the current one, here the second at index 1.
  EXPECT_EQ(cues.playlists.get_current_playlist(), 1);
  EXPECT_TRUE(lists.get_list_item(1)->is_editing()) << "a new playlist is renamed at once";
  // Ends the rename of the new playlist, so the steps below do not run with its row still in edit
  // mode.
  press_key(13);
  oglui::event renamed(oglui::type_list, base + offset::playlist_list, 0);
  renamed.event_type = oglui::event_type::rename;
  // The playlist is named by its id and not by its row, so the first one is renamed although the
  // second is current.
  renamed.caller_id = cues.playlists.get_playlist(0)->id;
  renamed.s_value = "Act one";
  deliver(renamed);
  EXPECT_EQ(cues.playlists.get_playlist(0)->name, "Act one");
  // The value 1 is the row being dragged; it is dropped above row 0.
  oglui::event moved(oglui::type_list, base + offset::playlist_list, 1);
  moved.event_type = oglui::event_type::selection_moved;
  moved.a_data = 0;
  moved.c_data = 0;
  deliver(moved);
  EXPECT_EQ(row_texts(lists), (std::vector<std::string>{"playlist 2", "Act one"}));
  EXPECT_EQ(cues.playlists.get_current_playlist(), 0) << "the moved playlist stays current";
  oglui::event key(oglui::type_list, base + offset::playlist_list, 46);
  key.event_type = oglui::event_type::shortcut_key;
  // Acts on the current playlist, which is "playlist 2" after the move.
  deliver(key);
  ASSERT_NE(open_box("Confirmation Box"), nullptr);
  EXPECT_EQ(open_box("Confirmation Box")->get_message(),
            "Are you sure you want to delete the cuelist 'playlist 2' from this project ?");
  answer(13);
  EXPECT_EQ(row_texts(lists), std::vector<std::string>{"Act one"});
  // After the deletion "Act one" is the one that gets copied, so it must have become current.
  send(offset::duplicate_playlist);
  EXPECT_EQ(row_texts(lists), (std::vector<std::string>{"Act one", "Copy of Act one"}));
  // One undo takes back just the duplication; the earlier deletion stays done.
  singleton<undo_manager>::get_instance()->undo();
  EXPECT_EQ(row_texts(lists), std::vector<std::string>{"Act one"}) << "undo restores the playlists";
}

TEST_F(cue_editor_test, building_again_replaces_the_editor_and_its_bindings) {
  oglui::widget* first = cues.get_editor_widget();
  // The same base id is used again, so a leftover first editor would appear below as a second
  // container with id base + 1.
  cues.build_ui(base);
  EXPECT_NE(cues.get_editor_widget(), nullptr);
  int editors = 0;
  // The comparison adds 1 for a match and 0 otherwise.
  for (const oglui::container* c : ui().get_top_containers()) editors += c->get_id() == base + 1;
  EXPECT_EQ(editors, 1);
  (void)first;
  int toggles = 0;
  // Two bindings for V could switch the view twice on one press and leave it as it was.
  for (const oglui::key_shortcut& s : ui().get_key_shortcuts(base + offset::toggle_view)) toggles += s.key == 'V';
  EXPECT_EQ(toggles, 1) << "the bindings are not doubled";
}

}  // namespace oxel
