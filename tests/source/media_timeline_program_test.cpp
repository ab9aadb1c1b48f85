// Runs the program on shows of media clips longer than their files, as a
// newcomer plays them: past the file's end the picture on the output goes on
// by the clip's play mode. And the Timeline's first moves on such a show.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "header/program_folders.h"
#include "header/varelo_model.h"
#include "oxel/media/media.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/timing/frame_rate.h"
#include "tests/source/item_tree.h"
#include "tests/source/item_tree_program.h"
#include "tests/source/paused_project.h"
#include "tests/source/wait_until.h"
#include "tests/support/file_text.h"

namespace fs = std::filesystem;

// Named, not anonymous: the test sources are compiled in batches.
namespace media_timeline_support {

using oxel::test::item_tree;

constexpr int screen_width = 1920;
constexpr int screen_height = 1080;
constexpr int show_rate_milli = 25000;
// The show's items are numbered from here: the Timeline's ruler, its first
// row (the "Root" row), the Clip Editor's "In" and its duration lock.
constexpr int show_base = 20000000;
constexpr int time_bar_offset = 1041;
constexpr int first_row_offset = 2000;
constexpr int in_slider_offset = 142;
constexpr int duration_lock_offset = 154;
// The toolkit's type of a clip's block on the Timeline.
constexpr int clip_block_type = 42;

// The block of the clip "numbered 0" on the Timeline; null when not shown.
const oxel::test::shown_item* clip_block(const item_tree& tree) {
  for (const oxel::test::shown_item& it : tree.items())
    if (it.type == clip_block_type && it.label == "numbered 0") return &it;
  return nullptr;
}

// The numbered files: 2 s of 20 frames at 10 fps, 120 x 20 pixels in six
// stripes: a tag colour naming the file, then frame i's number in five bits
// (the highest first), white for 1 and dark for 0.
constexpr int file_frames = 20;
constexpr int file_rate = 10;
constexpr std::array<std::array<int, 3>, 3> tags{{{220, 40, 40}, {40, 200, 40}, {40, 60, 220}}};

bool write_numbered_clip(const std::string& path, const std::array<int, 3>& tag) {
  const std::string raw = path + ".rgb";
  {
    std::ofstream out(raw, std::ios::binary);
    for (int frame = 0; frame < file_frames; ++frame)
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 120; ++x) {
          const int stripe = x / 20;
          const bool one = stripe > 0 && (frame >> (5 - stripe) & 1) != 0;
          const std::array<int, 3> c = stripe == 0 ? tag : one ? std::array<int, 3>{235, 235, 235}
                                                                : std::array<int, 3>{30, 30, 30};
          for (const int v : c) out.put(static_cast<char>(v));
        }
  }
  const std::string command =
      "ffmpeg -nostdin -hide_banner -loglevel error -y -f rawvideo -pix_fmt rgb24 -s 120x20 -r 10 -i '" + raw +
      "' -c:v libx264 -pix_fmt yuv444p -g 5 '" + path + "' > /dev/null 2>&1";
  const bool made = std::system(command.c_str()) == 0;
  fs::remove(raw);
  return made && fs::exists(path);
}

bool near(const std::vector<std::uint8_t>& screen, int x, int y, const std::array<int, 3>& colour, int tolerance) {
  const std::size_t i = (static_cast<std::size_t>(y) * screen_width + x) * 3;
  if (i + 2 >= screen.size()) return false;
  for (std::size_t c = 0; c < 3; ++c)
    if (std::abs(screen[i + c] - colour[c]) > tolerance) return false;
  return true;
}

// Where file k's picture stands on the screen: the rows whose left edge
// shows its tag colour (the middle one of them); -1 when none does.
int band_row(const std::vector<std::uint8_t>& screen, int k) {
  std::vector<int> rows;
  for (int y = 0; y < screen_height; y += 2)
    if (near(screen, 40, y, tags[static_cast<std::size_t>(k)], 40)) rows.push_back(y);
  return rows.empty() ? -1 : rows[rows.size() / 2];
}

