// The menu object's windows: the tool windows, About, the Settings window and
// its station page, built into the toolkit without drawing them.
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "header/about_window.h"
#include "header/item_tree_seam.h"
#include "header/program_folders.h"
#include "header/settings_window.h"
#include "header/station_panels.h"
#include "header/tool_windows.h"
#include "header/varelo_model.h"
#include "header/varelo_oglui_menu.h"
#include "header/varelo_project_data.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/panels/log_panel.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/undo_manager.h"
#include "oxel/undoable_object.h"
#include "tests/source/item_tree.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace oxel::oglui;
namespace mw = menu_windows;

// The instance is fetched anew on every call, because TearDown destroys it after each test; a
// reference kept in a static would dangle in the next one.
oglui_interface& ui() { return *oxel::singleton<oglui_interface>::get_instance(); }
oxel::system::folder_registry& folders() { return *oxel::singleton<oxel::system::folder_registry>::get_instance(); }

// Each test gets a fresh model, a menu holding a raw pointer to that model, and a skin folder of
// its own. The menu is never given ownership, so after TearDown has reset the model nothing may be
// called through the menu.
class menu_windows_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // These counters are not part of the fixture, so they are reset before any window is built;
    // otherwise a test could see what an earlier one left behind.
    mw::reset_station_panel_counters();
    folders().set_folder(folder_skin, skin.path() + "/");
    model = std::make_unique<oxel::varelo_model>();
    menu.set_model(model.get());
  }
  // The model goes first, while the toolkit instance still exists, and the toolkit goes last. The
  // project folder is unregistered here even though only some tests set it, so that no path leaks
  // into a later test.
  void TearDown() override {
    model.reset();
    folders().unregister_folder(folder_skin);
    folders().unregister_folder(folder_project);
    oxel::singleton<oglui_interface>::destroy_instance();
  }
  // The result is null both when no item has this id and type and when the item is not a T. Tests
  // that dereference it directly rely on the window having been built first.
  template <typename T>
  static T* find(int id, int type) {
    return dynamic_cast<T*>(ui().get_item(id, type));
  }
  static container* window(int id) { return ui().get_container(id, 0); }
  // Looks at the direct children only and keeps their order, so a result can be compared with an
  // expected list entry by entry; items in nested boxes are not included.
  std::vector<std::string> labels_of(container* c, int type) {
    std::vector<std::string> out;
    for (item* it : c->get_items())
      if (it->get_type() == type) out.push_back(it->get_label());
    return out;
  }

  // Members are destroyed in reverse order: the menu first, then the already empty model pointer,
  // and the temporary folder last.
  oxel::test::temp_folder skin;
  std::unique_ptr<oxel::varelo_model> model;
  varelo_oglui_menu menu;
};

TEST_F(menu_windows_test, tool_windows_have_their_ids_sizes_and_visibility) {
  menu.create_windows();
  struct expected {
    int id;
    const char* name;
    bool visible;
    int width;  // 0: no size given
    int height;
  };
  const expected table[] = {
      {mw::auto_import_window_id, "Auto Import", true, 0, 0},
      {mw::output_control_window_id, "Output Control", false, 512, -1},
      {oxel::log_panel::widget_id, "Logs", true, 768, 300},
      {mw::code_profiler_window_id, "Code Profiler", false, 0, 0},
      {mw::texture_explorer_window_id, "Texture Explorer", false, 0, 100},
      {mw::about_window_id, "About", true, 640, 486},
      {mw::notices_window_id, "Additional third party copyright notices", false, 0, 0},
  };
  // A width or height of 0 or less is not compared. For Output Control (512, -1) the width must be
  // 512 and the height is left open; for Texture Explorer (0, 100) only the height is checked.
  for (const expected& e : table) {
    container* w = window(e.id);
    ASSERT_NE(w, nullptr) << e.name;
    EXPECT_EQ(w->get_label(), e.name);
    EXPECT_EQ(w->is_visible(), e.visible) << e.name;
    EXPECT_TRUE(w->has_title_bar()) << e.name;
    EXPECT_FALSE(w->is_fixed()) << e.name;
    if (e.width > 0) {
      EXPECT_EQ(w->get_width(), e.width) << e.name;
    }
    if (e.height > 0) {
      EXPECT_EQ(w->get_height(), e.height) << e.name;
    }
  }
  EXPECT_EQ(window(mw::code_profiler_window_id)->get_min_size(), vector2i(320, 240));
  // A second build adds nothing.
  const std::size_t count = ui().get_top_containers().size();
  menu.create_windows();
  EXPECT_EQ(ui().get_top_containers().size(), count);
}

