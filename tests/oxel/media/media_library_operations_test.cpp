// The media library's queries and changes for the tasks and the media
// manager window, the item's file facts and the tasks' text helpers.
#include <gtest/gtest.h>

#include <filesystem>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "oxel/media/media_32_bits_task_manager.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_utils.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "tests/support/temp_folder.h"

namespace oxel::media {
namespace {

// Keeps the order and any duplicates, so comparing the result with a vector also checks the order
// of the items.
std::vector<std::string> names_of(const std::vector<media>& items) {
  std::vector<std::string> names;
  for (const media& item : items) names.push_back(item.get_name());
  return names;
}

bool is_mov(const media& item) { return item.get_extension() == ".mov"; }

// A picture with three bytes per pixel, all set to 7; 2 by 2 pixels take 12 bytes.
picture<3> pixels(int width, int height) {
  return picture<3>(width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 3), 7));
}

TEST(media_library_operations, removing_a_media_takes_its_item_thumbnail_and_playlist_entries_case_ignored) {
  media_library library;
  // The playlist exists before the items do, so each add_media below has to run its filter and
  // enter the matching names.
  library.set_system_playlist("Videos", is_mov);
  library.add_media(media::make_named("clip.mov"));
  library.add_media(media::make_named("other.mov"));
  library.set_thumbnail("clip.mov", pixels(2, 2));
  // Adds the clip under another spelling. The removal uses a third one, and afterwards no spelling
  // of it may remain in the playlist.
  library.add_to_playlist("Videos", "CLIP.mov");
  library.remove_media("Clip.MOV");
  EXPECT_FALSE(library.has_media("clip.mov"));
  EXPECT_FALSE(library.has_thumbnail("clip.mov"));
  EXPECT_EQ(library.get_playlist_medias("Videos"), std::set<std::string>{"other.mov"});
  EXPECT_EQ(library.get_playlist_size("Videos"), 1);
  // An unknown playlist counts as empty rather than as an error.
  EXPECT_EQ(library.get_playlist_size("nothing"), 0);
}

TEST(media_library_operations, a_playlist_lists_its_items_and_missing_names_by_name_only) {
  media_library library;
  media stored = media::make_named("b.mov");
  stored.create_property(media_property_size);
  stored.set_property_value(media_property_size, std::uint64_t{42});
  library.add_media(stored);
  // "gone.png" is listed in the playlist but was never added to the library.
  library.set_user_playlist(media_playlist("Show", {"b.mov", "gone.png"}));
  const std::vector<media> items = library.get_playlist_media_items("Show");
  ASSERT_EQ(names_of(items), (std::vector<std::string>{"b.mov", "gone.png"}));
  EXPECT_EQ(items[0].get_property_value<std::uint64_t>(media_property_size), 42u);
  // The missing media carries its Name and nothing else.
  EXPECT_EQ(items[1].get_properties().size(), 1u);
  EXPECT_TRUE(library.get_playlist_media_items("nothing").empty());
  // An entry can be removed even though the library has no such media, and again the case of the
  // name is ignored.
  library.remove_from_playlist("Show", "GONE.png");
  EXPECT_EQ(library.get_playlist_size("Show"), 1);
}

TEST(media_library_operations, converted_versions_are_the_own_clip_formats_of_the_same_base_name) {
  struct row {
    std::vector<const char*> items;
    const char* asked;
    const char* converted;  // find_converted_media's answer
    bool has_converted;
  };
  const row rows[] = {
      {{"clip.mov", "clip.vci"}, "clip.mov", "clip.vci", true},
      {{"clip.mov", "Clip.VCI"}, "CLIP.mov", "Clip.VCI", true},
      {{"clip.mov", "clip.vc4"}, "clip.mov", "", true},
      {{"clip.mov", "clip.mp4"}, "clip.mov", "", false},
      {{"clip.mov"}, "clip.mov", "", false},
      {{"clip.mov", "clipper.vci"}, "clip.mov", "", false},
  };
  for (const row& r : rows) {
    media_library library;
    for (const char* name : r.items) library.add_media(media::make_named(name));
    // The two queries differ on purpose-built rows: for "clip.vc4" has_converted_version says yes,
    // while find_converted_media answers an item with an empty name. A match returns the stored
    // spelling, "Clip.VCI", and the whole base name must agree, so "clipper.vci" is no version of
    // "clip.mov".
    EXPECT_EQ(library.find_converted_media(r.asked).get_name(), r.converted) << r.items.back();
    EXPECT_EQ(library.has_converted_version(r.asked), r.has_converted) << r.items.back();
    // The overload taking an item must agree with the one taking a name, even for an item that did
    // not come from the library.
    EXPECT_EQ(library.has_converted_version(media::make_named(r.asked)), r.has_converted) << r.items.back();
  }
}

