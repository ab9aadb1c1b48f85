// Runs the program on a stage of a plane and the projector that lights it,
// and edits the projector from the 3D Scene window's Properties panel the
// way a user does: by typing values into its sliders.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "header/varelo_model.h"
#include "header/varelo_output.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/panels/log_panel.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/singleton.h"
#include "tests/source/item_tree.h"
#include "tests/source/item_tree_program.h"
#include "tests/source/paused_project.h"
#include "tests/source/program_run.h"
#include "tests/source/x_window_client.h"
#include "tests/support/file_text.h"

namespace fs = std::filesystem;

// Named, not anonymous: the test sources are compiled in batches.
namespace projector_properties_support {

using oxel::test::item_tree;
using oxel::test::rectangle;
using oxel::test::shown_item;

constexpr int screen_width = 1920;
constexpr int screen_height = 1080;
constexpr double pi = 3.14159265358979323846;

// The 3D editor's items are numbered from here.
constexpr int editor_base = 120000000;
constexpr int fovy_slider = editor_base + 10064;
constexpr int resolution_x_slider = editor_base + 11032;
constexpr int resolution_y_slider = editor_base + 11033;

// The plane's clip: an opaque solid colour.
constexpr std::array<int, 3> clip_colour{230, 128, 26};

// The plane is 2 high and 16 / 9 as wide; the projector 2 in front of it
// sees it exactly through its 16:9 lens of 2 atan(1 / 2) high.
constexpr double first_fovy = 2.0 * 0.46364760900080611621 * 180.0 / pi;

// The stage, the station's output showing the projector, and the editor
// looking at the pair from the side, so that the frustum shows at length.
void write_stage_project(const std::string& project) {
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  oxel::test::write_paused_project(project, [](oxel::varelo_model& model, oxel::show::sequence& shown) {
    oxel::sg::scene_graph& scene = model.get_data().get_scene_graph();
    auto* plane = dynamic_cast<oxel::sg::object*>(scene.add_primitive("Plane", nullptr));
    ASSERT_NE(plane, nullptr);
    plane->set_scale({2.0 * 16.0 / 9.0, 2.0, 1.0}, true);
    auto* device = dynamic_cast<oxel::sg::projector*>(scene.add_primitive("Projector", nullptr));
    ASSERT_NE(device, nullptr);
    device->set_translation({0.0, 0.0, 2.0}, true);
    device->look_at({0.0, 0.0, 0.0});
    oxel::sg::view_control& view = device->get_current_view_control();
    view.view_fovy = first_fovy;
    view.view_aspect_ratio = 16.0 / 9.0;
    device->beam_opacity = 0.0;
    model.get_local_station().get_output(0)->linked_output = device->get_id();
    scene.sg_ui_.view_control.set_position({6.0, 3.0, 4.0});
    scene.sg_ui_.view_control.aim_at({0.0, 0.0, 1.0});
    scene.deselect_all();
    shown.sg_ = &scene;
    shown.update_screens();
    oxel::show::sub_sequence* screen = shown.find_sub_sequence_by_screen(plane->get_id());
    ASSERT_NE(screen, nullptr);
    oxel::show::layer* row = screen->add_layer(false);
    auto clip = row->create_container(row->id, oxel::timing::time(0), oxel::show::clip_kind_fx_stack);
    clip->duration = oxel::timing::time(0);
    auto* stack = dynamic_cast<oxel::media::fx::stack_fx*>(clip->state.fxs.get());
    auto* entry = stack == nullptr ? nullptr : stack->add_fx("solid color");
    ASSERT_TRUE(entry != nullptr && entry->fx != nullptr);
    clip->add_stack_fx_keyframes();
    for (int k = 0; k < 4; ++k) {
      const std::int64_t id = static_cast<std::int64_t>(entry->id) + 2 + k;
      ASSERT_EQ(clip->default_keyframes.count(id), 1u);
      clip->default_keyframes[id].default_keyframe.d_value = k < 3 ? clip_colour[static_cast<std::size_t>(k)] / 255.0 : 1.0;
    }
  });
  oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
}

bool near(const std::vector<std::uint8_t>& screen, int x, int y, const std::array<int, 3>& want, int tolerance) {
  const std::size_t i = (static_cast<std::size_t>(y) * screen_width + x) * 3;
  if (i + 2 >= screen.size()) return false;
  for (std::size_t c = 0; c < 3; ++c)
    if (std::abs(screen[i + c] - want[c]) > tolerance) return false;
  return true;
}

class projector_properties_program : public oxel::test::item_tree_program_fixture {
 protected:
  // Waits (bounded: 80 looks of at most 250 ms) until the screen passes `done`.
  std::vector<std::uint8_t> wait_for_screen(const std::function<bool(const std::vector<std::uint8_t>&)>& done) {
    std::vector<std::uint8_t> screen = x_.capture(0, 0, screen_width, screen_height);
    for (int look = 0; look < 80 && !done(screen); ++look) {
      process_->collect(250);
      screen = x_.capture(0, 0, screen_width, screen_height);
    }
    return screen;
  }
  void click(unsigned long window, int x, int y) {
    x_.send_pointer(window, x, y, 1, 0);
    x_.send_pointer(window, x, y, 1, 2);
  }
  void shoot(const std::string& name) {
    if (const char* folder = std::getenv("VARELO_TEST_SHOTS"))
      x_.write_ppm(std::string(folder) + "/" + name + ".ppm", x_.capture(0, 0, screen_width, screen_height),
                   screen_width, screen_height);
  }
  // Saves (Ctrl+S) until the saved scene passes `check` (bounded: ten saves).
  bool saves_a_scene_that(unsigned long window, const std::function<bool(oxel::sg::scene_graph&)>& check) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      process_->collect(attempt == 0 ? 250 : 1000);
      fs::remove(saved_file());
      x_.send_chord(window, {"Control_L"}, "s");
      for (int look = 0; look < 40 && !fs::exists(saved_file()); ++look) process_->collect(250);
      process_->collect(250);
      std::string text = oxel::test::read_file(saved_file());
      const std::size_t from = text.find("<sg>");
      if (from == std::string::npos) continue;
      std::istringstream in(text.substr(from));
      oxel::sg::scene_graph scene;
      scene.read_xml(in);
      if (check(scene)) return true;
    }
    return false;
  }
  // Types `value` into the slider's value editor (a double click opens it).
  bool type_into_slider(unsigned long window, int id, const std::string& value) {
    const item_tree tree = wait_for_tree([id](const item_tree& t) { return t.find(id) != nullptr; });
    const shown_item* slider = tree.find(id);
    if (slider == nullptr) return false;
    x_.send_double_click(window, slider->area.centre_x(), slider->area.centre_y());
    oxel::test::wait_for_input_taken(*process_);
    for (const char c : value) x_.send_chord(window, {}, c == '.' ? std::string("period") : std::string(1, c));
    x_.send_chord(window, {}, "Return");
    return true;
  }
  void finish(unsigned long window) {
    x_.request_close(window);
    const auto result = process_->finish(60000);
    ASSERT_FALSE(result.timed_out) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  }

};

