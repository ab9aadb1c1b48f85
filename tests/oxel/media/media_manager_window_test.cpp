// The media manager window's task lists, queues, finished and received tasks,
// thumbnails and view, and the deletion of a media item's files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_system_module.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_utils.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::media {
namespace {

namespace fs = std::filesystem;
using task_ptr = std::shared_ptr<media_task>;

constexpr std::int32_t media_folder_id = 95;

std::vector<std::string> ids_of(const std::vector<task_ptr>& tasks) {
  std::vector<std::string> ids;
  for (const task_ptr& task : tasks) ids.push_back(task->get_id());
  return ids;
}

task_ptr task_in_state(int state) {
  auto task = std::make_shared<media_task_select_medias>();
  task->set_state(state);
  return task;
}

class media_manager_window_test : public ::testing::Test {
 protected:
  media_system system;
  media_system_module& module = system.get_module();
};

TEST_F(media_manager_window_test, pruning_keeps_only_finished_tasks_that_still_have_a_record) {
  const task_ptr done_kept = task_in_state(3);
  const task_ptr done_forgotten = task_in_state(3);
  const task_ptr failed = task_in_state(5);
  system.set_task_record(done_kept->get_id(), 0);
  system.set_task_record(failed->get_id(), 0);
  for (const task_ptr& task : {done_kept, done_forgotten, failed}) module.add_task(media_system_module::ended_list, task);
  module.add_task(media_system_module::pending_list, task_in_state(0));
  module.clear_task_view_dirty();

  module.prune_tasks(true);
  EXPECT_EQ(ids_of(module.get_tasks(media_system_module::ended_list)), std::vector<std::string>{done_kept->get_id()});
  EXPECT_TRUE(module.is_task_view_dirty());
  module.forget_task_record(done_kept->get_id());
  module.prune_tasks(true);
  EXPECT_TRUE(module.get_tasks(media_system_module::ended_list).empty());

  module.add_task(media_system_module::ended_list, done_kept);
  system.set_task_record(done_kept->get_id(), 2);
  module.prune_tasks(false);
  EXPECT_TRUE(module.get_tasks(media_system_module::ended_list).empty());
  EXPECT_EQ(module.get_tasks(media_system_module::pending_list).size(), 1u);
  EXPECT_EQ(module.get_all_tasks().size(), 1u);
}

TEST_F(media_manager_window_test, pruning_by_ids_takes_only_the_selected_tasks) {
  const task_ptr selected_done = task_in_state(3);
  const task_ptr selected_failed = task_in_state(5);
  const task_ptr other = task_in_state(5);
  const task_ptr pending_selected = task_in_state(0);
  const task_ptr pending_other = task_in_state(0);
  system.set_task_record(selected_done->get_id(), 0);
  for (const task_ptr& task : {selected_done, selected_failed, other}) module.add_task(media_system_module::ended_list, task);
  for (const task_ptr& task : {pending_selected, pending_other}) module.add_task(media_system_module::pending_list, task);
  module.set_selected_task_ids({selected_done->get_id(), selected_failed->get_id(), pending_selected->get_id()});

  module.prune_tasks_by_ids(true);
  EXPECT_EQ(ids_of(module.get_tasks(media_system_module::ended_list)),
            (std::vector<std::string>{selected_done->get_id(), other->get_id()}));
  module.prune_tasks_by_ids(false);
  EXPECT_EQ(ids_of(module.get_tasks(media_system_module::ended_list)), std::vector<std::string>{other->get_id()});
  module.prune_pending_tasks_by_ids();
  EXPECT_EQ(ids_of(module.get_tasks(media_system_module::pending_list)),
            std::vector<std::string>{pending_other->get_id()});
}

TEST_F(media_manager_window_test, pausing_all_queues_posts_four_pause_tasks_in_category_order) {
  EXPECT_FALSE(module.are_queues_paused());
  module.pause_all_queues();
  const auto posted = module.get_posted_tasks();
  ASSERT_EQ(posted.size(), 4u);
  for (std::uint32_t i = 0; i < 4; ++i) {
    ASSERT_EQ(posted[i].task->get_type(), media_task_pause_task::type);
    EXPECT_EQ(static_cast<const media_task_pause_task&>(*posted[i].task).get_target_category(), i);
    EXPECT_FALSE(posted[i].forward);
  }
  EXPECT_TRUE(module.are_queues_paused());
}

TEST_F(media_manager_window_test, finished_tasks_act_by_kind_and_an_import_changes_nothing) {
  std::vector<std::string> calls;
  module.set_queue_functions([&calls](std::uint32_t c) { calls.push_back("pause " + std::to_string(c)); },
                             [&calls](std::uint32_t c) { calls.push_back("resume " + std::to_string(c)); });
  const task_ptr a = task_in_state(0), b = task_in_state(0), c = task_in_state(0);
  for (const task_ptr& task : {a, b, c}) module.add_task(media_system_module::pending_list, task);
  module.clear_task_view_dirty();

  module.on_task_finished(std::make_shared<media_task_import>("/in/a.mov", 1, 10, ""));
  EXPECT_EQ(ids_of(module.get_tasks(media_system_module::pending_list)),
            (std::vector<std::string>{a->get_id(), b->get_id(), c->get_id()}));
  EXPECT_TRUE(module.get_tasks(media_system_module::ended_list).empty());
  EXPECT_FALSE(module.is_task_view_dirty());
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(module.get_posted_tasks().empty());

  module.on_task_finished(std::make_shared<media_task_move_task_on_top>(c->get_id()));
  EXPECT_EQ(ids_of(module.get_tasks(media_system_module::pending_list)),
            (std::vector<std::string>{c->get_id(), a->get_id(), b->get_id()}));
  module.on_task_finished(std::make_shared<media_task_cancel_task>(a->get_id()));
  module.on_task_finished(std::make_shared<media_task_force_error_on_task>("unknown id"));
  EXPECT_EQ(ids_of(module.get_tasks(media_system_module::pending_list)),
            (std::vector<std::string>{c->get_id(), b->get_id()}));
  EXPECT_EQ(ids_of(module.get_tasks(media_system_module::ended_list)), std::vector<std::string>{a->get_id()});

  auto pause = std::make_shared<media_task_pause_task>();
  pause->set_target_category(2);
  auto resume = std::make_shared<media_task_resume_task>();
  resume->set_target_category(1);
  module.on_task_finished(pause);
  module.on_task_finished(resume);
  EXPECT_EQ(calls, (std::vector<std::string>{"pause 2", "resume 1"}));
}

TEST_F(media_manager_window_test, a_received_task_text_is_rebuilt_and_posted_without_undo_or_forwarding) {
  media_task_rename_playlist sent("Old", "New");
  module.on_task_text(*make_task_message(sent));
  module.on_task_text(*xml_stream::create("task"));  // no record
  const auto posted = module.take_posted_tasks();
  ASSERT_EQ(posted.size(), 1u);
  ASSERT_EQ(posted[0].task->get_type(), media_task_rename_playlist::type);
  EXPECT_EQ(posted[0].task->get_id(), sent.get_id());
  EXPECT_EQ(static_cast<const media_task_rename_playlist&>(*posted[0].task).get_new_playlist_name(), "New");
  EXPECT_FALSE(posted[0].task->is_undoable());
  EXPECT_FALSE(posted[0].forward);
}

TEST_F(media_manager_window_test, thumbnails_fall_back_to_the_kind_default_then_to_one_black_pixel) {
  media_library& library = system.get_media_library();
  library.add_media(media::make_named("still.png"));
  library.add_media(media::make_named("own.png"));
  const picture<3> own(2, 2, std::vector<std::uint8_t>(12, 9));
  library.set_thumbnail("own.png", own);

  const picture<3> none = module.get_thumbnail("unknown.mov");
  ASSERT_EQ(none.width(), 1);
  ASSERT_EQ(none.height(), 1);
  EXPECT_EQ(std::vector<std::uint8_t>(none.data(), none.data() + 3), (std::vector<std::uint8_t>{0, 0, 0}));
  EXPECT_EQ(module.get_thumbnail("still.png").width(), 1);

  const picture<3> missing(3, 1, std::vector<std::uint8_t>(9, 1));
  const picture<3> image(4, 1, std::vector<std::uint8_t>(12, 2));
  library.set_media_type_icon(-1, missing);
  library.set_media_type_icon(media_kind_image, image);
  EXPECT_EQ(module.get_thumbnail("unknown.mov").width(), 3);
  EXPECT_EQ(module.get_thumbnail("STILL.png").width(), 4);
  EXPECT_EQ(module.get_thumbnail("own.png").width(), 2);
}

TEST_F(media_manager_window_test, playlist_search_view_preferences_and_kind_names) {
  media_library& library = system.get_media_library();
  for (const char* name : {"b wash.mov", "a wash.mov", "intro.mov"}) library.add_media(media::make_named(name));
  library.set_user_playlist(media_playlist("Show", {"b wash.mov", "intro.mov", "a wash.mov", "gone.mov"}));
  auto names = [](const std::vector<media>& items) {
    std::vector<std::string> out;
    for (const media& item : items) out.push_back(item.get_name());
    return out;
  };
  EXPECT_EQ(names(module.get_library_playlist_medias("Show", "")),
            (std::vector<std::string>{"a wash.mov", "b wash.mov", "gone.mov", "intro.mov"}));
  EXPECT_EQ(names(module.get_library_playlist_medias("Show", "wash")),
            (std::vector<std::string>{"a wash.mov", "b wash.mov"}));

  media_view_preferences preferences;
  preferences.width = 1280;
  preferences.view_mode = 1;
  module.take_panel_refresh_flags();
  module.set_view_preferences(preferences);
  EXPECT_EQ(module.get_view_preferences().width, 1280);
  EXPECT_TRUE(system.get_view().is_thumbnail_shown());
  EXPECT_EQ(module.take_panel_refresh_flags(), (std::array<bool, 4>{true, true, true, true}));
  EXPECT_EQ(module.take_panel_refresh_flags(), (std::array<bool, 4>{false, false, false, false}));

  // The names agree with the labels the tasks give themselves.
  const task_ptr tasks[] = {std::make_shared<media_task_import>("/a.mov", 1, 1, ""),
                            std::make_shared<media_task_rename_playlist>("a", "b"),
                            std::make_shared<media_task_delete_medias>(),
                            std::make_shared<media_task_reorder_playlist>(),
                            std::make_shared<media_task_load_model>("m.obj"),
                            std::make_shared<media_task_pause_task>()};
  for (const task_ptr& task : tasks) EXPECT_EQ(media_system_module::get_task_kind_name(task->get_type()), task->get_name());
  EXPECT_EQ(media_system_module::get_task_kind_name(0), "Import Media");
  EXPECT_EQ(media_system_module::get_task_kind_name(15), "Remove Media from Playlist");
  EXPECT_EQ(media_system_module::get_task_kind_name(11), "");
}

// A media folder inside a parent that also holds a file outside it.
class delete_media_files_test : public ::testing::Test {
 protected:
  void SetUp() override {
    media_folder = parent.file("media");
    fs::create_directory(media_folder);
    singleton<system::folder_registry>::get_instance()->set_folder(media_folder_id, media_folder + "/");
    write(parent.file("outside.mov"));
  }
  void TearDown() override { singleton<system::folder_registry>::get_instance()->unregister_folder(media_folder_id); }

