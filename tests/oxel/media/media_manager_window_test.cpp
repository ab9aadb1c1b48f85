// The media manager window's tasks overview lists and queue pausing, a task
// received from another server, the pictures of the lists, and the deletion
// of a media item's files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_utils.h"
#include "oxel/media/media_view.h"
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
  media_view_tasks& tasks = system.get_view().tasks;
};

TEST_F(media_manager_window_test, pruning_keeps_only_finished_tasks_that_still_have_a_record) {
  const task_ptr done_kept = task_in_state(3);
  const task_ptr done_forgotten = task_in_state(3);
  const task_ptr failed = task_in_state(5);
  system.set_task_record(done_kept->get_id(), 0);
  system.set_task_record(failed->get_id(), 0);
  for (const task_ptr& task : {done_kept, done_forgotten, failed}) tasks.add_task(media_view_tasks::ended_list, task);
  tasks.add_task(media_view_tasks::pending_list, task_in_state(0));
  tasks.dirty = false;

  tasks.prune_tasks(true);
  EXPECT_EQ(ids_of(tasks.get_tasks(media_view_tasks::ended_list)), std::vector<std::string>{done_kept->get_id()});
  EXPECT_TRUE(tasks.dirty);
  tasks.forget_task_record(done_kept->get_id());
  tasks.prune_tasks(true);
  EXPECT_TRUE(tasks.get_tasks(media_view_tasks::ended_list).empty());

  tasks.add_task(media_view_tasks::ended_list, done_kept);
  system.set_task_record(done_kept->get_id(), 2);
  tasks.prune_tasks(false);
  EXPECT_TRUE(tasks.get_tasks(media_view_tasks::ended_list).empty());
  EXPECT_EQ(tasks.get_tasks(media_view_tasks::pending_list).size(), 1u);
  EXPECT_EQ(tasks.get_all_tasks().size(), 1u);
}

TEST_F(media_manager_window_test, pruning_by_ids_takes_only_the_selected_tasks) {
  const task_ptr selected_done = task_in_state(3);
  const task_ptr selected_failed = task_in_state(5);
  const task_ptr other = task_in_state(5);
  const task_ptr pending_selected = task_in_state(0);
  const task_ptr pending_other = task_in_state(0);
  system.set_task_record(selected_done->get_id(), 0);
  for (const task_ptr& task : {selected_done, selected_failed, other}) tasks.add_task(media_view_tasks::ended_list, task);
  for (const task_ptr& task : {pending_selected, pending_other}) tasks.add_task(media_view_tasks::pending_list, task);
  tasks.set_selected_task_ids({selected_done->get_id(), selected_failed->get_id(), pending_selected->get_id()});

  tasks.prune_tasks_by_ids(true);
  EXPECT_EQ(ids_of(tasks.get_tasks(media_view_tasks::ended_list)),
            (std::vector<std::string>{selected_done->get_id(), other->get_id()}));
  tasks.prune_tasks_by_ids(false);
  EXPECT_EQ(ids_of(tasks.get_tasks(media_view_tasks::ended_list)), std::vector<std::string>{other->get_id()});
  tasks.prune_pending_tasks_by_ids();
  EXPECT_EQ(ids_of(tasks.get_tasks(media_view_tasks::pending_list)), std::vector<std::string>{pending_other->get_id()});
}

// Pause All of the queues pauses the categories 0 to 3 in that order (not
// forwarded) and marks the queues paused; the "Task List" command forwards
// its pause tasks, another page pauses nothing; Resume All forwards four
// resume tasks and clears the paused flag.
TEST_F(media_manager_window_test, pausing_and_resuming_post_one_control_task_per_queue) {
  media_task_manager& manager = system.get_task_manager();
  std::vector<std::unique_ptr<media_task_executor>> none;
  manager.set_executors(std::move(none));
  media_network_manager& network = system.get_network_manager();
  const auto forwarded = [&network] {
    std::vector<std::pair<int, std::uint32_t>> kinds;
    for (const std::string& text : network.get_sent_messages()) {
      const xml_stream_ptr message = xml_stream::make_shared(text, true);
      int type = -1;
      if (!message || message->get_tag() != "task" || !message->find_child("type")->parse_current_value(type)) continue;
      const std::shared_ptr<media_task> task = create_media_task(type, *message);
      kinds.emplace_back(type, static_cast<const media_task_category_base&>(*task).get_target_category());
    }
    return kinds;
  };
  EXPECT_FALSE(tasks.are_queues_paused());
  tasks.pause_all_queues();
  EXPECT_TRUE(tasks.are_queues_paused());
  EXPECT_TRUE(forwarded().empty());
  tasks.pause_all_tasks("Media");
  EXPECT_TRUE(forwarded().empty());
  tasks.pause_all_tasks("Task List");
  tasks.resume_all_tasks();
  EXPECT_FALSE(tasks.are_queues_paused());
  EXPECT_EQ(forwarded(), (std::vector<std::pair<int, std::uint32_t>>{
                             {21, 0}, {21, 1}, {21, 2}, {21, 3}, {22, 0}, {22, 1}, {22, 2}, {22, 3}}));
  // Control tasks act at once: none waits in the queue.
  EXPECT_TRUE(manager.get_pending_tasks().empty());
}

