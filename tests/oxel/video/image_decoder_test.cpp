/*
 * Writes small pictures to a temporary folder and opens them with the still image decoder,
 * checking what it reports while open, after closing and after a refused open. The TGA test takes
 * the pixels out both with and without alpha and compares them with the bytes written. The other
 * test feeds names and contents that must be refused and expects the decoder to stay closed with
 * zero sizes.
 */
#include "oxel/video/image_media_file_decoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/cout_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::video {
namespace {

// Pixels are passed as they lie in the file, blue first, with alpha last at 32 bits. Width and
// height are stored as one byte followed by a zero, so neither may exceed 255.
void write_tga(const std::string& path, int depth, const std::vector<std::uint8_t>& pixels, int width, int height) {
  std::vector<std::uint8_t> file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    static_cast<std::uint8_t>(width), 0, static_cast<std::uint8_t>(height), 0,
                                    static_cast<std::uint8_t>(depth), 0};
  file.insert(file.end(), pixels.begin(), pixels.end());
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before a decoder opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              static_cast<std::streamsize>(file.size()));
}

TEST(image_decoder, tga_opens_with_alpha_by_its_depth_and_gives_both_picture_forms) {
  oxel::test::temp_folder folder;
  oxel::test::cout_capture out;
  write_tga(folder.file("alpha.tga"), 32, {1, 2, 3, 4, 5, 6, 7, 8}, 2, 1);
  // The upper case ending checks that the extension is matched without regard to case.
  write_tga(folder.file("plain.TGA"), 24, {1, 2, 3, 5, 6, 7}, 2, 1);
  const struct {
    std::string name;
    int format;
    std::vector<std::uint8_t> rgba;
  } cases[] = {
      {"alpha.tga", 12, {3, 2, 1, 4, 7, 6, 5, 8}},
      {"plain.TGA", 9, {3, 2, 1, 255, 7, 6, 5, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    image_media_file_decoder d;
    ASSERT_TRUE(d.open_file(folder.file(c.name)));
    EXPECT_TRUE(d.is_open());
    EXPECT_TRUE(d.is_playing());
    EXPECT_EQ(d.get_pixel_format(), c.format);
    EXPECT_EQ(d.get_width(), 2);
    EXPECT_EQ(d.get_height(), 1);
    EXPECT_EQ(d.get_duration_in_frame(), 1);
    EXPECT_NEAR(d.get_duration_in_second(), 1.0 / 29.97, 1e-9);
    picture<4> rgba;
    ASSERT_TRUE(d.get_picture_rgba(rgba));
    EXPECT_EQ(std::vector<std::uint8_t>(rgba.data(), rgba.data() + rgba.byte_count()), c.rgba);
    picture<3> rgb;
    ASSERT_TRUE(d.get_picture_rgb(rgb));
    EXPECT_EQ(std::vector<std::uint8_t>(rgb.data(), rgb.data() + rgb.byte_count()),
              (std::vector<std::uint8_t>{c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[4], c.rgba[5], c.rgba[6]}));
    d.close_file();
    EXPECT_FALSE(d.is_open());
    // After closing, the format is 9 even for the 32 bit file that reported 12, so nothing of the
    // last picture lingers.
    EXPECT_EQ(d.get_pixel_format(), 9);
    EXPECT_FALSE(d.get_picture_rgba(rgba));
  }
}

TEST(image_decoder, tiff_and_other_extensions_never_open) {
  oxel::test::temp_folder folder;
  for (const std::string name : {"picture.tif", "picture.TIFF", "picture.bmp", "clip.mp4", "picture"}) {
    std::ofstream(folder.file(name)) << "II*\0 some bytes";
    image_media_file_decoder d;
    EXPECT_FALSE(d.open_file(folder.file(name))) << name;
    EXPECT_FALSE(d.is_open()) << name;
    EXPECT_EQ(d.get_duration_in_frame(), 0) << name;
    EXPECT_EQ(d.get_width(), 0) << name;
  }
  // A broken picture of a known kind leaves the decoder closed as well.
  std::ofstream(folder.file("broken.png")) << "not a png";
  image_media_file_decoder d;
  EXPECT_FALSE(d.open_image(folder.file("broken.png"), true));
  EXPECT_EQ(d.get_duration_in_frame(), 0);
}

}  // namespace
}  // namespace oxel::video
