/*
 * Sine tones of known frequency and peak are fed to measure_band_levels and to the audio analysis
 * module, and the level of each band is checked against the peak. The first tests call the
 * function directly with a new analyzer's octave bounds. The next ones go through the module, by
 * measure() with a given input and by update() with the simulated device's input. The last one
 * sends the settings page's events and counts the change callbacks. The update test uses the
 * shared audio device manager, so it has to put back the device state it found.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "oxel/audio/audio_analysis_interface.h"
#include "oxel/audio/audio_device_manager.h"
#include "oxel/audio/band_analysis.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/singleton.h"

namespace oxel::audio {
namespace {

// At this rate 4096 frames last about 85 ms, and frequencies can be told apart in steps of 48000 /
// 4096 = 11.7 Hz.
constexpr int rate = 48000;

// first_frame shifts the phase, so that a later block can carry on the tone of an earlier one.
// With the default 0 the first sample is sin(0) = 0, and 1000 Hz repeats after 48 frames.
std::vector<float> tone(double frequency, double peak, int frames = 4096, int first_frame = 0) {
  std::vector<float> samples(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i)
    samples[static_cast<std::size_t>(i)] =
        static_cast<float>(peak * std::sin(2.0 * std::numbers::pi * frequency * (first_frame + i) / rate));
  return samples;
}

// The octave bands a new analyzer gets, as bounds.
std::vector<band_bounds> octaves() {
  // Taken from a new analyzer rather than written out, so the band indexes in these tests follow
  // the module's own defaults.
  std::vector<band_bounds> bounds;
  for (const auto& band : audio_analysis_interface().make_new_analyzer().bands)
    bounds.push_back({band.low_frequency, band.high_frequency});
  return bounds;
}

// max_element returns the first of equal maxima, so a tie goes to the lower band and a list of
// zeros gives 0.
std::size_t loudest(const std::vector<double>& levels) {
  return static_cast<std::size_t>(std::max_element(levels.begin(), levels.end()) - levels.begin());
}

TEST(band_levels, a_tone_inside_one_band_gives_that_band_its_peak_and_the_others_little) {
  struct row {
    double frequency;
    double peak;
    std::size_t band;  // of 63, 125, 250, 500, 1000, 2000, 4000, 8000 Hz
  };
  // Not all tones sit at a band's centre. An octave around 2000 Hz ends near 2000 * 1.414 = 2828
  // Hz, so 2600 Hz still belongs to band 5; one around 8000 Hz starts near 5657 Hz, so 7000 Hz
  // belongs to band 7.
  for (const row& r : {row{1000.0, 0.5, 4}, row{63.0, 0.8, 0}, row{7000.0, 0.25, 7}, row{440.0, 1.0, 3},
                       row{2600.0, 0.1, 5}}) {
    const std::vector<double> levels = measure_band_levels(tone(r.frequency, r.peak), rate, octaves());
    ASSERT_EQ(levels.size(), 8u);
    EXPECT_EQ(loudest(levels), r.band) << r.frequency << " Hz";
    // The tolerance is a share of the peak because the frames do not hold a whole number of
    // cycles: 63 Hz makes 63 * 4096 / 48000 = 5.4 of them, which spreads the tone over
    // neighbouring frequencies.
    EXPECT_NEAR(levels[r.band], r.peak, r.peak * 0.1) << r.frequency << " Hz";
    for (std::size_t b = 0; b < levels.size(); ++b) {
      if (b != r.band) {
        EXPECT_LT(levels[b], r.peak * 0.15) << r.frequency << " Hz, band " << b;
      }
    }
  }
}

TEST(band_levels, two_tones_give_each_of_their_bands_its_own_peak) {
  std::vector<float> mix = tone(125.0, 0.3);
  const std::vector<float> high = tone(4000.0, 0.6);
  for (std::size_t i = 0; i < mix.size(); ++i) mix[i] += high[i];
  const std::vector<double> levels = measure_band_levels(mix, rate, octaves());
  EXPECT_NEAR(levels[1], 0.3, 0.03);
  EXPECT_NEAR(levels[6], 0.6, 0.06);
  // Band 4 (1000 Hz) lies between the two tones, so it may only show what leaks out of their
  // bands.
  EXPECT_LT(levels[4], 0.05);
}

TEST(band_levels, silence_too_few_samples_or_no_rate_give_zeros) {
  // The vectors are compared exactly, so these cases must give true zeros, and still one for each
  // of the eight bounds.
  const std::vector<double> zeros(8, 0.0);
  EXPECT_EQ(measure_band_levels(std::vector<float>(4096, 0.0f), rate, octaves()), zeros);
  EXPECT_EQ(measure_band_levels({}, rate, octaves()), zeros);
  EXPECT_EQ(measure_band_levels(tone(1000.0, 0.5, 8), rate, octaves()), zeros);
  EXPECT_EQ(measure_band_levels(tone(1000.0, 0.5), 0, octaves()), zeros);
  // The result has one level per bound, so no bounds give an empty list and not eight zeros.
  EXPECT_TRUE(measure_band_levels(tone(1000.0, 0.5), rate, {}).empty());
}

TEST(band_levels, a_band_narrower_than_a_bin_takes_the_bin_at_its_centre_and_an_empty_band_stays_at_zero) {
  // With bins 11.7 Hz apart, 1000 Hz falls at 85.3 bins, and the nearest ones are at 996.1 and
  // 1007.8 Hz. No bin lies between 999 and 1001 Hz, yet the band must show the tone. The third
  // band has equal bounds and so no width, which gives an exact 0.
  const std::vector<double> levels =
      measure_band_levels(tone(1000.0, 0.5), rate, {{999.0, 1001.0}, {3000.0, 3001.0}, {500.0, 500.0}});
  EXPECT_GT(levels[0], 0.3);
  EXPECT_LT(levels[1], 0.01);
  EXPECT_EQ(levels[2], 0.0);
}

TEST(band_levels, a_full_scale_square_is_clamped_to_full_scale) {
  std::vector<float> square(4096);
  // 24 samples up and 24 down make a period of 48 samples.
  for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 24) % 2 == 0 ? 1.0f : -1.0f;  // 1000 Hz
  // One band from 0 to half the rate takes in the whole spectrum. The fundamental of a full-scale
  // square has a peak of 4 / pi = 1.27, so without the clamp the level would pass 1.0.
  const std::vector<double> levels = measure_band_levels(square, rate, {{0.0, 24000.0}});
  EXPECT_EQ(levels[0], 1.0);
}

TEST(audio_analysis_measure, a_new_analyzer_has_the_next_id_and_eight_octaves_centred_where_they_are_named) {
  audio_analysis_interface audio;
  audio.add_analyzer(audio.make_new_analyzer());
  audio.add_analyzer({9, "Kick", {}});
  const audio_analysis_interface::analyzer next = audio.make_new_analyzer();
  EXPECT_EQ(audio.get_analyzers()[0]->id, 1);
  EXPECT_EQ(audio.get_analyzers()[0]->name, "Analyzer 1");
  // There are two analyzers, but the next id is 10: it follows the id 9 in use, not the count, and
  // the name is built from it.
  EXPECT_EQ(next.id, 10);
  EXPECT_EQ(next.name, "Analyzer 10");
  EXPECT_EQ(next.get_band_frequencies(), (std::vector<int>{63, 125, 250, 500, 1000, 2000, 4000, 8000}));
  EXPECT_EQ(next.channel, 0);
  EXPECT_TRUE(next.enabled);
}

TEST(audio_analysis_measure, enabled_analyzers_measure_their_own_channel_and_a_disabled_one_keeps_its_levels) {
  audio_analysis_interface audio;
  audio_analysis_interface::analyzer left = audio.make_new_analyzer();
  audio.add_analyzer(left);
  // Made only after the left one was added, because the new id depends on the analyzers already
  // there; otherwise both would get the same id.
  audio_analysis_interface::analyzer right = audio.make_new_analyzer();
  right.channel = 1;
  // The gain works as a plain factor on the level: 0.25 * 2.0 = 0.5.
  right.db_gain = 2.0;
  audio.add_analyzer(right);
  int asked_frames = 0;
  // Channel 0 carries 1000 Hz, channel 1 carries 250 Hz.
  const auto input = [&](int channel, int frames) {
    asked_frames = frames;
    return tone(channel == 0 ? 1000.0 : 250.0, 0.25, frames);
  };
  audio.measure(input, rate);
  EXPECT_EQ(asked_frames, audio_analysis_interface::measured_frames);
  // Both pointers are read again after later measurements, so measuring and switching must change
  // the analyzers in place.
  const auto* first = audio.find_analyzer(left.id);
  const auto* second = audio.find_analyzer(right.id);
  EXPECT_NEAR(first->get_band_value(4), 0.25, 0.03);
  EXPECT_LT(first->get_band_value(2), 0.04);
  EXPECT_NEAR(second->get_band_value(2), 0.5, 0.06) << "the level times the analyzer's gain";
  EXPECT_LT(second->get_band_value(4), 0.08);

  audio.set_analyzer_enabled(right.id, false);
  // Silence on both channels: the enabled analyzer drops to 0 while the disabled one must still
  // show the tone from before.
  audio.measure([](int, int) { return std::vector<float>(4096, 0.0f); }, rate);
  EXPECT_EQ(first->get_band_value(4), 0.0) << "silence";
  EXPECT_NEAR(second->get_band_value(2), 0.5, 0.06) << "a disabled analyzer keeps its levels";
  audio.measure({}, rate);
  EXPECT_EQ(first->get_band_value(4), 0.0);
}

// The running audio device's input reaches the analyzers at each update of
// the active module, and a stopped device gives silence; while the module is
// inactive its analyzers measure nothing and keep their levels.
TEST(audio_analysis_measure, the_update_measures_the_tone_on_the_simulated_devices_input) {
  auto* devices = singleton<audio_device_manager>::get_instance();
  // The manager is shared with other tests, so its state is noted here and restored at the end.
  // The checks in between are EXPECTs, which do not leave the test, so the restoring lines run
  // even after a failed one.
  const bool was_running = devices->is_any_device_running();
  const int old_rate = devices->get_sample_rate();
  const int old_block = devices->get_buffer_size();
  devices->set_input_tone(2000.0);
  devices->start_device(rate, 256);
  audio_analysis_interface audio;
  audio.add_analyzer(audio.make_new_analyzer());
  const auto* analyzer = audio.find_analyzer(1);
  // A new module starts inactive, so this update must leave the levels at their initial 0 although
  // the device is running.
  audio.update();
  EXPECT_EQ(analyzer->get_band_value(5), 0.0) << "an inactive module measured the tone";
  audio.set_enabled(true);
  audio.update();
  std::vector<double> values;
  for (int b = 0; b < 8; ++b) values.push_back(analyzer->get_band_value(b));
  EXPECT_EQ(loudest(values), 5u);
  EXPECT_NEAR(values[5], 0.5, 0.05) << "the simulated tone's peak";
  // The device stops before the inactive update, so a module that measured anyway would read
  // silence and lose the level.
  devices->stop_device();
  audio.set_enabled(false);
  audio.update();
  EXPECT_NEAR(analyzer->get_band_value(5), values[5], 1e-12) << "an inactive module measured the silence";
  audio.set_enabled(true);
  audio.update();
  EXPECT_EQ(analyzer->get_band_value(5), 0.0);
  devices->set_input_tone(0.0);
  if (was_running) devices->start_device(old_rate, old_block);
}

// The page's rows address the analyzers in their order: "Add Analyzer"
// adds one, a row's switch, name, input, gain and "Remove" act on that
// row's analyzer.
TEST(audio_analysis_page, its_items_add_switch_edit_and_remove_the_analyzer_of_their_row) {
  audio_analysis_interface audio;
  oglui::widget page("Audio Analysis", 10154000, true, true, false);
  audio.build_ui(&page);
  int changes = 0;
  const auto counted = audio.get_change_callbacks().add_callback([&] { ++changes; });
  // A press reaches its item by the id alone: the page's id 10154000 plus the item's offset.
  const auto press = [&](int offset, bool value = false) {
    oglui::event e(oglui::type_button, 10154000 + offset);
    e.event_type = oglui::event_type::button_pressed;
    e.b_value = value;
    audio.on_ui_event(e);
  };
  press(audio_analysis_interface::add_button);
  press(audio_analysis_interface::add_button);
  press(audio_analysis_interface::add_button);
  ASSERT_EQ(audio.get_analyzers().size(), 3u);
  EXPECT_EQ(changes, 3);
  const int row = audio_analysis_interface::row_ids;
  // An item's offset is first_row + row index * row_ids + the item's place in the row. Row 0 holds
  // id 1 and row 1 holds id 2.
  press(audio_analysis_interface::first_row + row + audio_analysis_interface::row_remove);  // row 1: id 2
  EXPECT_EQ(audio.find_analyzer(2), nullptr);
  ASSERT_NE(audio.find_analyzer(3), nullptr);
  // Rows are positions and not ids: with id 2 gone, id 3 has moved up into row 1.
  press(audio_analysis_interface::first_row + row + audio_analysis_interface::row_toggle, false);  // now id 3
  EXPECT_FALSE(audio.find_analyzer(3)->enabled);
  EXPECT_TRUE(audio.find_analyzer(1)->enabled);
  press(audio_analysis_interface::first_row + 2 * row + audio_analysis_interface::row_remove);  // no row 2
  // Three adds, one removal and one switch make 5; the press on the absent row 2 adds none.
  EXPECT_EQ(changes, 5);
  EXPECT_NE(audio.find_analyzer(1), nullptr);
  EXPECT_NE(audio.find_analyzer(3), nullptr);

  // Row 1's name, input and gain; refused values change nothing.
  const int second = 10154000 + audio_analysis_interface::first_row + row;
  const auto send = [&](oglui::event e) { audio.on_ui_event(e); };
  oglui::event rename(oglui::type_label, second + audio_analysis_interface::row_name);
  rename.event_type = oglui::event_type::rename;
  rename.s_value = "Hi hat";
  send(rename);
  // The refused value follows the accepted one in each pair, so if it were taken, it would
  // overwrite the value checked below.
  rename.s_value = "";
  send(rename);
  oglui::event channel(oglui::type_combo, second + audio_analysis_interface::row_channel);
  channel.i_value = 1;
  send(channel);
  channel.i_value = -1;
  send(channel);
  oglui::event gain(oglui::type_slider, second + audio_analysis_interface::row_gain);
  gain.d_value = 2.5;
  send(gain);
  gain.d_value = -1.0;
  send(gain);
  const auto* edited = audio.find_analyzer(3);
  EXPECT_EQ(edited->name, "Hi hat");
  EXPECT_EQ(edited->channel, 1);
  EXPECT_EQ(edited->db_gain, 2.5);
  // The 5 changes from before plus one each for name, input and gain; the empty name, channel -1
  // and gain -1.0 are not counted.
  EXPECT_EQ(changes, 8) << "one change for each value taken";
  EXPECT_EQ(audio.find_analyzer(1)->name, "Analyzer 1");
  EXPECT_EQ(audio.find_analyzer(1)->channel, 0);
  EXPECT_EQ(audio.find_analyzer(1)->db_gain, 1.0);
}

}  // namespace
}  // namespace oxel::audio
