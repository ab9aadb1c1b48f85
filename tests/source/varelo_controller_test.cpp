// The controller: the built-in key shortcuts, the lock and sleep chords,
// mouse translation and redirection, and value queries.
#include "header/varelo_controller.h"

#include <gtest/gtest.h>

#include "oxel/sg/projector.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "header/tool_windows.h"
#include "header/varelo_model.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/panels/log_panel.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/mapping/keyboard_mapping_source.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/undo_manager.h"
#include "platform/os/input.h"
#include "platform/window/events.h"
#include "tests/support/fake_clock.h"

namespace {

namespace wm = window_message;

// A keyboard whose modifier keys the test holds.
class held_keys : public platform::os::input_backend {
 public:
  // The backend it stands in for comes back after it.
  held_keys() : previous_(platform::os::registered_input_backend()) { platform::os::register_input_backend(this); }
  // Puts back the backend found at construction. Instances therefore have to end in reverse order
  // of creation, as scoped objects do; otherwise a backend already destroyed could be registered
  // again.
  ~held_keys() override { platform::os::register_input_backend(previous_); }
  // A copy's destructor would put the previous backend back while the original is still in use.
  held_keys(const held_keys&) = delete;
  held_keys& operator=(const held_keys&) = delete;

  // Starts from an empty state, so a flag a test set by hand does not last into the next call. Alt
  // and Shift count as the left-hand keys, since the lock chord needs the left Alt; hold(true,
  // true, true) alone therefore satisfies it.
  void hold(bool ctrl, bool alt, bool shift) {
    state = {};
    state.control = ctrl;
    state.alt = alt;
    state.shift = shift;
    state.left_alt = alt;
    state.left_shift = shift;
  }
  // The pointer and key-sending calls report failure and change nothing, so no test moves the real
  // pointer or types into the desktop.
  bool get_pointer_position(int&, int&) override { return false; }
  bool set_pointer_position(int, int) override { return false; }
  bool get_window_origin(platform::os::window_handle, int&, int&) override { return false; }
  platform::os::cursor_shape set_cursor_shape(platform::os::cursor_shape s) override { return s; }
  bool is_cursor_showing() override { return true; }
  int step_cursor_counter(bool) override { return 0; }
  platform::os::modifier_state get_modifier_state() override { return state; }
  bool set_modifier_state(const platform::os::modifier_state&) override { return false; }
  bool send_key(int, bool) override { return false; }

  // Public so that a test can set a combination hold() cannot express, such as Alt down without
  // the left-hand Alt.
  platform::os::modifier_state state;

 private:
  platform::os::input_backend* previous_;
};

// Wires a controller to a model and a show, with the process-wide toolkit behind them. Keys and
// mouse messages enter through the controller; a shortcut that fires ends in posted, because the
// callback installed in SetUp records it instead of passing it on. Tests of menu entries call the
// model directly and so do get the command carried out. The toolkit survives from test to test,
// which is why SetUp and TearDown clear what a test could leave in it.
class controller_test : public ::testing::Test {
 protected:
  void SetUp() override {
    oxel::timing::set_time_source(clock.function());
    model = std::make_unique<oxel::varelo_model>();
    model->attach_show(&show);
    controller.set_model(model.get());
    controller.init();
    // The toolkit may still hold the bindings of earlier start-ups. Emptying the list and
    // registering once gives exactly one set, which the shortcut test counts and compares by
    // position.
    ui().get_global_key_shortcuts().clear();
    varelo_controller::register_key_shortcuts();
    // The shortcuts' events are recorded instead of acted on.
    ui().set_event_callback([this](oxel::oglui::event& e) {
      posted.push_back(e.id);
      return true;
    });
  }
  void TearDown() override {
    // The toolkit outlives the controller: the bars its start-up pinned go
    // with it, or the next window drawn in this process would show them
    // fading out.
    ui().set_top_bar(nullptr);
    ui().set_bottom_bar(nullptr);
    // The event callback holds a pointer to this fixture, which ends with the test while the
    // toolkit stays.
    ui().set_event_callback(nullptr);
    ui().set_mouse_callback(nullptr);
    ui().set_value_provider(nullptr);
    // Tests switch this flag on directly. Cleared here, it cannot hold back the shortcuts of the
    // next test when one stops early.
    oxel::oglui::detail::interface_state::dimming(ui()) = false;
    model->attach_show(nullptr);
    model.reset();
    oxel::timing::set_time_source(nullptr);
    oxel::singleton<oxel::undo_manager>::get_instance()->clear();
    // The keyboard source is registered with the mapping manager, so it goes first, while the
    // manager still exists.
    oxel::singleton<keyboard_mapping_source>::destroy_instance();
    oxel::singleton<oxel::mapping::mapping_manager>::destroy_instance();
  }
  static oxel::oglui::oglui_interface& ui() {
    return *oxel::singleton<oxel::oglui::oglui_interface>::get_instance();
  }
  // Presses and releases the key with the modifiers held.
  void press(int key, bool ctrl = false, bool alt = false, bool shift = false) {
    // The controller learns the modifiers from the input backend, not from the message, so they
    // are held through both the press and the release. With Alt the sys variants are sent:
    // press('S', false, true) gives sys_key_down, then sys_key_up.
    keys.hold(ctrl, alt, shift);
    controller.on_key(alt ? wm::sys_key_down : wm::key_down, key);
    controller.on_key(alt ? wm::sys_key_up : wm::key_up, key);
    keys.hold(false, false, false);
  }