TEST_F(menu_windows_test, auto_import_folder_has_one_separator_before_its_name) {
  EXPECT_EQ(mw::auto_import_folder("/shows/one/"), "/shows/one/auto_import");
  EXPECT_EQ(mw::auto_import_folder("/shows/one"), "/shows/one/auto_import");
  // Only the backslash at the end is dropped and a forward slash takes its place; the separators
  // inside the path stay as they were given.
  EXPECT_EQ(mw::auto_import_folder("C:\\shows\\one\\"), "C:\\shows\\one/auto_import");
  // The project folder must be registered before the window is built, since the folder label is
  // expected to show the path derived from it.
  folders().set_folder(folder_project, "/shows/one/");
  mw::create_auto_import_window();
  auto* folder = find<label>(41204, type_label);
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->get_label(), "/shows/one/auto_import");
  EXPECT_FALSE(folder->is_editable());
  container* box = as_container(window(mw::auto_import_window_id)->get_item_at_index(3));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->get_label(), "Conflicts");
  auto* conflicts = dynamic_cast<combo*>(box->find_first_item_by_type(type_combo));
  ASSERT_NE(conflicts, nullptr);
  EXPECT_EQ(conflicts->get_selected_name(), "Ask");
  EXPECT_EQ(conflicts->get_item_count(), 3);
}

// Auto Import reads what its window shows: the folder, the status (the
// toggle pauses), the interval typed (not a positive number: 5 minutes) and
// the conflict option.
TEST_F(menu_windows_test, auto_import_settings_are_what_its_window_shows) {
  using conflict = oxel::auto_import_settings::conflict;
  EXPECT_TRUE(mw::read_auto_import_window().running) << "without its window Auto Import takes its defaults";
  folders().set_folder(folder_project, "/shows/two/");
  mw::create_auto_import_window();
  // Nothing has been touched yet, so this reading gives the opening state: status on, 5 minutes
  // and "Ask", the first conflict option.
  oxel::auto_import_settings shown = mw::read_auto_import_window();
  EXPECT_EQ(shown.folder, "/shows/two/auto_import");
  EXPECT_TRUE(shown.running) << "the window opens with the status on";
  EXPECT_EQ(shown.interval_minutes, 5.0);
  EXPECT_EQ(shown.on_conflict, conflict::ask);
  container* window_box = window(mw::auto_import_window_id);
  auto* interval = dynamic_cast<label*>(as_container(window_box->get_item_at_index(2))->get_item_at_index(1));
  auto* choice = dynamic_cast<combo*>(as_container(window_box->get_item_at_index(3))->get_item_at_index(1));
  ASSERT_NE(interval, nullptr);
  ASSERT_NE(choice, nullptr);
  // The toggle works the other way round from the field: true means paused, so running is expected
  // to be false in the readings that follow.
  find<toggle>(41202, type_toggle)->set_value(true);
  choice->set_selected_index(2);
  const struct {
    const char* typed;
    double minutes;
  } intervals[] = {{"0.5", 0.5}, {"12", 12.0}, {"abc", 5.0}, {"-3", 5.0}, {"0", 5.0}, {"", 5.0}};
  // Each text is put straight into the label and the window is read again. "0.5" gives 0.5, while
  // "abc", "-3", "0" and the empty text all fall back to 5.0. The expected values are exact in
  // binary, so plain equality is enough.
  for (const auto& c : intervals) {
    interval->set_label(c.typed);
    shown = mw::read_auto_import_window();
    EXPECT_EQ(shown.interval_minutes, c.minutes) << "typed \"" << c.typed << "\"";
  }
  // This is still the last reading of the loop; it also carries the toggle and the conflict choice
  // set before the loop. Index 2 stands for keep_existing, and index 1, chosen next, for
  // overwrite.
  EXPECT_FALSE(shown.running);
  EXPECT_EQ(shown.on_conflict, conflict::keep_existing);
  choice->set_selected_index(1);
  EXPECT_EQ(mw::read_auto_import_window().on_conflict, conflict::overwrite);
}

