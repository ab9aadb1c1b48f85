/*
 * Follows a font name to its file, the file to a face loaded once per name and size, and the face
 * to its widths and heights, and counts what is logged when a step fails. Tests of measuring use
 * test::system_fonts, while tests of name lookup point a plain font_manager at a temporary folder
 * whose contents they control. A log_capture is created before the requests it has to count. The
 * expected paths and widths depend on the DejaVu and Liberation faces being installed on the
 * system.
 */
#include "oxel/font/font_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/oxel/font/font_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel {
namespace {

using test::sans;

// With equal digit advances a changing number keeps its width, so a value drawn repeatedly does
// not shift the text next to it.
TEST(font_manager, digits_share_the_largest_digit_advance) {
  test::system_fonts fonts;
  const auto style = sans(11);
  EXPECT_GT(fonts.get_text_width("88", style), 0);
  EXPECT_EQ(fonts.get_text_width("11", style), fonts.get_text_width("88", style));
  for (char digit = '0'; digit <= '9'; ++digit)
    EXPECT_EQ(fonts.get_char_advance(digit, style), fonts.get_char_advance('0', style)) << digit;
}

TEST(font_manager, text_width_is_the_sum_of_the_advances) {
  test::system_fonts fonts;
  const auto style = sans(14);
  const int w = fonts.get_char_advance('W', style);
  const int i = fonts.get_char_advance('i', style);
  const int a = fonts.get_char_advance('A', style);
  const int v = fonts.get_char_advance('V', style);
  EXPECT_GT(w, i);
  // Besides the order, this rules out a pass in which the advances are all 0, as they are for a
  // face that failed to load.
  EXPECT_GT(i, 0);
  // No kerning: "AV" is as wide as its two advances.
  EXPECT_EQ(fonts.get_text_width("AVWi", style), a + v + w + i);
  EXPECT_EQ(fonts.get_text_width("", style), 0);
}

// Name and size together identify a face. The first pointer is requested again after the second
// load, which shows that loading another size neither replaces nor moves it.
TEST(font_manager, two_sizes_of_one_name_are_two_faces) {
  test::system_fonts fonts;
  const font_face* small = fonts.get_face(sans(11));
  const font_face* large = fonts.get_face(sans(22));
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  EXPECT_NE(small, large);
  EXPECT_EQ(fonts.get_face(sans(11)), small) << "a face is loaded once";
  EXPECT_GT(large->cell_height, small->cell_height);
  EXPECT_GT(fonts.get_text_height(sans(22)), fonts.get_text_height(sans(11)));
  // The id of a face is its text height, not a running number.
  EXPECT_EQ(fonts.get_face_id(sans(22)), static_cast<unsigned>(large->text_height));
  EXPECT_GT(fonts.get_text_width("Hello", sans(22)), fonts.get_text_width("Hello", sans(11)));
}

// A lone byte such as 0xe9 is no valid UTF-8 sequence, so it is taken as the code itself. The
// codes must stay unsigned: as a negative char the lookup would miss the table.
TEST(font_manager, bytes_above_127_are_looked_up_as_codes_128_to_255) {
  test::system_fonts fonts;
  const auto style = sans(11);
  // e acute (233) is as wide as e; AE (198) is far wider than the box of code 0.
  EXPECT_EQ(fonts.get_text_width("\xe9", style), fonts.get_text_width("e", style));
  // The margin of 2 pixels shows that a real glyph was found and not the replacement taken from
  // code 0.
  EXPECT_GT(fonts.get_text_width("\xc6", style),
            fonts.get_text_width(std::string(1, '\0'), style) + 2);
  EXPECT_EQ(fonts.get_text_width("\xc6", style), fonts.get_char_advance(0xc6, style));
  const font_face* face = fonts.get_face(style);
  ASSERT_NE(face, nullptr);
  // 0xc6 is 198, so its cell lies in row 198 / 16 = 12.
  EXPECT_EQ(face->style.glyphs.at(0xc6).y, (0xc6 / 16) * face->cell_height);
}

TEST(font_manager, the_glyph_table_is_the_face_copy_of_the_style) {
  test::system_fonts fonts;
  gl::font_style style = sans(12);
  style.color = {0.5, 0.25, 1.0, 1.0};
  const font_face* face = fonts.get_face(style);
  ASSERT_NE(face, nullptr);
  EXPECT_TRUE(style.glyphs.empty()) << "the caller's style is left alone";
  EXPECT_EQ(face->style.name, style.name);
  EXPECT_EQ(face->style.color, style.color);
  // One entry for each code from 0 to 255, matching the 16 x 16 cells of the atlas.
  ASSERT_EQ(face->style.glyphs.size(), 256u);
  const font_glyph& a = face->style.glyphs.at('A');
  EXPECT_EQ(a.code, 'A');
  EXPECT_EQ(a.x, ('A' % 16) * face->cell_width);
  EXPECT_EQ(a.y, ('A' / 16) * face->cell_height);
  EXPECT_LE(a.width, face->cell_width);
  // Top plus rows is the glyph's lower edge counted from the top of the text box, so A must not
  // reach below that box.
  EXPECT_LE(a.rows + a.top, face->text_height);
}

struct bad_size_case {
  int size;
};

class font_manager_bad_size : public ::testing::TestWithParam<bad_size_case> {};

// The four requests all meet the same size outside the range. They answer with a null pointer or
// 0, so callers can measure without checking first, and together they log one error.
TEST_P(font_manager_bad_size, gives_no_face_and_one_error) {
  test::system_fonts fonts;
  test::log_capture log;
  const auto style = sans(GetParam().size);
  EXPECT_EQ(fonts.get_face(style), nullptr);
  EXPECT_EQ(fonts.get_text_height(style), 0);
  EXPECT_EQ(fonts.get_text_width("abc", style), 0);
  EXPECT_EQ(fonts.get_char_advance('a', style), 0);
  EXPECT_EQ(log.count(ERROR, "outside 1 to 256"), 1) << "reported once, not at every request";
}

// Zero and one past the maximum are the values just outside the range; -4 stands for negative
// sizes.
INSTANTIATE_TEST_SUITE_P(sizes, font_manager_bad_size,
                         ::testing::Values(bad_size_case{0}, bad_size_case{-4},
                                           bad_size_case{font_manager::max_pixel_size + 1}));

TEST(font_manager, names_are_looked_up_in_the_fonts_folder) {
  test::temp_folder folder;
  // The monospaced face is stored under the name of a proportional family, so equal widths of
  // narrow and wide letters below can only come from this file.
  std::filesystem::copy_file(test::system_mono, folder.file("arial.ttf"));
  std::filesystem::copy_file(test::system_mono, folder.file("mono.otf"));
  font_manager fonts;
  fonts.set_fonts_folder(folder.path());
  // A bare name gets the ending .ttf before it is looked up in the folder.
  EXPECT_EQ(fonts.resolve_path("arial"), folder.file("arial.ttf"));
  EXPECT_EQ(fonts.resolve_path("arial.ttf"), folder.file("arial.ttf"));
  EXPECT_EQ(fonts.resolve_path("mono.otf"), folder.file("mono.otf"))
      << "a name naming a font file type is used unchanged";
  EXPECT_EQ(fonts.get_text_width("il", gl::font_style("arial", 12)),
            fonts.get_text_width("MW", gl::font_style("arial", 12)))
      << "the monospaced face from the folder was loaded";
}

// The folder is empty, so the lookup ends at the system's sans-serif face. This counts as
// information, not as a warning, and is logged once per family even though the family is requested
// in three sizes and two spellings.
TEST(font_manager, a_family_missing_here_falls_back_to_the_system_face_with_one_information) {
  test::temp_folder folder;
  font_manager fonts;
  fonts.set_fonts_folder(folder.path());
  test::log_capture log;
  EXPECT_EQ(fonts.resolve_path("tahoma"), test::system_sans);
  const gl::font_style missing("tahoma", 13);
  ASSERT_NE(fonts.get_face(missing), nullptr);
  test::system_fonts reference;
  EXPECT_EQ(fonts.get_text_width("Hello", missing), reference.get_text_width("Hello", sans(13)));
  ASSERT_NE(fonts.get_face(gl::font_style("tahoma", 20)), nullptr);
  ASSERT_NE(fonts.get_face(gl::font_style("Tahoma", 9)), nullptr);
  EXPECT_EQ(log.count(WARNING), 0) << "a stand-in face is no fault";
  EXPECT_EQ(log.count(INFO, "no face of the family"), 1) << "one line for the family, whatever the size or case";
  // The line names both the file that was looked for and the face used instead, so the reader of
  // the log can see what to add and where.
  EXPECT_EQ(log.count(INFO, folder.file("tahoma.ttf")), 1);
  EXPECT_EQ(log.count(INFO, test::system_sans), 1);
  ASSERT_NE(fonts.get_face(gl::font_style("Verdana", 13)), nullptr);
  EXPECT_EQ(log.count(INFO, "\"Verdana\""), 1) << "another family has its own line";
}

// A file named outright that the fonts folder lacks has no stand-in chosen
// by the system's font configuration: the last-resort face draws it, and
// that is a fault of the install, warned about once.
TEST(font_manager, a_named_font_file_missing_from_the_folder_is_warned_about_once) {
  test::temp_folder folder;
  font_manager fonts;
  fonts.set_fonts_folder(folder.path());
  test::log_capture log;
  EXPECT_EQ(fonts.resolve_path("gone.ttf"), test::system_sans);
  // Two sizes are two faces and so two loads, yet the missing file must be warned about once.
  ASSERT_NE(fonts.get_face(gl::font_style("gone.ttf", 12)), nullptr);
  ASSERT_NE(fonts.get_face(gl::font_style("gone.ttf", 16)), nullptr);
  EXPECT_EQ(log.count(WARNING, folder.file("gone.ttf")), 1);
  EXPECT_EQ(log.count(INFO, "no face of the family"), 0);
}

// Names of families resolve as on any desktop: through the system's font
// configuration, which gives the metric-compatible faces of the common
// Windows families; none of them is a fallback.
struct family_case {
  const char* family;
  // File name without its folder, since the directory in which fonts are installed differs between
  // systems.
  const char* face_file;
};

class font_manager_family : public ::testing::TestWithParam<family_case> {};

TEST_P(font_manager_family, resolves_through_the_systems_fonts_without_a_warning) {
  test::temp_folder folder;
  font_manager fonts;
  fonts.set_fonts_folder(folder.path());
  test::log_capture log;
  const std::string path = fonts.resolve_path(GetParam().family);
  EXPECT_EQ(std::filesystem::path(path).filename(), GetParam().face_file);
  EXPECT_NE(fonts.get_face(gl::font_style(GetParam().family, 14)), nullptr);
  EXPECT_EQ(log.count(WARNING), 0);
}

INSTANTIATE_TEST_SUITE_P(families, font_manager_family,
                         ::testing::Values(family_case{"Arial", "LiberationSans-Regular.ttf"},
                                           family_case{"Times New Roman", "LiberationSerif-Regular.ttf"},
                                           family_case{"Courier New", "LiberationMono-Regular.ttf"},
                                           family_case{"DejaVu Sans", "DejaVuSans.ttf"}),
                         [](const auto& info) {
                           // GoogleTest accepts letters, digits and underscores in the names of
                           // parameterized tests, so the spaces are replaced: Times New Roman
                           // becomes Times_New_Roman.
                           std::string name = info.param.family;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

// Without the file the same name resolves to LiberationSans-Regular.ttf, as the family cases above
// show; a file in the folder takes precedence over that.
TEST(font_manager, a_file_of_the_fonts_folder_comes_before_the_systems_family) {
  test::temp_folder folder;
  std::filesystem::copy_file(test::system_mono, folder.file("Arial.ttf"));
  font_manager fonts;
  fonts.set_fonts_folder(folder.path());
  EXPECT_EQ(fonts.resolve_path("Arial"), folder.file("Arial.ttf"));
}

// The file exists, so its name resolves, and the failure comes when it is opened as a face. Four
// requests fail but log one error, so the report has to be remembered apart from the loaded faces,
// where a failed load leaves nothing.
TEST(font_manager, a_file_that_is_no_face_gives_nothing_and_one_error) {
  test::temp_folder folder;
  std::ofstream(folder.file("broken.ttf")) << "not a font";
  font_manager fonts;
  fonts.set_fonts_folder(folder.path());
  test::log_capture log;
  const gl::font_style broken("broken", 11);
  EXPECT_EQ(fonts.get_face(broken), nullptr);
  EXPECT_EQ(fonts.get_face(broken), nullptr) << "a failed load leaves no entry and fails again";
  EXPECT_EQ(fonts.get_text_width("abc", broken), 0);
  EXPECT_EQ(fonts.get_text_height(broken), 0);
  EXPECT_EQ(log.count(ERROR, folder.file("broken.ttf")), 1);
}

// Reads the folder named by OXEL_INSTALLED_FONTS_FOLDER, which the build defines, so that folder
// has to be filled before the test runs.
TEST(font_manager, the_install_tree_default_font_is_the_sans_serif_face) {
  font_manager fonts;
  fonts.set_fonts_folder(OXEL_INSTALLED_FONTS_FOLDER);
  const std::string installed = std::string(OXEL_INSTALLED_FONTS_FOLDER) + "/default_font.ttf";
  EXPECT_EQ(fonts.resolve_path("default_font"), installed);
  test::log_capture log;
  const gl::font_style toolkit("default_font", 11);
  test::system_fonts reference;
  // The text mixes letters and digits, whose advances are handled differently, and must match the
  // system's sans-serif face at the same size.
  EXPECT_EQ(fonts.get_text_width("Labels 0123", toolkit),
            reference.get_text_width("Labels 0123", sans(11)));
  EXPECT_EQ(log.count(WARNING), 0);
  for (const char* name : {"DejaVuSans-Bold", "DejaVuSansMono", "DejaVuSerif"})
    EXPECT_EQ(fonts.resolve_path(name),
              std::string(OXEL_INSTALLED_FONTS_FOLDER) + "/" + name + ".ttf");
}

// The rasterizer keeps its settings between calls, so the three renderings build on each other:
// grey first, then monochrome, then bold with monochrome still on.
TEST(font_rasterizer, renders_grey_monochrome_and_bold_glyphs) {
  test::system_fonts fonts;
  const auto rasterizer = fonts.open_rasterizer("DejaVuSans", 24);
  ASSERT_NE(rasterizer, nullptr);
  EXPECT_EQ(rasterizer->get_path(), test::system_sans);

  // Sum of the coverage, a measure of how much of the glyph is filled; a monochrome pixel adds 0
  // or 255.
  const auto ink = [](const rendered_glyph& g) {
    long sum = 0;
    for (auto v : g.coverage) sum += v;
    return sum;
  };
  // Grey means a value strictly between the two ends, which appears at smoothed edges. O has
  // curved edges, so smoothing must leave some.
  const auto has_grey = [](const rendered_glyph& g) {
    for (auto v : g.coverage)
      if (v != 0 && v != 255) return true;
    return false;
  };
  rendered_glyph grey;
  ASSERT_TRUE(rasterizer->render('O', grey));
  // The rows are stored without padding, so the pixel (x, y) is at y * width + x.
  EXPECT_EQ(grey.coverage.size(), static_cast<std::size_t>(grey.width) * grey.rows);
  EXPECT_TRUE(has_grey(grey));
  EXPECT_GT(grey.top, 0);
  EXPECT_GE(grey.advance, grey.width);

  rasterizer->set_monochrome(true);
  rendered_glyph mono;
  ASSERT_TRUE(rasterizer->render('O', mono));
  EXPECT_FALSE(has_grey(mono));
  EXPECT_GT(ink(mono), 0);

  rasterizer->set_embolden(true);
  rendered_glyph bold;
  ASSERT_TRUE(rasterizer->render('O', bold));
  // Compared with the monochrome glyph and not the grey one, because both then count whole pixels
  // and the difference comes from the thicker strokes alone.
  EXPECT_GT(ink(bold), ink(mono));
  EXPECT_GE(bold.advance, mono.advance);
}

}  // namespace
}  // namespace oxel
