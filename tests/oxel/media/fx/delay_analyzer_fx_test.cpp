#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/media/fx/delay_analyzer_fx.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::media::fx {
namespace {

using test::rect_texture;
using test::rgba_f;
using test::shader_target;

constexpr int width = 64;
constexpr int height = 8;

// The value the bars of a picture spell: bar i is white when bit i is 1.
int value_of_bars(const std::vector<rgba_f>& pixels) {
  int value = 0;
  for (int i = 0; i < 8; ++i) {
    const rgba_f& p = pixels[static_cast<std::size_t>((height / 2) * width + i * width / 8 + width / 16)];
    if (p[0] > 128) value |= 1 << i;
  }
  return value;
}

// Whether every pixel is pure black or white (the bars are all the output holds).
bool only_bars(const std::vector<rgba_f>& pixels) {
  for (const rgba_f& p : pixels)
    if (!((p[0] == 0 && p[1] == 0 && p[2] == 0) || (p[0] == 255 && p[1] == 255 && p[2] == 255))) return false;
  return true;
}

TEST(delay_analyzer, the_delay_is_the_difference_taken_across_the_wrap) {
  struct row {
    int shown, read, delay;
  };
  for (const row& r : {row{3, 250, 9}, row{10, 10, 0}, row{0, 255, 1}, row{250, 3, 247}, row{5, 7, -2}, row{3, 254, 5},
                       row{254, 3, 251}, row{10, 13, -3}, row{0, 128, -128}, row{0, 129, 127}})
    EXPECT_EQ(delay_analyzer_fx::delay_of(r.shown, r.read), r.delay) << r.shown << " " << r.read;
}

class delay_analyzer_test : public test::time_fx_test {
 protected:
  // Feeds `fx` its own output back through a ring of `k` frames for `frames` frames.
  void run_ring(delay_analyzer_fx& fx, int k, int frames, int repeat_at = -1) {
    if (ring.size() != static_cast<std::size_t>(k)) {
      ring.clear();
      for (int i = 0; i < k; ++i)
        ring.push_back(std::make_unique<rect_texture>(width, height, test::flat(width, height, {0, 0, 0, 1})));
    }
    shader_target target(width, height, false);
    for (int f = 0; f < frames; ++f, ++frame_index) {
      rect_texture& slot = *ring[static_cast<std::size_t>(frame_index % k)];
      feed(fx, slot, width, height);
      fx.process(width, height);
      clock.advance_ms(16);
      // A repeated frame: the chain shows an old picture again and keeps it.
      if (frame_index == repeat_at) continue;
      glBindTexture(GL_TEXTURE_RECTANGLE, slot.name());
      glCopyTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, 0, 0, width, height);
      glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    }
  }
  std::vector<std::unique_ptr<rect_texture>> ring;
  int frame_index = 0;
};

TEST_F(delay_analyzer_test, fed_its_own_output_through_a_ring_it_measures_the_ring_length) {
  for (int k : {1, 2, 5}) {
    delay_analyzer_fx fx;
    frame_index = 0;
    ring.clear();
    run_ring(fx, k, 300);  // past the counter's wrap at 256
    EXPECT_EQ(fx.get_last_delay(), k) << k;
    EXPECT_EQ(fx.get_parameter(delay_analyzer_fx::frame_delay_id).s_value, "frame latency : " + std::to_string(k));
    EXPECT_EQ(fx.get_parameter(delay_analyzer_fx::mean_delay_id).s_value, "mean latency : " + std::to_string(k) + ".00");
    EXPECT_EQ(fx.get_parameter(delay_analyzer_fx::var_delay_id).s_value, "std dev : 0.00");
    EXPECT_EQ(fx.get_parameter(delay_analyzer_fx::max_delay_id).s_value, "max latency : " + std::to_string(k));
    EXPECT_EQ(fx.get_parameter(delay_analyzer_fx::drop_frames_id).s_value, "total drop : 0");
    // 60 samples 16 ms apart.
    EXPECT_EQ(fx.get_parameter(delay_analyzer_fx::refresh_rate_id).s_value, "refresh rate : 62.50Hz");
    EXPECT_EQ(fx.get_sample_count(), 60u);
    fx.release_gl_resources();
  }
}

