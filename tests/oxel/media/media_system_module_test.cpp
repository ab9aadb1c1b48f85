/*
 * Asks the module for the media of a named playlist and checks which names come back, in which
 * order, and whether the playlist was found. The module combines two sources: the playlist gives
 * the names and their order, the library gives the media behind them. Sorting and searching then
 * work on what both know.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxel/media/media_system.h"
#include "oxel/media/media_system_module.h"
#include "oxel/playlist.h"

namespace oxel::media {
namespace {

// The duration is handed over in millionths of a second, so 12 seconds become 12000000.
media make_item(const std::string& name, const std::string& extension, double seconds) {
  media item = media::make_named(name);
  item.create_property(media_property_extension);
  item.get_property(media_property_extension)->set_value(extension);
  item.create_property(media_property_duration);
  item.get_property(media_property_duration)->set_value(timing::time(seconds * 1e6));
  return item;
}

// A library of four items and the user playlist "Evening", which lists three
// of them out of name order and one name the library does not know.
class media_system_module_test : public ::testing::Test {
 protected:
  void SetUp() override {
    media_library& library = system.get_media_library();
    library.add_media(make_item("stage wash", ".mov", 40.0));
    library.add_media(make_item("Intro Loop", ".mov", 12.0));
    library.add_media(make_item("ambient stage", ".wav", 90.0));
    library.add_media(make_item("unused", ".mov", 5.0));
    ::oxel::media_playlist* evening = playlists.add_playlist();
    evening->name = "Evening";
    for (const char* name : {"stage wash", "deleted clip", "Intro Loop", "ambient stage"})
      evening->items.push_back({name, true});
  }

  // The list starts with a stale entry, so the results also show that the call replaces what it
  // was given. The return value is kept in found for the test to check.
  std::vector<std::string> names(const std::string& playlist, const std::string& search) {
    std::vector<media> out{media::make_named("stale")};
    found = module.get_playlist_medias(playlist, out, search);
    std::vector<std::string> result;
    for (const media& item : out) result.push_back(item.get_name());
    return result;
  }

  media_system system;
  media_playlist_interface playlists;
  // Declared after the system and the playlists because it is built from both. Members are
  // constructed in this order and destroyed in reverse.
  media_system_module module{system, playlists};
  bool found = false;
};

using names_t = std::vector<std::string>;

TEST_F(media_system_module_test, a_playlist_lists_its_known_media_sorted_by_name_unless_changed) {
  EXPECT_EQ(module.get_sort_preference(), playlist_sort::by_name);
  EXPECT_EQ(names("Evening", ""), (names_t{"ambient stage", "Intro Loop", "stage wash"}));
  EXPECT_TRUE(found);

  struct row {
    playlist_sort sort;
    names_t expected;
  };
  // By duration the order is 12, 40 and 90 seconds. Without sorting the playlist's own order
  // stays, less the name unknown to the library.
  for (const row& r : {row{playlist_sort::by_duration, {"Intro Loop", "stage wash", "ambient stage"}},
                       row{playlist_sort::by_type, {"Intro Loop", "stage wash", "ambient stage"}} /* video, then audio */,
                       row{playlist_sort::none, {"stage wash", "Intro Loop", "ambient stage"}}}) {
    module.set_sort_preference(r.sort);
    EXPECT_EQ(names("Evening", ""), r.expected) << static_cast<int>(r.sort);
  }
}

TEST_F(media_system_module_test, the_search_keeps_items_holding_every_word) {
  EXPECT_EQ(names("Evening", "STAGE"), (names_t{"ambient stage", "stage wash"}));
  EXPECT_EQ(names("Evening", "wash stage"), (names_t{"stage wash"}));
  // Each word occurs in some item, but no item holds both. The playlist itself still counts as
  // found.
  EXPECT_EQ(names("Evening", "stage loop"), names_t{});
  EXPECT_TRUE(found);
}

TEST_F(media_system_module_test, an_unknown_playlist_gives_an_empty_list) {
  EXPECT_EQ(names("Morning", ""), names_t{});
  EXPECT_FALSE(found);
  // The built-in playlists are found by name too; "All" lists nothing yet.
  EXPECT_EQ(names("All", ""), names_t{});
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace oxel::media