  static void write(const std::string& path, const std::string& text = "x") { std::ofstream(path) << text; }
  std::string in_media(const std::string& name) const { return media_folder + "/" + name; }
  static media item(const std::string& name, std::int32_t folder = media_folder_id) {
    media m = media::make_named(name);
    m.create_property(media_property_directory);
    m.set_property_value(media_property_directory, static_cast<std::uint32_t>(folder));
    return m;
  }

  test::temp_folder parent;
  std::string media_folder;
};

TEST_F(delete_media_files_test, a_clip_goes_with_its_counted_data_files_and_its_sound) {
  write(in_media("clip.vci"), "<vci_info>\n<vcd_count>\n3\n</vcd_count>\n</vci_info>\n");
  for (const char* name : {"clip0.vcd", "clip1.vcd", "clip2.vcd", "clip.aci", "clip.acd"}) write(in_media(name));
  // Not the clip's: beyond its count, another clip's, zero-padded, another stem.
  for (const char* name : {"clip3.vcd", "clip.vcd", "clip01.vcd", "clipper0.vcd", "other0.vcd", "clip.mov"})
    write(in_media(name));
  EXPECT_TRUE(delete_media_files(item("clip.vci")));
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(media_folder)) left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"clip3.vcd", "clip.vcd", "clip01.vcd", "clipper0.vcd", "other0.vcd",
                                         "clip.mov"}));
}