// The frame number file k's picture shows; -1 when it does not show.
int shown_frame(const std::vector<std::uint8_t>& screen, int k) {
  const int y = band_row(screen, k);
  if (y < 0) return -1;
  int number = 0;
  for (int stripe = 1; stripe < 6; ++stripe) {
    const int x = screen_width * (2 * stripe + 1) / 12;
    const std::size_t i = (static_cast<std::size_t>(y) * screen_width + x) * 3;
    const int level = (screen[i] + screen[i + 1] + screen[i + 2]) / 3;
    if (level > 80 && level < 180) return -1;  // between two frames' stripes
    number = number * 2 + (level >= 180 ? 1 : 0);
  }
  return number < file_frames ? number : -1;
}

// The show's last frame in the time readout ("STAMP FRAME" lines); -1 without one.
long long last_show_frame(const std::string& readout) {
  std::ifstream in(readout);
  long long stamp = 0, frame = -1, last = -1;
  while (in >> stamp >> frame) last = frame;
  return last;
}

// The frame of a file that plays by `mode` (0 repeats, 1 holds, 2 back and
// forth) at `seconds` of the show.
int expected_frame(int mode, double seconds) {
  const int played = static_cast<int>(std::floor(seconds * file_rate));
  const int pass = played / file_frames, within = played % file_frames;
  switch (mode) {
    case 0: return within;
    case 1: return std::min(played, file_frames - 1);
    default: return pass % 2 == 0 ? within : file_frames - 1 - within;
  }
}

// One look at the outputs: the show's time before and after the screen was
// taken and the frame each file showed.
struct look {
  double from, to;
  std::array<int, 3> frames;
};

// Whether `frame` is one the mode gives somewhere in [from - slack, to]:
// the screen shows a frame drawn up to a few renders before it was taken.
bool fits(int mode, const look& l, int frame, double slack) {
  for (double t = std::max(0.0, l.from - slack); t <= l.to + 0.05; t += 0.05)
    if (expected_frame(mode, t) == frame) return true;
  return false;
}

class media_timeline_program : public oxel::test::item_tree_program_fixture {
 protected:
  // A show of a layer for each of `modes`, each a 10 s clip over its own
  // numbered file in that play mode, laid over the output in bands of a
  // third of its height from the bottom; it plays at `speed`.
  void write_numbered_project(const std::vector<int>& modes, double speed) {
    fs::create_directories(project() + "/content");
    for (std::size_t k = 0; k < modes.size(); ++k)
      ASSERT_TRUE(write_numbered_clip(project() + "/content/numbered_" + std::to_string(k) + ".mp4", tags[k]));
    const std::int64_t saved_rate = oxel::timing::get_frame_rate_milli();
    oxel::timing::set_frame_rate_milli(show_rate_milli);
    oxel::test::write_paused_project(
        project(),
        [&modes](oxel::varelo_model& model, oxel::show::sequence& s) {
          model.get_show()->get_show_data().master_clock.set_frame_rate(show_rate_milli);
          s.duration = oxel::timing::time(60e6);
          oxel::show::sub_sequence* root = s.sub_sequences.front();
          for (std::size_t k = 0; k < modes.size(); ++k) {
            const std::string name = "numbered_" + std::to_string(k) + ".mp4";
            oxel::media::media item = oxel::media::media::make_named(name);
            item.create_property(oxel::media::media_property_directory);
            item.set_property_value(oxel::media::media_property_directory,
                                    static_cast<std::uint32_t>(folder_content));
            model.get_data().get_media_system().get_media_library().add_media(item);
            oxel::show::layer* row = root->add_layer(false);
            auto clip = row->create_container(row->id, oxel::timing::time(0), oxel::show::clip_kind_media);
            clip->state.mn2 = name;
            clip->name = "numbered " + std::to_string(k);
            clip->duration = oxel::timing::time(10e6);
            clip->set_default_value(18, modes[k]);
            clip->set_default_value(1, (2.0 * static_cast<double>(k) + 1.0) / 6.0);
            clip->set_default_value(3, 1.0 / 3.0);
          }
        },
        speed);
    oxel::timing::set_frame_rate_milli(saved_rate);
  }
  double show_seconds() const {
    return static_cast<double>(last_show_frame(readout_)) * 1000.0 / static_cast<double>(show_rate_milli);
  }
  void shoot(const std::string& name, const std::vector<std::uint8_t>& screen) {
    if (const char* folder = std::getenv("VARELO_TEST_SHOTS")) {
      x_.write_ppm(std::string(folder) + "/" + name + ".ppm", screen, screen_width, screen_height);
      std::ofstream(std::string(folder) + "/" + name + ".txt") << oxel::test::read_file(tree_file());
    }
  }
  void click(unsigned long window, int x, int y) {
    x_.send_pointer(window, x, y, 1, 1);
    x_.send_pointer(window, x, y, 1, 0);
    x_.send_pointer(window, x, y, 1, 2);
  }
  // Closes the main window; the program ends cleanly.
  void finish(unsigned long window) {
    x_.request_close(window);
    const auto result = process_->finish(60000);
    ASSERT_FALSE(result.timed_out) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.errors;
  }
  // Presses at (x0, y0), moves in eight steps to (x1, y1) and releases there,
  // the release once the program took the moves.
  void drag(unsigned long window, int x0, int y0, int x1, int y1) {
    x_.send_pointer(window, x0, y0, 1, 0);
    for (int step = 1; step <= 8; ++step) x_.send_pointer(window, x0 + (x1 - x0) * step / 8, y0 + (y1 - y0) * step / 8, 1, 1);
    oxel::test::wait_for_input_taken(*process_);
    x_.send_pointer(window, x1, y1, 1, 2);
  }
  // Opens the time field's editor (a double click) and types `digits`, then Return.
  void type_into(unsigned long window, const oxel::test::shown_item* field, const std::string& digits) {
    ASSERT_NE(field, nullptr);
    x_.send_double_click(window, field->area.centre_x(), field->area.centre_y());
    oxel::test::wait_for_input_taken(*process_);
    for (const char c : digits) x_.send_chord(window, {}, std::string(1, c));
    x_.send_chord(window, {}, "Return");
  }