// A task received from another server runs here without being undone here or
// sent on; a message without a record changes nothing.
TEST_F(media_manager_window_test, a_received_task_is_posted_without_undo_or_forwarding) {
  media_task_rename_playlist sent("Old", "New");
  media_network_manager& network = system.get_network_manager();
  network.on_network_message(make_task_message(sent)->to_string(), "peer");
  network.on_network_message(xml_stream::create("task")->to_string(), "peer");
  const auto posted = system.get_task_manager().get_pending_tasks();
  ASSERT_EQ(posted.size(), 1u);
  ASSERT_EQ(posted[0]->get_type(), media_task_rename_playlist::type);
  EXPECT_EQ(posted[0]->get_id(), sent.get_id());
  EXPECT_EQ(static_cast<const media_task_rename_playlist&>(*posted[0]).get_new_playlist_name(), "New");
  EXPECT_FALSE(posted[0]->is_undoable());
  for (const std::string& text : network.get_sent_messages()) EXPECT_NE(text.rfind("<task>", 0), 0u) << text;
}

// A name the library lacks shows the icon of kind -1; an item its own
// thumbnail, else the icon of its kind; nothing at all gives no picture.
TEST_F(media_manager_window_test, pictures_fall_back_to_the_kind_icon_and_change_their_stamp) {
  media_library& library = system.get_media_library();
  library.add_media(media::make_named("still.png"));
  library.add_media(media::make_named("own.png"));
  const picture<3> own(2, 2, std::vector<std::uint8_t>(12, 9));
  library.set_thumbnail("own.png", own);

  EXPECT_TRUE(library.get_thumbnail_picture("unknown.mov").empty());
  EXPECT_TRUE(library.get_thumbnail_picture("still.png").empty());
  EXPECT_EQ(library.get_thumbnail_picture_stamp("still.png"), 0u);

  const picture<3> missing(3, 1, std::vector<std::uint8_t>(9, 1));
  const picture<3> image(4, 1, std::vector<std::uint8_t>(12, 2));
  library.set_media_type_icon(-1, missing);
  library.set_media_type_icon(media_kind_image, image);
  EXPECT_EQ(library.get_thumbnail_picture("unknown.mov").width(), 3);
  EXPECT_EQ(library.get_thumbnail_picture("STILL.png").width(), 4);
  EXPECT_EQ(library.get_thumbnail_picture("own.png").width(), 2);

  // The stamp follows the picture: another thumbnail, the item gone.
  const std::uint64_t first = library.get_thumbnail_picture_stamp("own.png");
  EXPECT_NE(first, 0u);
  library.set_thumbnail("own.png", picture<3>(5, 1, std::vector<std::uint8_t>(15, 3)));
  EXPECT_NE(library.get_thumbnail_picture_stamp("own.png"), first);
  const std::uint64_t kind_icon = library.get_thumbnail_picture_stamp("still.png");
  library.remove_media("still.png");
  EXPECT_NE(library.get_thumbnail_picture_stamp("still.png"), kind_icon);
  EXPECT_EQ(library.get_thumbnail_picture("still.png").width(), 3);
}

TEST_F(media_manager_window_test, task_kind_names_agree_with_the_tasks_labels) {
  const task_ptr kinds[] = {std::make_shared<media_task_import>("/a.mov", 1, 1, ""),
                            std::make_shared<media_task_rename_playlist>("a", "b"),
                            std::make_shared<media_task_delete_medias>(),
                            std::make_shared<media_task_reorder_playlist>(),
                            std::make_shared<media_task_load_model>("m.obj"),
                            std::make_shared<media_task_pause_task>()};
  for (const task_ptr& task : kinds) EXPECT_EQ(media_view_tasks::get_task_kind_name(task->get_type()), task->get_name());
  EXPECT_EQ(media_view_tasks::get_task_kind_name(0), "Import Media");
  EXPECT_EQ(media_view_tasks::get_task_kind_name(15), "Remove Media from Playlist");
  EXPECT_EQ(media_view_tasks::get_task_kind_name(11), "");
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
