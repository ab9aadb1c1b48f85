// The menu bar and its menus as the controller builds them, the events the
// entries post, and the menu commands that show or hide windows and keep the
// check marks in step.
#include "header/varelo_oglui_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "header/varelo_controller.h"
#include "header/varelo_model.h"
#include "oxel/io/io_module_interface.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/menu_bar.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/status_bar.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/config_singleton.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/panels/log_panel.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/undo_manager.h"
#include "tests/support/fake_clock.h"

namespace {

using oxel::oglui::contextual_menu;


// The interface is one object for the whole process, so callbacks, bars, windows and shortcuts
// left on it by one test would still be there for the next. SetUp and TearDown exist largely to
// undo that.
oxel::oglui::oglui_interface& ui() { return *oxel::singleton<oxel::oglui::oglui_interface>::get_instance(); }

// Builds a model and a controller over the process-wide interface, with time taken from a fake
// clock. Tests then feed menu events straight to the model's oglui_callback() and read the outcome
// from the windows and from the check marks the helpers below look up.
class menu_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The interface is the process's: events earlier tests posted and never
    // delivered go now, before this test's menus post theirs.
    ui().set_event_callback(nullptr);
    // The callback is already null here, so leftover events reach no lambda whose captured locals
    // died with an earlier test.
    ui().deliver_events();
    // The fake time has to be set before the model and the controller exist, so that whatever they
    // time from their construction on uses it.
    oxel::timing::set_time_source(clock.function());
    model = std::make_unique<oxel::varelo_model>();
    model->attach_show(&show);
    // TearDown does not touch the shortcut list. Clearing it before init() keeps bindings of an
    // earlier test's controller out of this one.
    ui().get_global_key_shortcuts().clear();
    controller.set_model(model.get());
    controller.init();
  }
  // The interface gives up its callbacks, popup, bars and windows first, while the model and
  // controller they were set up with still exist. Only then does the model go, and the singletons
  // that outlive the test are emptied last.
  void TearDown() override {
    ui().set_event_callback(nullptr);
    ui().set_mouse_callback(nullptr);
    ui().set_value_provider(nullptr);
    ui().set_popup(nullptr);
    ui().set_top_bar(nullptr);
    ui().set_bottom_bar(nullptr);
    while (!ui().get_top_containers().empty()) ui().remove_container(ui().get_top_containers().back(), true);
    // The model holds a bare pointer to the fixture's show, so it lets go of it before it is
    // destroyed.
    model->attach_show(nullptr);
    model.reset();
    // The time source comes from the fixture's clock and has to be taken out before that clock is
    // destroyed. It stays in place until the model is gone.
    oxel::timing::set_time_source(nullptr);
    oxel::singleton<oxel::undo_manager>::get_instance()->clear();
    oxel::singleton<oxel::mapping::mapping_manager>::destroy_instance();
  }
  // Needs a menu_bar as the top bar, because the cast result is dereferenced directly. The first
  // test therefore asserts the cast before it calls this.
  oxel::oglui::menu_bar& bar() { return *dynamic_cast<oxel::oglui::menu_bar*>(ui().get_top_bar()); }
  // Searches the whole bar, so nested menus such as 130004500 (Canvas view) are found as well as
  // the ones on the bar. A helper that returns a reference cannot use ASSERT_*, which returns from
  // void functions only, so a missing menu is reported with EXPECT_NE and its id.
  contextual_menu& menu(int id) {
    auto* found = dynamic_cast<contextual_menu*>(bar().find_item(id, oxel::oglui::type_contextual_menu));
    EXPECT_NE(found, nullptr) << id;
    return *found;
  }
  static std::vector<oxel::oglui::item*> entries(contextual_menu& m) { return m.get_items_widget()->get_items(); }
  // One letter per entry: b command, t check entry, s nested menu, - separator.
  static std::string kinds(contextual_menu& m) {
    std::string text;
    for (oxel::oglui::item* it : entries(m)) {
      switch (it->get_type()) {
        case oxel::oglui::type_menu_button: text += 'b'; break;
        case oxel::oglui::type_menu_toggle: text += 't'; break;
        case oxel::oglui::type_sub_menu_button: text += 's'; break;
        case oxel::oglui::type_line: text += '-'; break;
        // An entry of an unexpected type keeps its place in the text as '?', so the comparison
        // fails at that position instead of the entry being dropped unnoticed.
        default: text += '?'; break;
      }
    }
    return text;
  }
  // Separators are left out, so this list is shorter than the kinds text: "bb-s-s" stands for six
  // entries but four labels.
  static std::vector<std::string> labels(contextual_menu& m) {
    std::vector<std::string> text;
    for (oxel::oglui::item* it : entries(m))
      if (it->get_type() != oxel::oglui::type_line) text.push_back(it->get_label());
    return text;
  }
  // Reads the check mark as the menu holds it now. The mark is a stored value that changes on a
  // refresh, not a live view of the window.
  oxel::oglui::menu_toggle& toggle(int menu_id, int entry_id) {
    auto* entry = dynamic_cast<oxel::oglui::menu_toggle*>(menu(menu_id).find_item(entry_id, oxel::oglui::type_menu_toggle));
    EXPECT_NE(entry, nullptr) << entry_id;
    return *entry;
  }
  // An id as it stands is a choice made on this station. Tests form another station's choice by
  // adding 1000000000, so 130002001 becomes 1130002001. A new event is made for each command
  // because oglui_callback() takes it by reference and writes to it.
  oxel::oglui::event local(int id) {
    oxel::oglui::event e(0, id);
    e.event_type = oxel::oglui::event_type::value_changed;
    return e;
  }
  // Finds hidden windows too, since they stay among the top containers, and returns null when no
  // window has the id. Tests that rely on a window assert this first.
  oxel::oglui::container* window(int id) {
    for (oxel::oglui::container* c : ui().get_top_containers())
      if (c->get_id() == id) return c;
    return nullptr;
  }

  oxel::test::fake_clock clock;
  oxel::show::show_interface show;
  // Created in SetUp rather than with the fixture, so that the fake clock is in place first. The
  // show is declared earlier and so outlives it.
  std::unique_ptr<oxel::varelo_model> model;
  varelo_controller controller;
};

