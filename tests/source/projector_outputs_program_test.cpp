// Runs the program on a 3D stage and looks at what a user sees: the main
// view's canvas modes with the 3D scene, and the projectors' outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "header/program_folders.h"
#include "header/varelo_data.h"
#include "header/varelo_model.h"
#include "header/varelo_output.h"
#include "oxel/blending/blending_interface.h"
#include "oxel/gl/gl_window.h"
#include "oxel/graph/graph_base_module/graph_module_types.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/media/media.h"
#include "oxel/panels/log_panel.h"
#include "oxel/physics/particle/particle_emit_rules_module.h"
#include "oxel/physics/particle/particle_emitter.h"
#include "oxel/physics/particle/particle_forces.h"
#include "oxel/physics/particle/particle_locators.h"
#include "oxel/physics/particle/particle_module_factory.h"
#include "oxel/physics/particle/particle_renderers.h"
#include "oxel/picture/picture.h"
#include "oxel/sg/led_processor.h"
#include "oxel/sg/led_processor_animation_key.h"
#include "oxel/sg/object.h"
#include "oxel/sg/particle_system_primitive.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_player.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/video/uncompressed_vci_encoder.h"
#include "tests/source/file_dialog_pixels.h"
#include "tests/source/item_tree.h"
#include "tests/source/paused_project.h"
#include "tests/source/program_run.h"
#include "tests/source/wait_until.h"
#include "tests/source/x_window_client.h"
#include "platform/window/window.h"

namespace fs = std::filesystem;

// Named, not anonymous: the test sources are compiled in batches.
namespace projected_stage_support {


using colour = std::array<int, 3>;

constexpr int screen_width = 1920;
constexpr int screen_height = 1080;

// The clip's frame: 160 x 90, the body colour with a mark colour square of
// 40 x 30 in its top left corner (not symmetric either way).
constexpr int clip_width = 160, clip_height = 90;
constexpr colour body_colour{0, 0, 140};
constexpr colour mark_colour{230, 0, 230};
constexpr int mark_width = 40, mark_height = 30;

colour clip_texel(int x, int y_from_top) {
  return x < mark_width && y_from_top < mark_height ? mark_colour : body_colour;
}

// The clip as an MP4 file of 25 such frames.
bool write_marked_clip(const std::string& path) {
  const std::string raw = path + ".rgb";
  {
    std::ofstream out(raw, std::ios::binary);
    for (int frame = 0; frame < 25; ++frame)
      for (int y = 0; y < clip_height; ++y)
        for (int x = 0; x < clip_width; ++x)
          for (const int c : clip_texel(x, y)) out.put(static_cast<char>(c));
  }
  const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f rawvideo -pix_fmt rgb24 -s " +
                              std::to_string(clip_width) + "x" + std::to_string(clip_height) + " -r 25 -i '" + raw +
                              "' -c:v libx264 -pix_fmt yuv444p -qp 0 '" + path + "' > /dev/null 2>&1";
  const bool made = std::system(command.c_str()) == 0;
  fs::remove(raw);
  return made && fs::exists(path);
}

// BT.601 video-range Y, Cb, Cr of a colour.
std::array<std::uint8_t, 3> video_yuv(const colour& c) {
  const double r = c[0] / 255.0, g = c[1] / 255.0, b = c[2] / 255.0;
  const auto byte = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
  return {byte(16.0 + 65.481 * r + 128.553 * g + 24.966 * b), byte(128.0 - 37.797 * r - 74.203 * g + 112.0 * b),
          byte(128.0 + 112.0 * r - 93.786 * g - 18.214 * b)};
}

// The marked frame in the own clip format's pixel format, in the row order
// of each layout: BGR (1) and BGRA (8) bottom row first, UYVY (3) and YV12
// (2) top row first, YA16 (16) in 2 x 2 blocks counted from the bottom row,
// and, the frame being wider than high, stored a quarter turn round (each
// stored row of blocks two columns of the picture).
std::vector<std::uint8_t> marked_frame(int format) {
  const int w = clip_width, h = clip_height;
  const auto texel = [](int x, int y_from_top) { return clip_texel(x, y_from_top); };
  std::vector<std::uint8_t> f;
  switch (format) {
    case 1:
    case 8:
      for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
          const colour c = texel(x, h - 1 - row);
          f.insert(f.end(), {static_cast<std::uint8_t>(c[2]), static_cast<std::uint8_t>(c[1]),
                             static_cast<std::uint8_t>(c[0])});
          if (format == 8) f.push_back(255);
        }
      break;
    case 3:
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 2) {
          const auto a = video_yuv(texel(x, y)), b = video_yuv(texel(x + 1, y));
          f.insert(f.end(), {a[1], a[0], a[2], b[0]});
        }
      break;
    case 2:
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) f.push_back(video_yuv(texel(x, y))[0]);
      for (const int k : {2, 1})  // the V plane, then the U plane
        for (int y = 0; y < h; y += 2)
          for (int x = 0; x < w; x += 2) f.push_back(video_yuv(texel(x, y))[static_cast<std::size_t>(k)]);
      break;
    default:  // 16
      for (int x = 0; x < w; x += 2)
        for (int row = 0; row < h; row += 2) {
          const auto at = [&](int dx, int drow) { return video_yuv(texel(x + dx, h - 1 - (row + drow))); };
          f.insert(f.end(), {at(0, 0)[0], at(0, 1)[0], at(1, 0)[0], at(1, 1)[0], at(0, 0)[1], at(0, 0)[2], 255, 0});
        }
      break;
  }
  return f;
}

// The marked clip in the own format: five frames at 25 per second.
bool write_marked_vci(const std::string& path, int format) {
  oxel::video::uncompressed_vci_encoder encoder;
  if (!encoder.open(path, format)) return false;
  encoder.set_frame_rate(25.0);
  encoder.set_expected_frame_count(5);
  encoder.set_source_size(clip_width, clip_height);
  const std::vector<std::uint8_t> frame = marked_frame(format);
  for (int n = 0; n < 5; ++n)
    if (!encoder.write_frame(clip_width, clip_height, frame.data(), 0, false)) return false;
  encoder.close();
  return true;
}

// The marked clip in the project's media library and as a clip of the
// sub-sequence's new layer, over the whole length of the show.
void add_marked_clip(oxel::varelo_model& model, oxel::show::sub_sequence& part,
                     const std::string& name = "marks.mp4") {
  oxel::media::media item = oxel::media::media::make_named(name);
  item.create_property(oxel::media::media_property_directory);
  item.set_property_value(oxel::media::media_property_directory, static_cast<std::uint32_t>(folder_content));
  model.get_data().get_media_system().get_media_library().add_media(item);
  oxel::show::layer* row = part.add_layer(false);
  auto clip = row->create_container(row->id, oxel::timing::time(0), oxel::show::clip_kind_media);
  clip->state.mn2 = name;
  clip->duration = oxel::timing::time(0);
}

