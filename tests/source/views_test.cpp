// The views: the main view's per-frame show, the window layouts on a
// simulated display list, and what a window shows (overlays and fade).
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "header/varelo_controller.h"
#include "header/varelo_model.h"
#include "header/views.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/monitoring/profiler_repository.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/show/show_player.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "platform/window/events.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using entry = display_layout::entry;
using rect = display_layout::rectangle;

// Gives each test a model and a controller on the test display, with players that play nothing.
// make_views() then puts views over a made-up list of displays, so layouts can be checked without
// real monitors.
class views_test : public oxel::gl::test::display_test {
 protected:
  void SetUp() override {
    display_test::SetUp();
    // A fatal failure in the base SetUp returns from that function only, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
    controller.set_model(&model);
    // Starts each test with the canvas view off; the layout tests turn it on for the rows that
    // need it.
    model.get_local_station().ui.draw_canvas_view = false;
  }
  void TearDown() override {
    // Shows are locals of the tests. The singletons are destroyed so that each test starts with
    // new ones.
    model.attach_show(nullptr);
    oxel::show::set_player_factory(nullptr);
    oxel::singleton<oxel::color_correction_interface>::destroy_instance();
    oxel::singleton<oxel::mapping::mapping_manager>::destroy_instance();
    oxel::singleton<oxel::monitoring::profiler_repository>::destroy_instance();
  }
  // Views over the model whose display list is `displays`.
  template <typename V = views>
  std::unique_ptr<V> make_views(std::vector<entry> displays) {
    // The type parameter lets a test pass a subclass of views, as the one with failing context
    // sharing does.
    auto v = std::make_unique<V>();
    v->set_model(&model);
    v->set_controller(&controller);
    // The list is captured by copy, because the source is called long after this function has
    // returned.
    v->set_display_source([displays] { return displays; });
    // Multisampled surfaces cost the software renderer much time; the
    // layouts do not depend on them.
    v->set_main_msaa(false);
    // The model is given a bare pointer while the caller owns the views, so a test takes it back
    // with set_views(nullptr) when the model may still use it after the views are gone.
    model.set_views(v.get());
    return v;
  }
  static rect position(varelo_dialog* window) {
    rect r;
    window->get_position(r.x, r.y, r.width, r.height);
    return r;
  }

  oxel::varelo_model model;
  varelo_controller controller;
};

TEST_F(views_test, each_frame_renders_the_show_once_inside_its_section) {
  auto window = oxel::gl::test::make_current_window();
  auto* profiler = oxel::singleton<oxel::monitoring::profiler_repository>::get_instance();
  profiler->set_enabled(true);
  varelo_view view;
  view.set_model(&model);
  oxel::show::show_interface show;
  int pictures = 0;
  // Counts how often the render saves the layer picture. The request is made once and two frames
  // follow, so a count of 1 shows that the first frame used the request up.
  show.save_current_layer_picture = [&] { ++pictures; };
  view.render_show();  // no show yet: nothing but the section
  model.attach_show(&show);
  show.save_picture_requested = true;
  view.render_show();
  view.render_show();
  EXPECT_EQ(pictures, 1);
  EXPECT_TRUE(show.get_sequence_interface().first_clear_done);
  const auto snapshot = profiler->take_snapshot();
  // The snapshot is keyed by thread. One thread with one section is expected, so the section was
  // neither nested nor opened under a second name.
  ASSERT_EQ(snapshot.size(), 1u);
  const auto& rows = snapshot.begin()->second.children;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows.front().name, "show_interface::render");
  // Three calls: one without a show and two with it. The section is measured even when there is
  // nothing to render.
  EXPECT_EQ(rows.front().call_count, 3);
  model.attach_show(nullptr);
}

// Calls of the show's render section in every thread's tree. Other threads
// of the process may measure sections of their own meanwhile.
static int show_render_calls(const oxel::monitoring::profiler_snapshot& snapshot) {
  int calls = 0;
  using oxel::monitoring::profiler_row;
  // A std::function is used because the lambda has to call itself. It goes through the whole tree,
  // so the section is counted at whatever depth it was opened.
  const std::function<void(const profiler_row&)> walk = [&](const profiler_row& row) {
    if (row.name == "show_interface::render") calls += row.call_count;
    for (const auto& child : row.children) walk(child);
  };
  for (const auto& [thread, root] : snapshot) walk(root);
  return calls;
}