TEST_F(menu_test, bars_menus_entries_and_shortcut_texts) {
  ASSERT_NE(dynamic_cast<oxel::oglui::menu_bar*>(ui().get_top_bar()), nullptr);
  EXPECT_EQ(bar().get_id(), 295);
  std::vector<std::string> bar_labels;
  for (auto* button : bar().get_menu_buttons()) bar_labels.push_back(button->get_label());
  EXPECT_EQ(bar_labels, (std::vector<std::string>{"File", "System", "Show", "View", "Help"}));

  auto* status = dynamic_cast<oxel::oglui::status_bar*>(ui().get_bottom_bar());
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->get_id(), 316);
  EXPECT_EQ(status->get_field_1()->get_label(), "Ready");
  EXPECT_EQ(status->get_position().y() + status->get_height(), ui().get_screen_height()) << "at the bottom";

  struct shape {
    int menu_id;
    const char* kinds;
    std::vector<std::string> labels;
  };
  // Each row gives a menu's entries in order. In File, "b-bb-bbb-b-s-b" has nine letters besides
  // the separators and nine labels, and the 's' falls on the eighth, "Advanced". Nested menus have
  // rows of their own: Canvas view is 130004500, Workspaces 130005000 and its Save menu 130005005.
  const shape table[] = {
      {130001000, "b-bb-bbb-b-s-b",
       {"Reset Project", "Load Default", "Load Project...", "Save Default", "Save Incremental", "Save Project...",
        "Collect files for support", "Advanced", "Quit"}},
      {130001500, "ttttttt-s",
       {"Settings", "3D Scene", "I/O Manager", "Mapping Manager", "Network Monitor", "Shadow", "Auto Import",
        "Tools"}},
      {130002500, "tttt-s", {"Output Control", "Time Code", "Rendering", "Undo Stack", "Monitoring"}},
      {130003500, "ttt", {"Logs", "Profiler", "Texture Explorer"}},
      {130002000, "tttttttt",
       {"Timeline", "File Manager", "Preview", "Keyframe Editor", "Color Correction", "Cue Editor", "FX Graph",
        "Screen Mixer"}},
      {130004000, "bb-s-s", {"Reset view", "Hide all windows", "Canvas view", "Workspaces"}},
      {130004500, "ttt", {"Full", "3D", "Split"}},
      {130005000, "bbbb-s-b", {"Programming", "Calibration", "Settings", "Operation", "Save", "Reset workspaces"}},
      {130005005, "bbbb", {"Programming", "Calibration", "Settings", "Operation"}},
      {130005500, "bb", {"Shortcut Keys", "About"}},
  };
  for (const shape& row : table) {
    SCOPED_TRACE(row.menu_id);
    EXPECT_EQ(kinds(menu(row.menu_id)), row.kinds);
    EXPECT_EQ(labels(menu(row.menu_id)), row.labels);
  }
  // The Advanced sub-menu: the two program entries, then the show-only import.
  contextual_menu& file = menu(130001000);
  // Asserted, not expected, because the next check indexes the first sub-menu.
  ASSERT_EQ(file.get_sub_menus().size(), 1u);
  EXPECT_EQ(labels(*file.get_sub_menus()[0]),
            (std::vector<std::string>{"Change Project", "Restart", "Import Show Data Only..."}));

  // Shortcut texts: from the registered bindings, and "F11" on the canvas modes.
  auto shortcut_of = [this](int menu_id, int entry_id) {
    // Passing 0 instead of a type constant lets one lookup serve commands (130001007) and check
    // entries (130001502). A missing entry gives "(missing)" rather than an empty text, so it
    // cannot pass for an entry without a shortcut, which is what 276 is checked to be.
    auto* entry = dynamic_cast<oxel::oglui::menu_entry*>(menu(menu_id).find_item(entry_id, 0));
    return entry == nullptr ? std::string("(missing)") : entry->get_shortcut_text();
  };
  EXPECT_EQ(shortcut_of(130001000, 130001007), "Ctrl+S");
  EXPECT_EQ(shortcut_of(130001000, 130001005), "Ctrl+Shift+L");
  EXPECT_EQ(shortcut_of(130001500, 130001502), "Alt+C");
  EXPECT_EQ(shortcut_of(130002000, 130002014), "Shift+Alt+T");
  EXPECT_EQ(shortcut_of(130001000, 276), "");
  for (int id : {130004501, 130004502, 130004503}) EXPECT_EQ(shortcut_of(130004500, id), "F11");
}

