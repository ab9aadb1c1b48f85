// The README's tour of the demo, followed as a newcomer does: the program
// started on the demo project with its simulated devices, driven with keys
// and the pointer, its screen and its item tree looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "source/tools/demo_maker/demo_layout.h"
#include "tests/source/demo_project_fixture.h"
#include "tests/source/item_tree.h"
#include "tests/source/item_tree_program.h"
#include "tests/source/wait_until.h"
#include "tests/support/file_text.h"
#include "tests/support/free_ports.h"

// Named, not anonymous: the test sources are compiled in batches.
namespace demo_tour_support {

using oxel::test::item_tree;
using oxel::test::rectangle;
using oxel::test::shown_item;

constexpr int screen_width = 1920;
constexpr int screen_height = 1080;

// The toolkit's item types whose pictures are not the interface's own: the
// GL views (the 3D view, the Preview) and the Projector View's picture and
// overlay, which show the stage as each rendering mode draws it.
constexpr std::array<int, 3> picture_types{17, 36, 42};

// A text pixel: grey and above `level`, as the skin draws its texts on the
// panels' dark greys (the show's colours behind the translucent windows are
// dimmed and coloured). The status bar writes in a dimmer grey than the
// windows and the menu bar.
bool is_text_pixel(const std::uint8_t* p, int level) {
  const int low = std::min({p[0], p[1], p[2]}), high = std::max({p[0], p[1], p[2]});
  return low > level && high - low < 40;
}
constexpr int text_level = 150, status_text_level = 60;

// The interface's parts whose texts are counted: the menu bar, the status
// bar and each window, where it shows (under no window above it), without
// its pictures.
struct text_counts {
  std::map<std::string, int> parts;
  std::string describe() const {
    std::string out;
    for (const auto& [name, count] : parts) out += " " + name + ": " + std::to_string(count);
    return out;
  }
};

class demo_tour_program : public oxel::test::item_tree_program_fixture {
 protected:
  static constexpr int menu_bar_id = 295, status_bar_id = 316;
  // The 3D Scene window's items: a row's visibility switch, the left column
  // (the list and the scene presets), the 3D view and the Projector View's
  // picture.
  static constexpr int visibility_switch_id = 120000051, scene_list_column_id = 120000026, scene_view_id = 120000032;
  static constexpr int projector_view_picture_type = 36;

