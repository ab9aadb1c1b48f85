// The demo's auto-calibration as a newcomer runs it: "Auto-Calibrate (Full)"
// on projector 1 in the 3D Scene window, through the simulated tracking
// camera, which sees projector 1's light on the stage from the pose the
// projector truly stands at; the demo starts projector 1 off that pose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <memory>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/oglui_types.h"
#include "source/tools/demo_maker/demo_layout.h"
#include "tests/source/demo_project_fixture.h"
#include "tests/source/item_tree.h"
#include "tests/source/own_display.h"
#include "tests/source/program_run.h"
#include "tests/source/wait_until.h"
#include "tests/support/file_text.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"
#include "tests/source/x_window_client.h"

namespace fs = std::filesystem;

// Named, not anonymous: the test sources are compiled in batches.
namespace demo_calibration_support {

constexpr int screen_width = 1920;
constexpr int screen_height = 1080;
constexpr int editor_base = 120000000;

using vector3 = std::array<double, 3>;
using matrix3 = std::array<vector3, 3>;

double dot(const vector3& a, const vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double length(const vector3& a) { return std::sqrt(dot(a, a)); }
vector3 minus(const vector3& a, const vector3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
vector3 unit(const vector3& a) {
  const double n = length(a);
  return {a[0] / n, a[1] / n, a[2] / n};
}
vector3 cross(const vector3& a, const vector3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A projection saved in the project: its device centre and its rotation
// (the rows of a 3 x 4 projection K [R | t], R's rows found from the last
// one up, as an RQ decomposition does), for a pose in world terms.
struct saved_pose {
  vector3 centre{};
  matrix3 rotation{};
  std::array<double, 12> projection{};
};

// Every projection of the saved project (`<affine_matrix>` blocks, rows of
// four numbers, the first three rows the projection) as a pose.
std::vector<saved_pose> saved_poses(const std::string& project_text) {
  std::vector<saved_pose> poses;
  for (std::size_t at = project_text.find("<affine_matrix>"); at != std::string::npos;
       at = project_text.find("<affine_matrix>", at + 1)) {
    std::istringstream numbers(project_text.substr(at + 15, 600));
    std::array<double, 16> m{};
    for (double& v : m) numbers >> v;
    if (!numbers) continue;
    const auto row = [&](int r) { return vector3{m[static_cast<std::size_t>(4 * r)], m[static_cast<std::size_t>(4 * r + 1)], m[static_cast<std::size_t>(4 * r + 2)]}; };
    const auto det3 = [](const vector3& a, const vector3& b, const vector3& c) { return dot(a, cross(b, c)); };
    const vector3 r0 = row(0), r1 = row(1), r2 = row(2);
    const double d = det3(r0, r1, r2);
    if (std::abs(d) < 1e-12) continue;
    const vector3 t{m[3], m[7], m[11]};
    // The centre solves M c = -t (Cramer's rule on the columns).
    const vector3 c0{r0[0], r1[0], r2[0]}, c1{r0[1], r1[1], r2[1]}, c2{r0[2], r1[2], r2[2]};
    const vector3 b{-t[0], -t[1], -t[2]};
    saved_pose pose;
    std::copy_n(m.begin(), pose.projection.size(), pose.projection.begin());
    pose.centre = {det3(b, c1, c2) / d, det3(c0, b, c2) / d, det3(c0, c1, b) / d};
    // M = K R with K upper triangular: R's last row is M's last row
    // normalised, its middle row M's middle row less its share along the
    // last, its first the cross product (a right-handed frame).
    const vector3 z = unit(r2);
    const vector3 y = unit(minus(r1, {z[0] * dot(r1, z), z[1] * dot(r1, z), z[2] * dot(r1, z)}));
    pose.rotation = {cross(y, z), y, z};
    poses.push_back(pose);
  }
  return poses;
}

// The largest angle in degrees between a row of one rotation and the same
// row of the other (a projection fixes each axis up to its sign).
double angle_between(const matrix3& a, const matrix3& b) {
  double worst = 0.0;
  for (std::size_t i = 0; i < 3; ++i) {
    const double c = std::clamp(std::abs(dot(a[i], b[i])), 0.0, 1.0);
    worst = std::max(worst, std::acos(c) * 180.0 / std::numbers::pi);
  }
  return worst;
}

// Where projector 1 truly stands: looking along -z with +y up, its picture's
// rows (x right, y down, the optical axis) in world terms.
saved_pose true_projector_1() {
  saved_pose pose;
  pose.centre = {demo::projector_x[0], 0.0, demo::projector_distance};
  pose.rotation = {vector3{1.0, 0.0, 0.0}, vector3{0.0, -1.0, 0.0}, vector3{0.0, 0.0, -1.0}};
  return pose;
}

// The saved pose nearest projector 1's true centre.
std::optional<saved_pose> nearest_to_projector_1(const std::vector<saved_pose>& poses) {
  std::optional<saved_pose> nearest;
  const vector3 truth = true_projector_1().centre;
  for (const saved_pose& p : poses)
    if (!nearest || length(minus(p.centre, truth)) < length(minus(nearest->centre, truth))) nearest = p;
  return nearest;
}

// The column where projector 1's output (the left one) first turns lit along
// the row through the screen's middle (the screen's left edge, beside
// which the output is black), once the row shows its bright colours (the
// outputs fade in at the start); -1 before.
int first_lit_column(const std::vector<std::uint8_t>& screen, int row) {
  const auto level = [&](int x) {
    const std::size_t i = (static_cast<std::size_t>(row) * screen_width + x) * 3;
    return screen[i] + screen[i + 1] + screen[i + 2];
  };
  int brightest = 0;
  for (int x = 0; x < demo::output_width; ++x) brightest = std::max(brightest, level(x));
  if (brightest < 300) return -1;
  for (int x = 0; x < demo::output_width; ++x)
    if (level(x) > 15) return x;
  return -1;
}

double lens_half_height() {
  return demo::projector_distance * std::tan(demo::lens_degrees * std::numbers::pi / 360.0);
}

// Where the true projector 1 puts the screen's left edge on its output.
double true_left_edge_column() {
  const double half_width = lens_half_height() * 16.0 / 9.0;
  return (-demo::screen_width / 2.0 - demo::projector_x[0] + half_width) / (2.0 * half_width) * demo::output_width;
}

// The column where the screen's right edge ends on projector 2's output.
double projector_2_screen_columns() {
  const double half_width = lens_half_height() * 16.0 / 9.0;
  return (demo::screen_width / 2.0 - demo::projector_x[1] + half_width) / (2.0 * half_width) * demo::output_width;
}

// How much of row `row` of projector 2's output (the right one) shows
// the screen it lights: the share of the row's first `columns` pixels that
// are lit (the screen fills the columns left of `projector_2_screen_columns`).
double projector_2_lit_share(oxel::test::x_window_client& x, int row, int columns) {
  const std::vector<std::uint8_t> strip = x.capture(demo::output_width, row, columns, 1);
  int lit = 0;
  for (int i = 0; i < columns; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * 3;
    lit += strip[at] + strip[at + 1] + strip[at + 2] > 15 ? 1 : 0;
  }
  return static_cast<double>(lit) / columns;
}

// Where a saved projection puts the screen's left edge on output row `row`
// (its picture's x runs over [0, 1] across the output): the point of the
// edge that the true projector lights on that row.
double saved_left_edge_column(const saved_pose& pose, int row) {
  const double y = lens_half_height() * (1.0 - 2.0 * (row + 0.5) / demo::output_height);
  const vector3 point{-demo::screen_width / 2.0, y, 0.0};
  const auto& m = pose.projection;
  const double w = m[8] * point[0] + m[9] * point[1] + m[10] * point[2] + m[11];
  return (m[0] * point[0] + m[1] * point[1] + m[2] * point[2] + m[3]) / w * demo::output_width;
}

// The demo's tracking camera line in its camera script, changed by `change`
// (a stress run gives the camera a latency, VARELO_TEST_CAMERA_LATENCY_MS).
void change_camera_line(const std::string& project, const std::function<std::string(std::string)>& change) {
  const std::string path = project + "/" + demo::camera_script_file;
  std::istringstream lines(oxel::test::read_file(path));
  std::ostringstream changed;
  for (std::string line; std::getline(lines, line);)
    changed << (line.rfind("camera ", 0) == 0 ? change(line) : line) << "\n";
  std::ofstream(path, std::ios::binary) << changed.str();
}

// A stress run's latency of the demo's tracking camera, from the test's
// environment: none by default.
void give_camera_its_latency(const std::string& project) {
  const char* latency = std::getenv("VARELO_TEST_CAMERA_LATENCY_MS");
  if (latency == nullptr || *latency == '\0') return;
  change_camera_line(project, [&](std::string line) { return line + " latency=" + latency; });
}

class demo_calibration_program : public oxel::test::demo_program_fixture {
 protected:
  // The program on the demo, writing its item tree; its main window, 0 when it failed.
  unsigned long start_demo() {
    if (!before_start_) before_start_ = give_camera_its_latency;
    start_bound_ms_ = oxel::test::crowded_demo_start_bound_ms;
    return start_on_demo({"VARELO_TEST_ITEM_TREE=" + tree_file_});
  }
  oxel::test::item_tree tree() const { return oxel::test::item_tree::read(tree_file_); }
  // The row labelled `label` of the list `list_id` in the item tree.
  std::optional<oxel::test::shown_item> row_in(int list_id, const std::string& label = "Projector 1") const {
    const oxel::test::item_tree t = tree();
    const oxel::test::shown_item* list = t.find(list_id);
    const oxel::test::shown_item* row = list != nullptr ? t.find_label(label, t.index_of(list)) : nullptr;
    if (row == nullptr) return std::nullopt;
    return *row;
  }
  // Waits (bounded: `looks` looks of at most 250 ms) until `done` holds.
  // Four demo copies on two busy cores draw a frame a second or slower: a
  // step of the interface gets 40 s, a run 240 s.
  static constexpr int patient_looks = 160;
  // A look at what shows at once once the interface is hidden: 10 s.
  static constexpr int quick_looks = 40;
  // A calibration run: 240 s.
  static constexpr int run_looks = 960;
  static constexpr int seconds_of(int looks) { return looks / 4; }
  bool wait_for(const std::function<bool()>& done, int looks) {
    for (int look = 0; look < looks && !done(); ++look) process_->collect(250);
    return done();
  }
  // The line of the console that holds `text`, printed after `from`.
  std::string console_line(const std::string& text, std::size_t from) const {
    const std::string& out = process_->output();
    const std::size_t at = out.find(text, from);
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
  }
  // The project as Ctrl+S saves it now.
  std::string saved_project(unsigned long window) {
    const std::string saved = project() + "/config/default_save.vrx";
    fs::remove(saved);
    x_.send_chord(window, {"Control_L"}, "s");
    std::uintmax_t size = 0;
    for (int look = 0; look < 80; ++look) {
      process_->collect(250);
      std::error_code missing;
      const std::uintmax_t now = fs::file_size(saved, missing);
      if (!missing && now > 0 && now == size) break;
      size = missing ? 0 : now;
    }
    return oxel::test::read_file(saved);
  }

  // Presses and releases a pointer button over an item.
  void press(unsigned long window, const oxel::test::shown_item& it, int button) {
    x_.send_pointer(window, it.area.centre_x(), it.area.centre_y(), button, 0);
    x_.send_pointer(window, it.area.centre_x(), it.area.centre_y(), button, 2);
  }
  std::optional<oxel::test::shown_item> scene_row() const { return row_in(editor_base + 3); }
  std::optional<oxel::test::shown_item> device_row() const { return row_in(editor_base + 1113); }
  std::optional<oxel::test::shown_item> calibration_task() const {
    const oxel::test::item_tree t = tree();
    const oxel::test::shown_item* task = t.find(editor_base + 1110, "Calibration");
    return task != nullptr ? std::optional<oxel::test::shown_item>(*task) : std::nullopt;
  }
  // What `find` finds once the tree shows it (bounded: 40 s).
  std::optional<oxel::test::shown_item> wait_for_shown(
      const std::function<std::optional<oxel::test::shown_item>()>& find) {
    std::optional<oxel::test::shown_item> found;
    wait_for([&] { return (found = find()).has_value(); }, patient_looks);
    return found;
  }
  // The 3D Scene window (Alt+C); projector 1 clicked in its list opens its
  // Projector View, and its Calibration task shows the view's device list,
  // which holds projector 1's row.
  void open_projector_1_calibration(unsigned long window) {
    for (int attempt = 0; attempt < 3 && !scene_row(); ++attempt) {
      x_.send_chord(window, {"Alt_L"}, "c");
      wait_for([&] { return scene_row().has_value(); }, patient_looks);
    }
    ASSERT_TRUE(scene_row()) << "the 3D Scene window lists projector 1";
    const auto projector_view = [&] { return tree().find(editor_base + 1115) != nullptr; };
    for (int attempt = 0; attempt < 3 && !projector_view(); ++attempt) {
      const std::optional<oxel::test::shown_item> row = wait_for_shown([&] { return scene_row(); });
      ASSERT_TRUE(row) << "after 40 s the 3D Scene window's list shows no projector 1";
      press(window, *row, 1);
      wait_for(projector_view, patient_looks);
    }
    ASSERT_TRUE(projector_view()) << "projector 1's Projector View opens";
    for (int attempt = 0; attempt < 3 && !device_row(); ++attempt) {
      const std::optional<oxel::test::shown_item> task = wait_for_shown([&] { return calibration_task(); });
      ASSERT_TRUE(task) << "after 40 s the Projector View shows no Calibration task";
      press(window, *task, 1);
      wait_for([&] { return device_row().has_value(); }, patient_looks);
    }
    ASSERT_TRUE(device_row()) << "projector 1's Projector View lists it";
  }
  // The console's line for a run that solved, up to the projection error.
  static constexpr const char* solved_text = "successfully auto-calibrated. Projection Error : ";
  // The run started after `from` has ended: the console says it solved, or
  // that it could not.
  bool run_ended(std::size_t from) const {
    return !console_line(solved_text, from).empty() || !console_line("unable to auto-calibrate", from).empty();
  }
  // The solved line after `from` and the projection error it gives; a run
  // that solved nothing fails with the console's reason.
  void read_solved(std::size_t from, std::string& solved, double& error) const {
    solved = console_line(solved_text, from);
    ASSERT_FALSE(solved.empty()) << console_line("unable to auto-calibrate", from);
    const std::string text = solved_text;
    std::istringstream(solved.substr(solved.find(text) + text.size())) >> error;
  }
  // "Auto-Calibrate (Full)" from projector 1's row's menu; the run has
  // started once the console says so after `from`.
  void start_auto_calibrate_full(unsigned long window, std::size_t from) {
    const auto started = [&] { return !console_line("SLAC Start", from).empty(); };
    for (int attempt = 0; attempt < 3 && !started(); ++attempt) {
      const std::optional<oxel::test::shown_item> row = wait_for_shown([&] { return device_row(); });
      ASSERT_TRUE(row) << "after 40 s the Projector View's device list shows no projector 1";
      x_.send_pointer(window, row->area.centre_x(), row->area.centre_y(), 3, 0);
      x_.send_pointer(window, row->area.centre_x(), row->area.centre_y(), 3, 2);
      const std::optional<oxel::test::shown_item> full = wait_for_shown([&]() -> std::optional<oxel::test::shown_item> {
        const oxel::test::item_tree menu = tree();
        const oxel::test::shown_item* it = menu.find(editor_base + 2344, "Auto-Calibrate (Full)");
        if (it == nullptr) return std::nullopt;
        return *it;
      });
      if (!full) continue;
      press(window, *full, 1);
      wait_for(started, patient_looks);
    }
    ASSERT_TRUE(started()) << "the run starts";
  }
  // "Reload Slac Maps": the SLAC page of the Calibration task, its
  // "Advanced" section unfolded, "3D Reconstruction" opens the SLAC window,
  // whose "Projector Calib" step shows the button. Pressed once `from`.
  void press_reload_maps(unsigned long window, std::size_t& from) {
    constexpr int slac_base = editor_base + 5000;
    const auto item = [&](int id) {
      return [this, id]() -> std::optional<oxel::test::shown_item> {
        const oxel::test::item_tree t = tree();
        const oxel::test::shown_item* it = t.find(id);
        return it != nullptr ? std::optional<oxel::test::shown_item>(*it) : std::nullopt;
      };
    };
    // Each click again only while what it opens does not show (a busy program may miss one).
    const auto open = [&](int id, int shows_id, bool twice) {
      for (int attempt = 0; attempt < 3 && !item(shows_id)(); ++attempt) {
        const std::optional<oxel::test::shown_item> it = wait_for_shown(item(id));
        ASSERT_TRUE(it) << "after 40 s item " << id << " does not show";
        if (twice)
          x_.send_double_click(window, it->area.x + 20, it->area.y + 5);
        else
          press(window, *it, 1);
        wait_for([&] { return item(shows_id)().has_value(); }, patient_looks);
      }
      ASSERT_TRUE(item(shows_id)()) << "item " << id << " shows item " << shows_id;
    };
    open(editor_base + 2326, slac_base + 63, false);
    if (HasFatalFailure()) return;
    // "Advanced" has no id of its own: the section of that title in the SLAC box.
    const auto advanced = [&]() -> std::optional<oxel::test::shown_item> {
      const oxel::test::item_tree t = tree();
      const oxel::test::shown_item* box = t.find(slac_base, "SLAC Options");
      const oxel::test::shown_item* it =
          box != nullptr ? t.find(oxel::oglui::invalid_id, "Advanced", static_cast<int>(box - &t.items()[0])) : nullptr;
      return it != nullptr ? std::optional<oxel::test::shown_item>(*it) : std::nullopt;
    };
    for (int attempt = 0; attempt < 3 && !item(slac_base + 35)(); ++attempt) {
      const std::optional<oxel::test::shown_item> bar = wait_for_shown(advanced);
      ASSERT_TRUE(bar) << "after 40 s the SLAC page shows no \"Advanced\" section";
      x_.send_double_click(window, bar->area.x + 20, bar->area.y + 5);
      wait_for([&] { return item(slac_base + 35)().has_value(); }, patient_looks);
    }
    ASSERT_TRUE(item(slac_base + 35)()) << "\"Advanced\" unfolds";
    open(slac_base + 35, slac_base + 110, false);
    if (HasFatalFailure()) return;
    open(slac_base + 109, slac_base + 101, false);
    if (HasFatalFailure()) return;
    const std::optional<oxel::test::shown_item> reload = wait_for_shown(item(slac_base + 101));
    ASSERT_TRUE(reload) << "the SLAC window's \"Reload Slac Maps\"";
    from = process_->output().size();
    press(window, *reload, 1);
  }
  // Whether an item's label starts with `start`.
  bool shows(const std::string& start) const {
    const oxel::test::item_tree shown = tree();
    return std::any_of(shown.items().begin(), shown.items().end(),
                       [&](const oxel::test::shown_item& it) { return it.label.rfind(start, 0) == 0; });
  }
  // The labels that start with `start`.
  std::vector<std::string> labels_starting(const std::string& start) const {
    std::vector<std::string> found;
    const oxel::test::item_tree shown = tree();
    for (const oxel::test::shown_item& it : shown.items())
      if (it.label.rfind(start, 0) == 0) found.push_back(it.label);
    return found;
  }

  const std::string tree_file_ = folder_.file("items.txt");
};


// "Auto-Calibrate (Full)" on projector 1 (the device list's menu in the 3D
// Scene window) ends with projector 1 solved: the console and the report
// give its reprojection error, the report window and the Projector View's
// legend show it, the saved projection puts it within 1 cm and 0.2 degrees of
// where it truly stands, and its output moves the screen's edge to where
// the saved projection and the true projector put it. Projector 2's output
// keeps its lit screen in the Calibration task, is black while the
// calibration display (projector 1) is enabled and while the run shows its
// code frames, and shows its screen again after each. The keys still work
// with the run's windows open: Tab hides the interface and shows it again,
// Ctrl+F4 closes the front window (the run's report).
TEST_F(demo_calibration_program, auto_calibrate_full_finds_where_projector_1_truly_stands) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  const unsigned long window = start_demo();
  if (window == 0) return;

  // The start: projector 1's output puts the screen's edge off where the
  // true projector lights it. The edge is read on a row of the output above
  // the windows the run opens (the 3D Scene window's top is lower) and below
  // the menu bar, so the run's windows may stay open; the rest of the row's
  // screen part is lit too.
  constexpr int edge_row = 36;
  const auto row_is_bare = [&] {
    const oxel::test::item_tree shown = tree();
    const oxel::test::rectangle row{0, edge_row, demo::output_width, 1};
    return std::none_of(shown.items().begin(), shown.items().end(), [&](const oxel::test::shown_item& it) {
      return it.depth == 0 && it.area.y <= row.y && it.area.bottom() > row.y && it.area.x < row.right();
    });
  };
  int shots = 0;
  const auto shoot = [&] {
    if (const char* folder = std::getenv("VARELO_TEST_SHOTS"))
      x_.write_ppm(std::string(folder) + "/calibration_" + std::to_string(shots++) + ".ppm",
                   x_.capture(0, 0, screen_width, screen_height), screen_width, screen_height);
  };
  const auto edge_shown = [&] {
    EXPECT_TRUE(row_is_bare()) << "a window covers row " << edge_row << " of projector 1's output";
    int edge = -1;
    if (!wait_for([&] { return (edge = first_lit_column(x_.capture(0, 0, screen_width, screen_height), edge_row)) > 0 &&
                               edge < demo::output_width / 2; },
                  quick_looks))
      ADD_FAILURE() << "after " << seconds_of(quick_looks) << " s row " << edge_row
                    << " of projector 1's output shows no edge (" << edge << ")";
    shoot();
    return edge;
  };
  const int edge_before = edge_shown();
  std::cout << "demo_calibration: the screen's edge at column " << edge_before << " before, truly at "
            << true_left_edge_column() << "\n";
  EXPECT_GT(std::abs(edge_before - true_left_edge_column()), 3.0) << "the demo starts projector 1 off its pose";

  open_projector_1_calibration(window);
  if (HasFatalFailure()) return;

  // Projector 2's output while projector 1 is the calibration display: its
  // lit screen in the Calibration task; black while the calibration display
  // is enabled (the outputs then show only the display chosen for
  // calibration), and lit again once it is switched off.
  const int screen_columns = static_cast<int>(projector_2_screen_columns());
  const auto projector_2_row_is_bare = [&] {
    const oxel::test::item_tree shown = tree();
    return std::none_of(shown.items().begin(), shown.items().end(), [&](const oxel::test::shown_item& it) {
      return it.depth == 0 && it.area.y <= edge_row && it.area.bottom() > edge_row &&
             it.area.x < demo::output_width + screen_columns && it.area.right() > demo::output_width;
    });
  };
  const auto projector_2_share = [&] { return projector_2_lit_share(x_, edge_row, screen_columns); };
  const auto projector_2_lit = [&] { return projector_2_share() > 0.5; };
  const auto projector_2_black = [&] { return projector_2_share() < 0.01; };
  EXPECT_TRUE(projector_2_row_is_bare()) << "a window covers row " << edge_row << " of projector 2's output";
  EXPECT_TRUE(wait_for(projector_2_lit, patient_looks))
      << "after 40 s in the Calibration task projector 2's output shows its screen on " << projector_2_share()
      << " of row " << edge_row;
  const auto click_calibration_task = [&] {
    const std::optional<oxel::test::shown_item> task = wait_for_shown([&] { return calibration_task(); });
    if (!task) return false;
    press(window, *task, 1);
    return true;
  };
  // Projector 1 clicked in the device list becomes the calibration display.
  {
    const std::optional<oxel::test::shown_item> row = wait_for_shown([&] { return device_row(); });
    ASSERT_TRUE(row) << "after 40 s the Projector View's device list shows no projector 1";
    press(window, *row, 1);
  }
  // Ctrl+4 over the 3D Scene window: the Calibration task with the
  // calibration display enabled.
  {
    const std::optional<oxel::test::shown_item> row = wait_for_shown([&] { return scene_row(); });
    ASSERT_TRUE(row) << "after 40 s the 3D Scene window's list shows no projector 1";
    x_.send_pointer(window, row->area.centre_x(), row->area.centre_y(), 1, 1);
    x_.send_chord(window, {"Control_L"}, "4");
  }
  EXPECT_TRUE(wait_for(projector_2_black, patient_looks))
      << "after 40 s with the calibration display enabled projector 2's output is lit on " << projector_2_share()
      << " of row " << edge_row;
  shoot();
  // The Calibration task clicked again switches the display off.
  ASSERT_TRUE(click_calibration_task()) << "the Calibration task";
  EXPECT_TRUE(wait_for(projector_2_lit, patient_looks))
      << "after 40 s with the calibration display switched off projector 2's output shows its screen on "
      << projector_2_share() << " of row " << edge_row;
  const std::size_t from = process_->output().size();
  start_auto_calibrate_full(window, from);
  if (HasFatalFailure()) return;
  const auto ended = [&] { return run_ended(from); };
  // While the run shows its code frames on projector 1, projector 2's
  // output is black.
  bool black_in_run = false;
  wait_for([&] { return (black_in_run = projector_2_black()) || ended(); }, run_looks);
  EXPECT_TRUE(black_in_run) << "during the run projector 2's output stays lit on " << projector_2_share() << " of row "
                            << edge_row;
  ASSERT_TRUE(wait_for(ended, run_looks))
      << "the run did not end within " << seconds_of(run_looks) << " s (" << console_line("Decoding", from) << ")";
  std::string solved;
  double error = -1.0;
  ASSERT_NO_FATAL_FAILURE(read_solved(from, solved, error));
  std::cout << "demo_calibration: " << solved << "\n";
  EXPECT_GT(error, 0.0) << solved;
  EXPECT_LT(error, 2.0) << solved;

  // The report and the Projector View's legend (projector 1 is the
  // calibration display) give the error too.
  const std::string reported = "Projector \"Projector 1\": " + [&] {
    std::ostringstream text;
    text << std::fixed << std::setprecision(2) << error;
    return text.str();
  }() + " px";
  EXPECT_TRUE(wait_for([&] { return shows(reported); }, patient_looks)) << "the report: " << reported;
  EXPECT_TRUE(shows("Auto-Calibration")) << "the report's status";
  // The legend shows an error above 0.00001 of the 1024 units it counts
  // in (about a hundredth of a pixel) and hides a smaller one.
  if (error / 1024.0 > 0.00001) {
    const std::string legend =
        "Calib error : " + reported.substr(reported.find(": ") + 2, reported.size() - reported.find(": ") - 5);
    EXPECT_TRUE(wait_for([&] { return shows(legend); }, patient_looks)) << "the legend: " << legend;
  } else {
    EXPECT_TRUE(wait_for([&] { return labels_starting("Calib error").empty(); }, patient_looks))
        << "the legend shows " << ::testing::PrintToString(labels_starting("Calib error")) << " for an error of "
        << error << " px";
  }
  const std::vector<saved_pose> poses = saved_poses(saved_project(window));
  const std::optional<saved_pose> pose = nearest_to_projector_1(poses);
  ASSERT_TRUE(pose) << "the saved project holds projector 1's projection";
  const saved_pose truth = true_projector_1();
  const double off = length(minus(pose->centre, truth.centre));
  const double turned = angle_between(pose->rotation, truth.rotation);
  std::cout << "demo_calibration: solved " << off * 100.0 << " cm and " << turned << " degrees off\n";
  EXPECT_LT(off, 0.01) << "the solved centre";
  EXPECT_LT(turned, 0.2) << "the solved rotation";

  // The output follows the solve: the screen's edge where the true projector puts it.
  const int edge_after = edge_shown();
  std::cout << "demo_calibration: the screen's edge at column " << edge_after << " after\n";
  EXPECT_NE(edge_after, edge_before) << "the solve changes projector 1's output";
  EXPECT_TRUE(wait_for(projector_2_lit, patient_looks))
      << "after 40 s from the run's end projector 2's output shows its screen on " << projector_2_share() << " of row "
      << edge_row;
  EXPECT_LE(std::abs(edge_after - true_left_edge_column()), 1.5)
      << "the screen's edge at column " << edge_after << ", truly at " << true_left_edge_column();
  EXPECT_LE(std::abs(edge_after - saved_left_edge_column(*pose, edge_row)), 1.5)
      << "the screen's edge at column " << edge_after << ", the saved projection puts it at "
      << saved_left_edge_column(*pose, edge_row);

  // Tab hides the whole interface and brings it back; the output row through
  // the screen's middle, under the run's windows, then shows the edge too.
  constexpr int report_window = editor_base + 5080;
  ASSERT_NE(tree().find(report_window), nullptr) << "the run's report window is open";
  x_.send_chord(window, {}, "Tab");
  EXPECT_TRUE(wait_for([&] { return tree().items().empty(); }, patient_looks)) << "after 40 s Tab has not hidden the interface";
  // The windows fade out: the row shows the edge once they are gone.
  const int middle_row = demo::output_height / 2;
  const double middle_saved = saved_left_edge_column(*pose, middle_row);
  int middle_edge = -1;
  EXPECT_TRUE(wait_for(
      [&] {
        middle_edge = first_lit_column(x_.capture(0, 0, screen_width, screen_height), middle_row);
        return std::abs(middle_edge - middle_saved) <= 1.5;
      },
      quick_looks))
      << "after " << seconds_of(quick_looks) << " s with the interface hidden, row " << middle_row
      << " of projector 1's output turns lit at column "
      << middle_edge << ", the saved projection puts the edge at " << middle_saved;
  shoot();
  x_.send_chord(window, {}, "Tab");
  EXPECT_TRUE(wait_for([&] { return tree().find(report_window) != nullptr; }, patient_looks))
      << "after 40 s a second Tab has not shown the interface again";
  // Ctrl+F4 closes the front window: the report, which the run put in front.
  x_.send_chord(window, {"Control_L"}, "F4");
  EXPECT_TRUE(wait_for([&] { return tree().find(report_window) == nullptr && tree().find(editor_base + 3) != nullptr; }, patient_looks))
      << "after 40 s Ctrl+F4 has not closed the report window (or closed the 3D Scene window too)";

  x_.request_close(window);
  const auto result = process_->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
}

// A pattern mode of the demo's calibration and the code it draws: its code
// and total resolution (0 keeps the demo's own).
constexpr int pattern_camera_delay_ms = 250;

struct pattern_setting {
  const char* name;
  int mode;
  int code_resolution;
  int total_resolution;
};

// The demo copy's auto-calibration state switched to `setting`, as the
// settings panel saves it; false when the saved state lacks a field.
bool switch_pattern(const std::string& project, const pattern_setting& setting) {
  const std::string path = project + "/config/default_save.vrx";
  std::string text = oxel::test::read_file(path);
  const std::size_t state = text.find("<slac_preset>");
  const auto set = [&](const std::string& tag, int value) {
    const std::string open = "\n<" + tag + "> ";
    const std::size_t at = state == std::string::npos ? state : text.find(open, state);
    if (at == std::string::npos) return false;
    const std::size_t end = text.find(" </" + tag + ">", at);
    if (end == std::string::npos) return false;
    text.replace(at + open.size(), end - at - open.size(), std::to_string(value));
    return true;
  };
  bool found = set("pattern_mode", setting.mode);
  if (setting.code_resolution > 0) found = set("code_resolution", setting.code_resolution) && found;
  if (setting.total_resolution > 0) found = set("resolution", setting.total_resolution) && found;
  // These patterns show two to three times the grid's frames: a quarter of
  // the demo's camera delay keeps the run as long as the grid's. A frame's
  // picture is taken only from a camera picture taken after the frame came
  // out, whatever the delay, so a busy machine still gets the right pictures.
  found = set("cam_delay", pattern_camera_delay_ms) && found;
  std::ofstream(path, std::ios::binary) << text;
  return found;
}

// `line` with the KEY=VALUE words of `keys`: a key the line has takes the
// new value in its place, the others join its end.
std::string with_keys(const std::string& line, const std::string& keys) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  std::istringstream more(keys);
  for (std::string word; more >> word;) {
    const std::string key = word.substr(0, word.find('=') + 1);
    const auto same = std::find_if(words.begin(), words.end(), [&](const std::string& w) { return w.rfind(key, 0) == 0; });
    if (same != words.end())
      *same = word;
    else
      words.push_back(word);
  }
  std::string joined;
  for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

// The demo's tracking camera as imperfect as a real one: each pixel the
// light over its footprint through a lens that blurs 0.8 pixels, lit at 60 %
// with noise of 2 levels, on a surface textured by ±10 %, a lamp in view on
// the screen right of the box (which fills the picture's left), through
// 640 x 480 pixels: the demo's view, a pixel some 1.6 x 1.6 of projector 1's
// output pixels (at the demo's own 1280 x 960, 0.8 x 0.8, a picture costs
// four times as much).
const std::string lens_and_light = "footprint=1 blur=0.8 level=0.6 noise=2 texture=0.1";
const std::string camera_like_keys = "width=640 height=480 f=460 " + lens_and_light + " lamp=20 lamp_x=500 lamp_y=225";
// The same under flickering light through a rolling shutter: rows of ±5 %
// over 40 rows, a new phase in each picture.
const std::string banded_camera_keys = camera_like_keys + " bands=0.05 band_period=40";
// The response most cameras deliver: each level v of 255 as 255 (v/255)^(1/2.2).
const std::string usual_response = "gamma=2.2";
// A camera too coarse for the inverted Gray code: the same view through
// 320 x 240 pixels (a pixel some 3.2 x 3.2 output pixels), blurred 1.5
// pixels, lit at 35 % with noise of 4 levels, the lamp where the others have
// it.
const std::string coarse_camera_keys =
    "width=320 height=240 f=230 footprint=1 blur=1.5 level=0.35 noise=4 lamp=10 lamp_x=250 lamp_y=112";

// The demo's calibration run in each pattern mode through a camera as
// imperfect as a real one: "Auto-Calibrate (Full)" on projector 1 solves it
// within 1 cm and 0.2 degrees of where it truly stands, and its output puts
// the screen's edge where the true projector does; a camera too coarse for
// the code ends its run saying what it saw and what to change. A suite of
// its own, so that its runs get their own time.
class demo_calibration_modes_program : public demo_calibration_program {
 protected:
  // What a run that solved gave: the projection error, how far the saved
  // pose is from the true one, and the report's count of the points the
  // solve used and left out.
  struct solve_figures {
    double error = -1.0;
    double off = -1.0;
    double turned = -1.0;
    int used = -1;
    int left_out = -1;
  };

  // The program on a fresh copy of the demo, its auto-calibration in
  // `setting` and its tracking camera's line given `camera_keys`; the main
  // window, 0 when it failed. A second start in a case starts as the first.
  unsigned long start_demo_with(const pattern_setting& setting, const std::string& camera_keys) {
    if (first_environment_)
      environment_ = *first_environment_;
    else
      first_environment_ = environment_;
    fs::remove(tree_file_);
    switched_ = false;
    before_start_ = [this, setting, camera_keys](const std::string& project) {
      // The case's keys last: a latency among them is the camera's.
      give_camera_its_latency(project);
      change_camera_line(project, [&](const std::string& line) { return with_keys(line, camera_keys); });
      switched_ = switch_pattern(project, setting);
    };
    const unsigned long window = start_demo();
    EXPECT_TRUE(window == 0 || switched_) << "the demo's saved auto-calibration state has the pattern fields";
    return switched_ ? window : 0;
  }

  // Runs "Auto-Calibrate (Full)" on projector 1 until the console says the
  // run ended; where the console's output of the run starts, none when the
  // run did not start or end.
  std::optional<std::size_t> run_auto_calibrate(unsigned long window) {
    open_projector_1_calibration(window);
    if (HasFatalFailure()) return std::nullopt;
    const std::size_t from = process_->output().size();
    start_auto_calibrate_full(window, from);
    if (HasFatalFailure()) return std::nullopt;
    const auto ended = [&] { return run_ended(from); };
    const bool done = wait_for(ended, run_looks);
    EXPECT_TRUE(done) << "after " << seconds_of(run_looks) << " s the run has not ended ("
                      << console_line("Decoding", from) << ")";
    return done ? std::optional<std::size_t>(from) : std::nullopt;
  }

  // The report's line for projector 1 once it shows "N points used, M
  // left out" (bounded: 40 s); empty when it never does.
  std::string reported_points(int& used, int& left_out) {
    std::string line;
    const auto counted = [&] {
      for (const std::string& label : labels_starting("Projector \"Projector 1\": ")) {
        const std::size_t at = label.find(" px, ");
        if (at != std::string::npos &&
            std::sscanf(label.c_str() + at + 5, "%d %*s used, %d left out", &used, &left_out) == 2) {
          line = label;
          return true;
        }
      }
      return false;
    };
    wait_for(counted, patient_looks);
    return line;
  }

  // Starts the demo in `setting` through a camera of `camera_keys`, which
  // solves projector 1 within 1 cm and 0.2 degrees of its true pose, an
  // error under 2 px, its output's screen edge where the true projector and
  // the saved projection put it; the program closes. `figures` takes what
  // the run gave.
  void solves_projector_1_in(const pattern_setting& setting, const std::string& camera_keys, solve_figures& figures) {
    ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
    const unsigned long window = start_demo_with(setting, camera_keys);
    if (window == 0) return;
    const std::optional<std::size_t> from = run_auto_calibrate(window);
    if (!from) return;
    std::string solved;
    ASSERT_NO_FATAL_FAILURE(read_solved(*from, solved, figures.error));
    const std::string reported = reported_points(figures.used, figures.left_out);
    EXPECT_FALSE(reported.empty()) << "the report counts the points the solve used: "
                                   << ::testing::PrintToString(labels_starting("Projector \"Projector 1\": "));
    const std::optional<saved_pose> pose = nearest_to_projector_1(saved_poses(saved_project(window)));
    ASSERT_TRUE(pose) << "the saved project holds projector 1's projection";
    const saved_pose truth = true_projector_1();
    figures.off = length(minus(pose->centre, truth.centre));
    figures.turned = angle_between(pose->rotation, truth.rotation);
    std::cout << "demo_calibration (" << setting.name << ", " << camera_keys << "): " << figures.error
              << " px, solved " << figures.off * 100.0 << " cm and " << figures.turned << " degrees off, "
              << figures.used << " points used, " << figures.left_out << " left out; "
              << console_line("Projector \"Projector 1\" : its pose is uncertain by ", *from) << "\n";
    EXPECT_GT(figures.error, 0.0) << solved;
    EXPECT_LT(figures.error, 2.0) << solved;
    EXPECT_LT(figures.off, 0.01) << "the solved centre";
    EXPECT_LT(figures.turned, 0.2) << "the solved rotation";
    // The output follows the solve: the screen's edge where the true
    // projector and the saved projection put it (the row above the
    // windows the run opens).
    constexpr int edge_row = 36;
    int edge = -1;
    EXPECT_TRUE(wait_for(
        [&] {
          edge = first_lit_column(x_.capture(0, 0, screen_width, screen_height), edge_row);
          return std::abs(edge - true_left_edge_column()) <= 1.5;
        },
        patient_looks))
        << "after 40 s row " << edge_row << " of projector 1's output turns lit at column " << edge << ", truly at "
        << true_left_edge_column();
    EXPECT_LE(std::abs(edge - saved_left_edge_column(*pose, edge_row)), 1.5)
        << "the screen's edge at column " << edge << ", the saved projection puts it at "
        << saved_left_edge_column(*pose, edge_row);
    close_program(window);
  }

  void close_program(unsigned long window) {
    x_.request_close(window);
    const auto result = process_->finish(60000);
    ASSERT_FALSE(result.timed_out) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.errors;
  }

  std::optional<std::vector<std::string>> first_environment_;
  bool switched_ = false;
};

// The Gaussian grid of the demo, its spots' centres found in the camera's
// pictures, through the response most cameras deliver (a gamma of 2.2,
// which lifts the noise of the unlit view near black to tens of levels
// that read cells at random): the best 20 spots' solve tells which spots
// agree with it, and all that agree solve: nearly every spot the run found
// (from the 20 alone, 640 x 480 left it up to 0.8 cm and 0.17 degrees off).
TEST_F(demo_calibration_modes_program, the_grid_finds_where_projector_1_truly_stands_through_a_camera_like_camera) {
  solve_figures figures;
  solves_projector_1_in({"grid", 0, 0, 0}, camera_like_keys + " " + usual_response, figures);
  if (HasFatalFailure() || figures.used < 0) return;
  EXPECT_GE(figures.used, 0.8 * (figures.used + figures.left_out))
      << "the solve used " << figures.used << " of the grid's spots and left out " << figures.left_out;
}

// The inverted Gray code, one projector pixel a position, each bit then its
// inverse, in steady light, through the response most cameras deliver (a
// gamma of 2.2: light does not add up in its levels); then, through the
// same response, the sliding pattern at the preset's own
// code and total resolution (code stripes of 64 cells, then 16 slide frames
// an axis) under flickering light. The flicker makes its decode lose a
// pixel here and there: the solve still takes nearly as many points (at
// least 80 %) as the Gray code's, whose decode gives a pair for the same
// windows of the camera's picture, and solves as well.
TEST_F(demo_calibration_modes_program, the_dense_codes_find_where_projector_1_truly_stands_the_sliding_one_under_flicker) {
  solve_figures steady;
  solves_projector_1_in({"inverted Gray code", 2, 0, 0}, camera_like_keys + " " + usual_response, steady);
  if (HasFatalFailure() || steady.used < 0) return;
  solve_figures banded;
  solves_projector_1_in({"sliding pattern", 1, 64, 512}, banded_camera_keys + " " + usual_response, banded);
  if (HasFatalFailure() || banded.used < 0) return;
  EXPECT_GE(banded.used, 0.8 * steady.used) << "under bands of ±5 % the sliding pattern's solve used " << banded.used
                                            << " points, the Gray code's in steady light " << steady.used;
}

// The runs of cameras that must be refused or told what to change, a suite
// of their own beside the modes': each of its cases takes one or two
// calibration runs of the demo, and the two suites run side by side.
class demo_calibration_cameras_program : public demo_calibration_modes_program {};

// A camera that delivers its pictures later than the state's camera delay
// (250 ms) allows for, and stamps them as they come, shows in each picture
// a frame before its own (on a busy machine, where the program takes a
// picture long after the delay, only in some): in
// the grid and in the sliding pattern the run ends before it decodes,
// saying that the pictures are late and what delay to set; projector 1
// keeps its pose.
TEST_F(demo_calibration_cameras_program, a_late_camera_ends_the_run_saying_what_delay_to_set) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  for (const pattern_setting& setting : {pattern_setting{"grid", 0, 0, 0}, pattern_setting{"sliding pattern", 1, 64, 512}}) {
    SCOPED_TRACE(setting.name);
    const unsigned long window = start_demo_with(setting, camera_like_keys + " latency=700 stamps_delivery=1");
    if (window == 0) return;
    const std::optional<saved_pose> before = nearest_to_projector_1(saved_poses(saved_project(window)));
    ASSERT_TRUE(before) << "the saved project holds projector 1's projection";
    const std::optional<std::size_t> from = run_auto_calibrate(window);
    if (!from) return;
    const std::string failed = console_line("Projector \"Projector 1\" was unable to auto-calibrate : ", *from);
    // Whatever ended the run, for the record: a refusal of another kind, or
    // a solve, where the lateness went unseen.
    std::cout << "demo_calibration (late camera, " << setting.name << "): "
              << (failed.empty() ? console_line("was unable to auto-calibrate", *from) + console_line(solved_text, *from)
                                : failed) << "\n";
    // Where the lateness went unseen, what the run said of each picture.
    if (failed.find("shows the frame before it") == std::string::npos) {
      std::istringstream run(process_->output().substr(*from));
      for (std::string line; std::getline(run, line);)
        if (line.find("[global.SLAC]") != std::string::npos) std::cout << line << "\n";
    }
    EXPECT_EQ(console_line(solved_text, *from), "");
    EXPECT_EQ(console_line("Decoding", *from), "") << "a refused run decodes nothing";
    EXPECT_NE(failed.find("its camera's pictures could not be matched to its code frames (the camera's picture of "
                          "code frame "),
              std::string::npos)
        << failed;
    EXPECT_NE(failed.find(" shows the frame before it"), std::string::npos) << failed;
    // Each picture, or on a busy machine some of them.
    const bool each = failed.find("the camera's pictures are late, each showing the frame before its own; ") !=
                      std::string::npos;
    const bool some = failed.find(", as its picture of frame ") != std::string::npos &&
                      failed.find("the camera's pictures are late, some showing the frame before their own; ") !=
                          std::string::npos;
    EXPECT_TRUE(each || some) << failed;
    EXPECT_NE(failed.find("; set a camera delay (\"Delay/Latency (ms)\" in the SLAC Settings) of "), std::string::npos)
        << failed;
    const std::size_t against = failed.find(" ms or more, against ");
    ASSERT_NE(against, std::string::npos) << failed;
    const std::size_t number = failed.rfind(" of ", against) + 4;
    EXPECT_GT(std::atoi(failed.c_str() + number), 250) << "a delay beyond the one set: " << failed;
    const std::optional<saved_pose> after = nearest_to_projector_1(saved_poses(saved_project(window)));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->projection, before->projection) << "projector 1 keeps its pose";
    close_program(window);
    if (HasFatalFailure()) return;
  }
}

// A camera whose pixel spans some three of projector 1's output pixels
// cannot tell the inverted Gray code's single pixels apart: the run ends
// without a solve, and the console and the report say how much of its
// picture the decode kept, how finely the camera sees the code and what to
// change (the Sliding Pattern at settings that exist and suit the camera);
// projector 1 keeps the pose it had. A second run that follows the advice
// either solves projector 1 within 1 cm and 0.2 degrees or ends with a
// refusal that names a further change.
TEST_F(demo_calibration_cameras_program, a_camera_too_coarse_for_the_code_ends_the_run_saying_what_to_change) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  const unsigned long window = start_demo_with({"inverted Gray code", 2, 0, 0}, coarse_camera_keys);
  if (window == 0) return;
  const std::optional<saved_pose> before = nearest_to_projector_1(saved_poses(saved_project(window)));
  ASSERT_TRUE(before) << "the saved project holds projector 1's projection";
  const std::optional<std::size_t> from = run_auto_calibrate(window);
  if (!from) return;
  const std::string failed = console_line("Projector \"Projector 1\"  was unable to auto-calibrate", *from);
  std::cout << "demo_calibration (coarse camera): " << failed << "\n";
  EXPECT_EQ(console_line(solved_text, *from), "");
  ASSERT_NE(failed, "") << "the console says projector 1 was not solved";
  // The reason, then what the decode kept, how finely the camera sees the
  // code (a pixel spans more than the three projector pixels it may), and
  // what to change. The decode keeps too little side by side to tell, and
  // projector 1 was never solved: the figure comes from where the scene
  // poses it.
  const std::string kept = "The decode kept ";
  const std::string coarse = "; where the projector's pose and lens in the scene put its picture, one camera pixel "
                             "spans ";
  const std::string too_coarse = " projector pixels; this code needs at most 3.0 x 3.0 (it tells single projector "
                                 "pixels apart): the camera is too coarse for it.";
  const std::string use_from = "Use the Sliding Pattern at Code Resolution ";
  const std::string use = ", whose finest stripes are wider, or a camera closer to the surface or with a longer lens.";
  EXPECT_NE(failed.find(": too few correspondences: "), std::string::npos) << failed;
  EXPECT_NE(failed.find(" camera pixels ("), std::string::npos) << failed;
  const std::size_t kept_at = failed.find(kept);
  const std::size_t coarse_at = failed.find(coarse);
  const std::size_t use_at = failed.find(use_from);
  const std::vector<std::size_t> order{kept_at, coarse_at, failed.find(too_coarse), use_at, failed.find(use)};
  EXPECT_TRUE(std::find(order.begin(), order.end(), std::string::npos) == order.end() &&
              std::is_sorted(order.begin(), order.end()) && order.back() + use.size() == failed.size())
      << failed;
  // One camera pixel spans A x B projector pixels, each more than 3.
  double across = 0.0, down = 0.0;
  if (coarse_at != std::string::npos)
    std::sscanf(failed.c_str() + coarse_at + coarse.size(), "%lf x %lf", &across, &down);
  EXPECT_GT(across, 3.0) << failed;
  EXPECT_GT(down, 3.0) << failed;
  // The settings it names are on their sliders and resolve the camera by
  // the rule it states: stripes of two camera pixels at least, four Total
  // Resolution pixels a camera pixel at most.
  int code = 0, total = 0;
  if (use_at != std::string::npos)
    std::sscanf(failed.c_str() + use_at + use_from.size(), "%d and Total Resolution %d", &code, &total);
  const auto on_slider = [](int n, int least) { return n >= least && n <= 2048 && (n & (n - 1)) == 0; };
  EXPECT_TRUE(on_slider(code, 32) && on_slider(total, 256)) << failed;
  EXPECT_GE(demo::output_width / (2.0 * code), across) << failed;
  EXPECT_GE(demo::output_height / (2.0 * code), down) << failed;
  EXPECT_LE(across, 4.0 * demo::output_width / total) << failed;
  EXPECT_LE(down, 4.0 * demo::output_height / total) << failed;
  // The report says the same: the reason, then each sentence of the advice
  // on a line of its own (the item tree writes a line's end as a backslash
  // and an n).
  if (kept_at != std::string::npos) {
    const std::string unable = "was unable to auto-calibrate. : ";
    const std::size_t reason_at = failed.find(unable) + unable.size();
    const std::string reason = failed.substr(reason_at, kept_at - 2 - reason_at);
    std::string advice = failed.substr(kept_at);
    for (std::size_t at = advice.find(". "); at != std::string::npos; at = advice.find(". ", at))
      advice.replace(at, 2, ".\\n");
    const std::string expected = "Projector \"Projector 1\": was unable to auto-calibrate: " + reason + "\\n" + advice;
    std::string reported;
    EXPECT_TRUE(wait_for(
        [&] {
          const std::vector<std::string> rows = labels_starting("Projector \"Projector 1\": ");
          reported = rows.empty() ? std::string() : rows.front();
          return reported == expected;
        },
        patient_looks))
        << "the report: " << reported << "\nthe console's reason and advice: " << expected;
  }
  const std::optional<saved_pose> after = nearest_to_projector_1(saved_poses(saved_project(window)));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->projection, before->projection) << "projector 1 keeps its pose";
  close_program(window);
  if (HasFailure() || !on_slider(code, 32) || !on_slider(total, 256)) return;

  // The advice followed.
  const unsigned long again = start_demo_with({"sliding pattern as advised", 1, code, total}, coarse_camera_keys);
  if (again == 0) return;
  const std::optional<std::size_t> second = run_auto_calibrate(again);
  if (!second) return;
  const std::string solved = console_line(solved_text, *second);
  const std::string refused = console_line("Projector \"Projector 1\"  was unable to auto-calibrate", *second);
  std::cout << "demo_calibration (coarse camera, the Sliding Pattern at " << code << " / " << total
            << "): " << (solved.empty() ? refused : solved) << "\n";
  if (!solved.empty()) {
    const std::optional<saved_pose> pose = nearest_to_projector_1(saved_poses(saved_project(again)));
    ASSERT_TRUE(pose) << "the saved project holds projector 1's projection";
    const saved_pose truth = true_projector_1();
    EXPECT_LT(length(minus(pose->centre, truth.centre)), 0.01) << solved;
    EXPECT_LT(angle_between(pose->rotation, truth.rotation), 0.2) << solved;
  } else {
    // A further change: a setting, the pattern or the camera to use, or
    // what to show the camera.
    std::string lower = refused;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_TRUE(lower.find(" use ") != std::string::npos || lower.find("show the camera") != std::string::npos)
        << refused;
  }
  close_program(again);
}

