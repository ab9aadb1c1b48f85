// The texts the media manager's lists show for the properties of an item.
#include <cstdio>
#include <map>
#include <sstream>

#include "oxel/media/media.h"
#include "oxel/media/tables/media_extensions.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"

namespace oxel::media {
namespace {

// KB is the smallest unit, so small files show as a fraction of it: 512 bytes give "0.5 KB", and
// 1572864 bytes go through 1536 KB to "1.5 MB".
std::string size_text(std::uint64_t bytes) {
  static const char* const units[] = {" KB", " MB", " GB", " TB"};
  double value = static_cast<double>(bytes) / 1024.0;
  int unit = 0;
  // The comparison is strict, so exactly 1048576 bytes read "1024.0 KB". The limit on unit keeps
  // the index inside the table; larger sizes stay in TB.
  while (value > 1024.0 && unit < 3) {
    value /= 1024.0;
    ++unit;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.1f%s", value, units[unit]);
  return text;
}

std::string pair_text(const resolution& value) { return std::to_string(value[0]) + "x" + std::to_string(value[1]); }

std::string date_text(const date_time& value) { return value.to_string() + " " + value.get_time_string(); }

}  // namespace

// The reverse of get_property_title, through a map built once on the first call. Kinds with an
// empty title are left out, so an empty title gives -1 like an unknown one.
int get_property_type_from_title(const std::string& title) {
  static const std::map<std::string, int> types = [] {
    std::map<std::string, int> built;
    // Kinds are added in rising order and emplace keeps an existing entry, so of two kinds with
    // the same title the lower one is found.
    for (int kind = 0; kind < media_property_count; ++kind)
      if (*get_property_title(kind) != '\0') built.emplace(get_property_title(kind), kind);
    return built;
  }();
  const auto found = types.find(title);
  return found == types.end() ? -1 : found->second;
}

std::string get_media_property_text(const media& item, int kind) {
  // A property the item lacks reads "-", while a kind the switch does not know gives an empty
  // text.
  if (!item.has_property(kind)) return "-";
  switch (kind) {
    case media_property_name:
    case media_property_extension:
      return item.get_property_value<std::string>(kind);
    case media_property_directory:
      // The item holds its directory as a number, which only the folder registry can turn into
      // text.
      return singleton<system::folder_registry>::get_instance()->get_folder(
          static_cast<std::int32_t>(item.get_property_value<std::uint32_t>(kind)));
    case media_property_size:
      return size_text(item.get_property_value<std::uint64_t>(kind));
    case media_property_creation_date:
    case media_property_modification_date:
      return date_text(item.get_property_value<date_time>(kind));
    case media_property_resolution:
    case media_property_source_resolution:
      return pair_text(item.get_property_value<resolution>(kind));
    case media_property_duration:
      return item.get_property_value<timing::time>(kind).to_string();
    case media_property_codec:
      return get_encoding_name(static_cast<int>(item.get_property_value<video::codec_type>(kind)));
    case media_property_encoding:
      return get_pixel_format_name(static_cast<int>(item.get_property_value<video::pixel_encoding>(kind)));
    case media_property_fps: {
      // A stream prints up to six significant digits without trailing zeros, so 25 reads "25" and
      // 29.97 reads "29.97"; std::to_string would give "25.000000".
      std::ostringstream out;
      out << item.get_property_value<double>(kind);
      return out.str();
    }
    case media_property_net:
      return item.get_property_value<bool>(kind) ? "1" : "0";
    case media_property_audio:
    case media_property_video:
    case media_property_vertices:
    case media_property_polygons:
      return std::to_string(item.get_property_value<std::uint32_t>(kind));
    default:
      return {};
  }
}

}  // namespace oxel::media