TEST(media_library_operations, renaming_a_user_playlist_moves_or_overwrites_and_its_own_name_changes_nothing) {
  media_library library;
  library.set_user_playlist(media_playlist("A", {"a.mov"}));
  library.set_user_playlist(media_playlist("B", {"b.mov"}));
  // Source and target are the same playlist here; storing it under the new name and then erasing
  // the old one would lose it.
  library.rename_user_playlist("A", "A");
  ASSERT_TRUE(library.has_user_playlist("A"));
  EXPECT_EQ(library.get_playlist_medias("A"), std::set<std::string>{"a.mov"});
  // The target's entries are replaced, not merged: B ends up with "a.mov" alone and its former
  // "b.mov" is gone.
  library.rename_user_playlist("A", "B");
  EXPECT_FALSE(library.has_user_playlist("A"));
  EXPECT_EQ(library.get_playlist_medias("B"), std::set<std::string>{"a.mov"});
  // Renaming a playlist that does not exist must not create an empty one under the new name.
  library.rename_user_playlist("missing", "C");
  EXPECT_FALSE(library.has_user_playlist("C"));
}

TEST(media_library_operations, thumbnails_net_state_clear_and_system_playlist_rebuilds) {
  media_library library;
  library.add_media(media::make_named("a.mov"));
  library.set_thumbnail("A.mov", pixels(2, 1));
  EXPECT_TRUE(library.has_thumbnail("a.mov"));
  // Setting an empty picture is how a thumbnail is removed.
  library.set_thumbnail("a.mov", picture<3>());
  EXPECT_FALSE(library.has_thumbnail("a.mov"));

  // The item has no Net property yet, so this call has to create it as well as set it;
  // set_property_value alone would store nothing.
  library.set_media_net_state("A.MOV", 1);
  EXPECT_TRUE(library.get_media("a.mov").get_property_value<bool>(media_property_net));
  // An unknown name is ignored and must not add an item to the library.
  library.set_media_net_state("unknown.mov", 1);
  EXPECT_FALSE(library.has_media("unknown.mov"));

  // A filter that changes its mind shows only after a rebuild or an update.
  bool take = false;
  // The filter holds a reference to take, so the assignments below change its answer without the
  // library being told. The playlist keeps the names found earlier until the filter is run again.
  library.set_system_playlist("Chosen", [&take](const media&) { return take; });
  take = true;
  EXPECT_EQ(library.get_playlist_size("Chosen"), 0);
  // Asks the filters again about this one item, which now enters the playlist;
  // rebuild_system_playlist further down does so for one playlist and drops the item.
  library.update_system_playlists(library.get_media("a.mov"));
  EXPECT_EQ(library.get_playlist_size("Chosen"), 1);
  take = false;
  library.rebuild_system_playlist("Chosen");
  EXPECT_EQ(library.get_playlist_size("Chosen"), 0);
  library.rebuild_system_playlist("unknown");

  library.set_user_playlist(media_playlist("Mine", {"a.mov"}));
  library.set_thumbnail("a.mov", pixels(1, 1));
  // Clearing removes the items and their thumbnails and empties the user playlist, but the
  // playlist itself stays, now with size 0.
  library.clear();
  EXPECT_EQ(library.get_media_count(), 0u);
  EXPECT_FALSE(library.has_thumbnail("a.mov"));
  EXPECT_TRUE(library.has_user_playlist("Mine"));
  EXPECT_EQ(library.get_playlist_size("Mine"), 0);
}