  void make_demo() {
    ASSERT_TRUE(oxel::test::make_demo_project(project(), folder_.file("make_demo.txt"), environment_));
    environment_.push_back("VARELO_TEST_TIME_READOUT=" + readout_);
  }
  // Starts the program on the demo; its main window once it has the
  // keyboard, 0 when it never does. The demo's first frame waits for its
  // blend masks and media: the demo's start takes the demo's bound.
  unsigned long start_demo() {
    process_ = start({"-no_splash"});
    return oxel::test::focus_main_window(*process_, x_);
  }
  const std::string readout_ = folder_.file("time.txt");
  void click(unsigned long window, int x, int y) {
    x_.send_pointer(window, x, y, 1, 0);
    x_.send_pointer(window, x, y, 1, 2);
  }
  void shoot(const std::string& name) {
    if (const char* folder = std::getenv("VARELO_TEST_SHOTS"))
      x_.write_ppm(std::string(folder) + "/" + name + ".ppm", x_.capture(0, 0, screen_width, screen_height),
                   screen_width, screen_height);
  }
  static const shown_item* window_named(const item_tree& tree, const std::string& name) {
    for (const shown_item& it : tree.items())
      if (it.depth == 0 && it.label == name) return &it;
    return nullptr;
  }
  // The text pixels of each part of the interface the tree shows now.
  text_counts count_texts(const std::vector<std::string>& windows) {
    const item_tree tree = item_tree::read(tree_file());
    const std::vector<std::uint8_t> screen = x_.capture(0, 0, screen_width, screen_height);
    // Which part each pixel belongs to: the items in the tree's order, which
    // is the order they are drawn in, each over those before; a picture
    // belongs to no part, the other items to their window's.
    std::vector<std::int16_t> owner(static_cast<std::size_t>(screen_width) * screen_height, -1);
    std::vector<std::string> names;
    // An item is drawn only inside its window.
    rectangle window_area;
    const auto paint = [&](const rectangle& r, std::int16_t value) {
      for (int y = std::max({r.y, window_area.y, 0}); y < std::min({r.bottom(), window_area.bottom(), screen_height}); ++y)
        for (int x = std::max({r.x, window_area.x, 0}); x < std::min({r.right(), window_area.right(), screen_width}); ++x)
          owner[static_cast<std::size_t>(y) * screen_width + x] = value;
    };
    std::int16_t part = -1;
    for (const shown_item& it : tree.items()) {
      if (it.depth == 0) {
        window_area = it.area;
        std::string name;
        if (it.id == menu_bar_id) name = "menu bar";
        else if (it.id == status_bar_id) name = "status bar";
        else if (std::find(windows.begin(), windows.end(), it.label) != windows.end()) name = it.label;
        part = -1;
        if (!name.empty()) {
          part = static_cast<std::int16_t>(names.size());
          names.push_back(name);
        }
      }
      const bool picture = std::find(picture_types.begin(), picture_types.end(), it.type) != picture_types.end();
      paint(it.area, picture ? std::int16_t{-1} : part);
    }
    text_counts seen;
    for (const std::string& name : names) seen.parts[name] = 0;
    for (std::size_t k = 0; k < owner.size(); ++k) {
      if (owner[k] < 0) continue;
      const std::string& name = names[static_cast<std::size_t>(owner[k])];
      if (is_text_pixel(&screen[k * 3], name == "status bar" ? status_text_level : text_level)) ++seen.parts[name];
    }
    return seen;
  }
  // Waits (bounded: `looks` looks 250 ms apart) until every part counts at
  // least `share` of the reference's text pixels; each part's most seen.
  // Parts whose texts change by themselves (the status bar's clock and
  // figures) are judged by their fullest look, which an erased text never
  // reaches.
  text_counts texts_as(const std::vector<std::string>& windows, const text_counts& reference, double share,
                       int looks = 20) {
    text_counts seen = count_texts(windows);
    for (int look = 0; look < looks && !holds(seen, reference, share); ++look) {
      process_->collect(250);
      for (const auto& [name, count] : count_texts(windows).parts) seen.parts[name] = std::max(seen.parts[name], count);
    }
    return seen;
  }
  static bool holds(const text_counts& seen, const text_counts& reference, double share) {
    for (const auto& [name, count] : reference.parts) {
      const auto found = seen.parts.find(name);
      if (found == seen.parts.end() || found->second < count * share) return false;
    }
    return true;
  }
  static void expect_texts(const text_counts& seen, const text_counts& reference, const std::string& when) {
    for (const auto& [name, count] : reference.parts) {
      const auto found = seen.parts.find(name);
      ASSERT_NE(found, seen.parts.end()) << when << ": " << name << " is shown";
      EXPECT_GE(found->second * 10, count * 9)
          << when << ": the texts of the " << name << " (textured:" << reference.describe() << "; now:"
          << seen.describe() << ")";
    }
  }
  // Saves the project (Ctrl+S) and returns what was written; empty when
  // nothing came (bounded wait).
  std::string save(unsigned long window) {
    const auto before = oxel::test::file_stamp(saved_file());
    x_.send_chord(window, {"Control_L"}, "s");
    if (!oxel::test::wait_for_write(*process_, saved_file(), before)) return {};
    process_->collect(250);
    return oxel::test::read_file(saved_file());
  }
  // The 3D Scene window's View > `entry`, until the saved editor is in
  // `mode` (bounded: three tries); false when it never was.
  bool choose_rendering(unsigned long window, const std::string& entry, int mode) {
    const std::string saved_mode = "<rendering_mode> " + std::to_string(mode) + " </rendering_mode>";
    for (int attempt = 0; attempt < 3; ++attempt)
      if (click_view_entry(window, entry) && save(window).find(saved_mode) != std::string::npos) return true;
    return false;
  }
  // Clicks the 3D Scene window's View > `entry`; false when the entry never showed.
  bool click_view_entry(unsigned long window, const std::string& entry) {
    const item_tree tree = item_tree::read(tree_file());
    const shown_item* editor = window_named(tree, "3D Scene");
    if (editor == nullptr) return false;
    // The window's own menu bar, under its title: "Primitive", "View", "Options Panels".
    click(window, editor->area.x + 178, editor->area.y + 27);
    const item_tree menu = wait_for_tree([&](const item_tree& t) { return t.find_label(entry) != nullptr; }, 20);
    const shown_item* it = menu.find_label(entry);
    if (it == nullptr) return false;
    click(window, it->area.centre_x(), it->area.centre_y());
    oxel::test::wait_for_input_taken(*process_);
    return true;
  }
  // The light of projector 1's Projector View where only projector 1 lights
  // the screen (its part from 1.6 to 1.0 left of the middle, the middle
  // half of its height): the mean of its pixels' channel sums; -1 without
  // the view.
  double projector_view_light() {
    const item_tree tree = item_tree::read(tree_file());
    const shown_item* picture = nullptr;
    for (const shown_item& it : tree.items())
      if (it.type == projector_view_picture_type) picture = &it;
    if (picture == nullptr || picture->area.width < 40 || picture->area.height < 40) return -1.0;
    const double half_width =
        demo::projector_distance * std::tan(demo::lens_degrees * std::numbers::pi / 360.0) * 16.0 / 9.0;
    const auto column = [&](double x) {
      return picture->area.x +
             static_cast<int>((x - demo::projector_x[0] + half_width) / (2.0 * half_width) * picture->area.width);
    };
    const int left = column(-1.6), right = column(-1.0);
    const int top = picture->area.y + picture->area.height / 4, height = picture->area.height / 2;
    const std::vector<std::uint8_t> pixels = x_.capture(left, top, right - left, height);
    long long sum = 0;
    for (const std::uint8_t v : pixels) sum += v;
    return pixels.empty() ? -1.0 : static_cast<double>(sum) / (static_cast<double>(pixels.size()) / 3.0);
  }
  // The top-level items of the tree, for a failure's message.
  std::string shown_windows() {
    std::string out;
    for (const shown_item& it : item_tree::read(tree_file()).items())
      if (it.depth == 0) out += " \"" + it.label + "\"";
    return out;
  }
  // Whether the window named `name` is the last one in the tree (drawn over the others).
  static bool on_top(const item_tree& t, const std::string& name) {
    const shown_item* last = nullptr;
    for (const shown_item& it : t.items())
      if (it.depth == 0 && it.id != menu_bar_id && it.id != status_bar_id) last = &it;
    return last != nullptr && last->label == name;
  }
  // Shows the Timeline and the I/O Manager, then the Logs window on top,
  // its title bar dragged down below where the 3D Scene window opens, and
  // the 3D Scene window last, with projector 1's Projector View in it (its
  // row in the window's list clicked): the windows overlap, and a click on
  // a window's part that another covers goes to the other. Empty, or what
  // never came.
  std::string open_windows(unsigned long window) {
    wait_for_tree([](const item_tree& t) { return !t.empty(); });
    const auto open = [&](const std::string& name, const std::string& key) {
      if (window_named(item_tree::read(tree_file()), name) != nullptr) return true;
      x_.send_chord(window, {"Alt_L"}, key);
      return window_named(wait_for_tree([&](const item_tree& t) { return window_named(t, name) != nullptr; }), name) !=
             nullptr;
    };
    if (!open("Timeline", "t")) return "no Timeline after Alt+T; shown:" + shown_windows();
    if (!open("I/O Manager", "i")) return "no I/O Manager after Alt+I; shown:" + shown_windows();
    // Alt+L shows the Logs window on top (or hides it when it is on top already).
    for (int attempt = 0; attempt < 3 && !on_top(item_tree::read(tree_file()), "Logs"); ++attempt) {
      x_.send_chord(window, {"Alt_L"}, "l");
      wait_for_tree([](const item_tree& t) { return on_top(t, "Logs"); }, 20);
    }
    const item_tree before_drag = item_tree::read(tree_file());
    const shown_item* logs = window_named(before_drag, "Logs");
    if (logs == nullptr || !on_top(before_drag, "Logs")) return "no Logs on top; shown:" + shown_windows();
    constexpr int logs_top = 760;
    if (logs->area.y < logs_top) {
      const int grab_x = logs->area.x + 100, grab_y = logs->area.y + 8, shift = logs_top - logs->area.y;
      x_.send_pointer(window, grab_x, grab_y, 1, 0);
      for (int step = 1; step <= 6; ++step) x_.send_pointer(window, grab_x, grab_y + shift * step / 6, 1, 1);
      x_.send_pointer(window, grab_x, grab_y + shift, 1, 2);
      const auto moved = [](const item_tree& t) {
        const shown_item* it = window_named(t, "Logs");
        return it != nullptr && it->area.y >= logs_top - 2;
      };
      if (!moved(wait_for_tree(moved, 20))) return "the Logs window did not move down";
    }
    if (!open("3D Scene", "c")) return "no 3D Scene after Alt+C; shown:" + shown_windows();
    const auto projector_view = [](const item_tree& t) { return t.find_label("Projector View") != nullptr; };
    for (int attempt = 0; attempt < 3 && !projector_view(item_tree::read(tree_file())); ++attempt) {
      const item_tree tree = item_tree::read(tree_file());
      const shown_item* editor = window_named(tree, "3D Scene");
      const shown_item* row = editor != nullptr ? tree.find_label("Projector 1", tree.index_of(editor)) : nullptr;
      if (row == nullptr) return "no row of projector 1 in the 3D Scene window";
      click(window, row->area.centre_x(), row->area.centre_y());
      wait_for_tree(projector_view, 20);
    }
    if (projector_view(item_tree::read(tree_file()))) return "";
    shoot("no_projector_view");
    return "no Projector View after projector 1's row was clicked; shown:" + shown_windows();
  }
  // The area's picture once two looks 250 ms apart see the same (bounded:
  // 20 looks): the editor's view may still be gliding to its place.
  std::vector<std::uint8_t> settled_view(const rectangle& area) {
    return oxel::test::wait_for_screen_settled(*process_, x_, area.x, area.y, area.width, area.height);
  }
  // Closes the main window: the program ends with exit code 0 and no error,
  // having saved the project on the way out.
  void finish(unsigned long window) {
    const auto before = oxel::test::file_stamp(saved_file());
    x_.request_close(window);
    const auto result = process_->finish(60000);
    ASSERT_FALSE(result.timed_out) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
    EXPECT_NE(oxel::test::file_stamp(saved_file()), before) << "closing the window saves the project";
  }
};

// Every rendering mode keeps the interface on the demo's stage: with the
// Timeline, the I/O Manager, the Logs and the 3D Scene window open, projector
// 1's Projector View in it, the menu bar, the status bar and each window
// show at least nine tenths of the texts of the textured mode in the
// wireframe, shadows and projection modes, and so after a restart with the
// projection mode saved. The Projector View shows the screen lit by
// projector 1 in the projection and shadows modes (at least six tenths of
// the textured mode's light where projector 1 alone lights it). Closing the
// window saves the project; after the restart a mode chosen and not saved
// is saved by Ctrl+Q, which ends the program.
TEST_F(demo_tour_program, every_rendering_mode_keeps_the_texts_of_every_window_also_after_a_restart) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  make_demo();
  if (HasFatalFailure()) return;
  const std::vector<std::string> windows{"3D Scene", "Timeline", "I/O Manager", "Logs"};
  double textured_light = -1.0;
  const auto measure = [&](unsigned long window, const char* when) {
    // The textured mode is the reference, its texts drawn: each part shows some.
    EXPECT_TRUE(choose_rendering(window, "Texture Rendering", 3)) << when;
    text_counts textured = count_texts(windows);
    const text_counts some{{{"menu bar", 40}, {"status bar", 40}, {"3D Scene", 200}, {"Timeline", 200},
                            {"I/O Manager", 200}, {"Logs", 20}}};
    textured = texts_as(windows, some, 1.0, 40);
    textured_light = projector_view_light();
    shoot(std::string(when) + "_textured");
    for (const auto& [name, count] : some.parts)
      EXPECT_GE(textured.parts[name], count) << when << ", textured: the " << name << "'s texts (" << textured.describe()
                                             << ")";
    return textured;
  };

