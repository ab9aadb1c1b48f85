// The media manager window built in the toolkit: the command table and its
// dispatch, the question queue, the detail table and the status bar over one
// fixture library, the media list's menu and the columns.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/check_box.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_level.h"
#include "oxel/assert.h"
#include "oxel/log_manager.h"
#include "oxel/media/media_task_executor.h"
#include "oxel/media/media_controller.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_view.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/oxel/media/media_panel_helpers.h"
#include "tests/support/expect_assertions.h"

namespace oxel::media {
namespace {

using oxel::media::panel_helpers::base;
using oxel::media::panel_helpers::open_file_manager;

using oxel::oglui::test::ui;

oglui::event make_event(int offset, int event_type) {
  oglui::event e(0, base + offset);
  e.event_type = event_type;
  return e;
}

media sized(const std::string& name, std::int64_t bytes) {
  media item = media::make_named(name);
  if (bytes >= 0) {
    item.create_property(media_property_size);
    item.set_property_value(media_property_size, static_cast<std::uint64_t>(bytes));
  }
  return item;
}

// A window showing the media manager's view of a library of ten media in the
// system playlist "All" (three of them in the user playlist "Show").
class file_manager : public ::testing::Test {
 protected:
  void SetUp() override {
    media_library& library = system.get_media_library();
    library.set_system_playlist("All", [](const media&) { return true; });
    const std::pair<const char*, std::int64_t> items[] = {
        {"clip.mov", 1536},      {"clip.vci", 1048576},   {"a.b.c.png", 10},    {"a.png", 20},
        {"stage wash.mov", -1},  {"wash stage b.mov", 5}, {"intro.mov", 7},     {"tone.wav", 8},
        {"box.obj", 9},          {"stage.png", 11}};
    for (const auto& [name, bytes] : items) library.add_media(sized(name, bytes));
    library.set_user_playlist(media_playlist("Show", {"clip.mov", "intro.mov", "tone.wav"}));
    library.select_playlist("All");
    window = open_file_manager(system);
  }
  void TearDown() override { singleton<oglui::oglui_interface>::destroy_instance(); }

  media_view& view() { return system.get_view(); }
  oglui::table_widget& table() { return *view().detail.get_table(); }
  bool dispatch(oglui::event e) { return system.get_controller().dispatch(e); }
  // The detail table's row titles once it is refreshed (as a task that
  // changes the library would have it).
  std::vector<std::string> rows() {
    view().detail.dirty = true;
    view().update(true);
    std::vector<std::string> titles;
    for (int row = 0; row < table().get_row_count(); ++row) titles.push_back(table().get_row_header(row));
    return titles;
  }
  int column_of(int type) const {
    for (int column = 0; column < media_view_detail::column_count; ++column)
      if (system.get_view().detail.column_order[static_cast<std::size_t>(column)] == type) return column;
    return -1;
  }
  std::string cell(int type, const std::string& row_title) {
    for (int row = 0; row < table().get_row_count(); ++row)
      if (table().get_row_header(row) == row_title) return table().get_cell(column_of(type), row).text;
    return "(no row)";
  }
  std::vector<std::shared_ptr<media_task>> posted() { return system.get_task_manager().get_pending_tasks(); }

