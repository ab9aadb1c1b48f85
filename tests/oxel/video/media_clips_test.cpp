// The clips the tests make with ffmpeg are kept for the later runs in the
// build tree: only whole ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/media_clips.h"
#include "tests/support/temp_folder.h"

namespace {

const char* const one_frame_clip = "-f lavfi -i testsrc2=size=16x16:rate=10 -frames:v 1 -c:v libx264 -pix_fmt yuv420p";

TEST(media_clips, a_clip_is_made_once_and_taken_again) {
  const oxel::test::working_folder here;
  const std::string made = oxel::test::media_clip("once.mkv", one_frame_clip);
  ASSERT_FALSE(made.empty());
  EXPECT_GT(std::filesystem::file_size(made), 0u);
  const auto written = std::filesystem::last_write_time(made);
  EXPECT_EQ(oxel::test::media_clip("once.mkv", "-this-option-does-not-exist"), made) << "taken, not made again";
  EXPECT_EQ(std::filesystem::last_write_time(made), written);
}

// A full disk lost a clip's data after ffmpeg ended well: the empty file it
// left is made again, instead of failing every later run that takes it.
TEST(media_clips, an_empty_clip_left_by_a_full_disk_is_made_again) {
  const oxel::test::working_folder here;
  std::filesystem::create_directories("media_clips");
  std::ofstream("media_clips/lost.mkv").flush();
  ASSERT_EQ(std::filesystem::file_size("media_clips/lost.mkv"), 0u);
  const std::string made = oxel::test::media_clip("lost.mkv", one_frame_clip);
  ASSERT_FALSE(made.empty());
  EXPECT_GT(std::filesystem::file_size(made), 0u);
}

TEST(media_clips, a_failed_ffmpeg_leaves_no_clip) {
  const oxel::test::working_folder here;
  EXPECT_EQ(oxel::test::media_clip("failed.mkv", "-this-option-does-not-exist"), "");
  EXPECT_TRUE(std::filesystem::is_empty("media_clips")) << "neither the clip nor its temporary file";
}

}  // namespace