TEST_F(delay_analyzer_test, the_refresh_rate_shows_from_half_the_stats_samples_and_the_counter_spells_its_bars) {
  delay_analyzer_fx fx;
  run_ring(fx, 1, 29);
  EXPECT_EQ(fx.get_sample_count(), 29u);
  EXPECT_EQ(fx.get_parameter(delay_analyzer_fx::refresh_rate_id).s_value, "Refresh-rate");
  run_ring(fx, 1, 1);
  EXPECT_EQ(fx.get_parameter(delay_analyzer_fx::refresh_rate_id).s_value, "refresh rate : 62.50Hz");

  // After 300 frames the counter shows 300 mod 256 = 44: bars 2, 3 and 5 from the left.
  fx.set_parameter_value(delay_analyzer_fx::output_only_id, 1, true);
  shader_target target(width, height, false);
  while (fx.get_frame_counter() < 300) fx.process(width, height);
  fx.process(width, height);
  const std::vector<rgba_f> out = target.read();
  std::string bars;
  for (int i = 0; i < 8; ++i)
    bars += out[static_cast<std::size_t>((height / 2) * width + i * width / 8 + width / 16)][0] > 128 ? '#' : '.';
  EXPECT_EQ(bars, "..##.#..");
  fx.release_gl_resources();
}

TEST_F(delay_analyzer_test, a_repeated_frame_counts_as_dropped_once_the_history_is_full_and_reset_clears) {
  delay_analyzer_fx fx;
  fx.set_parameter_value(delay_analyzer_fx::stats_samples_id, 10, true);
  run_ring(fx, 2, 20);
  EXPECT_EQ(fx.get_drop_count(), 0);
  // Frame 20's picture is kept in place of frame 22's: two frames later the analyser reads an old value.
  run_ring(fx, 2, 6, 20);
  EXPECT_EQ(fx.get_drop_count(), 1);
  EXPECT_EQ(fx.get_parameter(delay_analyzer_fx::drop_frames_id).s_value, "total drop : 1");

  fx.set_ui_id_base(100);
  oglui::event press(oglui::event_type::button_pressed, 100 + delay_analyzer_fx::reset_id);
  std::vector<fx_parameter*> changed;
  EXPECT_TRUE(fx.on_panel_event(press, changed));
  EXPECT_EQ(fx.get_sample_count(), 0u);
  EXPECT_EQ(fx.get_drop_count(), 1) << "the drops are a running total";
  EXPECT_EQ(fx.get_frame_counter(), 0);
  run_ring(fx, 2, 1);
  EXPECT_EQ(fx.get_sample_count(), 1u);
  fx.release_gl_resources();
}

TEST_F(delay_analyzer_test, output_only_draws_just_the_code_of_the_shown_value) {
  delay_analyzer_fx fx;
  fx.set_parameter_value(delay_analyzer_fx::output_only_id, 1, true);
  const rect_texture input(width, height, test::flat(width, height, {0.5f, 0.2f, 0.9f, 1}));
  feed(fx, input, width, height);
  shader_target target(width, height, false);
  for (int f = 0; f < 6; ++f) {
    fx.process(width, height);
    const std::vector<rgba_f> out = target.read();
    EXPECT_TRUE(only_bars(out)) << f;
    EXPECT_EQ(value_of_bars(out), f);
  }
  EXPECT_EQ(fx.get_sample_count(), 0u);
  EXPECT_EQ(fx.get_parameter(delay_analyzer_fx::frame_delay_id).s_value, "Frame delay");
  // The timeline's frame instead of the counter.
  fx.set_parameter_value(delay_analyzer_fx::time_mode_id, 1, true);
  fx.time.from_frames(300);
  fx.process(width, height);
  EXPECT_EQ(value_of_bars(target.read()), 300 % 256);
  // The modes past the two named ones show 0.
  for (const int mode : {2, 3}) {
    fx.set_parameter_value(delay_analyzer_fx::time_mode_id, mode, true);
    fx.process(width, height);
    EXPECT_EQ(value_of_bars(target.read()), 0) << "mode " << mode;
  }
  fx.release_gl_resources();
  EXPECT_EQ(fx.get_frame_counter(), 0);
}

