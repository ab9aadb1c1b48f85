// The demo project as a newcomer first sees it: made by scripts/make_demo.sh,
// opened by the program with the simulated devices it names, each
// projector's output showing the playing show where the screen stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "source/tools/demo_maker/demo_layout.h"
#include "tests/source/demo_project_fixture.h"
#include "tests/source/item_tree.h"
#include "tests/source/program_run.h"
#include "tests/source/wait_until.h"
#include "tests/source/x_window_client.h"
#include "tests/support/free_ports.h"

namespace fs = std::filesystem;

// Named, not anonymous: the test sources are compiled in batches.
namespace demo_program_support {

constexpr int screen_width = 1920;
constexpr int screen_height = 1080;

struct area {
  int x, y, width, height;
};

// A pixel is dark when its channels add up to less than 30.
bool dark(const std::vector<std::uint8_t>& screen, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * screen_width + x) * 3;
  return i + 2 < screen.size() && screen[i] + screen[i + 1] + screen[i + 2] < 30;
}

// The share of the area's pixels (every fourth along both axes) that are dark.
double dark_share(const std::vector<std::uint8_t>& screen, const area& a) {
  int n = 0, looked = 0;
  for (int y = a.y; y < a.y + a.height; y += 4)
    for (int x = a.x; x < a.x + a.width; x += 4, ++looked) n += dark(screen, x, y) ? 1 : 0;
  return looked > 0 ? static_cast<double>(n) / looked : 1.0;
}

// How many of the area's pixels (every fourth) changed by more than 24 in a channel.
int changed_pixels(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after, const area& a) {
  if (before.size() != after.size()) return 0;
  int n = 0;
  for (int y = a.y; y < a.y + a.height; y += 4)
    for (int x = a.x; x < a.x + a.width; x += 4) {
      const std::size_t i = (static_cast<std::size_t>(y) * screen_width + x) * 3;
      bool differs = false;
      for (int c = 0; c < 3; ++c) differs = differs || std::abs(before[i + c] - after[i + c]) > 24;
      n += differs ? 1 : 0;
    }
  return n;
}

// Where output k (0: projector 1, on the left) shows the screen: the
// columns and rows of its 960 x 540 picture that the projector's view puts
// the plane's edges at, as screen pixels.
area screen_on_output(int k) {
  const double half_height = demo::projector_distance * std::tan(demo::lens_degrees * std::numbers::pi / 360.0);
  const double half_width = half_height * 16.0 / 9.0;
  const double centre = demo::projector_x[static_cast<std::size_t>(k)];
  const auto column = [&](double x) {
    const double c = (x - centre + half_width) / (2.0 * half_width) * demo::output_width;
    return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(demo::output_width)));
  };
  const auto row = [&](double y) { return static_cast<int>((half_height - y) / (2.0 * half_height) * demo::output_height); };
  const int left = column(-demo::screen_width / 2.0), right = column(demo::screen_width / 2.0);
  const int top = row(demo::screen_height / 2.0), bottom = row(-demo::screen_height / 2.0);
  return {k * demo::output_width + left, top, right - left, bottom - top};
}

// Where output 1 (projector 2) shows the clip with sound: the right part
// of the screen's picture, centred at 0.75 and 0.4 of its width and height.
area sound_clip_on_second_output() {
  const area screen = screen_on_output(1);
  // The whole screen spans more columns than the output has: its picture's
  // columns from the left edge, in the output's scale.
  const double half_height = demo::projector_distance * std::tan(demo::lens_degrees * std::numbers::pi / 360.0);
  const double pixels_per_unit = demo::output_height / (2.0 * half_height);
  const int left = screen.x + screen.width - static_cast<int>(demo::screen_width * pixels_per_unit);
  const double w = demo::screen_width * pixels_per_unit, h = screen.height;
  return {left + static_cast<int>(w * 0.57), screen.y + static_cast<int>(h * 0.32), static_cast<int>(w * 0.36),
          static_cast<int>(h * 0.36)};
}

// Where output 1 (projector 2) shows the "Live Bars" clip: its square of
// shares of the screen's picture (from the bottom left), the whole screen
// spanning more columns than the output has as for the clip with sound.
area live_bars_on_second_output() {
  const area screen = screen_on_output(1);
  const double half_height = demo::projector_distance * std::tan(demo::lens_degrees * std::numbers::pi / 360.0);
  const double pixels_per_unit = demo::output_height / (2.0 * half_height);
  const double w = demo::screen_width * pixels_per_unit, h = screen.height;
  const int left = screen.x + screen.width - static_cast<int>(w);
  const double half = demo::live_bars_size / 2.0;
  return {left + static_cast<int>(w * (demo::live_bars_x - half)),
          screen.y + static_cast<int>(h * (1.0 - demo::live_bars_y - half)),
          static_cast<int>(w * demo::live_bars_size), static_cast<int>(h * demo::live_bars_size)};
}