// While a run shows what the camera sees, the acquisition has the main view
// to itself: its step runs there, the show does not render. Otherwise the
// editor's frame steps the run, once per frame either way.
TEST_F(views_test, a_running_acquisition_takes_the_main_view_over_while_it_shows_the_camera) {
  auto window = oxel::gl::test::make_current_window();
  auto* profiler = oxel::singleton<oxel::monitoring::profiler_repository>::get_instance();
  profiler->set_enabled(true);
  auto& slac = *oxel::singleton<oxel::calibration::structured_light_auto_calibration>::get_instance();
  varelo_view view;
  view.set_model(&model);
  oxel::show::show_interface show;
  model.attach_show(&show);
  // A run is simulated by the busy flag and the camera display. With both on, the main view steps
  // the acquisition instead of rendering the show.
  slac.set_busy(true);
  slac.set_camera_display(true, 0.0f);
  // The calibration object belongs to the process and its counter may not start at zero, so the
  // checks are relative to this value: one more after each of the first two draws, none after the
  // third.
  const int steps = slac.get_acquisition_step_count();
  view.draw(true);
  EXPECT_EQ(slac.get_acquisition_step_count(), steps + 1);
  const int before = show_render_calls(profiler->take_snapshot());
  EXPECT_EQ(before, 0) << "the show did not render";
  // The run goes on without the camera picture. The show renders again, and the step must still
  // happen once, not twice.
  slac.set_camera_display(false, 0.0f);
  view.draw(true);
  EXPECT_EQ(slac.get_acquisition_step_count(), steps + 2) << "the editor's frame steps it";
  EXPECT_GT(show_render_calls(profiler->take_snapshot()), before);
  slac.set_busy(false);
  view.draw(true);
  EXPECT_EQ(slac.get_acquisition_step_count(), steps + 2) << "no run, no step";
  model.attach_show(nullptr);
}