oxel::sg::projector* the_projector(oxel::sg::scene_graph& scene) {
  for (oxel::sg::primitive* p : scene.get_primitive_list())
    if (auto* device = dynamic_cast<oxel::sg::projector*>(p)) return device;
  return nullptr;
}

// The green of the frustum's edges in the 3D view.
bool is_frustum_green(const std::uint8_t* p) { return p[1] > p[0] + 15 && p[1] > p[2] + 15; }

// The pixels of the area that are frustum green in one picture and not in
// the other (both pictures of the whole screen).
int frustum_pixels_moved(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, const rectangle& area) {
  if (a.size() != b.size()) return 0;
  int moved = 0;
  for (int y = area.y; y < area.bottom(); ++y)
    for (int x = area.x; x < area.right(); ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * screen_width + x) * 3;
      moved += is_frustum_green(&a[i]) != is_frustum_green(&b[i]) ? 1 : 0;
    }
  return moved;
}

// The first column from `from` on in the row where the clip's colour gives
// way to the black around the plane; -1 when none.
int plane_right_edge(const std::vector<std::uint8_t>& screen, int y, int from) {
  for (int x = from; x + 1 < screen_width; ++x)
    if (near(screen, x, y, clip_colour, 40) && near(screen, x + 1, y, {0, 0, 0}, 40)) return x + 1;
  return -1;
}
int plane_top_edge(const std::vector<std::uint8_t>& screen, int x) {
  for (int y = 0; y + 1 < screen_height; ++y)
    if (near(screen, x, y, {0, 0, 0}, 40) && near(screen, x, y + 1, clip_colour, 40)) return y + 1;
  return -1;
}

// Where the output shows the plane's right and top edges with a 16:9 lens
// of `fovy` degrees: the plane spans 1 / (2 tan(fovy / 2)) of the output.
int expected_right_edge(double fovy) {
  return static_cast<int>(std::lround(screen_width / 2.0 * (1.0 + 1.0 / (2.0 * std::tan(fovy * pi / 360.0)))));
}
int expected_top_edge(double fovy) {
  return static_cast<int>(std::lround(screen_height / 2.0 * (1.0 - 1.0 / (2.0 * std::tan(fovy * pi / 360.0)))));
}

// The saved projector's field of view and resolution are those given.
std::function<bool(oxel::sg::scene_graph&)> saved_projector(double fovy, int width, int height) {
  return [=](oxel::sg::scene_graph& scene) {
    oxel::sg::projector* device = the_projector(scene);
    // The file keeps six digits.
    return device != nullptr && std::abs(device->get_current_view_control().view_fovy - fovy) < 1e-3 &&
           device->get_projector_resolution() == std::pair{width, height};
  };
}

