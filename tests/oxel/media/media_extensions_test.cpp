/*
 * Checks the lookup functions that turn file extensions, encoding codes, pixel formats and frame
 * rates into indexes, kinds, names and sizes, by comparing them with literal tables. An extension
 * leads to an index, and the index leads back to one extension or on to a media kind, so a changed
 * index has to agree across several tests here. The tests share no state and can run in any order.
 */
#include "oxel/media/tables/media_extensions.h"

#include <gtest/gtest.h>

#include <string>

namespace oxel::media {
namespace {

struct extension_case {
  std::string extension;
  int index;
};

// The whole string has to match, dot included: "mp4" and ".png " with its trailing space both give
// -1. ".vc4" and ".aci" give -1 as well, although other lookups below return them.
TEST(media_extensions, extension_index_ignores_letter_case_and_needs_the_dot) {
  const extension_case cases[] = {
      {".mp4", 5},   {".MP4", 5},  {"mp4", -1},   {".jpg", 12}, {".JPEG", 12}, {".png", 13},
      {".Tga", 14},  {".tif", 15}, {".tiff", 15}, {".seq", 17}, {".aif", 22},  {".dfxdll", 35},
      {".vc4", -1},  {".aci", -1}, {"", -1},      {".", -1},    {".png ", -1}, {".bmp", -1},
  };
  // The quotes in the failure message make an empty extension or a trailing space visible.
  for (const auto& c : cases)
    EXPECT_EQ(get_extension_index(c.extension), c.index) << '"' << c.extension << '"';
}

TEST(media_extensions, every_index_maps_back_to_one_extension_of_that_index) {
  // Index 19 is left out because its extension ".aci" looks up as -1 here, so the round trip would
  // fail.
  const int indexes[] = {1, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 17, 20, 21, 22, 23, 25, 26, 27, 28, 29, 30, 31, 33, 35};
  for (int index : indexes) EXPECT_EQ(get_extension_index(get_extension_of_index(index)), index) << index;
  // One extension where the table has two; ".aci" only in this direction.
  EXPECT_EQ(get_extension_of_index(12), ".jpg");
  EXPECT_EQ(get_extension_of_index(15), ".tiff");
  EXPECT_EQ(get_extension_of_index(22), ".aiff");
  EXPECT_EQ(get_extension_of_index(19), ".aci");
  for (int index : {-1, 0, 2, 11, 16, 18, 24, 32, 34, 36, 1000}) EXPECT_EQ(get_extension_of_index(index), "") << index;
}

TEST(media_extensions, the_supported_extension_table_holds_one_extension_per_index_aci_included) {
  // The loop starts below the first index and runs past 35, the highest one in use, so gaps and
  // both ends are compared too.
  for (int index = -1; index < 40; ++index) {
    const std::string extension = get_supported_extension(index);
    EXPECT_EQ(extension, get_extension_of_index(index)) << index;
    // A gap such as index 2 yields an empty extension, which looks up as -1 and not as 2.
    if (!extension.empty()) {
      EXPECT_EQ(get_supported_extension_index(extension), index) << extension;
    }
  }
  EXPECT_EQ(get_supported_extension_index(".ACI"), 19);
  EXPECT_EQ(get_media_kind_of_index(get_supported_extension_index(".aci")), media_kind_audio);
  // Second spellings are not in this table.
  for (const char* other : {".jpeg", ".tif", ".aif", "", ".", "aci"})
    EXPECT_EQ(get_supported_extension_index(other), -1) << other;
}

// The cases sit on the edges of each range. A kind does not imply an extension: index 2 has kind 2
// but maps to an empty extension.
TEST(media_extensions, media_kind_follows_the_index_ranges) {
  const struct {
    int index;
    int kind;
  } cases[] = {
      {-1, -1}, {0, -1}, {1, 2},  {2, 2},  {10, 2}, {11, -1}, {12, 1}, {15, 1}, {16, -1}, {17, 4}, {18, -1},
      {19, 3},  {23, 3}, {24, -1}, {25, 5}, {31, 5}, {32, -1}, {33, 8}, {34, -1}, {35, 7}, {36, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(get_media_kind_of_index(c.index), c.kind) << c.index;
  EXPECT_EQ(get_media_kind_of_index(get_extension_index(".JPEG")), media_kind_image);
  EXPECT_EQ(get_media_kind_of_index(get_extension_index(".seq")), media_kind_image_sequence);
}

// Name and extension are independent. Codes 9 and 11 have a name but no extension, and 1, 2 and 3
// share ".vci", so an extension cannot identify its code.
TEST(media_extensions, encoding_extensions_and_names) {
  const struct {
    int code;
    const char* extension;
    const char* name;
  } cases[] = {
      {-1, "", "Unknown"},           {0, "", "Unknown"},      {1, ".vci", "Uncompressed"}, {2, ".vci", "H264"},
      {3, ".vci", "H264 Alpha"},     {4, "", "Unknown"},      {5, "", "Unknown"},          {6, ".aci", "Uncompressed"},
      {7, ".mov", "Animation"},      {8, ".vc4", "VC4"},      {9, "", "Apple Pro-Res"},
      {10, ".mp4", "MP4 for Tavix Zephrin"},                  {11, "", "Cineform"},        {12, "", "Unknown"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(get_encoding_extension(c.code), c.extension) << c.code;
    EXPECT_EQ(get_encoding_name(c.code), c.name) << c.code;
  }
}

// Zero bits does not mean an unknown format: 6 and 7 have names but report 0, so code that divides
// by the result must check it first.
TEST(media_extensions, pixel_format_names_and_bits_per_pixel) {
  const struct {
    int format;
    const char* name;
    int bits;
  } cases[] = {
      {-1, "-", 0},     {0, "-", 0},       {1, "BGR", 24},   {2, "YV12", 12},  {3, "UYVY", 16},
      {4, "YUYV", 16},  {5, "YVYU", 16},   {6, "YUY2", 0},   {7, "YVU9", 0},   {8, "BGRA", 32},
      {9, "RGB", 24},   {10, "YA14", 14},  {11, "UYVYT", 16}, {12, "RGBA", 32}, {13, "-", 0},
      {14, "-", 0},     {15, "-", 0},      {16, "YA16", 16}, {17, "-", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(get_pixel_format_name(c.format), c.name) << c.format;
    EXPECT_EQ(get_bits_per_pixel(c.format), c.bits) << c.format;
  }
}

// Rates are in thousandths of a frame per second and are matched without rounding: 29970 gives
// "29.97", 29971 gives "Invalid", and so does a plain 24.
TEST(media_extensions, frame_rate_names_are_exact_thousandths) {
  const struct {
    int rate;
    const char* name;
  } cases[] = {
      {23976, "23.976"}, {24000, "24"},    {25000, "25"},      {29970, "29.97"},   {30000, "30"},
      {50000, "50"},     {59940, "59.94"}, {60000, "60"},      {120000, "120"},    {29000, "Invalid"},
      {29971, "Invalid"}, {0, "Invalid"},  {-29970, "Invalid"}, {24, "Invalid"},
  };
  for (const auto& c : cases) EXPECT_EQ(get_frame_rate_name(c.rate), c.name) << c.rate;
}

}  // namespace
}  // namespace oxel::media