bool near(const std::vector<std::uint8_t>& screen, int x, int y, const colour& want, int tolerance = 30) {
  const std::size_t i = (static_cast<std::size_t>(y) * screen_width + x) * 3;
  if (i + 2 >= screen.size()) return false;
  for (int c = 0; c < 3; ++c)
    if (std::abs(screen[i + c] - want[static_cast<std::size_t>(c)]) > tolerance) return false;
  return true;
}

struct area {
  int x, y, width, height;
};

// The share of the area's pixels that show the colour (within `tolerance` in each channel).
double share_of(const std::vector<std::uint8_t>& screen, const area& a, const colour& c, int tolerance = 30) {
  int n = 0;
  for (int y = a.y; y < a.y + a.height; ++y)
    for (int x = a.x; x < a.x + a.width; ++x) n += near(screen, x, y, c, tolerance) ? 1 : 0;
  return static_cast<double>(n) / (a.width * a.height);
}

// How many of the area's pixels differ (by more than 12 in a channel: the grid is faint) between two screens.
int changed_pixels(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after, const area& a) {
  if (before.size() != after.size()) return 0;
  int n = 0;
  for (int y = a.y; y < a.y + a.height; ++y)
    for (int x = a.x; x < a.x + a.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * screen_width + x) * 3;
      bool differs = false;
      for (int c = 0; c < 3; ++c) differs = differs || std::abs(before[i + c] - after[i + c]) > 12;
      n += differs ? 1 : 0;
    }
  return n;
}

// The program with a bounded wait for what the screen shows.
class projected_stage : public oxel::test::program_fixture {
 protected:
  // Starts the program and waits for its main window, raised and holding the
  // keyboard focus; 0 when it never came or never took the focus.
  unsigned long start_program() {
    process_ = start({"-no_splash"});
    const unsigned long window =
        oxel::test::wait_for_window(*process_, x_, "Varelo Drevan", "Singleton - light_sensor_config");
    // The first frame may follow the window a while on a busy machine.
    if (window == 0 || !oxel::test::focus_and_wait(x_, *process_, window, 30000)) return 0;
    x_.raise(window);
    return window;
  }
  // Waits (bounded: 80 looks of at most 250 ms) until the screen passes `done`.
  std::vector<std::uint8_t> wait_for_screen(const std::function<bool(const std::vector<std::uint8_t>&)>& done) {
    std::vector<std::uint8_t> screen = x_.capture(0, 0, screen_width, screen_height);
    for (int look = 0; look < 80 && !done(screen); ++look) {
      process_->collect(250);
      screen = x_.capture(0, 0, screen_width, screen_height);
    }
    return screen;
  }
  void shoot(const std::string& name) {
    if (const char* folder = std::getenv("VARELO_TEST_SHOTS"))
      x_.write_ppm(std::string(folder) + "/" + name + ".ppm", x_.capture(0, 0, screen_width, screen_height),
                   screen_width, screen_height);
  }
  // Closes the main window and checks that the program ended well.
  void finish(unsigned long window) {
    x_.request_close(window);
    const auto result = process_->finish(60000);
    ASSERT_FALSE(result.timed_out) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  }

  oxel::test::x_window_client x_;
  std::unique_ptr<oxel::test::child_process> process_;
};

// The editor's background behind the 3D scene (its grey 0.2).
constexpr colour scene_background{51, 51, 51};


// The main view shows the interface over its canvas: at the start the
// root's clip full size; F11 steps to the 3D scene full size ("3D"), then to
// the clip on the left half and the scene on the right ("Split"). A drag
// with the left button on the canvas where the scene shows turns the 3D
// view (the grid and axes move), in both modes; the clip's half stays.
TEST_F(projected_stage, f11_shows_the_3d_scene_full_size_and_beside_the_show_and_a_drag_on_it_turns_the_view) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  fs::create_directories(project() + "/content");
  ASSERT_TRUE(write_marked_clip(project() + "/content/marks.mp4"));
  oxel::test::write_paused_project(project(), [](oxel::varelo_model& model, oxel::show::sequence& s) {
    model.get_local_station().ui.draw_canvas_view = true;
    add_marked_clip(model, *s.sub_sequences.front());
  });
  if (HasFatalFailure()) return;
  const unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  // Points of the canvas that no window of the interface covers, in the
  // left and the right half.
  // Areas of the canvas that no window of the interface covers, in the
  // left and the right half.
  const area left{500, 500, 400, 400}, right{1400, 500, 400, 400};
  const auto full = [&](const colour& l, const colour& r) {
    return [&, l, r](const std::vector<std::uint8_t>& s) {
      return share_of(s, left, l) > 0.8 && share_of(s, right, r) > 0.8;
    };
  };
  auto screen = wait_for_screen(full(body_colour, body_colour));
  shoot("canvas_full");
  EXPECT_TRUE(full(body_colour, body_colour)(screen)) << "the clip full size";

  // A left drag of 150 pixels across the scene's part: the scene's
  // drawing there changes, as the view turns.
  const auto drag_turns_the_view = [&](const area& on, const std::string& what) {
    const std::vector<std::uint8_t> before = x_.capture(0, 0, screen_width, screen_height);
    const int cx = on.x + on.width / 2, cy = on.y + on.height / 2;
    x_.send_pointer(window, cx, cy, 1, 0);
    for (int step = 1; step <= 5; ++step) x_.send_pointer(window, cx + 30 * step, cy + 10 * step, 1, 1);
    x_.send_pointer(window, cx + 150, cy + 50, 1, 2);
    const auto moved = [&](const std::vector<std::uint8_t>& s) { return changed_pixels(before, s, on) > 400; };
    const std::vector<std::uint8_t> after = wait_for_screen(moved);
    shoot(what);
    EXPECT_TRUE(moved(after)) << what << ": " << changed_pixels(before, after, on) << " pixels changed";
    return after;
  };

  // "3D": the scene over the whole canvas.
  x_.send_chord(window, {}, "F11");
  screen = wait_for_screen(full(scene_background, scene_background));
  shoot("canvas_3d");
  EXPECT_TRUE(full(scene_background, scene_background)(screen)) << "the scene full size";
  screen = drag_turns_the_view(right, "canvas_3d_turned");
  EXPECT_GT(share_of(screen, left, scene_background), 0.5) << "still the scene";

  // "Split": the clip on the left, the scene on the right.
  x_.send_chord(window, {}, "F11");
  screen = wait_for_screen(full(body_colour, scene_background));
  shoot("canvas_split");
  EXPECT_TRUE(full(body_colour, scene_background)(screen)) << "the clip beside the scene";
  screen = drag_turns_the_view(right, "canvas_split_turned");
  EXPECT_GT(share_of(screen, left, body_colour), 0.99) << "the clip's half stays";

  // "Full" again.
  x_.send_chord(window, {}, "F11");
  screen = wait_for_screen(full(body_colour, body_colour));
  EXPECT_TRUE(full(body_colour, body_colour)(screen)) << "the clip full size again";
  finish(window);
}


constexpr double pi = 3.14159265358979323846;