TEST_F(menu_test, every_entry_posts_its_own_id) {
  std::vector<int> posted;
  ui().set_event_callback([&posted](oxel::oglui::event& e) {
    posted.push_back(e.id);
    return true;
  });
  std::vector<int> expected;
  // A stack of menus still to visit: the bar's own first, then each nested menu as its parent is
  // handled. The order of the walk does not matter, since the expected ids are collected in the
  // same pass that activates the entries.
  std::vector<contextual_menu*> pending(bar().get_menus().begin(), bar().get_menus().end());
  while (!pending.empty()) {
    contextual_menu* m = pending.back();
    pending.pop_back();
    for (contextual_menu* sub : m->get_sub_menus()) pending.push_back(sub);
    for (oxel::oglui::item* it : entries(*m)) {
      auto* entry = dynamic_cast<oxel::oglui::menu_entry*>(it);
      // Separators fail the cast. Sub-menu buttons pass it but only open another menu, so they are
      // left out by type, and their contents are reached through get_sub_menus().
      if (entry == nullptr || it->get_type() == oxel::oglui::type_sub_menu_button) continue;
      expected.push_back(it->get_id());
      // Activation queues the event; the callback sees it at deliver_events() below, which has to
      // keep the order of posting for the two lists to match.
      entry->activate(-1, "");
    }
  }
  ui().deliver_events();
  EXPECT_EQ(posted, expected);
  // Two empty lists would also be equal, so the count is checked too: File 8 and Advanced 3,
  // System 7, Tools 4 and Monitoring 3, Show 8, View 2, Canvas view 3, Workspaces 5 and its Save
  // 4, Help 2.
  EXPECT_EQ(expected.size(), 49u);
}

TEST_F(menu_test, logs_entry_brings_a_hidden_window_forward_and_closes_the_front_one) {
  oxel::oglui::container* logs = window(oxel::log_panel::widget_id);
  ASSERT_NE(logs, nullptr) << "the menus build the Logs window";
  // Something else has to be able to stand in front of Logs. The interface holds it from here on,
  // and TearDown removes it with the other windows.
  auto* other = new oxel::oglui::widget("Other", 4242, true, true, false);
  ui().add_container(other);

  // The same command is sent three times and gives three results, depending on the window and not
  // on the check mark: hidden, it is shown in front; visible behind another, it is raised; in
  // front, it is closed.
  oxel::oglui::event e = local(130003501);
  model->oglui_callback(e);
  EXPECT_TRUE(logs->is_visible());
  EXPECT_EQ(ui().get_top_container(), logs);
  EXPECT_TRUE(toggle(130003500, 130003501).get_value());

  // Behind another window it comes forward instead of closing.
  ui().set_foreground_container(other);
  e = local(130003501);
  model->oglui_callback(e);
  EXPECT_TRUE(logs->is_visible());
  EXPECT_EQ(ui().get_top_container(), logs);
  e = local(130003501);
  model->oglui_callback(e);
  EXPECT_FALSE(logs->is_visible());
  EXPECT_FALSE(toggle(130003500, 130003501).get_value());
}