// The demo copy's tracking camera seen through a lens of `focal` pixels
// over its `width` (the demo's 920 over 1280 before): the scene camera's
// calibration in the saved project narrowed about its picture's middle to
// the same lens, as a camera calibration of that camera would leave it.
// False when the project holds no calibration centred on the camera.
bool narrow_the_scene_camera(const std::string& project, double focal, double width) {
  const std::string path = project + "/config/default_save.vrx";
  std::string text = oxel::test::read_file(path);
  const double k = focal / width / (demo::camera_focal_pixels / demo::camera_width);
  const vector3 camera_centre{demo::projector_x[0], demo::camera_height, demo::projector_distance};
  bool changed = false;
  for (std::size_t at = text.find("<calibration_3d_interface>"); at != std::string::npos;
       at = text.find("<calibration_3d_interface>", at + 1)) {
    const std::size_t end = text.find("</calibration_3d_interface>", at);
    const std::size_t matrix_at = text.find("<affine_matrix>", at);
    if (end == std::string::npos || matrix_at == std::string::npos || matrix_at > end) continue;
    const std::string block = text.substr(matrix_at, text.find("</affine_matrix>", matrix_at) - matrix_at);
    const std::vector<saved_pose> pose = saved_poses(block);
    if (pose.size() != 1 || length(minus(pose[0].centre, camera_centre)) > 0.01) continue;
    // x' = 0.5 + k (x - 0.5) of the normalised picture: rows 0 and 1 become
    // k times themselves plus (1 - k) / 2 times row 2.
    std::istringstream numbers(block.substr(15));
    std::array<double, 16> m{};
    for (double& v : m) numbers >> v;
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 4; ++c)
        m[static_cast<std::size_t>(4 * r + c)] = k * m[static_cast<std::size_t>(4 * r + c)] +
                                                 0.5 * (1.0 - k) * m[static_cast<std::size_t>(8 + c)];
    std::ostringstream rows;
    rows << std::setprecision(17);
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) rows << (c == 0 ? "" : " ") << m[static_cast<std::size_t>(4 * r + c)];
      rows << "\n";
    }
    std::string block_text = text.substr(at, end - at);
    const auto element = [&](const std::string& tag) {
      const std::size_t open = block_text.find("<" + tag + ">");
      const std::size_t close = block_text.find("</" + tag + ">", open);
      return std::make_pair(open, close == std::string::npos ? close : close + tag.size() + 3);
    };
    const auto [matrix_open, matrix_close] = element("affine_matrix");
    block_text.replace(matrix_open, matrix_close - matrix_open, "<affine_matrix>\n" + rows.str() + "</affine_matrix>");
    // The inverse and the GL matrices follow from the projection when loaded without them.
    for (const char* tag : {"affine_inverse_matrix", "gl_projection_matrix", "gl_modelview_matrix"}) {
      const auto [open, close] = element(tag);
      if (open != std::string::npos && close != std::string::npos) block_text.erase(open, close - open);
    }
    // The pixels of its own solve, seen through the same lens.
    const auto [pixels_open, pixels_close] = element("pixels_list");
    if (pixels_open != std::string::npos && pixels_close != std::string::npos) {
      const std::string start = "<pixels_list>";
      std::istringstream values(block_text.substr(pixels_open + start.size(),
                                                  pixels_close - pixels_open - start.size() - 14));
      std::ostringstream narrowed_pixels;
      narrowed_pixels << std::setprecision(17) << start << "\n";
      for (double x, y, w; values >> x >> y >> w;)
        narrowed_pixels << 0.5 + k * (x - 0.5) << " " << 0.5 + k * (y - 0.5) << " " << w << " ";
      narrowed_pixels << "\n</pixels_list>";
      block_text.replace(pixels_open, pixels_close - pixels_open, narrowed_pixels.str());
    }
    text.replace(at, end - at, block_text);
    changed = true;
    break;
  }
  std::ofstream(path, std::ios::binary) << text;
  return changed;
}