// A plane 2 units high and 16 / 9 as wide at the origin, and a projector 2
// units in front of it looking straight at it through a 16:9 lens of 2
// atan(1 / 2) high: its view spans the plane exactly, unless it is turned to
// the right by `turn` degrees. The station's output shows the projector;
// the plane's own timeline holds the marked clip (as an MP4 file, or as a
// clip of the own format in the pixel format `vci_format`).
void write_projected_plane_project(const std::string& project, double turn, int vci_format = 0) {
  fs::create_directories(project + "/content");
  const std::string clip = vci_format == 0 ? "marks.mp4" : "marks" + std::to_string(vci_format) + ".vci";
  if (vci_format == 0)
    ASSERT_TRUE(write_marked_clip(project + "/content/" + clip));
  else
    ASSERT_TRUE(write_marked_vci(project + "/content/" + clip, vci_format));
  oxel::test::write_paused_project(project, [turn, clip](oxel::varelo_model& model, oxel::show::sequence& s) {
    oxel::sg::scene_graph& scene = model.get_data().get_scene_graph();
    auto* plane = dynamic_cast<oxel::sg::object*>(scene.add_primitive("Plane", nullptr));
    ASSERT_NE(plane, nullptr);
    plane->set_scale({2.0 * 16.0 / 9.0, 2.0, 1.0}, true);
    auto* device = dynamic_cast<oxel::sg::projector*>(scene.add_primitive("Projector", nullptr));
    ASSERT_NE(device, nullptr);
    device->set_translation({0.0, 0.0, 2.0}, true);
    device->look_at({2.0 * std::tan(turn * pi / 180.0), 0.0, 0.0});
    oxel::sg::view_control& view = device->get_current_view_control();
    view.view_fovy = 2.0 * std::atan(0.5) * 180.0 / pi;
    view.view_aspect_ratio = 16.0 / 9.0;
    model.get_local_station().get_output(0)->linked_output = device->get_id();
    s.update_screens();
    oxel::show::sub_sequence* screen = s.find_sub_sequence_by_screen(plane->get_id());
    ASSERT_NE(screen, nullptr);
    add_marked_clip(model, *screen, clip);
  });
}

// The share of a grid of points over the screen (every 24 pixels, those
// near the mark's edges left out) that show the clip's texel there.
double share_like_the_clip(const std::vector<std::uint8_t>& screen) {
  int alike = 0, looked = 0;
  const int edge_x = mark_width * screen_width / clip_width, edge_y = mark_height * screen_height / clip_height;
  for (int y = 12; y < screen_height; y += 24)
    for (int x = 12; x < screen_width; x += 24) {
      if (std::abs(x - edge_x) < 12 || std::abs(y - edge_y) < 12) continue;
      ++looked;
      alike += near(screen, x, y, clip_texel(x * clip_width / screen_width, y * clip_height / screen_height)) ? 1 : 0;
    }
  return static_cast<double>(alike) / looked;
}

// Where the projector turned to the right by `turn` degrees shows what the
// untouched one shows at the output pixel (u, v) (from the top left): the
// homography K R^T K^-1 of the two poses, K the output's pixel intrinsics
// (focal 540 / tan(atan(1 / 2)) = 1080 pixels, centre in the middle).
std::array<double, 2> turned_pixel(double u, double v, double turn) {
  const double f = 1080.0, a = turn * pi / 180.0;
  const double rx = (u - screen_width / 2.0) / f, ry = (screen_height / 2.0 - v) / f, rz = -1.0;
  const double x2 = std::cos(a) * rx + std::sin(a) * rz, z2 = -std::sin(a) * rx + std::cos(a) * rz;
  return {screen_width / 2.0 + f * x2 / -z2, screen_height / 2.0 - f * ry / -z2};
}

// The first column from `from` on in row y where the channel falls below
// the level (half way between two colours: the middle of an edge the
// texture's filtering blurs); -1 when none.
int column_falling_below(const std::vector<std::uint8_t>& screen, int y, int channel, int level, int from) {
  const auto value = [&](int x) { return screen[(static_cast<std::size_t>(y) * screen_width + x) * 3 + channel]; };
  for (int x = std::max(from, 1); x < screen_width; ++x)
    if (value(x) < level && value(x - 1) >= level) return x;
  return -1;
}


// With the interface hidden (Tab), the station's output shows what its
// projector projects: the plane that fills the projector's view, carrying
// the clip of its own timeline, gives the clip's frame over the whole
// output, its mark in the top left corner; with the projector turned by a
// known angle, the mark's edge and the plane's edge land where the
// homography of the two poses puts them, black beyond the plane.
TEST_F(projected_stage, the_output_linked_to_a_projector_shows_the_clip_on_the_plane_it_lights) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  for (const double turn : {0.0, 8.0}) {
    SCOPED_TRACE(turn);
    write_projected_plane_project(project(), turn);
    if (HasFatalFailure()) return;
    const unsigned long window = start_program();
    ASSERT_NE(window, 0u) << process_->output();
    x_.send_chord(window, {}, "Tab");
    if (turn == 0.0) {
      const auto like_the_clip = [](const std::vector<std::uint8_t>& s) { return share_like_the_clip(s) > 0.97; };
      const std::vector<std::uint8_t> screen = wait_for_screen(like_the_clip);
      shoot("projector_output");
      EXPECT_TRUE(like_the_clip(screen)) << share_like_the_clip(screen) << " of the points show the clip";
    } else {
      // The mark's right edge on its middle row (red falls from 230 to 0),
      // and the plane's right edge on the output's middle row (blue falls
      // from the body's 140 to black).
      const double mark_row = mark_height * screen_height / clip_height / 2.0;
      const std::array<double, 2> mark_edge = turned_pixel(mark_width * screen_width / clip_width, mark_row, turn);
      const std::array<double, 2> plane_edge = turned_pixel(screen_width, screen_height / 2.0, turn);
      const auto mark_edge_at = [&](const std::vector<std::uint8_t>& s) {
        return column_falling_below(s, static_cast<int>(mark_edge[1]), 0, 115, 1);
      };
      const auto plane_edge_at = [&](const std::vector<std::uint8_t>& s) {
        return column_falling_below(s, screen_height / 2, 2, 70, screen_width / 2);
      };
      const auto placed = [&](const std::vector<std::uint8_t>& s) {
        return std::abs(mark_edge_at(s) - mark_edge[0]) <= 3 && std::abs(plane_edge_at(s) - plane_edge[0]) <= 3;
      };
      const std::vector<std::uint8_t> screen = wait_for_screen(placed);
      shoot("projector_output_turned");
      EXPECT_NEAR(mark_edge_at(screen), mark_edge[0], 3) << "the mark's right edge";
      EXPECT_NEAR(plane_edge_at(screen), plane_edge[0], 3) << "the plane's right edge";
      EXPECT_LT(plane_edge[0], screen_width - 100) << "the turn shows the plane's edge";
      EXPECT_TRUE(near(screen, screen_width - 20, screen_height / 2, {0, 0, 0})) << "black beyond the plane";
    }
    finish(window);
    if (HasFatalFailure()) return;
  }
}