// The capture input's picture (FFmpeg's testsrc2, scripts/make_demo.sh's
// OXEL_CAPTURE_INPUTS) is six upright bars, left to right: red, green,
// yellow, blue, magenta, cyan, as which of red, green and blue are lit.
constexpr std::array<std::array<bool, 3>, 6> capture_bars{
    {{true, false, false}, {false, true, false}, {true, true, false}, {false, false, true}, {true, false, true},
     {false, true, true}}};

// How many of the six bars show in the area: at a bar's middle column most
// of eleven rows between 15 % and 95 % of the height (the moving band and
// squares cross a few) have the bar's colour, each channel lit above 128
// and unlit below 100. The test pattern under the clip, at this place, is
// its own magenta and cyan bars.
int bars_shown(const std::vector<std::uint8_t>& screen, const area& a) {
  int shown = 0;
  for (std::size_t bar = 0; bar < capture_bars.size(); ++bar) {
    const int x = a.x + static_cast<int>((static_cast<double>(bar) + 0.5) / 6.0 * a.width);
    int matching = 0;
    for (int row = 0; row < 11; ++row) {
      const int y = a.y + static_cast<int>((0.15 + 0.08 * row) * a.height);
      const std::size_t i = (static_cast<std::size_t>(y) * screen_width + x) * 3;
      if (i + 2 >= screen.size()) continue;
      bool fits = true;
      for (std::size_t c = 0; c < 3; ++c)
        fits = fits && (capture_bars[bar][c] ? screen[i + c] > 128 : screen[i + c] < 100);
      matching += fits ? 1 : 0;
    }
    shown += matching >= 6 ? 1 : 0;
  }
  return shown;
}

// Where output k shows the point of the screen's picture at shares (u, v)
// of its width and height (from its top left), as screen pixels; x is -1
// where the output does not show that column.
std::pair<int, int> picture_point_on_output(int k, double u, double v) {
  const double half_height = demo::projector_distance * std::tan(demo::lens_degrees * std::numbers::pi / 360.0);
  const double half_width = half_height * 16.0 / 9.0;
  const double x = -demo::screen_width / 2.0 + u * demo::screen_width;
  const double column =
      (x - demo::projector_x[static_cast<std::size_t>(k)] + half_width) / (2.0 * half_width) * demo::output_width;
  const area screen = screen_on_output(k);
  const int y = screen.y + static_cast<int>(v * screen.height);
  if (column < 0.0 || column >= demo::output_width) return {-1, y};
  return {k * demo::output_width + static_cast<int>(column), y};
}

// Whether the capture input's bar `bar` (0 to 5) shows over the whole
// screen's picture on output k, between the shares v0 and v1 of its height:
// most of eight rows at the bar's middle have its colour (as bars_shown).
bool whole_picture_bar_shown(const std::vector<std::uint8_t>& screen, int k, int bar, double v0, double v1) {
  int matching = 0;
  for (int row = 0; row < 8; ++row) {
    const auto [x, y] = picture_point_on_output(k, (bar + 0.5) / 6.0, v0 + (v1 - v0) * row / 7.0);
    if (x < 0) return false;
    const std::size_t i = (static_cast<std::size_t>(y) * screen_width + x) * 3;
    if (i + 2 >= screen.size()) continue;
    bool fits = true;
    for (std::size_t c = 0; c < 3; ++c)
      fits = fits && (capture_bars[static_cast<std::size_t>(bar)][c] ? screen[i + c] > 128 : screen[i + c] < 100);
    matching += fits ? 1 : 0;
  }
  return matching >= 5;
}

using oxel::test::last_show_frame;

// The show's times in seconds at the readout's lines, at the rate its frames
// moved on between its first and last lines (stamps in microseconds; the
// show plays from frame 0 once loaded); empty before the frames moved on.
std::vector<double> show_seconds(const std::string& readout) {
  std::ifstream in(readout);
  std::vector<std::pair<long long, long long>> lines;
  for (long long stamp = 0, frame = 0; in >> stamp >> frame;) lines.emplace_back(stamp, frame);
  if (lines.size() < 2 || lines.back().second <= lines.front().second || lines.back().first <= lines.front().first)
    return {};
  const double per_second = static_cast<double>(lines.back().second - lines.front().second) * 1e6 /
                            static_cast<double>(lines.back().first - lines.front().first);
  std::vector<double> seconds;
  for (const auto& line : lines) seconds.push_back(static_cast<double>(line.second) / per_second);
  return seconds;
}

// The clip with sound's file lasts 6 s (scripts/make_demo.sh); the clip,
// laid over the whole show, plays it again from its start past its end. Its
// bright band of colours turns about the picture's middle: two of its
// pictures a second apart differ over most of it, at any time of the file.
constexpr double sound_clip_seconds = 6.0;
// The moving test pattern's file lasts 10 s; its clip too repeats it.
constexpr double test_pattern_seconds = 10.0;

// Where output 0 shows the test pattern's time counter: the top left corner
// of its picture, which covers the screen (every frame changes its digits).
area test_pattern_counter() {
  const area screen = screen_on_output(0);
  return {screen.x + 2, screen.y + 2, screen.width / 8, screen.height / 10};
}

