/*
 * Pins the rules that sort media items into named categories, the one-day limit for recent items
 * and the handling of type icons. The category filters learn about usage and the current time
 * through callbacks in a queries object, so the tests answer with fixed lambdas instead of a
 * running program. Items are built in memory with just the name, duration or date a filter needs.
 * Icons take the longer path from a PNG in a temporary folder through the loader into a library.
 */
#include <gtest/gtest.h>

#include "oxel/log_level.h"

#include <string>
#include <vector>

#include "oxel/media/media_categories.h"
#include "oxel/media/media_library.h"
#include "oxel/timing/time.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::media {
namespace {

// A negative frame count leaves the duration property out altogether, which differs from a
// duration of zero: such an item can be sorted by its name only.
media item_with(const std::string& name, std::int64_t frames = -1) {
  media item = media::make_named(name);
  if (frames >= 0) {
    timing::time duration;
    duration.from_frames(frames);
    item.create_property(media_property_duration);
    item.set_property_value(media_property_duration, duration);
  }
  return item;
}

media modified_at(const date_time& when) {
  media item = media::make_named("clip.mov");
  item.create_property(media_property_modification_date);
  item.set_property_value(media_property_modification_date, when);
  return item;
}

TEST(media_categories, eleven_in_order_and_the_kind_and_duration_rules) {
  media_category_queries queries;
  // Only this query is set; the others stay empty, which the last check of the test relies on.
  queries.is_used = [](const std::string& name) { return name == "shown.mov"; };
  const auto categories = make_media_categories(queries);
  std::vector<std::string> names;
  for (const auto& c : categories) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"All Media", "All Playback Media", "Image", "Video", "Audio", "3D Object",
                                             "Plugin", "Used", "Unused", "Not converted", "Recently Added"}));
  EXPECT_EQ(categories[1].name, default_media_category);
  EXPECT_EQ(categories[2].extra_columns, (std::vector<std::int32_t>{6, 10}));

  const auto accepts = [&](const std::string& category, const media& item) {
    // Looks the category up by name, so the checks do not depend on its position. A misspelt name
    // is recorded as a failure and does not pass unnoticed as a plain false.
    for (const auto& c : categories)
      if (c.name == category) return c.filter(item);
    ADD_FAILURE() << category;
    return false;
  };
  // The frame count outweighs the file extension: a .mov with one frame is an image, and from two
  // frames on it is a video.
  EXPECT_TRUE(accepts("Image", item_with("one.mov", 1)));
  EXPECT_FALSE(accepts("Video", item_with("one.mov", 1)));
  EXPECT_TRUE(accepts("Video", item_with("two.mov", 2)));
  EXPECT_TRUE(accepts("Image", item_with("still.png")));
  EXPECT_TRUE(accepts("Audio", item_with("voice.wav")));
  EXPECT_TRUE(accepts("3D Object", item_with("chair.obj")));
  EXPECT_FALSE(accepts("All Playback Media", item_with("chair.obj")));
  EXPECT_TRUE(accepts("All Media", item_with("chair.obj")));
  EXPECT_TRUE(accepts("Used", item_with("shown.mov", 5)));
  EXPECT_FALSE(accepts("Unused", item_with("shown.mov", 5)));
  EXPECT_TRUE(accepts("Unused", item_with("idle.mov", 5)));
  // Without its query a category holds nothing.
  EXPECT_FALSE(accepts("Not converted", item_with("idle.mov", 5)));
}

TEST(media_categories, recently_added_is_strictly_later_than_one_day_back) {
  const date_time now(2024, 3, 1, 5, 12, 0, 0, 0);
  // 2024 is a leap year, so the day before 1 March is the 29th, while 2023 gives the 28th. The
  // fourth value, the day of the week, is carried over unchanged.
  EXPECT_EQ(one_day_before(now), date_time(2024, 2, 29, 5, 12, 0, 0, 0));
  EXPECT_EQ(one_day_before(date_time(2023, 3, 1, 3, 8, 0, 0, 0)).day, 28);
  EXPECT_EQ(one_day_before(date_time(2024, 1, 1, 1, 8, 0, 0, 0)), date_time(2023, 12, 31, 1, 8, 0, 0, 0));
  EXPECT_EQ(one_day_before(date_time(2024, 5, 1, 3, 8, 0, 0, 0)).day, 30);

  // Exactly one day ago is not recent; one second later is, whatever the day of week says.
  EXPECT_FALSE(is_recently_added(modified_at(date_time(2024, 2, 29, 0, 12, 0, 0, 0)), now));
  EXPECT_TRUE(is_recently_added(modified_at(date_time(2024, 2, 29, 0, 12, 0, 1, 0)), now));
  EXPECT_FALSE(is_recently_added(media::make_named("undated.mov"), now));

  media_category_queries queries;
  // The clock is a query as well, which keeps the result independent of the day the test runs.
  // Recently Added is last in the list, so back() picks it.
  queries.now = [now] { return now; };
  EXPECT_TRUE(make_media_categories(queries).back().filter(modified_at(date_time(2024, 3, 1, 5, 11, 0, 0, 0))));
}

TEST(media_categories, icons_are_64_pixels_square_and_black_when_missing) {
  oxel::test::temp_folder folder;
  // 128 by 32 becomes 64 by 64, so the shape is not kept. One colour all over makes pixel values
  // predictable after any scaling.
  picture<3> red(128, 32, std::vector<std::uint8_t>(128 * 32 * 3, 0));
  for (std::size_t i = 0; i < red.byte_count(); i += 3) red.data()[i] = 200;
  ASSERT_TRUE(picture<3>::write_png(folder.file("image.png"), red));
  const picture<3> icon = load_media_type_icon(folder.file("image.png"));
  ASSERT_EQ(icon.width(), media_icon_side);
  ASSERT_EQ(icon.height(), media_icon_side);
  EXPECT_EQ(icon.data()[0], 200);
  EXPECT_EQ(icon.data()[1], 0);

  oxel::test::log_capture quiet;
  const test::log_capture log;
  const picture<3> missing = load_media_type_icon(folder.file("absent.png"));
  EXPECT_EQ(log.count(ERROR, ""), 0);  // a missing icon is no failure
  ASSERT_EQ(missing.width(), media_icon_side);
  ASSERT_EQ(missing.height(), media_icon_side);
  EXPECT_EQ(missing.byte_count(), 64u * 64u * 3u);
  for (std::size_t i = 0; i < missing.byte_count(); ++i) ASSERT_EQ(missing.data()[i], 0);

  media_library library;
  library.set_media_type_icon(1, missing);
  // A second icon for the same type replaces the first, black one; a type that never got an icon
  // returns an empty picture.
  library.set_media_type_icon(1, icon);
  EXPECT_EQ(library.get_media_type_icon(1).data()[0], 200);
  EXPECT_TRUE(library.get_media_type_icon(5).empty());
}

}  // namespace
}  // namespace oxel::media