  oxel::test::fake_clock clock;
  held_keys keys;
  oxel::show::show_interface show;
  std::unique_ptr<oxel::varelo_model> model;
  varelo_controller controller;
  std::vector<int> posted;
};

TEST_F(controller_test, every_built_in_shortcut_posts_its_item) {
  // A row is a key code, the Ctrl, Alt and Shift flags and the item it must post. Rows stand in
  // registration order, because row i is compared with binding i: a shortcut registered in the
  // middle needs its row at the same place here.
  struct chord {
    int key;
    bool ctrl, alt, shift;
    int item;
  };
  const chord table[] = {
      {9, 0, 0, 0, 16}, {9, 1, 0, 0, 18}, {9, 1, 0, 1, 17}, {9, 0, 0, 1, 19},
      {32, 0, 0, 0, 10003064}, {179, 0, 0, 0, 10003064}, {250, 0, 0, 0, 10003064},
      {'H', 1, 1, 1, 10003065}, {'Z', 1, 0, 0, 313}, {'Y', 1, 0, 0, 314},
      {'L', 1, 0, 0, 130001003}, {'L', 1, 0, 1, 130001005}, {'S', 1, 0, 0, 130001007},
      {'S', 1, 1, 0, 130001013}, {'S', 1, 0, 1, 130001008}, {'Q', 1, 0, 0, 130001010},
      {'S', 0, 1, 0, 130001501}, {'Z', 0, 1, 0, 130001506}, {'C', 0, 1, 0, 130001502},
      {'I', 0, 1, 0, 130001503}, {'N', 0, 1, 0, 130001505}, {'M', 0, 1, 0, 130001504},
      {'T', 0, 1, 0, 130002001}, {'T', 0, 1, 1, 130002014}, {'F', 0, 1, 0, 130002002},
      {'K', 0, 1, 0, 130002004}, {'Q', 0, 1, 0, 130002005}, {'G', 0, 1, 0, 130002013},
      {'X', 0, 1, 0, 130002012}, {'V', 0, 1, 0, 130002006}, {'O', 0, 1, 0, 130002501},
      {'D', 0, 1, 0, 130002502}, {'R', 0, 1, 0, 130002503}, {'U', 0, 1, 0, 130002504},
      {'L', 0, 1, 0, 130003501}, {'0', 0, 1, 0, 130004001}, {'W', 1, 0, 1, 130004002},
      {122, 0, 0, 0, 130004504}, {'5', 0, 1, 0, 130005001}, {'6', 0, 1, 0, 130005002},
      {'7', 0, 1, 0, 130005003}, {'8', 0, 1, 0, 130005004}, {'5', 1, 1, 0, 130005006},
      {'6', 1, 1, 0, 130005007}, {'7', 1, 1, 0, 130005008}, {'8', 1, 1, 0, 130005009},
      {112, 0, 0, 0, 130005501}, {118, 1, 1, 1, 120215000}, {'V', 1, 1, 1, 328},
  };
  const auto& bindings = ui().get_global_key_shortcuts();
  // Must hold before the loop, which indexes bindings by the table's length. Play/Pause is item
  // 10003064 under keys 32, 179 and 250, three separate bindings that must not replace one
  // another.
  ASSERT_EQ(bindings.size(), std::size(table)) << "all three Play/Pause bindings stay";
  for (std::size_t i = 0; i < std::size(table); ++i) {
    const chord& c = table[i];
    EXPECT_EQ(bindings[i].target_id, c.item) << "registration order, row " << i;
    EXPECT_EQ(bindings[i].group, "Global");
    EXPECT_EQ(bindings[i].flag, c.item == 16) << "only Tab fires under a modal box";
    posted.clear();
    press(c.key, c.ctrl, c.alt, c.shift);
    // The whole list is compared, so one press and release must post one event: a second one, from
    // the release or another binding, fails the row.
    EXPECT_EQ(posted, std::vector<int>{c.item}) << "row " << i << " key " << c.key;
  }
  EXPECT_EQ(bindings[37].to_string(), "F11");
  EXPECT_EQ(bindings[12].to_string(), "Ctrl+S");
}

TEST_F(controller_test, under_a_modal_box_only_tab_fires) {
  // Sets the toolkit's flag by hand instead of opening a box, so that no box takes part in
  // handling the keys.
  oxel::oglui::detail::interface_state::dimming(ui()) = true;
  press(9);
  press('Z', true);
  EXPECT_EQ(posted, std::vector<int>{16});
}

TEST_F(controller_test, lock_and_sleep_chords_set_the_lock_state_and_hold_every_other_key) {
  auto chord = [this](int key) {
    keys.hold(true, true, true);
    controller.on_key(wm::sys_key_down, key);
    controller.on_key(wm::sys_key_up, key);
    keys.hold(false, false, false);
  };
  // Key 122 is the lock chord and 123 the sleep chord; the modes seen here are 0 for normal, 1 for
  // sleep and 2 for locked. The lock chord leads from 0 or 1 to 2 and from 2 to 0. The sleep chord
  // switches between 0 and 1 and leaves 2 alone.
  chord(122);
  EXPECT_EQ(model->get_input_lock_mode(), 2);
  press(9);
  press(32);
  press('Q', true);
  EXPECT_TRUE(posted.empty()) << "locked: the shortcut table is not consulted";
  chord(123);
  EXPECT_EQ(model->get_input_lock_mode(), 2) << "the sleep chord does nothing while locked";
  chord(122);
  EXPECT_EQ(model->get_input_lock_mode(), 0);

  chord(123);
  EXPECT_EQ(model->get_input_lock_mode(), 1);
  press(9);
  EXPECT_TRUE(posted.empty());
  chord(122);
  EXPECT_EQ(model->get_input_lock_mode(), 2) << "the lock chord still locks in sleep";
  chord(122);
  chord(123);
  chord(123);
  EXPECT_EQ(model->get_input_lock_mode(), 0);

  // The right-hand Alt does not make the chord: the key goes to the toolkit.
  keys.hold(true, true, true);
  // alt itself stays true, so the state still reads as Ctrl+Alt+Shift with key 122; only the
  // left-hand flag makes the difference.
  keys.state.left_alt = false;
  controller.on_key(wm::sys_key_down, 122);
  EXPECT_EQ(model->get_input_lock_mode(), 0);
}

TEST_F(controller_test, mouse_messages_are_ignored_while_locked) {
  model->set_input_lock_mode(2);
  // Read first because the toolkit keeps its pointer position from earlier tests. The offsets 37
  // and 11 ensure that a move let through would change both coordinates.
  const oxel::oglui::vector2i before = ui().get_mouse_position();
  controller.on_mouse(wm::mouse_move, 0, before.x() + 37, before.y() + 11, 0);
  EXPECT_EQ(ui().get_mouse_position(), before);
  model->set_input_lock_mode(0);
  controller.on_mouse(wm::mouse_move, 0, before.x() + 37, before.y() + 11, 0);
  EXPECT_EQ(ui().get_mouse_position(), (oxel::oglui::vector2i{before.x() + 37, before.y() + 11}));
}

TEST_F(controller_test, platform_events_become_window_messages) {
  using platform::window::event_type;
  using platform::window::mouse_button;
  // held carries the button bits of the platform event and flags the bits expected in the message;
  // button names the one that was pressed or released. Alt matters for keys: key_down with alt
  // becomes sys_key_down.
  struct row {
    event_type type;
    mouse_button button;
    bool alt;
    unsigned held;
    int message;
    unsigned flags;
  };
  const row rows[] = {
      {event_type::key_down, mouse_button::none, false, 0, wm::key_down, 0},
      {event_type::key_down, mouse_button::none, true, 0, wm::sys_key_down, 0},
      {event_type::key_up, mouse_button::none, false, 0, wm::key_up, 0},
      {event_type::character, mouse_button::none, false, 0, wm::character, 0},
      {event_type::mouse_move, mouse_button::none, false, platform::window::right_held, wm::mouse_move,
       wm::right_button_flag},
      {event_type::button_down, mouse_button::middle, false, 0, wm::middle_button_down, 0},
      {event_type::button_up, mouse_button::right, false, 0, wm::right_button_up, 0},
      {event_type::button_double_click, mouse_button::left, false, 0, wm::left_button_double_click, 0},
      {event_type::mouse_wheel, mouse_button::none, false, 0, wm::mouse_wheel, 0},
  };
  for (const row& r : rows) {
    platform::window::event in;
    in.type = r.type;
    in.button = r.button;
    in.alt = r.alt;
    in.buttons_held = r.held;
    in.key = 65;
    int message = 0, key = 0;
    unsigned flags = 0;
    ASSERT_TRUE(varelo_controller::to_window_message(in, message, key, flags));
    EXPECT_EQ(message, r.message);
    EXPECT_EQ(flags, r.flags);
  }
  platform::window::event close;
  close.type = event_type::close;
  int message = 0, key = 0;
  unsigned flags = 0;
  EXPECT_FALSE(varelo_controller::to_window_message(close, message, key, flags));
}

TEST_F(controller_test, canvas_background_and_show_views_reach_the_scene_view) {
  // The editor keeps the last event of its 3D view that it handled.
  std::vector<oxel::oglui::mouse_event> seen;
  oxel::sg::sg_ui& editor = model->get_data().get_scene_graph().sg_ui_;
  editor.ui_id_base = 120000000;  // as the 3D Scene window numbers it
  const auto report = [&](const oxel::oglui::mouse_event& e) {
    // Reset before each report: an item_id still 0 afterwards means the event did not reach the 3D
    // view, and nothing is added to seen.
    editor.last_mouse_event = {};
    controller.on_mouse_report(e);
    if (editor.last_mouse_event.item_id != 0) seen.push_back(editor.last_mouse_event);
  };
  oxel::oglui::mouse_event click(1500, 300, 1920, 1080, 0, 0, varelo_controller::canvas_background_item, "",
                                 false, false, false);
  // In mode 5 the 3D view takes the right half of the 1920-wide canvas, 960 wide, so x becomes
  // 1500 - 960 = 540.
  model->set_canvas_view_mode(5);
  report(click);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].item_id, varelo_controller::scene_view_item);
  EXPECT_EQ(seen[0].x, 540);
  EXPECT_EQ(seen[0].width, 960);
  EXPECT_TRUE(seen[0].output_view) << "an event of another view handed to the 3D view";

  model->set_canvas_view_mode(3);
  report(click);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].x, 1500) << "full-size scene keeps the position";
  EXPECT_TRUE(seen[1].output_view);

  model->set_canvas_view_mode(1);
  report(click);
  EXPECT_EQ(seen.size(), 2u) << "other modes leave the background click alone";

  // string_id is the index into view_kinds: "1" finds kind 2, the 3D preview, which goes to the
  // scene view, and "0" finds kind 1, a 2D view, which stays with the show.
  show.view_kinds = {1, 2};
  click.item_id = varelo_controller::show_view_item;
  click.string_id = "1";
  report(click);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].item_id, varelo_controller::scene_view_item);
  EXPECT_TRUE(seen[2].output_view) << "the show's 3D preview handed to the 3D view";
  std::vector<oxel::oglui::mouse_event> show_seen;
  show.mouse_handler = [&](const oxel::oglui::mouse_event& e) { show_seen.push_back(e); };
  click.string_id = "0";
  report(click);
  EXPECT_EQ(seen.size(), 3u);
  ASSERT_EQ(show_seen.size(), 1u) << "a 2D view stays with the show";
  EXPECT_EQ(show_seen[0].item_id, varelo_controller::show_view_item);
  EXPECT_TRUE(show_seen[0].output_view) << "marked for the effects that take the output view's pointer";
}

