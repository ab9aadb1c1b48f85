#include "oxel/media/media_extensions.h"

#include <map>

#include "oxel/string_utils.h"

namespace oxel::media {
namespace {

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

}  // namespace

int get_extension_index(const std::string& extension) {
  const auto& table = extension_table();
  const auto found = table.find(string_utils::to_lower(extension));
  return found == table.end() ? -1 : found->second;
}

}  // namespace oxel::media