  // Shows the Timeline (Alt+T) and waits (bounded) for its ruler and the
  // clip's block: the tree then, and where the ruler stands.
  void show_timeline(unsigned long window, item_tree& tree, oxel::test::rectangle& ruler_area) {
    x_.send_chord(window, {"Alt_L"}, "t");
    tree = wait_for_tree([](const item_tree& t) {
      return t.find(show_base + time_bar_offset) != nullptr && clip_block(t) != nullptr;
    });
    const oxel::test::shown_item* ruler = tree.find(show_base + time_bar_offset);
    ASSERT_NE(ruler, nullptr) << "no ruler in the Timeline";
    ASSERT_NE(clip_block(tree), nullptr) << "the clip is not on the Timeline";
    ruler_area = ruler->area;
  }

  const std::string readout_ = folder_.file("time.txt");
};

// The show plays 10 s clips over 2 s files for 6.5 s: the frame each shows,
// read from the output's pixels, keeps following the show past the file's
// end: the file again from frame 0 at each pass (mode 0), its last frame
// held (mode 1), the file backwards on the second pass (mode 2).
TEST_F(media_timeline_program, clips_longer_than_their_files_repeat_hold_or_run_back_on_the_output) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  write_numbered_project({0, 1, 2}, 1.0);
  if (HasFatalFailure()) return;
  environment_.push_back("VARELO_TEST_TIME_READOUT=" + readout_);
  const unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  x_.send_chord(window, {}, "Tab");

  std::vector<look> looks;
  oxel::test::wait_until(*process_, 60000, [&] {
    const double from = show_seconds();
    const std::vector<std::uint8_t> screen = x_.capture(0, 0, screen_width, screen_height);
    const double to = show_seconds();
    look l{from, to, {shown_frame(screen, 0), shown_frame(screen, 1), shown_frame(screen, 2)}};
    if (l.frames[0] >= 0 || l.frames[1] >= 0 || l.frames[2] >= 0) looks.push_back(l);
    if (looks.size() == 1) shoot("looping_first", screen);
    return to >= 6.5;
  });
  ASSERT_GE(show_seconds(), 6.5) << "the show did not play to 6.5 s";
  ASSERT_GE(looks.size(), 8u) << "too few looks at the outputs";

  // Past the file's end: what each look shows is the mode's frame, and the
  // repeating clip keeps changing and comes back to its first frames.
  const double slack = 0.5;
  std::array<std::vector<int>, 3> past_end;
  for (const look& l : looks) {
    if (l.from < 2.3) continue;
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE("mode " + std::to_string(k) + " at " + std::to_string(l.from) + " to " + std::to_string(l.to));
      const int frame = l.frames[static_cast<std::size_t>(k)];
      EXPECT_GE(frame, 0) << "the clip shows a frame";
      if (frame < 0) continue;
      EXPECT_TRUE(fits(k, l, frame, slack)) << "shows frame " << frame;
      past_end[static_cast<std::size_t>(k)].push_back(frame);
    }
  }
  const auto distinct = [](std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return std::unique(v.begin(), v.end()) - v.begin();
  };
  EXPECT_GE(distinct(past_end[0]), 4) << "the repeating clip keeps changing";
  EXPECT_EQ(distinct(past_end[1]), 1) << "the clip that plays once holds its last frame";
  EXPECT_GE(distinct(past_end[2]), 4) << "the clip that runs back and forth keeps changing";
  // The second pass of each: the repeating clip from its start, the other backwards.
  std::optional<int> second_pass_low, backwards_first, backwards_last;
  for (const look& l : looks) {
    if (l.from >= 2.3 && l.to < 3.0 && l.frames[0] >= 0) second_pass_low = std::min(second_pass_low.value_or(99), l.frames[0]);
    if (l.from >= 2.3 && l.to < 3.8 && l.frames[2] >= 0) {
      if (!backwards_first) backwards_first = l.frames[2];
      backwards_last = l.frames[2];
    }
  }
  ASSERT_TRUE(second_pass_low.has_value()) << "no look early in the second pass";
  EXPECT_LT(*second_pass_low, 10) << "the repeating clip starts its file again";
  ASSERT_TRUE(backwards_first.has_value());
  EXPECT_GT(*backwards_first, *backwards_last) << "the second pass of the back and forth clip runs backwards";

  finish(window);
}