  unsigned long window = start_demo();
  ASSERT_NE(window, 0u) << oxel::test::demo_start_failure(*process_) << process_->errors();
  ASSERT_EQ(open_windows(window), "");
  const text_counts textured = measure(window, "first");
  if (HasFatalFailure()) return;
  struct mode {
    const char* entry;
    int saved;
  };
  for (const mode m : {mode{"Wireframe Rendering", 0}, mode{"Shadows Rendering", 2}, mode{"Projection Rendering", 1}}) {
    SCOPED_TRACE(m.entry);
    ASSERT_TRUE(choose_rendering(window, m.entry, m.saved)) << "the saved editor is in the chosen mode";
    const text_counts seen = texts_as(windows, textured, 0.9);
    shoot(std::string("mode_") + std::to_string(m.saved));
    expect_texts(seen, textured, m.entry);
    if (m.saved == 1 || m.saved == 2) {
      double light = projector_view_light();
      oxel::test::wait_until(*process_, 10000, [&] { return (light = projector_view_light()) >= textured_light * 0.6; });
      EXPECT_GT(textured_light, 60.0) << "the textured Projector View shows the lit screen";
      EXPECT_GE(light, textured_light * 0.6) << "projector 1 lights the screen in its Projector View (textured: "
                                             << textured_light << ")";
    }
  }
  finish(window);
  if (HasFatalFailure()) return;

