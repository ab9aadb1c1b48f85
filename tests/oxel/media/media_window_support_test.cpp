// The media window's support: file-dialog filters, the panels' answers to
// task notifications and the view's refresh, and the preview panel's pages
// and 3D model framing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "oxel/media/media.h"
#include "oxel/media/media_32_bits_task_manager.h"
#include "oxel/media/media_file_filter.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_preview_panel.h"
#include "oxel/media/media_settings_panel.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/media/media_view.h"
#include "oxel/media/media_view_panels.h"
#include "oxel/notification_center.h"
#include "oxel/notifier.h"
#include "oxel/sg/model_library.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "tests/support/temp_folder.h"

namespace oxel::media {
namespace {

using groups = std::vector<std::pair<std::string, std::vector<std::string>>>;

TEST(parse_file_filter, labels_and_patterns_come_in_pairs) {
  using namespace std::string_literals;
  struct filter_case {
    std::string text;
    groups expected;
  };
  const filter_case cases[] = {
      {"All Files\0*.*\0Video\0*.mov;*.avi\0"s, {{"All Files", {"*.*"}}, {"Video", {"*.mov", "*.avi"}}}},
      {"no separator at all", {}},
      {"", {}},
      {"Images\0*.png;;*.jpg;\0Trailing\0"s, {{"Images", {"*.png", "*.jpg"}}}},
      {"\0\0Audio\0\0*.wav\0"s, {{"Audio", {"*.wav"}}}},
  };
  for (const filter_case& c : cases) EXPECT_EQ(parse_file_filter(c.text), c.expected) << c.text;
}

std::shared_ptr<media_task_notification> note(int code, std::shared_ptr<media_task> task) {
  return std::make_shared<media_task_notification>(code, std::move(task));
}

// Which notifications flag which panel.
TEST(media_view_panels, each_panel_is_flagged_by_the_notifications_that_concern_it) {
  struct flag_case {
    const char* name;
    media_panel_kind panel;
    int code;
    std::shared_ptr<media_task> task;
    bool flagged;
  };
  auto refresh = std::make_shared<media_task_refresh_library>(std::vector<std::int32_t>{});
  auto rename = std::make_shared<media_task_rename_playlist>("a", "b");
  auto add = make_add_medias_to_playlist_task({"x"}, "a");
  auto preferences = std::make_shared<media_task_set_system_preferences>();
  auto import = std::make_shared<media_task_import>("/x/a.mov", 1, 4, "");
  const flag_case cases[] = {
      {"status posted", media_panel_kind::status_bar, 0, rename, true},
      {"status paused", media_panel_kind::status_bar, 3, rename, false},
      {"status failed", media_panel_kind::status_bar, 10, rename, true},
      {"grid refresh progress", media_panel_kind::thumbnail_grid, 4, refresh, true},
      {"grid import progress", media_panel_kind::thumbnail_grid, 4, import, false},
      {"grid add done", media_panel_kind::thumbnail_grid, 8, add, true},
      {"grid rename done", media_panel_kind::thumbnail_grid, 8, rename, false},
      {"playlist rename done", media_panel_kind::playlist, 8, rename, true},
      {"playlist add done", media_panel_kind::playlist, 8, add, false},
      {"playlist rename failed", media_panel_kind::playlist, 10, rename, false},
      {"preview paused", media_panel_kind::preview, 3, add, true},
      {"preview cancelled", media_panel_kind::preview, 9, add, false},
      {"settings preferences done", media_panel_kind::settings, 8, preferences, true},
      {"settings preferences posted", media_panel_kind::settings, 0, preferences, false},
      {"tasks import progress", media_panel_kind::task_overview, 4, import, true},
      {"tasks add done", media_panel_kind::task_overview, 8, add, false},
  };
  for (const flag_case& c : cases) {
    SCOPED_TRACE(c.name);
    media_panel panel(c.panel);
    panel.take_notification(note(c.code, c.task));
    EXPECT_EQ(panel.refresh_needed, c.flagged);
  }
}

// The task overview keeps finished imports and conversions; the network
// progress of a finished conversion flags it again. The toolbar shows Cancel
// Refresh from the posting of a library refresh until it finishes.
TEST(media_view_panels, the_task_overview_keeps_finished_tasks_and_the_toolbar_follows_a_refresh) {
  media_panel overview(media_panel_kind::task_overview);
  auto convert = std::make_shared<media_task_convert>("a.mov", converter(), "");
  auto import = std::make_shared<media_task_import>("/x/a.mov", 1, 4, "");
  overview.take_notification(note(4, convert));
  EXPECT_TRUE(overview.finished_conversions.empty());
  overview.take_notification(note(9, convert));
  overview.take_notification(note(8, import));
  ASSERT_EQ(overview.finished_conversions.size(), 1u);
  ASSERT_EQ(overview.finished_imports.size(), 1u);
  overview.refresh_needed = false;
  overview.take_notification(std::make_shared<media_network_progress_notification>("elsewhere", 50.0));
  EXPECT_FALSE(overview.refresh_needed);
  overview.take_notification(std::make_shared<media_network_progress_notification>(convert->get_id(), 50.0));
  EXPECT_TRUE(overview.refresh_needed);

  media_panel toolbar(media_panel_kind::toolbar);
  auto refresh = std::make_shared<media_task_refresh_library>(std::vector<std::int32_t>{});
  toolbar.take_notification(note(0, refresh));
  EXPECT_FALSE(toolbar.refresh_button_visible);
  EXPECT_TRUE(toolbar.cancel_refresh_button_visible);
  EXPECT_EQ(toolbar.refresh_task_id, refresh->get_id());
  toolbar.take_notification(note(4, refresh));
  EXPECT_TRUE(toolbar.cancel_refresh_button_visible);
  toolbar.take_notification(note(10, refresh));
  EXPECT_TRUE(toolbar.refresh_button_visible);
  EXPECT_FALSE(toolbar.cancel_refresh_button_visible);
  EXPECT_FALSE(toolbar.refresh_needed);
}

// Notifications sent on the task manager's and the network manager's names
// wait until the view's refresh hands them over; without apply nothing is
// redrawn and no visibility changes; with apply each flagged panel is
// redrawn once and the panels show as the view mode and flags say.
TEST(media_view_panels, the_refresh_hands_over_queued_notifications_and_redraws_flagged_panels) {
  media_view_panels panels;
  std::vector<media_panel_kind> redrawn;
  for (const auto& panel : panels.get_panels())
    panel->on_refresh = [&redrawn, kind = panel->get_kind()] { redrawn.push_back(kind); };
  const notifier tasks(media_task_manager::notifier_name);
  const notifier network(media_network_manager::notifier_name);
  send_notification(&tasks, note(8, std::make_shared<media_task_rename_playlist>("a", "b")));
  send_notification_text(&network, media_network_manager::sync_completed);
  EXPECT_FALSE(panels.get(media_panel_kind::playlist).refresh_needed);

  media_view_preferences preferences;
  preferences.view_mode = 1;
  preferences.preview_visible = false;
  panels.refresh(false, preferences);
  EXPECT_TRUE(panels.get(media_panel_kind::playlist).refresh_needed);
  EXPECT_TRUE(panels.get(media_panel_kind::status_bar).refresh_needed);
  EXPECT_TRUE(redrawn.empty());
  EXPECT_TRUE(panels.get(media_panel_kind::detail_list).visible);
  EXPECT_TRUE(panels.get(media_panel_kind::preview).visible);

  panels.refresh(true, preferences);
  EXPECT_EQ(redrawn, (std::vector<media_panel_kind>{media_panel_kind::status_bar, media_panel_kind::playlist,
                                                    media_panel_kind::preview}));
  EXPECT_FALSE(panels.get(media_panel_kind::playlist).refresh_needed);
  EXPECT_FALSE(panels.get(media_panel_kind::detail_list).visible);
  EXPECT_TRUE(panels.get(media_panel_kind::thumbnail_grid).visible);
  EXPECT_FALSE(panels.get(media_panel_kind::preview).visible);
  EXPECT_TRUE(panels.get(media_panel_kind::task_overview).visible);
  panels.refresh(true, preferences);
  EXPECT_EQ(redrawn.size(), 3u);
}

// Each page shows its items; any page closes the clip the player held.
TEST(media_preview_panel, pages_show_their_items_and_close_the_player) {
  struct page_case {
    unsigned page;
    media_preview_panel::items expected;
  };
  const page_case cases[] = {
      {0, {true, false, false, false, false}}, {1, {false, true, false, false, false}},
      {2, {false, true, false, false, true}},  {3, {false, true, false, false, true}},
      {4, {false, false, true, false, false}},
  };
  media_preview_panel panel;
  panel.set_page(2);  // before the items are built: only the player and names
  panel.built_items = std::make_unique<media_preview_panel::items>();
  for (const page_case& c : cases) {
    SCOPED_TRACE(c.page);
    panel.get_player().open("/nowhere/clip.mov");
    panel.built_items->inner_play = true;
    panel.set_page(c.page);
    EXPECT_EQ(panel.get_player().get_file_name(true), "");
    const auto& items = *panel.built_items;
    EXPECT_EQ(items.empty_label, c.expected.empty_label);
    EXPECT_EQ(items.picture_view, c.expected.picture_view);
    EXPECT_EQ(items.model_view, c.expected.model_view);
    EXPECT_FALSE(items.inner_play);
    EXPECT_EQ(items.controls, c.expected.controls);
  }
}

// A model is framed from its bounding box (children included) the first time
// it is shown; shown again it keeps the camera; one that cannot be loaded
// turns the preview to its empty page.
TEST(media_preview_panel, a_model_is_framed_once_and_a_missing_one_empties_the_preview) {
  test::temp_folder folder;
  singleton<system::folder_registry>::get_instance()->set_folder(84, folder.path() + "/");
  // Two meshes: the box spans both.
  {
    std::ofstream(folder.file("frame.obj")) << "o one\nv -1 0 0\nv 3 0 0\nv 1 1 0\nf 1 2 3\n"
                                            << "o two\nv 1 2 0\nv 1 1 4\nv 0 1 0\nf 4 5 6\n";
  }
  { std::ofstream(folder.file("broken.obj")) << "no vertices here\n"; }
  auto* models = singleton<sg::model_library>::get_instance();
  models->remove_model("frame.obj");
  media item;
  ASSERT_TRUE(fill_file_properties(item, "frame.obj", 84));
  media_preview_panel panel;
  panel.built_items = std::make_unique<media_preview_panel::items>();
  panel.set_page(4);
  panel.show_model(item);
  ASSERT_TRUE(models->find_model("frame.obj"));
  EXPECT_EQ(panel.camera.target, (std::array<double, 3>{1.0, 1.0, 2.0}));
  const double d = std::sqrt(2.0 * 2.0 + 1.0 + 2.0 * 2.0);
  EXPECT_DOUBLE_EQ(panel.camera.distance, 2.0 * d);
  EXPECT_DOUBLE_EQ(panel.camera.yaw, std::atan2(1.0, 0.0));
  panel.camera.distance = 42.0;
  panel.show_model(item);
  EXPECT_EQ(panel.camera.distance, 42.0);
  EXPECT_TRUE(panel.built_items->model_view);

  media broken;
  ASSERT_TRUE(fill_file_properties(broken, "broken.obj", 84));
  panel.show_model(broken);
  EXPECT_TRUE(panel.built_items->empty_label);
  EXPECT_FALSE(panel.built_items->model_view);
  EXPECT_EQ(panel.get_model_shown(), "");
  models->remove_model("frame.obj");
  singleton<system::folder_registry>::get_instance()->unregister_folder(84);
}

}  // namespace
}  // namespace oxel::media

