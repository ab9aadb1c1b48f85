/*
 * Draws the two feedback effects, and the echo effect once, into GL targets and compares the
 * pixels with values worked out in C++. A test sets numbered parameters, hands over an input
 * picture, calls process once per frame and reads the target back. The effect object carries its
 * trail from one process call to the next, so the number and order of those calls decide the
 * result, and a case that needs a fresh trail makes a new effect. The fixture loads the shaders
 * before the first drawing. The last test checks the text records alone and does without the
 * fixture.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/media/fx/echo_fx.h"
#include "oxel/media/fx/feedback_float_fx.h"
#include "oxel/media/fx/feedback_fx.h"
#include "oxel/sg/capture_origin.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"

namespace oxel::media::fx {
namespace {

using test::rect_texture;
using test::rgba_f;
using test::shader_target;

// Loads the shaders of both feedback effects on top of what the base fixture prepares.
class feedback_trail_test : public test::time_fx_test {
 protected:
  void SetUp() override {
    time_fx_test::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the shaders would be loaded on top of a failed set-up.
    if (HasFatalFailure()) return;
    feedback_fx::load_shaders();
    feedback_float_fx::load_shaders();
  }
};

// Values of parameter 20, the one that the blend_function tag of the records fills.
constexpr int trail_blend_mix = 2;
constexpr int trail_fade_out = 8;

// A picture whose pixels all differ: every pixel shows where it came from.
std::vector<rgba_f> trail_gradient(int size, int shift) {
  // The factors 29 and 31 are odd, so modulo 256 no two columns share a red level and no two rows
  // a green one, up to 256 of them. With shift 90, column 6 gets (174 + 90) % 256 = 8. The shift
  // moves red and green only; blue is the same for any shift.
  std::vector<rgba_f> texels;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      texels.push_back({static_cast<float>((x * 29 + shift) % 256) / 255.0f,
                        static_cast<float>((y * 31 + shift) % 256) / 255.0f,
                        static_cast<float>((x * 7 + y * 13 + 40) % 256) / 255.0f, 1.0f});
  return texels;
}

// Expected colour on the 0-255 scale, so the tolerances given to near_colour count 8-bit levels.
rgba_f trail_pixel(const std::vector<rgba_f>& picture, int size, int x, int y) {
  return test::bytes_of(picture[static_cast<std::size_t>(y * size + x)]);
}

// Parameter 22 weighs the trail against the input. At 0 the trail adds nothing and frame k shows
// picture k; at 1 the trail covers the input, and as it started from the first picture, that one
// stays for all three frames.
TEST_F(feedback_trail_test, mix_blend_zero_shows_the_input_and_one_keeps_the_first_frame) {
  constexpr int size = 8;
  const std::vector<std::vector<rgba_f>> frames = {trail_gradient(size, 0), trail_gradient(size, 90),
                                                   trail_gradient(size, 170)};
  for (const double blend : {0.0, 1.0}) {
    SCOPED_TRACE("blend " + std::to_string(blend));
    // Made anew for each blend value, but kept over the three frames: a trail left from the other
    // value would change what the first frame shows.
    feedback_fx fx;
    fx.set_parameter_value(20, trail_blend_mix, false);
    fx.set_parameter_value(22, blend, true);
    shader_target target(size, size, false);
    for (std::size_t k = 0; k < frames.size(); ++k) {
      const rect_texture input(size, size, frames[k]);
      feed(fx, input, size, size);
      fx.process(size, size);
      const std::vector<rgba_f> out = target.read();
      const std::vector<rgba_f>& expected = blend == 0.0 ? frames[k] : frames[0];
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
          ASSERT_TRUE(test::near_colour(out[static_cast<std::size_t>(y * size + x)],
                                        trail_pixel(expected, size, x, y), 1.0f))
              << "frame " << k << " pixel " << x << ", " << y;
    }
  }
}

// At blend weight 1 the output is the trail alone, moved once per frame, so the moves compound.
// The first frame is moved already: one frame at scale_x -1 gives the mirrored picture.
TEST_F(feedback_trail_test, turns_and_mirrors_add_up_from_frame_to_frame) {
  constexpr int size = 16;
  const std::vector<rgba_f> picture = trail_gradient(size, 5);
  struct row {
    const char* what;
    int rotation_z_quarter;  // parameter 4 in quarters of a turn
    double scale_x;
    int frames;
    // The input pixel that output pixel (x, y) shows.
    std::function<std::pair<int, int>(int, int)> source;
  };
  // On 16 pixels a side, output pixel (3, 5) shows input pixel (12, 10) after two quarter turns
  // and (10, 3) after three. A half turn looks the same in either direction, so it is the row with
  // three turns that pins down the sense of rotation.
  const row rows[] = {
      {"a quarter turn per frame: a half turn after two", 1, 1.0, 2,
       [](int x, int y) { return std::pair{size - 1 - x, size - 1 - y}; }},
      {"a quarter turn per frame: three quarters after three", 1, 1.0, 3,
       [](int x, int y) { return std::pair{size - 1 - y, x}; }},
      {"scale_x -1 mirrors about the centre", 0, -1.0, 1, [](int x, int y) { return std::pair{size - 1 - x, y}; }},
      {"mirrored twice is the picture again", 0, -1.0, 2, [](int x, int y) { return std::pair{x, y}; }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    feedback_fx fx;
    fx.set_parameter_value(20, trail_blend_mix, false);
    fx.set_parameter_value(22, 1.0, false);
    // Parameter 4 counts whole turns: one quarter is 0.25, and the mirror rows leave it at 0.
    fx.set_parameter_value(4, 0.25 * r.rotation_z_quarter, false);
    fx.set_parameter_value(26, r.scale_x, true);
    const rect_texture input(size, size, picture);
    feed(fx, input, size, size);
    shader_target target(size, size, false);
    // The input is fed once and stays the same; what changes between these calls is the trail kept
    // inside the effect.
    for (int k = 0; k < r.frames; ++k) fx.process(size, size);
    const std::vector<rgba_f> out = target.read();
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const auto [sx, sy] = r.source(x, y);
        ASSERT_TRUE(test::near_colour(out[static_cast<std::size_t>(y * size + x)], trail_pixel(picture, size, sx, sy),
                                      2.0f))
            << "pixel " << x << ", " << y;
      }
    }
  }
}

// One effect draws at 8 x 8 and then at 4 x 4. With the weight at 1, an old trail that survived
// the change would cover the new input completely, so seeing the small picture proves the restart.
TEST_F(feedback_trail_test, a_new_output_size_restarts_the_trail_from_the_current_picture) {
  feedback_fx fx;
  fx.set_parameter_value(22, 1.0, true);  // "Mix" by default: a frozen trail
  const std::vector<rgba_f> large = trail_gradient(8, 0);
  const std::vector<rgba_f> small = trail_gradient(4, 120);
  {
    const rect_texture input(8, 8, large);
    feed(fx, input, 8, 8);
    shader_target target(8, 8, false);
    fx.process(8, 8);
    EXPECT_EQ(fx.get_previous_output().get_width(), 8);
  }
  const rect_texture input(4, 4, small);
  feed(fx, input, 4, 4);
  shader_target target(4, 4, false);
  fx.process(4, 4);
  // The kept frame must follow the output size, not hold on to the 8 x 8 one.
  EXPECT_EQ(fx.get_previous_output().get_width(), 4);
  const std::vector<rgba_f> out = target.read();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_TRUE(test::near_colour(out[static_cast<std::size_t>(y * 4 + x)], trail_pixel(small, 4, x, y), 1.0f))
          << "pixel " << x << ", " << y;
  // The same after a GL release: the trail starts again from the picture.
  fx.release_gl_resources();
  EXPECT_FALSE(fx.get_previous_output().is_valid());
}

// Drawn into a part of a larger target, the effects copy their picture back
// from that part's origin, not from the target's corner.
TEST_F(feedback_trail_test, the_kept_frames_are_copied_from_the_capture_origin) {
  constexpr int size = 4;
  constexpr int target_width = 8;
  constexpr int origin_x = 2;
  constexpr int origin_y = 1;
  const std::vector<rgba_f> picture = trail_gradient(size, 60);
  const rect_texture input(size, size, picture);
  struct origin_reset {
    // The capture origin is a global. The destructor puts it back to its default however the test
    // is left; otherwise later tests in the same process would copy from (2, 1).
    ~origin_reset() { sg::fx_capture_origin = {}; }
  } reset;
  sg::fx_capture_origin = {origin_x, origin_y};
  struct row {
    const char* what;
    std::function<std::unique_ptr<light_fx>()> make;
  };
  const row rows[] = {
      {"feedback keeping its first frame",
       [] {
         auto fx = std::make_unique<feedback_fx>();
         fx->set_parameter_value(20, trail_blend_mix, false);
         fx->set_parameter_value(22, 1.0, true);
         return fx;
       }},
      {"echo showing the older of two frames",
       [] {
         auto fx = std::make_unique<echo_fx>();
         fx->set_parameter_value(5, 4, false);   // "Last"
         fx->set_parameter_value(14, 0, false);  // no smoothing
         fx->set_parameter_value(3, 2, true);    // delay
         return fx;
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::unique_ptr<light_fx> fx = r.make();
    shader_target target(target_width, 6, false);
    // The viewport decides where the effect draws, the capture origin where it copies from. Both
    // must name the same corner, and the 4 x 4 square at (2, 1) fits the 8 x 6 target.
    glViewport(origin_x, origin_y, size, size);
    feed(*fx, input, size, size);
    // The first call keeps a copy of what it drew and the second shows that copy. A copy taken
    // from the target's corner would come back shifted by two columns and one row.
    fx->process(size, size);
    fx->process(size, size);
    const std::vector<rgba_f> out = target.read();
    int wrong = 0;
    // Input pixel (0, 0) lies at index (0 + 1) * 8 + 0 + 2 = 10 of the target.
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        if (!test::near_colour(out[static_cast<std::size_t>((y + origin_y) * target_width + x + origin_x)],
                               trail_pixel(picture, size, x, y), 1.0f))
          ++wrong;
    EXPECT_EQ(wrong, 0) << "pixels of the viewport that differ from the input";
  }
}

// Parameter 28 is the number of frames passed over between two samples, so 3 means a period of 4.
// Each frame has its own level, which tells from the output which frame is being held.
TEST_F(feedback_trail_test, float_sampling_holds_every_nth_frame_at_the_blend_power) {
  constexpr int size = 4;
  struct row {
    const char* what;
    double skip_frame;
    bool on_the_member;  // set past the parameter, as code may
    int every;           // the frames taken are the multiples of this
  };
  const row rows[] = {
      {"skip_frame 3 takes every fourth frame", 3.0, false, 4},
      {"a skip_frame past the int range converts without overflow: the first frame is held", 1e12, true, 1000},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    feedback_float_fx fx;
    fx.set_parameter_value(20, trail_blend_mix, false);
    fx.set_parameter_value(22, 0.0, false);  // no trail: the held picture alone
    fx.set_parameter_value(29, 0.5, false);  // at half
    fx.set_parameter_value(28, r.skip_frame, true);
    // Set after the parameter, so that this value is the one in force when process runs. 1e12 is
    // far above the largest 32-bit int, about 2.1e9.
    if (r.on_the_member) fx.skip_frame = r.skip_frame;
    shader_target target(size, size, true);
    for (int k = 0; k < 10; ++k) {
      const float level = static_cast<float>(10 + 20 * k) / 255.0f;
      const rect_texture input(size, size, test::flat(size, size, {level, level * 0.5f, 1.0f - level, 1.0f}));
      feed(fx, input, size, size);
      fx.process(size, size);
      // Integer division rounds down to the last sampled frame: with a period of 4, frame 6 gives
      // 6 / 4 * 4 = 4, whose level is 90 / 255. With a period of 1000 all ten frames give 0.
      const int sampled = k / r.every * r.every;
      const float held = static_cast<float>(10 + 20 * sampled) / 255.0f;
      // The picture is flat, so one pixel stands for all. Red moves by 0.5 * 20 / 255, about
      // 0.039, from one frame's level to the next, far more than the tolerance, so a wrong held
      // frame cannot pass.
      const rgba_f got = target.read()[5];
      EXPECT_NEAR(got[0], 0.5f * held, 2e-3f) << "frame " << k << " shows frame " << sampled;
      EXPECT_NEAR(got[1], 0.25f * held, 2e-3f) << "frame " << k;
      EXPECT_NEAR(got[2], 0.5f * (1.0f - held), 2e-3f) << "frame " << k;
    }
    // The counter advances on held frames too, not just on sampled ones.
    EXPECT_EQ(fx.get_frame_counter(), 10);
  }
}

TEST_F(feedback_trail_test, fade_out_keeps_the_brighter_input_and_mixes_the_darker) {
  constexpr int size = 4;
  constexpr float b = 0.5f;
  feedback_float_fx fx;
  fx.set_parameter_value(20, trail_fade_out, false);
  fx.set_parameter_value(22, b, true);
  shader_target target(size, size, true);
  // Left half and right half run different sequences of levels.
  const std::vector<std::pair<float, float>> levels = {{0.8f, 0.1f}, {0.2f, 0.6f}, {0.9f, 0.3f}, {0.1f, 0.05f}};
  float trail_left = 0, trail_right = 0;
  // The rule per pixel, with b = 0.5. The left half runs 0.8, then 0.2 * 0.5 + 0.8 * 0.5 = 0.5,
  // then 0.9 as the input is brighter, then 0.5. The right half runs 0.1, 0.6, 0.45, 0.25.
  const auto next = [](float in, float trail, bool first) {
    if (first) return in;  // the trail starts from the first picture
    return in > trail ? in : in * (1 - b) + trail * b;
  };
  for (std::size_t k = 0; k < levels.size(); ++k) {
    std::vector<rgba_f> texels;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const float v = x < size / 2 ? levels[k].first : levels[k].second;
        texels.push_back({v, v, v, 1});
      }
    const rect_texture input(size, size, texels, true);
    feed(fx, input, size, size);
    fx.process(size, size);
    // The reference continues from its own last value, not from the pixels read back, so an error
    // in one frame is not carried into the expectation for the next.
    trail_left = next(levels[k].first, trail_left, k == 0);
    trail_right = next(levels[k].second, trail_right, k == 0);
    const std::vector<rgba_f> out = target.read();
    // Index 0 is the first pixel of a row and size - 1 its last, one in each half. The levels are
    // grey, so red and blue serve equally.
    EXPECT_NEAR(out[0][0], trail_left, 1e-4f) << "frame " << k;
    EXPECT_NEAR(out[static_cast<std::size_t>(size - 1)][2], trail_right, 1e-4f) << "frame " << k;
  }
}

TEST_F(feedback_trail_test, display_gamma_two_squares_each_channel) {
  constexpr int size = 8;
  std::mt19937 random = gl::test::seeded_generator("feedback display");
  std::uniform_real_distribution<float> level(0.0f, 1.0f);
  std::vector<rgba_f> texels;
  for (int i = 0; i < size * size; ++i) texels.push_back({level(random), level(random), level(random), 1.0f});
  feedback_float_fx fx;
  fx.set_parameter_value(20, trail_blend_mix, false);
  fx.set_parameter_value(22, 0.0, false);  // the output is the input
  // With 31 at 1 and the display offset, 30, at 0, the gamma in 32 acts alone. It is the exponent
  // itself, not its inverse: 0.5 comes out as 0.25.
  fx.set_parameter_value(31, 1.0, false);
  fx.set_parameter_value(30, 0.0, false);
  fx.set_parameter_value(32, 2.0, true);
  const rect_texture input(size, size, texels, true);
  feed(fx, input, size, size);
  shader_target target(size, size, true);
  fx.process(size, size);
  const std::vector<rgba_f> out = target.read();
  for (int i = 0; i < size * size; ++i)
    for (int c = 0; c < 3; ++c) {
      const float v = texels[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)];
      ASSERT_NEAR(out[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)], v * v, 1e-4f)
          << "pixel " << i << " channel " << c;
    }
}

// The mask is input 1 and parameter 28 switches it on. The weight of 1 would freeze the first
// picture everywhere, so the second one can show only where the mask hides the trail.
TEST_F(feedback_trail_test, a_bright_mask_hides_the_trail_of_an_rgb_input) {
  constexpr int size = 8;
  const std::vector<rgba_f> first = trail_gradient(size, 0);
  const std::vector<rgba_f> second = trail_gradient(size, 128);
  // White on the left half, black on the right half.
  std::vector<rgba_f> mask_texels;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) mask_texels.push_back(x < size / 2 ? rgba_f{1, 1, 1, 1} : rgba_f{0, 0, 0, 1});
  const rect_texture mask(size, size, mask_texels);
  feedback_fx fx;
  fx.set_parameter_value(20, trail_blend_mix, false);
  fx.set_parameter_value(22, 1.0, false);
  fx.set_parameter_value(28, 1.0, true);
  fx.set_input(1, gl::texture_rectangle(GL_RGB8, mask.name(), size, size, 0));
  shader_target target(size, size, false);
  std::vector<rgba_f> out;
  for (const std::vector<rgba_f>* picture : {&first, &second}) {
    const rect_texture input(size, size, *picture);
    // The texture is announced as GL_RGB8, which puts the effect on its path for inputs without
    // alpha.
    fx.set_input(0, gl::texture_rectangle(GL_RGB8, input.name(), size, size, 0));
    fx.process(size, size);
    out = target.read();
  }
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Under white the trail is transparent and the new picture shows; under
      // black the trail of the first picture covers it.
      const rgba_f expected = trail_pixel(x < size / 2 ? second : first, size, x, y);
      const rgba_f got = out[static_cast<std::size_t>(y * size + x)];
      // Alpha is set to 255 on both sides, so only the colours count. A hundredth of the trail can
      // shift a channel by at most 2.55 levels, which the tolerance of 3 covers.
      ASSERT_TRUE(test::near_colour({got[0], got[1], got[2], 255}, {expected[0], expected[1], expected[2], 255}, 3.0f))
          << "white is 0.99 bright, so a hundredth of the trail stays; "
          << "pixel " << x << ", " << y;
    }
}

// One frame over a flat input of level i: the trail (the same picture) goes
// over it with the mode's factors; b is the blend weight.
TEST_F(feedback_trail_test, the_blend_table_weighs_the_trail_by_vertex_or_constant_alpha) {
  constexpr int size = 4;
  constexpr float i = 77.0f / 255.0f;
  constexpr float b = 0.5f;
  struct row {
    int mode;
    float alpha_input;   // feedback, RGBA input: constant alpha for Add and Mix only
    float opaque_input;  // feedback, RGB input: vertex alpha b
    float floating;      // float feedback: constant alpha b
  };
  // With i about 0.302 and b = 0.5, mode 3 gives 0.393 for an RGBA input, where the trail or input
  // term keeps its full weight, and 0.242 where b applies. Mode 2 mixes a picture with itself, so
  // its row holds for any weight.
  const row rows[] = {
      {1, i * b + i, i * b + i, i * b + i},
      {2, i, i, i},
      {3, i * i + i, i * i + i * b, i * i + i * b},
      {4, i * (1 - i) + i, i * (1 - i) + i * b, i * (1 - i) + i * b},
      {5, i + i * i, i * b + i * i, i * b + i * i},
      {6, i + i * (1 - i), i * b + i * (1 - i), i * b + i * (1 - i)},
      {7, i + i, i * b + i * b, i * b + i * b},
  };
  const rect_texture input(size, size, test::flat(size, size, {i, i, i, 1}));
  for (const row& r : rows) {
    SCOPED_TRACE("mode " + std::to_string(r.mode));
    for (const bool alpha : {true, false}) {
      // A new effect per input format, so that the trail is again just the one input picture.
      feedback_fx fx;
      fx.set_parameter_value(20, r.mode, false);
      fx.set_parameter_value(22, b, true);
      // The same texture is announced as RGBA or RGB; this format alone selects between the first
      // two columns of the table.
      fx.set_input(0, gl::texture_rectangle(alpha ? GL_RGBA8 : GL_RGB8, input.name(), size, size, 0));
      shader_target target(size, size, false);
      fx.process(size, size);
      const float expected = std::min(alpha ? r.alpha_input : r.opaque_input, 1.0f) * 255.0f;
      EXPECT_NEAR(target.read()[0][0], expected, 2.0f) << (alpha ? "RGBA input" : "RGB input");
      // The blend colour is state of the GL context and outlives the effect, so a leftover b would
      // reach later drawing that blends by the constant colour or alpha.
      GLfloat colour[4] = {};
      glGetFloatv(GL_BLEND_COLOR, colour);
      EXPECT_EQ(colour[0], 1.0f);
      EXPECT_EQ(colour[3], 1.0f) << "the constant colour goes back to white";
    }
    feedback_float_fx floating;
    floating.set_parameter_value(20, r.mode, false);
    floating.set_parameter_value(22, b, true);
    feed(floating, input, size, size);
    shader_target target(size, size, true);
    floating.process(size, size);
    EXPECT_NEAR(target.read()[0][0], r.floating, 3e-3f) << "float feedback";
  }
}

// Reading and writing records needs neither the fixture nor loaded shaders.
TEST(feedback_trail_records, both_blocks_read_back_in_any_tag_order) {
  feedback_fx fx;
  std::istringstream in("<feedback_fx>\n<blend_2nd_source> 1 </blend_2nd_source> <scale> -1 0.5 0 </scale> "
                        "<blend_function> 7 </blend_function> <position> 0.25 -0.5 0 </position> "
                        "<afterimage> 0.3 </afterimage> <rotation> 0 0 0.75 </rotation> "
                        "<blend_value> 0.6 </blend_value>\n</feedback_fx>\n");
  fx.read(in);
  EXPECT_TRUE(fx.second_source_mask);
  // The mask tag must arrive both in the member and in parameter 28.
  EXPECT_EQ(fx.get_parameter(28).value, 1);
  EXPECT_EQ(fx.get_parameter(26).value, -1);
  EXPECT_EQ(fx.get_parameter(27).value, 0.5);
  EXPECT_EQ(fx.get_parameter(20).value, 7);
  EXPECT_EQ(fx.get_parameter(24).value, 0.25);
  EXPECT_EQ(fx.get_parameter(25).value, -0.5);
  // Of the three rotation numbers, the third is the one that lands in parameter 4.
  EXPECT_EQ(fx.get_parameter(4).value, 0.75);
  EXPECT_EQ(fx.get_parameter(23).value, 0.3);
  EXPECT_EQ(fx.get_parameter(22).value, 0.6);

  std::ostringstream out;
  fx.write(out);
  // Writing has a fixed tag order, whatever order was read. The comparison is by character, so the
  // double spaces after the first four tags are part of the format.
  EXPECT_EQ(out.str(),
            "<feedback_fx>\n<position> 0.25 -0.5 0 </position>  <rotation> 0 0 0.75 </rotation>  "
            "<scale> -1 0.5 0 </scale>  <blend_value> 0.6 </blend_value>  <afterimage> 0.3 </afterimage> "
            "<blend_function> 7 </blend_function> <blend_2nd_source> 1 </blend_2nd_source> \n</feedback_fx>\n");

  feedback_float_fx floating;
  // A block may hold just some of the tags. Numbers are not shared between the effects: 28 is
  // skip_frame here but the mask switch in feedback_fx.
  std::istringstream float_in("<feedback_float_fx>\n<display_gamma> 2 </display_gamma> <skip_frame> 3 </skip_frame> "
                              "<blend_function> 8 </blend_function> <display_offset> -0.1 </display_offset>\n"
                              "</feedback_float_fx>\n");
  floating.read(float_in);
  EXPECT_EQ(floating.get_parameter(32).value, 2);
  EXPECT_EQ(floating.get_parameter(28).value, 3);
  EXPECT_EQ(floating.get_parameter(20).value, 8);
  EXPECT_EQ(floating.get_parameter(30).value, -0.1);
}

}  // namespace
}  // namespace oxel::media::fx