// A plane carrying the marked clip, and an LED processor whose one quad
// maps the plane's whole picture onto its whole output turned half way
// round; the station's output shows the LED processor.
void write_led_processor_output_project(const std::string& project) {
  fs::create_directories(project + "/content");
  ASSERT_TRUE(write_marked_clip(project + "/content/marks.mp4"));
  oxel::test::write_paused_project(project, [](oxel::varelo_model& model, oxel::show::sequence& s) {
    oxel::sg::scene_graph& scene = model.get_data().get_scene_graph();
    auto* plane = dynamic_cast<oxel::sg::object*>(scene.add_primitive("Plane", nullptr));
    ASSERT_NE(plane, nullptr);
    auto* processor = dynamic_cast<oxel::sg::led_processor*>(scene.add_primitive("LED Processor", nullptr));
    ASSERT_NE(processor, nullptr);
    auto* key = dynamic_cast<oxel::sg::led_processor_animation_key*>(processor->get_current_key());
    ASSERT_NE(key, nullptr);
    key->add_primitive_id(plane->get_id());
    oxel::sg::led_processor_quad* quad = key->get_quad_count() > 0 ? key->get_quad(0) : key->add_quad(nullptr);
    ASSERT_NE(quad, nullptr);
    quad->prim = plane->get_id();
    quad->src_pos = {0.0, 0.0};
    quad->src_size = {1.0, 1.0};
    quad->dst_pos = {0.0, 0.0};
    quad->dst_size = {1.0, 1.0};
    quad->orientation = 2;
    model.get_local_station().get_output(0)->linked_output = processor->get_id();
    s.update_screens();
    oxel::show::sub_sequence* screen = s.find_sub_sequence_by_screen(plane->get_id());
    ASSERT_NE(screen, nullptr);
    add_marked_clip(model, *screen);
  });
}

// The same grid as share_like_the_clip, against the clip turned half way
// round (its mark in the bottom right corner).
double share_like_the_turned_clip(const std::vector<std::uint8_t>& screen) {
  int alike = 0, looked = 0;
  const int edge_x = screen_width - mark_width * screen_width / clip_width;
  const int edge_y = screen_height - mark_height * screen_height / clip_height;
  for (int y = 12; y < screen_height; y += 24)
    for (int x = 12; x < screen_width; x += 24) {
      if (std::abs(x - edge_x) < 12 || std::abs(y - edge_y) < 12) continue;
      ++looked;
      const int u = (screen_width - 1 - x) * clip_width / screen_width;
      const int v = (screen_height - 1 - y) * clip_height / screen_height;
      alike += near(screen, x, y, clip_texel(u, v)) ? 1 : 0;
    }
  return static_cast<double>(alike) / looked;
}

// With the interface hidden, an output linked to an LED processor shows its
// mapped quad: the plane's clip over the whole output, turned half way
// round by the quad's orientation.
TEST_F(projected_stage, the_output_linked_to_an_led_processor_shows_its_quad_turned_as_mapped) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  write_led_processor_output_project(project());
  if (HasFatalFailure()) return;
  const unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  x_.send_chord(window, {}, "Tab");
  const auto turned = [](const std::vector<std::uint8_t>& s) { return share_like_the_turned_clip(s) > 0.97; };
  const std::vector<std::uint8_t> screen = wait_for_screen(turned);
  shoot("led_processor_output");
  EXPECT_TRUE(turned(screen)) << share_like_the_turned_clip(screen) << " of the points show the turned clip";
  const int mark_w = mark_width * screen_width / clip_width, mark_h = mark_height * screen_height / clip_height;
  EXPECT_GT(share_of(screen, {screen_width - mark_w + 12, screen_height - mark_h + 12, mark_w - 24, mark_h - 24},
                     mark_colour),
            0.97)
      << "the mark in the bottom right corner";
  EXPECT_GT(share_of(screen, {12, 12, mark_w - 24, mark_h - 24}, body_colour), 0.97) << "none in the top left";
  finish(window);
}

// The road from a clip of the own format to the projector's output, for
// each of its pixel formats (each converted its own way on the GPU): the
// output shows the marked frame upright, its mark in the top left corner.
TEST_F(projected_stage, a_clip_of_every_own_pixel_format_reaches_the_projectors_output_upright) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  for (const int format : {1, 2, 3, 8, 16}) {
    SCOPED_TRACE(testing::Message() << "pixel format " << format);
    write_projected_plane_project(project(), 0.0, format);
    if (HasFatalFailure()) return;
    const unsigned long window = start_program();
    ASSERT_NE(window, 0u) << process_->output();
    x_.send_chord(window, {}, "Tab");
    const auto like_the_clip = [](const std::vector<std::uint8_t>& s) { return share_like_the_clip(s) > 0.97; };
    const std::vector<std::uint8_t> screen = wait_for_screen(like_the_clip);
    shoot("projector_output_format_" + std::to_string(format));
    EXPECT_TRUE(like_the_clip(screen)) << share_like_the_clip(screen) << " of the points show the clip";
    EXPECT_TRUE(near(screen, 40, 40, mark_colour)) << "the mark, top left";
    EXPECT_TRUE(near(screen, 40, screen_height - 40, body_colour)) << "bottom left";
    finish(window);
    if (HasFatalFailure()) return;
  }
}

// Two projectors 2 units apart, 2 units in front of a 5 x 2 plane, each
// looking straight at it through a 16:9 lens 40 degrees high (1.29 units
// to each side on the plane): they overlap on x -0.29 .. 0.29. The
// station's two outputs, 960 x 540 side by side at the top of the window,
// show them, the left one first. Blending "p-space v3.4 (GPU)" is on, with
// "Blending Debug" as asked; the 3D Scene window opens on the Calibration
// options' blending page. The plane's timeline holds the marked clip.
constexpr double blend_apart = 2.0;
constexpr double blend_lens_degrees = 40.0;
constexpr int blend_output_width = 960, blend_output_height = 540;

