// The playlists panel of the media manager window built in the toolkit: its
// commands post playlist tasks, the lists follow the library once the tasks
// ran, and the view keeps the saved order of the user playlists.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/media_controller.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_executor.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/media/media_utils.h"
#include "oxel/media/media_view.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/oxel/media/media_panel_helpers.h"

namespace oxel::media {
namespace {

using oxel::media::panel_helpers::base;

using oxel::oglui::test::ui;

std::vector<std::string> labels(const oglui::list& rows) {
  std::vector<std::string> out;
  for (const oglui::list_item* row : rows.get_list_items()) out.push_back(row->get_label());
  return out;
}

// A window over a library with the system playlists "All" and "Audio" and
// the user playlists "Show" and "Gala" (saved in that order); the toolkit's
// events go to the controller.
class playlists_panel : public ::testing::Test {
 protected:
  void SetUp() override {
    singleton<oglui::oglui_interface>::destroy_instance();
    ui().set_surface_size(1920, 1080);
    ui().set_event_callback([this](oglui::event& e) { return system.get_controller().dispatch(e); });
    media_library& library = system.get_media_library();
    library.set_system_playlist("All", [](const media&) { return true; });
    library.set_system_playlist("Audio", [](const media& m) { return m.get_name().ends_with(".wav"); });
    for (const char* name : {"clip.mov", "tone.wav", "intro.mov"}) library.add_media(media::make_named(name));
    library.set_user_playlist(media_playlist("Show", {"clip.mov"}));
    library.set_user_playlist(media_playlist("Gala", {}));
    library.select_playlist("All");
    view().preferences.user_playlists_prefered_order = {"Show", "Gala"};
    system.get_controller().register_commands(base);
    executor.set_media_system(&system);
    window = new oglui::widget("File Manager", 3000, true, true, false);
    window->add_item(view().build(base));
    ui().add_container(window);
    refresh();
  }
  void TearDown() override { singleton<oglui::oglui_interface>::destroy_instance(); }

  media_view& view() { return system.get_view(); }
  oglui::list& system_list() { return *view().playlist.get_system_list(); }
  oglui::list& user_list() { return *view().playlist.get_user_list(); }
  void refresh() {
    view().playlist.dirty = true;
    view().update(true);
  }
  bool dispatch(int offset, int event_type, const std::string& caller = "", const std::string& text = "") {
    oglui::event e(0, base + offset);
    e.event_type = event_type;
    e.caller_string_id = caller;
    e.s_value = text;
    return system.get_controller().dispatch(e);
  }
  // The tasks posted since the last call.
  std::vector<std::shared_ptr<media_task>> take_posted() { return posted_since(looked); }
  // Runs the tasks posted since the last run on the library and reports each
  // done, as the task manager would, then the view's next update.
  void run_posted() {
    for (const auto& task : posted_since(ran)) {
      ASSERT_EQ(executor.execute(task), 0) << task->get_name();
      const auto done = std::make_shared<media_task_notification>(media_task_notification::code_done, task);
      view().on_task_notification(*done);
      view().playlist.on_notification(done);
    }
    view().update(true);
  }
  template <class T>
  std::shared_ptr<T> only_posted() {
    const auto posted = take_posted();
    if (posted.size() != 1) return nullptr;
    return std::dynamic_pointer_cast<T>(posted[0]);
  }
  // Types into the open in-place editor (its text selected) and confirms with Enter.
  void type_and_confirm(const std::string& text) {
    for (const char c : text) {
      const int key = std::toupper(static_cast<unsigned char>(c));
      ui().on_key(key, 1);
      ui().on_char(static_cast<unsigned char>(c));
      ui().on_key(key, 3);
    }
    ui().on_key(13, 1);
    ui().on_key(13, 3);
    ui().deliver_events();
  }

  std::vector<std::shared_ptr<media_task>> posted_since(std::set<std::string>& known) {
    std::vector<std::shared_ptr<media_task>> fresh;
    for (const auto& task : system.get_task_manager().get_pending_tasks())
      if (known.insert(task->get_id()).second) fresh.push_back(task);
    return fresh;
  }