TEST_F(controller_test, brightness_and_contrast_queries_read_the_listed_projectors) {
  oxel::sg::scene_graph scene;
  auto* projector = static_cast<oxel::sg::projector*>(scene.add_primitive("Projector", nullptr));
  projector->brightness = 0.8;
  projector->contrast = 0.5;
  const oxel::sg::primitive* other = scene.add_primitive("wall", nullptr);
  const std::string pj = std::to_string(projector->get_id());
  show.scene_graph = &scene;

  // string_id lists object ids separated by spaces. The stored fractions come back as percentages:
  // 0.8 gives 80 and 0.5 gives 50.
  oxel::oglui::event query(31, 227);
  query.string_id = pj + " 77";
  EXPECT_TRUE(controller.on_value_query(query));
  EXPECT_DOUBLE_EQ(query.d_value, 80.0);
  query.id = 228;
  // The wall stands first, so the query has to pass over it to reach the projector's contrast.
  // d_value still holds 80 from the query before, which a call that changed nothing would leave.
  query.string_id = std::to_string(other->get_id()) + " " + pj;
  EXPECT_TRUE(controller.on_value_query(query));
  EXPECT_DOUBLE_EQ(query.d_value, 50.0) << "a decorative object gives no value";
  oxel::oglui::event unknown(31, 9999);
  EXPECT_FALSE(controller.on_value_query(unknown));
  // The scene is local to this test and ends before the fixture's show, which must not keep its
  // address.
  show.scene_graph = nullptr;
}

}  // namespace