void write_blended_pair_project(const std::string& project, bool debug) {
  fs::create_directories(project + "/content");
  ASSERT_TRUE(write_marked_clip(project + "/content/marks.mp4"));
  oxel::test::write_paused_project(project, [debug](oxel::varelo_model& model, oxel::show::sequence& s) {
    oxel::sg::scene_graph& scene = model.get_data().get_scene_graph();
    scene.get_scene_presets().add_scene_preset("blend");
    auto* plane = dynamic_cast<oxel::sg::object*>(scene.add_primitive("Plane", nullptr));
    ASSERT_NE(plane, nullptr);
    plane->set_scale({5.0, 2.0, 1.0}, true);
    varelo_data& station = model.get_local_station();
    station.auto_window_creation = false;
    station.ui.custom_projector_resolution = true;
    station.ui.controller_resolution_x = screen_width;
    station.ui.controller_resolution_y = screen_height;
    station.add_output();
    for (int k = 0; k < 2; ++k) {
      const double x = (k == 0 ? -0.5 : 0.5) * blend_apart;
      auto* device = dynamic_cast<oxel::sg::projector*>(scene.add_primitive("Projector", nullptr));
      ASSERT_NE(device, nullptr);
      device->set_translation({x, 0.0, 2.0}, true);
      device->look_at({x, 0.0, 0.0});
      oxel::sg::view_control& view = device->get_current_view_control();
      view.view_fovy = blend_lens_degrees;
      view.view_aspect_ratio = 16.0 / 9.0;
      view.add_visibility_id(plane->get_id());
      varelo_output* output = station.get_output(k);
      ASSERT_NE(output, nullptr);
      output->c_width = blend_output_width;
      output->c_height = blend_output_height;
      output->o_x = k * blend_output_width;
      output->o_y = 0;
      output->linked_output = device->get_id();
    }
    oxel::blending::blending_tools& options = scene.get_scene_presets().get_blending().options;
    options.enable_blending = true;
    options.blending_type = 6;
    options.show_blending_debug = debug;
    scene.sg_ui_.task_mode = 1;
    scene.sg_ui_.vcom = 2;
    s.update_screens();
    oxel::show::sub_sequence* screen = s.find_sub_sequence_by_screen(plane->get_id());
    ASSERT_NE(screen, nullptr);
    add_marked_clip(model, *screen);
  });
}

// The screen pixel of output k (0 left, 1 right) that lights the plane
// point (x, y): column and row from the top left of the screen.
std::array<int, 2> blend_pixel_of(int k, double x, double y) {
  const double half_height = 2.0 * std::tan(blend_lens_degrees * pi / 360.0);
  const double half_width = half_height * 16.0 / 9.0;
  const double centre = (k == 0 ? -0.5 : 0.5) * blend_apart;
  return {k * blend_output_width + static_cast<int>((1.0 + (x - centre) / half_width) * blend_output_width / 2.0),
          static_cast<int>((1.0 - y / half_height) * blend_output_height / 2.0)};
}

int blue_at(const std::vector<std::uint8_t>& screen, const std::array<int, 2>& p) {
  return screen[(static_cast<std::size_t>(p[1]) * screen_width + p[0]) * 3 + 2];
}

// Plane points where both project, and where each does alone (below the mark).
constexpr double overlap_points[] = {-0.2, -0.1, 0.0, 0.1, 0.2};
constexpr double blend_row = -0.3;


// "Compute Mask" with "Blending Debug" on writes both projectors' masks
// (config/mask_N.ppm) and each output shows its mask as grey: in the
// overlap the two fade against each other and sum to one projector's level,
// the files holding the same values; where a projector lights the plane
// alone its mask is whole.
TEST_F(projected_stage, compute_mask_fades_both_projectors_outputs_so_that_the_overlap_gets_one_projectors_level) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  write_blended_pair_project(project(), true);
  if (HasFatalFailure()) return;
  const std::string tree_file = folder_.file("items.txt");
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  const unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  // A loaded project computes its masks once: those files go before the
  // button writes them again.
  const std::array<std::string, 2> masks{project() + "/config/mask_0.ppm", project() + "/config/mask_1.ppm"};
  for (int look = 0; look < 80 && !(fs::exists(masks[0]) && fs::exists(masks[1])); ++look) process_->collect(250);
  process_->collect(500);
  for (const std::string& mask : masks) fs::remove(mask);

  // The 3D Scene window (Alt+C) with "Compute Mask" on its blending page.
  constexpr int compute_mask_id = 120000000 + 500 + 47;
  x_.send_chord(window, {"Alt_L"}, "c");
  bool written = false;
  for (int attempt = 0; attempt < 6 && !written; ++attempt) {
    // A Logs window a warning brought up (Alt+L) would take the click.
    const auto logs_shown = [&] {
      return oxel::test::item_tree::read(tree_file).find(oxel::log_panel::widget_id) != nullptr;
    };
    if (logs_shown()) {
      x_.send_chord(window, {"Alt_L"}, "l");
      for (int look = 0; look < 40 && logs_shown(); ++look) process_->collect(250);
    }
    std::optional<oxel::test::rectangle> button;
    for (int look = 0; look < 80 && !button; ++look) {
      const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
      if (const oxel::test::shown_item* it = tree.find(compute_mask_id))
        button = it->area;
      else
        process_->collect(250);
    }
    ASSERT_TRUE(button.has_value()) << "Compute Mask shows";
    x_.send_pointer(window, button->centre_x(), button->centre_y(), 1, 0);
    x_.send_pointer(window, button->centre_x(), button->centre_y(), 1, 2);
    for (int look = 0; look < 20 && !written; ++look) {
      process_->collect(250);
      written = fs::exists(masks[0]) && fs::exists(masks[1]);
    }
  }
  ASSERT_TRUE(written) << "Compute Mask wrote both masks";
  process_->collect(500);  // the second file complete
  std::array<oxel::picture<3>, 2> files;
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(oxel::picture<3>::load_ppm(masks[static_cast<std::size_t>(k)], files[static_cast<std::size_t>(k)]));
  ASSERT_EQ(files[0].width(), 512);
  ASSERT_EQ(files[1].height(), 512);
  // The mask pixel of output k at the plane point (the file's first row the top).
  const auto file_level = [&](int k, double x, double y) {
    const std::array<int, 2> p = blend_pixel_of(k, x, y);
    return static_cast<int>(files[static_cast<std::size_t>(k)].get_value((p[0] - k * blend_output_width) * 512 / blend_output_width,
                                                                         p[1] * 512 / blend_output_height));
  };

  // The outputs, with the interface hidden (Tab).
  x_.send_chord(window, {}, "Tab");
  // The outputs show the masks just written once they match the files (the
  // masks of the project's load may still be on the screen for a few frames).
  const auto grey_masks_shown = [&](const std::vector<std::uint8_t>& s) {
    for (const double x : overlap_points) {
      const int a = blue_at(s, blend_pixel_of(0, x, blend_row)), b = blue_at(s, blend_pixel_of(1, x, blend_row));
      if (std::abs(a + b - 255) > 16) return false;
      if (std::abs(file_level(0, x, blend_row) - a) > 8 || std::abs(file_level(1, x, blend_row) - b) > 8) return false;
    }
    return true;
  };
  const std::vector<std::uint8_t> screen = wait_for_screen(grey_masks_shown);
  shoot("blended_masks");
  for (const double x : overlap_points) {
    SCOPED_TRACE(x);
    const int a = blue_at(screen, blend_pixel_of(0, x, blend_row)), b = blue_at(screen, blend_pixel_of(1, x, blend_row));
    EXPECT_NEAR(a + b, 255, 16) << a << " + " << b;
    EXPECT_GT(a, 20);
    EXPECT_GT(b, 20);
    EXPECT_NEAR(file_level(0, x, blend_row), a, 8) << "the left mask's file";
    EXPECT_NEAR(file_level(1, x, blend_row), b, 8) << "the right mask's file";
  }
  EXPECT_GT(blue_at(screen, blend_pixel_of(0, -0.2, blend_row)), blue_at(screen, blend_pixel_of(0, 0.2, blend_row)))
      << "the left one fades towards its right edge";
  EXPECT_NEAR(blue_at(screen, blend_pixel_of(0, -1.5, blend_row)), 255, 8) << "the left one alone";
  EXPECT_NEAR(blue_at(screen, blend_pixel_of(1, 1.5, blend_row)), 255, 8) << "the right one alone";
  EXPECT_NEAR(file_level(0, -1.5, blend_row), 255, 8);
  finish(window);
}

