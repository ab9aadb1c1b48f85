/*
 * Checks the waveform effect in three ways: the choices its combos offer while an audio device
 * runs or is stopped, the settings that survive a write and a read, and the curve it draws into an
 * offscreen target. The device manager is a singleton, so the test that starts a device also stops
 * it again. The wave phase is static and shared by all effect objects, so the drawing test sets it
 * to 0 before it counts frames.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oxel/audio/audio_device_manager.h"
#include "oxel/media/fx/wave_fx.h"
#include "oxel/singleton.h"
#include "tests/oxel/media/fx/fx_test_support.h"
#include "tests/oxel/media/fx/generator_test_support.h"

namespace oxel::media::fx {
namespace {

using test::pixel;
using test::rgba_f;

audio::audio_device_manager& wave_devices() { return *singleton<audio::audio_device_manager>::get_instance(); }

// Joins each item to name=id, so that one vector comparison checks the names, the ids, their order
// and the count together.
std::vector<std::string> wave_item_names(const fx_parameter& p) {
  std::vector<std::string> names;
  for (const combo_item& item : p.combo_items) names.push_back(item.name + "=" + std::to_string(item.id));
  return names;
}

TEST(wave_fx_choices, the_combos_list_the_running_device_and_its_channels_without_duplicates) {
  wave_fx fx;
  wave_devices().stop_device();
  fx.refresh_parameter_choices();
  EXPECT_TRUE(fx.get_parameter(16).combo_items.empty()) << "no device is set up";
  EXPECT_TRUE(fx.get_parameter(17).combo_items.empty());
  // An empty list still leaves 1 as the upper limit, not 0 or -1 as a limit taken from the number
  // of items would be.
  EXPECT_EQ(fx.get_parameter(16).max_value, 1.0);

  wave_devices().start_device(48000, 256);
  ASSERT_EQ(wave_devices().get_devices().size(), 1u);
  const std::string name = wave_devices().get_devices()[0].info.model_name;
  // The second round shows that a refresh replaces the items; one that appended would give two
  // devices and four channels.
  for (int refresh = 0; refresh < 2; ++refresh) {
    fx.refresh_parameter_choices();
    EXPECT_EQ(wave_item_names(fx.get_parameter(16)), (std::vector<std::string>{name + "=0"})) << refresh;
    EXPECT_EQ(wave_item_names(fx.get_parameter(17)), (std::vector<std::string>{"Channel 0=0", "Channel 1=1"})) << refresh;
  }
  // A device index past the list gives no channel.
  fx.set_parameter_value(16, 3, false);
  // The value 3 lies past the only device index, 0. The channel list follows the chosen device, so
  // it has to be emptied and must not keep the two channels of the last refresh.
  fx.refresh_parameter_choices();
  EXPECT_TRUE(fx.get_parameter(17).combo_items.empty());
  EXPECT_EQ(wave_devices().get_channel_count(-1), 0);
  wave_devices().stop_device();
}

TEST(wave_fx_saved_form, every_setting_but_the_device_and_the_channel_is_saved) {
  wave_fx saved;
  // The values of the saved ids all differ, so a setting written or read under a neighbour's name
  // would show up.
  const struct {
    int id;
    double value;
  } settings[] = {{4, 0.1}, {5, 0.2}, {6, 0.3}, {8, 0.4}, {9, -0.05}, {10, 0.06},
                  {11, 0.5}, {12, -0.5}, {13, 7}, {14, 3.5}, {15, 12}, {16, 1}, {17, 1}};
  for (const auto& s : settings) saved.set_parameter_value(s.id, s.value, true);
  // Set on the member itself: the table has no id for it, yet it belongs to the saved block.
  saved.threshold = 0.42;
  std::stringstream stream;
  saved.write(stream);
  EXPECT_EQ(stream.str().find("Device"), std::string::npos);
  EXPECT_EQ(stream.str().find("Channel"), std::string::npos);
  wave_fx loaded;
  loaded.read(stream);
  EXPECT_EQ(loaded.color_1, (std::array<double, 3>{0.1, 0.2, 0.3}));
  EXPECT_EQ(loaded.position, (std::array<double, 3>{-0.05, 0.06, 0.0}));
  EXPECT_EQ(loaded.scale, (std::array<double, 3>{0.5, -0.5, 0.0}));
  EXPECT_EQ(loaded.line_resolution, 7);
  EXPECT_EQ(loaded.line_width, 3.5);
  EXPECT_EQ(loaded.line_height, 12.0);
  EXPECT_EQ(loaded.threshold, 0.42);
  EXPECT_EQ(loaded.blend_value, 0.4);
  EXPECT_EQ(loaded.get_parameter(13).value, 7.0) << "the parameters show what was read";
  // Both were set to 1 before the write, so 0 shows that the new object kept its own starting
  // values.
  EXPECT_EQ(loaded.get_parameter(16).value, 0.0);
  EXPECT_EQ(loaded.get_parameter(17).value, 0.0);
}

class wave_fx_test : public test::generator_test {
 protected:
  // 101 x 101 pixels whose centres sit on the hundredths of the unit square.
  static constexpr int size = 101;
  static std::vector<rgba_f> draw_wave(wave_fx& fx) {
    test::shader_target target(size, size, false);
    EXPECT_TRUE(target.complete());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The projection spans 1.01 units over 101 pixels, 0.01 each, and starts half a pixel below 0.
    // Column 25 is thus centred on x = 0.25 and row 50 on y = 0.5.
    glOrtho(-0.005, 1.005, -0.005, 1.005, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    fx.process(size, size);
    return target.read();
  }
  // The rows of the points drawn, column by column (-1: none).
  static std::vector<int> curve(const std::vector<rgba_f>& pixels, int size) {
    std::vector<int> rows(static_cast<std::size_t>(size), -1);
    // Rows are scanned upwards, so a column with several matching pixels keeps the highest one.
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        if (pixel(pixels, size, x, y) == rgba_f{0, 255, 255, 255}) rows[static_cast<std::size_t>(x)] = y;
    return rows;
  }
};

TEST_F(wave_fx_test, the_curve_scrolls_once_per_drawing_of_any_wave_and_comes_back_after_100_frames) {
  const gl::test::rect_texture picture(4, 4, std::vector<rgba_f>(16, {1, 1, 1, 1}));
  wave_fx first, second;
  wave_fx::set_wave_phase(0);
  // Without a valid input the host's picture stays.
  const std::vector<rgba_f> untouched = draw(first, size, size, true, {1, 0, 0, 1});
  for (const rgba_f& p : untouched) ASSERT_EQ(p, (rgba_f{255, 0, 0, 255}));
  EXPECT_EQ(wave_fx::get_wave_phase(), 0);

  first.set_input(0, test::external_texture(picture.name(), 4, 4));
  second.set_input(0, test::external_texture(picture.name(), 4, 4));
  // Drawn at phase 0, this curve is the reference for the comparisons below.
  const std::vector<int> start = curve(draw_wave(first), size);
  int drawn = 0;
  for (const int row : start) drawn += row >= 0 ? 1 : 0;
  EXPECT_EQ(drawn, 100) << "one point per column";
  EXPECT_NEAR(start[0], 50, 1) << "sin 0 sits in the middle";
  EXPECT_NEAR(start[25], 100, 1) << "the top a quarter period on";
  EXPECT_EQ(wave_fx::get_wave_phase(), 1);

  // Two waves in one frame advance the phase twice.
  draw_wave(second);
  const std::vector<int> third = curve(draw_wave(first), size);
  EXPECT_EQ(wave_fx::get_wave_phase(), 3);
  // The third drawing ran at phase 2, so column x shows what column x + 2 showed at first. The
  // bound stops short of the last column because only 100 of the 101 columns hold a point.
  for (int x = 0; x + 2 < 100; ++x) EXPECT_EQ(third[static_cast<std::size_t>(x)], start[static_cast<std::size_t>(x + 2)]) << x;

  // Phases 3 to 99 take 97 drawings; the phase then wraps, and the next drawing runs at 0 again.
  for (int frame = 3; frame < 100; ++frame) draw_wave(first);
  EXPECT_EQ(curve(draw_wave(first), size), start);
  first.release_gl_resources();
  second.release_gl_resources();
}

}  // namespace
}  // namespace oxel::media::fx