// A camera whose longer lens (640 x 480 pixels, a focal of 665 instead of
// 460) sees only the right side of the calibration box: its pairs lie on
// one plane, which cannot tell projector 1's distance from its focal length.
// The run is refused saying so and what to change, on the console and in
// the report, and projector 1 keeps the pose it had.
TEST_F(demo_calibration_cameras_program, a_camera_that_sees_one_side_of_the_box_is_refused_and_the_pose_kept) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  bool narrowed = false;
  before_start_ = [&](const std::string& project) {
    change_camera_line(project, [](const std::string& line) { return with_keys(line, camera_like_keys + " f=665"); });
    give_camera_its_latency(project);
    narrowed = narrow_the_scene_camera(project, 665.0, 640.0);
  };
  const unsigned long window = start_demo();
  if (window == 0) return;
  ASSERT_TRUE(narrowed) << "the saved project holds the scene camera's calibration";
  const std::optional<saved_pose> before = nearest_to_projector_1(saved_poses(saved_project(window)));
  ASSERT_TRUE(before) << "the saved project holds projector 1's projection";
  const std::optional<std::size_t> from = run_auto_calibrate(window);
  if (!from) return;
  const std::string failed = console_line("Projector \"Projector 1\"  was unable to auto-calibrate", *from);
  std::cout << "demo_calibration (one side of the box): " << failed << "\n";
  EXPECT_EQ(console_line(solved_text, *from), "");
  ASSERT_NE(failed, "") << "the console says projector 1 was not solved";
  const std::string reason = " pairs of its solve lie on one surface (off its plane by ";
  const std::string advice = "Show the camera more of the object, or a second surface at another depth, where the "
                             "projector lights it; or, with the projector's lens known, solve its pose alone (Compute "
                             "Pose).";
  EXPECT_NE(failed.find(reason), std::string::npos) << failed;
  EXPECT_NE(failed.find(advice), std::string::npos) << failed;
  EXPECT_TRUE(wait_for(
      [&] {
        const std::vector<std::string> rows = labels_starting("Projector \"Projector 1\": was unable to auto-calibrate: ");
        return rows.size() == 1 && rows.front().find(reason) != std::string::npos &&
               rows.front().find(advice) != std::string::npos;
      },
      patient_looks))
      << "the report gives the reason and the advice: "
      << ::testing::PrintToString(labels_starting("Projector \"Projector 1\": "));
  const std::optional<saved_pose> after = nearest_to_projector_1(saved_poses(saved_project(window)));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->projection, before->projection) << "projector 1 keeps its pose";
  close_program(window);
}

