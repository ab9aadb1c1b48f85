/*
 * Exercises two free functions without building any widget: refresh_settings_panel, which derives
 * the values a control shows, and edit_conversion_setting, which writes one edit into the
 * preferences. The first test changes the stored parameters directly and reads back the shown
 * state. The second runs a table of edits, giving each row default preferences so that no row
 * depends on another. It ends with a sequence on one shared object, where order matters because
 * the steps build on the pixel format and GPU choice left by earlier ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "oxel/media/media_settings_panel.h"
#include "oxel/media/media_system.h"

// The settings panel's conversion controls: what they show of the default
// conversion parameters and how an edit is limited to the control's range.
namespace oxel::media {
namespace {

// Empty callbacks and an empty third argument leave the preferences as the one input that varies
// between calls.
media_settings_conversion_state shown(const media_system_preferences& preferences) {
  return refresh_settings_panel(preferences, media_system_callbacks{}, {}).conversion;
}

TEST(media_settings_conversion, shows_the_defaults_and_allows_gpu_conversion_only_for_three_formats) {
  media_system_preferences preferences;
  media_settings_conversion_state state = shown(preferences);
  EXPECT_DOUBLE_EQ(state.max_mega_pixels, 20.0);
  EXPECT_DOUBLE_EQ(state.preview_max_mega_pixels, 0.1);
  // The default pixel format is 0, one of the three that allow GPU conversion, so the control is
  // both enabled and on.
  EXPECT_TRUE(state.gpu_conversion_enabled);
  EXPECT_TRUE(state.gpu_conversion);
  EXPECT_EQ(state.gpu_conversion_text, "Use GPU for media file conversion (faster).");
  EXPECT_EQ(state.mp4_mbps, 8u);  // 8000000 bit/s in whole Mbit/s
  EXPECT_EQ(state.mp4_quality, 80u);
  EXPECT_EQ(state.h264_alpha_resolution, 1u);

  // Walks the list the panel itself offers, so a format added there is tested here without a
  // change to this loop.
  for (const auto& [format, text] : conversion_format_choices()) {
    SCOPED_TRACE(text);
    preferences.conversion_parameters.video.vci_pixel_format = format;
    // Stored as on in each pass, so a control shown as off can be explained by the format alone.
    preferences.conversion_parameters.video.gpu_conversion = true;
    state = shown(preferences);
    const bool allowed = format == 0 || format == 1 || format == 16;
    EXPECT_EQ(state.gpu_conversion_enabled, allowed);
    EXPECT_EQ(state.gpu_conversion, allowed);  // shown off where not allowed
    EXPECT_EQ(state.gpu_conversion_text,
              allowed ? "Use GPU for media file conversion (faster)." : "GPU Conversion does not support selected Codec.");
  }
  // The shown rate is cut, not rounded: 12999999 / 1000000 is 12.999999 and shows as 12.
  preferences.conversion_parameters.video.mp4_mbps = 12999999;
  EXPECT_EQ(shown(preferences).mp4_mbps, 12u);
}

TEST(media_settings_conversion, edits_are_limited_to_the_ranges_and_choices_offered) {
  // value is in the control's unit, want in the stored one: 12 for mp4_mbps is read back as
  // 12000000. In a refused row, want is the default, which must survive the edit.
  struct row {
    conversion_setting setting;
    double value;
    bool accepted;
    std::function<double(const converter::video_params&)> stored;
    double want;
  };
  using video = converter::video_params;
  // Ranges and choices treat bad input differently. A number outside a range is limited and
  // accepted, as 500 megapixels becomes 100, while a value missing from a list of choices is
  // refused, as codec 10 leaves 1. Fractions differ too: a key frame interval of 7.9 is cut to 7,
  // but 2.5 mipmap levels is refused and leaves 3.
  const std::vector<row> rows = {
      {conversion_setting::max_mega_pixels, 500, true, [](const video& v) { return v.max_mega_pixels; }, 100},
      {conversion_setting::max_mega_pixels, 0.01, true, [](const video& v) { return v.max_mega_pixels; }, 0.1},
      {conversion_setting::preview_max_mega_pixels, 0.001, true, [](const video& v) { return v.preview_max_mega_pixels; }, 0.01},
      {conversion_setting::preview_max_mega_pixels, 12, true, [](const video& v) { return v.preview_max_mega_pixels; }, 10},
      {conversion_setting::mp4_mbps, 250, true, [](const video& v) { return v.mp4_mbps; }, 100000000},
      {conversion_setting::mp4_mbps, 0, true, [](const video& v) { return v.mp4_mbps; }, 1000000},
      {conversion_setting::mp4_quality, 101, true, [](const video& v) { return v.mp4_quality; }, 100},
      {conversion_setting::mp4_mbps, 12, true, [](const video& v) { return v.mp4_mbps; }, 12000000},
      {conversion_setting::mp4_quality, -5, true, [](const video& v) { return v.mp4_quality; }, 0},
      {conversion_setting::mp4_gop, 500, true, [](const video& v) { return v.mp4_gop; }, 120},
      {conversion_setting::mp4_gop, 150, true, [](const video& v) { return v.mp4_gop; }, 120},
      {conversion_setting::h264_key_frame_interval, 7.9, true, [](const video& v) { return v.h264_key_frame_interval; }, 7},
      {conversion_setting::codec, 2, true, [](const video& v) { return v.codec; }, 2},
      {conversion_setting::codec, 10, false, [](const video& v) { return v.codec; }, 1},
      {conversion_setting::vc4_block_size, 64, true, [](const video& v) { return v.vc4_block_size; }, 64},
      {conversion_setting::vc4_mipmap_levels, 2.5, false, [](const video& v) { return v.vc4_mipmap_levels; }, 3},
      {conversion_setting::h264_key_frame_interval, 0, true, [](const video& v) { return v.h264_key_frame_interval; }, 1},
      {conversion_setting::h264_key_frame_interval, 301, true, [](const video& v) { return v.h264_key_frame_interval; }, 300},
      {conversion_setting::h264_quality, 1.5, true, [](const video& v) { return v.h264_quality; }, 1.0},
      {conversion_setting::h264_alpha_resolution, 4, true, [](const video& v) { return v.h264_alpha_resolution; }, 4},
      {conversion_setting::h264_alpha_resolution, 3, false, [](const video& v) { return v.h264_alpha_resolution; }, 1},
      {conversion_setting::h264_codec, 2, true, [](const video& v) { return v.h264_codec; }, 2},
      {conversion_setting::h264_codec, 3, false, [](const video& v) { return v.h264_codec; }, 1},
      {conversion_setting::default_frame_rate, 29970, true, [](const video& v) { return static_cast<double>(v.default_frame_rate); }, 29970},
      {conversion_setting::default_frame_rate, 29971, false, [](const video& v) { return static_cast<double>(v.default_frame_rate); }, -1},
      {conversion_setting::vci_pixel_format, 16, true, [](const video& v) { return v.vci_pixel_format; }, 16},
      {conversion_setting::vci_pixel_format, 9, false, [](const video& v) { return v.vci_pixel_format; }, 0},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    media_system_preferences preferences;
    // True means that something was stored, not that the value was stored unchanged.
    EXPECT_EQ(edit_conversion_setting(preferences, rows[i].setting, rows[i].value), rows[i].accepted);
    EXPECT_DOUBLE_EQ(rows[i].stored(preferences.conversion_parameters.video), rows[i].want);
  }

  // A format without GPU conversion shows it off and refuses turning it on,
  // but keeps the stored choice, which shows again with a format allowing it.
  media_system_preferences preferences;
  EXPECT_TRUE(edit_conversion_setting(preferences, conversion_setting::vci_pixel_format, 2));
  EXPECT_FALSE(shown(preferences).gpu_conversion);
  EXPECT_FALSE(edit_conversion_setting(preferences, conversion_setting::gpu_conversion, 1));
  // Returning to format 0 shows the GPU choice as on without another edit to it, so neither format
  // 2 nor the refused edit cleared the stored flag.
  EXPECT_TRUE(edit_conversion_setting(preferences, conversion_setting::vci_pixel_format, 0));
  EXPECT_TRUE(shown(preferences).gpu_conversion);
  EXPECT_TRUE(edit_conversion_setting(preferences, conversion_setting::gpu_conversion, 0));
  // The reverse case: moving between two formats that both allow GPU conversion must not turn a
  // stored off back on.
  EXPECT_TRUE(edit_conversion_setting(preferences, conversion_setting::vci_pixel_format, 1));
  EXPECT_FALSE(shown(preferences).gpu_conversion);
  EXPECT_TRUE(edit_conversion_setting(preferences, conversion_setting::gpu_conversion, 1));
  EXPECT_TRUE(preferences.conversion_parameters.video.gpu_conversion);
  // NaN compares false with both ends of a range, so limiting by comparison would not catch it;
  // the edit has to be refused.
  EXPECT_FALSE(edit_conversion_setting(preferences, conversion_setting::max_mega_pixels, std::nan("")));
}

}  // namespace
}  // namespace oxel::media