// The projector's row in the 3D Scene window's list selects it and "P"
// shows its Properties panel. Its field of view typed as 90 widens the
// frustum the 3D view draws and the output it drives: the plane it saw
// exactly now fills the middle of the output, its edges where the wider
// lens puts them, black around. The typed resolution (1280 x 720) is saved
// with the new field of view; each edit is one undo step: three Ctrl+Z
// give back the height, the width, then the field of view, and the output
// is filled again.
TEST_F(projector_properties_program, typed_field_of_view_and_resolution_reach_the_frustum_the_output_and_the_save) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  write_stage_project(project());
  if (HasFatalFailure()) return;
  const unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  // Right of the 3D Scene window the output shows: the plane fills it.
  const auto output_filled = [](const std::vector<std::uint8_t>& s) {
    return near(s, 1880, 540, clip_colour, 40) && near(s, 1200, 40, clip_colour, 40) &&
           near(s, 1880, 1000, clip_colour, 40);
  };
  EXPECT_TRUE(output_filled(wait_for_screen(output_filled))) << "the output shows the plane the projector sees";

  x_.send_chord(window, {"Alt_L"}, "c");
  wait_for_tree([](const item_tree& t) { return t.find_label("Modeling") != nullptr; });
  // The Logs window the start-up shows over the 3D Scene window is closed.
  for (int look = 0; look < 20; ++look) {
    process_->collect(250);
    const std::vector<std::uint8_t> close_button = x_.capture(754, 17, 12, 12);
    if (std::any_of(close_button.begin(), close_button.end(), [](std::uint8_t v) { return v > 150; })) {
      click(window, 760, 23);
      break;
    }
  }
  // The projector's row, then "P" (given again should the panel not show).
  bool panel_shown = false;
  for (int attempt = 0; attempt < 3 && !panel_shown; ++attempt) {
    const item_tree tree = wait_for_tree([](const item_tree& t) { return t.find_label("Projector") != nullptr; });
    const shown_item* row = tree.find_label("Projector");
    ASSERT_NE(row, nullptr) << "the 3D Scene window lists the projector";
    click(window, row->area.centre_x(), row->area.centre_y());
    oxel::test::wait_for_input_taken(*process_);
    x_.send_chord(window, {}, "p");
    panel_shown = wait_for_tree([](const item_tree& t) { return t.find(fovy_slider) != nullptr; }).find(fovy_slider) !=
                  nullptr;
  }
  ASSERT_TRUE(panel_shown) << "\"P\" shows the projector's Properties panel";
  process_->collect(1000);
  // The 3D view below the Projector View and right of the panel, where the
  // frustum's edges run from the projector towards the plane.
  const item_tree tree = item_tree::read(tree_file());
  const shown_item* fovy = tree.find(fovy_slider);
  ASSERT_NE(fovy, nullptr);
  const rectangle frustum_area{fovy->area.right() + 10, 510, 790 - fovy->area.right() - 10, 200};
  const std::vector<std::uint8_t> before = x_.capture(0, 0, screen_width, screen_height);
  shoot("before");

  ASSERT_TRUE(type_into_slider(window, fovy_slider, "90"));
  const auto widened = [&](const std::vector<std::uint8_t>& s) {
    return std::abs(plane_right_edge(s, 540, 1000) - expected_right_edge(90.0)) <= 3 &&
           std::abs(plane_top_edge(s, 1200) - expected_top_edge(90.0)) <= 3 &&
           frustum_pixels_moved(before, s, frustum_area) > 150;
  };
  const std::vector<std::uint8_t> after = wait_for_screen(widened);
  shoot("after");
  EXPECT_NEAR(plane_right_edge(after, 540, 1000), expected_right_edge(90.0), 3) << "the plane's right edge";
  EXPECT_NEAR(plane_top_edge(after, 1200), expected_top_edge(90.0), 3) << "the plane's top edge";
  EXPECT_TRUE(near(after, 1880, 540, {0, 0, 0}, 40)) << "black beyond the plane";
  EXPECT_GT(frustum_pixels_moved(before, after, frustum_area), 150) << "the 3D view draws the wider frustum";

  ASSERT_TRUE(type_into_slider(window, resolution_x_slider, "1280"));
  process_->collect(500);
  ASSERT_TRUE(type_into_slider(window, resolution_y_slider, "720"));
  EXPECT_TRUE(saves_a_scene_that(window, saved_projector(90.0, 1280, 720)))
      << "the saved projector holds the typed field of view and resolution";

  // One undo step each, the last edit first.
  x_.send_chord(window, {"Control_L"}, "z");
  EXPECT_TRUE(saves_a_scene_that(window, saved_projector(90.0, 1280, 1080))) << "Ctrl+Z gives back the height";
  x_.send_chord(window, {"Control_L"}, "z");
  EXPECT_TRUE(saves_a_scene_that(window, saved_projector(90.0, 1920, 1080))) << "Ctrl+Z gives back the width";
  x_.send_chord(window, {"Control_L"}, "z");
  EXPECT_TRUE(saves_a_scene_that(window, saved_projector(first_fovy, 1920, 1080)))
      << "Ctrl+Z gives back the field of view";
  EXPECT_TRUE(output_filled(wait_for_screen(output_filled))) << "the output is filled again";
  shoot("undone");
  finish(window);
}

}  // namespace projector_properties_support