// The area shrunk by `margin` pixels on every side (the edges are filtered).
area inside(const area& a, int margin) {
  return {a.x + margin, a.y + margin, a.width - 2 * margin, a.height - 2 * margin};
}

class demo_program : public oxel::test::demo_program_fixture {
 protected:
  // The program on the demo, writing its show's times; its main window, 0 when it failed.
  unsigned long start_demo(std::vector<std::string> more_environment = {}) {
    more_environment.push_back("VARELO_TEST_TIME_READOUT=" + readout_);
    return start_on_demo(more_environment);
  }
  // Waits (bounded: `looks` looks of at most 250 ms) until the screen passes `done`.
  std::vector<std::uint8_t> wait_for_screen(const std::function<bool(const std::vector<std::uint8_t>&)>& done,
                                            int looks) {
    std::vector<std::uint8_t> screen = x_.capture(0, 0, screen_width, screen_height);
    for (int look = 0; look < looks && !done(screen); ++look) {
      process_->collect(250);
      screen = x_.capture(0, 0, screen_width, screen_height);
    }
    return screen;
  }
  // With VARELO_TEST_SHOTS, `screen` (the screen of now when empty) goes to that folder.
  void shoot(const std::string& name, const std::vector<std::uint8_t>& screen = {}) {
    if (const char* folder = std::getenv("VARELO_TEST_SHOTS"))
      x_.write_ppm(std::string(folder) + "/" + name + ".ppm",
                   screen.empty() ? x_.capture(0, 0, screen_width, screen_height) : screen, screen_width,
                   screen_height);
  }

  // Two seconds past the end of its file the test pattern still moves: two
  // pictures of its time counter a show's second apart differ. The readout
  // has its line as a frame starts, and a starved program may take seconds
  // to draw and show that frame: a picture taken as the readout reaches a
  // time may still be the one before, so the second picture is waited for
  // (bounded) until it differs, two frames and a show's second on.
  void expect_test_pattern_moves_past_its_files_end() {
    const double past = test_pattern_seconds + 2.0;
    const area counter = test_pattern_counter();
    const int enough = counter.width * counter.height / 16 / 50;
    const auto show_time = [&] {
      const std::vector<double> times = show_seconds(readout_);
      return times.empty() ? 0.0 : times.back();
    };
    const std::vector<std::uint8_t> first = wait_for_screen([&](const auto&) { return show_time() >= past; }, 240);
    shoot("demo_past_the_pattern_end_first", first);
    const double first_at = show_time();
    const std::size_t first_lines = show_seconds(readout_).size();
    const std::vector<std::uint8_t> second = wait_for_screen(
        [&](const auto& s) {
          return show_time() >= first_at + 1.0 && show_seconds(readout_).size() >= first_lines + 2 &&
                 changed_pixels(first, s, counter) > enough;
        },
        160);
    shoot("demo_past_the_pattern_end", second);
    ASSERT_GE(first_at, past) << "the show did not play " << past << " s";
    EXPECT_GT(changed_pixels(first, second, counter), enough)
        << "the test pattern moves at " << first_at << " s of the show (40 s waited)";
  }

  // The "Live Bars" clip shows the capture input's bars on projector 2's
  // output, and they move: the clip's picture changes while it keeps them.
  void expect_live_bars_show_and_move() {
    const area bars = live_bars_on_second_output();
    const int all = static_cast<int>(capture_bars.size());
    const std::vector<std::uint8_t> first =
        wait_for_screen([&](const auto& s) { return bars_shown(s, bars) == all; }, 120);
    shoot("demo_live_bars");
    ASSERT_EQ(bars_shown(first, bars), all) << "the Live Bars clip shows the capture input's bars (30 s waited)";
    const int enough = bars.width * bars.height / 16 / 50;
    const std::vector<std::uint8_t> later = wait_for_screen(
        [&](const auto& s) { return bars_shown(s, bars) == all && changed_pixels(first, s, bars) > enough; }, 40);
    EXPECT_EQ(bars_shown(later, bars), all) << "the bars still show 10 s on";
    EXPECT_GT(changed_pixels(first, later, bars), enough) << "the capture input's picture moves (10 s waited)";
  }

  // A new user's own live picture over the whole demo, through the Timeline
  // and the Clip Editor as the item tree shows them.
  using item_tree = oxel::test::item_tree;

