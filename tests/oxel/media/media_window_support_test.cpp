// The media window's support: file-dialog filters, the panels' answers to
// task notifications and the view's update, and the preview panel's pages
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
#include "oxel/media/media_settings_panel.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/media/media_view.h"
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
TEST(media_sub_view, each_panel_is_flagged_by_the_notifications_that_concern_it) {
  media_view view;
  struct flag_case {
    const char* name;
    media_sub_view* panel;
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
      {"status posted", &view.status_bar, 0, rename, true},
      {"status started", &view.status_bar, 3, rename, false},
      {"status failed", &view.status_bar, 10, rename, true},
      {"thumbnails refresh progress", &view.thumbnail, 4, refresh, true},
      {"thumbnails import progress", &view.thumbnail, 4, import, false},
      {"thumbnails add done", &view.thumbnail, 8, add, true},
      {"thumbnails rename done", &view.thumbnail, 8, rename, false},
      {"detail import done", &view.detail, 8, import, true},
      {"detail import failed", &view.detail, 10, import, false},
      {"playlist rename done", &view.playlist, 8, rename, true},
      {"playlist add done", &view.playlist, 8, add, false},
      {"playlist rename failed", &view.playlist, 10, rename, false},
      {"preview started", &view.preview, 3, add, true},
      {"preview cancelled", &view.preview, 9, add, false},
      {"settings preferences done", &view.settings, 8, preferences, true},
      {"settings preferences posted", &view.settings, 0, preferences, false},
      {"tasks import progress", &view.tasks, 4, import, true},
      {"tasks add done", &view.tasks, 8, add, false},
  };
  for (const flag_case& c : cases) {
    SCOPED_TRACE(c.name);
    c.panel->dirty = false;
    c.panel->on_notification(note(c.code, c.task));
    EXPECT_EQ(c.panel->dirty, c.flagged);
  }
}

// The tasks overview keeps finished imports and conversions; the network
// progress of a finished conversion flags it again. The toolbar shows Cancel
// Refresh from the posting of a library refresh until it finishes.
TEST(media_sub_view, the_tasks_overview_keeps_finished_tasks_and_the_toolbar_follows_a_refresh) {
  media_view view;
  media_view_tasks& overview = view.tasks;
  auto convert = std::make_shared<media_task_convert>("a.mov", converter(), "");
  auto import = std::make_shared<media_task_import>("/x/a.mov", 1, 4, "");
  overview.on_notification(note(4, convert));
  EXPECT_TRUE(overview.get_finished_conversions().empty());
  overview.on_notification(note(9, convert));
  overview.on_notification(note(8, import));
  ASSERT_EQ(overview.get_finished_conversions().size(), 1u);
  ASSERT_EQ(overview.get_finished_imports().size(), 1u);
  overview.dirty = false;
  overview.on_notification(std::make_shared<media_network_task_progress_notification>("elsewhere", 50.0));
  EXPECT_FALSE(overview.dirty);
  overview.on_notification(std::make_shared<media_network_task_progress_notification>(convert->get_id(), 50.0));
  EXPECT_TRUE(overview.dirty);

  media_view_toolbar& toolbar = view.toolbar;
  auto refresh = std::make_shared<media_task_refresh_library>(std::vector<std::int32_t>{});
  toolbar.on_notification(note(0, refresh));
  EXPECT_FALSE(toolbar.refresh_button_visible);
  EXPECT_TRUE(toolbar.cancel_refresh_button_visible);
  EXPECT_EQ(toolbar.refresh_task_id, refresh->get_id());
  toolbar.on_notification(note(4, refresh));
  EXPECT_TRUE(toolbar.cancel_refresh_button_visible);
  toolbar.on_notification(note(10, refresh));
  EXPECT_TRUE(toolbar.refresh_button_visible);
  EXPECT_FALSE(toolbar.cancel_refresh_button_visible);
}

// Notifications sent on the task manager's and the network manager's names
// wait until the view's update hands them over; without full nothing is
// refreshed and no visibility changes; a full update clears every dirty flag
// and shows the panels as the view mode and flags say.
TEST(media_sub_view, the_update_hands_over_queued_notifications_and_refreshes_dirty_panels) {
  media_view view;
  // The first update hides the thumbnail view, which refreshes at the next.
  view.update(true);
  view.update(true);
  const notifier tasks(media_task_manager::notifier_name);
  const notifier network(media_network_manager::notifier_name);
  send_notification(&tasks, note(8, std::make_shared<media_task_rename_playlist>("a", "b")));
  send_notification_text(&network, media_network_manager::sync_completed);
  EXPECT_FALSE(view.playlist.dirty);

  view.preferences.view_mode = 1;
  view.preferences.preview_view_visible = false;
  view.update(false);
  EXPECT_TRUE(view.playlist.dirty);
  EXPECT_TRUE(view.status_bar.dirty);
  EXPECT_TRUE(view.detail.dirty);
  EXPECT_FALSE(view.thumbnail.dirty);
  EXPECT_TRUE(view.detail.is_visible());
  EXPECT_TRUE(view.preview.is_visible());

  view.update(true);
  EXPECT_FALSE(view.playlist.dirty);
  EXPECT_FALSE(view.status_bar.dirty);
  EXPECT_FALSE(view.detail.is_visible());
  EXPECT_TRUE(view.thumbnail.is_visible());
  EXPECT_FALSE(view.preview.is_visible());
  EXPECT_TRUE(view.tasks.is_visible());
}

}  // namespace
}  // namespace oxel::media

namespace oxel::media {
namespace {

// The settings panel follows the preferences: check boxes, the codec and its
// group, one server item per server (sorted; unchecked when excluded, fixed
// when always excluded) and the split objects, "No Splitting" first, with
// the preferences' one selected; names and ids of unequal count list only
// "No Splitting".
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
  using entry = std::pair<std::string, std::int32_t>;
  EXPECT_EQ(state.split_objects, (std::vector<entry>{{"No Splitting", -1}, {"Wall", 11}, {"Floor", 12}}));
  EXPECT_EQ(state.selected_split_object, 2);
  // Listed by the objects further down, "No Splitting" still leads.
  callbacks.get_object_names = [] { return std::vector<std::string>{"Wall", "No Splitting"}; };
  callbacks.get_object_ids = [] { return std::vector<std::int32_t>{11, -1}; };
  preferences.split_obj_id = -1;
  state = refresh_settings_panel(preferences, callbacks, {"alpha"},
                                 [](const std::string& server) { return server + " (10.0.0.1)"; });
  EXPECT_EQ(state.split_objects, (std::vector<entry>{{"No Splitting", -1}, {"Wall", 11}}));
  EXPECT_EQ(state.selected_split_object, 0);
  ASSERT_EQ(state.servers.size(), 1u);
  EXPECT_EQ(state.servers[0].text, "alpha (10.0.0.1)");
  EXPECT_EQ(state.servers[0].value, "alpha");

  preferences.conversion_parameters.video.codec = 2;
  preferences.split_obj_id = 12;
  callbacks.get_object_ids = [] { return std::vector<std::int32_t>{11}; };
  state = refresh_settings_panel(preferences, callbacks, {});
  EXPECT_EQ(state.codec_group, 2);
  EXPECT_EQ(state.split_objects, (std::vector<entry>{{"No Splitting", -1}}));
  EXPECT_EQ(state.selected_split_object, -1);
}

}  // namespace
}  // namespace oxel::media
