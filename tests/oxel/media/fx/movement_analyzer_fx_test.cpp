#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/log_level.h"
#include "oxel/media/fx/movement_analyzer_fx.h"
#include "oxel/picture/picture.h"
#include "tests/oxel/media/fx/filter_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

// The movement analyser: how long a history each mode keeps, what it shows
// while the history fills, each mode's picture against a plain reference of
// its blending and program, and the reference pictures on disk.
namespace oxel::media::fx {
namespace {

using test::image;
using test::rgba_f;
using ma = movement_analyzer_fx;

constexpr int side = 8;

class movement_analyzer_fx_test : public test::filter_test {
 protected:
  void SetUp() override {
    filter_test::SetUp();
    if (HasFatalFailure()) return;
    ma::load_shaders();
  }
  void set_up(ma& fx, std::vector<std::pair<int, double>> settings) {
    fx.init();
    for (const auto& [id, value] : settings) fx.set_parameter_value(id, value, true);
  }
  // One frame of a flat input of `colour` into a fresh target.
  std::vector<rgba_f> frame_of(ma& fx, const rgba_f& colour) {
    give(fx, image(side, side, colour), 0);
    return frame(fx, side, side);
  }
  static void expect_flat(const std::vector<rgba_f>& out, const rgba_f& want, float tolerance = 0) {
    int reported = 0;
    for (std::size_t i = 0; i < out.size(); ++i)
      if (!test::near_colour(out[i], want, tolerance) && reported++ < 4)
        ADD_FAILURE() << "pixel " << i << ": " << out[i][0] << " " << out[i][1] << " " << out[i][2] << " "
                      << out[i][3] << " instead of " << want[0] << " " << want[1] << " " << want[2] << " " << want[3];
  }
  // The grey the programs write for a value v (0-1), as an 8-bit target keeps it.
  static rgba_f grey(double v) {
    const float g = std::round(static_cast<float>(std::clamp(v, 0.0, 1.0)) * 255.0f);
    return {g, g, g, 255};
  }
};

// The mean of the frames as blending with alpha 1/n builds it in an 8-bit
// target: each frame adds its share, rounded.
std::array<float, 3> blended_mean(const std::vector<int>& frames, int n) {
  std::array<float, 3> sum{0, 0, 0};
  for (int k : frames) {
    const rgba_f c = test::frame_colour(k);
    for (std::size_t i = 0; i < 3; ++i) sum[i] = std::min(255.0f, sum[i] + std::round(c[i] * 255.0f / n));
  }
  return sum;
}

TEST_F(movement_analyzer_fx_test, each_mode_keeps_its_history_length) {
  struct row {
    int mode, duration, offset;
    std::size_t kept;
  };
  const row rows[] = {
      {ma::motion_blur, 3, 1, 7}, {ma::variance, 7, 0, 4}, {ma::difference, 5, 2, 5},
      {ma::reference, 2, 4, 2},   {ma::optical_flow, 2, 3, 7}, {ma::optical_flow_vectors, 1, 0, 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.mode);
    ma fx;
    set_up(fx, {{ma::analysis_mode_id, r.mode}, {ma::time_duration_id, r.duration}, {ma::time_offset_id, r.offset}});
    EXPECT_EQ(fx.history_length(), static_cast<int>(r.kept));
    frame_of(fx, {0.5f, 0.5f, 0.5f, 1});
    EXPECT_EQ(fx.get_history_size(), r.kept);
    fx.release_gl_resources();
  }
}

TEST_F(movement_analyzer_fx_test, motion_blur_stays_cleared_until_its_seven_frames_are_kept) {
  ma fx;
  // Duration 3, offset 1; offset 0 and scale 1 so the output is the mean difference itself.
  set_up(fx, {{ma::offset_id, 0}, {ma::scale_id, 1}});
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    expect_flat(frame_of(fx, test::frame_colour(k)), {0, 0, 0, 0});
  }
  const std::vector<rgba_f> out = frame_of(fx, test::frame_colour(6));
  // Recent window: frames 6, 5, 4; frame 3 skipped; older window: 2, 1, 0.
  const std::array<float, 3> recent = blended_mean({6, 5, 4}, 3);
  const std::array<float, 3> older = blended_mean({2, 1, 0}, 3);
  double sum = 0;
  for (std::size_t i = 0; i < 3; ++i) sum += std::abs(recent[i] - older[i]) / 255.0;
  ASSERT_GT(sum, 0.1);
  expect_flat(out, grey(0.33 * sum), 2);