TEST_F(menu_test, io_manager_entry_shows_and_hides_the_hosts_panel) {
  oxel::io::io_module_interface& host = model->get_io_module_interface();
  oxel::oglui::container* panel = host.get_panel();
  ASSERT_NE(panel, nullptr) << "the controller builds the I/O Manager";
  // Hiding the panel first fixes the starting point, so the first command has to show it whatever
  // start-up left behind.
  host.show_panel(false);
  oxel::oglui::event e = local(130001503);
  model->oglui_callback(e);
  EXPECT_TRUE(panel->is_visible());
  EXPECT_EQ(ui().get_top_container(), panel);
  EXPECT_TRUE(toggle(130001500, 130001503).get_value());
  e = local(130001503);
  model->oglui_callback(e);
  EXPECT_FALSE(panel->is_visible());
  EXPECT_FALSE(toggle(130001500, 130001503).get_value());
}

// Check marks are written when a menu command refreshes the menus. A window that closes by itself
// tells the menu nothing, so its mark stays on until the next command, even one for another entry.
TEST_F(menu_test, window_closed_elsewhere_shows_unchecked_after_the_next_refresh) {
  oxel::oglui::container* scene = window(120000001);
  ASSERT_NE(scene, nullptr);
  oxel::oglui::event e = local(130001502);
  model->oglui_callback(e);
  EXPECT_TRUE(scene->is_visible());
  EXPECT_TRUE(toggle(130001500, 130001502).get_value());
  scene->hide();  // its close box
  EXPECT_TRUE(toggle(130001500, 130001502).get_value()) << "nothing refreshed yet";
  e = local(130001501);  // Settings opens; the refresh sees the closed scene window
  model->oglui_callback(e);
  EXPECT_FALSE(toggle(130001500, 130001502).get_value());
  EXPECT_TRUE(toggle(130001500, 130001501).get_value());
}

TEST_F(menu_test, other_stations_choices_act_only_in_the_tools_menu) {
  bool timeline = false;
  bool time_code = false;
  // Stands in for a real window with a single flag. Shown and in front are the same thing here, so
  // a local command on a shown window would hide it.
  auto window_of = [](bool& flag) {
    oxel::varelo_model::menu_window w;
    w.is_displayed = [&flag] { return flag; };
    w.is_in_front = [&flag] { return flag; };
    w.show = [&flag](bool visible) { flag = visible; };
    return w;
  };
  model->set_menu_window(130002001, window_of(timeline));
  model->set_menu_window(130002502, window_of(time_code));

  // For another station's event b_value is the state being asked for. The first entry is in the
  // Show menu and must be ignored; the second is in Tools and must be applied.
  oxel::oglui::event remote(0, 1000000000 + 130002001);
  remote.b_value = true;
  model->oglui_callback(remote);
  EXPECT_FALSE(timeline) << "a Timeline choice of another station changes nothing here";
  oxel::oglui::event remote_tc(0, 1000000000 + 130002502);
  remote_tc.b_value = true;
  model->oglui_callback(remote_tc);
  EXPECT_TRUE(time_code) << "a Time Code choice is applied as it comes";
  EXPECT_TRUE(toggle(130002500, 130002502).get_value());
  // The id and value are set again because the callback received the event by reference and may
  // have changed them. With the window already shown, a flip would hide it, while applying the
  // value leaves it shown.
  remote_tc.id = 1000000000 + 130002502;
  remote_tc.b_value = true;
  model->oglui_callback(remote_tc);
  EXPECT_TRUE(time_code) << "the value, not a flip";

  oxel::oglui::event e = local(130002001);
  model->oglui_callback(e);
  EXPECT_TRUE(timeline);
  // The local event was made without a value, so the true read here was written by the callback
  // after it showed the window.
  EXPECT_TRUE(e.b_value) << "the event carries the state it set";
  EXPECT_TRUE(toggle(130002000, 130002001).get_value());
}

