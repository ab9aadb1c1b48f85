// The media manager window: a task received from another server, the
// pictures of the lists, the task kinds' names and the deletion of a media
// item's files.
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

// Names the test's media folder in the registry. Items refer to the folder by this id.
constexpr std::int32_t media_folder_id = 95;

class media_manager_window_test : public ::testing::Test {
 protected:
  media_system system;
};

// A task received from another server runs here without being undone here or
// sent on; a message without a record changes nothing.
TEST_F(media_manager_window_test, a_received_task_is_posted_without_undo_or_forwarding) {
  media_task_rename_playlist sent("Old", "New");
  media_network_manager& network = system.get_network_manager();
  // The message goes through its text form, as it would between servers. The task's id and new
  // name have to survive that, as checked below.
  network.on_network_message(make_task_message(sent)->to_string(), "peer");
  // A task element with nothing in it adds no task, so one pending task is expected after two
  // messages.
  network.on_network_message(xml_stream::create("task")->to_string(), "peer");
  const auto posted = system.get_task_manager().get_pending_tasks();
  ASSERT_EQ(posted.size(), 1u);
  ASSERT_EQ(posted[0]->get_type(), media_task_rename_playlist::type);
  EXPECT_EQ(posted[0]->get_id(), sent.get_id());
  // The cast is valid because the type was asserted just before; a mismatch ends the test there.
  EXPECT_EQ(static_cast<const media_task_rename_playlist&>(*posted[0]).get_new_playlist_name(), "New");
  EXPECT_FALSE(posted[0]->is_undoable());
  // A result of 0 would mean that the text starts with "<task>". Sending the received task on
  // could pass it between servers without end.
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
  // A stamp of 0 stands for no picture at all, so a stamp that belongs to a picture has to differ
  // from 0.
  EXPECT_EQ(library.get_thumbnail_picture_stamp("still.png"), 0u);

  const picture<3> missing(3, 1, std::vector<std::uint8_t>(9, 1));
  const picture<3> image(4, 1, std::vector<std::uint8_t>(12, 2));
  // The three pictures have widths of 2, 3 and 4, so the width alone tells which one was returned.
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
  // Removing the item changes the name's picture from the image icon to the icon for unknown
  // names, although no picture was stored in between. The stamp has to follow, or a list that
  // compares stamps would keep showing the old icon.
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
  // The names are kept in two places, in the task classes and in the lookup by type. This
  // comparison fails when one is changed without the other.
  for (const task_ptr& task : kinds) EXPECT_EQ(media_view_tasks::get_task_kind_name(task->get_type()), task->get_name());
  EXPECT_EQ(media_view_tasks::get_task_kind_name(0), "Import Media");
  EXPECT_EQ(media_view_tasks::get_task_kind_name(15), "Remove Media from Playlist");
  // A type without a name gives an empty string.
  EXPECT_EQ(media_view_tasks::get_task_kind_name(11), "");
}

// A media folder inside a parent that also holds a file outside it.
class delete_media_files_test : public ::testing::Test {
 protected:
  void SetUp() override {
    media_folder = parent.file("media");
    fs::create_directory(media_folder);
    // The registered folder is the inner one. The parent and outside.mov lie beyond it, where a
    // deletion must not reach.
    singleton<system::folder_registry>::get_instance()->set_folder(media_folder_id, media_folder + "/");
    write(parent.file("outside.mov"));
  }
  // The registry outlives the fixture, so the id must not go on pointing at this test's temporary
  // folder.
  void TearDown() override { singleton<system::folder_registry>::get_instance()->unregister_folder(media_folder_id); }

  // The stream is a temporary that closes at the end of the statement, so the text is on disk when
  // the function returns.
  static void write(const std::string& path, const std::string& text = "x") { std::ofstream(path) << text; }
  std::string in_media(const std::string& name) const { return media_folder + "/" + name; }
  // Describes a file without creating one, and takes the name as it is, even one that leads out of
  // the folder.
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
  // A count of 3 covers the numbers 0 to 2, so clip3.vcd is not part of the clip.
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
  // Going through the numbers up to the count would try two billion names. The files present are 0
  // and 7, so stopping at the first gap would leave big7.vcd behind.
  write(in_media("big.vci"), "<vcd_count>\n2000000000\n</vcd_count>\n");
  write(in_media("big0.vcd"));
  write(in_media("big7.vcd"));
  EXPECT_TRUE(delete_media_files(item("big.vci")));
  EXPECT_TRUE(fs::is_empty(media_folder));
}

TEST_F(delete_media_files_test, a_sequence_folder_goes_with_its_content_and_a_plain_file_by_itself) {
  // The item shot.seq is a folder, and the nested sub folder shows that the deletion goes down
  // through its levels.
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
  // The link's name lies inside the media folder but its target outside, so looking at the name
  // alone is not enough to tell where it leads.
  fs::create_symlink(parent.file("outside.mov"), in_media("link.mov"));
  fs::create_directory(parent.file("other.seq"));
  write(parent.file("other.seq/frame1.png"));
  // Two names climb out directly, one is the link, and one goes down into a folder before climbing
  // out. The last two have no usable place: a folder id that the fixture does not register, and an
  // item without a name or folder.
  const std::vector<media> refused = {item("../outside.mov"), item("../other.seq"), item("link.mov"),
                                      item("sub/../../outside.mov"), item("outside.mov", 4711), media()};
  for (const media& m : refused) {
    // A new capture for each item ties the one expected error line to that item.
    test::log_capture log;
    EXPECT_FALSE(delete_media_files(m)) << m.get_name();
    EXPECT_EQ(log.count(ERROR, "is not deleted"), 1) << m.get_name();
  }
  EXPECT_TRUE(fs::exists(parent.file("outside.mov")));
  EXPECT_TRUE(fs::exists(parent.file("other.seq/frame1.png")));
  // symlink_status looks at the link itself, while a plain status call would follow it to
  // outside.mov. Neither the link nor its target may be gone.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(in_media("link.mov"))));

  // A library delete of such an item keeps it.
  media_library library;
  library.add_media(item("link.mov"));
  test::log_capture log;
  EXPECT_FALSE(library.delete_media("link.mov"));
  // The item stays because its file does; dropping it would leave a file that the library no
  // longer lists.
  EXPECT_TRUE(library.has_media("link.mov"));
}

}  // namespace
}  // namespace oxel::media
