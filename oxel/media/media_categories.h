#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "oxel/date_time.h"
#include "oxel/media/media.h"
#include "oxel/picture/picture.h"

namespace oxel::media {

// The side of the square icons shown for each kind of media.
inline constexpr std::int32_t media_icon_side = 64;

// The icon of a media kind from a PNG file: its colours scaled to 64 x 64;
// a file that is missing or unreadable gives a black 64 x 64 icon.
picture<3> load_media_type_icon(const std::string& png_path);

// The moment one calendar day before `now` (1 March of a year divisible by 4
// goes back to 29 February); the time of day and the day of week are kept.
date_time one_day_before(const date_time& now);
// True when the item's Modification Date is later than one day before `now`
// (field by field, the day of week aside); equal is not later.
bool is_recently_added(const media& item, const date_time& now);

// One category of the media manager: a system playlist with its filter and
// the columns its detail list shows besides the default ones.
struct media_category {
  std::string name;
  std::function<bool(const media&)> filter;
  std::vector<std::int32_t> extra_columns;
};

// What the categories that depend on the program's show and scene ask.
struct media_category_queries {
  std::function<bool(const std::string& name)> is_used;        // by the show or the scene
  std::function<bool(const media& item)> is_not_converted;     // convertible, no converted clip yet
  std::function<date_time()> now = [] { return date_time::get_local_time(); };
};

// The eleven categories in the order of the media manager's list, from "All
// Media" to "Recently Added". Durations count whole frames at the global
// frame rate. Absent queries make their categories empty.
std::vector<media_category> make_media_categories(const media_category_queries& queries);

// The category selected after set-up.
inline constexpr const char* default_media_category = "All Playback Media";

}  // namespace oxel::media