TEST_F(menu_test, canvas_view_entries_set_and_step_the_mode_with_check_marks) {
  struct step {
    int id;
    int mode;
  };
  // Entries 130004501, 130004502 and 130004503 set modes 1, 3 and 5 directly, while 130004504
  // steps through them. From 3 it goes to 5, then 1, then back to 3.
  const step table[] = {{130004502, 3}, {130004504, 5}, {130004504, 1}, {130004504, 3}, {130004503, 5},
                        {130004501, 1}};
  for (const step& s : table) {
    oxel::oglui::event e = local(s.id);
    model->oglui_callback(e);
    EXPECT_EQ(model->get_canvas_view_mode(), s.mode) << s.id;
    EXPECT_EQ(toggle(130004500, 130004501).get_value(), s.mode == 1);
    EXPECT_EQ(toggle(130004500, 130004502).get_value(), s.mode == 3);
    EXPECT_EQ(toggle(130004500, 130004503).get_value(), s.mode == 5);
  }
  // The loop ended in mode 1 and this event asks for mode 3, so a choice that was wrongly taken
  // would show.
  oxel::oglui::event remote(0, 1000000000 + 130004502);
  model->oglui_callback(remote);
  EXPECT_EQ(model->get_canvas_view_mode(), 1) << "another station's canvas choice is not taken";
}

TEST_F(menu_test, view_entries_reset_the_view_and_hide_every_window) {
  // Pan and zoom are moved away from their resting values first; otherwise the reset could do
  // nothing and still pass.
  ui().set_zui_pan(40, -20);
  ui().set_zui_zoom(2.0f);
  oxel::oglui::event e = local(130004001);
  model->oglui_callback(e);
  EXPECT_EQ(ui().get_pan(), oxel::oglui::vector2i(0, 0));
  EXPECT_FLOAT_EQ(ui().get_zoom(), 1.0f);

  // Windows start out hidden, so they are all shown first to give the command something to hide.
  for (oxel::oglui::container* c : ui().get_top_containers()) c->show();
  e = local(130004002);
  model->oglui_callback(e);
  for (oxel::oglui::container* c : ui().get_top_containers()) EXPECT_FALSE(c->is_visible()) << c->get_label();
}

TEST_F(menu_test, workspace_entries_save_and_load_a_layout_and_reset_brings_back_the_factory_one) {
  oxel::oglui::container* cue_editor = window(70001);
  ASSERT_NE(cue_editor, nullptr) << "the menus build the Cue Editor";
  // Position and visibility are both part of a layout. This state goes into the slot, and the next
  // steps change both so that loading has to bring both back.
  cue_editor->set_position(5, 6);
  cue_editor->hide();
  oxel::oglui::event e = local(130005007);  // Save > Calibration: slot 2
  model->oglui_callback(e);

  cue_editor->set_position(300, 400);
  cue_editor->show();
  e = local(130005002);  // Calibration
  model->oglui_callback(e);
  EXPECT_EQ(cue_editor->get_position(), oxel::oglui::vector2i(5, 6));
  EXPECT_FALSE(cue_editor->is_visible());

  e = local(130005010);  // Reset workspaces: the saved slot gives way to the built-in layout
  model->oglui_callback(e);
  e = local(130005002);
  model->oglui_callback(e);
  // The factory position differs from the saved (5, 6) and from (300, 400), so it can only come
  // from the built-in layout, not from a slot that survived the reset.
  EXPECT_EQ(cue_editor->get_position(), oxel::oglui::vector2i(267, 767));
  EXPECT_TRUE(cue_editor->is_visible());
}

