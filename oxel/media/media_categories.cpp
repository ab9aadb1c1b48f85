/*
 * Builds the media manager's categories, pairing a name with a filter over a media item and the
 * ids of extra columns, and supplies the icon loading and date comparison that go with them. The
 * filters that depend on the queries hold their own copy of them, so they stay usable after
 * make_media_categories has returned. Membership is worked out when a filter is called, so an item
 * can move between categories without the list being rebuilt.
 */
#include "oxel/media/media_categories.h"

#include "oxel/system/win32/file_facts.h"
#include "oxel/timing/time.h"

namespace oxel::media {
namespace {

std::uint16_t days_in_month(std::uint16_t month, std::uint16_t year) {
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    case 2: return year % 4 == 0 ? 29 : 28;
    default: return 31;
  }
}

std::int64_t duration_frames(const media& item) {
  return item.get_property_value<timing::time>(media_property_duration).to_frames();
}

}  // namespace

picture<3> load_media_type_icon(const std::string& png_path) {
  picture<4> read;
  picture<3> colours;
  // A missing icon is no failure: the kind shows black.
  if (win32::is_file(png_path) && picture<4>::read_png(png_path, read, false)) read.convert_rgba_to_rgb(colours);
  // Catches both a missing file and a failed read, so resize below never gets a picture without
  // pixels.
  if (colours.width() < 1 || colours.height() < 1) return picture<3>(media_icon_side, media_icon_side);
  colours.resize(media_icon_side, media_icon_side);
  return colours;
}

date_time one_day_before(const date_time& now) {
  date_time earlier = now;
  if (earlier.day > 1) {
    --earlier.day;
    return earlier;
  }
  if (earlier.month <= 1) {
    earlier.month = 12;
    --earlier.year;
  } else {
    --earlier.month;
  }
  // The day comes last because it depends on the month and year just stepped back to: 1 March 2024
  // gives 29 February 2024, 1 January 2024 gives 31 December 2023.
  earlier.day = days_in_month(earlier.month, earlier.year);
  return earlier;
}

bool is_recently_added(const media& item, const date_time& now) {
  return is_earlier(one_day_before(now), item.get_property_value<date_time>(media_property_modification_date));
}

std::vector<media_category> make_media_categories(const media_category_queries& queries) {
  // The kinds are copied into a vector because an initializer_list does not own its elements: the
  // array behind the braces is gone long before the filter runs.
  const auto kind_in = [](std::initializer_list<int> kinds) {
    const std::vector<int> accepted(kinds);
    return [accepted](const media& item) {
      const int kind = item.get_media_type();
      for (const int k : accepted)
        if (k == kind) return true;
      return false;
    };
  };
  // Without an is_used query this gives false. Unused therefore tests the query again itself,
  // since the bare negation would let in the whole library.
  const auto used = [queries](const media& item) { return queries.is_used && queries.is_used(item.get_name()); };
  return {
      {"All Media", [](const media&) { return true; }, {6, 8, 9, 10, 11, 13, 12, 15, 16}},
      {"All Playback Media", kind_in({1, 2, 3, 4}), {6, 8, 9, 10, 11, 13, 12}},
      {"Image",
       [](const media& item) {
         const int kind = item.get_media_type();
         return kind == 1 || (kind == 2 && duration_frames(item) == 1);
       },
       {6, 10}},
      {"Video",
       [](const media& item) {
         // Kind 2 is split by length: 1 frame makes it an Image, 2 or more a Video, and 0 frames
         // put it in neither.
         const int kind = item.get_media_type();
         return (kind == 2 || kind == 4) && duration_frames(item) >= 2;
       },
       {6, 8, 9, 10, 11, 13, 12}},
      {"Audio", kind_in({3}), {8, 11, 12}},
      {"3D Object", kind_in({5}), {15, 16}},
      {"Plugin", kind_in({7}), {}},
      {"Used", used, {}},
      {"Unused", [used, queries](const media& item) { return queries.is_used && !used(item); }, {}},
      {"Not converted",
       [queries](const media& item) { return queries.is_not_converted && queries.is_not_converted(item); }, {}},
      {"Recently Added",
       [queries](const media& item) { return is_recently_added(item, queries.now ? queries.now() : date_time()); },
       {}},
  };
}

}  // namespace oxel::media