  media_system system;
  media_library_task_executor executor;
  oglui::widget* window = nullptr;
  std::set<std::string> looked;
  std::set<std::string> ran;
};

TEST(make_unique_name, tries_the_base_then_numbered_names_from_two) {
  struct unique_case {
    std::set<std::string> taken;
    const char* base;
    const char* expected;
  };
  const unique_case cases[] = {
      {{}, "New Playlist", "New Playlist"},
      {{"New Playlist"}, "New Playlist", "New Playlist (2)"},
      {{"New Playlist", "New Playlist (2)"}, "New Playlist", "New Playlist (3)"},
      {{"New Playlist (2)"}, "New Playlist", "New Playlist"},
      {{"A", "A (2)", "A (3)"}, "A", "A (4)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(make_unique_name(c.base, [&](const std::string& n) { return c.taken.count(n) > 0; }), c.expected)
        << c.base << " with " << c.taken.size() << " taken";
}

// Both lists show the library's playlists, the user ones in their saved
// order, and the current playlist is the one row selected.
TEST_F(playlists_panel, the_lists_show_the_playlists_and_select_the_current_one) {
  EXPECT_EQ(labels(system_list()), (std::vector<std::string>{"All", "Audio"}));
  EXPECT_EQ(labels(user_list()), (std::vector<std::string>{"Show", "Gala"}));
  EXPECT_EQ(system_list().get_selected_index(), 0);
  EXPECT_EQ(user_list().get_selected_index(), -1) << "a system playlist is current";
  EXPECT_EQ(user_list().get_list_item(1)->get_string_id(), "Gala") << "rows carry their playlist's name";

  // Selecting a user row posts the select task; once it ran, the system
  // list has no selection.
  user_list().select_item(1);
  ASSERT_TRUE(dispatch(media_view_playlist::user_playlists_offset, 13, "", "Gala"));
  const auto select = only_posted<media_task_select_playlist>();
  ASSERT_TRUE(select);
  EXPECT_EQ(select->get_playlist_name(), "Gala");
  run_posted();
  EXPECT_EQ(system.get_media_library().get_current_playlist(), "Gala");
  EXPECT_EQ(system_list().get_selected_index(), -1);
  EXPECT_EQ(user_list().get_selected_index(), 1);
}

// "Create Playlist" posts the first free name; once done the name joins the
// end of the saved order and the list, and one removed elsewhere leaves both.
TEST_F(playlists_panel, create_playlist_posts_a_free_name_and_the_saved_order_follows) {
  media_library& library = system.get_media_library();
  library.set_user_playlist(media_playlist("New Playlist", {}));
  library.set_user_playlist(media_playlist("New Playlist (2)", {}));
  ASSERT_TRUE(dispatch(media_view_playlist::create_playlist_offset, 0));
  const auto create = only_posted<media_task_create_playlist>();
  ASSERT_TRUE(create);
  EXPECT_EQ(create->get_playlist_name(), "New Playlist (3)");
  EXPECT_TRUE(create->get_media_names().empty());
  run_posted();
  // The two made beside the panel join by name, then the created one.
  EXPECT_EQ(labels(user_list()),
            (std::vector<std::string>{"Show", "Gala", "New Playlist (3)", "New Playlist", "New Playlist (2)"}));

  library.remove_user_playlist("Gala");
  refresh();
  EXPECT_EQ(labels(user_list()), (std::vector<std::string>{"Show", "New Playlist (3)", "New Playlist", "New Playlist (2)"}));
  EXPECT_EQ(view().preferences.user_playlists_prefered_order, labels(user_list()));
}

// Renaming in place: the edited row names the old playlist, a name another
// playlist holds (a system one too) gets a number, and the unchanged text
// posts nothing.
TEST_F(playlists_panel, renaming_a_row_posts_a_free_name_and_the_same_text_nothing) {
  user_list().select_item(0);
  ASSERT_TRUE(dispatch(media_view_playlist::rename_playlist_offset, 0));
  ASSERT_NE(ui().get_popup(), nullptr) << "Rename playlist opens the row's editor";
  type_and_confirm("All");
  const auto rename = only_posted<media_task_rename_playlist>();
  ASSERT_TRUE(rename);
  EXPECT_EQ(rename->get_old_playlist_name(), "Show");
  EXPECT_EQ(rename->get_new_playlist_name(), "All (2)");
  run_posted();
  EXPECT_EQ(labels(user_list()), (std::vector<std::string>{"All (2)", "Gala"})) << "the saved order keeps its place";

  user_list().select_item(1);
  ASSERT_TRUE(dispatch(media_view_playlist::rename_playlist_offset, 0));
  ASSERT_NE(ui().get_popup(), nullptr);
  type_and_confirm("Gala");
  EXPECT_TRUE(take_posted().empty()) << "confirming the unchanged text";
}

// Delete (menu or the row's icon) and Duplicate name the row by its string
// id and ask nothing; the duplicate is named like a new playlist.
TEST_F(playlists_panel, delete_and_duplicate_post_for_the_row_without_a_question) {
  ASSERT_TRUE(dispatch(media_view_playlist::duplicate_playlist_offset, 0, "Show"));
  const auto duplicate = only_posted<media_task_duplicate_playlist>();
  ASSERT_TRUE(duplicate);
  EXPECT_EQ(duplicate->get_playlist_name(), "Show");
  run_posted();
  EXPECT_EQ(system.get_media_library().get_playlist_medias("Show (2)"), std::set<std::string>{"clip.mov"});
  EXPECT_EQ(labels(user_list()), (std::vector<std::string>{"Show", "Gala", "Show (2)"}));

  for (const int offset : {media_view_playlist::delete_playlist_offset, media_view_playlist::user_playlists_offset}) {
    ASSERT_TRUE(dispatch(offset, 0, user_list().get_list_item(0)->get_string_id()));
    const auto erase = only_posted<media_task_delete_playlist>();
    ASSERT_TRUE(erase) << offset;
    run_posted();
    EXPECT_EQ(ui().get_popup(), nullptr) << "no question";
  }
  EXPECT_EQ(labels(user_list()), (std::vector<std::string>{"Show (2)"}));
  EXPECT_EQ(view().preferences.user_playlists_prefered_order, (std::vector<std::string>{"Show (2)"}));
}

// A row dragged within the list: the event's integer value is the row, its
// a and c data the drop row and below-flag; the posted index list covers the
// rows up to the higher position.
TEST_F(playlists_panel, moving_a_row_posts_the_old_indices_in_their_new_order) {
  struct move_case {
    int from;
    int at;
    double below;
    std::vector<std::int32_t> expected;
  };
  const move_case cases[] = {
      {4, 1, 0.0, {0, 4, 1, 2, 3}},
      {1, 3, 1.0, {0, 2, 3, 1}},
      {2, 3, 0.0, {0, 1, 2}},
      {0, 0, 0.0, {}},
  };
  for (const auto& c : cases) {
    oglui::event e(0, base + media_view_playlist::user_playlists_offset);
    e.event_type = 14;
    e.i_value = c.from;
    e.a_data = c.at;
    e.c_data = c.below;
    ASSERT_TRUE(system.get_controller().dispatch(e));
    const auto reorder = only_posted<media_task_reorder_playlist>();
    ASSERT_TRUE(reorder) << c.from;
    EXPECT_EQ(reorder->get_indices(), c.expected) << c.from << " to " << c.at + c.below;
  }
}

// The saved order follows the finished tasks: a reorder moves its entries, a
// rename replaces the name in place; other kinds and unfinished tasks leave it.
TEST_F(playlists_panel, finished_reorders_and_renames_change_the_saved_order) {
  view().preferences.user_playlists_prefered_order = {"a", "b", "c", "d", "e"};
  const auto done = [&](std::shared_ptr<media_task> task, int code = media_task_notification::code_done) {
    view().on_task_notification(media_task_notification(code, std::move(task)));
    return view().preferences.user_playlists_prefered_order;
  };
  auto reorder = std::make_shared<media_task_reorder_playlist>();
  reorder->set_indices(make_reorder_indices(4, 1));
  EXPECT_EQ(done(reorder), (std::vector<std::string>{"a", "e", "b", "c", "d"}));
  reorder->set_indices({1, 9, -1});  // entries out of range stay
  EXPECT_EQ(done(reorder), (std::vector<std::string>{"e", "e", "b", "c", "d"}));
  EXPECT_EQ(done(std::make_shared<media_task_rename_playlist>("e", "z")),
            (std::vector<std::string>{"z", "z", "b", "c", "d"}));
  EXPECT_EQ(done(make_create_playlist_task("y", {}), media_task_notification::code_failed),
            (std::vector<std::string>{"z", "z", "b", "c", "d"}));
  EXPECT_EQ(done(make_select_playlist_task("b")), (std::vector<std::string>{"z", "z", "b", "c", "d"}));
}

// Media dropped on a user row: the drag's names joined by "|" go to the
// playlist under the drop point.
TEST_F(playlists_panel, media_dropped_on_a_row_are_added_to_its_playlist) {
  oglui::event e(0, base + media_view_playlist::user_playlists_offset);
  e.event_type = 10;
  e.caller_string_id = "intro.mov|tone.wav";
  e.s_data = "Gala";
  ASSERT_TRUE(system.get_controller().dispatch(e));
  const auto add = only_posted<media_task_add_medias_to_playlist>();
  ASSERT_TRUE(add);
  EXPECT_EQ(add->get_playlist_name(), "Gala");
  EXPECT_EQ(add->get_media_names(), (std::set<std::string>{"intro.mov", "tone.wav"}));
  run_posted();
  EXPECT_EQ(system.get_media_library().get_playlist_medias("Gala"), (std::set<std::string>{"intro.mov", "tone.wav"}));
}

// A hidden panel keeps its rows until it shows again.
TEST_F(playlists_panel, a_hidden_panel_is_refreshed_when_shown_again) {
  window->set_visible(false);
  system.get_media_library().set_user_playlist(media_playlist("Late", {}));
  refresh();
  EXPECT_EQ(labels(user_list()), (std::vector<std::string>{"Show", "Gala"}));
  window->set_visible(true);
  refresh();
  EXPECT_EQ(labels(user_list()), (std::vector<std::string>{"Show", "Gala", "Late"}));
}

}  // namespace
}  // namespace oxel::media