// The id of the primitive labelled `label` in a saved project (its
// `<child_iter>` key); -1 when there is none.
int saved_primitive_id(const std::string& project_text, const std::string& label) {
  const std::size_t at = project_text.find("<label>\n" + label + "\n</label>");
  if (at == std::string::npos) return -1;
  const std::size_t key = project_text.rfind("<key> ", at);
  if (key == std::string::npos) return -1;
  return std::atoi(project_text.c_str() + key + 6);
}

// The number after `tag` in a saved project; -2 when the tag is missing.
int saved_number(const std::string& project_text, const std::string& tag) {
  const std::size_t at = project_text.find(tag);
  return at == std::string::npos ? -2 : std::atoi(project_text.c_str() + at + tag.size());
}

// How many pixels of projector k's output that no window of the tree
// covers are lit, and how many were looked at.
std::pair<int, int> lit_bare_pixels_of_output(const std::vector<std::uint8_t>& screen, const oxel::test::item_tree& shown,
                                              int k) {
  std::vector<oxel::test::rectangle> windows;
  for (const oxel::test::shown_item& it : shown.items())
    if (it.depth == 0) windows.push_back(it.area);
  int lit = 0, looked = 0;
  for (int y = 0; y < demo::output_height; ++y)
    for (int x = k * demo::output_width; x < (k + 1) * demo::output_width; ++x) {
      const bool covered = std::any_of(windows.begin(), windows.end(),
                                       [&](const oxel::test::rectangle& w) { return w.holds({x, y, 1, 1}); });
      if (covered) continue;
      const std::size_t i = (static_cast<std::size_t>(y) * screen_width + x) * 3;
      lit += screen[i] + screen[i + 1] + screen[i + 2] > 60 ? 1 : 0;
      ++looked;
    }
  return {lit, looked};
}