// An undoable object with a toggle-like name, for the Undo / Redo box.
class named_object : public oxel::undoable_object {
 public:
  explicit named_object(std::string name) : name_(std::move(name)) {}
  std::string get_name() const override { return name_; }
  // The Settings window needs just the name and the enabled flag of this object, so it offers no
  // inverse action and applying one does nothing.
  std::unique_ptr<oxel::undo_action> make_inverse_action(const oxel::undo_action&) override { return nullptr; }
  void apply_action(const oxel::undo_action&) override {}

 private:
  std::string name_;
};

TEST_F(menu_windows_test, shortcut_keys_window_lists_each_shortcut_once_by_context) {
  // Both lists are emptied first so that the exact counts below depend on the bindings of this
  // test alone, and again at the end so that these bindings do not outlive it.
  ui().get_global_key_shortcuts().clear();
  ui().get_item_key_shortcuts().clear();
  const oxel::bit_field<std::uint32_t> first_press(1u << 1);
  const key_shortcut save("Save", "Global", 'S', true, false, false, 7001, first_press, false);
  ui().add_global_key_shortcut(save);
  // Pushed directly into the list, so that two equal entries are there whatever
  // add_global_key_shortcut does with a duplicate.
  ui().get_global_key_shortcuts().push_back(save);  // two equal globals both appear
  ui().add_key_shortcut(7001, save);                // same as a global: listed once
  const key_shortcut grid("Grid", "Scene", 'G', 7002, first_press, false);
  ui().add_key_shortcut(7002, grid);
  // The line of a binding whose toggle sits deep in a window takes its value too.
  const key_shortcut snap("Snap", "Scene", 'N', 7003, first_press, false);
  ui().add_key_shortcut(7003, snap);
  // The tree is Holder > Grid and Holder > Outer > Inner > Snap. Grid is a direct child and Snap
  // lies two boxes deeper, so finding Snap's value takes a search through nested containers.
  auto* holder = new widget("Holder", 7100, true, true, false);
  auto* grid_toggle = new toggle("Grid", 7002, true);
  holder->add_item(grid_toggle);
  auto* outer = new widget("Outer", invalid_id, true, true, false);
  auto* inner = new widget("Inner", invalid_id, true, true, false);
  inner->add_item(new toggle("Snap", 7003, true));
  outer->add_item(inner);
  holder->add_item(outer);
  // The holder has to be in the toolkit before the shortcut window is built, because the build
  // looks up the items 7002 and 7003 to decide that their lines are toggles and to take their
  // values.
  ui().add_container(holder);

  mw::create_shortcut_keys_window();
  container* w = window(mw::shortcut_keys_window_id);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->is_visible());
  // One box for each context, Global before Scene. In each box the item at index 1 is the
  // container with the key lines.
  ASSERT_EQ(w->get_item_count(), 2);
  auto* global = as_container(w->get_item_at_index(0));
  auto* scene = as_container(w->get_item_at_index(1));
  EXPECT_EQ(global->get_label(), "Global Shortcuts");
  EXPECT_TRUE(global->is_minimized());
  EXPECT_TRUE(scene->is_minimized());
  auto* keys = as_container(global->get_item_at_index(1));
  // Three Save bindings went in: the two global ones are kept and the item binding equal to them
  // is dropped, which leaves two lines.
  ASSERT_EQ(keys->get_item_count(), 2);
  EXPECT_EQ(keys->get_item_at_index(0)->get_label(), "Ctrl+S");
  auto* grid_key = dynamic_cast<toggle*>(as_container(scene->get_item_at_index(1))->get_item_at_index(0));
  ASSERT_NE(grid_key, nullptr) << "the item is a toggle";
  EXPECT_TRUE(grid_key->get_value());
  auto* scene_keys = as_container(scene->get_item_at_index(1));
  ASSERT_EQ(scene_keys->get_item_count(), 2);
  auto* snap_key = dynamic_cast<toggle*>(scene_keys->get_item_at_index(1));
  ASSERT_NE(snap_key, nullptr) << "the nested item is found: a toggle";
  EXPECT_EQ(snap_key->get_id(), 7003);
  EXPECT_TRUE(snap_key->get_value());
  EXPECT_EQ(w->get_min_size().x(), 470);

  // The window is shown first so that the second call has something to change: it must return to
  // hidden, keep the same object and not append the two context boxes again.
  w->show();
  mw::create_shortcut_keys_window();
  EXPECT_EQ(window(mw::shortcut_keys_window_id), w) << "built once";
  EXPECT_FALSE(w->is_visible());
  EXPECT_EQ(w->get_item_count(), 2);
  ui().get_global_key_shortcuts().clear();
  ui().get_item_key_shortcuts().clear();
}