TEST(media_library_operations, file_properties_come_from_the_registered_folder_and_a_missing_file_answers_false) {
  constexpr std::int32_t folder_id = 93;
  test::temp_folder folder;
  { std::ofstream(folder.file("clip.mov")) << "12345"; }
  singleton<system::folder_registry>::get_instance()->set_folder(folder_id, folder.path() + "/");
  media item;
  // On failure the item must stay untouched, which the next check confirms by finding it empty.
  EXPECT_FALSE(fill_file_properties(item, "missing.mov", folder_id));
  EXPECT_TRUE(item.empty());
  ASSERT_TRUE(fill_file_properties(item, "clip.mov", folder_id));
  EXPECT_EQ(item.get_name(), "clip.mov");
  EXPECT_EQ(item.get_extension(), ".mov");
  EXPECT_EQ(item.get_property_value<std::uint64_t>(media_property_size), 5u);
  // The folder key is a signed number but is stored as an unsigned 32-bit property, so it has to
  // be read back with that type.
  EXPECT_EQ(item.get_property_value<std::uint32_t>(media_property_directory), std::uint32_t{folder_id});
  EXPECT_TRUE(item.has_property(media_property_modification_date));
  singleton<system::folder_registry>::get_instance()->unregister_folder(folder_id);
}

// A clip of the program's own format is listed by its small info file; its
// size is that of its numbered data files and its sound, counted up to the
// info file's own count.
TEST(media_library_operations, an_own_format_clip_weighs_its_data_and_sound) {
  constexpr std::int32_t folder_id = 94;
  test::temp_folder folder;
  { std::ofstream(folder.file("show.vci")) << "<vci_info>\n<vcd_count> 2 </vcd_count>\n</vci_info>\n"; }
  { std::ofstream(folder.file("show0.vcd")) << std::string(1000, 'x'); }
  { std::ofstream(folder.file("show1.vcd")) << std::string(300, 'x'); }
  { std::ofstream(folder.file("show2.vcd")) << std::string(5000, 'x'); }  // beyond the count: not the clip's
  { std::ofstream(folder.file("show.acd")) << std::string(40, 'x'); }
  { std::ofstream(folder.file("other0.vcd")) << std::string(7000, 'x'); }
  singleton<system::folder_registry>::get_instance()->set_folder(folder_id, folder.path() + "/");
  // The info file's own bytes count towards the size. They are measured on disk, since a text
  // stream may write line ends differently from one platform to another.
  const std::uintmax_t info = std::filesystem::file_size(folder.file("show.vci"));
  media item;
  ASSERT_TRUE(fill_file_properties(item, "show.vci", folder_id));
  // A count of 2 covers data files 0 and 1, so the clip weighs the info file plus 1,340 bytes. The
  // 5,000 of "show2.vcd" lie beyond the count, and the 7,000 of "other0.vcd" belong to another
  // base name.
  EXPECT_EQ(item.get_property_value<std::uint64_t>(media_property_size), info + 1000 + 300 + 40);
  // The order is part of the check: the info file, then the data files by number, then the sound.
  EXPECT_EQ(own_clip_files(folder.path(), "show.vci"),
            (std::vector<std::string>{folder.file("show.vci"), folder.file("show0.vcd"), folder.file("show1.vcd"),
                                      folder.file("show.acd")}));
  singleton<system::folder_registry>::get_instance()->unregister_folder(folder_id);
}

TEST(media_library_operations, item_setters_random_names_and_separators) {
  media item;
  // The item starts out empty, so these setters create the properties they need, unlike
  // set_property_value; the second set_name replaces the first value.
  item.set_name("x.mov");
  item.set_extension(".mov");
  item.set_name("y.mov");
  EXPECT_EQ(item.get_name(), "y.mov");
  EXPECT_EQ(item.get_extension(), ".mov");

  const std::string name = make_random_name(8);
  ASSERT_EQ(name.size(), 8u);
  // The cast matters because isalnum is undefined for negative values other than EOF, which a
  // plain char can hold.
  for (const char c : name) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
  // Two random names could match in principle, but at 32 characters that is too unlikely to
  // disturb the test.
  EXPECT_NE(make_random_name(32), make_random_name(32));

  EXPECT_EQ(find_last_separator(""), -1);
  EXPECT_EQ(find_last_separator("name"), -1);
  // Both kinds of slash count and the later one wins. The escaped text is the five characters
  // a/b\c, whose backslash sits at index 3.
  EXPECT_EQ(find_last_separator("a/b\\c"), 3);
  EXPECT_EQ(find_last_separator("a\\b/c"), 3);
}

}  // namespace
}  // namespace oxel::media