  // The projection mode was saved with the project: the next start shows
  // it, texts and all, with the windows and the Projector View again.
  window = start_demo();
  ASSERT_NE(window, 0u) << oxel::test::demo_start_failure(*process_) << process_->errors();
  ASSERT_EQ(open_windows(window), "") << "after the restart";
  ASSERT_NE(save(window).find("<rendering_mode> 1 </rendering_mode>"), std::string::npos) << "still projection";
  const text_counts restarted_projection = texts_as(windows, textured, 0.9);
  shoot("restarted_projection");
  // The windows may come back in another order: the reference is the
  // textured mode of this run.
  const text_counts restarted_textured = measure(window, "restarted");
  if (HasFatalFailure()) return;
  expect_texts(restarted_projection, restarted_textured, "after the restart in projection");

  // Ctrl+Q asks, and Enter (its "Quit") ends the program, saving on the way
  // out what was not saved.
  ASSERT_TRUE(click_view_entry(window, "Wireframe Rendering"));
  const auto before = oxel::test::file_stamp(saved_file());
  const auto asked = [](const item_tree& t) { return t.find_label("Are you sure you want to quit Varelo ?") != nullptr; };
  x_.send_chord(window, {"Control_L"}, "q");
  ASSERT_TRUE(asked(wait_for_tree(asked))) << "Ctrl+Q asks first; shown:" << shown_windows();
  x_.send_chord(window, {}, "Return");
  const auto result = process_->finish(60000);
  ASSERT_FALSE(result.timed_out) << "Ctrl+Q ends the program: " << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_NE(oxel::test::file_stamp(saved_file()), before) << "the project is saved on the way out";
  EXPECT_NE(oxel::test::read_file(saved_file()).find("<rendering_mode> 0 </rendering_mode>"), std::string::npos)
      << "the mode chosen last";
}

// The window whose title starts with `title` (the Preview names its screen
// and mode after it); null when none is shown.
const shown_item* window_titled(const item_tree& tree, const std::string& title) {
  for (const shown_item& it : tree.items())
    if (it.depth == 0 && it.label.rfind(title, 0) == 0) return &it;
  return nullptr;
}

// The labels of the window's subtree, each in quotes, for a failure's message.
std::string labels_in(const item_tree& tree, const shown_item& window) {
  std::string out;
  for (std::size_t i = 0; i < tree.items().size(); ++i)
    if (!tree.items()[i].label.empty() && tree.inside(static_cast<int>(i), tree.index_of(&window)))
      out += " \"" + tree.items()[i].label + "\"";
  return out;
}

// The labels of `wanted` that the window's subtree lacks, each in quotes.
std::string missing_labels(const item_tree& tree, const shown_item& window, const std::vector<std::string>& wanted) {
  std::string missing;
  for (const std::string& label : wanted)
    if (tree.find_label(label, tree.index_of(&window)) == nullptr) missing += " \"" + label + "\"";
  return missing;
}

// Which pixels of an area differ between two captures of it by more than
// 12 in a channel, and how many.
struct changed_area {
  std::vector<bool> changed;
  int count = 0;
};
// The pixels that a device's pyramid covers: they change when it is hidden
// and come back when it is shown again. A pixel that differs between the two
// shown pictures changed on its own (a playing clip on the stage, the view
// still settling) and is not counted.
changed_area pyramid_pixels(const std::vector<std::uint8_t>& shown, const std::vector<std::uint8_t>& hidden,
                            const std::vector<std::uint8_t>& shown_again) {
  changed_area out;
  if (shown.size() != hidden.size() || shown.size() != shown_again.size()) return out;
  const auto differs = [](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, std::size_t k) {
    for (std::size_t c = 0; c < 3; ++c)
      if (std::abs(a[k * 3 + c] - b[k * 3 + c]) > 12) return true;
    return false;
  };
  out.changed.resize(shown.size() / 3);
  for (std::size_t k = 0; k < out.changed.size(); ++k) {
    const bool covered = differs(shown, hidden, k) && differs(shown_again, hidden, k) && !differs(shown, shown_again, k);
    out.changed[k] = covered;
    out.count += covered ? 1 : 0;
  }
  return out;
}

// The share of `a`'s changed pixels that `b` leaves unchanged.
double share_apart(const changed_area& a, const changed_area& b) {
  if (a.count == 0 || a.changed.size() != b.changed.size()) return 0.0;
  int own = 0;
  for (std::size_t k = 0; k < a.changed.size(); ++k) own += a.changed[k] && !b.changed[k] ? 1 : 0;
  return static_cast<double>(own) / a.count;
}