  // Minimum (1) is old minus new, maximum (2) new minus old, each cut at 0.
  for (int difference_mode : {1, 2}) {
    fx.set_parameter_value(ma::difference_mode_id, difference_mode, true);
    const int k = 6 + difference_mode;
    const std::array<float, 3> r = blended_mean({k, k - 1, k - 2}, 3);
    const std::array<float, 3> o = blended_mean({k - 4, k - 5, k - 6}, 3);
    double d = 0;
    for (std::size_t i = 0; i < 3; ++i) d += (difference_mode == 2 ? r[i] - o[i] : o[i] - r[i]) / 255.0;
    expect_flat(frame_of(fx, test::frame_colour(k)), grey(0.33 * d), 2);
  }
  fx.release_gl_resources();
}

TEST_F(movement_analyzer_fx_test, difference_over_one_frame_compares_with_black_and_variance_needs_four) {
  ma fx;
  set_up(fx, {{ma::analysis_mode_id, ma::difference}, {ma::time_duration_id, 1}});
  for (const rgba_f& c : {rgba_f{0.2f, 0.1f, 0.05f, 1}, rgba_f{0.1f, 0.05f, 0, 1}}) {
    const double sum = (std::round(c[0] * 255) + std::round(c[1] * 255) + std::round(c[2] * 255)) / 255.0;
    expect_flat(frame_of(fx, c), grey((sum - 0.05) * 3), 1);
  }
  // Variance: three cleared frames, then the spread of the four.
  fx.set_parameter_value(ma::analysis_mode_id, ma::variance, true);
  fx.set_parameter_value(ma::offset_id, 0, true);
  fx.set_parameter_value(ma::scale_id, 1, true);
  // The history grows to four: while the two new frames fill the empty
  // places, the output is cleared.
  std::vector<rgba_f> out;
  for (const float level : {0.2f, 0.6f}) {
    out = frame_of(fx, {level, level, level, 1});
    expect_flat(out, {0, 0, 0, 0});
  }
  // The four kept, newest first: 0.6, 0.6, 0.2 and the last difference frame.
  out = frame_of(fx, {0.6f, 0.6f, 0.6f, 1});
  const std::array<std::array<float, 3>, 4> kept = {{{0.6f, 0.6f, 0.6f}, {0.6f, 0.6f, 0.6f}, {0.2f, 0.2f, 0.2f},
                                                     {0.1f, 0.05f, 0.0f}}};
  double s = 0;
  for (std::size_t ch = 0; ch < 3; ++ch) {
    double m = 0, v = 0;
    for (const auto& f : kept) m += std::round(f[ch] * 255) / 255.0 / 4;
    for (const auto& f : kept) v += std::pow(std::round(f[ch] * 255) / 255.0 - m, 2) / 4;
    s += 0.3 * std::sqrt(v);
  }
  expect_flat(out, grey(s), 1);
  fx.release_gl_resources();
}

TEST_F(movement_analyzer_fx_test, optical_flow_of_a_still_picture_is_mid_grey_in_red_and_green_and_no_blue) {
  for (const int mode : {ma::optical_flow, ma::optical_flow_vectors}) {
    SCOPED_TRACE(mode);
    ma fx;
    set_up(fx, {{ma::analysis_mode_id, mode}, {ma::time_duration_id, 1}, {ma::time_offset_id, 0}});
    // While the two frames fill, the output is the flow picture's rest colour.
    expect_flat(frame_of(fx, {0.3f, 0.7f, 0.2f, 1}), {128, 128, 0, 0}, 1);
    expect_flat(frame_of(fx, {0.3f, 0.7f, 0.2f, 1}), {128, 128, 0, 255}, 1);
    fx.release_gl_resources();
  }
}

TEST_F(movement_analyzer_fx_test, flow_vectors_of_a_ramp_moving_right_point_right_from_the_centre) {
  // A ramp rising to the right by 6 levels a pixel, moved one pixel to the
  // right: the older frame is brighter by 6 levels, along a gradient to the
  // right, so the flow is 6 / 255 x 0.99 x scale 5 in x, towards the motion.
  constexpr int wide = 33;
  const auto ramp = [](int shift) {
    image picture(wide, wide);
    for (int y = 0; y < wide; ++y)
      for (int x = 0; x < wide; ++x) {
        const float v = static_cast<float>(std::max(0, x - shift) * 6) / 255.0f;
        picture.at(x, y) = {v, v, v, 1};
      }
    return picture;
  };
  ma fx;
  set_up(fx, {{ma::analysis_mode_id, ma::optical_flow_vectors},
              {ma::time_duration_id, 1},
              {ma::time_offset_id, 0},
              {ma::scale_id, 5}});
  give(fx, ramp(0), 0);
  frame(fx, wide, wide);
  give(fx, ramp(1), 0);
  const std::vector<rgba_f> out = frame(fx, wide, wide);
  const auto at = [&out](int x, int y) { return out[static_cast<std::size_t>(y * wide + x)]; };
  // Away from the lines: red above one half, green at it, blue the mean change.
  const double vx = 6.0 / 255 * 0.99 * 5;
  EXPECT_TRUE(test::near_colour(at(8, 4), {std::round(static_cast<float>((vx / 2 + 0.5) * 255)), 128, 6, 255}, 2))
      << at(8, 4)[0] << " " << at(8, 4)[1] << " " << at(8, 4)[2];
  // The mean vector: blue from the centre (16.5, 16.5) about 3.7 pixels to the right, not to the left.
  for (int x : {17, 18, 19}) EXPECT_EQ(at(x, 16), (rgba_f{0, 0, 255, 255})) << x;
  for (int x : {13, 14}) EXPECT_NE(at(x, 16), (rgba_f{0, 0, 255, 255})) << x;
  EXPECT_NE(at(17, 12), (rgba_f{0, 0, 255, 255}));
  fx.release_gl_resources();
}

TEST_F(movement_analyzer_fx_test, reference_mode_without_a_file_grabs_the_input_and_saves_it_as_reference_0) {
  const oxel::test::working_folder folder;
  std::filesystem::create_directories("content");
  const oxel::test::log_capture log;
  ma fx;
  set_up(fx, {{ma::analysis_mode_id, ma::reference}, {ma::time_duration_id, 1}});
  const rgba_f still{0.4f, 0.4f, 0.4f, 1};
  expect_flat(frame_of(fx, still), {0, 0, 0, 255});
  EXPECT_EQ(log.count(WARNING, "movement_fx : failed to load reference"), 1);
  EXPECT_EQ(log.count(INFO, "MovementFX - grab reference"), 1);
  EXPECT_EQ(fx.selected_reference, 0);
  EXPECT_EQ(fx.get_parameter(ma::reference_id).value, 0);
  std::ifstream file("content/ma_0.ref.ppm", std::ios::binary);
  std::string magic(2, ' ');
  file.read(magic.data(), 2);
  EXPECT_EQ(magic, "P6");
  oxel::picture<3> saved;
  ASSERT_TRUE(oxel::picture<3>::load_ppm("content/ma_0.ref.ppm", saved));
  EXPECT_EQ(saved.width(), side);
  EXPECT_EQ(saved.get_value(3, 3), 102);

  // The reference stays: another input differs from it.
  expect_flat(frame_of(fx, {0.6f, 0.6f, 0.6f, 1}), grey((0.33 * 3 * 51 / 255.0 - 0.05) * 3), 2);
  EXPECT_EQ(log.count(WARNING), 1);
  fx.release_gl_resources();

  // A new effect with reference 0 chosen loads the file: the same still
  // input gives black, with no warning and no grab.
  ma again;
  set_up(again, {{ma::analysis_mode_id, ma::reference}, {ma::time_duration_id, 1}, {ma::reference_id, 0}});
  expect_flat(frame_of(again, still), {0, 0, 0, 255});
  expect_flat(frame_of(again, {0.6f, 0.6f, 0.6f, 1}), grey((0.33 * 3 * 51 / 255.0 - 0.05) * 3), 2);
  EXPECT_EQ(log.count(WARNING), 1);
  EXPECT_EQ(log.count(INFO, "MovementFX - grab reference"), 1);

  // The reference button asks for a grab at the next frame, the combo for a reload.
  std::vector<fx_parameter*> changed;
  again.set_ui_id_base(1000);
  oglui::event press(oglui::event_type::value_changed, 1000 + ma::grab_button_id, 1);
  EXPECT_TRUE(again.on_panel_event(press, changed));
  EXPECT_TRUE(again.is_grab_requested());
  expect_flat(frame_of(again, {0.6f, 0.6f, 0.6f, 1}), {0, 0, 0, 255});
  EXPECT_FALSE(again.is_grab_requested());
  oglui::event choose(oglui::event_type::value_changed, 1000 + ma::reference_id, 5);
  EXPECT_TRUE(again.on_panel_event(choose, changed));
  EXPECT_EQ(again.selected_reference, 5);
  EXPECT_TRUE(again.is_reload_requested());
  // File 5 does not exist: the input is grabbed and saved under its name.
  frame_of(again, still);
  EXPECT_TRUE(std::filesystem::exists("content/ma_5.ref.ppm"));
  again.release_gl_resources();
}

TEST_F(movement_analyzer_fx_test, a_project_without_a_numbered_reference_takes_the_old_file_as_reference_0) {
  const oxel::test::working_folder folder;
  std::filesystem::create_directories("content");
  ASSERT_TRUE(oxel::picture<3>::save_ppm(ma::legacy_reference_path,
                                        oxel::picture<3>(side, side, std::vector<std::uint8_t>(side * side * 3, 102))));
  ma fx;
  fx.init();
  std::istringstream in("<movement_analyzer_fx> <analysis_mode> 3 </analysis_mode> <time_duration> 1 "
                        "</time_duration> <selected_reference> -1 </selected_reference> </movement_analyzer_fx>");
  fx.read(in);
  EXPECT_EQ(fx.selected_reference, 0);
  EXPECT_EQ(fx.get_parameter(ma::reference_id).value, 0);
  EXPECT_TRUE(std::filesystem::exists("content/ma_0.ref.ppm"));
  const oxel::test::log_capture log;
  expect_flat(frame_of(fx, {0.4f, 0.4f, 0.4f, 1}), {0, 0, 0, 255});
  EXPECT_EQ(log.count(WARNING), 0);
  fx.release_gl_resources();
}

TEST_F(movement_analyzer_fx_test, its_block_holds_the_members_and_bounds_the_history_counts) {
  ma fx;
  std::ostringstream out;
  fx.write(out);
  EXPECT_EQ(out.str(),
            "<movement_analyzer_fx>\n<scale> 3 </scale> <offset> 0.05 </offset> <analysis_mode> 2 </analysis_mode> "
            "<difference_mode> 0 </difference_mode> <time_duration> 3 </time_duration> <time_offset> 1 "
            "</time_offset> <oflow_distance> 1 </oflow_distance> <selected_reference> -1 </selected_reference> "
            "\n</movement_analyzer_fx>\n");
  ma loaded;
  std::istringstream in("<movement_analyzer_fx> <time_duration> 1000000 </time_duration> <odd> <scale> 2.5 "
                        "</scale> <time_offset> -4 </time_offset> <analysis_mode> 4 </analysis_mode> "
                        "<oflow_distance> 2 </oflow_distance> </movement_analyzer_fx> next");
  loaded.read(in);
  EXPECT_EQ(loaded.time_duration, 15);
  EXPECT_EQ(loaded.time_offset, 0);
  EXPECT_EQ(loaded.scale, 2.5);
  EXPECT_EQ(loaded.get_parameter(ma::analysis_mode_id).value, 4);
  EXPECT_EQ(loaded.get_parameter(ma::oflow_distance_id).value, 2);
  EXPECT_EQ(loaded.history_length(), 30);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "next");
  // Leaving reference mode asks for a grab and picks file 0.
  loaded.set_parameter_value(ma::analysis_mode_id, ma::reference, true);
  EXPECT_FALSE(loaded.is_grab_requested());
  loaded.set_parameter_value(ma::analysis_mode_id, ma::difference, true);
  EXPECT_TRUE(loaded.is_grab_requested());
  EXPECT_EQ(loaded.selected_reference, 0);
}

}  // namespace
}  // namespace oxel::media::fx