// The Calibration task with its display enabled (Ctrl+4 over the 3D Scene
// window) and no device clicked makes the demo's first device, the tracking
// camera, the calibration display: no projector is the one calibrated, so
// both projectors (their calibration view on) keep drawing their outputs.
TEST_F(demo_calibration_program, the_tracking_camera_as_calibration_display_leaves_both_projectors_drawn) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  const unsigned long window = start_demo();
  if (window == 0) return;
  for (int attempt = 0; attempt < 3 && !scene_row(); ++attempt) {
    x_.send_chord(window, {"Alt_L"}, "c");
    wait_for([&] { return scene_row().has_value(); }, patient_looks);
  }
  const std::optional<oxel::test::shown_item> row = scene_row();
  ASSERT_TRUE(row) << "the 3D Scene window lists projector 1";
  x_.send_pointer(window, row->area.centre_x(), row->area.centre_y(), 1, 1);
  x_.send_chord(window, {"Control_L"}, "4");
  // The save tells the task and the display once Ctrl+4 was taken.
  std::string saved;
  for (int attempt = 0; attempt < 3 && saved_number(saved, "<task_mode>\n") != 1; ++attempt)
    saved = saved_project(window);
  ASSERT_EQ(saved_number(saved, "<task_mode>\n"), 1) << "Ctrl+4 chose the Calibration task";
  const int camera = saved_primitive_id(saved, "Tracking Camera");
  ASSERT_GE(camera, 0) << "the demo has its tracking camera";
  EXPECT_EQ(saved_number(saved, "<selected_calibration_display_id> "), camera)
      << "the tracking camera is the calibration display";
  EXPECT_NE(saved_primitive_id(saved, "Projector 1"), camera);

  // Where no window covers them, both outputs draw their stage.
  std::vector<std::uint8_t> screen;
  std::array<std::pair<int, int>, 2> lit{};
  const auto both_drawn = [&] {
    const oxel::test::item_tree shown = tree();
    screen = x_.capture(0, 0, screen_width, screen_height);
    for (int k = 0; k < 2; ++k) lit[static_cast<std::size_t>(k)] = lit_bare_pixels_of_output(screen, shown, k);
    return std::all_of(lit.begin(), lit.end(), [](const std::pair<int, int>& p) { return p.first > 100; });
  };
  const bool drawn = wait_for(both_drawn, patient_looks);
  if (const char* folder = std::getenv("VARELO_TEST_SHOTS"))
    x_.write_ppm(std::string(folder) + "/calibration_display_camera.ppm", screen, screen_width, screen_height);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_GT(lit[static_cast<std::size_t>(k)].second, demo::output_width * 20) << "the windows leave rows bare";
  }
  EXPECT_TRUE(drawn) << "after 40 s projector 1's output lights " << lit[0].first << " of " << lit[0].second
                     << " bare pixels and projector 2's " << lit[1].first << " of " << lit[1].second;

  x_.request_close(window);
  const auto result = process_->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
}

