// A clip converted by the real conversion helper into each of its pixel
// formats and played back by the player, from memory and through the pixel
// buffer: the picture arrives upright in the player's texture, its top row
// on the texture's top (GL counts rows from the bottom).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/media/converter.h"
#include "oxel/media/media_32_bits_task_manager.h"
#include "oxel/media/player_impl.h"
#include "oxel/video/yuv_hw_converter.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/fake_conversion_helper.h"
#include "tests/support/media_clips.h"
#include "tests/support/temp_folder.h"

namespace oxel::media {
namespace {

using client = media_32_bits_task_manager;
constexpr int option_vci_dual_pbo = 32;

class converted_clip_orientation : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    if (HasFatalFailure()) return;
    client::set_program_folder(MEDIA_TASK_MANAGER_FOLDER);
    client::set_next_port(test::free_port(10));
  }
  void TearDown() override {
    client::set_program_folder("");
    video::yuv_hw_converter::release_all_programs();
    texture_test::TearDown();
  }
};

// The mean of the three colour channels of a texel.
int level(const std::vector<std::uint8_t>& pixels, int w, int x, int row) {
  const std::size_t i = (static_cast<std::size_t>(row) * w + x) * 4;
  return (pixels[i] + pixels[i + 1] + pixels[i + 2]) / 3;
}

// Frames of 48 x 64 and of 64 x 48 (landscape YA16 frames are stored a
// quarter turn round), black with a white 12 x 16 square in their top left
// corner: not symmetric top to bottom nor left to right.
TEST_F(converted_clip_orientation, every_format_of_the_helper_plays_upright_from_memory_and_the_pixel_buffer) {
  test::temp_folder out;
  client c;
  for (const auto& [w, h] : {std::pair{48, 64}, std::pair{64, 48}}) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    const std::string source = test::media_clip(
        "corner_square_" + size + ".mp4", "-f lavfi -i color=c=black:s=" + size +
                                              ":r=25:d=0.2 -vf drawbox=x=0:y=0:w=12:h=16:c=white:t=fill "
                                              "-c:v libx264 -pix_fmt yuv444p -qp 0");
    ASSERT_FALSE(source.empty());
    for (const int format : {1, 2, 3, 16}) {
      const std::string clip = out.file("corner" + std::to_string(format) + "_" + size + ".vci");
      converter params;
      params.video.codec = 1;
      params.video.vci_pixel_format = static_cast<std::uint32_t>(format);
      ASSERT_TRUE(c.convert(source, clip, params, nullptr, [] { return 1; })) << "format " << format;
      for (const bool pixel_buffer : {false, true}) {
        SCOPED_TRACE(testing::Message() << size << ", format " << format
                                        << (pixel_buffer ? ", pixel buffer" : ", memory"));
        config_singleton::set_static_menu_state(option_vci_dual_pbo, pixel_buffer);
        player p(true);
        ASSERT_TRUE(p.open(clip, false, true));
        gl::texture_rectangle target;
        ASSERT_TRUE(p.draw_frame_exact(target, 0));
        ASSERT_EQ(target.get_width(), w);
        ASSERT_EQ(target.get_height(), h);
        const std::vector<std::uint8_t> pixels = gl::test::read_texture_rgba(target);
        // Inside the square, away from its edges (chroma and filtering blur them).
        EXPECT_GT(level(pixels, w, 4, h - 5), 200) << "the square, top left";
        EXPECT_GT(level(pixels, w, 8, h - 12), 200);
        EXPECT_LT(level(pixels, w, 4, 4), 40) << "bottom left is black";
        EXPECT_LT(level(pixels, w, w - 5, h - 5), 40) << "top right is black";
        EXPECT_LT(level(pixels, w, w - 5, 4), 40) << "bottom right is black";
        EXPECT_LT(level(pixels, w, 20, h - 5), 40) << "right of the square is black";
        EXPECT_LT(level(pixels, w, 4, h - 24), 40) << "below the square is black";
      }
    }
  }
  config_singleton::reset_static_menu_states();
}

}  // namespace
}  // namespace oxel::media