namespace {

TEST_F(controller_test, logs_entry_brings_the_window_to_front_then_closes_it) {
  controller.get_menu().create_logs_window();
  oxel::oglui::container* logs = ui().get_container(oxel::log_panel::widget_id, 0);
  ASSERT_NE(logs, nullptr);
  controller.get_menu().create_logs_window();
  EXPECT_EQ(ui().get_container(oxel::log_panel::widget_id, 0), logs) << "built once";
  // Gives the cases below a known start; they go through hidden, in front, and shown behind
  // another window.
  logs->hide();
  auto* other = new oxel::oglui::widget("Other", 4242, false, true, false);
  ui().add_container(other);

  oxel::oglui::event entry(0, 316);
  entry.event_type = oxel::oglui::event_type::button_pressed;
  model->oglui_callback(entry);
  EXPECT_TRUE(logs->is_visible());
  EXPECT_EQ(ui().get_top_container(), logs);
  model->oglui_callback(entry);
  EXPECT_FALSE(logs->is_visible());

  // Shown but behind another window: to the front, not closed.
  model->oglui_callback(entry);
  ui().set_foreground_container(other);
  model->oglui_callback(entry);
  EXPECT_TRUE(logs->is_visible());
  EXPECT_EQ(ui().get_top_container(), logs);

  // The toolkit outlives the test, so both windows are taken out again; otherwise later tests
  // would find them among its containers.
  ui().remove_container(other, true);
  ui().remove_container(logs, true);
}

}  // namespace