  // The program on the demo, `edit` first changing the made project's file
  // (config/default_save.vrx); its main window, 0 when it failed.
  unsigned long start_with_tree(const std::function<void(std::string&)>& edit = {}) {
    if (edit) {
      before_start_ = [edit](const std::string& project) {
        const std::string file = project + "/config/default_save.vrx";
        std::string text = oxel::test::read_file(file);
        edit(text);
        std::ofstream(file, std::ios::binary) << text;
      };
    }
    return start_demo({"VARELO_TEST_ITEM_TREE=" + tree_file_});
  }
  // Waits (bounded: 40 looks of at most 250 ms) until the tree passes `done`.
  item_tree wait_for_tree(const std::function<bool(const item_tree&)>& done) {
    item_tree t = item_tree::read(tree_file_);
    for (int look = 0; look < 40 && !done(t); ++look) {
      process_->collect(250);
      t = item_tree::read(tree_file_);
    }
    return t;
  }
  // The Timeline's layer rows, top to bottom.
  static std::vector<const oxel::test::shown_item*> layer_rows(const item_tree& t) {
    constexpr int first_layer_row = 20002000;
    std::vector<const oxel::test::shown_item*> rows;
    for (const oxel::test::shown_item& it : t.items())
      if (it.id >= first_layer_row && it.id < first_layer_row + 100 && it.type == 0) rows.push_back(&it);
    return rows;
  }
  static std::vector<std::string> row_names(const item_tree& t) {
    std::vector<std::string> names;
    for (const oxel::test::shown_item* row : layer_rows(t)) names.push_back(row->label);
    return names;
  }
  static bool has_row(const item_tree& t, const std::string& name) {
    const std::vector<std::string> names = row_names(t);
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  void click(unsigned long window, int x, int y) {
    x_.send_pointer(window, x, y, 1, 0);
    x_.send_pointer(window, x, y, 1, 2);
  }
  // Alt+T until the Timeline lists the demo's layers.
  item_tree open_timeline(unsigned long window) {
    item_tree tree;
    for (int attempt = 0; attempt < 3 && !has_row(tree, "Live Bars"); ++attempt) {
      x_.send_chord(window, {"Alt_L"}, "t");
      tree = wait_for_tree([&](const item_tree& t) { return has_row(t, "Live Bars"); });
    }
    EXPECT_TRUE(has_row(tree, "Live Bars")) << "the Timeline lists the demo's layers";
    return tree;
  }
  // "+" appends a layer to the timeline of the marked layer, Live Bars: the
  // screen's, where the new row lies right above Live Bars. Its name.
  std::string append_above_live_bars(unsigned long window, item_tree& tree) {
    const std::size_t rows_before = layer_rows(tree).size();
    constexpr int append_layer = 20001058;
    const oxel::test::shown_item* plus = tree.find(append_layer);
    EXPECT_NE(plus, nullptr) << "the Timeline's \"+\"";
    if (plus == nullptr) return {};
    click(window, plus->area.centre_x(), plus->area.centre_y());
    tree = wait_for_tree([&](const item_tree& t) { return layer_rows(t).size() > rows_before; });
    const std::vector<std::string> rows = row_names(tree);
    EXPECT_EQ(rows.size(), rows_before + 1) << "\"+\" added a layer";
    const auto live_bars = std::find(rows.begin(), rows.end(), "Live Bars");
    if (live_bars == rows.end() || live_bars + 1 == rows.end()) {
      ADD_FAILURE() << "no row above Live Bars: " << ::testing::PrintToString(rows);
      return {};
    }
    const std::string added = *(live_bars + 1);
    EXPECT_EQ(added.rfind("layer ", 0), 0u) << "the new layer lies right above Live Bars, in the screen's timeline; "
                                            << "the rows: " << ::testing::PrintToString(rows);
    return added;
  }
  // Ctrl+I puts an Input Device clip on the current layer, at the show's
  // time, as large as the screen; the Clip Editor lists the devices, and
  // the capture input chosen there shows over the whole screen: its bars
  // stand where the pixelized still and the clip with sound lie below it
  // (with the interface hidden), and they move.
  void expect_a_whole_screen_input_clip_shows(unsigned long window, item_tree& tree) {
    const std::string device_row = "Device " + std::to_string(demo::capture_input_slot + 1) + " : " +
                                   demo::capture_input_name;
    for (int attempt = 0; attempt < 3 && tree.find_label(device_row) == nullptr; ++attempt) {
      x_.send_chord(window, {"Control_L"}, "i");
      tree = wait_for_tree([&](const item_tree& t) { return t.find_label(device_row) != nullptr; });
    }
    const oxel::test::shown_item* device = tree.find_label(device_row);
    ASSERT_NE(device, nullptr) << "the Clip Editor lists the capture input";
    click(window, device->area.centre_x(), device->area.centre_y());
    ASSERT_TRUE(oxel::test::wait_for_input_taken(*process_));

    // Red and green on projector 1's output, magenta and cyan on projector 2's.
    x_.send_chord(window, {}, "Tab");
    const auto whole_bars = [](const std::vector<std::uint8_t>& s) {
      return whole_picture_bar_shown(s, 0, 0, 0.35, 0.65) && whole_picture_bar_shown(s, 0, 1, 0.35, 0.65) &&
             whole_picture_bar_shown(s, 1, 4, 0.35, 0.65) && whole_picture_bar_shown(s, 1, 5, 0.35, 0.65);
    };
    const std::vector<std::uint8_t> first = wait_for_screen(whole_bars, 120);
    shoot("demo_whole_live_bars");
    EXPECT_TRUE(whole_picture_bar_shown(first, 0, 0, 0.35, 0.65)) << "red over the pixelized still";
    EXPECT_TRUE(whole_picture_bar_shown(first, 0, 1, 0.35, 0.65)) << "green over the pixelized still";
    EXPECT_TRUE(whole_picture_bar_shown(first, 1, 4, 0.35, 0.65)) << "magenta over the clip with sound";
    EXPECT_TRUE(whole_picture_bar_shown(first, 1, 5, 0.35, 0.65)) << "cyan over the clip with sound";
    const area lit = inside(screen_on_output(1), 12);
    const int enough = lit.width * lit.height / 16 / 200;
    const std::vector<std::uint8_t> later =
        wait_for_screen([&](const auto& s) { return whole_bars(s) && changed_pixels(first, s, lit) > enough; }, 40);
    EXPECT_TRUE(whole_bars(later)) << "the bars still show 10 s on";
    EXPECT_GT(changed_pixels(first, later, lit), enough) << "the capture input's picture moves (10 s waited)";
  }
  void close_and_expect_a_clean_end(unsigned long window) {
    x_.request_close(window);
    const auto result = process_->finish(60000);
    ASSERT_FALSE(result.timed_out) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.errors;
  }

  const std::string tree_file_ = folder_.file("items.txt");

  const std::string readout_ = folder_.file("time.txt");
};

// The demo loads without an error: with the interface hidden (Tab), each
// projector's output lights the screen's part of its picture (not black)
// and leaves the rest black; the show plays (its frame moves on and the
// clip with sound changes on projector 2's picture); past the end of their
// files the clips play them again (the test pattern still moves 2 s past
// its file's end); the Live Bars clip shows the capture input's bars, which
// move; closing the window ends the program with exit code 0.
TEST_F(demo_program, the_demo_loads_plays_onto_the_screen_through_both_projectors_and_ends_cleanly) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  const unsigned long window = start_demo();
  if (window == 0) return;
  x_.send_chord(window, {}, "Tab");