TEST_F(delay_analyzer_test, log_output_writes_one_line_every_stats_samples_frames) {
  const oxel::test::log_capture log;
  delay_analyzer_fx fx;
  fx.set_parameter_value(delay_analyzer_fx::stats_samples_id, 3, true);
  fx.set_parameter_value(delay_analyzer_fx::log_output_id, 1, true);
  run_ring(fx, 2, 7);
  const auto lines = [&log] {
    std::vector<std::string> texts;
    for (const auto& m : log.messages())
      if (m.channel == "global.delay analyzer") texts.push_back(m.text);
    return texts;
  };
  const auto fields_of = [](const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    return fields;
  };
  ASSERT_EQ(lines().size(), 3u);  // counters 0, 3 and 6, before their step
  // One sample at the first frame: below half the history, so no refresh rate.
  EXPECT_EQ(fields_of(lines().front()).size(), 4u) << lines().front();
  // Refresh rate (shown from half the history on), mean, spread, largest delay, drops.
  const std::vector<std::string> fields = fields_of(lines().back());
  ASSERT_EQ(fields.size(), 5u) << lines().back();
  EXPECT_EQ(fields[0], "62.50Hz");
  EXPECT_EQ(fields[1], "2.00");
  EXPECT_EQ(fields[2], "0.00");
  EXPECT_EQ(fields[3], "2");
  EXPECT_EQ(fields[4], std::to_string(fx.get_drop_count()));
  run_ring(fx, 2, 2);
  EXPECT_EQ(lines().size(), 3u);
  // The line belongs to the measurement: drawing only the code logs nothing,
  // and neither does a frame without an input.
  fx.set_parameter_value(delay_analyzer_fx::output_only_id, 1, true);
  run_ring(fx, 2, 1);  // counter 9
  EXPECT_EQ(lines().size(), 3u);
  fx.set_parameter_value(delay_analyzer_fx::output_only_id, 0, true);
  fx.set_input(0, gl::texture_rectangle());
  shader_target target(width, height, false);
  fx.process(width, height);
  fx.process(width, height);
  fx.process(width, height);  // counter 12
  EXPECT_EQ(fx.get_frame_counter(), 13);
  EXPECT_EQ(lines().size(), 3u);
  run_ring(fx, 2, 3);  // counter 15
  EXPECT_EQ(lines().size(), 4u);
  fx.set_parameter_value(delay_analyzer_fx::log_output_id, 0, true);
  run_ring(fx, 2, 3);
  EXPECT_EQ(lines().size(), 4u);
  fx.release_gl_resources();
}

TEST_F(delay_analyzer_test, a_new_stats_samples_count_trims_the_history_at_the_next_measurement) {
  delay_analyzer_fx fx;
  run_ring(fx, 1, 40);
  ASSERT_EQ(fx.get_sample_count(), 40u);
  // Drawing only the code measures nothing, so the history waits.
  fx.set_parameter_value(delay_analyzer_fx::stats_samples_id, 10, true);
  fx.set_parameter_value(delay_analyzer_fx::output_only_id, 1, true);
  run_ring(fx, 1, 2);
  EXPECT_EQ(fx.get_sample_count(), 40u);
  // The next measured frame keeps the newest 10; the history is full, so the
  // refresh rate is shown.
  fx.set_parameter_value(delay_analyzer_fx::output_only_id, 0, true);
  run_ring(fx, 1, 1);
  EXPECT_EQ(fx.get_sample_count(), 10u);
  EXPECT_EQ(fx.get_parameter(delay_analyzer_fx::mean_delay_id).s_value, "mean latency : 1.00");
  // A larger count keeps what is there and grows again.
  fx.set_parameter_value(delay_analyzer_fx::stats_samples_id, 60, true);
  run_ring(fx, 1, 5);
  EXPECT_EQ(fx.get_sample_count(), 15u);
  fx.release_gl_resources();
}

}  // namespace
}  // namespace oxel::media::fx