// Without the debug display the outputs show the clip on the plane through
// the masks the loaded project computed: in the overlap the two
// projectors' light (each output's level through the blend curve's gamma
// 2.2) adds up to the light of one projector alone.
TEST_F(projected_stage, two_blended_projectors_outputs_give_the_overlap_one_projectors_light) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  write_blended_pair_project(project(), false);
  if (HasFatalFailure()) return;
  const unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  x_.send_chord(window, {}, "Tab");
  const double alone = body_colour[2];
  const auto light = [&](int level) { return std::pow(level / alone, 2.2); };
  const auto blended = [&](const std::vector<std::uint8_t>& s) {
    for (const double x : overlap_points) {
      const int a = blue_at(s, blend_pixel_of(0, x, blend_row)), b = blue_at(s, blend_pixel_of(1, x, blend_row));
      if (std::abs(light(a) + light(b) - 1.0) > 0.1 || a > alone - 8 || b > alone - 8) return false;
    }
    return true;
  };
  const std::vector<std::uint8_t> screen = wait_for_screen(blended);
  shoot("blended_outputs");
  for (const double x : overlap_points) {
    SCOPED_TRACE(x);
    const int a = blue_at(screen, blend_pixel_of(0, x, blend_row)), b = blue_at(screen, blend_pixel_of(1, x, blend_row));
    EXPECT_NEAR(light(a) + light(b), 1.0, 0.1) << a << " + " << b;
    EXPECT_LT(a, alone - 8);
    EXPECT_LT(b, alone - 8);
  }
  EXPECT_NEAR(blue_at(screen, blend_pixel_of(0, -1.5, blend_row)), alone, 8) << "the left one alone";
  EXPECT_NEAR(blue_at(screen, blend_pixel_of(1, 1.5, blend_row)), alone, 8) << "the right one alone";
  finish(window);
}


// How the show plays a particle stage's graph.
enum class particle_player {
  fx_graph_clip,          // an FX Graph clip on the primitive's own timeline
  particle_system_clip,   // a Particle System clip of the graph on the root timeline
  other_graph_clip,       // a Particle System clip of another graph on the root timeline
  sequence_file_clip,     // the particle_system_clip sequence only in "config/sparks.seq", none in the show
};

// A stage whose particle system plays a particle graph, as `player` says:
// white opaque particles born at rest in a sphere of 0.3 at the graph's
// origin, pulled down by a "Gravity" force of 1 when `falling`, drawn by a
// "Point Renderer"; a Particle System primitive showing that
// graph stands at `at`, hidden when `shown` is false. The editor's view
// looks at the origin from 4 units in front, in the rendering mode given
// (3 textured, 1 projection); a projector 3 units in front looks at the
// origin too, and the station's output shows it. The show plays.
void write_particle_stage_project(const std::string& project, bool canvas, int rendering_mode, bool shown,
                                  const oxel::math::vector<3, double>& at,
                                  particle_player player = particle_player::fx_graph_clip, bool falling = false) {
  fs::create_directories(project + "/config");
  ASSERT_TRUE(platform::window::init_video());
  auto window = std::make_unique<oxel::gl::gl_window>("maker", 0, 0, 16, 16, platform::window::style_popup, false);
  window->init_context(false, false, true);
  oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
  oxel::graph::register_graph_module_types();
  oxel::physics::particle::register_particle_modules();
  {
    oxel::varelo_model model;
    oxel::show::show_interface show;
    model.attach_show(&show);
    varelo_data& station = model.get_local_station();
    station.add_output();
    station.auto_window_creation = true;
    station.ui.draw_canvas_view = canvas;
    auto& graphs = *oxel::singleton<oxel::graph::graph_manager>::get_instance();
    graphs.clear();
    oxel::graph::graph* g = graphs.create_graph();
    g->set_name("Sparks");
    namespace pp = oxel::physics::particle;
    const auto add = [&](int type, int y) {
      oxel::graph::graph_module* m = oxel::graph::graph_manager::create_graph_module(*g, type, "");
      m->set_position(160, y);
      return m;
    };
    auto* rules = dynamic_cast<pp::particle_emit_rules_module*>(add(pp::particle_module_type::emit_rules, 97));
    auto* emitter = dynamic_cast<pp::particle_emitter*>(add(pp::particle_module_type::emitter, 157));
    auto* sphere = dynamic_cast<pp::particle_sphere_locator*>(add(pp::particle_module_type::sphere_locator, 217));
    auto* points = dynamic_cast<pp::particle_point_renderer*>(add(pp::particle_module_type::point_renderer, 277));
    auto* gravity =
        falling ? dynamic_cast<pp::particle_gravity_force*>(add(pp::particle_module_type::gravity_force, 337)) : nullptr;
    ASSERT_TRUE(rules && emitter && sphere && points && (gravity != nullptr) == falling);
    rules->rules.color = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, cuda_kernels::interpolation_none, 1};
    rules->rules.alpha = {1, 1, 1, cuda_kernels::interpolation_none, 1};
    rules->rules.velocity[0] = rules->rules.velocity[1] = 0.0f;
    emitter->pool_size = 2000;
    emitter->rate = 2000;
    sphere->radius = 0.3f;
    points->point_size = 3;
    std::vector<oxel::graph::graph_module*> made{rules, emitter, sphere, points};
    if (gravity != nullptr) {
      gravity->gravity_force = {0.0f, -1.0f, 0.0f};
      made.push_back(gravity);
    }
    for (oxel::graph::graph_module* m : made) m->update_all_parameters();
    // The clusters: emitter, locator, (force,) renderer.
    oxel::graph::graph_module* before_renderer = sphere;
    if (gravity != nullptr) {
      ASSERT_NE(g->connect(sphere->get_module_id(), 1000001, gravity->get_module_id(), 1000000), nullptr);
      before_renderer = gravity;
    }
    for (const auto& [from, out_slot, to, in_slot] :
         {std::tuple{static_cast<oxel::graph::graph_module*>(rules), 0, static_cast<oxel::graph::graph_module*>(emitter), 0},
          std::tuple{static_cast<oxel::graph::graph_module*>(emitter), 1000001, static_cast<oxel::graph::graph_module*>(sphere), 1000000},
          std::tuple{before_renderer, 1000001, static_cast<oxel::graph::graph_module*>(points), 1000000}})
      ASSERT_NE(g->connect(from->get_module_id(), out_slot, to->get_module_id(), in_slot), nullptr);

    oxel::sg::scene_graph& scene = model.get_data().get_scene_graph();
    auto sparks = std::make_shared<oxel::sg::particle_system_primitive>("Sparks");
    sparks->graph_id = g->get_id();
    sparks->set_translation(at, true);
    sparks->set_opacity(shown ? 1.0 : 0.0, true);
    scene.add_primitive_tree(sparks, true);
    auto* device = dynamic_cast<oxel::sg::projector*>(scene.add_primitive("Projector", nullptr));
    ASSERT_NE(device, nullptr);
    device->set_translation({0.0, 0.0, 3.0}, true);
    device->look_at({0.0, 0.0, 0.0});
    device->get_current_view_control().view_fovy = 40.0;
    device->get_current_view_control().view_aspect_ratio = 16.0 / 9.0;
    device->set_silhouette_opacity(0.0);
    device->beam_opacity = 0.0;
    station.get_output(0)->linked_output = device->get_id();
    scene.deselect_all();
    scene.sg_ui_.view_control.set_position({0.0, 0.0, 4.0});
    scene.sg_ui_.view_control.aim_at({0.0, 0.0, 0.0});
    scene.sg_ui_.rendering_mode = rendering_mode;

    oxel::show::sequence& sequence = *show.get_sequence_interface().get_current_sequence();
    sequence.sg_ = &scene;
    sequence.update_screens();
    if (player == particle_player::fx_graph_clip) {
      // The graph plays on the primitive's own timeline.
      oxel::show::sub_sequence* own = sequence.find_sub_sequence_by_screen(sparks->get_id());
      ASSERT_NE(own, nullptr);
      oxel::show::layer* played = own->add_layer(false);
      auto clip = played->create_container(played->id, oxel::timing::time(0), oxel::show::clip_kind_fx_graph);
      clip->duration = oxel::timing::time(0);
      clip->state.fxts.fxtid = g->get_id();
    } else {
      // A Particle System clip of the root timeline plays the graph (or another one).
      oxel::show::sub_sequence* root = sequence.find_sub_sequence_by_screen(-1);
      ASSERT_NE(root, nullptr);
      ASSERT_FALSE(root->layers.empty()) << "the root timeline holds its master layer";
      oxel::show::layer* played = root->add_layer(false);
      auto clip = played->create_container(played->id, oxel::timing::time(0), oxel::show::clip_kind_particle_system);
      clip->duration = oxel::timing::time(0);
      clip->state.pss.psid = player == particle_player::other_graph_clip ? g->get_id() + 100 : g->get_id();
      if (player == particle_player::sequence_file_clip) {
        // The sequence with the clip goes to its own file; the show keeps none.
        ASSERT_TRUE(show.get_sequence_interface().export_sequence(project + "/config/sparks.seq"));
        root->remove_layer(static_cast<int>(root->layers.size()) - 1);
      }
    }
    ASSERT_TRUE(model.save(project + "/config/default_save"));
    model.attach_show(nullptr);
    graphs.clear();
  }
  oxel::show::set_player_factory(nullptr);
}

