/*
 * Checks how the media view saves and restores its state and how the detail panel keeps its
 * columns. A view is written to text, read into a fresh view and written again, and the two texts
 * must match. Hand-written detail records then show when reading merges into what the panel holds
 * and when it replaces it. The last test changes columns through a library, which decides whether
 * a playlist has its own column set or uses the shared one.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "oxel/media/media_library.h"
#include "oxel/media/media_view.h"

namespace oxel::media {
namespace {

std::string written(const media_view& view) {
  std::ostringstream out;
  view.write(out);
  return out.str();
}

TEST(media_view, defaults_and_a_changed_view_round_trip_byte_for_byte) {
  media_view view;
  EXPECT_TRUE(view.detail.is_visible());
  EXPECT_TRUE(view.thumbnail.is_visible()) << "nothing applied yet";

  view.preferences.view_mode = 1;
  view.preferences.task_view_visible = false;
  // Values stand on lines of their own in the text, so a name with a line break and an empty name
  // are the hard cases.
  view.preferences.user_playlists_prefered_order = {"Two\nLines", ""};
  view.detail.system_visible["All Playback Media"] = {0, 14};
  const std::string first = written(view);
  media_view read;
  std::istringstream in(first);
  ASSERT_TRUE(read.read(in));
  EXPECT_EQ(written(read), first);
  // Equal text alone would not show a name split in two on reading, so the list itself is compared
  // as well.
  EXPECT_EQ(read.preferences.user_playlists_prefered_order, view.preferences.user_playlists_prefered_order);
  // Reading applies the visibility rules.
  EXPECT_FALSE(read.detail.is_visible());
  // View mode 1 shows the thumbnails in place of the detail list; tasks follow their own flag, set
  // to false above.
  EXPECT_TRUE(read.thumbnail.is_visible());
  EXPECT_FALSE(read.tasks.is_visible());
  EXPECT_TRUE(read.preview.is_visible());

  // An absent record leaves the stream where it was.
  std::istringstream other("<media_system>\n");
  EXPECT_FALSE(read.read(other));
  // tellg gives -1 on a failed stream, so 0 also shows that the refused read left no failure
  // behind.
  EXPECT_EQ(other.tellg(), 0);
}

TEST(media_view, detail_record_marker_and_column_widths) {
  media_view view;
  media_view_detail& detail = view.detail;
  detail.system_visible["Video"] = {0, 8};
  // No clear marker: the entry made before stays; two width pairs set two columns.
  std::istringstream kept(
      "<media_view_detail>\n<sys_playlist_visible_properties>\n<name>\nAudio\n</name>\n<property>\n12\n</property>\n"
      "\n</sys_playlist_visible_properties>\n<column_width>\n<name>\n0\n</name>\n<width>\n111\n</width>\n"
      "<name>\n8\n</name>\n<width>\n222\n</width>\n\n</column_width>\n\n</media_view_detail>\n");
  ASSERT_TRUE(detail.read(kept));
  EXPECT_EQ(detail.system_visible.size(), 2u);
  EXPECT_EQ(detail.system_visible.at("Audio"), (std::set<std::int32_t>{12}));
  EXPECT_EQ(detail.column_widths, (std::map<std::int32_t, std::uint32_t>{{0, 111u}, {8, 222u}}));

  // The marker clears the map; a record without widths leaves none.
  std::istringstream cleared(
      "<media_view_detail>\n<sys_playlist_clear_visible_properties>\n\n</sys_playlist_clear_visible_properties>\n"
      "\n</media_view_detail>\n");
  // The same panel is read into again, so both maps hold two entries beforehand and empty ones
  // prove the reset.
  ASSERT_TRUE(detail.read(cleared));
  EXPECT_TRUE(detail.system_visible.empty());
  EXPECT_TRUE(detail.column_widths.empty());
}

TEST(media_view, column_visibility_per_system_playlist_and_shared_by_user_playlists) {
  media_library library;
  library.set_system_playlist("Video", [](const media&) { return true; });
  library.set_user_playlist(media_playlist("Morning"));
  library.set_user_playlist(media_playlist("Evening"));
  media_view view;
  media_view_detail& detail = view.detail;

  detail.set_property_visible(library, "Video", media_property_duration, false);
  // Duration is column 8: hiding it leaves 0, 2, 3 and 14, and showing it puts 8 back.
  EXPECT_EQ(detail.system_visible.at("Video"), (std::set<std::int32_t>{0, 2, 3, 14}));
  detail.set_property_visible(library, "Video", media_property_duration, true);
  EXPECT_EQ(detail.system_visible.at("Video"), (std::set<std::int32_t>{0, 2, 3, 8, 14}));

  detail.set_property_visible(library, "Morning", media_property_polygons, true);
  EXPECT_EQ(detail.user_visible.count(media_property_polygons), 1u);
  // Shown through one user playlist and hidden through another, which works only with a single
  // shared set.
  detail.set_property_visible(library, "Evening", media_property_polygons, false);
  EXPECT_EQ(detail.user_visible.count(media_property_polygons), 0u);

  const std::set<std::int32_t> user_before = detail.user_visible;
  const auto system_before = detail.system_visible;
  detail.dirty = false;
  // A name the library does not know changes neither map, yet the panel is still flagged for a
  // refresh.
  detail.set_property_visible(library, "Nowhere", media_property_size, false);
  EXPECT_TRUE(detail.dirty);
  EXPECT_EQ(detail.user_visible, user_before);
  EXPECT_EQ(detail.system_visible, system_before);

  detail.dirty = false;
  detail.set_column_width(media_property_polygons, 42);
  EXPECT_EQ(detail.column_widths.at(media_property_polygons), 42u);
  EXPECT_TRUE(detail.dirty);
}

}  // namespace
}  // namespace oxel::media