TEST_F(views_test, window_layouts_follow_the_displays_and_outputs) {
  // Sizes come before positions in these rectangles: 1920 x 1080 at (0, 0).
  const entry hd_at = {0, {{1920, 1080, 0, 0}}};
  struct row {
    std::string name;
    std::vector<entry> displays;
    bool auto_creation;
    bool draw_canvas_view;
    bool custom;
    std::vector<int> output_x;  // o_x of each output
    std::vector<rect> windows;
    std::vector<std::vector<int>> layout_outputs;
  };
  // Outputs are 1920 x 1080 here. The first mosaic is the 1280 wide controller area plus two
  // outputs, 1280 + 2 * 1920 = 5120, and 1080 high because the outputs are taller than 1024.
  // Custom outputs at 0 and 1920 need no extra area, so the width is 1920 + 1920 = 3840. With
  // automatic creation there is a window per display: the first of three has no output when it
  // holds the interface, while a 5760 wide display takes all three outputs in one window.
  const std::vector<row> rows = {
      {"mosaic of two HD outputs with a 1280 x 1024 controller", {hd_at}, false, false, false, {-1, -1},
       {{5120, 1080, 0, 0}}, {{0, 1}}},
      {"mosaic with custom outputs at 0 and 1920", {hd_at}, false, false, true, {0, 1920},
       {{3840, 1080, 0, 0}}, {{0, 1}}},
      {"three displays, the first holding the interface",
       {hd_at, {0, {{1920, 1080, 1920, 0}}}, {0, {{1920, 1080, 3840, 0}}}}, true, true, false, {-1, -1},
       {{1920, 1080, 0, 0}, {1920, 1080, 1920, 0}, {1920, 1080, 3840, 0}}, {{}, {0}, {1}}},
      {"a display three screens wide", display_layout::list_for({{5760, 1080, 0, 0}}), true, false, false,
       {-1, -1, -1}, {{5760, 1080, 0, 0}}, {{0, 1, 2}}},
      {"no outputs", {hd_at}, false, false, false, {}, {{1280, 1080, 0, 0}}, {{}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    varelo_data& station = model.get_local_station();
    // The rows share one model, so the outputs of the row before are dropped first.
    station.outputs.clear();
    for (const int x : r.output_x) station.add_output().o_x = x;
    ui_options ui = station.ui;
    ui.controller_resolution_x = 1280;
    ui.controller_resolution_y = 1024;
    ui.draw_canvas_view = r.draw_canvas_view;
    ui.custom_projector_resolution = r.custom;
    station.set_ui_options(ui);
    auto v = make_views(r.displays);
    v->init_windows(r.auto_creation);
    // The mosaic is laid out by recreate_windows(); automatic windows are complete after
    // init_windows().
    if (!r.auto_creation) v->recreate_windows(false);
    ASSERT_EQ(v->get_window_count(), static_cast<int>(r.windows.size()));
    for (int k = 0; k < v->get_window_count(); ++k) EXPECT_EQ(position(v->get_window(k)), r.windows[k]) << k;
    ASSERT_EQ(v->get_layouts().size(), r.layout_outputs.size());
    for (std::size_t k = 0; k < r.layout_outputs.size(); ++k)
      EXPECT_EQ(v->get_layouts()[k]->outputs, r.layout_outputs[k]) << k;
    EXPECT_NE(v->get_main_context(), nullptr);
  }
}

// On a display smaller than what the station asks for, the main window ends
// at the desktop's lower edge (the toolkit draws from the window's lower edge
// up) and its interface keeps to the width the display shows; the sizes the
// station asks for stay, and the cut is logged once.
TEST_F(views_test, the_main_window_ends_at_the_desktop_and_its_interface_keeps_to_the_display) {
  const entry small = {0, {{1280, 720, 0, 0}}};
  const entry hd = {0, {{1920, 1080, 0, 0}}};
  struct row {
    std::string name;
    std::vector<entry> displays;
    bool auto_creation;
    int controller_x, controller_y;
    // The demo's two outputs of 960 x 540 over the interface, or two of
    // 1920 x 1080 beside it.
    bool outputs_over_the_interface;
    rect window;
    int shown_width;
    bool logged;
  };
  // Heights are cut at the desktop's lower edge, widths are not: the 1920 x 1080 mosaic on a 1280
  // x 720 screen stays 1920 wide but becomes 720 high, with an interface 1280 wide. Beside a 1280
  // wide interface two outputs give 1280 + 3840 = 5120. With a taller second screen the desktop is
  // 1080 high, so nothing is cut or logged. An automatic window takes the display's own size, so
  // it does not need cutting either.
  const std::vector<row> rows = {
      {"a 1280 x 720 screen under a 1920 x 1080 mosaic", {small}, false, 1920, 1080, true, {1920, 720, 0, 0}, 1280,
       true},
      {"the same mosaic on a 1920 x 1080 screen", {hd}, false, 1920, 1080, true, {1920, 1080, 0, 0}, 1920, false},
      {"outputs taller than the screen beside its interface", {small}, false, 1280, 720, false,
       {1280 + 3840, 720, 0, 0}, 1280, true},
      {"a 1280 x 720 controller screen beside a taller projector screen", {small, {0, {{1920, 1080, 1280, 0}}}},
       false, 1280, 720, false, {1280 + 3840, 1080, 0, 0}, 1280, false},
      {"automatic windows on a 1280 x 720 screen", {small}, true, 1920, 1080, false, {1280, 720, 0, 0}, 1280, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    oxel::test::log_capture log;
    varelo_data& station = model.get_local_station();
    station.outputs.clear();
    for (int k = 0; k < 2; ++k) {
      varelo_output& output = station.add_output();
      // Outputs beside the interface keep their default size and place. The others are 960 x 540
      // at x = 0 and 960, next to each other over the 1920 wide interface.
      if (!r.outputs_over_the_interface) continue;
      output.c_width = 960;
      output.c_height = 540;
      output.o_x = 960 * k;
    }
    ui_options ui = station.ui;
    ui.controller_resolution_x = r.controller_x;
    ui.controller_resolution_y = r.controller_y;
    ui.draw_canvas_view = !r.outputs_over_the_interface;
    ui.custom_projector_resolution = r.outputs_over_the_interface;
    station.set_ui_options(ui);
    // Kept to show that fitting the window leaves the station's settings alone. A cut size written
    // back would end up in the project.
    const ui_options asked = station.ui;
    auto v = make_views(r.displays);
    v->init_windows(r.auto_creation);
    v->recreate_windows(r.auto_creation);
    // The same layout is built again on purpose: a notice logged on every rebuild would give a
    // count above 1.
    v->recreate_windows(r.auto_creation);
    EXPECT_EQ(position(v->get_window(0)), r.window);
    EXPECT_EQ(v->get_window(0)->get_screen_width(), r.shown_width);
    EXPECT_TRUE(model.get_local_station().ui == asked) << "the station's settings are kept";
    if (!r.auto_creation) {
      EXPECT_EQ(v->get_view().width, r.controller_x);
      EXPECT_EQ(v->get_view().height, r.controller_y);
    }
    EXPECT_EQ(log.count(oxel::INFO, "the display it opens on shows"), r.logged ? 1 : 0) << "logged once, or not";
  }
  // The part of a window a display shows.
  using part = views::screen_part;
  // The window starts at the display's corner, so the part is simply the display's size.
  EXPECT_EQ(views::part_on_display({small}, 0, 0, 1920, 1080), (part{1280, 720}));
  EXPECT_EQ(views::part_on_display({small}, 100, 20, 800, 600), (part{800, 600})) << "all of it";
  // The window starts at x = 3000, past the first display's 1920, which leaves a width of 0. Its
  // 600 rows fit within 1080, so the height stays whole.
  EXPECT_EQ(views::part_on_display({hd, small}, 3000, 0, 800, 600), (part{0, 600}))
      << "off every display: measured against the first";
  EXPECT_EQ(views::part_on_display({}, 0, 0, 800, 600), (part{800, 600})) << "no display known";
  // 5000 is cut to the full 3840 and 1200 to 1080. Measuring against one of the two 1920 wide
  // halves would give half the width.
  EXPECT_EQ(views::part_on_display(display_layout::list_for({{3840, 1080, 0, 0}}), 0, 0, 5000, 1200),
            (part{3840, 1080}))
      << "a display split into two screens counts whole";
}

TEST_F(views_test, projector_windows_show_only_with_outputs_and_sharing_failures_are_logged) {
  // Makes every attempt to share a context fail, which a working driver would not do on request.
  struct failing_share : views {
    bool share_context(int) override { return false; }
  };
  oxel::test::log_capture log;
  auto v = make_views<failing_share>({{0, {{1920, 1080, 0, 0}}}, {0, {{1920, 1080, 1920, 0}}}});
  model.get_local_station().outputs.clear();
  v->init_windows(true);
  ASSERT_EQ(v->get_window_count(), 2);
  const auto errors = log.texts(oxel::ERROR);
  // Two windows but one error: the first window's context is the one to share with, so only
  // display 1 has to share.
  ASSERT_EQ(errors.size(), 1u);
  // A search that may match only at position 0 is a test for the beginning of the text. What
  // stands between the brackets is left open.
  EXPECT_EQ(errors.front().rfind("Share Context with display 1FAILED[", 0), 0u) << errors.front();
  EXPECT_EQ(errors.front().back(), ']');

  // With no outputs the second window has nothing to show and stays hidden even when all windows
  // are asked to appear; the first holds the interface and is shown. Visibility is decided in this
  // call, so it is made again once an output has been added.
  v->set_windows_visible(true);
  EXPECT_TRUE(v->get_window(0)->is_visible());
  EXPECT_FALSE(v->get_window(1)->is_visible());
  model.get_local_station().add_output();
  v->set_windows_visible(true);
  EXPECT_TRUE(v->get_window(1)->is_visible());
}

TEST_F(views_test, undoing_a_resolution_change_restores_it_and_rebuilds_the_windows) {
  auto* undo = oxel::singleton<oxel::undo_manager>::get_instance();
  // The undo history is shared by the process, so steps of other tests must not be what undo()
  // takes back.
  undo->clear();
  varelo_data& station = model.get_local_station();
  station.auto_window_creation = false;
  station.outputs.clear();
  station.add_output();
  auto v = make_views({{0, {{1920, 1080, 0, 0}}}});
  v->init_windows(false);
  v->recreate_windows(false);
  // The controller area's 1920 plus one output's 1920.
  ASSERT_EQ(position(v->get_window(0)).width, 1920 + 1920);

  // The state is saved before the change, since undo puts back what was pushed.
  undo->push_action(model.save_varelo_data());
  ui_options ui = model.get_local_station().ui;
  ui.projector_resolution_x = 1280;
  model.get_local_station().set_ui_options(ui);
  v->recreate_windows(false);
  EXPECT_EQ(position(v->get_window(0)).width, 1920 + 1280);
  const int refreshes = v->get_menu_refreshes();
  // The test does not rebuild the windows after this, so the width going from 1920 + 1280 back to
  // 1920 + 1920 shows that the undo did it, together with one menu refresh.
  undo->undo();
  EXPECT_EQ(model.get_local_station().ui.projector_resolution_x, 1920);
  EXPECT_EQ(position(v->get_window(0)).width, 1920 + 1920);
  EXPECT_EQ(v->get_menu_refreshes(), refreshes + 1);
  // The history outlives the model, so no saved state of it may stay behind. The views are
  // released as well, since they are destroyed before the fixture's model.
  undo->clear();
  model.set_views(nullptr);
}

TEST_F(views_test, a_foreign_window_is_moved_into_the_controller_area_once) {
  using rect = oxel::foreign_window_rect;
  // Replaces the desktop with fixed answers: window 1 is the program's own, every window lies at
  // (1500, 100) with a size of 800 x 600, and moves are recorded instead of made.
  struct fake_desktop : oxel::foreign_window_backend {
    std::uintptr_t get_foreground_window() override { return foreground; }
    bool is_own_window(std::uintptr_t window, platform::window::window_handle own) override {
      return own != nullptr && window == 1;
    }
    bool get_window_rect(std::uintptr_t, rect& out) override {
      out = {1500, 100, 800, 600};
      return true;
    }
    void get_full_screen_size(int& w, int& h) override { w = 3840, h = 2160; }
    void move_window(std::uintptr_t window, const rect& r) override { moves.emplace_back(window, r); }
    std::uintptr_t foreground = 0;
    std::vector<std::pair<std::uintptr_t, rect>> moves;
  } desktop;
  auto v = make_views({{0, {{1920, 1080, 0, 0}}}});
  v->init_windows(true);
  model.set_foreign_window_backend(&desktop);
  // The cases in turn: no foreground window, the program's own, a foreign one, and the same
  // foreign one again, which must not be moved a second time.
  for (const std::uintptr_t window : {std::uintptr_t{0}, std::uintptr_t{1}, std::uintptr_t{7}, std::uintptr_t{7}}) {
    desktop.foreground = window;
    model.move_foreign_window();
  }
  // The controller area is 1920 x 1080: only the foreign window 7 moves, once.
  ASSERT_EQ(desktop.moves.size(), 1u);
  EXPECT_EQ(desktop.moves.front().first, 7u);
  // At x = 1500 the window would reach 2300, past the area's 1920. The new x is (1920 - 800) / 2 =
  // 560, and y and the size are kept.
  EXPECT_EQ(desktop.moves.front().second, (rect{560, 100, 800, 600}));
  // The backend is a local of this test, so the model must forget it before it goes out of scope.
  model.set_foreign_window_backend(nullptr);
  model.set_views(nullptr);
}

// Sizes are held to 1 to 16384, so zero and negative values become 1. A head code is the width of
// one head followed by the digit 3: 12803 gives 1280, while 1920 is a plain width and is returned
// as it is.
TEST_F(views_test, sizes_from_the_project_are_clamped_and_three_head_codes_are_widths) {
  for (const auto& [given, kept] :
       std::vector<std::pair<int, int>>{{0, 1}, {-7, 1}, {1920, 1920}, {16384, 16384}, {100000, 16384}})
    EXPECT_EQ(views::clamp_window_size(given), kept) << given;
  EXPECT_EQ(views::head_width(12803), 1280);
  EXPECT_EQ(views::head_width(10243), 1024);
  EXPECT_EQ(views::head_width(1920), 1920);
}

// A small window showing the main view, read back after its frame.
class window_picture_test : public views_test {
 protected:
  void SetUp() override {
    views_test::SetUp();
    if (HasFatalFailure()) return;
    view.set_model(&model);
    view.width = width;
    view.height = height;
    window = std::make_unique<varelo_dialog>(&view, nullptr, &controller);
    ASSERT_TRUE(window->is_created());
    window->set_position(0, 0, width, height, 0);
    window->init_context(false, false, true);
    // Full brightness. The fade multiplies the finished picture, so any other value would shift
    // the colours the tests compare.
    window->set_fade(1.0);
  }
  void TearDown() override {
    // The window refers to the view and the controller, so it goes first. Learning and recording
    // are static and would carry over into the next test's window.
    window.reset();
    varelo_dialog::set_learning(false);
    varelo_dialog::set_recording(false);
    model.set_input_lock_mode(0);
    views_test::TearDown();
  }
  // The window's finished frame, RGB rows from the top (read before the swap,
  // so that other windows on the shared test display cannot hide it).
  std::vector<std::uint8_t> frame() {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    // The hook runs inside draw(), while the frame is still in the back buffer and its context is
    // current. It writes into a local, so it is removed as soon as draw() returns.
    varelo_dialog::set_frame_hook([&rgb](varelo_dialog&) {
      glReadBuffer(GL_BACK);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    });
    window->draw();
    varelo_dialog::set_frame_hook(nullptr);
    std::vector<std::uint8_t> top_down(rgb.size());
    // OpenGL delivers rows from the bottom up, so row 0 of the result is row 199 of the 200 that
    // were read.
    for (int y = 0; y < height; ++y)
      std::copy_n(rgb.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * width * 3), width * 3,
                  top_down.begin() + static_cast<std::ptrdiff_t>(y * width * 3));
    return top_down;
  }
  // y counts from the top here. The pixel (2, 2) starts at byte (2 * 640 + 2) * 3 = 3846.
  static std::array<int, 3> at(const std::vector<std::uint8_t>& p, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {p[i], p[i + 1], p[i + 2]};
  }
  // Pixels brighter than the tint (the overlay's white text) inside the box.
  static int text_pixels(const std::vector<std::uint8_t>& p, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) count += at(p, x, y)[1] > 150 ? 1 : 0;
    return count;
  }

  static constexpr int width = 640;
  static constexpr int height = 200;
  varelo_view view;
  std::unique_ptr<varelo_dialog> window;
};

TEST_F(window_picture_test, lock_shows_system_locked_centred_on_a_blue_tint) {
  oxel::singleton<oxel::oglui::oglui_interface>::get_instance()->set_ui_visible(false);
  model.set_input_lock_mode(2);
  varelo_dialog::set_learning(true);  // the lock wins
  const auto picture = frame();
  // Opposite corners, to show that the tint covers the whole window and not just the area behind
  // the text.
  for (const auto& [x, y] : {std::pair{2, 2}, std::pair{width - 3, height - 3}}) {
    const auto corner = at(picture, x, y);
    EXPECT_EQ(corner[0], 0);
    EXPECT_EQ(corner[1], 0);
    EXPECT_NEAR(corner[2], 128, 2);
  }
  // The text sits in the middle band, not at the edges.
  EXPECT_GT(text_pixels(picture, width / 4, height / 3, 3 * width / 4, 2 * height / 3), 100);
  EXPECT_EQ(text_pixels(picture, 0, 0, width / 8, height), 0);
  EXPECT_EQ(text_pixels(picture, 7 * width / 8, 0, width, height), 0);
}

TEST_F(window_picture_test, learning_with_recording_shows_only_control_learning_at_the_lower_right) {
  varelo_dialog::set_learning(true);
  varelo_dialog::set_recording(true);
  // The tint and the text come from one choice among the states, not from one overlay per state,
  // so recording adds nothing while learning is on.
  const auto chosen = varelo_dialog::choose_overlay(false, false, true, true);
  EXPECT_EQ(chosen.text, "Control Learning");
  const auto picture = frame();
  EXPECT_NEAR(at(picture, 2, 2)[0], 26, 2);
  EXPECT_EQ(at(picture, 2, 2)[2], 0);
  // Right-aligned 10 pixels from the edge, two font heights above the bottom.
  EXPECT_GT(text_pixels(picture, width / 2, height - 2 * 48 - 10, width - 10, height - 48 + 10), 100);
  EXPECT_EQ(text_pixels(picture, width - 9, 0, width, height), 0);
  EXPECT_EQ(text_pixels(picture, 0, 0, width / 4, height), 0);
  // Earlier flags win over later ones: the second beats the third and fourth, the fourth counts
  // only when it is alone, and with none set the text is empty.
  for (const auto& [flags, text] : std::vector<std::pair<std::array<bool, 4>, std::string>>{
           {{false, true, true, true}, "SYSTEM SLEEP"},
           {{false, false, false, true}, "Cue Recording"},
           {{false, false, false, false}, ""}})
    EXPECT_EQ(varelo_dialog::choose_overlay(flags[0], flags[1], flags[2], flags[3]).text, text);
}

TEST_F(window_picture_test, fade_scales_the_picture_and_every_frame_shows_its_sections) {
  auto* profiler = oxel::singleton<oxel::monitoring::profiler_repository>::get_instance();
  profiler->set_enabled(true);
  // Clears what earlier tests measured, so the counts below are those of the three frames drawn
  // here.
  profiler->reset();
  oxel::singleton<oxel::oglui::oglui_interface>::get_instance()->set_ui_visible(false);
  model.set_input_lock_mode(2);
  // The lock's blue of 128 makes the fade easy to measure: half of it is 64, and a fade of 0 gives
  // black.
  for (const auto& [fade, blue] : std::vector<std::pair<double, int>>{{1.0, 128}, {0.5, 64}, {0.0, 0}}) {
    window->set_fade(fade);
    EXPECT_NEAR(at(frame(), 2, 2)[2], blue, 2) << fade;
  }
  std::map<std::string, long> calls;
  for (const auto& [thread, tree] : profiler->take_snapshot())
    for (const auto& row : tree.children) calls[row.name] += static_cast<long>(row.call_count);
  // Three fades mean three frames, and each section must appear once per frame, even in the one
  // that ends up black.
  for (const char* name : {"varelo_view::draw()", "projector_view::draw()", "varelo_dialog - UI rendering"})
    EXPECT_EQ(calls[name], 3) << name;
  profiler->set_enabled(false);
}

// A window wider than its display shows: the view, the interface and the
// overlay keep to the shown part, and the rest of the window stays black.
TEST_F(window_picture_test, the_view_and_the_overlay_keep_to_the_width_the_display_shows) {
  auto* ui = oxel::singleton<oxel::oglui::oglui_interface>::get_instance();
  ui->set_ui_visible(false);
  ASSERT_NE(model.get_data().get_scene_graph().add_primitive("Cube", nullptr), nullptr);
  model.set_canvas_view_mode(3);
  // The display shows only the left 320 of the window's 640 columns. The 0 for the height leaves
  // it uncut, as the 320 x 200 screen size below confirms.
  window->set_screen_fit(width / 2, 0);
  // The editor's background is a grey of 51 in each channel; the 2 either way allows for rounding
  // in the renderer.
  const auto is_background = [](const std::array<int, 3>& c) {
    return std::abs(c[0] - 51) <= 2 && std::abs(c[1] - 51) <= 2 && std::abs(c[2] - 51) <= 2;
  };
  auto picture = frame();
  EXPECT_EQ(ui->get_screen_size(), oxel::oglui::vector2i(width / 2, height));
  for (const auto& [x, y] : {std::pair{2, 2}, std::pair{width / 2 - 3, height - 3}})
    EXPECT_TRUE(is_background(at(picture, x, y))) << "the scene at " << x << ", " << y;
  for (const auto& [x, y] : {std::pair{width / 2 + 2, 2}, std::pair{width - 3, height - 3}})
    EXPECT_EQ(at(picture, x, y), (std::array<int, 3>{0, 0, 0})) << "nothing at " << x << ", " << y;

  // Over the show's part (black without a show): the lock's tint and text.
  model.set_canvas_view_mode(1);
  model.set_input_lock_mode(2);
  picture = frame();
  EXPECT_NEAR(at(picture, 2, 2)[2], 128, 2) << "the lock's tint";
  EXPECT_EQ(at(picture, width - 3, 2), (std::array<int, 3>{0, 0, 0})) << "no tint past the shown part";
  EXPECT_GT(text_pixels(picture, 0, 0, width / 2, height), 100) << "\"SYSTEM LOCKED\" in the shown part";
  EXPECT_EQ(text_pixels(picture, width / 2, 0, width, height), 0);
}

TEST_F(window_picture_test, only_the_left_double_click_is_taken) {
  platform::window::event message;
  message.type = platform::window::event_type::button_double_click;
  message.window = window->get_handle();
  // The same event goes out with each button in turn, so the different answers depend on the
  // button alone.
  for (const auto& [button, taken] : std::vector<std::pair<platform::window::mouse_button, bool>>{
           {platform::window::mouse_button::left, true},
           {platform::window::mouse_button::right, false},
           {platform::window::mouse_button::middle, false}}) {
    message.button = button;
    EXPECT_EQ(window->on_window_event(message), taken);
    // Gives the mouse back after each click, so a capture taken for one button cannot affect the
    // next case.
    platform::window::capture_mouse(false);
  }
}

}  // namespace

