/*
 * Maps file extensions, encodings, pixel formats and frame rates to the numbers and texts the
 * program uses for them. Two constant tables cover extensions: one takes several spellings to one
 * index, the other gives a single extension per index, and neither is derived from the other, so a
 * new extension has to be entered in both. The media kind is worked out from the ranges of those
 * indexes. The functions keep no state beyond the tables, and unknown input gives a fallback value
 * instead of an error.
 */
#include "oxel/media/tables/media_extensions.h"

#include <map>

#include "oxel/string_utils.h"

namespace oxel::media {
namespace {

// Many to one: ".jpg" and ".jpeg" both give 12, ".tif" and ".tiff" both give 15. Keys must be
// lower case, because the lookup lowers its argument first.
const std::map<std::string, int>& extension_table() {
  static const std::map<std::string, int> table = {
      {".vci", 1},  {".mov", 3},  {".avi", 4},  {".mp4", 5},     {".m4v", 6},  {".mpg", 7},
      {".m2v", 8},  {".mkv", 9},  {".wmv", 10}, {".jpg", 12},    {".jpeg", 12}, {".png", 13},
      {".tga", 14}, {".tif", 15}, {".tiff", 15}, {".seq", 17},   {".mp3", 20}, {".m4a", 21},
      {".aiff", 22}, {".aif", 22}, {".wav", 23}, {".obj", 25},   {".fbx", 26}, {".xsi", 27},
      {".idx", 28}, {".3ds", 29}, {".xml", 30}, {".dxf", 31},    {".apk", 33}, {".dfxdll", 35},
  };
  return table;
}

// One spelling per index, so 12 gives ".jpg" and never ".jpeg". It also holds ".aci" at 19, which
// the table above lacks: get_extension_index(".aci") is -1, while
// get_supported_extension_index(".aci") is 19.
const std::map<int, std::string>& index_table() {
  static const std::map<int, std::string> table = {
      {1, ".vci"},  {3, ".mov"},  {4, ".avi"},  {5, ".mp4"},  {6, ".m4v"},  {7, ".mpg"},
      {8, ".m2v"},  {9, ".mkv"},  {10, ".wmv"}, {12, ".jpg"}, {13, ".png"}, {14, ".tga"},
      {15, ".tiff"}, {17, ".seq"}, {19, ".aci"}, {20, ".mp3"}, {21, ".m4a"}, {22, ".aiff"},
      {23, ".wav"}, {25, ".obj"}, {26, ".fbx"}, {27, ".xsi"}, {28, ".idx"}, {29, ".3ds"},
      {30, ".xml"}, {31, ".dxf"}, {33, ".apk"}, {35, ".dfxdll"},
  };
  return table;
}

}  // namespace

int get_extension_index(const std::string& extension) {
  const auto& table = extension_table();
  const auto found = table.find(string_utils::to_lower(extension));
  return found == table.end() ? -1 : found->second;
}

std::string get_extension_of_index(int index) {
  const auto& table = index_table();
  const auto found = table.find(index);
  return found == table.end() ? std::string() : found->second;
}

std::string get_supported_extension(int index) { return get_extension_of_index(index); }

// Searches the index table by value, so just the one spelling stored there matches: ".JPG" gives
// 12, ".jpeg" gives -1.
int get_supported_extension_index(const std::string& extension) {
  const std::string lower = string_utils::to_lower(extension);
  if (lower.empty()) return -1;
  for (const auto& [index, known] : index_table())
    if (known == lower) return index;
  return -1;
}

// The ranges must stay in step with the tables. Indexes in the gaps, such as 11, 16 or 24, have no
// kind, whereas 2 counts as video although no extension has it.
int get_media_kind_of_index(int index) {
  if (index >= 1 && index <= 10) return media_kind_video;
  if (index >= 12 && index <= 15) return media_kind_image;
  if (index == 17) return media_kind_image_sequence;
  if (index >= 19 && index <= 23) return media_kind_audio;
  if (index >= 25 && index <= 31) return media_kind_model;
  if (index == 33) return media_kind_package;
  if (index == 35) return media_kind_plugin;
  return media_kind_none;
}

// Encodings 9 and 11 have a display name but no extension here, so callers must cope with an empty
// result.
std::string get_encoding_extension(int encoding) {
  switch (encoding) {
    case 1:
    case 2:
    case 3:
      return ".vci";
    case 6:
      return ".aci";
    case 7:
      return ".mov";
    case 8:
      return ".vc4";
    case 10:
      return ".mp4";
    default:
      return "";
  }
}

std::string get_encoding_name(int encoding) {
  switch (encoding) {
    case 1:
    case 6:
      return "Uncompressed";
    case 2:
      return "H264";
    case 3:
      return "H264 Alpha";
    case 7:
      return "Animation";
    case 8:
      return "VC4";
    case 9:
      return "Apple Pro-Res";
    case 10:
      return "MP4 for Tavix Zephrin";
    case 11:
      return "Cineform";
    default:
      return "Unknown";
  }
}

std::string get_pixel_format_name(int format) {
  switch (format) {
    case 1: return "BGR";
    case 2: return "YV12";
    case 3: return "UYVY";
    case 4: return "YUYV";
    case 5: return "YVYU";
    case 6: return "YUY2";
    case 7: return "YVU9";
    case 8: return "BGRA";
    case 9: return "RGB";
    case 10: return "YA14";
    case 11: return "UYVYT";
    case 12: return "RGBA";
    case 16: return "YA16";
    default: return "-";
  }
}

// Matches exact values only: 29970 gives "29.97", but 29971 gives "Invalid".
std::string get_frame_rate_name(int rate_milli) {
  switch (rate_milli) {
    case 23976: return "23.976";
    case 24000: return "24";
    case 25000: return "25";
    case 29970: return "29.97";
    case 30000: return "30";
    case 50000: return "50";
    case 59940: return "59.94";
    case 60000: return "60";
    case 120000: return "120";
    default: return "Invalid";
  }
}

// An average over the frame, since some formats share colour samples between pixels: a 1920x1080
// frame of format 2 takes 1920 * 1080 * 12 / 8 = 3110400 bytes.
int get_bits_per_pixel(int format) {
  switch (format) {
    case 1:
    case 9:
      return 24;
    case 2:
      return 12;
    case 3:
    case 4:
    case 5:
    case 11:
    case 16:
      return 16;
    case 8:
    case 12:
      return 32;
    case 10:
      return 14;
    default:
      return 0;
  }
}

}  // namespace oxel::media