  const std::array<area, 2> lit{inside(screen_on_output(0), 12), inside(screen_on_output(1), 12)};
  // Beside the screen: the left part of the left output, the right part of the right one.
  const std::array<area, 2> unlit{area{12, 40, screen_on_output(0).x - 24, 460},
                                  area{screen_on_output(1).x + screen_on_output(1).width + 12, 40,
                                       2 * demo::output_width - screen_on_output(1).x - screen_on_output(1).width - 24,
                                       460}};
  // The clip with sound has no dark pixel: once it shows, the first picture is in.
  const area sound = sound_clip_on_second_output();
  // A tenth of the pixels looked at there (every fourth in each direction): the picture changed.
  const int sound_changed = sound.width * sound.height / 16 / 10;
  const auto projected = [&](const std::vector<std::uint8_t>& s) {
    if (dark_share(s, sound) > 0.01) return false;
    for (int k = 0; k < 2; ++k)
      if (dark_share(s, lit[static_cast<std::size_t>(k)]) > 0.1 || dark_share(s, unlit[static_cast<std::size_t>(k)]) < 0.98)
        return false;
    return true;
  };
  const std::vector<std::uint8_t> first = wait_for_screen(projected, 240);
  shoot("demo_outputs");
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_LT(dark_share(first, lit[static_cast<std::size_t>(k)]), 0.1) << "the screen is lit";
    EXPECT_GT(dark_share(first, unlit[static_cast<std::size_t>(k)]), 0.98) << "black beside the screen";
  }
  EXPECT_LE(dark_share(first, sound), 0.01) << "the clip with sound shows";

  // The show plays: its frame moves on, and the clip with sound's picture
  // changes while its file plays: it does once the file has half a second
  // to go from the last frame drawn. A starved program may first show its
  // outputs later: past the file's end the clip plays the file again.
  const long long started = last_show_frame(readout_);
  const std::vector<double> drawn = show_seconds(readout_);
  const double shown_at = drawn.empty() ? -1.0 : drawn.back();
  const bool file_plays = shown_at >= 0.0 && shown_at + 0.5 < sound_clip_seconds;
  std::cout << "demo_program: the outputs first showed at " << shown_at << " s of the show\n";
  bool moved = false;
  const auto playing = [&](const std::vector<std::uint8_t>& s) {
    moved = changed_pixels(first, s, sound) > sound_changed;
    return (moved || !file_plays) && last_show_frame(readout_) >= started + 25;
  };
  wait_for_screen(playing, 160);
  EXPECT_GE(last_show_frame(readout_), started + 25) << "the show's frame moves on from " << started;
  EXPECT_GE(started, 0) << "the readout has the show's frames";
  if (file_plays) {
    EXPECT_TRUE(moved) << "the clip with sound's picture changes (shown at " << shown_at << " s)";
  } else {
    // Two pictures each drawn at least two frames after the file's end
    // (the screen may lag a frame behind the readout), a second of the
    // show apart.
    const auto frames_past_end = [&] {
      const std::vector<double> times = show_seconds(readout_);
      return std::count_if(times.begin(), times.end(), [](double t) { return t > sound_clip_seconds + 0.1; });
    };
    // A starved program draws seldom, so the later picture is waited for
    // until it differs (bounded).
    const std::vector<std::uint8_t> held = wait_for_screen([&](const auto&) { return frames_past_end() >= 3; }, 160);
    shoot("demo_sound_held", held);
    const long long held_frame = last_show_frame(readout_);
    const std::size_t held_lines = show_seconds(readout_).size();
    const std::vector<std::uint8_t> later = wait_for_screen(
        [&](const auto& s) {
          return last_show_frame(readout_) >= held_frame + 30 && show_seconds(readout_).size() >= held_lines + 3 &&
                 changed_pixels(held, s, sound) > sound_changed;
        },
        160);
    shoot("demo_sound_later", later);
    EXPECT_GE(frames_past_end(), 3) << "the show plays past the end of the clip's file";
    EXPECT_GT(changed_pixels(held, later, sound), sound_changed)
        << "past the end of its file (shown at " << shown_at << " s) the clip plays it again";
  }
  expect_test_pattern_moves_past_its_files_end();
  expect_live_bars_show_and_move();

  x_.request_close(window);
  const auto result = process_->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