// The Timeline's first moves, on a paused show of one 10 s clip over a 2 s
// file (a show of 60 s): a click on the ruler moves the play head there and
// the output shows the frame of that time; a media row of the File Manager
// dropped on the "Root" row is refused, the status bar saying why and what
// to do; a new In typed in the Clip Editor trims the clip (its end stays),
// and with the duration "lock" on moves it (its length stays).
TEST_F(media_timeline_program, the_ruler_the_root_row_and_the_in_point_do_what_a_newcomer_expects) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  write_numbered_project({0}, 0.0);
  if (HasFatalFailure()) return;
  environment_.push_back("VARELO_TEST_TIME_READOUT=" + readout_);
  const unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  item_tree tree;
  oxel::test::rectangle bar;
  show_timeline(window, tree, bar);
  if (HasFatalFailure()) return;
  // The ruler's whole width is the show's 60 s: a pixel is 1500 / width frames.
  const auto x_of = [&](double seconds) { return bar.x + static_cast<int>(std::lround(seconds / 60.0 * bar.width)); };

  // A click on the ruler at 3.75 s: the play head goes there and, the show
  // standing, the output shows the frame of that time (interface hidden, Tab).
  const int click_x = x_of(3.75);
  const long long frame = (click_x - bar.x) * 1500LL / bar.width;
  click(window, click_x, bar.centre_y());
  x_.send_chord(window, {}, "Tab");
  const int wanted = expected_frame(0, static_cast<double>(frame) / 25.0);
  std::vector<std::uint8_t> screen;
  oxel::test::wait_until(*process_, 20000, [&] {
    screen = x_.capture(0, 0, screen_width, screen_height);
    return last_show_frame(readout_) == frame && shown_frame(screen, 0) == wanted;
  });
  shoot("ruler_clicked", screen);
  EXPECT_EQ(last_show_frame(readout_), frame) << "the play head goes where the ruler was clicked";
  EXPECT_EQ(shown_frame(screen, 0), wanted) << "the output shows the frame of that time";
  x_.send_chord(window, {}, "Tab");

  // The File Manager (Alt+F), moved aside by its title, and its media row
  // dragged onto the "Root" row.
  x_.send_chord(window, {"Alt_L"}, "f");
  tree = wait_for_tree([](const item_tree& t) { return t.find_label("numbered_0.mp4") != nullptr; });
  const oxel::test::shown_item* manager = tree.find_label("File Manager");
  ASSERT_NE(manager, nullptr) << "no File Manager";
  const int manager_x = manager->area.x;
  drag(window, manager_x + 300, manager->area.y + 8, manager_x + 1000, manager->area.y + 8);
  tree = wait_for_tree([&](const item_tree& t) {
    const oxel::test::shown_item* m = t.find_label("File Manager");
    return m != nullptr && m->area.x > manager_x + 600;
  });
  const oxel::test::shown_item* media_row = tree.find_label("numbered_0.mp4");
  const oxel::test::shown_item* root = tree.find(show_base + first_row_offset, "Root");
  ASSERT_NE(media_row, nullptr);
  ASSERT_NE(root, nullptr) << "no Root row";
  ASSERT_GT(tree.find_label("File Manager")->area.x, root->area.x + 200) << "the Root row is covered";
  drag(window, media_row->area.centre_x(), media_row->area.centre_y(), root->area.x + 150, root->area.centre_y());
  const auto refused = [](const item_tree& t) {
    for (const oxel::test::shown_item& it : t.items())
      if (it.label.find("\"Root\" row holds no clips: drop the media on a layer's row") != std::string::npos) return true;
    return false;
  };
  tree = wait_for_tree(refused);
  shoot("dropped_on_root", x_.capture(0, 0, screen_width, screen_height));
  EXPECT_TRUE(refused(tree)) << "the status bar says why the drop did nothing";
  EXPECT_EQ(tree.find(show_base + first_row_offset + 2), nullptr) << "no layer was added";

  // The clip selected, a new In typed into the Clip Editor's "In" (2 s): the
  // clip starts there and still ends at 10 s.
  const auto block_spans = [&](double from, double to) {
    return [&, from, to](const item_tree& t) {
      const oxel::test::shown_item* block = clip_block(t);
      return block != nullptr && std::abs(block->area.x - x_of(from)) <= 2 && std::abs(block->area.right() - x_of(to)) <= 2;
    };
  };
  const oxel::test::shown_item* block = clip_block(tree);
  ASSERT_NE(block, nullptr);
  click(window, block->area.centre_x(), block->area.centre_y());
  tree = wait_for_tree([](const item_tree& t) {
    return t.find_label("numbered 0 Properties") != nullptr && t.find(show_base + in_slider_offset) != nullptr;
  });
  ASSERT_NE(tree.find_label("numbered 0 Properties"), nullptr) << "the Clip Editor shows the clip";
  type_into(window, tree.find(show_base + in_slider_offset), "200");
  tree = wait_for_tree(block_spans(2.0, 10.0));
  shoot("in_point_trimmed", x_.capture(0, 0, screen_width, screen_height));
  EXPECT_TRUE(block_spans(2.0, 10.0)(tree)) << "a new In trims the clip: its end stays";
  // With the duration locked, a new In (4 s) moves the clip: 8 s long still.
  const oxel::test::shown_item* lock = tree.find(show_base + duration_lock_offset);
  ASSERT_NE(lock, nullptr) << "no duration lock";
  click(window, lock->area.centre_x(), lock->area.centre_y());
  oxel::test::wait_for_input_taken(*process_);
  type_into(window, tree.find(show_base + in_slider_offset), "400");
  tree = wait_for_tree(block_spans(4.0, 12.0));
  shoot("in_point_moved", x_.capture(0, 0, screen_width, screen_height));
  EXPECT_TRUE(block_spans(4.0, 12.0)(tree)) << "with the lock on, a new In moves the clip";

  finish(window);
}