// Pixels of the area whose three channels are all above 200 (the white
// particles; the editor's grid and the dark stage stay below).
int white_pixels(const std::vector<std::uint8_t>& screen, const area& a) {
  int n = 0;
  for (int y = a.y; y < a.y + a.height; ++y)
    for (int x = a.x; x < a.x + a.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * screen_width + x) * 3;
      n += screen[i] > 200 && screen[i + 1] > 200 && screen[i + 2] > 200 ? 1 : 0;
    }
  return n;
}

// A Particle System primitive shows the particles its graph emits: on the
// output of the projector that looks at it, and in the 3D view (F11 shows
// the scene over the canvas), textured and in Projection Rendering; where it
// stands (half a unit left of the middle, so left of the middle of both
// pictures) and nowhere else; hidden, it shows nothing.
TEST_F(projected_stage, a_particle_system_primitive_draws_its_particles_on_the_projectors_output_and_in_the_3d_view) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  // The picture's left and right of the middle, and its top, away from the particles.
  const area left_of_middle{560, 340, 400, 400}, right_of_middle{1000, 340, 400, 400}, top{0, 0, 1920, 200};
  struct stage_case {
    const char* name;
    bool three_d_view;  // else the projector's output
    int rendering_mode;
    bool shown;
  };
  for (const stage_case& c : {stage_case{"output", false, 3, true}, stage_case{"output, hidden", false, 3, false},
                              stage_case{"3D view", true, 3, true},
                              stage_case{"3D view, projection rendering", true, 1, true},
                              stage_case{"3D view, hidden", true, 1, false}}) {
    SCOPED_TRACE(c.name);
    write_particle_stage_project(project(), c.three_d_view, c.rendering_mode, c.shown, {-0.5, 0.0, 0.0});
    if (HasFatalFailure()) return;
    const unsigned long window = start_program();
    ASSERT_NE(window, 0u) << process_->output();
    x_.send_chord(window, {}, "Tab");
    if (c.three_d_view) x_.send_chord(window, {}, "F11");
    const auto particles_left = [&](const std::vector<std::uint8_t>& s) {
      return white_pixels(s, left_of_middle) > 50 && white_pixels(s, right_of_middle) == 0 &&
             white_pixels(s, top) == 0;
    };
    std::vector<std::uint8_t> screen;
    if (c.shown) {
      screen = wait_for_screen(particles_left);
    } else {
      // Hidden: what the picture shows once it is drawn (the 3D view's grey, the output's black).
      const colour ground = c.three_d_view ? scene_background : colour{0, 0, 0};
      screen = wait_for_screen([&](const std::vector<std::uint8_t>& s) { return share_of(s, top, ground) > 0.9; });
      process_->collect(1000);
      screen = x_.capture(0, 0, screen_width, screen_height);
    }
    shoot(std::string("particles_") + c.name);
    if (c.shown)
      EXPECT_TRUE(particles_left(screen)) << white_pixels(screen, left_of_middle) << " left, "
                                          << white_pixels(screen, right_of_middle) << " right, "
                                          << white_pixels(screen, top) << " at the top";
    else
      EXPECT_EQ(white_pixels(screen, left_of_middle) + white_pixels(screen, right_of_middle), 0);
    finish(window);
    if (HasFatalFailure()) return;
  }
}