// On the demo as made: "+" appends a layer above the marked one (Live Bars,
// the screen's top layer), and a whole-screen Input Device clip on it shows
// the capture input.
TEST_F(demo_program, an_input_device_clip_over_the_whole_screen_on_a_new_top_layer_shows_the_capture_input) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  const unsigned long window = start_with_tree();
  if (window == 0) return;
  item_tree tree = open_timeline(window);
  if (HasFailure()) return;
  ASSERT_FALSE(append_above_live_bars(window, tree).empty());
  expect_a_whole_screen_input_clip_shows(window, tree);
  close_and_expect_a_clean_end(window);
}

// A demo saved as the demo maker once left it: the screen's top layer (Live
// Bars) current while the sequence's current screen is the root, whose
// layers no screen shows. The Timeline marks Live Bars, and "+" goes next
// to it all the same; clicking the marked row (now the new layer) keeps it
// and its screen current, Ctrl+I puts the clip there and it shows on the
// outputs; the project saved on the way out has the screen current.
TEST_F(demo_program, on_a_project_saved_with_the_root_as_current_screen_the_new_layer_and_its_clip_go_to_the_screen) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  const std::string current_screen = "<current_screen_id> ";
  std::string screen_as_made;
  const unsigned long window = start_with_tree([&](std::string& text) {
    const std::size_t at = text.find(current_screen);
    const std::size_t end = at == std::string::npos ? at : text.find(' ', at + current_screen.size());
    if (end == std::string::npos) return;
    screen_as_made = text.substr(at + current_screen.size(), end - at - current_screen.size());
    text.replace(at + current_screen.size(), end - at - current_screen.size(), "-1");
  });
  if (window == 0) return;
  ASSERT_NE(screen_as_made, "") << "the demo's file names its current screen";
  ASSERT_NE(screen_as_made, "-1") << "the demo as made has the screen current";
  item_tree tree = open_timeline(window);
  if (HasFailure()) return;
  const std::string added = append_above_live_bars(window, tree);
  ASSERT_FALSE(added.empty());

  const std::vector<const oxel::test::shown_item*> rows = layer_rows(tree);
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto* r) { return r->label == added; });
  ASSERT_NE(row, rows.end());
  // Left of the row's delete icon.
  click(window, (*row)->area.x + (*row)->area.width / 4, (*row)->area.centre_y());
  tree = wait_for_tree([&](const item_tree& t) { return has_row(t, added); });
  expect_a_whole_screen_input_clip_shows(window, tree);
  close_and_expect_a_clean_end(window);

  const std::string saved = oxel::test::read_file(project() + "/config/default_save.vrx");
  const std::size_t at = saved.find(current_screen);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(saved.substr(at + current_screen.size(), screen_as_made.size() + 1), screen_as_made + " ")
      << "the project saved on the way out has the screen current again";
}