TEST_F(delete_media_files_test, a_huge_count_deletes_what_the_folder_holds_and_returns_at_once) {
  write(in_media("big.vci"), "<vcd_count>\n2000000000\n</vcd_count>\n");
  write(in_media("big0.vcd"));
  write(in_media("big7.vcd"));
  EXPECT_TRUE(delete_media_files(item("big.vci")));
  EXPECT_TRUE(fs::is_empty(media_folder));
}

TEST_F(delete_media_files_test, a_sequence_folder_goes_with_its_content_and_a_plain_file_by_itself) {
  fs::create_directories(in_media("shot.seq/sub"));
  write(in_media("shot.seq/shot001.png"));
  write(in_media("shot.seq/sub/deep.png"));
  write(in_media("keep.mov"));
  write(in_media("still.png"));
  EXPECT_TRUE(delete_media_files(item("shot.seq")));
  EXPECT_TRUE(delete_media_files(item("still.png")));
  EXPECT_FALSE(fs::exists(in_media("shot.seq")));
  EXPECT_FALSE(fs::exists(in_media("still.png")));
  EXPECT_TRUE(fs::exists(in_media("keep.mov")));
}

TEST_F(delete_media_files_test, names_leading_outside_the_media_folder_are_refused_with_a_log_line) {
  fs::create_symlink(parent.file("outside.mov"), in_media("link.mov"));
  fs::create_directory(parent.file("other.seq"));
  write(parent.file("other.seq/frame1.png"));
  const std::vector<media> refused = {item("../outside.mov"), item("../other.seq"), item("link.mov"),
                                      item("sub/../../outside.mov"), item("outside.mov", 4711), media()};
  for (const media& m : refused) {
    test::log_capture log;
    EXPECT_FALSE(delete_media_files(m)) << m.get_name();
    EXPECT_EQ(log.count(ERROR, "is not deleted"), 1) << m.get_name();
  }
  EXPECT_TRUE(fs::exists(parent.file("outside.mov")));
  EXPECT_TRUE(fs::exists(parent.file("other.seq/frame1.png")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(in_media("link.mov"))));

  // A library delete of such an item keeps it.
  media_library library;
  library.add_media(item("link.mov"));
  test::log_capture log;
  EXPECT_FALSE(library.delete_media("link.mov"));
  EXPECT_TRUE(library.has_media("link.mov"));
}

}  // namespace
}  // namespace oxel::media
