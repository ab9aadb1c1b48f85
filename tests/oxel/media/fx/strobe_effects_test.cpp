/*
 * Tests four effects driven by time: a strobe that replays captured frames, a stroboscope, a
 * stutter with sweeping bars and a storyboard of captured pictures. The panel and record tests
 * look at parameters and text, while the render tests draw into a small target and read its pixels
 * back. Time comes from two places: a fake clock that tests advance by hand, and the timeline
 * position assigned to the effect before process. Since captures and ticks depend on that time,
 * the order of feeding, advancing and processing matters.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/fx/storyboard_fx.h"
#include "oxel/media/fx/strobe_fx.h"
#include "oxel/media/fx/stroboscope_fx.h"
#include "oxel/media/fx/stutter_fx.h"
#include "oxel/timing/time.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"

namespace oxel::media::fx {
namespace {

using test::rect_texture;
using test::rgba_f;
using test::shader_target;

// Panel items are found at this base plus the parameter id: 3003 is the buffer and 3004 is strobe.
constexpr int base = 3000;

class strobe_panel : public ::testing::Test {
 protected:
  // The base has to be set before the panel is built, because the items are later looked up by ids
  // that include it.
  void SetUp() override {
    singleton<oglui::oglui_interface>::destroy_instance();
    fx.set_ui_id_base(base);
    fx.build_panel(panel, false);
  }
  void TearDown() override { singleton<oglui::oglui_interface>::destroy_instance(); }

  // Imitates a move of the buffer slider. The event changes the effect, and the refresh then
  // carries the new range into the widgets, which the slider checks below rely on.
  void set_buffer(double value) {
    oglui::event e(0, base + 3, value);
    std::vector<fx_parameter*> changed;
    fx.on_panel_event(e, changed);
    fx.refresh_panel(panel);
  }
  // Gives null when the panel holds no slider with that id, so the caller asserts on it before
  // use.
  oglui::slider* strobe_slider() {
    return dynamic_cast<oglui::slider*>(panel.find_item(base + 4, oglui::type_slider));
  }

  strobe_fx fx;
  oglui::widget panel{"panel", 1, true, false, true};
};

// Strobe counts back through the ring and has to stay at least one below the buffer size. With
// strobe at 9, a buffer of 5 lowers it to 4 and leaves the range 1 to 4.
TEST_F(strobe_panel, a_smaller_buffer_lowers_strobe_and_its_range) {
  fx.set_parameter_value(4, 9, true);
  ASSERT_EQ(fx.strobe, 9);
  set_buffer(5);
  EXPECT_EQ(fx.strobe_buffer, 5);
  EXPECT_EQ(fx.strobe, 4);
  EXPECT_EQ(fx.get_parameter(4).value, 4);
  EXPECT_EQ(fx.get_parameter(4).min_value, 1);
  EXPECT_EQ(fx.get_parameter(4).max_value, 4);
  ASSERT_NE(strobe_slider(), nullptr);
  EXPECT_EQ(strobe_slider()->get_max_value(), 4);

  // A buffer equal to strobe also lowers it; a larger one only widens the range.
  fx.set_parameter_value(4, 4, true);
  set_buffer(4);
  EXPECT_EQ(fx.strobe, 3);
  set_buffer(12);
  EXPECT_EQ(fx.strobe, 3);
  EXPECT_EQ(fx.get_parameter(4).max_value, 11);
  EXPECT_EQ(strobe_slider()->get_max_value(), 11);
}

// The buffer decides how many frames the ring holds, so a huge value from a file or a caller must
// be cut before the ring is sized. 70000 becomes 150, which in turn limits strobe to 149.
TEST(strobe_sizes, a_buffer_from_a_show_is_kept_to_its_declared_range) {
  strobe_fx fx;
  fx.set_parameter_value(3, 1e9, true);
  EXPECT_EQ(fx.strobe_buffer, 150);
  std::istringstream in("<strobe_fx>\n<strobe_buffer> 70000 </strobe_buffer> <strobe> 3 </strobe>\n</strobe_fx>\n");
  fx.read(in);
  EXPECT_EQ(fx.strobe_buffer, 150);
  EXPECT_EQ(fx.strobe, 3);
  EXPECT_EQ(fx.get_parameter(4).max_value, 149);
  EXPECT_EQ(fx.resize_ring(), 150);
  EXPECT_EQ(fx.get_ring_size(), 150u);
}

class strobe_render : public test::time_fx_test {};

TEST_F(strobe_render, shows_the_frame_captured_strobe_captures_ago) {
  constexpr int size = 4;
  strobe_fx fx;
  // The first two values are set without applying them; the last call passes true once the three
  // belong together.
  fx.set_parameter_value(3, 5, false);
  fx.set_parameter_value(4, 2, false);
  fx.set_parameter_value(5, 3000, true);  // 30 Hz: a capture every 22.2 ms or more
  shader_target target(size, size, false);
  std::vector<rgba_f> shown;
  for (int k = 0; k < 6; ++k) {
    // This texture lasts for a single pass, so a colour shown two passes later has to come from
    // the ring and not from the input.
    const rect_texture input(size, size, test::flat(size, size, test::frame_colour(k)));
    feed(fx, input, size, size);
    clock.advance_ms(23);
    fx.process(size, size);
    shown.push_back(target.read()[0]);
  }
  EXPECT_EQ(fx.get_ring_size(), 5u);
  EXPECT_EQ(shown[0], (rgba_f{0, 0, 0, 0})) << "nothing until strobe + 1 captures exist";
  EXPECT_EQ(shown[1], (rgba_f{0, 0, 0, 0}));
  // With strobe at 2, pass k shows frame k - 2. The sixth capture goes beyond the five slots of
  // the ring, so pass 5 showing frame 3 also checks the wrap-around.
  for (int k = 2; k < 6; ++k)
    EXPECT_TRUE(test::near_colour(shown[static_cast<std::size_t>(k)], test::bytes_of(test::frame_colour(k - 2)), 1.0f))
        << "frame " << k;
  // Too soon after the last capture: the ring does not move.
  const rect_texture input(size, size, test::flat(size, size, test::frame_colour(9)));
  feed(fx, input, size, size);
  clock.advance_ms(10);
  fx.process(size, size);
  // The last pass showed frame 3. After 10 ms, less than the 22.2 ms gate, the new colour is not
  // captured and the picture stays the same.
  EXPECT_TRUE(test::near_colour(target.read()[0], test::bytes_of(test::frame_colour(3)), 1.0f));
  fx.release_gl_resources();
  EXPECT_EQ(fx.get_ring_size(), 0u);
}

// The period is 60 frames and the flash lasts one, so 120 frames hold exactly two flashes, at the
// start of each period. The fake clock is left alone here: the timeline position alone decides.
TEST_F(strobe_render, the_stroboscope_flashes_once_per_period_of_timeline_frames) {
  stroboscope_fx fx;
  fx.set_parameter_value(5, 60, false);
  fx.set_parameter_value(4, 1, false);
  shader_target target(2, 2, false);
  std::vector<int> white;
  for (int frame = 0; frame < 120; ++frame) {
    fx.time.from_frames(frame);
    fx.process(2, 2);
    const rgba_f p = target.read()[0];
    EXPECT_EQ(fx.last_was_white(), p[0] == 255.0f);
    if (p[0] == 255.0f) white.push_back(frame);
  }
  EXPECT_EQ(white, (std::vector<int>{0, 60}));
  // Frame 0 flashed with a period of 60; with a period of 0 the same frame must be black.
  fx.set_parameter_value(5, 0, false);
  fx.time.from_frames(0);
  fx.process(2, 2);
  EXPECT_EQ(target.read()[0][0], 0.0f) << "a period of 0 stays black";
}

// Three bars divide the height of 40 at rows 10, 20 and 30. Each is centred on its line and 0.05 *
// 40 = 2 rows high, which gives rows 9 and 10, 19 and 20, 29 and 30. Halfway through the sweep the
// centre is at column 10, so a width of 2 covers columns 9 and 10.
TEST_F(strobe_render, the_stutter_bars_stand_at_quarters_of_the_height) {
  constexpr int w = 20;
  constexpr int h = 40;
  stutter_fx fx;
  fx.set_parameter_value(5, 3, false);     // num_y
  fx.set_parameter_value(7, 0.05, false);  // quad_height: 2 rows
  fx.set_parameter_value(6, 0.1, false);   // quad_width: 2 columns
  fx.set_parameter_value(9, 1, false);     // Timeline_sync
  fx.time.from_frames(30);                 // of 60: half way
  shader_target target(w, h, false);
  fx.process(w, h);
  EXPECT_FLOAT_EQ(fx.get_bar_position(), 0.5f);
  const std::vector<rgba_f> out = target.read();
  std::vector<int> red_rows;
  for (int y = 0; y < h; ++y)
    if (out[static_cast<std::size_t>(y * w + w / 2)][0] == 255.0f) red_rows.push_back(y);
  EXPECT_EQ(red_rows, (std::vector<int>{9, 10, 19, 20, 29, 30}));
  // Row 10 lies inside the lowest bar, so the red along it shows the width and place of the quad.
  for (int x = 0; x < w; ++x) {
    const bool red = out[static_cast<std::size_t>(10 * w + x)][0] == 255.0f;
    EXPECT_EQ(red, x == 9 || x == 10) << "column " << x;
  }
}

TEST_F(strobe_render, the_storyboard_fills_its_cells_in_reading_order) {
  constexpr int size = 8;
  storyboard_fx fx;
  shader_target target(size, size, false);
  // The pixel at the centre of each cell: top-left, top-right, bottom-left, bottom-right.
  const std::size_t cells[4] = {6 * size + 2, 6 * size + 6, 2 * size + 2, 2 * size + 6};
  std::vector<rgba_f> out;
  for (int k = 0; k < 5; ++k) {
    const rect_texture input(size, size, test::flat(size, size, test::frame_colour(k)));
    feed(fx, input, size, size);
    // Longer than the one second between captures, so each pass adds a picture.
    clock.advance_ms(1100);
    fx.process(size, size);
    out = target.read();
    for (int c = 0; c < 4; ++c) {
      // Gives the frame expected in cell c after pass k, or -1 while the cell is still empty and
      // transparent. After pass 1, cells 0 and 1 hold frames 0 and 1; on pass 4 the fifth picture
      // replaces the one in cell 0 and the others stay.
      const int captured = c <= k ? (k == 4 && c == 0 ? 4 : c) : -1;
      if (captured < 0) EXPECT_EQ(out[cells[c]][3], 0.0f) << "cell " << c << " after " << k;
      else
        EXPECT_TRUE(test::near_colour(out[cells[c]], test::bytes_of(test::frame_colour(captured)), 1.0f))
            << "cell " << c << " after " << k;
    }
  }
  // Counts captures, not filled cells: it reaches 5 with four cells.
  EXPECT_EQ(fx.get_capture_count(), 5);
  clock.advance_ms(500);
  fx.process(size, size);
  EXPECT_EQ(fx.get_capture_count(), 5) << "less than a second since the last capture";
  fx.release_gl_resources();
  EXPECT_EQ(fx.get_capture_count(), 0);
}

}  // namespace
}  // namespace oxel::media::fx

namespace oxel::media::fx {
namespace {

class strobe_timing : public test::time_fx_test {
 protected:
  // Counts the frames the ring holds after `renders` renders `interval_ms` apart.
  int captures(strobe_fx& fx, double interval_ms, int renders) {
    constexpr int size = 2;
    shader_target target(size, size, false);
    const rect_texture input(size, size, test::flat(size, size, test::frame_colour(1)));
    for (int k = 0; k < renders; ++k) {
      feed(fx, input, size, size);
      clock.advance_ms(interval_ms);
      fx.process(size, size);
    }
    int valid = 0;
    for (const gl::texture_rectangle& frame : fx.get_ring())
      if (frame.is_valid()) ++valid;
    return valid;
  }
};

TEST_F(strobe_timing, captures_at_most_once_per_two_thirds_of_the_frame_period) {
  struct row {
    int rate;
    double interval_ms;
    int expected;
  };
  const row rows[] = {
      {2997, 16.7, 6},   // 22.2 ms gate: every other render
      {2997, 33.4, 12},  // every render
      {1500, 33.4, 6},   // 44.4 ms gate
      {6000, 16.7, 12},  // 11.1 ms gate
  };
  for (const row& r : rows) {
    // A new effect per row starts with an empty ring and no earlier capture.
    strobe_fx fx;
    // 20 slots leave room for the 12 renders, so no frame is overwritten before it is counted.
    fx.set_parameter_value(3, 20, false);
    fx.set_parameter_value(5, r.rate, true);
    EXPECT_EQ(captures(fx, r.interval_ms, 12), r.expected) << r.rate << " at " << r.interval_ms << " ms";
  }
}

// Showing the frame three captures back takes four captures: the fourth shows frame 0 and the
// fifth frame 1. The passes before that must draw transparent black.
TEST_F(strobe_timing, strobe_three_shows_nothing_until_the_fourth_capture) {
  constexpr int size = 2;
  strobe_fx fx;
  fx.set_parameter_value(4, 3, true);
  shader_target target(size, size, false);
  for (int k = 0; k < 5; ++k) {
    const rect_texture input(size, size, test::flat(size, size, test::frame_colour(k)));
    feed(fx, input, size, size);
    clock.advance_ms(40);
    fx.process(size, size);
    const rgba_f shown = target.read()[0];
    if (k < 3) EXPECT_EQ(shown, (rgba_f{0, 0, 0, 0})) << "capture " << k + 1;
    else EXPECT_TRUE(test::near_colour(shown, test::bytes_of(test::frame_colour(k - 3)), 1.0f)) << "capture " << k + 1;
  }
  EXPECT_EQ(fx.get_ring_size(), 10u);
}

TEST_F(strobe_timing, the_free_running_stroboscope_ticks_at_its_frequency_and_is_black_below_one_hertz) {
  // The fake clock starts at 5000 ms: at 10 Hz that is tick 50, the first of a period of 10.
  struct row {
    double frequency;
    double advance_ms;
    bool white;
  };
  // The clock is not reset between rows, so the advances add up and the row order matters: 5000,
  // 5100 and 6000 ms are ticks 50, 51 and 60 at 10 Hz. The last row reaches 10000 ms, tick 10 at 1
  // Hz, which starts a period again. At 0 Hz the tick would stay at 0, the start of a period, yet
  // the result must be black.
  const row rows[] = {
      {10, 0, true}, {10, 100, false}, {10, 900, true}, {0, 0, false}, {0.5, 0, false}, {1, 4000, true},
  };
  shader_target target(2, 2, false);
  for (const row& r : rows) {
    stroboscope_fx fx;
    fx.set_parameter_value(6, 0, false);  // Timeline_sync off
    fx.set_parameter_value(5, 10, false);
    fx.set_parameter_value(4, 1, false);
    fx.set_parameter_value(3, r.frequency, false);
    clock.advance_ms(r.advance_ms);
    // Grey matches neither expected result, so a pass that draws nothing fails in both the white
    // and the black rows.
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    fx.process(2, 2);
    EXPECT_EQ(target.read()[0][0], r.white ? 255.0f : 0.0f) << r.frequency << " Hz after " << r.advance_ms << " ms";
  }
}

TEST_F(strobe_timing, the_stutter_sweep_follows_the_timeline_or_the_render_count_and_stands_at_frequency_zero) {
  stutter_fx synced;
  synced.set_parameter_value(9, 1, false);
  synced.set_parameter_value(6, 0.25, false);
  shader_target target(8, 8, false);
  // Two full sweeps of 60 frames; frame 60 must be back at 0, so a synced sweep never reaches 1.
  for (int n = 0; n < 120; ++n) {
    synced.time.from_frames(n);
    synced.process(8, 8);
    EXPECT_FLOAT_EQ(synced.get_bar_position(), static_cast<float>(n % 60) / 60.0f) << "frame " << n;
  }

  stutter_fx free;
  free.set_parameter_value(3, 2, false);    // frequency
  free.set_parameter_value(8, 0.5, false);  // speed: a quarter per render
  free.set_parameter_value(6, 0.25, false);
  std::vector<float> positions;
  for (int k = 0; k < 5; ++k) {
    free.process(8, 8);
    positions.push_back(free.get_bar_position());
  }
  // Each render moves the sweep by speed / frequency = 0.5 / 2. Unlike the synced sweep, this one
  // stands at 1.0 for a render before it starts over at 0.25. Quarters are exact in binary, so the
  // floats can be compared for equality.
  EXPECT_EQ(positions, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 0.25f}));

  // Frequency 0 is allowed by the slider: the quads stay where they were.
  for (stutter_fx* fx : {&synced, &free}) {
    const float before = fx->get_bar_position();
    fx->set_parameter_value(3, 0, false);
    // Frame 7 would move the synced sweep to 7/60 if the timeline were still followed.
    fx->time.from_frames(7);
    fx->process(8, 8);
    EXPECT_EQ(fx->get_bar_position(), before);
    // Column 2 is the centre of the free sweep at 0.25 of 8 columns. The synced sweep stands at
    // 59/60, near the right edge, so the red that the free effect left in this column must be gone
    // after its render.
    EXPECT_EQ(target.read()[static_cast<std::size_t>(4 * 8 + 2)][0], fx == &free ? 255.0f : 0.0f);
  }
}

// The part inside the frame is added in whole percents: 0.995 of the way into frame 59 counts as
// 99 percent, so the sweep stands at 59.99 sixtieths and not at 59.995.
TEST_F(strobe_timing, the_stutter_sub_frame_mode_moves_the_sweep_inside_the_frame) {
  stutter_fx fx;
  fx.set_parameter_value(9, 1, false);  // Timeline_sync at frequency 60
  shader_target target(8, 8, false);
  struct row {
    std::int64_t frame;
    double fraction;  // of the way into the frame
    std::int64_t percent;
    double synced, sub_frame;  // sweep positions, in 60ths
  };
  // The end of frame 59 stays below 1: the sub-frame part never wraps the sweep.
  for (const row& r : {row{30, 0.5, 50, 30, 30.5}, row{0, 0.25, 25, 0, 0.25}, row{59, 0.995, 99, 59, 59.99},
                       row{125, 0.0, 0, 5, 5}}) {
    timing::time start, next;
    // The length of the frame is taken from the start of the next one, so the fraction applies to
    // this very frame.
    start.from_frames(r.frame);
    next.from_frames(r.frame + 1);
    fx.time = start + timing::time((next.get_usec() - start.get_usec()) * r.fraction);
    // Confirms that the built time really lies at the intended percent; otherwise the positions
    // below would be compared against the wrong moment.
    ASSERT_EQ(fx.time.get_subframe_percent(), r.percent) << r.frame;
    fx.set_parameter_value(10, 0, false);
    fx.process(8, 8);
    EXPECT_FLOAT_EQ(fx.get_bar_position(), static_cast<float>(r.synced / 60.0)) << "frame " << r.frame;
    // Same time, with one switch changed: the difference between the two renders is the sub-frame
    // part alone.
    fx.set_parameter_value(10, 1, false);  // Timeline_sub_frame
    fx.process(8, 8);
    EXPECT_FLOAT_EQ(fx.get_bar_position(), static_cast<float>(r.sub_frame / 60.0)) << "frame " << r.frame;
  }
}

TEST(storyboard_record, the_interval_round_trips_under_its_own_tag_and_the_older_tag_still_reads) {
  storyboard_fx saved;
  saved.set_parameter_value(3, 3, false);
  saved.set_parameter_value(4, 4, false);
  saved.set_parameter_value(5, 2.5, true);
  std::ostringstream out;
  saved.write(out);
  // Fixes the text to the character, including the blank before the last line break.
  EXPECT_EQ(out.str(),
            "<storyboard_fx>\n<tiling_x> 3 </tiling_x> <tiling_y> 4 </tiling_y> <update_frequency> 2.5 "
            "</update_frequency> \n</storyboard_fx>\n");
  storyboard_fx loaded;
  // The word after the record shows that reading stops at the closing tag and leaves what follows
  // in the stream for the next reader.
  std::istringstream in(out.str() + "next");
  loaded.read(in);
  EXPECT_EQ(loaded.tiling_x, 3);
  EXPECT_EQ(loaded.tiling_y, 4);
  EXPECT_FLOAT_EQ(loaded.frequency, 2.5f);
  EXPECT_EQ(loaded.get_parameter(5).value, 2.5);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "next");

  storyboard_fx older;
  // The interval comes first here and there is no tiling_y, so the reader can rely neither on the
  // order of the tags nor on finding each of them.
  std::istringstream old_form("<storyboard_fx>\n<frequency> 0.5 </frequency> <tiling_x> 5 </tiling_x>\n</storyboard_fx>\n");
  older.read(old_form);
  EXPECT_FLOAT_EQ(older.frequency, 0.5f);
  EXPECT_EQ(older.tiling_x, 5);
}

}  // namespace
}  // namespace oxel::media::fx