// A newcomer right-clicks the clip's row past the clip, at 20 s, and picks
// "Add FX Stack": the new clip gets no length of its own, so it runs on to
// the show's end (60 s), where its block on the Timeline ends too; the Clip
// Editor's In, Out and Dur (as their time codes read, at 25 frames a second)
// give the times of the block's drawn edges.
TEST_F(media_timeline_program, an_fx_stack_clip_added_from_the_timelines_menu_shows_the_times_of_its_block) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  write_numbered_project({0}, 0.0);
  if (HasFatalFailure()) return;
  const unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  item_tree tree;
  oxel::test::rectangle bar;
  show_timeline(window, tree, bar);
  if (HasFatalFailure()) return;
  const oxel::test::shown_item* row = tree.parent_of(*clip_block(tree));
  ASSERT_NE(row, nullptr);
  const oxel::test::rectangle row_area = row->area;
  // The blocks of the clip's row other than the clip's own.
  const auto added_block = [&](const item_tree& t) -> const oxel::test::shown_item* {
    const oxel::test::shown_item* own = clip_block(t);
    if (own == nullptr) return nullptr;
    for (const oxel::test::shown_item& it : t.items())
      if (it.type == clip_block_type && it.parent == own->parent && &it != own) return &it;
    return nullptr;
  };
  // The time code of a Clip Editor time item in frames; -1 when not shown.
  const auto frames_of = [](const item_tree& t, int offset) -> long long {
    const oxel::test::shown_item* it = t.find(show_base + offset);
    int h = 0, m = 0, sec = 0, f = 0;
    char c1 = 0, c2 = 0, c3 = 0;
    std::istringstream in(it != nullptr ? it->value : std::string());
    if (!(in >> h >> c1 >> m >> c2 >> sec >> c3 >> f)) return -1;
    return ((h * 60LL + m) * 60 + sec) * 25 + f;
  };
  constexpr int out_slider_offset = 145;
  constexpr int duration_slider_offset = 143;

  // The row's menu at 20 s, and its entry; the menu may open late on a busy
  // machine, so it is asked for again while no clip was added.
  const int at_x = bar.x + bar.width / 3;
  for (int attempt = 0; attempt < 3 && added_block(tree) == nullptr; ++attempt) {
    x_.send_pointer(window, at_x, row_area.centre_y(), 3, 1);
    x_.send_pointer(window, at_x, row_area.centre_y(), 3, 0);
    x_.send_pointer(window, at_x, row_area.centre_y(), 3, 2);
    const item_tree menu = wait_for_tree([](const item_tree& t) { return t.find_label("Add FX Stack") != nullptr; });
    const oxel::test::shown_item* entry = menu.find_label("Add FX Stack");
    if (entry == nullptr) continue;
    click(window, entry->area.centre_x(), entry->area.centre_y());
    tree = wait_for_tree([&](const item_tree& t) { return added_block(t) != nullptr; });
  }
  ASSERT_NE(added_block(tree), nullptr) << "the menu's entry adds a clip on the row";
  // The new clip selected, the Clip Editor shows its page and its times.
  const auto times_shown = [&](const item_tree& t) {
    return added_block(t) != nullptr && t.find_label("FX Stack Properties") != nullptr &&
           frames_of(t, in_slider_offset) >= 0 && frames_of(t, out_slider_offset) >= 0 &&
           frames_of(t, duration_slider_offset) >= 0;
  };
  tree = wait_for_tree(times_shown);
  shoot("fx_stack_added", x_.capture(0, 0, screen_width, screen_height));
  ASSERT_TRUE(times_shown(tree)) << "the Clip Editor shows the FX Stack clip's In, Out and Dur";
  const oxel::test::shown_item* block = added_block(tree);
  // The block's drawn edges in frames (1500 in the ruler's width), within a pixel.
  const double frames_per_pixel = 1500.0 / bar.width;
  const auto frame_at = [&](int x) { return (x - bar.x) * frames_per_pixel; };
  EXPECT_NEAR(block->area.right(), row_area.right(), 1) << "the block runs to the row's end";
  const long long in = frames_of(tree, in_slider_offset);
  const long long out = frames_of(tree, out_slider_offset);
  const long long length = frames_of(tree, duration_slider_offset);
  EXPECT_NEAR(static_cast<double>(in), frame_at(block->area.x), frames_per_pixel + 1.0) << "In";
  EXPECT_NEAR(static_cast<double>(out), frame_at(block->area.right()), frames_per_pixel + 1.0) << "Out";
  EXPECT_EQ(out, 1500) << "Out: the show's end";
  EXPECT_EQ(length, out - in) << "Dur";
  finish(window);
}

}  // namespace media_timeline_support