// Where output k (0: projector 1, on the left) shows the screen's point
// (x, y): its pixel on the screen, the outputs standing side by side at the
// window's top.
std::array<int, 2> output_pixel(int k, double x, double y) {
  const double half_height = demo::projector_distance * std::tan(demo::lens_degrees * std::numbers::pi / 360.0);
  const double half_width = half_height * 16.0 / 9.0;
  const double column = (x - demo::projector_x[static_cast<std::size_t>(k)] + half_width) / (2.0 * half_width);
  return {k * demo::output_width + static_cast<int>(column * demo::output_width),
          static_cast<int>((half_height - y) / (2.0 * half_height) * demo::output_height)};
}

// The light of output k along the screen's vertical line at x (its middle
// four fifths, 9 pixels wide): the sum of its pixels' channels.
long long light_along(const std::vector<std::uint8_t>& screen, int k, double x) {
  long long sum = 0;
  for (double y = -0.4 * demo::screen_height; y <= 0.4 * demo::screen_height; y += 0.02) {
    const std::array<int, 2> p = output_pixel(k, x, y);
    for (int dx = -4; dx <= 4; ++dx) {
      const std::size_t i = (static_cast<std::size_t>(p[1]) * screen_width + p[0] + dx) * 3;
      if (i + 2 < screen.size()) sum += screen[i] + screen[i + 1] + screen[i + 2];
    }
  }
  return sum;
}

