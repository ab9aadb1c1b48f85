#include "oxel/media/media_extensions.h"

#include <gtest/gtest.h>

#include <string>

namespace oxel::media {
namespace {

struct extension_case {
  std::string extension;
  int index;
};

TEST(media_extensions, extension_index_ignores_letter_case_and_needs_the_dot) {
  const extension_case cases[] = {
      {".mp4", 5},   {".MP4", 5},  {"mp4", -1},   {".jpg", 12}, {".JPEG", 12}, {".png", 13},
      {".Tga", 14},  {".tif", 15}, {".tiff", 15}, {".seq", 17}, {".aif", 22},  {".dfxdll", 35},
      {".vc4", -1},  {".aci", -1}, {"", -1},      {".", -1},    {".png ", -1}, {".bmp", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(get_extension_index(c.extension), c.index) << '"' << c.extension << '"';
}

}  // namespace
}  // namespace oxel::media