// The demo's Live Bars clip has no length of its own: it runs to the end of
// its row. A user moves the play head to the ruler's middle and, from the
// Timeline's "File" menu, adds an FX Stack clip there while the show plays:
// it starts on a whole frame, its In, Out and Dur agreeing at once, on the
// marked layer, Live Bars, and from then on the Live Bars clip runs up to
// the new clip's start, where its block on the Timeline now ends. Selected
// (a click on its block), Live Bars shows in the Clip Editor the same span:
// Out at the new clip's In, and Dur as long (it starts at 0). Trimmed with
// the new clip by a drag of the new clip's out edge, Live Bars ends that
// much before the new clip's start, on the Timeline and in the Clip Editor.
TEST_F(demo_program, a_clip_added_after_live_bars_ends_it_where_its_block_ends_and_a_trim_moves_that_end) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  // The show's frame rate (thousandths of a frame per second), as the
  // project saves it: time codes count whole frames at its rounded rate.
  long long rate_milli = 0;
  const unsigned long window = start_with_tree([&](std::string& text) {
    const std::string tag = "<frame_rate>";
    if (const std::size_t at = text.find(tag); at != std::string::npos)
      std::istringstream(text.substr(at + tag.size(), 32)) >> rate_milli;
  });
  if (window == 0) return;
  ASSERT_GT(rate_milli, 0) << "the demo's file saves its frame rate";
  const long long per_second = (rate_milli + 500) / 1000;
  item_tree tree = open_timeline(window);
  if (HasFailure()) return;
  constexpr int show_base = 20000000;
  constexpr int timeline_editor = show_base + 1000, ruler = show_base + 1041;
  constexpr int in_slider = show_base + 142, out_slider = show_base + 145, duration_slider = show_base + 143;
  constexpr int clip_block_type = 42;
  const auto live_bars = [](const item_tree& t) -> const oxel::test::shown_item* {
    for (const oxel::test::shown_item& it : t.items())
      if (it.type == clip_block_type && it.label == "Live Bars") return &it;
    return nullptr;
  };
  // The other block on Live Bars' row.
  const auto added_block = [&](const item_tree& t) -> const oxel::test::shown_item* {
    const oxel::test::shown_item* own = live_bars(t);
    if (own == nullptr) return nullptr;
    for (const oxel::test::shown_item& it : t.items())
      if (it.type == clip_block_type && it.parent == own->parent && &it != own) return &it;
    return nullptr;
  };
  // The time code a Clip Editor time item shows, as hours, minutes,
  // seconds and frames; empty while it shows none.
  const auto time_code = [](const item_tree& t, int id) -> std::vector<int> {
    const oxel::test::shown_item* it = t.find(id);
    int h = 0, m = 0, sec = 0, f = 0;
    char c1 = 0, c2 = 0, c3 = 0;
    std::istringstream in(it != nullptr ? it->value : std::string());
    if (!(in >> h >> c1 >> m >> c2 >> sec >> c3 >> f)) return {};
    return {h, m, sec, f};
  };
  tree = wait_for_tree([&](const item_tree& t) { return live_bars(t) != nullptr && t.find(ruler) != nullptr; });
  ASSERT_NE(live_bars(tree), nullptr) << "the Live Bars clip has a block on the Timeline";
  ASSERT_NE(tree.find(ruler), nullptr) << "the Timeline's ruler";
  const oxel::test::rectangle bar = tree.find(ruler)->area;
  EXPECT_NEAR(live_bars(tree)->area.right(), tree.parent_of(*live_bars(tree))->area.right(), 1)
      << "alone on its row, Live Bars runs to the row's end";

  // The play head to the ruler's middle, then "File" > "Add FX Stack" of the
  // Timeline's menu; the menu may open late on a busy machine, so it is
  // asked for again while no clip was added.
  click(window, bar.x + bar.width / 2, bar.centre_y());
  for (int attempt = 0; attempt < 3 && added_block(tree) == nullptr; ++attempt) {
    // The item tree lists a window's items, not its menu bar, which stands
    // right under its title with "File" first, at its left.
    const oxel::test::shown_item* timeline = tree.find(timeline_editor);
    ASSERT_NE(timeline, nullptr) << "the Timeline Editor";
    click(window, timeline->client.x + 20, timeline->client.y + 7);
    const item_tree menu = wait_for_tree([](const item_tree& t) { return t.find_label("Add FX Stack") != nullptr; });
    const oxel::test::shown_item* entry = menu.find_label("Add FX Stack");
    if (entry == nullptr) {
      tree = menu;
      continue;
    }
    click(window, entry->area.centre_x(), entry->area.centre_y());
    tree = wait_for_tree([&](const item_tree& t) { return added_block(t) != nullptr; });
  }
  ASSERT_NE(added_block(tree), nullptr) << "the Timeline's menu adds a clip on the marked layer, Live Bars";
  // The new clip selected, the Clip Editor shows its In: the next clip's start.
  tree = wait_for_tree([&](const item_tree& t) {
    return t.find_label("FX Stack Properties") != nullptr && !time_code(t, in_slider).empty();
  });
  const std::vector<int> next_start = time_code(tree, in_slider);
  ASSERT_FALSE(next_start.empty()) << "the Clip Editor shows the new clip's In";
  ASSERT_NE(next_start, (std::vector<int>{0, 0, 0, 0})) << "the new clip starts after Live Bars";
  // Added while the show plays, the new clip starts on a whole frame: at
  // once its Dur is its Out (the row's end) less its In.
  const auto frames_of = [per_second](const std::vector<int>& code) -> long long {
    return code.size() == 4 ? ((code[0] * 60LL + code[1]) * 60 + code[2]) * per_second + code[3] : -1;
  };
  const long long frame_at_add = last_show_frame(readout_);
  EXPECT_TRUE(oxel::test::wait_until(*process_, 20000, [&] { return last_show_frame(readout_) > frame_at_add; }))
      << "the show plays on past frame " << frame_at_add << " (20 s waited)";
  tree = wait_for_tree([&](const item_tree& t) {
    return t.find_label("FX Stack Properties") != nullptr && !time_code(t, out_slider).empty() &&
           !time_code(t, duration_slider).empty();
  });
  EXPECT_EQ(frames_of(time_code(tree, out_slider)) - frames_of(time_code(tree, in_slider)),
            frames_of(time_code(tree, duration_slider)))
      << "the new clip's Out less its In is its Dur";

  // Live Bars' block ends where the new clip's begins.
  const oxel::test::shown_item* block = live_bars(tree);
  ASSERT_NE(block, nullptr);
  EXPECT_NEAR(block->area.right(), added_block(tree)->area.x, 1) << "Live Bars' block ends at the new clip";
  ASSERT_GT(block->area.width, 20) << "the block is wide enough to click";
  click(window, block->area.x + block->area.width / 2, block->area.centre_y());
  const auto live_bars_times = [&](const item_tree& t) {
    return t.find_label("Live Bars Properties") != nullptr && !time_code(t, in_slider).empty() &&
           !time_code(t, out_slider).empty() && !time_code(t, duration_slider).empty();
  };
  tree = wait_for_tree(live_bars_times);
  shoot("demo_live_bars_before_a_clip");
  ASSERT_TRUE(live_bars_times(tree)) << "a click on its block shows Live Bars in the Clip Editor";
  EXPECT_EQ(time_code(tree, in_slider), (std::vector<int>{0, 0, 0, 0})) << "In";
  EXPECT_EQ(time_code(tree, out_slider), next_start) << "Out: the new clip's In, where the block ends";
  EXPECT_EQ(time_code(tree, duration_slider), next_start) << "Dur: from 0 to the new clip's In";
  if (HasFailure()) return;

  // Ctrl and a click add the new clip, which runs on to the row's end, to
  // the selection; a drag of its out edge to the left trims both clips' out
  // points: Live Bars' end moves back from where its block ended, the new
  // clip's start, by the drag.
  const auto ctrl_click = [&](const oxel::test::shown_item& it) {
    x_.send_key(window, "Control_L", true);
    click(window, it.area.centre_x(), it.area.centre_y());
    x_.send_key(window, "Control_L", false);
  };
  const oxel::test::rectangle added = added_block(tree)->area;
  ASSERT_NEAR(added.right(), tree.parent_of(*added_block(tree))->area.right(), 1)
      << "the new clip runs on to the row's end";
  constexpr int drag_pixels = 40;
  ASSERT_GT(added.width, 2 * drag_pixels) << "the new clip's block is wide enough to trim";
  ctrl_click(*added_block(tree));
  tree = wait_for_tree([](const item_tree& t) { return t.find_label("Multiple Selection Properties") != nullptr; });
  ASSERT_NE(tree.find_label("Multiple Selection Properties"), nullptr)
      << "Ctrl and a click select both clips (40 looks of 250 ms waited)";
  const int edge_x = added.right() - 2;
  x_.send_pointer(window, edge_x, added.centre_y(), 1, 0);
  for (int step = 1; step <= 8; ++step)
    x_.send_pointer(window, edge_x - drag_pixels * step / 8, added.centre_y(), 1, 1);
  x_.send_pointer(window, edge_x - drag_pixels, added.centre_y(), 1, 2);
  const auto live_bars_trimmed = [&](const item_tree& t) {
    return live_bars(t) != nullptr && live_bars(t)->area.right() < added.x - drag_pixels / 2;
  };
  tree = wait_for_tree(live_bars_trimmed);
  shoot("demo_live_bars_trimmed");
  ASSERT_TRUE(live_bars_trimmed(tree)) << "the trim shortens Live Bars' block (40 looks of 250 ms waited)";
  EXPECT_NEAR(live_bars(tree)->area.right(), added.x - drag_pixels, 2)
      << "Live Bars' block ends the drag before the new clip's start";
  // Ctrl and a click on the new clip leave Live Bars alone selected.
  ctrl_click(*added_block(tree));
  tree = wait_for_tree(live_bars_times);
  ASSERT_TRUE(live_bars_times(tree)) << "Live Bars alone in the Clip Editor again (40 looks of 250 ms waited)";
  const std::vector<int> trimmed_out = time_code(tree, out_slider);
  EXPECT_LT(trimmed_out, next_start) << "Out: before the new clip's In, where the block now ends";
  EXPECT_GT(trimmed_out, (std::vector<int>{0, 0, 0, 0})) << "Out: after Live Bars' In";
  EXPECT_EQ(time_code(tree, duration_slider), trimmed_out) << "Dur: from 0 to the trimmed Out";
  close_and_expect_a_clean_end(window);
}

}  // namespace demo_program_support