namespace {

// The start-up builds the windows of the show, colour correction, the cue
// editor and the shortcut list, each hidden until a workspace shows it, and
// points the auto-calibration's result files at the media system.
TEST_F(controller_test, start_up_builds_the_subsystem_windows_hidden) {
  struct window_case {
    const char* name;
    int id;
  };
  const window_case windows[] = {
      {"Timeline", varelo_controller::show_id_base + 50},
      {"File Manager", varelo_controller::show_id_base + 3000},
      {"Color Correction", varelo_controller::color_correction_id_base},
      {"Cue Editor", varelo_controller::cue_editor_id_base + 1},
      {"shortcut keys", menu_windows::shortcut_keys_window_id},
  };
  for (const window_case& w : windows) {
    // Counts matches instead of stopping at the first, since the start-up has run for earlier
    // tests against the same toolkit and a repeated build would show as 2.
    int found = 0;
    for (oxel::oglui::container* c : ui().get_top_containers())
      if (c->get_id() == w.id) {
        ++found;
        EXPECT_FALSE(c->is_visible()) << w.name;
      }
    EXPECT_EQ(found, 1) << w.name << ": one window, though the start-up ran before";
  }
  EXPECT_EQ(show.ui_id_base, varelo_controller::show_id_base);
  EXPECT_EQ(show.get_time_line().ui_id_base, varelo_controller::show_id_base);
  EXPECT_EQ(show.get_fx_tree_interface().get_editor_window_id(), varelo_controller::show_id_base + 50763200);
  EXPECT_EQ(oxel::singleton<oxel::color_correction_interface>::get_instance()->get_base_id(),
            varelo_controller::color_correction_id_base);
  EXPECT_EQ(oxel::singleton<oxel::cue_interface>::get_instance()->base_id, varelo_controller::cue_editor_id_base);
  EXPECT_EQ(oxel::singleton<oxel::calibration::structured_light_auto_calibration>::get_instance()
                ->get_result_event_id(),
            varelo_controller::show_id_base + 51100000 + 2)
      << "the File Manager's import";

  // The menus' Cue Editor and Color Correction entries show the windows.
  for (const int entry : {130002005, 130002013}) {
    oxel::oglui::event e(0, entry);
    model->oglui_callback(e);
  }
  EXPECT_TRUE(ui().get_container(varelo_controller::cue_editor_id_base + 1, 0)->is_visible());
  EXPECT_TRUE(ui().get_container(varelo_controller::color_correction_id_base, 0)->is_visible());
}

// Keys that no binding or item used reach the keyboard mapping source with
// their modifiers; used keys, modifier keys alone, releases, keys under a
// modal box and keys while locked do not.
TEST_F(controller_test, unused_keys_go_to_the_keyboard_mapping_source) {
  auto* source = oxel::singleton<keyboard_mapping_source>::get_instance();
  const auto& registered = oxel::singleton<oxel::mapping::mapping_manager>::get_instance()->get_objects();
  ASSERT_EQ(std::count(registered.begin(), registered.end(), source), 1);
  EXPECT_EQ(source->get_name(), "Keyboard");

  struct key_case {
    int key;
    bool ctrl, alt, shift;
    // Modifiers come before the key, with Ctrl first: 'K' with Ctrl and Shift gives Ctrl+Shift+K,
    // and code 113 alone gives F2.
    const char* sent;  // empty: nothing reaches the source
  };
  const key_case cases[] = {
      {'K', false, false, false, "K"},
      {'K', true, false, true, "Ctrl+Shift+K"},
      {'J', true, true, false, "Ctrl+Alt+J"},
      {113, false, false, false, "F2"},
      {'Z', true, false, false, ""},  // Undo's binding took it
      {'T', false, true, false, ""},  // Show Timeline's binding took it
      {16, false, false, true, ""},   // Shift alone
      {17, true, false, false, ""},   // Ctrl alone
  };
  for (const key_case& c : cases) {
    // The source keeps appending across cases, so each case is judged by the growth of the list:
    // unchanged, or one longer although press() sends both a press and a release.
    const std::size_t before = source->get_sent_events().size();
    press(c.key, c.ctrl, c.alt, c.shift);
    const std::string expected = c.sent;
    if (expected.empty()) {
      EXPECT_EQ(source->get_sent_events().size(), before) << "key " << c.key;
    } else {
      ASSERT_EQ(source->get_sent_events().size(), before + 1) << expected << ": the press only, not the release";
      EXPECT_EQ(source->get_sent_events().back(), expected);
    }
  }

  // One count serves both checks below, because neither the press under a modal box nor the locked
  // one may add to it.
  const std::size_t before = source->get_sent_events().size();
  oxel::oglui::detail::interface_state::dimming(ui()) = true;
  press('K');
  oxel::oglui::detail::interface_state::dimming(ui()) = false;
  EXPECT_EQ(source->get_sent_events().size(), before) << "a modal box holds the shortcuts back";
  model->set_input_lock_mode(2);
  press('K');
  model->set_input_lock_mode(0);
  EXPECT_EQ(source->get_sent_events().size(), before) << "locked";
}

}  // namespace