// The skin folder is a temporary one in which the test puts no picture, so the window has to build
// its labels and buttons without it.
TEST_F(menu_windows_test, about_opens_without_its_picture_and_toggles_its_notices) {
  mw::create_about_window();
  container* about = window(mw::about_window_id);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(labels_of(about, type_label).front(), "Varelo-Drevan 9.1.8531");
  auto* more = find<button>(mw::more_copyrights_id, type_button);
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->get_tooltip(), "Show additional third party copyright notices");

  container* notices = window(mw::notices_window_id);
  ASSERT_NE(notices, nullptr);
  EXPECT_FALSE(notices->is_visible());
  EXPECT_LE(notices->get_max_size().x(), 800);
  EXPECT_LE(notices->get_max_size().y(), 500);
  const item* text = notices->get_item_at_index(0);
  ASSERT_NE(text, nullptr);
  // The window is 20 wider than its text but never asks for more than 800: a text 500 wide gives
  // 520, and one 790 wide gives 800 instead of 810.
  EXPECT_EQ(notices->get_min_size().x(), std::min(text->get_width() + 20, 800));
  EXPECT_NE(text->get_label().find("Simple DirectMedia Layer"), std::string::npos);
  EXPECT_NE(text->get_label().find("FreeType"), std::string::npos);

  // The return value is true for showing and for hiding alike, so it does not tell the new state;
  // visibility has to be asked of the window itself.
  EXPECT_TRUE(mw::toggle_notices_window());
  EXPECT_TRUE(notices->is_visible());
  EXPECT_TRUE(mw::toggle_notices_window());
  EXPECT_FALSE(notices->is_visible());
}

