/*
 * Holds the table of skin files, the generator's drawings and the PNG files on disk against each
 * other. The table is the reference: its rows give the styles that need a drawing, the file names
 * to look for and the number of textures a loaded skin has. The generator tests write a skin into
 * a temporary folder, or draw in memory, while the last two tests read the installed folder. Sizes
 * are compared with the art found by style, so a style without art stops the check that meets it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "oxel/gl/ui/oglui/skin.h"
#include "oxel/gl/ui/oglui/skin_table.h"
#include "oxel/log_level.h"
#include "oxel/picture/picture.h"
#include "source/tools/skin_generator/skin_art.h"
#include "source/tools/skin_generator/skin_about.h"
#include "source/tools/skin_generator/skin_splash.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::oglui {
namespace {

// Every file the table names, with the style whose picture it is drawn as.
std::map<std::string, skin_style> files_of_table() {
  // emplace keeps the entry that came first, so a file named by several rows, or by both states of
  // one row, stays with the first style that names it. The map's size is therefore the number of
  // distinct files, not of table entries.
  std::map<std::string, skin_style> files;
  for (const skin_table_row& row : get_skin_table())
    for (const char* file : {row.free_file, row.selected_file})
      if (file != nullptr) files.emplace(file, row.style);
  return files;
}

// The size each file must have: that of its first style's art.
void expect_every_file_at_its_size(const std::string& folder) {
  for (const auto& [file, style] : files_of_table()) {
    const skin_generator::skin_art* art = skin_generator::find_skin_art(style);
    // A failed ASSERT leaves only this helper: the remaining files go unchecked, while the calling
    // test runs on.
    ASSERT_NE(art, nullptr) << file;
    png_file_info info;
    ASSERT_TRUE(picture<4>::read_png_info(folder + "/" + file, info)) << file;
    EXPECT_EQ(info.width, static_cast<std::uint32_t>(art->width)) << file;
    EXPECT_EQ(info.height, static_cast<std::uint32_t>(art->height)) << file;
    EXPECT_EQ(info.channels, 4) << file;
  }
}

TEST(skin_table, lists_220_pictures_of_123_styles_in_ascending_style_order) {
  int pictures = 0;
  skin_style previous = 0;
  for (const skin_table_row& row : get_skin_table()) {
    // Strictly greater, so a style listed twice fails as well as one out of order, and the first
    // row must lie above 0.
    EXPECT_GT(row.style, previous);
    EXPECT_NE(row.style, no_texture_style);
    EXPECT_TRUE(row.free_file != nullptr || row.selected_file != nullptr) << row.style;
    // Each comparison adds 0 or 1, so a file used by two rows counts twice. With 123 rows and none
    // empty, 220 means 97 rows with two pictures and 26 with one: 194 + 26.
    pictures += (row.free_file != nullptr) + (row.selected_file != nullptr);
    previous = row.style;
  }
  EXPECT_EQ(get_skin_table().size(), 123u);
  EXPECT_EQ(pictures, 220);
}

TEST(skin_generator, has_one_drawing_per_style_and_one_size_per_shared_file) {
  std::set<skin_style> table_styles;
  for (const skin_table_row& row : get_skin_table()) table_styles.insert(row.style);
  std::set<skin_style> art_styles;
  for (const skin_generator::skin_art& art : skin_generator::get_skin_art()) {
    EXPECT_TRUE(art_styles.insert(art.style).second) << "style drawn twice: " << art.style;
    EXPECT_TRUE(table_styles.count(art.style)) << "style outside the table: " << art.style;
    EXPECT_GT(art.width, 0);
    EXPECT_GT(art.height, 0);
  }
  // The loop above catches drawings for styles outside the table; comparing the whole sets also
  // catches a table style that has no drawing.
  EXPECT_EQ(art_styles, table_styles);
  // Styles that share a file must agree on its size, or one of them would
  // get a picture of the wrong size.
  std::map<std::string, const skin_generator::skin_art*> drawn;
  for (const skin_table_row& row : get_skin_table())
    for (const char* file : {row.free_file, row.selected_file}) {
      if (file == nullptr) continue;
      const skin_generator::skin_art* art = skin_generator::find_skin_art(row.style);
      const auto [it, first] = drawn.emplace(file, art);
      // When the file is already in the map, emplace changes nothing and returns the old entry.
      // Each later style is thus compared with the first one that named the file.
      if (!first) {
        EXPECT_EQ(it->second->width, art->width) << file;
        EXPECT_EQ(it->second->height, art->height) << file;
      }
    }
}

TEST(skin_generator, writes_every_file_of_the_table_at_its_size) {
  oxel::test::temp_folder folder;
  const skin_generator::skin_generation result = skin_generator::write_skin(folder.file("skin"));
  // The message is evaluated only when the expectation fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(result.failures.empty()) << result.failures.front();
  // Every file of the table, and beside them the start-up and About pictures.
  EXPECT_EQ(result.written, static_cast<int>(files_of_table().size()) + 2);
  expect_every_file_at_its_size(folder.file("skin"));
  png_file_info splash;
  ASSERT_TRUE(picture<3>::read_png_info(folder.file("skin/") + skin_generator::splash_file, splash));
  EXPECT_EQ(splash.width, static_cast<std::uint32_t>(skin_generator::splash_width));
  EXPECT_EQ(splash.height, static_cast<std::uint32_t>(skin_generator::splash_height));
  png_file_info about;
  ASSERT_TRUE(picture<3>::read_png_info(folder.file("skin/") + skin_generator::about_file, about));
  EXPECT_EQ(about.width, static_cast<std::uint32_t>(skin_generator::about_width));
}

TEST(skin_generator, draws_visible_pictures_that_differ_where_the_states_have_two_files) {
  for (const skin_table_row& row : get_skin_table()) {
    const skin_generator::skin_art* art = skin_generator::find_skin_art(row.style);
    ASSERT_NE(art, nullptr);
    const picture<4> free = skin_generator::draw_skin_picture(*art, skin_state_free);
    const picture<4> selected = skin_generator::draw_skin_picture(*art, skin_state_selected);
    // std::equal below gets an end for the free picture only and reads just as many bytes of the
    // selected one, so the two must be equally long before it runs.
    ASSERT_EQ(free.byte_count(), selected.byte_count());
    int opaque = 0;
    // Alpha is the last of a pixel's four bytes, hence the start at 3 and the step of 4. A pixel
    // counts as opaque from alpha 129 up.
    for (std::size_t i = 3; i < free.byte_count(); i += 4) opaque += free.data()[i] > 128;
    // Style 57 is the one picture that is meant to be empty.
    if (row.style != 57) {
      EXPECT_GT(opaque, 8) << "style " << row.style << " is nearly empty";
    }
    // Only two differently named files must differ. The std::string makes this a comparison of the
    // names' text rather than of two pointers.
    if (row.free_file == nullptr || row.selected_file == nullptr ||
        std::string(row.free_file) == row.selected_file)
      continue;
    EXPECT_FALSE(std::equal(free.data(), free.data() + free.byte_count(), selected.data()))
        << "style " << row.style << " looks the same in both states";
  }
}

// Nothing is generated here: the folder behind the macro must already be filled when the test
// runs.
TEST(skin_generator, build_wrote_every_file_into_the_install_tree) {
  expect_every_file_at_its_size(OXEL_INSTALLED_SKIN_FOLDER);
}

TEST(skin, whole_installed_skin_has_a_texture_for_every_style_and_state_of_the_table) {
  oxel::test::log_capture log;
  skin loaded;
  loaded.load(OXEL_INSTALLED_SKIN_FOLDER);
  // Textures are counted per style and state, so this is the table's count of pictures, in which a
  // shared file counts each time it is named.
  EXPECT_EQ(loaded.get_texture_count(), 220);
  for (const skin_table_row& row : get_skin_table()) {
    const skin_generator::skin_art* art = skin_generator::find_skin_art(row.style);
    ASSERT_NE(art, nullptr);
    for (const auto& [state, file] : {std::pair{skin_state_free, row.free_file},
                                      std::pair{skin_state_selected, row.selected_file}}) {
      // A state without a file has no size of its own to check: its lookup may fail, or return the
      // free picture instead.
      if (file == nullptr) continue;
      skin_texture* texture = nullptr;
      ASSERT_TRUE(loaded.find_texture(texture, row.style, state)) << file;
      ASSERT_NE(texture, nullptr) << file;
      EXPECT_EQ(texture->get_width(), art->width) << file;
      EXPECT_EQ(texture->get_height(), art->height) << file;
    }
  }
  EXPECT_EQ(log.count(WARNING), 0);
  EXPECT_EQ(log.count(ERROR), 0);
}

}  // namespace
}  // namespace oxel::oglui
