// Library updates (adding, thumbnails, playlists, deleting), which servers
// hold which media, and the undo actions of finished tasks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "oxel/log_level.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_undo_module.h"
#include "oxel/sg/model_library.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/undo_manager.h"
#include "oxel/xml_stream.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::media {
namespace {

// Stands for the temporary folder in the folder registry. Items carry this id in their directory
// property in place of a path.
constexpr std::int32_t library_folder_id = 93;

// The size may be 0, and that has a meaning below: a server whose item has size 0 does not count
// as holding the media.
media sized(const std::string& name, std::uint64_t size) {
  media item = media::make_named(name);
  item.create_property(media_property_size);
  item.set_property_value(media_property_size, size);
  return item;
}

TEST(media_library_updates, adding_replaces_by_lower_case_name_and_files_the_item_in_system_playlists) {
  media_library library;
  // The library applies this test to an item when it is added: 500 is filed under "Big", while 5
  // is not.
  library.set_system_playlist("Big", [](const media& m) {
    return m.get_property_value<std::uint64_t>(media_property_size) > 100;
  });
  library.add_media(sized("Clip.MOV", 500));
  // The name is listed in the spelling it was added with. Names given to add_to_playlist further
  // down are stored in lower case instead, so "X.mov" is looked up as "x.mov".
  EXPECT_TRUE(library.get_playlist_medias("Big").count("Clip.MOV"));
  // Replacing the item also has to take the old entry out of the playlist. Leaving "Clip.MOV"
  // there would list an item that no longer passes the size test.
  library.add_media(sized("clip.mov", 5));
  ASSERT_EQ(library.get_media_count(), 1u);
  const media stored = library.get_media("CLIP.mov");
  EXPECT_EQ(stored.get_name(), "clip.mov");
  EXPECT_EQ(stored.get_property_value<std::uint64_t>(media_property_size), 5u);
  EXPECT_TRUE(library.get_playlist_medias("Big").empty());  // rejected now
  // No name: nothing changes, not even the playlists.
  media nameless;
  // The item has a property but no name, and so nothing it could be stored under.
  nameless.create_property(media_property_size);
  library.add_media(nameless);
  EXPECT_EQ(library.get_media_count(), 1u);

  // Thumbnails come and go with the picture's area.
  picture<3> thumbnail(256, 256, std::vector<std::uint8_t>(256 * 256 * 3, 7));
  EXPECT_TRUE(library.add_media_with_thumbnail(sized("b.png", 1), thumbnail));
  EXPECT_EQ(library.get_thumbnail("B.PNG").width(), 256);
  // An empty picture removes the stored thumbnail rather than storing one without pixels.
  library.set_thumbnail("b.png", picture<3>());
  EXPECT_TRUE(library.get_thumbnail("b.png").empty());

  // A name held by a system and a user playlist goes to the system playlist only.
  library.set_user_playlist(media_playlist("Big"));
  library.set_user_playlist(media_playlist("Mine"));
  library.add_to_playlist("Big", "X.mov");
  library.add_to_playlist("Mine", "Y.mov");
  // An empty media name is dropped, which is why "Mine" ends up with y.mov alone. Adding to an
  // unknown playlist does not create it.
  library.add_to_playlist("Mine", "");
  library.add_to_playlist("Nobody", "z.mov");
  EXPECT_TRUE(library.get_playlist_medias("Big").count("x.mov"));
  EXPECT_TRUE(library.has_user_playlist("Mine"));
  EXPECT_FALSE(library.has_user_playlist("Nobody"));
  // get_playlist_medias gives the system playlist first; the user playlist of that name stays empty.
  media_library::contents written;
  // Writing the library and reading its contents back is how the user playlist "Big" becomes
  // visible, because the system playlist of that name hides it from get_playlist_medias.
  std::ostringstream out;
  library.write(out);
  std::istringstream in(out.str());
  ASSERT_TRUE(media_library::read_contents(in, written));
  EXPECT_TRUE(written.user_playlists["Big"].get_media_names().empty());
  EXPECT_EQ(written.user_playlists["Mine"].get_media_names(), std::set<std::string>{"y.mov"});
  // Locks are a set: locked twice, unlocked once, free.
  library.lock_media("b.png");
  library.lock_media("b.png");
  library.unlock_media("b.png");
  EXPECT_FALSE(library.is_media_locked("b.png"));
}

TEST(media_library_updates, deleting_removes_the_files_the_item_and_a_loaded_model) {
  test::temp_folder folder;
  // The registry is a singleton shared with other tests in the process, so the entry has to be
  // taken out again at the end.
  singleton<system::folder_registry>::get_instance()->set_folder(library_folder_id, folder.path() + "/");
  // This clip.vci contains just "x" and therefore states no number of data files. Both numbered
  // .vcd files are still expected to go with it.
  for (const char* name : {"clip.vci", "clip0.vcd", "clip1.vcd", "shape.obj"}) std::ofstream(folder.file(name)) << "x";
  media_library library;
  for (const char* name : {"clip.vci", "shape.obj"}) {
    media item = sized(name, 1);
    item.create_property(media_property_directory);
    item.set_property_value(media_property_directory, std::uint32_t{library_folder_id});
    library.add_media(item);
  }
  // One model bears the name of an item that is deleted below and the other does not, which shows
  // that the deletion picks the model by name.
  auto* models = singleton<sg::model_library>::get_instance();
  for (const char* name : {"shape.obj", "other.obj"}) {
    auto model = std::make_shared<sg::mesh_model>();
    models->name_model(*model, name);
    models->add_model(model);
  }
  EXPECT_TRUE(library.delete_media("clip.vci"));
  EXPECT_FALSE(std::filesystem::exists(folder.file("clip0.vcd")));
  EXPECT_FALSE(std::filesystem::exists(folder.file("clip1.vcd")));
  EXPECT_FALSE(library.has_media("clip.vci"));
  // Deleting the media drops the loaded model too. Otherwise the model library would go on
  // offering a shape whose file is gone.
  EXPECT_TRUE(library.delete_media("shape.obj"));
  EXPECT_EQ(models->find_model("shape.obj"), nullptr);
  EXPECT_NE(models->find_model("other.obj"), nullptr);
  // A file that cannot go keeps its item.
  test::log_capture log;
  EXPECT_FALSE(library.delete_media("unknown.mov"));
  EXPECT_EQ(log.count(ERROR, "Cannot delete media : unknown.mov"), 1);
  // A failed deletion must not leave the name locked, or later work on it would find it taken.
  EXPECT_FALSE(library.is_media_locked("unknown.mov"));
  // The model library outlives this test. The other model, shape.obj, already went with its media
  // item.
  models->remove_model("other.obj");
  singleton<system::folder_registry>::get_instance()->unregister_folder(library_folder_id);
}

TEST(media_library_updates, availability_follows_sizes_and_the_first_peer_adds_a_name_only_item) {
  media_system system;
  media_network_manager& network = system.get_network_manager();
  // The calls below drive the updates themselves, with the timer switched off before initialize
  // runs.
  network.set_timer_enabled(false);
  network.initialize();
  network.set_local_name("srv1");
  media_library& local = system.get_media_library();
  local.add_media(sized("a.mov", 10));
  network.update_local_availability("a.mov");
  EXPECT_EQ(network.get_media_holders("a.mov"), std::set<std::string>{"srv1"});
  // The item stays in the library, but with size 0 this server is taken off the list of holders.
  local.add_media(sized("a.mov", 0));
  network.update_local_availability("a.mov");
  EXPECT_TRUE(network.get_media_holders("a.mov").empty());

  media_library peer2;
  media_library peer3;
  peer2.add_media(sized("New.mov", 3));
  peer3.add_media(sized("new.mov", 3));
  network.update_peer_availability("srv2", peer2, "new.mov");
  ASSERT_TRUE(local.has_media("new.mov"));
  // The local item is a placeholder: the peer's size of 3 is not copied into it, so it does not
  // look as if the file were here.
  EXPECT_EQ(local.get_media("new.mov").get_properties().size(), 2u);  // Name and its Extension only
  // Removing the local item leaves the network manager's list of holders alone. srv2 is still on
  // it, so srv3 is not the first holder and brings no new item.
  local.remove_media("new.mov");
  network.update_peer_availability("srv3", peer3, "new.mov");
  EXPECT_FALSE(local.has_media("new.mov"));  // a server already holds it: no second item
  EXPECT_EQ(network.get_media_holders("new.mov"), (std::set<std::string>{"srv2", "srv3"}));
  // Size 0 withdraws a peer in the same way as the local server, and leaves the other peer's entry
  // in place.
  peer3.add_media(sized("new.mov", 0));
  network.update_peer_availability("srv3", peer3, "new.mov");
  EXPECT_EQ(network.get_media_holders("new.mov"), std::set<std::string>{"srv2"});

  xml_stream parent("sync");
  // An element is added to the parent even for a media the library lacks. It then carries the key
  // asked for, an empty name and size 0. For a known media the name has the stored spelling, here
  // New.mov for the key new.mov.
  make_sync_media_element(peer2, "new.mov", parent);
  make_sync_media_element(peer2, "absent.mov", parent);
  ASSERT_EQ(parent.get_children().size(), 2u);
  EXPECT_EQ(parent.get_children()[0]->get_string("name"), "New.mov");
  EXPECT_EQ(parent.get_children()[0]->get_string("size"), "3");
  EXPECT_EQ(parent.get_children()[1]->get_string("key"), "absent.mov");
  EXPECT_EQ(parent.get_children()[1]->get_string("name"), "");
  EXPECT_EQ(parent.get_children()[1]->get_string("size"), "0");
}

// Fills the property from its text form, so one table of strings can serve properties of different
// value types.
media with_kind(const std::string& name, std::int32_t kind, const std::string& text) {
  media item = media::make_named(name);
  item.create_property(kind);
  item.get_property(kind)->from_string(text);
  return item;
}

// The duration is given in microseconds and may have a fraction, which the comparison tests below
// depend on.
media with_duration(const std::string& name, double usec) {
  media item = media::make_named(name);
  item.create_property(media_property_duration);
  item.set_property_value(media_property_duration, timing::time(usec));
  return item;
}

TEST(media_ordering, properties_order_by_value_and_items_without_the_property_come_last) {
  // When equal is set, smaller and larger are just two values that must not order either way.
  struct order_case {
    const char* name;
    std::int32_t kind;
    const char* smaller;
    const char* larger;
    bool equal;
  };
  // 'Z' is byte 90 and 'a' is 97, so "Zebra" comes first. In the date text the third number is the
  // day of week, and 1 against 4 makes no difference. A width of 640 is below 1280 although the
  // height of 2000 is above 720. Sizes compare as numbers: as text, "10" would come before "9".
  const order_case cases[] = {
      {"bytes: Z before a", media_property_name, "Zebra", "apple", false},
      {"day of week ignored", media_property_creation_date, "2024 5 1 3 10 0 0 0", "2024 5 4 3 10 0 0 0", true},
      {"width first", media_property_resolution, "640 2000", "1280 720", false},
      {"sizes", media_property_size, "9", "10", false},
  };
  for (const order_case& c : cases) {
    SCOPED_TRACE(c.name);
    const media a = with_kind("a", c.kind, c.smaller);
    const media b = with_kind("b", c.kind, c.larger);
    // Comparing in both directions also catches an order that puts each of two equal values before
    // the other, which sorting cannot cope with.
    EXPECT_EQ(a.less(b, c.kind), !c.equal);
    EXPECT_FALSE(b.less(a, c.kind));
  }
  // Durations compare whole microseconds.
  EXPECT_FALSE(with_duration("a", 1.2).less(with_duration("b", 1.7), media_property_duration));
  // The fraction is cut off, not rounded: 1.2 and 1.7 both count as 1 and tie, while 1.7 against
  // 2.2 is 1 against 2. Rounding would have made 1.7 a 2 and ordered the first pair.
  EXPECT_FALSE(with_duration("b", 1.7).less(with_duration("a", 1.2), media_property_duration));
  EXPECT_TRUE(with_duration("a", 1.7).less(with_duration("b", 2.2), media_property_duration));
  // Different value types: the assertion is logged and neither orders first.
  {
    test::expect_assertions expected;
    // The count runs on through the process, so the test compares it with its value from before.
    // Two comparisons of unlike types add 2.
    const std::uint64_t before = reported_assertion_count();
    const media named = with_kind("n", media_property_name, "x");
    media sized_item = sized("s", 4);
    EXPECT_FALSE(named.get_property(media_property_name)->less_than(*sized_item.get_property(media_property_size)));
    EXPECT_FALSE(sized_item.get_property(media_property_size)->less_than(*named.get_property(media_property_name)));
    EXPECT_EQ(reported_assertion_count() - before, 2u);
  }

  // Items with and without a duration alternate, so a sort that left them in place would fail.
  std::vector<media> items = {media::make_named("none1"), with_duration("long", 9),
                              media::make_named("none2"), with_duration("short", 3)};
  for (const bool ascending : {true, false}) {
    SCOPED_TRACE(ascending);
    // The second round sorts the result of the first. Descending order is not the ascending one
    // reversed, since items without a duration stay at the end both times.
    sort_medias(items, media_property_duration, ascending);
    EXPECT_EQ(items[0].get_name(), ascending ? "short" : "long");
    EXPECT_EQ(items[1].get_name(), ascending ? "long" : "short");
    EXPECT_FALSE(items[2].has_property(media_property_duration));
    EXPECT_FALSE(items[3].has_property(media_property_duration));
  }
}

TEST(media_ordering, library_task_and_extension_accessors) {
  media_library library;
  EXPECT_TRUE(library.get_media("nothing").get_properties().empty());
  // The extension that the test sees includes its dot.
  library.set_system_playlist("Video", [](const media& m) { return m.get_extension() == ".mov"; });
  library.set_user_playlist(media_playlist("Mine", {"kept.mov"}));
  library.add_media(media::make_named("a.mov"));
  library.select_playlist("Mine");
  EXPECT_EQ(library.get_current_playlist(), "Mine");
  EXPECT_EQ(library.get_playlist_medias("Mine"), std::set<std::string>{"kept.mov"});
  library.select_playlist("Video");
  EXPECT_EQ(library.get_playlist_medias("Video"), std::set<std::string>{"a.mov"});
  library.select_medias({"a.mov"});
  EXPECT_EQ(library.get_selected_medias(), std::set<std::string>{"a.mov"});
  library.set_media_type_icon(2, picture<3>(1, 1, {1, 2, 3}));
  // A second icon for the same kind replaces the first, which the width of 2 shows.
  library.set_media_type_icon(2, picture<3>(2, 1, {1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(library.get_media_type_icon(2).width(), 2);
  EXPECT_TRUE(library.has_system_playlist("Video"));
  EXPECT_FALSE(library.has_system_playlist("Mine"));

  // The function takes a whole file name and ignores the letter case of its extension. A name
  // without an extension is not convertible.
  for (const char* name : {"a.mov", "b.seq", "c.PNG"}) EXPECT_TRUE(is_convertible_extension(name)) << name;
  for (const char* name : {"a.vci", "m.obj", "noext"}) EXPECT_FALSE(is_convertible_extension(name)) << name;

  // Imports of 3D models ignore the system exclusions, other imports do not.
  media_task_import model("/in/shape.obj", 0, 1, "");
  media_task_import movie("/in/clip.mov", 0, 1, "");
  // Both tasks get the same exclusion, so the different answers below come from the kind of file
  // being imported.
  for (media_task_import* t : {&model, &movie}) t->set_system_excluded_ip_addresses({"srv2"});
  EXPECT_FALSE(model.is_excluded("srv2"));
  EXPECT_TRUE(movie.is_excluded("srv2"));
  EXPECT_FALSE(movie.is_remote());
  // Whether a task is remote is read from its id, so changing the id is enough to turn a local
  // task into a remote one.
  movie.set_id("elsewhere-host-99");
  EXPECT_TRUE(movie.is_remote());
}

TEST(media_undo, a_finished_task_with_an_inverse_becomes_an_action_that_posts_the_inverse) {
  media_system system;
  system.start(false);
  media_undo_module& undo = *system.get_undo_module();
  auto task = std::make_shared<media_task_rename_playlist>("old", "new");
  EXPECT_EQ(make_task_undo_action(undo, task.get()), nullptr);  // no inverse
  // The inverse has the two names swapped. It becomes the action's undo data, and the finished
  // task itself becomes the redo data.
  task->set_inverse_task(std::make_shared<media_task_rename_playlist>("new", "old"));
  std::unique_ptr<undo_action> action = make_task_undo_action(undo, task.get());
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->get_name(), "Rename Playlist");
  EXPECT_EQ(action->get_undo_data()->get_tag(), "root");
  EXPECT_EQ(action->get_undo_data()->get_children()[0]->get_tag(), "type");
  // The number tells which kind of task to build when the data is read back, and it matches the
  // type of the task posted below.
  EXPECT_EQ(action->get_undo_data()->get_children()[0]->get_value_text(), "9");
  EXPECT_EQ(action->get_undo_data()->get_children()[1]->get_tag(), "media_task");
  EXPECT_EQ(action->get_undo_data()->get_string("new_playlist_name_"), "old");
  EXPECT_EQ(action->get_redo_data()->get_string("new_playlist_name_"), "new");

  // Applying the action does not rename anything by itself: it queues the inverse as a new task.
  undo.apply_action(*action);
  const auto posted = system.get_task_manager().get_pending_tasks();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0]->get_type(), 9);
  EXPECT_FALSE(posted[0]->is_undoable());
  // The posted task gets an inverse here so that a missing one cannot be the reason for the null
  // result. Being not undoable is the reason, and it keeps an undo from recording another undo.
  posted[0]->set_inverse_task(task);
  EXPECT_EQ(make_task_undo_action(undo, posted[0].get()), nullptr);  // replays record nothing
  undo.set_undo_enabled(false);
  // The same task gave an action above, so the switch alone makes the difference.
  EXPECT_EQ(make_task_undo_action(undo, task.get()), nullptr);
  // Undo is on again before the last check, so the null result there comes from the null task.
  undo.set_undo_enabled(true);
  EXPECT_EQ(make_task_undo_action(undo, nullptr), nullptr);
}

}  // namespace
}  // namespace oxel::media