TEST_F(menu_windows_test, settings_window_pages_and_general_controls) {
  oxel::undo_manager* undo = oxel::singleton<oxel::undo_manager>::get_instance();
  named_object cue("cue_list_editor");
  // Undo is switched off and the object registered before the window is built, so that the Undo /
  // Redo box has a line for it and that line starts unticked.
  cue.set_undo_enabled(false);
  undo->register_object(&cue);
  mw::create_settings_window(model.get());
  auto* settings = dynamic_cast<tab_widget*>(window(mw::settings_window_id));
  ASSERT_NE(settings, nullptr);
  ASSERT_EQ(settings->get_tab_count(), 4);
  const char* names[] = {"Varelo", "General", "Sync", "Control"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(settings->get_tab(i)->get_label(), names[i]);

  auto* colours = as_container(ui().get_item(mw::clip_colors_box_id, type_widget));
  ASSERT_NE(colours, nullptr);
  const std::vector<std::string> expected = {"Empty Clip", "Media",    "FX Stack", "FX Graph",
                                             "Virtual Projector", "Input Device", "Cue", "Proxy",
                                             "Composer", "Composition", "Shadow Session",
                                             "Reset Colors", "Override All Clips"};
  EXPECT_EQ(labels_of(colours, type_button), expected);
  // The button is picked by the id 401 together with its string id, so the string id is part of
  // what callers depend on, apart from the visible label.
  EXPECT_EQ(colours->find_item_by_string_id(401, "19", type_button)->get_label(), "FX Graph");
  // Every box of the pages that draws a title bar has a title in it.
  std::vector<std::string> untitled;
  // An explicit stack walks the whole window: each container found is pushed, so boxes at any
  // depth are visited. Only plain widgets with a title bar are judged; other containers are just
  // searched.
  std::vector<container*> open = {settings};
  while (!open.empty()) {
    container* c = open.back();
    open.pop_back();
    for (item* it : c->get_items())
      if (auto* inner = dynamic_cast<container*>(it)) {
        if (inner->get_type() == type_widget && inner->has_title_bar() && inner->get_label().empty())
          untitled.push_back(std::to_string(inner->get_id()));
        open.push_back(inner);
      }
  }
  EXPECT_TRUE(untitled.empty()) << "boxes with an empty title bar: " << ::testing::PrintToString(untitled);

  auto* line = dynamic_cast<toggle*>(
      as_container(ui().get_item(mw::undo_box_id, type_widget))->find_item_by_string_id(602, "cue_list_editor", type_toggle));
  ASSERT_NE(line, nullptr);
  // The label shows the object's name with spaces for underscores, while the string id keeps the
  // exact name, by which the line can be matched to its object.
  EXPECT_EQ(line->get_label(), "cue list editor");
  EXPECT_EQ(line->get_string_id(), "cue_list_editor");
  EXPECT_FALSE(line->get_value());
  // The object lives on this test's stack and the undo manager is a singleton that outlives it, so
  // it must be unregistered before the test returns.
  undo->unregister_object(&cue);

  // Typed values: Brightness is held in its range, Snap distance is not.
  const std::pair<int, double> typed[] = {{302, 1.5}, {292, 30.0}};
  const char* texts[] = {"2.0", "30"};
  for (int i = 0; i < 2; ++i) {
    auto* s = find<slider>(typed[i].first, type_slider);
    ASSERT_NE(s, nullptr);
    // The editor is opened first and the typed text then arrives as a rename event in s_value. For
    // item 302 the text "2.0" ends at 1.5, while for item 292 the text "30" stays 30.
    s->open_value_editor();
    event e(0, typed[i].first);
    e.event_type = event_type::rename;
    e.s_value = texts[i];
    s->on_value_edited(e);
    EXPECT_DOUBLE_EQ(s->get_value(), typed[i].second) << texts[i];
  }
}

TEST_F(menu_windows_test, panel_refreshes_show_the_project_values) {
  mw::create_settings_window(model.get());
  auto* rates = find<combo>(10003038, type_combo);
  ASSERT_NE(rates, nullptr);
  // The combo shows the show's own rate.
  oxel::show::show_interface show;
  // The show is a local object and the model outlives it, so it must be detached again before the
  // test ends; the panels read the attached show during each update.
  model->attach_show(&show);
  const std::pair<int, const char*> table[] = {{23976, "23.976 FPS"}, {25000, "25 FPS"}, {60000, "60 FPS"}};
  // The clock holds the rate in thousandths of a frame per second: 23976 reads "23.976 FPS" and
  // 25000 reads "25 FPS", without trailing zeros.
  for (const auto& [thousandths, text] : table) {
    show.get_show_data().master_clock.set_frame_rate(thousandths);
    mw::update_frame_rate_panel(model.get());
    EXPECT_EQ(rates->get_selected_name(), text);
  }
  model->get_data().vsync_fps = 50.0;
  model->get_data().accurate_vsync = true;
  show.get_show_data().time_code_sync_max_frame_offset = 3.5;
  // The values are written straight to the data, so the controls change only when the panel is
  // updated. The rate 50.0 is expected as "50", without decimals.
  mw::update_sync_panel(model.get());
  EXPECT_EQ(find<label>(10003207, type_label)->get_label(), "50");
  EXPECT_TRUE(find<toggle>(10003206, type_toggle)->get_value());
  EXPECT_DOUBLE_EQ(find<slider>(10003203, type_slider)->get_value(), 3.5);
  model->attach_show(nullptr);

  ui().set_snap_distance(7);
  mw::update_ui_options_panel();
  EXPECT_DOUBLE_EQ(find<slider>(292, type_slider)->get_value(), 7.0);
}

TEST_F(menu_windows_test, a_loaded_25_fps_project_shows_25_in_the_frame_rate_combo) {
  mw::create_settings_window(model.get());
  oxel::show::show_interface show;
  model->attach_show(&show);
  show.set_frame_rate(25000);
  // The path has no extension here, while loading uses the same path with ".vrx"; the test
  // therefore depends on save adding that ending itself.
  const std::string path = skin.file("at25");
  ASSERT_TRUE(model->save(path));
  // Moving to 30 and checking that the combo shows it makes sure that the 25 seen after loading
  // comes from the file and not from the earlier setting.
  show.set_frame_rate(30000);
  mw::update_frame_rate_panel(model.get());
  ASSERT_EQ(find<combo>(10003038, type_combo)->get_selected_name(), "30 FPS");
  ASSERT_TRUE(model->load(path + ".vrx"));
  mw::update_frame_rate_panel(model.get());
  EXPECT_EQ(find<combo>(10003038, type_combo)->get_selected_name(), "25 FPS");
  show.set_frame_rate(30000);
  model->attach_show(nullptr);
}

TEST_F(menu_windows_test, control_combos_follow_the_station_list) {
  Varelo::data& data = model->get_data();
  data.reset_stations();
  mw::create_settings_window(model.get());
  // A missing combo gives an empty list rather than a crash, so the size checks below fail with a
  // clear message. The selected helper has no such guard and needs the combo to exist.
  auto entries = [](int id) {
    std::vector<std::string> out;
    auto* c = dynamic_cast<combo*>(ui().get_item(id, type_combo));
    for (int k = 0; c != nullptr && k < c->get_item_count(); ++k) out.push_back(c->get_item(k)->name);
    return out;
  };
  auto selected = [](int id) { return dynamic_cast<combo*>(ui().get_item(id, type_combo))->get_selected_name(); };
  // Taken after the reset and before any station is added, so the later counts hold however many
  // entries the list starts with.
  const std::size_t base = data.get_varelo_data_list().size();

  data.set_autocalib_master("-inactive-");
  data.set_io_master("nowhere");
  mw::update_control_page(model.get());
  // The combo has two fixed entries ahead of the stations, "-inactive-" and "-default-", hence
  // base + 2; after two stations are added it must be base + 4.
  EXPECT_EQ(entries(mw::io_combo_id).size(), base + 2);
  EXPECT_EQ(entries(mw::io_combo_id)[0], "-inactive-");
  EXPECT_EQ(entries(mw::io_combo_id)[1], "-default-");
  EXPECT_EQ(selected(mw::autocalib_combo_id), "-inactive-");
  EXPECT_EQ(selected(mw::io_combo_id), "-default-") << "an unknown master";

  // The reference is used again after srv-b has been added, so adding a station must leave
  // references to earlier ones valid.
  varelo_data& a = data.add_station("srv-a");
  data.add_station("srv-b");
  // The keys are brought up to date before srv-b is named as master and the page looks it up.
  data.update_station_keys();
  data.set_io_master("srv-b");
  mw::update_control_page(model.get());
  ASSERT_EQ(entries(mw::io_combo_id).size(), base + 4);
  EXPECT_EQ(selected(mw::io_combo_id), "srv-b");
  // The same count: entries renamed in place.
  const std::vector<std::string> before = entries(mw::io_combo_id);
  a.set_ip_id("srv-c");
  mw::update_control_page(model.get());
  std::vector<std::string> after = entries(mw::io_combo_id);
  ASSERT_EQ(after.size(), before.size());
  // Compared index by index: apart from the line that read srv-a, each entry must keep its text
  // and its place, so the rename may not rebuild the list in another order.
  for (std::size_t k = 0; k < after.size(); ++k)
    if (before[k] != "srv-a") {
      EXPECT_EQ(after[k], before[k]);
    }
  EXPECT_NE(std::find(after.begin(), after.end(), "srv-c"), after.end());
}

class station_page_test : public menu_windows_test {
 protected:
  // The base SetUp creates the model and must run first. The station is then added, made local and
  // selected before the window is built, and the panel update fills the page from it.
  void SetUp() override {
    menu_windows_test::SetUp();
    Varelo::data& data = model->get_data();
    data.reset_stations();
    data.add_station("SRV");
    data.set_local_station("SRV");
    data.set_selected_varelo("SRV");
    data.update_station_keys();
    mw::create_settings_window(model.get());
    mw::update_station_panel(model.get());
  }
  varelo_data& station() { return *model->get_data().find_varelo_data("SRV"); }
  list* output_rows() { return find<list>(mw::output_list_id, type_list); }
};

TEST_F(station_page_test, lists_the_local_station_first_and_adds_outputs) {
  auto* stations = find<list>(mw::station_list_id, type_list);
  ASSERT_NE(stations, nullptr);
  ASSERT_GE(stations->get_row_count(), 1);
  EXPECT_EQ(stations->get_list_item(0)->get_label(), "(local) SRV");

  // "add" asks the model's question; "No" adds the output alone.
  event add(0, mw::add_output_id);
  // The string id carries the station's name, which tells the model where the output belongs.
  // Events go straight to the model's callback, so no drawing or mouse input is involved.
  add.string_id = "SRV";
  model->oglui_callback(add);
  ASSERT_FALSE(ui().get_modal_containers().empty());
  EXPECT_EQ(ui().get_modal_containers().back()->get_label(), "Confirmation Box");
  event no(0, 10003400);
  no.string_id = "SRV";
  // The answer arrives in i_value: 0 is "No" and 1 is "Yes". With "No" the output has no
  // projector, so its row gets the unlinked look.
  no.i_value = 0;
  model->oglui_callback(no);
  ASSERT_EQ(station().get_output_count(), 1);
  // The name counts from 01 while the id counts from 0, so the first output is "SRV 01" with id 0.
  EXPECT_EQ(station().get_output(0)->name, "SRV 01");
  EXPECT_EQ(station().get_output(0)->id, 0);
  mw::update_station_panel(model.get());
  ASSERT_EQ(output_rows()->get_row_count(), 1);
  EXPECT_EQ(output_rows()->get_list_item(0)->get_style(), mw::unlinked_output_look);

  event yes(0, 10003400);  // "Yes": a projector of the output's name comes with it
  yes.string_id = "SRV";
  yes.i_value = 1;
  model->oglui_callback(yes);
  ASSERT_EQ(station().get_output_count(), 2);
  varelo_output* linked = station().get_output(1);
  mw::update_station_panel(model.get());
  // The output stores the id of its projector in linked_output, and the scene graph turns it back
  // into the object; the link is by id, not by pointer.
  oxel::sg::primitive* projector = model->get_data().get_scene_graph().get_primitive(linked->linked_output);
  ASSERT_NE(projector, nullptr);
  EXPECT_EQ(projector->get_label(), linked->name);
  EXPECT_TRUE(projector->is_type_of(oxel::sg::projector_type));
  ASSERT_EQ(output_rows()->get_row_count(), 2);
  EXPECT_EQ(output_rows()->get_list_item(1)->get_style(), mw::linked_output_look);
  auto* link = find<combo>(41001, type_combo);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->get_selected_name(), linked->name);
}