// The tour's windows as the README names them: the menu bar's menus; each
// window its key opens, with what the tour says it holds, closed again by
// the same key; Tab hides the interface and shows it again. The 3D Scene
// window lists the stage (projector 1 below the tracking camera) and opens
// framed on it: each of the three devices' pyramids shows in the part of
// the view its left column leaves free (its visibility switch takes it away
// and gives it back), each in a place of its own; projector 1's Projector
// View keeps the projector's 16:9, centred in its area.
TEST_F(demo_tour_program, the_tours_windows_hold_what_it_names_and_the_3d_view_frames_every_pyramid) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  make_demo();
  if (HasFatalFailure()) return;
  const unsigned long window = start_demo();
  ASSERT_NE(window, 0u) << oxel::test::demo_start_failure(*process_) << process_->errors();
  item_tree tree = wait_for_tree([](const item_tree& t) { return t.find(menu_bar_id) != nullptr; });
  const shown_item* menu_bar = tree.find(menu_bar_id);
  ASSERT_NE(menu_bar, nullptr);
  EXPECT_EQ(missing_labels(tree, *menu_bar, {"File", "System", "Show", "View", "Help"}), "") << "the menus";
  const rectangle bar = menu_bar->area;
  // Without an ALSA sequencer the log says so once, as information, and the
  // start logs no warning or error, so the Logs window stays away.
  const auto logged = [&] { return process_->output() + process_->errors(); };
  const std::string no_sequencer = "no MIDI sequencer on this machine";
  if (!std::filesystem::exists("/dev/snd/seq")) {
    oxel::test::wait_until(*process_, 10000, [&] { return logged().find(no_sequencer) != std::string::npos; });
    const std::string text = logged();
    const std::size_t at = text.find(no_sequencer);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(no_sequencer, at + 1), std::string::npos) << "said once: " << text;
    const std::size_t line = text.rfind('\n', at) + 1;
    EXPECT_NE(text.substr(line, at - line).find(" - INFO - "), std::string::npos) << text.substr(line, at - line + 40);
  }
  {
    const std::string text = logged();
    const bool warned = text.find(" - WARNING - ") != std::string::npos || text.find(" - ERROR - ") != std::string::npos;
    EXPECT_FALSE(warned) << text;
    if (!warned) {
      EXPECT_EQ(window_named(tree, "Logs"), nullptr) << "no warning, no Logs window";
    }
  }
  // Alt+L hides the Logs window, should a warning have brought it up.
  for (int attempt = 0; attempt < 3 && window_named(item_tree::read(tree_file()), "Logs") != nullptr; ++attempt) {
    x_.send_chord(window, {"Alt_L"}, "l");
    wait_for_tree([](const item_tree& t) { return window_named(t, "Logs") == nullptr; }, 20);
  }

  // The two outputs fade into each other across their overlap: the same
  // line of the screen near projector 1's right edge is lit mostly by
  // projector 2, near projector 2's left edge mostly by projector 1 (both
  // in one picture of the screen: the show's same frame).
  const double near_right_edge = 0.6, near_left_edge = -0.6;
  const auto faded = [&](const std::vector<std::uint8_t>& screen) {
    return light_along(screen, 0, near_right_edge) * 10 < light_along(screen, 1, near_right_edge) * 6 &&
           light_along(screen, 1, near_left_edge) * 10 < light_along(screen, 0, near_left_edge) * 6;
  };
  std::vector<std::uint8_t> outputs = x_.capture(0, 0, screen_width, screen_height);
  oxel::test::wait_until(*process_, 20000, [&] {
    outputs = x_.capture(0, 0, screen_width, screen_height);
    return faded(outputs);
  });
  shoot("blended_outputs");
  EXPECT_TRUE(faded(outputs)) << "near projector 1's right edge: " << light_along(outputs, 0, near_right_edge)
                              << " (projector 1) and " << light_along(outputs, 1, near_right_edge)
                              << " (projector 2); near projector 2's left edge: "
                              << light_along(outputs, 0, near_left_edge) << " and "
                              << light_along(outputs, 1, near_left_edge);
  EXPECT_GT(light_along(outputs, 1, near_right_edge), 0) << "projector 2 lights the screen there";

  // F11 steps the canvas view (Full, 3D, Split, Full again), which only a
  // window that draws its canvas shows: the demo's window draws none, so
  // after each press the outputs still fade into each other.
  for (const char* mode : {"3D", "Split", "Full"}) {
    x_.send_chord(window, {}, "F11");
    ASSERT_TRUE(oxel::test::wait_for_input_taken(*process_));
    EXPECT_TRUE(oxel::test::wait_for_frames(*process_, frame_count_file(), 3, 20000)) << "the program draws on";
    oxel::test::wait_until(*process_, 20000, [&] {
      outputs = x_.capture(0, 0, screen_width, screen_height);
      return faded(outputs);
    });
    EXPECT_TRUE(faded(outputs)) << "after 20 s from F11 to canvas mode " << mode << ": near projector 1's right edge "
                                << light_along(outputs, 0, near_right_edge) << " and "
                                << light_along(outputs, 1, near_right_edge) << ", near projector 2's left edge "
                                << light_along(outputs, 0, near_left_edge) << " and "
                                << light_along(outputs, 1, near_left_edge);
  }

  // Space pauses the show (the program draws on, the show's frame stays)
  // and plays it again.
  {
    const long long playing = oxel::test::last_show_frame(readout_);
    EXPECT_TRUE(oxel::test::wait_until(*process_, 20000,
                                       [&] { return oxel::test::last_show_frame(readout_) > playing + 2; }))
        << "the show plays from frame " << playing;
    x_.send_chord(window, {}, "space");
    ASSERT_TRUE(oxel::test::wait_for_input_taken(*process_));
    const long long paused = oxel::test::last_show_frame(readout_);
    EXPECT_TRUE(oxel::test::wait_for_frames(*process_, frame_count_file(), 6, 20000)) << "the program draws on";
    EXPECT_LE(oxel::test::last_show_frame(readout_), paused + 1) << "Space pauses the show";
    x_.send_chord(window, {}, "space");
    const long long resumed = oxel::test::last_show_frame(readout_);
    EXPECT_TRUE(oxel::test::wait_until(*process_, 20000,
                                       [&] { return oxel::test::last_show_frame(readout_) > resumed + 2; }))
        << "Space plays it again from frame " << resumed;
  }

  struct tour_window {
    std::vector<std::string> chord;
    std::string title;
    std::vector<std::string> labels;
    // Pages shown by a click on their tab, what each holds, and what the
    // page's choice box (an item id, 0 for none) offers once clicked open.
    struct page {
      std::string tab;
      std::vector<std::string> labels;
      int choices_id = 0;
      std::vector<std::string> offered = {};
    };
    std::vector<page> pages = {};
  };
  // The I/O Manager's "Available Input Devices" box on its Input Devices page.
  constexpr int available_input_devices_id = 10147000 + 5000 + 30;
  const tour_window windows[] = {
      {{"Alt_L", "t"},
       "Timeline",
       {"Test Pattern", "Still", "Pixelized Still", "Clip With Sound", "Pulse Graph", "Live Bars", "Clip Editor"}},
      {{"Alt_L", "v"}, "Preview", {}},
      {{"Alt_L", "k"}, "Keyframe Editor", {}},
      {{"Alt_L", "o"}, "Output Control", {"Projector 1", "Projector 2", "Brightness", "Contrast"}},
      {{"Alt_L", "i"},
       "I/O Manager",
       {"1- Demo Controller", "Input Devices", "Art-Net"},
       {{"Input Devices",
         {"1- OptiTrack - 1234", std::string("2- ") + demo::capture_input_name},
         available_input_devices_id,
         {"SDI capture board - 0", "Demo Stage Feed"}},
        {"Art-Net", {"localhost : 127.0.0.1"}}}},
      {{"Alt_L", "n"}, "Mapping Manager", {"Control Learning"}},
      {{"Alt_L", "x"}, "FX Graph", {"Pulse", "Sin~", "solid color", "Texture Output"}},
      {{"Alt_L", "q"}, "Cue Editor", {"Faster Pulse"}},
      {{"Alt_L", "f"}, "File Manager", {"demo_pattern.mp4", "demo_still.png", "demo_sound.mp4"}},
      {{"F1"}, "Shortcut Keys", {}},
  };
  const auto press = [&](const std::vector<std::string>& chord) {
    if (chord.size() == 1) x_.send_chord(window, {}, chord.front());
    else x_.send_chord(window, {chord.front()}, chord.back());
  };
  // Each window's key closes it again, pressed just before the next
  // window's key: one wait sees the one go and the other come.
  const tour_window* previous = nullptr;
  const auto closed = [&](const item_tree& t) { return previous == nullptr || window_titled(t, previous->title) == nullptr; };
  for (const tour_window& w : windows) {
    SCOPED_TRACE(w.title);
    if (previous != nullptr) press(previous->chord);
    press(w.chord);
    tree = wait_for_tree([&](const item_tree& t) {
      const shown_item* shown = window_titled(t, w.title);
      return closed(t) && shown != nullptr && missing_labels(t, *shown, w.labels).empty();
    });
    if (previous != nullptr) {
      EXPECT_TRUE(closed(tree)) << previous->title << ": its key closes it again";
    }
    const shown_item* shown = window_titled(tree, w.title);
    ASSERT_NE(shown, nullptr) << "its key opens it; shown:" << shown_windows();
    EXPECT_EQ(missing_labels(tree, *shown, w.labels), "") << "what it holds";
    for (const tour_window::page& each : w.pages) {
      const std::string& page = each.tab;
      const std::vector<std::string>& labels = each.labels;
      const int choices_id = each.choices_id;
      const std::vector<std::string>& offered = each.offered;
      SCOPED_TRACE(page);
      const shown_item* tab = tree.find_label(page, tree.index_of(shown));
      ASSERT_NE(tab, nullptr) << "the page's tab";
      click(window, tab->area.centre_x(), tab->area.centre_y());
      const std::vector<std::string> wanted = labels;
      const std::string title = w.title;
      tree = wait_for_tree([&](const item_tree& t) {
        const shown_item* it = window_titled(t, title);
        return it != nullptr && missing_labels(t, *it, wanted).empty();
      });
      shown = window_titled(tree, w.title);
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(missing_labels(tree, *shown, labels), "") << "what the page holds; it shows:" << labels_in(tree, *shown);
      if (choices_id == 0) continue;
      // The choice box's entries are items of their own (not the box).
      const auto offers = [&](const item_tree& t) {
        for (const std::string& name : offered) {
          const shown_item* entry = t.find_label(name);
          if (entry == nullptr || entry->id == choices_id) return false;
        }
        return true;
      };
      const shown_item* box = tree.find(choices_id);
      ASSERT_NE(box, nullptr) << "the page's choice box; it shows:" << labels_in(tree, *shown);
      click(window, box->area.centre_x(), box->area.centre_y());
      tree = wait_for_tree(offers, 40);
      std::string missing;
      for (const std::string& name : offered)
        if (const shown_item* entry = tree.find_label(name); entry == nullptr || entry->id == choices_id)
          missing += " \"" + name + "\"";
      EXPECT_EQ(missing, "") << "not offered";
      // Escape closes the box, nothing chosen (a click outside it would
      // close it too and reach what lies under the pointer).
      x_.send_chord(window, {}, "Escape");
      tree = wait_for_tree([&](const item_tree& t) { return t.find_label(offered.front()) == nullptr; }, 40);
      EXPECT_EQ(tree.find_label(offered.front()), nullptr) << "Escape closes the box";
      shown = window_titled(tree, w.title);
      ASSERT_NE(shown, nullptr) << "the window stays";
    }
    previous = &w;
  }
  press(previous->chord);
  tree = wait_for_tree(closed);
  EXPECT_TRUE(closed(tree)) << previous->title << ": its key closes it again";

  // Tab hides the interface (its menu bar's texts go) and shows it again.
  const auto bar_texts = [&] {
    const std::vector<std::uint8_t> pixels = x_.capture(bar.x, bar.y, bar.width, bar.height);
    int n = 0;
    for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) n += is_text_pixel(&pixels[i], text_level) ? 1 : 0;
    return n;
  };
  const int shown_texts = bar_texts();
  EXPECT_GT(shown_texts, 40) << "the menu bar's texts";
  x_.send_chord(window, {}, "Tab");
  EXPECT_TRUE(oxel::test::wait_until(*process_, 10000, [&] { return bar_texts() == 0; })) << "Tab hides the interface";
  x_.send_chord(window, {}, "Tab");
  EXPECT_TRUE(oxel::test::wait_until(*process_, 10000, [&] { return bar_texts() * 10 >= shown_texts * 9; }))
      << "Tab shows it again";

  // The 3D Scene window: the stage's primitives, projector 1 under the camera.
  x_.send_chord(window, {"Alt_L"}, "c");
  const std::vector<std::string> rows{"Screen", "Tracking Camera", "Projector 1", "Calibration Box", "Projector 2"};
  // The devices among them, whose pyramids the view draws.
  const std::vector<std::size_t> devices{1, 2, 4};
  tree = wait_for_tree([&](const item_tree& t) {
    const shown_item* editor = window_named(t, "3D Scene");
    return editor != nullptr && missing_labels(t, *editor, rows).empty() && t.find(visibility_switch_id) != nullptr;
  });
  const shown_item* editor = window_named(tree, "3D Scene");
  ASSERT_NE(editor, nullptr) << "Alt+C; shown:" << shown_windows();
  ASSERT_EQ(missing_labels(tree, *editor, rows), "");
  EXPECT_EQ(missing_labels(tree, *editor, {"Scene Presets", "Demo"}), "");
  EXPECT_GT(tree.find_label("Projector 1")->area.x, tree.find_label("Tracking Camera")->area.x)
      << "projector 1 is listed below the tracking camera";
  // The visibility switches, one a row in the rows' order.
  std::vector<rectangle> switches;
  for (const shown_item& it : tree.items())
    if (it.id == visibility_switch_id) switches.push_back(it.area);
  std::sort(switches.begin(), switches.end(), [](const rectangle& a, const rectangle& b) { return a.y < b.y; });
  ASSERT_EQ(switches.size(), rows.size());
  // The 3D view right of the left column, below the task tabs and their bar.
  const shown_item* column = tree.find(scene_list_column_id);
  const shown_item* tabs = tree.find_label("Modeling");
  const shown_item* gl_view = tree.find(scene_view_id);
  ASSERT_NE(column, nullptr);
  ASSERT_NE(tabs, nullptr);
  ASSERT_NE(gl_view, nullptr);
  const rectangle view{column->area.right() + 2, tabs->area.bottom() + 24,
                       gl_view->area.right() - column->area.right() - 6, gl_view->area.bottom() - tabs->area.bottom() - 28};
  shoot("framed_stage");
  // The list's header counts the visible primitives.
  const auto visible = [](int n) {
    return [n](const item_tree& t) {
      for (const shown_item& it : t.items())
        if (it.label.find("Scene Primitives|") == 0) return it.label.find("|Visible:" + std::to_string(n)) != std::string::npos;
      return false;
    };
  };
  // The screen is hidden while the pyramids are measured: its playing
  // clips change the pixels under them from frame to frame.
  const int all = static_cast<int>(rows.size()) - 1;
  click(window, switches[0].centre_x(), switches[0].centre_y());
  ASSERT_TRUE(visible(all)(wait_for_tree(visible(all)))) << "the screen's visibility switch hides it";
  settled_view(view);
  std::vector<changed_area> pyramids;
  for (const std::size_t k : devices) {
    SCOPED_TRACE(rows[k]);
    const std::vector<std::uint8_t> with = settled_view(view);
    click(window, switches[k].centre_x(), switches[k].centre_y());
    ASSERT_TRUE(visible(all - 1)(wait_for_tree(visible(all - 1)))) << "its visibility switch hides it";
    const std::vector<std::uint8_t> without = settled_view(view);
    // A second click soon after the first may count as a double click: the
    // switch is clicked until it shows the device again.
    for (int attempt = 0; attempt < 3 && !visible(all)(item_tree::read(tree_file())); ++attempt) {
      click(window, switches[k].centre_x(), switches[k].centre_y());
      wait_for_tree(visible(all), 8);
    }
    ASSERT_TRUE(visible(all)(item_tree::read(tree_file()))) << "its visibility switch shows it again";
    pyramids.push_back(pyramid_pixels(with, without, settled_view(view)));
    EXPECT_GT(pyramids.back().count, 40) << "its pyramid shows in the free part of the view";
  }
  for (int attempt = 0; attempt < 3 && !visible(all + 1)(item_tree::read(tree_file())); ++attempt) {
    click(window, switches[0].centre_x(), switches[0].centre_y());
    wait_for_tree(visible(all + 1), 8);
  }
  ASSERT_TRUE(visible(all + 1)(item_tree::read(tree_file()))) << "the screen's visibility switch shows it again";
  for (std::size_t a = 0; a < pyramids.size(); ++a)
    for (std::size_t b = 0; b < pyramids.size(); ++b) {
      if (a == b) continue;
      EXPECT_GT(share_apart(pyramids[a], pyramids[b]), 0.4)
          << rows[devices[a]] << "'s pyramid shows apart from " << rows[devices[b]] << "'s";
    }

  // Projector 1's Projector View: its picture 16:9, in the middle of its area.
  const shown_item* row = tree.find_label("Projector 1");
  click(window, row->area.centre_x(), row->area.centre_y());
  tree = wait_for_tree([](const item_tree& t) {
    for (const shown_item& it : t.items())
      if (it.type == projector_view_picture_type) return true;
    return false;
  });
  const shown_item* picture = nullptr;
  for (const shown_item& it : tree.items())
    if (it.type == projector_view_picture_type) picture = &it;
  ASSERT_NE(picture, nullptr) << "projector 1's Projector View";
  shoot("projector_view");
  const shown_item* area = tree.parent_of(*picture);
  ASSERT_NE(area, nullptr);
  EXPECT_NEAR(static_cast<double>(picture->area.width) / picture->area.height, 16.0 / 9.0, 0.03)
      << picture->area.width << " x " << picture->area.height;
  EXPECT_NEAR(picture->area.centre_x(), area->area.centre_x(), 2) << "centred across its area";
  EXPECT_NEAR(picture->area.centre_y(), area->area.centre_y(), 2) << "centred down its area";

  // Control Learning: with it on in the Mapping Manager, the Output
  // Control's "Master Contrast" slider touched is mapped to the next control
  // change of the demo's controller, and follows its ramp from then on.
  constexpr int learning_toggle = 10500001 + 12, device_type_combo = 10500001 + 19, master_contrast = 272;
  x_.send_chord(window, {"Alt_L"}, "n");
  tree = wait_for_tree([](const item_tree& t) { return t.find(learning_toggle) != nullptr; });
  const shown_item* learning = tree.find(learning_toggle, "Control Learning");
  ASSERT_NE(learning, nullptr) << "Alt+N; shown:" << shown_windows();
  click(window, learning->area.centre_x(), learning->area.centre_y());
  ASSERT_TRUE(oxel::test::wait_for_input_taken(*process_));
  x_.send_chord(window, {"Alt_L"}, "o");
  tree = wait_for_tree([](const item_tree& t) { return on_top(t, "Output Control") && t.find(master_contrast) != nullptr; });
  const shown_item* slider = tree.find(master_contrast);
  ASSERT_NE(slider, nullptr) << "Alt+O; shown:" << shown_windows();
  const rectangle slider_at = slider->area;
  const auto mapped = [](const item_tree& t) {
    const shown_item* manager = window_named(t, "Mapping Manager");
    return manager != nullptr && t.find(device_type_combo, "MIDI") != nullptr &&
           t.find_label("Master Contrast", t.index_of(manager)) != nullptr;
  };
  // A drag the starved program missed is made again.
  for (int attempt = 0; attempt < 3 && !mapped(item_tree::read(tree_file())); ++attempt) {
    const int y = slider_at.centre_y();
    x_.send_pointer(window, slider_at.x + 40, y, 1, 0);
    for (int step = 1; step <= 4; ++step) x_.send_pointer(window, slider_at.x + 40 + 10 * step, y, 1, 1);
    x_.send_pointer(window, slider_at.x + 80, y, 1, 2);
    wait_for_tree(mapped, 20);
  }
  tree = item_tree::read(tree_file());
  const shown_item* manager = window_named(tree, "Mapping Manager");
  ASSERT_TRUE(mapped(tree)) << "the touched slider is mapped to the controller: "
                            << (manager != nullptr ? labels_in(tree, *manager) : shown_windows());
  const std::vector<std::uint8_t> held = x_.capture(slider_at.x, slider_at.y, slider_at.width, slider_at.height);
  EXPECT_NE(oxel::test::wait_for_screen_change(*process_, x_, slider_at.x, slider_at.y, slider_at.width,
                                               slider_at.height, held),
            held)
      << "the slider follows the controller's ramp";
  finish(window);
}

}  // namespace demo_tour_support