// A tracking camera that watches no output sees none of projector 1's code
// frames: its picture of each is the one of the frame before. The run ends
// saying the pictures could not be matched to the code frames; nothing is
// solved: no success, projector 1 keeps the pose it had, the report gives
// the reason and no error, and the Projector View's legend stays as it was.
// The picture of frame 0 it stored leaves its set cut: "Reload Slac Maps"
// then says so and decodes nothing.
TEST_F(demo_calibration_program, a_camera_that_cannot_see_the_code_ends_the_run_saying_so_and_keeps_the_pose) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  before_start_ = [](const std::string& project) {
    change_camera_line(project, [](std::string line) {
      const std::size_t at = line.find(" output=");
      const std::size_t end = line.find(' ', at + 1);
      return line.substr(0, at) + " output=-1" + (end == std::string::npos ? "" : line.substr(end));
    });
  };
  const unsigned long window = start_demo();
  if (window == 0) return;
  const std::optional<saved_pose> before = nearest_to_projector_1(saved_poses(saved_project(window)));
  ASSERT_TRUE(before) << "the saved project holds projector 1's projection";
  open_projector_1_calibration(window);
  if (HasFatalFailure()) return;
  const std::vector<std::string> legend_before = labels_starting("Calib error");
  const std::size_t from = process_->output().size();
  start_auto_calibrate_full(window, from);
  if (HasFatalFailure()) return;
  const std::string refused = "Projector \"Projector 1\" was unable to auto-calibrate : its camera's pictures could "
                              "not be matched to its code frames (the camera's picture of code frame 1 is its picture "
                              "of frame 0, taken 6 times).";
  const auto ended = [&] {
    return !console_line("unable to auto-calibrate", from).empty() ||
           !console_line("successfully auto-calibrated", from).empty();
  };
  ASSERT_TRUE(wait_for(ended, run_looks)) << "the run did not end within " << seconds_of(run_looks) << " s";
  EXPECT_EQ(console_line("unable to auto-calibrate", from), refused.substr(refused.find("unable")));
  EXPECT_EQ(console_line("successfully auto-calibrated", from), "");
  EXPECT_TRUE(wait_for([&] { return shows("Projector \"Projector 1\": was unable to auto-calibrate"); }, patient_looks))
      << "the report gives the reason";
  EXPECT_TRUE(labels_starting("Projector \"Projector 1\": ").size() == 1 &&
              labels_starting("Projector \"Projector 1\": ").front().find(" px") == std::string::npos)
      << ::testing::PrintToString(labels_starting("Projector \"Projector 1\": "));
  EXPECT_EQ(labels_starting("Calib error"), legend_before) << "the legend";
  if (const char* folder = std::getenv("VARELO_TEST_SHOTS"))
    x_.write_ppm(std::string(folder) + "/calibration_refused.ppm", x_.capture(0, 0, screen_width, screen_height),
                 screen_width, screen_height);
  const std::optional<saved_pose> after = nearest_to_projector_1(saved_poses(saved_project(window)));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->projection, before->projection) << "projector 1 keeps its pose";

  // The run stored frame 0 before it was refused: its set of pictures is
  // partly of another run, and "Reload Slac Maps" says so and decodes nothing.
  std::size_t reloaded_from = 0;
  press_reload_maps(window, reloaded_from);
  if (HasFatalFailure()) return;
  const std::string cut_start = "Reload Maps decoded nothing: the stored pictures of camera \"";
  const std::string cut_end = "\" of projector \"Projector 1\" are of a calibration run that did not finish. Run the "
                              "calibration again.";
  EXPECT_TRUE(wait_for([&] { return !console_line(cut_start, reloaded_from).empty(); }, patient_looks))
      << "Reload Slac Maps names the cut set";
  const std::string cut = console_line(cut_start, reloaded_from);
  EXPECT_TRUE(cut.size() > cut_end.size() && cut.compare(cut.size() - cut_end.size(), cut_end.size(), cut_end) == 0)
      << cut;
  EXPECT_EQ(console_line("Decoding - Camera:", reloaded_from), "") << "nothing decoded";

  x_.request_close(window);
  const auto result = process_->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
}