// A Particle System clip on the root timeline moves its graph's particles
// while the show plays: they appear where the primitive stands, on the
// projector's output and in the 3D view, and the gravity force then takes
// them below the sphere they are born in. A clip of another graph moves
// none, and the primitive draws none.
TEST_F(projected_stage, a_particle_system_clip_makes_its_graph_emit_and_move_particles_on_the_output_and_in_the_3d_view) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  // Where the particles are born (the sphere of 0.3 half a unit left of the
  // middle) and, under it, where only falling ones reach; the right of the
  // middle and the top, where none come.
  const area birth{560, 340, 400, 400}, below{560, 780, 400, 300}, right_of_middle{1000, 340, 400, 400},
      top{0, 0, 1920, 200};
  struct clip_case {
    const char* name;
    bool three_d_view;
    particle_player player;
  };
  for (const clip_case& c : {clip_case{"output", false, particle_player::particle_system_clip},
                             clip_case{"3D view", true, particle_player::particle_system_clip},
                             clip_case{"output, a clip of another graph", false, particle_player::other_graph_clip}}) {
    SCOPED_TRACE(c.name);
    write_particle_stage_project(project(), c.three_d_view, 3, true, {-0.5, 0.0, 0.0}, c.player, true);
    if (HasFatalFailure()) return;
    const unsigned long window = start_program();
    ASSERT_NE(window, 0u) << process_->output();
    x_.send_chord(window, {}, "Tab");
    if (c.three_d_view) x_.send_chord(window, {}, "F11");
    const auto nowhere_else = [&](const std::vector<std::uint8_t>& s) {
      return white_pixels(s, right_of_middle) == 0 && white_pixels(s, top) == 0;
    };
    if (c.player == particle_player::particle_system_clip) {
      const auto born = [&](const std::vector<std::uint8_t>& s) { return white_pixels(s, birth) > 50 && nowhere_else(s); };
      std::vector<std::uint8_t> screen = wait_for_screen(born);
      shoot(std::string("particle_clip_born_") + c.name);
      EXPECT_TRUE(born(screen)) << white_pixels(screen, birth) << " where they are born, "
                                << white_pixels(screen, right_of_middle) << " right, " << white_pixels(screen, top)
                                << " at the top";
      const auto fallen = [&](const std::vector<std::uint8_t>& s) { return white_pixels(s, below) > 50 && nowhere_else(s); };
      screen = wait_for_screen(fallen);
      shoot(std::string("particle_clip_fallen_") + c.name);
      EXPECT_TRUE(fallen(screen)) << white_pixels(screen, below) << " below the sphere, "
                                  << white_pixels(screen, right_of_middle) << " right, " << white_pixels(screen, top)
                                  << " at the top";
    } else {
      // What the output shows once it is drawn: black, and no particle.
      std::vector<std::uint8_t> screen = wait_for_screen(
          [&](const std::vector<std::uint8_t>& s) { return share_of(s, top, colour{0, 0, 0}) > 0.9; });
      process_->collect(1500);
      screen = x_.capture(0, 0, screen_width, screen_height);
      shoot(std::string("particle_clip_") + c.name);
      EXPECT_GT(share_of(screen, top, colour{0, 0, 0}), 0.9) << "the output is drawn";
      EXPECT_EQ(white_pixels(screen, birth) + white_pixels(screen, below), 0);
    }
    finish(window);
    if (HasFatalFailure()) return;
  }
}

// A user brings a Particle System clip into the running show by the road the
// menus give: File > Import Sequence reads a sequence file that holds one, the
// imported sequence becomes the current one, and its clip makes the graph
// emit. Before the import the projector's output shows no particle; after
// it, they are born where the primitive stands and nowhere else.
TEST_F(projected_stage, a_particle_system_clip_imported_with_its_sequence_makes_particles_on_the_output) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  const area birth{560, 340, 400, 400}, right_of_middle{1000, 340, 400, 400}, top{0, 0, 1920, 200};
  write_particle_stage_project(project(), false, 3, true, {-0.5, 0.0, 0.0}, particle_player::sequence_file_clip);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(fs::exists(project() + "/config/sparks.seq"));
  const unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  const auto wait_long = [&](const std::function<bool()>& done) { return oxel::test::wait_until(*process_, 10000, done); };
  const auto click = [&](int at_x, int at_y) {
    x_.send_pointer(window, at_x, at_y, 1, 0);
    x_.send_pointer(window, at_x, at_y, 1, 2);
    oxel::test::wait_for_input_taken(*process_);
  };
  // The output without the clip, once the interface faded out over it (the
  // main menu's row as black as the rest): no particle.
  const area main_menu{0, 0, 640, 14};
  const auto faded_out = [&](const std::vector<std::uint8_t>& s) {
    return share_of(s, top, colour{0, 0, 0}) > 0.9 && share_of(s, main_menu, colour{0, 0, 0}, 8) == 1.0;
  };
  x_.send_chord(window, {}, "Tab");
  std::vector<std::uint8_t> screen = wait_for_screen(faded_out);
  shoot("particle_import_before");
  ASSERT_TRUE(faded_out(screen)) << "the output is drawn and the interface faded out";
  EXPECT_EQ(white_pixels(screen, birth), 0) << "no particle before the import";
  x_.send_chord(window, {}, "Tab");
  // Alt+T shows the Timeline Editor, whose menu bar lies across the black
  // the stage leaves below the main menu.
  const area timeline_menus{0, 470, 400, 20};
  const auto timeline_shown = [&](const std::vector<std::uint8_t>& s) {
    return share_of(s, timeline_menus, colour{0, 0, 0}) < 0.5;
  };
  // A key a starved program missed is pressed again, once 20 s passed.
  for (int attempt = 0; attempt < 2 && !timeline_shown(screen); ++attempt) {
    x_.send_chord(window, {"Alt_L"}, "t");
    screen = wait_for_screen(timeline_shown);
  }
  ASSERT_TRUE(timeline_shown(screen)) << "Alt+T shows the Timeline Editor";
  shoot("particle_import_timeline");
  // File > Import Sequence, the file's name typed into the toolkit's dialog.
  // A starved program draws the dialog late: the name is typed once the field
  // is there, the button clicked once the name shows, and a dialog an attempt
  // left open is cancelled before the next attempt.
  const auto dialog_open = [&] { return oxel::test::file_dialog_name_pixels(x_, true) > 600; };
  bool imported = false;
  for (int attempt = 0; attempt < 3 && !imported; ++attempt) {
    click(58, 481);   // "File"
    click(55, 517);   // "Import Sequence"
    if (!wait_long(dialog_open)) continue;
    for (const char c : std::string("sparks.seq"))
      x_.send_chord(window, {}, c == '.' ? std::string("period") : std::string(1, c));
    wait_long([&] { return oxel::test::file_dialog_name_pixels(x_, false) > 60; });
    click(1125, 719);  // "Import"
    imported = wait_long([&] { return !dialog_open(); });
    if (!imported) click(1246, 719);  // "Cancel"
  }
  shoot("particle_import_dialog_closed");
  ASSERT_TRUE(imported) << "the Import dialog took the file's name and closed";
  x_.send_chord(window, {}, "Tab");
  const auto born = [&](const std::vector<std::uint8_t>& s) {
    return white_pixels(s, birth) > 50 && white_pixels(s, right_of_middle) == 0 && white_pixels(s, top) == 0;
  };
  screen = wait_for_screen(born);
  shoot("particle_import_after");
  EXPECT_TRUE(born(screen)) << white_pixels(screen, birth) << " where they are born, "
                            << white_pixels(screen, right_of_middle) << " right, " << white_pixels(screen, top)
                            << " at the top";
  finish(window);
}

}  // namespace projected_stage_support