namespace {

// What the canvas shows under the hidden interface, by canvas view mode: no
// show is attached, so the show's part stays black; the 3D scene (a cube
// before the editor's grey background) fills the whole view in mode 3 and
// the right half in mode 5.
TEST_F(window_picture_test, canvas_modes_three_and_five_draw_the_scene_full_size_and_beside_the_show) {
  oxel::singleton<oxel::oglui::oglui_interface>::get_instance()->set_ui_visible(false);
  ASSERT_NE(model.get_data().get_scene_graph().add_primitive("Cube", nullptr), nullptr);
  const auto is_background = [](const std::array<int, 3>& c) {
    return std::abs(c[0] - 51) <= 2 && std::abs(c[1] - 51) <= 2 && std::abs(c[2] - 51) <= 2;
  };
  // The sum of the channels may be up to 6, so slight rounding still counts as black. This stays
  // far below the background's 153, and a pixel cannot be both.
  const auto is_black = [](const std::array<int, 3>& c) { return c[0] + c[1] + c[2] <= 6; };
  // Pixels of the scene's drawing (neither background nor black) in the columns.
  const auto drawn = [&](const std::vector<std::uint8_t>& p, int x0, int x1) {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = x0; x < x1; ++x) n += !is_background(at(p, x, y)) && !is_black(at(p, x, y)) ? 1 : 0;
    return n;
  };
  struct row {
    int mode;
    bool left_scene, right_scene;
  };
  for (const row r : {row{1, false, false}, row{3, true, true}, row{5, false, true}}) {
    SCOPED_TRACE(r.mode);
    model.set_canvas_view_mode(r.mode);
    const auto picture = frame();
    // Two points for each half, the inner ones at x = 317 and x = 322. They lie close to the
    // middle at 320, so a split that is off by a few pixels is noticed.
    for (const auto& [x, y, scene] : {std::tuple{2, 2, r.left_scene}, std::tuple{width / 2 - 3, height - 3, r.left_scene},
                                      std::tuple{width / 2 + 2, 2, r.right_scene},
                                      std::tuple{width - 3, height - 3, r.right_scene}}) {
      EXPECT_EQ(is_background(at(picture, x, y)), scene) << x << ", " << y;
      EXPECT_EQ(is_black(at(picture, x, y)), !scene) << x << ", " << y;
    }
    // The cube stands in the middle of the scene's part; the show's part
    // has nothing of the scene.
    if (r.mode == 3) { EXPECT_GT(drawn(picture, width / 2 - 40, width / 2 + 40), 50) << "the middle of the view"; }
    // In split mode the scene's part runs from 320 to 640, so its cube is looked for around x =
    // 480, in columns 440 to 519.
    if (r.mode == 5) {
      EXPECT_GT(drawn(picture, 3 * width / 4 - 40, 3 * width / 4 + 40), 50) << "the right half's middle";
    }
    // A half without the scene must have no drawn pixels at all. The corner points alone would
    // miss a cube that spilled over from the other side.
    if (!r.left_scene) { EXPECT_EQ(drawn(picture, 0, width / 2), 0) << "the left half"; }
    if (!r.right_scene) { EXPECT_EQ(drawn(picture, width / 2, width), 0) << "the right half"; }
  }
}

}  // namespace