namespace oxel::media {
namespace {

// The settings panel follows the preferences: check boxes, the codec and its
// group, one server item per server (sorted; unchecked when excluded, fixed
// when always excluded) and the split objects with the preferences' one
// selected; names and ids of unequal count list nothing.
TEST(media_settings_panel, the_panel_shows_the_preferences_servers_and_split_objects) {
  media_system_preferences preferences;
  preferences.auto_convert = false;
  preferences.auto_delete = true;
  preferences.conversion_parameters.video.codec = 8;
  preferences.excluded_ip_addresses = {"beta"};
  preferences.system_excluded_ip_addresses = {"gamma"};
  preferences.split_obj_id = 12;
  media_system_callbacks callbacks;
  callbacks.get_object_names = [] { return std::vector<std::string>{"Wall", "Floor"}; };
  callbacks.get_object_ids = [] { return std::vector<std::int32_t>{11, 12}; };
  media_settings_panel_state state = refresh_settings_panel(preferences, callbacks, {"gamma", "alpha", "beta"});
  EXPECT_FALSE(state.auto_convert);
  EXPECT_TRUE(state.auto_delete);
  EXPECT_EQ(state.codec, 8);
  EXPECT_EQ(state.codec_group, 0);
  ASSERT_EQ(state.servers.size(), 3u);
  const std::vector<std::tuple<std::string, bool, bool>> expected = {
      {"alpha", true, true}, {"beta", false, true}, {"gamma", false, false}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(state.servers[i].value, std::get<0>(expected[i]));
    EXPECT_EQ(state.servers[i].checked, std::get<1>(expected[i])) << i;
    EXPECT_EQ(state.servers[i].enabled, std::get<2>(expected[i])) << i;
  }
  ASSERT_EQ(state.split_objects.size(), 2u);
  EXPECT_EQ(state.split_objects[1], (std::pair<std::string, std::int32_t>{"Floor", 12}));
  EXPECT_EQ(state.selected_split_object, 1);

  preferences.conversion_parameters.video.codec = 2;
  callbacks.get_object_ids = [] { return std::vector<std::int32_t>{11}; };
  state = refresh_settings_panel(preferences, callbacks, {});
  EXPECT_EQ(state.codec_group, 2);
  EXPECT_TRUE(state.split_objects.empty());
  EXPECT_EQ(state.selected_split_object, -1);
}

}  // namespace
}  // namespace oxel::media