TEST_F(station_page_test, projector_resolution_presets) {
  struct row {
    int width, height;
    std::string selected;
  };
  const row table[] = {{12803, 1024, "1280x1024 T"}, {1920, 1080, "1920x1080"}, {1366, 768, ""}};
  auto* presets = find<combo>(40008, type_combo);
  ASSERT_NE(presets, nullptr);
  for (const row& r : table) {
    ui_options options = station().ui;
    options.custom_projector_resolution = false;
    options.projector_resolution_x = r.width;
    options.projector_resolution_y = r.height;
    // The options are copied, changed and set as a whole, and the panel is updated afterwards,
    // since it is the update that picks the preset.
    station().set_ui_options(options);
    mw::update_station_panel(model.get());
    // A size without a preset, such as 1366x768, leaves the index negative. The name is then not
    // asked for and an empty text stands for no selection.
    EXPECT_EQ(presets->get_selected_index() < 0 ? "" : presets->get_selected_name(), r.selected) << r.width;
    EXPECT_FALSE(find<label>(40019, type_label)->get_parent()->is_visible()) << r.width;
    EXPECT_FALSE(find<label>(40020, type_label)->get_parent()->is_visible()) << r.width;
  }
}

// At the window's default size every control of every tab lies inside its
// parent's client area, and the station's output is listed; the Output
// Control window shows its controls too.
TEST_F(station_page_test, every_tab_shows_its_controls_inside_their_parents) {
  station().add_output();
  mw::update_station_panel(model.get());
  auto* settings = dynamic_cast<tab_widget*>(window(mw::settings_window_id));
  ASSERT_NE(settings, nullptr);
  settings->show();
  ASSERT_EQ(settings->get_tab_count(), 4);
  for (int tab = 0; tab < settings->get_tab_count(); ++tab) {
    // The tree is a snapshot, so the tab is made current first and the tree described anew for
    // each one. Every item found outside is reported on its own, and the loop goes on to the
    // remaining tabs.
    settings->set_current_tab(tab);
    SCOPED_TRACE(settings->get_tab(tab)->get_label());
    const oxel::test::item_tree tree(describe_item_tree(ui()));
    const int root = tree.index_of(tree.find(mw::settings_window_id));
    ASSERT_GE(root, 0);
    for (const std::string& outside : oxel::test::items_outside_their_parents(tree, root)) ADD_FAILURE() << outside;
  }
  // The output list is looked up in the snapshot taken below, so the first tab must be current
  // again by then.
  settings->set_current_tab(0);
  mw::create_output_control_window(model.get());
  window(mw::output_control_window_id)->show();
  mw::update_output_control(model.get());
  const oxel::test::item_tree tree(describe_item_tree(ui()));
  const int control = tree.index_of(tree.find(mw::output_control_window_id));
  ASSERT_GE(control, 0);
  for (const std::string& outside : oxel::test::items_outside_their_parents(tree, control))
    ADD_FAILURE() << "Output Control: " << outside;
  const auto* rows = tree.find(mw::output_list_id);
  ASSERT_NE(rows, nullptr);
  const auto* row = tree.find_label("SRV 01", tree.index_of(rows));
  ASSERT_NE(row, nullptr) << "the output's row";
  EXPECT_TRUE(rows->client.holds(row->area)) << "shown in the list";
}