TEST_F(menu_test, update_runs_the_hook_of_its_table_and_update_all_in_order) {
  std::vector<int> runs;
  varelo_oglui_menu& menus = controller.get_menu();
  // The hooks are set in an order unlike the expected one, to show that update_all() follows its
  // own table: 8 is set first but runs eleventh. Each hook keeps its own copy of the loop's id.
  for (int id : {8, 15, 317, 10003008, 10003035, 10003200, 10003300, 278, 331, 301, 400, 601, 120237000, 120215000})
    menus.set_update_hook(id, [&runs, id] { runs.push_back(id); });
  menus.update(10003008);
  // A single update() of 278 does nothing, although update_all() does run its hook. An id no table
  // knows, such as 4242, is ignored too.
  menus.update(278);  // refreshed only with everything
  menus.update(4242);
  EXPECT_EQ(runs, (std::vector<int>{10003008}));
  runs.clear();
  menus.update_all();
  EXPECT_EQ(runs, (std::vector<int>{10003008, 317, 10003035, 278, 331, 301, 400, 601, 10003200, 10003300, 8,
                                    120237000, 15, 120215000}));

  // The per-frame requests reach the menus without piling up in the controller.
  runs.clear();
  // Every request runs the hook, 400 in all, while the controller's record of requests stays
  // within max_kept_refreshes however many frames pass.
  for (int frame = 0; frame < 400; ++frame) controller.refresh_interface(15);
  EXPECT_EQ(runs.size(), 400u);
  EXPECT_LE(controller.get_refreshed_interfaces().size(), varelo_controller::max_kept_refreshes);
}

TEST_F(menu_test, start_up_registers_the_io_modules_in_order_and_builds_the_windows) {
  // Every module is registered under its offset; the pages follow the offsets.
  const oxel::io::io_module_interface& host = model->get_io_module_interface();
  const std::vector<std::pair<int, std::string>> expected = {
      {2000, "MIDI"},           {3000, "Art-Net"},         {5000, "Input Devices"},     {6000, "Audio Devices"},
      {7000, "Audio Analysis"}, {9000, "Matrix Switcher"}, {10000, "Projector Devices"}, {12000, "Network Switch"},
      {15000, "Ostrels"},       {16000, "Light Sensors"},  {17000, "Oculus Rift"},      {18000, "HTC Vive"},
      {19000, "DirectInput"}};
  // Read afresh on each call, so the list before and after the second registration can be
  // compared.
  auto registered = [&host] {
    std::vector<std::pair<int, std::string>> names;
    for (const auto& [offset, module] : host.get_modules()) names.emplace_back(offset, module->get_name());
    return names;
  };
  EXPECT_EQ(registered(), expected);
  controller.register_io_modules();
  EXPECT_EQ(registered(), expected) << "a registered module is skipped";
  // Compares addresses: the host must hold the process's own device manager, not another instance
  // of it.
  EXPECT_EQ(host.get_module_by_type(2), &oxel::input_device::input_device_manager::instance());
  ASSERT_NE(host.get_panel(), nullptr);
  // The loop below uses the tab number as an index into the expected list, so the counts have to
  // agree first. A page's id is 10147000 plus the module's offset, 10149000 for MIDI.
  ASSERT_EQ(host.get_panel()->get_tab_count(), static_cast<int>(expected.size()));
  for (int i = 0; i < host.get_panel()->get_tab_count(); ++i) {
    EXPECT_EQ(host.get_panel()->get_tab(i)->get_id(), 10147000 + expected[static_cast<std::size_t>(i)].first);
    EXPECT_EQ(host.get_panel()->get_tab(i)->get_label(), expected[static_cast<std::size_t>(i)].second);
  }
  EXPECT_EQ(host.get_panel()->get_position().x(), 1024);
  EXPECT_EQ(host.get_panel()->get_position().y(), 200);

  for (int id : {10500001, 10147000, 120000001, 120500000, oxel::log_panel::widget_id}) {
    ASSERT_NE(window(id), nullptr) << id;
    EXPECT_FALSE(window(id)->is_visible()) << "hidden until a workspace shows it";
  }
  // The editor places its own window.
  EXPECT_EQ(window(120000001)->get_position().x(), 0);
  EXPECT_EQ(window(120000001)->get_position().y(), 60);
  const std::size_t count = ui().get_top_containers().size();
  // Start-up has already built the windows, so a second call must add none.
  controller.create_subsystem_windows();
  EXPECT_EQ(ui().get_top_containers().size(), count) << "built once";
}

