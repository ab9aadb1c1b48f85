#include "oxel/font/font_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_folder.h"

namespace oxel {
namespace {

constexpr const char* system_face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(font_manager, digits_share_one_advance) {
  font_manager fonts;
  EXPECT_GT(fonts.get_text_width("88", "default_font", 11), 0);
  EXPECT_EQ(fonts.get_text_width("11", "default_font", 11), fonts.get_text_width("88", "default_font", 11));
}

TEST(font_manager, width_is_the_sum_of_the_advances) {
  font_manager fonts;
  const int a = fonts.get_char_advance('A', "default_font", 14);
  const int v = fonts.get_char_advance('v', "default_font", 14);
  EXPECT_GT(a, 0);
  EXPECT_EQ(fonts.get_text_width("Av", "default_font", 14), a + v);
  EXPECT_EQ(fonts.get_text_width("", "default_font", 14), 0);
}

TEST(font_manager, sizes_are_separate_faces) {
  font_manager fonts;
  const font_face* small = fonts.get_face("default_font", 11);
  const font_face* large = fonts.get_face("default_font", 22);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  EXPECT_NE(small, large);
  EXPECT_EQ(fonts.get_face("default_font", 11), small) << "a face is loaded once";
  EXPECT_GT(large->text_height, small->text_height);
  EXPECT_GT(fonts.get_text_width("Hello", "default_font", 22), fonts.get_text_width("Hello", "default_font", 11));
}

TEST(font_manager, bytes_above_127_are_measured_as_their_own_codes) {
  font_manager fonts;
  EXPECT_GT(fonts.get_text_width("\xe9", "default_font", 11), 0);
}

TEST(font_manager, a_size_of_zero_gives_no_face) {
  font_manager fonts;
  EXPECT_EQ(fonts.get_face("default_font", 0), nullptr);
  EXPECT_EQ(fonts.get_text_height("default_font", 0), 0);
  EXPECT_EQ(fonts.get_text_width("abc", "default_font", 0), 0);
}

TEST(font_manager, face_files_are_found_in_the_fonts_folder) {
  test::temp_folder folder;
  const std::filesystem::path copy = folder.file("mono.ttf");
  std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", copy);
  font_manager fonts;
  fonts.set_fonts_folder(folder.path());
  EXPECT_EQ(fonts.resolve_path("mono"), copy.string());
  EXPECT_EQ(fonts.resolve_path("mono.ttf"), copy.string());
  EXPECT_EQ(fonts.resolve_path("missing"), system_face);
  EXPECT_EQ(fonts.get_text_width("il", "mono", 12), fonts.get_text_width("MW", "mono", 12))
      << "a monospaced face from the folder";
}

TEST(font_manager, a_file_that_is_no_face_gives_nothing) {
  test::temp_folder folder;
  std::ofstream(folder.file("broken.ttf")) << "not a font";
  font_manager fonts;
  fonts.set_fonts_folder(folder.path());
  EXPECT_EQ(fonts.get_face("broken", 11), nullptr);
  EXPECT_EQ(fonts.get_text_width("abc", "broken", 11), 0);
}

}  // namespace
}  // namespace oxel