TEST_F(station_page_test, output_control_keeps_selection_when_the_scene_reorders) {
  oxel::sg::scene_graph& scene = model->get_data().get_scene_graph();
  oxel::sg::primitive* a = scene.add_primitive("Projector", nullptr);
  a->set_label("A");
  auto* b = static_cast<oxel::sg::projector*>(scene.add_primitive("Projector", nullptr));
  b->set_label("B");
  // The data holds brightness as a fraction and the slider shows a percentage, so 0.4 must read
  // 40.0 once B is selected.
  b->brightness = 0.4;
  mw::create_output_control_window(model.get());
  container* w = window(mw::output_control_window_id);
  w->show();
  mw::update_output_control(model.get());
  auto* rows = dynamic_cast<list*>(w->find_item(36003, type_list));
  ASSERT_EQ(rows->get_row_count(), 2);
  rows->select_item(1);  // B
  mw::update_output_control(model.get());
  // The window's string id records the selection as primitive ids, each followed by a space, and
  // not as row numbers; this is what lets the selection survive a new row order.
  EXPECT_EQ(w->get_string_id(), std::to_string(b->get_id()) + " ");
  EXPECT_DOUBLE_EQ(dynamic_cast<slider*>(w->find_item(227, type_slider))->get_value(), 40.0);

  // A goes away and comes back with a new id after B: B is now first.
  const int b_id = b->get_id();
  scene.remove_primitive(a->get_id());
  oxel::sg::primitive* again = scene.add_primitive("Projector", nullptr);
  again->set_label("A2");
  // Ids are not reused: the new projector gets the next one after B, although A's id has been
  // freed, and so it is listed behind B.
  EXPECT_EQ(again->get_id(), b_id + 1);
  mw::update_output_control(model.get());
  ASSERT_EQ(rows->get_row_count(), 2);
  EXPECT_EQ(rows->get_list_item(0)->get_label(), "B");
  // B has moved from row 1 to row 0 and the selection has moved with it. A selection kept by row
  // number would now point at A2.
  EXPECT_EQ(rows->get_selection(), std::vector<int>{0});

  // An empty set with -1 as the current row clears the selection; the next update then has no
  // projector to show and disables the slider.
  rows->set_selected_indices({}, -1);
  mw::update_output_control(model.get());
  EXPECT_FALSE(w->find_item(227, type_slider)->is_enabled()) << "no selection, no sliders";
}

}  // namespace