// The 3D Scene window's keys: F frames the selection ("Frame Object"), R goes
// back to a new view ("Reset View"); typed in another window they do nothing.
TEST_F(menu_test, the_3d_scene_window_frames_the_selection_on_f_and_resets_the_view_on_r) {
  auto box = std::make_shared<oxel::sg::mesh_model>();
  // The low three bits of i pick the signs of x, y and z: i = 5 gives (1, -1, 1). The corners 0,
  // 1, 3, 2 go round the z = -1 face without crossing.
  for (int i = 0; i < 8; ++i) box->add_vertex({i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0});
  box->add_quad(0, 1, 3, 2);
  box->compute_bounding_box();
  oxel::singleton<oxel::sg::model_library>::get_instance()->name_model(*box, "menu_frame_box");
  oxel::singleton<oxel::sg::model_library>::get_instance()->add_model(box);
  oxel::sg::scene_graph& scene = model->get_data().get_scene_graph();
  oxel::sg::sg_ui& editor = scene.sg_ui_;
  // The editor starts from a new view, so the framed position checked below does not depend on an
  // earlier camera.
  editor.view_control = oxel::sg::view_control();
  scene.add_primitive("menu_frame_box", nullptr)->sel = true;
  // Sends the release as well, so no key is still down when the next one is pressed.
  auto press = [](int key) {
    ui().on_key(key, platform::window::key_phase::first_press);
    ui().on_key(key, platform::window::key_phase::release);
  };
  oxel::oglui::container* scene_window = window(120000001);
  oxel::oglui::container* shadow = window(varelo_controller::shadow_id_base);
  ASSERT_NE(scene_window, nullptr);
  ASSERT_NE(shadow, nullptr);
  scene_window->show();
  shadow->show();
  ui().set_foreground_container(shadow);
  ui().set_focus_item(shadow);
  press('F');
  press('R');
  EXPECT_FALSE(editor.view_interpolation.active) << "the keys belong to the 3D Scene window";

  ui().set_foreground_container(scene_window);
  ui().set_focus_item(scene_window);
  press('F');
  ASSERT_TRUE(editor.view_interpolation.active);
  // The 2 x 2 x 2 box at the origin fills the default field of view from z = 4.474.
  EXPECT_NEAR(editor.view_interpolation.end_view.get_position()[0], 0.0, 1e-9);
  EXPECT_NEAR(editor.view_interpolation.end_view.get_position()[2], 4.474, 1e-3);
  // One millisecond past the transition, the next interpolation step reports that nothing is left
  // to animate, and R starts from a finished move.
  clock.advance_ms(oxel::sg::sg_ui::view_transition_ms + 1.0);
  EXPECT_FALSE(editor.interpolate_view_control());
  press('R');
  ASSERT_TRUE(editor.view_interpolation.active);
  EXPECT_TRUE(editor.view_interpolation.end_view == oxel::sg::view_control());
  clock.advance_ms(oxel::sg::sg_ui::view_transition_ms + 1.0);
  // Advancing the clock moves nothing by itself; this call brings the active view to its end,
  // which is compared next.
  editor.interpolate_view_control();
  EXPECT_TRUE(editor.get_active_view_control() == oxel::sg::view_control());
  // The model library outlives the test, so the named box is taken out again.
  oxel::singleton<oxel::sg::model_library>::get_instance()->remove_model("menu_frame_box");
}

}  // namespace

namespace {

TEST_F(menu_test, advanced_options_window_follows_the_configuration) {
  oxel::oglui::container* advanced = window(120215001);
  ASSERT_NE(advanced, nullptr);
  EXPECT_FALSE(advanced->is_visible());
  EXPECT_EQ(advanced->get_label(), "Advanced Options");
  oxel::oglui::event open(0, 120215000);
  model->oglui_callback(open);
  EXPECT_TRUE(advanced->is_visible());
  EXPECT_EQ(ui().get_top_container(), advanced);
  model->oglui_callback(open);
  EXPECT_FALSE(advanced->is_visible()) << "the shortcut again hides it";

  oxel::config_singleton* config = oxel::singleton<oxel::config_singleton>::get_instance();
  // The configuration belongs to the process. The test flips whatever value it finds, so the
  // change is real in either case, and puts the old value back at the end.
  const bool before = config->get_zlib();
  oxel::oglui::event zlib(0, 120215005);
  zlib.b_value = !before;
  model->oglui_callback(zlib);
  EXPECT_EQ(config->get_zlib(), !before);
  auto* shown = dynamic_cast<oxel::oglui::toggle*>(advanced->find_item(120215005, oxel::oglui::type_toggle));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->get_value(), before) << "the window shows the value it was built with";
  // The toggle holds a copy of the setting, so a change in the configuration reaches it only when
  // the menus are refreshed.
  controller.get_menu().update_all();
  EXPECT_EQ(shown->get_value(), !before) << "the refresh shows the configuration's value";
  config->set_zlib(before);
}

}  // namespace