  media_system system;
  oglui::widget* window = nullptr;
};

// The 84 commands in the table's order.
TEST_F(file_manager, the_command_table_holds_the_84_entries_in_order) {
  const std::vector<std::pair<int, int>> expected = {
      {0, 9},    {1, 0},    {2, 0},    {3, 0},    {4, 0},    {4, 6},    {5, 0},    {6, 12},   {7, 12},
      {13, 12},  {12, 12},  {10, 12},  {11, 12},  {8, 7},    {9, 0},    {15, 13},  {16, 13},  {16, 14},
      {16, 0},   {17, 0},   {18, 0},   {19, 0},   {20, 0},   {22, 0},   {21, 0},   {16, 7},   {16, 10},
      {23, 13},  {24, 13},  {23, 5},   {24, 5},   {23, 38},  {32, 13},  {33, 13},  {23, 9},   {25, 6},
      {25, 0},   {27, 0},   {28, 0},   {29, 0},   {30, 0},   {31, 12},  {34, 12},  {35, 24},  {42, 24},
      {45, 0},   {46, 0},   {43, 0},   {44, 0},   {49, 0},   {50, 0},   {51, 0},   {52, 0},   {53, 12},
      {54, 12},  {55, 12},  {56, 12},  {179, 12}, {57, 12},  {58, 13},  {62, 13},  {59, 12},  {60, 12},
      {61, 12},  {63, 13},  {64, 13},  {65, 13},  {66, 13},  {70, 13},  {67, 12},  {68, 12},  {69, 13},
      {176, 12}, {177, 12}, {178, 12}, {71, -1},  {71, 18},  {72, 12},  {14, 0},   {36, 0},   {37, 0},
      {38, 12},  {74, 12},  {76, 13}};
  ASSERT_EQ(expected.size(), 84u);
  std::vector<std::pair<int, int>> registered;
  for (const auto& [id, type] : system.get_controller().get_command_order()) registered.emplace_back(id - base, type);
  EXPECT_EQ(registered, expected);
  // Registering again starts the table anew.
  system.get_controller().register_commands(base + 1000);
  EXPECT_EQ(system.get_controller().get_command_order().size(), 84u);
  EXPECT_EQ(system.get_controller().find_handler(base + 6, 12), nullptr);
}

// Handled events end with the anonymous id but those of base + 52, 74 and 76;
// an event without an entry keeps its id; entries 18 and 19 do nothing; one
// handler serves Refresh and F5, Delete and the menu's Delete, and the three
// sort sources.
TEST_F(file_manager, dispatch_claims_the_table_events_and_clears_their_id) {
  for (const auto& [offset, type] : std::vector<std::pair<int, int>>{{6, 12}, {52, 0}, {74, 12}, {76, 13}, {18, 0}}) {
    oglui::event e = make_event(offset, type);
    EXPECT_TRUE(system.get_controller().dispatch(e)) << offset;
    const bool kept = offset == 52 || offset == 74 || offset == 76;
    EXPECT_EQ(e.id, kept ? base + offset : oglui::invalid_id) << offset;
  }
  for (const auto& [offset, type] : std::vector<std::pair<int, int>>{{6, 0}, {39, 13}, {73, 12}, {75, 13}, {300, 0}}) {
    oglui::event e = make_event(offset, type);
    EXPECT_FALSE(system.get_controller().dispatch(e)) << offset;
    EXPECT_EQ(e.id, base + offset);
  }
  const media_view_preferences before = view().preferences;
  EXPECT_TRUE(dispatch(make_event(18, 0)));
  EXPECT_TRUE(dispatch(make_event(19, 0)));
  EXPECT_TRUE(posted().empty());
  EXPECT_EQ(view().preferences.view_mode, before.view_mode);
  EXPECT_TRUE(view().dialogs.get_queue().empty());

  const media_controller& controller = system.get_controller();
  EXPECT_EQ(controller.find_handler(base + 4, 0), controller.find_handler(base + 4, 6));
  EXPECT_EQ(controller.find_handler(base + 25, 0), controller.find_handler(base + 25, 6));
  EXPECT_EQ(controller.find_handler(base + 23, 38), controller.find_handler(base + 32, 13));
  EXPECT_EQ(controller.find_handler(base + 23, 38), controller.find_handler(base + 33, 13));
  // F5 and the Refresh button post one library refresh each (the second replaces the first).
  EXPECT_TRUE(dispatch(make_event(4, 6)));
  EXPECT_TRUE(dispatch(make_event(4, 0)));
  ASSERT_EQ(posted().size(), 1u);
  EXPECT_EQ(posted()[0]->get_type(), media_task_refresh_library::type);
  // The Delete key and the menu's Delete both ask.
  EXPECT_TRUE(dispatch(make_event(25, 6)));
  EXPECT_TRUE(dispatch(make_event(25, 0)));
  EXPECT_EQ(view().dialogs.get_queue().size(), 2u);
}

// A handler of a controller without its media system reports the assertion
// and does nothing more.
TEST(media_controller, without_a_media_system_a_handler_reports_and_does_nothing) {
  media_controller controller;
  controller.register_commands(base);
  oglui::event refresh = make_event(4, 0);
  const std::uint64_t before = reported_assertion_count();
  {
    oxel::test::expect_assertions expected;
    EXPECT_TRUE(controller.dispatch(refresh));
  }
  EXPECT_EQ(reported_assertion_count(), before + 1);
  EXPECT_EQ(refresh.id, oglui::invalid_id);
}

// Three "Delete" questions: the first box offers the check box for the two
// others; ticked, "Delete" posts all three tasks. Closing the box with it
// ticked drops every question of that kind and posts nothing. A question
// queued while the interface is hidden waits for a later update.
TEST_F(file_manager, questions_of_one_kind_can_be_answered_together) {
  system.get_media_library().select_medias({"clip.mov"});
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(dispatch(make_event(25, 6)));
  view().update(true);
  const oglui::widget* box = view().dialogs.get_shown_box();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(static_cast<const oglui::message_box*>(box)->get_title(), "Delete Media");
  auto* apply = dynamic_cast<oglui::check_box*>(ui().get_item(base + 72, 0));
  ASSERT_NE(apply, nullptr);
  EXPECT_EQ(apply->get_label(), "Apply this action to next (2) conflicts");
  oglui::event tick = make_event(72, 12);
  tick.b_value = true;
  EXPECT_TRUE(dispatch(tick));
  oglui::event chosen = make_event(71, -1);
  chosen.i_value = 0;
  EXPECT_TRUE(dispatch(chosen));
  EXPECT_TRUE(view().dialogs.get_queue().empty());
  const auto deleted = posted();
  ASSERT_EQ(deleted.size(), 3u);
  for (const auto& task : deleted) {
    EXPECT_EQ(task->get_type(), media_task_delete_medias::type);
    EXPECT_EQ(static_cast<const media_task_delete_medias&>(*task).get_media_names(), std::set<std::string>{"clip.mov"});
  }
  system.get_task_manager().release();

  for (int i = 0; i < 3; ++i) EXPECT_TRUE(dispatch(make_event(25, 0)));
  view().update(true);
  EXPECT_TRUE(dispatch(make_event(71, 18)));
  EXPECT_TRUE(view().dialogs.get_queue().empty());
  EXPECT_TRUE(posted().empty());

  ui().set_ui_visible(false);
  EXPECT_TRUE(dispatch(make_event(25, 6)));
  view().update(true);
  EXPECT_FALSE(view().dialogs.is_showing());
  ui().set_ui_visible(true);
  view().update(true);
  EXPECT_FALSE(view().dialogs.is_showing()) << "the pending flag went with the first look";
  view().dialogs.dirty = true;
  view().update(true);
  EXPECT_TRUE(view().dialogs.is_showing());
}

// The list of the current playlist: two search words keep the names holding
// both, spaces alone keep all; "Hide Originals" hides the convertible media.
TEST_F(file_manager, the_search_and_hide_originals_filter_the_rows) {
  view().preferences.sorting_preferences = {media_property_name, true};
  EXPECT_EQ(rows().size(), 10u);
  struct filter_case {
    std::string search;
    bool hide_originals;
    std::vector<std::string> shown;
  };
  const filter_case cases[] = {
      {"STAGE wash", false, {"stage wash.mov", "wash stage b.mov"}},
      {"   ", false, {"a.b.c.png", "a.png", "box.obj", "clip.mov", "clip.vci", "intro.mov", "stage wash.mov",
                     "stage.png", "tone.wav", "wash stage b.mov"}},
      {"clip", true, {"clip.vci"}},
  };
  for (const filter_case& c : cases) {
    SCOPED_TRACE(c.search);
    oglui::event search = make_event(8, 7);
    search.s_value = c.search;
    EXPECT_TRUE(dispatch(search));
    oglui::event hide = make_event(10, 12);
    hide.b_value = c.hide_originals;
    EXPECT_TRUE(dispatch(hide));
    EXPECT_EQ(rows(), c.shown);
  }
}

// "Group": clip.mov and clip.vci form a group under a header row "clip" of
// height 24 whose rows offset their thumbnails by 32; a.b.c.png joins a.png
// under "a"; a media alone has no header and offset 0.
TEST_F(file_manager, grouping_puts_media_of_one_base_name_under_a_header_row) {
  view().preferences.sorting_preferences = {media_property_name, true};
  oglui::event group = make_event(11, 12);
  group.b_value = true;
  EXPECT_TRUE(dispatch(group));
  const std::vector<std::string> titles = rows();
  const std::vector<std::string> expected = {"a", "a.b.c.png", "a.png", "box.obj", "clip", "clip.mov", "clip.vci",
                                             "intro.mov", "stage wash.mov", "stage.png", "tone.wav",
                                             "wash stage b.mov"};
  EXPECT_EQ(titles, expected);
  const int name = column_of(media_property_name);
  for (int row = 0; row < table().get_row_count(); ++row) {
    const std::string& title = titles[static_cast<std::size_t>(row)];
    SCOPED_TRACE(title);
    const bool header = title == "a" || title == "clip";
    const bool grouped = title == "a.b.c.png" || title == "a.png" || title == "clip.mov" || title == "clip.vci";
    EXPECT_EQ(table().get_row_height(row), header ? 24 : 32);
    EXPECT_EQ(table().get_cell(name, row).text, title);
    EXPECT_EQ(table().get_cell(name, row).icon_offset, grouped ? 32 : 0);
  }
}

// Sizes read in KB and up with one decimal; media without a Size show "-" and
// come last in both directions.
TEST_F(file_manager, sizes_read_in_kilobytes_and_media_without_one_sort_last) {
  rows();
  EXPECT_EQ(cell(media_property_size, "clip.mov"), "1.5 KB");
  EXPECT_EQ(cell(media_property_size, "clip.vci"), "1024.0 KB");
  EXPECT_EQ(cell(media_property_size, "stage wash.mov"), "-");
  for (const bool ascending : {true, false}) {
    SCOPED_TRACE(ascending);
    oglui::event sort = make_event(23, 38);
    sort.s_value = "Size";
    sort.b_value = ascending;
    EXPECT_TRUE(dispatch(sort));
    const std::vector<std::string> titles = rows();
    EXPECT_EQ(titles.back(), "stage wash.mov");
    EXPECT_EQ(titles.front(), ascending ? "wash stage b.mov" : "clip.vci");
  }
  // An unknown title sorts nothing.
  oglui::event unknown = make_event(32, 13);
  unknown.string_id = "sort_by";
  unknown.s_value = "";
  EXPECT_TRUE(dispatch(unknown));
  EXPECT_EQ(view().preferences.sorting_preferences.property_type, media_property_size);
}

// The status bar: the playlist line under a search, and an import's estimate
// while the transfer rate is unknown.
TEST_F(file_manager, the_status_bar_counts_the_media_shown_and_the_imports) {
  oglui::event search = make_event(8, 7);
  search.s_value = "stage";
  EXPECT_TRUE(dispatch(search));
  media_status status = view().status_bar.make_status();
  EXPECT_EQ(status.fields[0], "All : Showing 3 of 10 media");
  EXPECT_FALSE(status.shown[1]);
  set_transfer_rate_estimate(0);
  system.get_task_manager().post_task(std::make_shared<media_task_import>("/in/new.mov", 1, 1000, ""), false);
  status = view().status_bar.make_status();
  EXPECT_TRUE(status.shown[1]);
  EXPECT_EQ(status.fields[1], "Importing 1 Media. ETA : Unknown");
  EXPECT_FALSE(status.shown[2]);
  // At 10 bytes a second the thousand bytes take 100 s (and 100 ms per import).
  set_transfer_rate_estimate(10);
  EXPECT_EQ(view().status_bar.make_status().fields[1], "Importing 1 Media. ETA : 00:01:40");
  set_transfer_rate_estimate(0);
}

// With every field and the errors button shown, the status bar's fields
// keep their opening width where the bar has room for it and share the bar
// when it is narrower, so that nothing passes its right edge.
TEST_F(file_manager, the_status_bar_fields_share_a_bar_too_narrow_for_their_opening_width) {
  log_manager& log = *singleton<log_manager>::get_instance();
  log.add_message("status bar test error", ERROR, "global.media");
  set_transfer_rate_estimate(0);
  media_task_manager& tasks = system.get_task_manager();
  tasks.post_task(std::make_shared<media_task_import>("/in/new.mov", 1, 1000, ""), false);
  tasks.post_task(std::make_shared<media_task_convert>("clip.mov", converter(), ""), false);
  tasks.post_task(std::make_shared<media_task_refresh_library>(std::vector<std::int32_t>{}), false);
  media_view_status_bar& bar = view().status_bar;
  const media_status status = bar.make_status();
  for (std::size_t i = 0; i < status.shown.size(); ++i)
    if (i > 0) ASSERT_TRUE(status.shown[i]) << "field " << i + 1 << " is not shown";
  ASSERT_TRUE(status.errors_shown) << "no errors are counted";
  oglui::widget& root = *bar.get_root();
  struct width_case {
    int width;
    bool opening;  // the fields keep their opening width
  };
  for (const width_case c : {width_case{1920, true}, width_case{1300, true}, width_case{1000, false},
                             width_case{640, false}, width_case{300, false}}) {
    SCOPED_TRACE(testing::Message() << "bar " << c.width << " wide");
    bar.set_size(c.width, 24);
    bar.update();
    ASSERT_EQ(root.get_size()[0], c.width);
    int fields = 0;
    for (const oglui::item* it : root.get_items()) {
      if (!it->is_visible()) continue;
      EXPECT_LE(it->get_position().x() + it->get_width(), c.width)
          << "\"" << it->get_label() << "\" passes the bar's right edge";
      if (it->get_type() != oglui::type_label) continue;
      ++fields;
      if (c.opening)
        EXPECT_EQ(it->get_width(), media_view_status_bar::field_width);
      else
        EXPECT_LT(it->get_width(), media_view_status_bar::field_width);
    }
    EXPECT_EQ(fields, 4);
    EXPECT_FALSE(root.is_horizontal_scroll_active()) << "the bar scrolls its fields";
  }
  log.clear_messages();
}

// The Name column cannot be hidden: its toggle is disabled; another column
// toggled off hides it for the current playlist only.
TEST_F(file_manager, the_name_column_stays_and_a_toggled_column_hides_for_its_playlist) {
  rows();
  const std::shared_ptr<oglui::contextual_menu>& menu = view().detail.get_header_menu();
  for (oglui::item* entry : menu->get_items_widget()->get_items())
    EXPECT_EQ(entry->is_enabled(), entry->get_string_id() != "Name") << entry->get_string_id();
  oglui::event name_off = make_event(31, 12);
  name_off.string_id = "Name";
  name_off.b_value = false;
  EXPECT_TRUE(dispatch(name_off));
  oglui::event size_off = make_event(31, 12);
  size_off.string_id = "Size";
  size_off.b_value = false;
  EXPECT_TRUE(dispatch(size_off));
  rows();
  EXPECT_TRUE(table().get_column(column_of(media_property_name)).visible);
  EXPECT_FALSE(table().get_column(column_of(media_property_size)).visible);
  system.get_media_library().select_playlist("Show");
  rows();
  EXPECT_TRUE(table().get_column(column_of(media_property_size)).visible);
}

// The media list's menu: "Remove From Playlist" only on a user playlist,
// "Convert" only with a convertible media selected.
TEST_F(file_manager, the_media_menu_enables_its_entries_for_the_selection) {
  const auto entry_enabled = [this](int offset) {
    for (oglui::item* entry : view().get_media_menu()->get_items_widget()->get_items())
      if (entry->get_id() == base + offset) return entry->is_enabled();
    ADD_FAILURE() << "no entry " << offset;
    return false;
  };
  struct menu_case {
    std::string playlist;
    std::set<std::string> selected;
    bool convert;
    bool remove;
  };
  const menu_case cases[] = {
      {"All", {"box.obj", "clip.vci"}, false, false},
      {"All", {"box.obj", "clip.mov"}, true, false},
      {"Show", {}, false, true},
  };
  for (const menu_case& c : cases) {
    SCOPED_TRACE(c.playlist);
    system.get_media_library().select_playlist(c.playlist);
    system.get_media_library().select_medias(c.selected);
    EXPECT_TRUE(dispatch(make_event(35, 24)));
    EXPECT_EQ(entry_enabled(3), c.convert);
    EXPECT_EQ(entry_enabled(28), c.remove);
    EXPECT_TRUE(entry_enabled(27));
  }
}

// A selection in the table posts a select task with the names (a double click
// marks it); the library's selection shows on the rows, and the media no
// longer listed leave it.
TEST_F(file_manager, a_selection_travels_as_a_task_and_comes_back_on_the_rows) {
  oglui::event selected = make_event(23, 13);
  selected.s_data = "clip.mov|intro.mov";
  EXPECT_TRUE(dispatch(selected));
  oglui::event doubled = make_event(24, 5);
  doubled.s_data = "tone.wav";
  EXPECT_TRUE(dispatch(doubled));
  const auto tasks = posted();
  ASSERT_EQ(tasks.size(), 2u);
  const auto& first = static_cast<const media_task_select_medias&>(*tasks[0]);
  EXPECT_EQ(first.get_media_names(), (std::set<std::string>{"clip.mov", "intro.mov"}));
  EXPECT_FALSE(first.get_double_click_selection());
  EXPECT_TRUE(static_cast<const media_task_select_medias&>(*tasks[1]).get_double_click_selection());

  system.get_media_library().select_medias({"clip.mov", "gone.mov"});
  rows();
  std::vector<std::string> selected_rows;
  for (const int row : table().get_selection().get_selected_rows()) selected_rows.push_back(table().get_row_header(row));
  EXPECT_EQ(selected_rows, std::vector<std::string>{"clip.mov"});
  EXPECT_EQ(system.get_media_library().get_selected_medias(), std::set<std::string>{"clip.mov"});
}

// A window built again keeps the detail table's columns as the operator set
// them: a resized width and a hidden column.
TEST_F(file_manager, a_window_built_again_keeps_the_columns) {
  oglui::event resized = make_event(23, 9);
  resized.s_value = "Name";
  resized.d_value = 321.7;
  EXPECT_TRUE(dispatch(resized));
  oglui::event codec_off = make_event(31, 12);
  codec_off.string_id = "Codec";
  codec_off.b_value = false;
  EXPECT_TRUE(dispatch(codec_off));
  rows();
  ui().remove_container(window, true);
  view().forget_widgets();
  window = new oglui::widget("File Manager", 3000, true, true, false);
  window->add_item(view().build(base));
  ui().add_container(window);
  rows();
  EXPECT_EQ(table().get_column(column_of(media_property_name)).width, 321);
  EXPECT_FALSE(table().get_column(column_of(media_property_codec)).visible);
  EXPECT_EQ(table().get_column_header(column_of(media_property_codec)), "Codec");
}

// The commands on the selected media post their tasks, forwarded: Force
// Refresh the names with the monitored folders, Remove From Playlist the
// names and the current playlist, Cancel Refresh a cancel of the id its
// button carries.
TEST_F(file_manager, the_media_commands_post_their_tasks_for_the_selection) {
  media_system_preferences preferences = system.get_system_preferences();
  preferences.monitored_directories = {7, 9};
  system.set_system_preferences(preferences);
  system.get_media_library().select_playlist("Show");
  system.get_media_library().select_medias({"clip.mov", "tone.wav"});
  EXPECT_TRUE(dispatch(make_event(27, 0)));
  EXPECT_TRUE(dispatch(make_event(28, 0)));
  const auto tasks = posted();
  ASSERT_EQ(tasks.size(), 2u);
  const auto& refresh = static_cast<const media_task_refresh_media&>(*tasks[0]);
  EXPECT_EQ(refresh.get_media_names(), (std::set<std::string>{"clip.mov", "tone.wav"}));
  EXPECT_EQ(refresh.get_directories(), (std::vector<std::int32_t>{7, 9}));
  const auto& removal = static_cast<const media_task_remove_medias_from_playlist&>(*tasks[1]);
  EXPECT_EQ(removal.get_media_names(), (std::set<std::string>{"clip.mov", "tone.wav"}));
  EXPECT_EQ(removal.get_playlist_name(), "Show");
  std::size_t forwarded = 0;
  for (const std::string& text : system.get_network_manager().get_sent_messages())
    forwarded += text.rfind("<task>", 0) == 0 ? 1 : 0;
  EXPECT_EQ(forwarded, 2u);

  // A refresh waiting in the queue is cancelled by the id Cancel Refresh carries.
  system.get_task_manager().post_task(std::make_shared<media_task_refresh_library>(std::vector<std::int32_t>{}));
  const std::shared_ptr<media_task> waiting = posted().back();
  oglui::event cancel = make_event(5, 0);
  cancel.string_id = waiting->get_id();
  EXPECT_TRUE(dispatch(cancel));
  EXPECT_EQ(waiting->get_state(), 4);
}

// The thumbnail view lists the same media, one item each, with the sort
// controls and the size slider showing the preferences.
TEST_F(file_manager, the_thumbnail_view_lists_the_media_with_their_sort_and_size) {
  EXPECT_TRUE(dispatch(make_event(7, 12)));
  oglui::event search = make_event(8, 7);
  search.s_value = "clip";
  EXPECT_TRUE(dispatch(search));
  oglui::event size = make_event(34, 12);
  size.d_value = 96.0;
  EXPECT_TRUE(dispatch(size));
  system.get_media_library().select_medias({"clip.vci"});
  view().update(true);
  view().update(true);
  EXPECT_FALSE(view().detail.get_root()->is_visible());
  oglui::list& list = *view().thumbnail.get_list();
  ASSERT_EQ(list.get_row_count(), 2);
  std::vector<std::string> labels;
  for (oglui::list_item* it : list.get_list_items()) labels.push_back(it->get_label());
  EXPECT_EQ(labels, (std::vector<std::string>{"clip.mov", "clip.vci"})) << "by extension, ascending";
  EXPECT_EQ(list.get_items_size(), oglui::vector2i(96, 116));
  EXPECT_EQ(list.get_selection(), std::vector<int>{1});
  const auto* sort = dynamic_cast<const oglui::combo*>(ui().get_item(base + 32, 0));
  ASSERT_NE(sort, nullptr);
  EXPECT_EQ(sort->get_selected_name(), "Extension");
}

// "Show Error(s)" opens the log view on the media errors.
TEST_F(file_manager, show_errors_opens_the_log_view_on_the_media_errors) {
  std::string channel;
  std::uint32_t mask = 0;
  media_controller::set_log_view_opener([&](const std::string& c, std::uint32_t m) {
    channel = c;
    mask = m;
  });
  EXPECT_TRUE(dispatch(make_event(14, 0)));
  media_controller::set_log_view_opener(nullptr);
  EXPECT_EQ(channel, "global.media");
  EXPECT_EQ(mask, 1u << ERROR);
}

}  // namespace
}  // namespace oxel::media