namespace {

// The lists-only Cue Editor and the Time Code window, built with the skin's
// own sizes: each is as wide and tall as its content, so that no row of it
// is cut by its window or its column.
TEST_F(menu_windows_test, the_cue_editor_and_the_time_code_window_hold_their_items) {
  oxel::cue_interface cues;
  cues.build_ui(70000);
  // Lists only comes first and the full view second, so the switch back to the larger layout is
  // checked on the same editor as well.
  for (const int mode : {1, 0}) {
    SCOPED_TRACE(mode == 1 ? "lists only" : "full view");
    cues.view_mode = mode;
    cues.apply_view_mode();
    container* editor = cues.get_editor_widget();
    ASSERT_NE(editor, nullptr);
    // The editor is shown before the snapshot is taken, so that its layout is checked as an open
    // window in each mode.
    editor->show();
    const oxel::test::item_tree tree(describe_item_tree(ui()));
    const int root = tree.index_of(tree.find(editor->get_id()));
    ASSERT_GE(root, 0);
    for (const std::string& outside : oxel::test::items_outside_their_parents(tree, root)) ADD_FAILURE() << outside;
  }

  oxel::show::time_code_interface codes;
  codes.build_oglui(20000000);
  // The window's id is the base given to build_oglui plus window_offset, so a different base moves
  // the id with it.
  container* window = ui().get_container(20000000 + oxel::show::time_code_interface::window_offset, 0);
  ASSERT_NE(window, nullptr);
  window->show();
  const oxel::test::item_tree tree(describe_item_tree(ui()));
  const int root = tree.index_of(tree.find(window->get_id()));
  ASSERT_GE(root, 0);
  for (const std::string& outside : oxel::test::items_outside_their_parents(tree, root))
    ADD_FAILURE() << "Time Code: " << outside;
}

}  // namespace