namespace {

// The Show menu's Timeline, File Manager and Keyframe Editor entries ask the
// show whether its windows are displayed: a first choice shows a hidden
// window, a second hides it again.
TEST_F(controller_test, the_show_menu_entries_show_and_hide_the_shows_windows) {
  struct entry_case {
    const char* name;
    int entry;
    // Asked anew at each step through the fixture's show, so the answer reflects the state after
    // the latest menu event.
    std::function<bool()> displayed;
  };
  const entry_case entries[] = {
      {"Timeline", 130002001, [this] { return show.is_timeline_displayed(); }},
      {"File Manager", 130002002, [this] { return show.get_media_file_interface().is_oglui_displayed(); }},
      {"Keyframe Editor", 130002004, [this] { return show.get_keyframe_editor().is_window_visible(0); }},
  };
  for (const entry_case& c : entries) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.displayed()) << "built hidden";
    oxel::oglui::event choose(0, c.entry);
    model->on_menu_event(choose);
    EXPECT_TRUE(c.displayed());
    // A fresh event, because the model may have changed the first one. The same entry now finds
    // the window displayed and hides it.
    oxel::oglui::event again(0, c.entry);
    model->on_menu_event(again);
    EXPECT_FALSE(c.displayed());
  }
}

}  // namespace
