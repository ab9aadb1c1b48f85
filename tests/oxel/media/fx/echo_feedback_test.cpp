/*
 * Checks the echo effect's list of stored frames and its blending, then the two feedback effects,
 * then the saved records of all three. The rendering tests take one path: set parameters by
 * number, feed a rectangle texture, call process while a shader_target exists, and read that
 * target back. Texels go in as 0 to 1 and are compared as 0 to 255, except in the float loop,
 * whose target is read as plain values. The frame list and record tests draw nothing and work on
 * members, parameters and string streams alone.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/media/fx/echo_fx.h"
#include "oxel/media/fx/feedback_float_fx.h"
#include "oxel/media/fx/feedback_fx.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::media::fx {
namespace {

using test::rect_texture;
using test::rgba_f;
using test::shader_target;

class echo_test : public test::time_fx_test {};
// Both feedback classes need their shaders loaded before a test draws with them, so the fixture
// loads the two sets on top of the base setup.
class feedback_test : public test::time_fx_test {
 protected:
  void SetUp() override {
    time_fx_test::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, not this one. Without this
    // check the shader loads would still run after a failed setup.
    if (HasFatalFailure()) return;
    feedback_fx::load_shaders();
    feedback_float_fx::load_shaders();
  }
};

TEST(echo_fx_frame_list, a_frequency_above_the_delay_tends_to_one_stored_frame) {
  echo_fx fx;
  fx.set_parameter_value(3, 10, false);
  fx.set_parameter_value(4, 300, true);
  // Setting the parameter leaves 300 in place even though the delay is 10. The limit against the
  // delay is applied by update_frame_list, so the order of these checks matters.
  EXPECT_EQ(fx.frequency, 300);
  const int first = fx.update_frame_list();
  EXPECT_EQ(fx.frequency, 10) << "limited to the delay before smoothing";
  EXPECT_GT(first, 1) << "the smoothed frequency glides towards 10";
  int count = first;
  // Once the smoothing has settled the list size is delay / frequency = 10 / 10 = 1.
  // update_frame_list moves the smoothed values by one step per call, so the glide can be run here
  // without rendering.
  for (int i = 0; i < 200; ++i) count = fx.update_frame_list();
  EXPECT_EQ(count, 1);
}

TEST(echo_fx_frame_list, sizes_from_a_show_are_kept_to_the_declared_ranges) {
  struct row {
    const char* fields;  // between the class tags of a saved record
    int delay;
    int frequency;
    double filtering;
  };
  // A size that a row's record leaves out is expected at its default: filtering 0.5 in the first
  // row, frequency 1 in the other two.
  const row rows[] = {
      {"<delay> 1000000 </delay> <frequency> -4 </frequency>", 300, 1, 0.5},
      // A filtering above 1 would make the smoothed delay run away from the
      // delay, below 0 and on without bound; below 0 it is no smoothing.
      {"<delay> 20 </delay> <filtering> 1.5 </filtering>", 20, 1, 1.0},
      {"<delay> 20 </delay> <filtering> -3 </filtering>", 20, 1, 0.0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.fields);
    echo_fx fx;
    std::istringstream in(std::string("<echo_fx>\n") + r.fields + " \n</echo_fx>\n");
    fx.read(in);
    EXPECT_EQ(fx.delay, r.delay);
    EXPECT_EQ(fx.frequency, r.frequency);
    EXPECT_EQ(fx.filtering, r.filtering);
    // The parameters have to show the limited value as well, so that the member and its parameter
    // agree after a read.
    EXPECT_EQ(fx.get_parameter(3).value, r.delay);
    EXPECT_EQ(fx.get_parameter(14).value, r.filtering);
    // While the smoothed counts glide, the list keeps 1 to delay frames.
    for (int i = 0; i < 100; ++i) {
      const int count = fx.update_frame_list();
      ASSERT_GE(count, 1) << "update " << i;
      ASSERT_LE(count, r.delay) << "update " << i;
    }
  }
  echo_fx fx;
  // 5e9 is more than a 32-bit int can hold, so this row covers the narrowing of the value as well
  // as the upper limit of 300.
  fx.set_parameter_value(3, 5e9, true);
  EXPECT_EQ(fx.delay, 300);
  fx.set_parameter_value(14, 1.5, true);
  EXPECT_EQ(fx.filtering, 1.0) << "a mapping's value is held too";
}

// The expected composition of the stored frames, per channel (0-255).
float compose_reference(int blend, const std::vector<float>& newest_first) {
  // The list must not be empty, since the minimum, maximum and last value are read without a
  // check. For {60, 30, 0} the results are 30 for blend 1, 0 for 2, 60 for 3, 0 for 4 and 90 for
  // 6.
  const float n = static_cast<float>(newest_first.size());
  switch (blend) {
    case 1: {
      float sum = 0;
      for (float v : newest_first) sum += v / n;
      return std::min(sum, 255.0f);
    }
    case 2: return *std::min_element(newest_first.begin(), newest_first.end());
    case 3: return *std::max_element(newest_first.begin(), newest_first.end());
    // The values run from newest to oldest, so the last one belongs to the frame stored longest
    // ago.
    case 4: return newest_first.back();
    case 6: {
      float sum = 0;
      for (float v : newest_first) sum += v;
      // The sum stops at 255, the largest level an 8-bit channel can show.
      return std::min(sum, 255.0f);
    }
    // No channel can come near -1, so a blend number without a case here fails the comparison
    // instead of passing unnoticed.
    default: return -1;
  }
}

TEST_F(echo_test, five_stored_frames_blend_by_the_blend_function) {
  constexpr int size = 8;
  constexpr int frames = 5;
  std::mt19937 random = gl::test::seeded_generator("echo frames");
  // Levels stop at 60 so that five frames add up to 300 at most. The plain sum then stays below
  // 255 for most pixels and still tells the frames apart, where brighter pictures would nearly all
  // end up white.
  std::uniform_int_distribution<int> level(0, 60);
  std::vector<std::vector<rgba_f>> pictures;
  for (int k = 0; k < frames; ++k) {
    std::vector<rgba_f> texels;
    for (int i = 0; i < size * size; ++i)
      texels.push_back({level(random) / 255.0f, level(random) / 255.0f, level(random) / 255.0f, 1.0f});
    pictures.push_back(texels);
  }
  for (int blend : {1, 2, 3, 4, 6}) {
    SCOPED_TRACE("blend_function " + std::to_string(blend));
    echo_fx fx;
    fx.set_parameter_value(3, frames, false);
    // With filtering 0 the list takes its full size at once, so five renders fill exactly five
    // slots. With smoothing the count would still be gliding when the pictures are compared.
    fx.set_parameter_value(14, 0.0, false);
    fx.set_parameter_value(5, blend, true);
    shader_target target(size, size, false);
    std::vector<rgba_f> out;
    for (int k = 0; k < frames; ++k) {
      const rect_texture input(size, size, pictures[static_cast<std::size_t>(k)]);
      feed(fx, input, size, size);
      fx.process(size, size);
      // Each pass overwrites the result. Only the last one is compared, because only then are all
      // five pictures in the list.
      out = target.read();
    }
    ASSERT_EQ(fx.get_stored_frame_count(), static_cast<std::size_t>(frames));
    for (int i = 0; i < size * size; ++i) {
      for (int c = 0; c < 3; ++c) {
        std::vector<float> values;
        // Going down from the last picture gives the newest-first order compose_reference expects.
        // The rounding brings a level such as 37 / 255 back to 37.
        for (int k = frames - 1; k >= 0; --k)
          values.push_back(std::round(pictures[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)]
                                              [static_cast<std::size_t>(c)] * 255.0f));
        ASSERT_NEAR(out[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)], compose_reference(blend, values),
                    3.0f)
            << "pixel " << i << " channel " << c;
      }
    }
    fx.release_gl_resources();
    // Release empties the list and restarts the capture count, so nothing of this run is left in
    // the effect.
    EXPECT_EQ(fx.get_stored_frame_count(), 0u);
    EXPECT_EQ(fx.get_capture_count(), 0);
  }
}

TEST_F(echo_test, a_lower_delay_without_filtering_drops_the_oldest_frames_at_once) {
  constexpr int size = 4;
  echo_fx fx;
  fx.set_parameter_value(3, 6, false);
  fx.set_parameter_value(14, 0.0, true);
  shader_target target(size, size, false);
  for (int k = 0; k < 6; ++k) {
    const rect_texture input(size, size, test::flat(size, size, test::frame_colour(k)));
    feed(fx, input, size, size);
    fx.process(size, size);
  }
  EXPECT_EQ(fx.get_stored_frame_count(), 6u);
  // The list holds colours 0 to 5 here. The next render adds colour 6 and keeps two frames, 6 and
  // 5, so the oldest one shown is 5. A list that shrank by one frame per render would still show
  // an older colour.
  fx.set_parameter_value(3, 2, true);
  fx.set_parameter_value(5, 4, true);  // "Last": the oldest kept frame
  const rect_texture input(size, size, test::flat(size, size, test::frame_colour(6)));
  feed(fx, input, size, size);
  fx.process(size, size);
  EXPECT_EQ(fx.get_stored_frame_count(), 2u);
  EXPECT_TRUE(test::near_colour(target.read()[0], test::bytes_of(test::frame_colour(5)), 1.0f));
}

TEST_F(echo_test, transition_mode_drains_one_frame_per_capture) {
  constexpr int size = 4;
  echo_fx fx;
  fx.set_parameter_value(3, 3, false);
  fx.set_parameter_value(14, 0.0, true);
  shader_target target(size, size, false);
  const rect_texture input(size, size, test::flat(size, size, test::frame_colour(1)));
  feed(fx, input, size, size);
  for (int k = 0; k < 3; ++k) fx.process(size, size);
  ASSERT_EQ(fx.get_stored_frame_count(), 3u);
  // From here each render takes a frame away instead of adding one: 3 stored frames become 2, 1
  // and 0. The fourth render finds the list empty and stores a frame again, which gives the final
  // 1.
  fx.set_parameter_value(12, 1.0, true);
  std::vector<std::size_t> counts;
  for (int k = 0; k < 4; ++k) {
    fx.process(size, size);
    counts.push_back(fx.get_stored_frame_count());
  }
  EXPECT_EQ(counts, (std::vector<std::size_t>{2, 1, 0, 1}));
}

// Pixel (x, y) of a picture whose 2 x 2 blocks each hold one colour.
rgba_f block_texel(int x, int y) {
  // Integer division gives both pixels of a pair the same block index. Pixel (4, 7) lies in block
  // (2, 3): red 74 + 33 = 107, green 26 + 213 = 239, blue 30 + 30 = 60. At half scale an output
  // pixel covers one whole block, so its colour does not depend on which of the four texels are
  // sampled.
  const int bx = x / 2, by = y / 2;
  return {static_cast<float>((bx * 37 + by * 11) % 256) / 255.0f, static_cast<float>((bx * 13 + by * 71) % 256) / 255.0f,
          static_cast<float>((bx * by * 5 + 30) % 256) / 255.0f, 1.0f};
}

TEST_F(feedback_test, the_previous_output_comes_back_moved_turned_and_scaled) {
  constexpr int size = 16;
  std::vector<rgba_f> texels;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) texels.push_back(block_texel(x, y));
  const rect_texture input(size, size, texels);
  // Each row pairs a change to the effect with the mapping expected from it. An empty source means
  // the trail misses that pixel and the plain input shows there.
  struct row {
    const char* what;
    std::function<void(feedback_fx&)> set;
    // The source pixel of output pixel (x, y), when the trail covers it.
    std::function<std::optional<std::pair<int, int>>(int, int)> source;
  };
  const row rows[] = {
      {"moved a quarter to the right", [](feedback_fx& f) { f.position[0] = 0.25; },
       [](int x, int y) -> std::optional<std::pair<int, int>> {
         // Position counts in picture widths: 0.25 of 16 is 4 pixels. Output x = 4 reads input x =
         // 0, and the columns 0 to 3 are not covered.
         if (x < size / 4) return std::nullopt;
         return std::pair{x - size / 4, y};
       }},
      {"scaled to half about the centre", [](feedback_fx& f) { f.scale[0] = f.scale[1] = 0.5; },
       [](int x, int y) -> std::optional<std::pair<int, int>> {
         // The half-size trail covers 4 to 11 on both axes. Output (5, 6) reads (2, 4), the first
         // texel of its block.
         if (x < size / 4 || x >= 3 * size / 4 || y < size / 4 || y >= 3 * size / 4) return std::nullopt;
         return std::pair{(x - size / 4) * 2, (y - size / 4) * 2};
       }},
      {"turned a quarter about the centre", [](feedback_fx& f) { f.rotation[2] = 0.25; },
       [](int x, int y) -> std::optional<std::pair<int, int>> {
         // Rotation counts in whole turns, so 0.25 is 90 degrees. Output (3, 1) reads input (1,
         // 12), and the square picture stays fully covered.
         return std::pair{y, size - 1 - x};
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    feedback_fx fx;
    fx.set_parameter_value(22, 1.0, true);  // the trail alone where it covers
    r.set(fx);
    feed(fx, input, size, size);
    shader_target target(size, size, false);
    // One render is enough, because the first frame uses the input itself as its previous output.
    // Both the moved trail and the uncovered pixels can therefore be predicted from block_texel.
    fx.process(size, size);
    const std::vector<rgba_f> out = target.read();
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const auto from = r.source(x, y);
        const rgba_f expected = from ? block_texel(from->first, from->second) : block_texel(x, y);
        ASSERT_TRUE(test::near_colour(out[static_cast<std::size_t>(y * size + x)], test::bytes_of(expected), 2.0f))
            << "pixel " << x << ", " << y;
      }
    }
    EXPECT_EQ(fx.get_previous_output().get_width(), size);
  }
}

TEST_F(feedback_test, a_missing_mask_input_draws_nothing_while_the_mask_is_asked) {
  constexpr int size = 4;
  feedback_fx fx;
  // Number 28 switches the mask on in feedback_fx, while in feedback_float_fx the same number is
  // skip_frame. The numbers cannot be carried over from one class to the other.
  fx.set_parameter_value(28, 1.0, true);
  const rect_texture input(size, size, test::flat(size, size, {1, 1, 1, 1}));
  feed(fx, input, size, size);
  shader_target target(size, size, false);
  fx.process(size, size);
  // The input is white, so a pixel of zeros, alpha included, means that not even the plain input
  // was drawn. No trail is kept from such a frame either.
  EXPECT_EQ(target.read()[0], (rgba_f{0, 0, 0, 0}));
  EXPECT_FALSE(fx.get_previous_output().is_valid());
}

TEST_F(feedback_test, the_float_loop_accumulates_and_release_resets_the_counter) {
  constexpr int size = 4;
  feedback_float_fx fx;
  fx.set_parameter_value(20, 1.0, false);   // "Add"
  fx.set_parameter_value(22, 0.5, false);   // half of the trail is added back
  fx.set_parameter_value(29, 0.25, true);   // the input at a quarter
  const rect_texture input(size, size, test::flat(size, size, {1, 1, 1, 1}));
  feed(fx, input, size, size);
  shader_target target(size, size, true);
  // Frame 1 starts the trail from the frame: 0.25 + 0.5 x 0.25; then t(n) = 0.25 + 0.5 t(n-1).
  double expected = 0.25 + 0.5 * 0.25;
  fx.process(size, size);
  // The tolerance is much finer than one 8-bit step of about 0.004, so a loop that rounded its
  // trail to bytes would fail here.
  EXPECT_NEAR(target.read()[0][0], expected, 1e-4);
  // The expected values run 0.375, 0.4375, 0.46875, 0.484375 and approach 0.5. Each frame still
  // differs from the one before by far more than the tolerance.
  for (int k = 0; k < 3; ++k) {
    expected = 0.25 + 0.5 * expected;
    fx.process(size, size);
    EXPECT_NEAR(target.read()[0][0], expected, 1e-4) << "frame " << k + 2;
  }
  EXPECT_EQ(fx.get_frame_counter(), 4);
  fx.release_gl_resources();
  EXPECT_EQ(fx.get_frame_counter(), 0);
  EXPECT_FALSE(fx.get_accumulation().is_valid());
}

TEST(feedback_records, a_float_record_keeps_the_scale_depth_it_has_no_parameter_for) {
  feedback_float_fx fx;
  std::istringstream in("<feedback_float_fx>\n<scale> 2 3 4 </scale> <display_gamma> 2.5 </display_gamma>\n"
                        "<blend_2nd_source> 1 </blend_2nd_source>\n</feedback_float_fx>\n");
  fx.read(in);
  EXPECT_EQ(fx.scale[0], 2);
  // The third scale value lives only in the member. Copying between members and parameters must
  // leave it alone, or the record written below would lose the 4.
  EXPECT_EQ(fx.scale[2], 4);
  EXPECT_EQ(fx.get_parameter(27).value, 3) << "store_parameters ran";
  EXPECT_EQ(fx.get_parameter(32).value, 2.5);
  std::ostringstream out;
  fx.write(out);
  EXPECT_NE(out.str().find("<scale> 2 3 4 </scale>"), std::string::npos) << out.str();
}

TEST(feedback_records, nan_members_are_written_as_zero_and_read_back_so) {
  feedback_fx fx;
  // Standard streams do not reliably read the text of a NaN or an infinity back as a number, so
  // such a member has to be written as 0 to keep the record readable.
  fx.position[1] = std::numeric_limits<double>::quiet_NaN();
  fx.rotation[0] = std::numeric_limits<double>::infinity();
  fx.position[0] = 0.5;
  std::ostringstream out;
  fx.write(out);
  feedback_fx back;
  // Starting from 7 shows that the 0 below was read from the record and is not just what the
  // member held before.
  back.position[1] = 7;
  std::istringstream in(out.str());
  back.read(in);
  EXPECT_EQ(back.position[0], 0.5);
  EXPECT_EQ(back.position[1], 0.0);
  EXPECT_EQ(back.rotation[0], 0.0);
}

// A show's skip_frame (the hold length, 0 to 100) is held to its range
// before the sampling converts it to a frame count.
TEST(feedback_records, a_float_skip_frame_from_a_show_is_held_to_its_range) {
  // The third row lies inside the range and keeps its fraction: the value is limited, not rounded.
  const std::pair<const char*, double> rows[] = {{"1e12", 100}, {"-7", 0}, {"2.5", 2.5}};
  for (const auto& [text, expected] : rows) {
    SCOPED_TRACE(text);
    feedback_float_fx fx;
    std::istringstream in(std::string("<feedback_float_fx>\n<skip_frame> ") + text +
                          " </skip_frame>\n</feedback_float_fx>\n");
    fx.read(in);
    EXPECT_EQ(fx.skip_frame, expected);
    EXPECT_EQ(fx.get_parameter(28).value, expected);
  }
  feedback_float_fx fx;
  fx.set_parameter_value(28, 1e12, true);
  EXPECT_EQ(fx.skip_frame, 100) << "a mapping's value is held too";
}

TEST(feedback_records, unknown_fields_are_read_past_and_other_records_left_unread) {
  feedback_fx fx;
  std::istringstream in("<feedback_fx>\n<skip_frame> 9 </skip_frame> <blend_value> 0.25 </blend_value>\n"
                        "</feedback_fx>\nnext");
  // skip_frame is no field of this class, so its value and closing tag have to be skipped before
  // blend_value can be found. Reading ends right after the record's own closing tag, which leaves
  // "next" for whoever reads the stream afterwards.
  fx.read(in);
  EXPECT_EQ(fx.blend, 0.25);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "next");

  std::istringstream other("<echo_fx> <delay> 3 </delay> </echo_fx>");
  fx.read(other);
  std::string first;
  other >> first;
  EXPECT_EQ(first, "<echo_fx>") << "a record of another effect stays in the stream";
}

TEST(echo_records, flags_read_as_non_zero_and_a_bad_close_tag_is_reported) {
  echo_fx fx;
  std::istringstream in("<echo_fx>\n<fade_in> 7 </fade_in> <bw> 0 </bw> <delay> 12 </delay>\n</echo_fx>\n");
  // Set to true first, so that the false expected below can only come from the 0 in the record.
  fx.black_and_white = true;
  fx.read(in);
  EXPECT_TRUE(fx.fade_in);
  EXPECT_FALSE(fx.black_and_white);
  EXPECT_EQ(fx.get_parameter(3).value, 12);
  std::ostringstream out;
  fx.write(out);
  echo_fx back;
  std::istringstream again(out.str());
  back.read(again);
  EXPECT_EQ(back.delay, 12);
  EXPECT_TRUE(back.fade_in);

  // Bad input is a warning naming the record, never an assertion.
  const oxel::test::log_capture log;
  std::istringstream broken("<echo_fx> <delay> 4 </frequency> </echo_fx>");
  back.read(broken);
  // The effect held 12 from the read before. The 4 stands in front of the wrong closing tag and is
  // still taken over.
  EXPECT_EQ(back.delay, 4);
  EXPECT_EQ(log.count(WARNING, "effect record <echo_fx>: the saved record has \"</frequency>\" where </delay> belongs"), 1)
      << ::testing::PrintToString(log.texts(WARNING));
  // One wrong tag gives one warning in total, so reading on must not report the same mistake
  // again.
  EXPECT_EQ(log.count(WARNING), 1);
}

}  // namespace
}  // namespace oxel::media::fx
