#include "oxel/video/image_sequence_media_file_decoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "oxel/picture/picture.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/temp_folder.h"

namespace oxel::video {
namespace {

using position = image_sequence_media_file_decoder::position;

// A folder with sequences "a" of 3 files and "b" of 2, each picture 2 x 1
// whose first red value names its file (10 x sequence + file).
class sequence_folder {
 public:
  sequence_folder() {
    write("a", 3, 0);
    write("b", 2, 1);
  }
  const std::string& path() const { return folder_.path(); }

 private:
  void write(const std::string& base, int count, int sequence) {
    for (int i = 0; i < count; ++i) {
      picture<3> p(2, 1);
      p.data()[0] = static_cast<std::uint8_t>(10 * sequence + i);
      picture<3>::write_png(folder_.file(base + "000" + std::to_string(i + 1) + ".png"), p);
    }
  }
  oxel::test::temp_folder folder_;
};

std::uint8_t first_red(image_sequence_media_file_decoder& d) {
  picture<4> p;
  if (!d.get_picture_rgba(p)) return 255;
  return p.data()[0];
}

struct step_case {
  std::vector<int> steps;  // from (0, 0)
  position expected;
};

TEST(image_sequence_decoder, steps_run_through_the_sequences_in_turn_and_stop_at_the_end) {
  sequence_folder folder;
  const step_case cases[] = {
      {{}, {0, 0}},
      {{2}, {0, 2}},
      {{2, 1}, {1, 0}},
      {{2, 1, 1}, {1, 1}},
      {{2, 1, 1, 1}, {1, 1}},  // the last file of the last sequence stays
      {{5}, {0, 0}},           // 5 - 3 leaves 2 steps, not below the 2 files of "b"
      {{4}, {1, 1}},
      {{3}, {1, 0}},
      {{0}, {0, 0}},
  };
  for (bool asynchronous : {false, true}) {
    for (const auto& c : cases) {
      image_sequence_media_file_decoder d;
      d.set_asynchronous(asynchronous);
      ASSERT_TRUE(d.open_file(folder.path()));
      for (int n : c.steps) d.step_forward(n);
      d.wait_for_pending_load();
      const position got = d.get_current_position();
      EXPECT_TRUE(got == c.expected) << "async " << asynchronous << " steps " << c.steps.size() << ": (" << got.x
                                     << ", " << got.y << ")";
      EXPECT_EQ(first_red(d), 10 * c.expected.x + c.expected.y);
      EXPECT_EQ(d.get_duration_in_frame(), 3);  // the first sequence only
      EXPECT_TRUE(d.is_open());
      EXPECT_TRUE(d.is_playing());
    }
  }
}

TEST(image_sequence_decoder, missing_or_empty_folders_do_not_open) {
  oxel::test::temp_folder empty;
  image_sequence_media_file_decoder d;
  EXPECT_FALSE(d.open_file(""));
  EXPECT_FALSE(d.open_file(empty.file("absent")));
  EXPECT_FALSE(d.open_file(empty.path()));
  EXPECT_FALSE(d.is_open());
  EXPECT_EQ(d.get_duration_in_frame(), 0);
  d.step_forward(1);  // nothing open: nothing happens
  EXPECT_TRUE(d.get_current_position() == position{});
}

TEST(image_sequence_decoder, unreadable_file_keeps_the_frame_and_closes_until_a_later_load) {
  sequence_folder folder;
  image_sequence_media_file_decoder d;
  d.set_asynchronous(false);
  ASSERT_TRUE(d.open_file(folder.path()));
  std::ofstream(folder.path() + "/a0002.png", std::ios::trunc) << "broken";
  d.step_forward(1);
  EXPECT_FALSE(d.is_open());
  EXPECT_TRUE(d.get_current_position() == (position{0, 0}));
}

using image_sequence_gl_test = gl::test::texture_test;

// The render must not read the picture while the timer thread replaces it:
// it waits for the pending load and shows the requested file.
TEST_F(image_sequence_gl_test, render_waits_for_the_pending_load) {
  sequence_folder folder;
  image_sequence_media_file_decoder d;
  ASSERT_TRUE(d.open_file(folder.path()));
  gl::texture_rectangle first;
  ASSERT_TRUE(d.render_current_frame(first));
  d.step_forward(4);  // posted; the timer thread has not started its ticks yet
  gl::texture_rectangle target;
  ASSERT_TRUE(d.render_current_frame(target));
  EXPECT_TRUE(d.get_current_position() == (position{1, 1}));
  const auto pixels = gl::test::read_texture_rgba(target);
  ASSERT_EQ(pixels.size(), 8u);
  EXPECT_EQ(pixels[0], 11);
  EXPECT_FALSE(target.shares_record_with(first));
}

}  // namespace
}  // namespace oxel::video
