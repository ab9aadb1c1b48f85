#include "oxel/media/media.h"

#include <algorithm>
#include <cctype>

namespace oxel::media {

std::string media::get_extension() const {
  const auto slash = path_.find_last_of("/\\");
  const auto dot = path_.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path_.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

std::string get_media_path(const media& item) { return item.get_path(); }

}  // namespace oxel::media