// A screen of 1280 x 720 for the program: its server up, and DISPLAY naming
// it, before the fixture's window client connects (a class's bases are
// made in their order, before its members).
class on_a_1280_by_720_screen {
 protected:
  static constexpr int small_width = 1280, small_height = 720;
  on_a_1280_by_720_screen()
      : display_(screen_folder_.path(), small_width, small_height), named_("DISPLAY", display_.name()) {}

  oxel::test::temp_folder screen_folder_;
  oxel::test::own_display display_;
  oxel::test::scoped_environment named_;
};

class demo_calibration_small_screen_program : public on_a_1280_by_720_screen, public demo_calibration_modes_program {
 protected:
  demo_calibration_small_screen_program() { environment_.push_back("DISPLAY=" + display_.name()); }
};

// The coarse camera's refusal, with all its advice, on a screen of 1280 x
// 720: the run's report window lies on the screen, every item of it inside
// its parent and no label cut short, the summary and the 3D view among
// them.
TEST_F(demo_calibration_small_screen_program, a_refusal_s_report_shows_whole_on_a_1280_x_720_screen) {
  ASSERT_TRUE(x_.is_open()) << "no display of 1280 x 720 for this test";
  int width = 0, height = 0;
  ASSERT_TRUE(x_.get_screen_size(width, height));
  ASSERT_EQ(width, small_width);
  ASSERT_EQ(height, small_height);
  const unsigned long window = start_demo_with({"inverted Gray code", 2, 0, 0}, coarse_camera_keys);
  if (window == 0) return;
  const std::optional<std::size_t> from = run_auto_calibrate(window);
  if (!from) return;
  EXPECT_EQ(console_line(solved_text, *from), "");
  EXPECT_NE(console_line("Projector \"Projector 1\"  was unable to auto-calibrate", *from), "");
  constexpr int report_window = editor_base + 5080;
  constexpr int view_3d_type = 36;
  const oxel::test::rectangle screen{0, 0, small_width, small_height};
  std::vector<std::string> faults;
  const auto whole = [&] {
    const oxel::test::item_tree t = tree();
    faults.clear();
    const oxel::test::shown_item* report = t.find(report_window);
    if (report == nullptr) {
      faults.push_back("the run's report window is not open");
      return false;
    }
    const int root = t.index_of(report);
    if (!screen.holds(report->area)) faults.push_back(oxel::test::describe_item(*report, report->area) + " off the screen");
    for (const std::vector<std::string>& more :
         {oxel::test::items_outside_their_parents(t, root), oxel::test::items_with_cut_text(t, root)})
      faults.insert(faults.end(), more.begin(), more.end());
    bool view = false;
    for (std::size_t i = 0; i < t.items().size(); ++i) {
      const oxel::test::shown_item& it = t.items()[i];
      view = view || (t.inside(static_cast<int>(i), root) && it.type == view_3d_type && it.area.width > 0 &&
                      it.area.height > 0 && screen.holds(it.area));
    }
    if (!view) faults.push_back("no 3D view on the screen");
    if (t.find_label("0 of 1 projectors solved", root) == nullptr) faults.push_back("no \"0 of 1 projectors solved\"");
    if (labels_starting("Projector \"Projector 1\": was unable to auto-calibrate: ").empty())
      faults.push_back("no line for projector 1's refusal");
    return faults.empty();
  };
  EXPECT_TRUE(wait_for(whole, patient_looks)) << ::testing::PrintToString(faults);
  if (const char* folder = std::getenv("VARELO_TEST_SHOTS"))
    x_.write_ppm(std::string(folder) + "/calibration_refused_1280_x_720.ppm", x_.capture(0, 0, small_width, small_height),
                 small_width, small_height);
  close_program(window);
}

}  // namespace demo_calibration_support
