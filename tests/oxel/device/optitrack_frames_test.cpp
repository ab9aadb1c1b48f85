// One tracking camera's frame path on a scripted scene: the capture thread,
// the normalised markers and their lens correction, the beacon lights, the
// point history, frame buffering, the status ring and the stop of a capture
// thread that hangs.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "oxel/device/optitrack.h"
#include "oxel/device/optitrack_camera.h"
#include "oxel/log_level.h"
#include "oxel/singleton.h"
#include "oxel/threading/main_thread_dispatcher.h"
#include "oxel/timing/clock.h"
#include "oxel/vision/lt_id_manager.h"
#include "tests/support/cout_capture.h"
#include "tests/support/eventually.h"
#include "tests/support/log_capture.h"

namespace oxel::device {
namespace {

namespace lib = platform::camera_library;

// A 160 x 120 camera at the origin looking along +z (focal length 160
// pixels, centre 80, 60), two fixed markers 2 m away and, in `beacons`, two
// blinking beacons.
const std::string camera_line = "camera serial=7 width=160 height=120 f=160";
const std::string fixed_markers = "marker x=0 y=0 z=2\nmarker x=0.25 y=-0.1 z=2\n";

class optitrack_frames_test : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    // The analyzer's budget and the health samples read this clock: it moves
    // one frame (10 ms) per step only.
    timing::set_time_source([this] { return now_us_.load(); });
  }
  void TearDown() override {
    reset();
    timing::set_time_source({});
  }
  static void reset() {
    singleton<optitrack>::destroy_instance();
    lib::manager::destroy_instance();
    lib::clear_script();
  }
  static void start_library(const std::string& text) {
    std::string error;
    ASSERT_TRUE(lib::load_script(text, &error)) << error;
    singleton<optitrack>::get_instance()->set_library_enabled(true);
  }
  static lib::camera* library_camera() { return lib::manager::get_camera(lib::manager::camera_list().at(0).uid); }

  // Advances the library one frame at a time and waits (bounded) for the
  // capture thread to publish each.
  void step(optitrack_camera& camera, int frames) {
    for (int i = 0; i < frames; ++i) {
      const int last = camera.get_last_frame_id();
      const int next = last < 0 ? 1 : last + 1;  // the library's ids start at 1
      now_us_ += 10'000.0;
      lib::manager::advance();
      ASSERT_TRUE(test::eventually([&] { return camera.get_last_frame_id() == next; })) << "frame " << next;
    }
  }
  static std::size_t history_size(optitrack_camera& camera) {
    std::list<std::vector<optitrack_point>> history;
    camera.take_point_history(&history, false);
    return history.size();
  }

  std::atomic<double> now_us_{5e6};
};

// Pixel (x, y downwards) of a 160 x 120 picture as a normalised point.
optitrack_point normalised(double x, double y) { return {x / 160.0, 1.0 - y / 120.0, 0.0}; }

TEST_F(optitrack_frames_test, markers_are_the_projected_points_normalised) {
  struct pose_case {
    std::string pose;
    std::vector<optitrack_point> expected;
  };
  // The second marker is (0.25, -0.1) at 2 m: 160 * 0.125 = 20 pixels right,
  // 160 * 0.05 = 8 pixels up; turned half round about z, left and down.
  const pose_case cases[] = {{"", {normalised(80, 60), normalised(100, 52)}},
                             {" rz=180", {normalised(80, 60), normalised(60, 68)}}};
  for (const pose_case& c : cases) {
    SCOPED_TRACE(c.pose);
    reset();
    start_library(camera_line + c.pose + "\n" + fixed_markers);
    test::log_capture log;
    optitrack_camera camera("7");
    ASSERT_TRUE(camera.is_started());
    EXPECT_EQ(log.count(INFO, "Optitrack Camera : 7 - started"), 1);
    step(camera, 1);
    const std::vector<optitrack_point> points = camera.get_newest_points();
    ASSERT_EQ(points.size(), c.expected.size());
    for (std::size_t i = 0; i < points.size(); ++i)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(points[i][k], c.expected[i][k], 1e-6) << i << "," << k;
    optitrack_picture picture;
    camera.get_picture(&picture);
    ASSERT_EQ(picture.width, 160);
    ASSERT_EQ(picture.height, 120);
    ASSERT_EQ(picture.bytes.size(), 160u * 120u * 4u);
    const auto at = [&](int x, int y) { return picture.bytes[(static_cast<std::size_t>(y) * 160 + x) * 4]; };
    EXPECT_EQ(at(80, 60), 255) << "a disc at the marker";
    EXPECT_EQ(at(10, 10), 0) << "black elsewhere";
  }
}

TEST_F(optitrack_frames_test, lens_correction_brings_the_markers_back_to_their_pinhole_place) {
  // A strong barrel lens moves the off-centre marker by several pixels; the
  // camera's own lens model (mode 1) takes it back.
  start_library(camera_line + " k1=-0.3 k2=0.05\n" + fixed_markers);
  optitrack_camera camera("7");
  optitrack_settings settings = camera.get_settings();
  settings.lens_correction = 0;
  camera.apply_settings(settings, false);
  step(camera, 1);
  const optitrack_point raw = camera.get_newest_points().at(1);
  EXPECT_GT(std::abs(raw[0] - normalised(100, 52)[0]) * 160.0, 0.05) << "the lens moves the marker";

  settings.lens_correction = 1;
  camera.apply_settings(settings, false);
  step(camera, 1);
  const optitrack_point corrected = camera.get_newest_points().at(1);
  EXPECT_NEAR(corrected[0] * 160.0, 100.0, 0.01);
  EXPECT_NEAR((1.0 - corrected[1]) * 120.0, 52.0, 0.01);
}

TEST_F(optitrack_frames_test, the_polynomial_lens_mode_works_in_the_unit_square_for_pixels_too) {
  start_library(camera_line + "\n");
  optitrack_camera camera("7");
  optitrack_settings settings = camera.get_settings();
  settings.lens_correction = 2;
  settings.lens_K1 = settings.lens_K2 = settings.lens_K3 = 0.0;
  camera.apply_settings(settings, false);
  double x = 0.2, y = 0.7;
  camera.undistort_point(&x, &y, true);
  EXPECT_DOUBLE_EQ(x, 0.2) << "all coefficients 0: unchanged";
  EXPECT_DOUBLE_EQ(y, 0.7);

  settings.lens_K1 = 0.4;
  settings.lens_K2 = -0.2;
  settings.lens_K3 = 0.1;
  camera.apply_settings(settings, false);
  x = 0.5;
  y = 0.5;
  camera.undistort_point(&x, &y, true);
  EXPECT_DOUBLE_EQ(x, 0.5) << "the centre stays for any coefficients";
  EXPECT_DOUBLE_EQ(y, 0.5);

  // (0.75, 0.5): r2 = 1/16, factor = 1 + 0.4/16 - 0.2/256 + 0.1/65536.
  const double factor = 1.0 + 0.4 / 16 - 0.2 / 256 + 0.1 / 65536;
  x = 0.75;
  y = 0.5;
  camera.undistort_point(&x, &y, true);
  EXPECT_NEAR(x, 0.5 + 0.25 * factor, 1e-7);
  // The markers come in pixels: the same point, scaled by the window.
  double px = 0.75 * 160.0, py = 0.5 * 120.0;
  camera.undistort_point(&px, &py, false);
  EXPECT_NEAR(px, (0.5 + 0.25 * factor) * 160.0, 1e-5);
  EXPECT_NEAR(py, 60.0, 1e-9);
}

TEST_F(optitrack_frames_test, two_blinking_beacons_are_identified_at_their_places) {
  vision::lt_id_manager ids;
  ids.set_code_length(14);
  const int code_a = ids.id_to_code(17);
  const int code_b = ids.id_to_code(42);
  ASSERT_GT(code_a, 0);
  ASSERT_GT(code_b, 0);
  start_library(camera_line + "\nmarker x=-0.3 y=0.2 z=2 code=" + std::to_string(code_a) +
                "\nmarker x=0.3 y=0.2 z=2 code=" + std::to_string(code_b) + "\n");
  optitrack_camera camera("7");
  optitrack_settings settings = camera.get_settings();
  settings.analyze = true;
  camera.apply_settings(settings, false);
  std::vector<vision::light_tracker> lights;
  const auto has = [&](int id) {
    for (const vision::light_tracker& light : lights)
      if (light.id == id) return true;
    return false;
  };
  for (int frame = 0; frame < 300 && !(has(17) && has(42)); ++frame) {
    step(camera, 1);
    lights = camera.get_lights();
  }
  ASSERT_TRUE(has(17) && has(42)) << "both beacons identified";
  for (const vision::light_tracker& light : lights) {
    // Beacon 17 at (-0.15, 0.1) of the focal length: pixel (56, 76); 42 at (104, 76).
    const optitrack_point expected = light.id == 17 ? normalised(56, 76) : normalised(104, 76);
    EXPECT_NEAR(light.pos[0], expected[0], 1e-6) << light.id;
    EXPECT_NEAR(light.pos[1], expected[1], 1e-6) << light.id;
  }

  // An unchanged frame id: nothing happens on an object frame; a grayscale
  // one is taken again without analysis and empties the lights.
  std::list<std::vector<optitrack_point>> history;
  camera.take_point_history(&history, true);
  const int id = camera.get_last_frame_id();
  camera.process_frame();
  EXPECT_EQ(history_size(camera), 0u);
  EXPECT_EQ(camera.get_last_frame_id(), id);
  EXPECT_FALSE(camera.get_lights().empty());

  settings.mode = 1;
  camera.apply_settings(settings, false);
  step(camera, 1);  // a grayscale frame
  camera.take_point_history(&history, true);
  library_camera()->announce_again();
  ASSERT_TRUE(test::eventually([&] { return history_size(camera) == 1u; }));
  EXPECT_TRUE(camera.get_lights().empty());
  EXPECT_EQ(camera.get_last_frame_id(), id + 1);
}

TEST_F(optitrack_frames_test, the_history_keeps_the_newest_120_frames) {
  // A marker lit on even frames only: the entries tell the frames apart.
  start_library(camera_line + "\nmarker x=0 y=0 z=2 code=2 bits=2\n");
  optitrack_camera camera("7");
  std::vector<optitrack_point> oldest;
  EXPECT_FALSE(camera.get_oldest_points(&oldest)) << "empty before the first frame";
  step(camera, 120);
  ASSERT_TRUE(camera.get_oldest_points(&oldest));
  EXPECT_TRUE(oldest.empty()) << "frame 1 is dark";
  EXPECT_EQ(history_size(camera), 120u);
  step(camera, 1);
  EXPECT_EQ(history_size(camera), 120u);
  ASSERT_TRUE(camera.get_oldest_points(&oldest));
  EXPECT_EQ(oldest.size(), 1u) << "frame 1 dropped, frame 2 oldest";

  std::list<std::vector<optitrack_point>> history;
  camera.take_point_history(&history, true);
  EXPECT_EQ(history.size(), 120u);
  EXPECT_EQ(history_size(camera), 0u) << "taken with clear";
}

TEST_F(optitrack_frames_test, a_full_buffering_ring_drops_frames_until_it_is_taken) {
  start_library(camera_line + "\nmarker x=0 y=0 z=2 code=2 bits=2\n");
  optitrack_camera camera("7");
  test::log_capture log;
  camera.set_frame_buffering(4);
  EXPECT_EQ(log.count(INFO, "Optitrack frame buffering : 4 res : 160x120"), 1);
  camera.set_frame_buffering(4);
  EXPECT_EQ(log.count(INFO, "Optitrack frame buffering"), 1) << "the same size does nothing";
  ASSERT_TRUE(camera.has_buffered_pictures());

  step(camera, 5);  // frames 1 (dark) to 5 (dark); the fifth finds the ring full
  std::vector<optitrack_picture> taken;
  ASSERT_EQ(camera.take_buffered_pictures(&taken), 4u);
  ASSERT_EQ(taken.size(), 4u);
  const auto centre = [](const optitrack_picture& p) { return p.bytes.at(60u * 160u + 80u); };
  EXPECT_EQ(taken[0].width, 160);
  EXPECT_EQ(taken[0].bytes.size(), 160u * 120u) << "one byte per pixel";
  EXPECT_EQ(centre(taken[0]), 0);
  EXPECT_EQ(centre(taken[1]), 255);
  EXPECT_EQ(centre(taken[3]), 255) << "frame 4, not the dropped frame 5";

  step(camera, 1);  // frame 6, lit, into slot 0
  std::vector<optitrack_picture> again(taken);
  ASSERT_EQ(camera.take_buffered_pictures(&again), 1u);
  EXPECT_EQ(centre(again[0]), 255);
  EXPECT_EQ(centre(again[1]), 255) << "only the filled slots are overwritten";
  EXPECT_EQ(camera.take_buffered_pictures(&again), 0u);

  camera.set_frame_buffering(0);
  EXPECT_EQ(log.count(INFO, "Optitrack disable buffering"), 1);
  EXPECT_FALSE(camera.has_buffered_pictures());
}

TEST_F(optitrack_frames_test, mjpeg_buffering_slots_shrink_by_revision) {
  struct size_case {
    int revision;
    std::string size;
  };
  const size_case cases[] = {{26, "160x120"}, {29, "160x120"}, {12, "640x480"}, {14, "640x480"},
                             {21, "640x480"}, {7, "320x240"}};
  for (const size_case& c : cases) {
    SCOPED_TRACE(c.revision);
    reset();
    start_library("camera serial=9 width=640 height=480 revision=" + std::to_string(c.revision) + "\n");
    optitrack_camera camera("9");
    optitrack_settings settings = camera.get_settings();
    settings.mode = 6;
    camera.apply_settings(settings, false);
    test::log_capture log;
    camera.set_frame_buffering(2);
    EXPECT_EQ(log.count(INFO, "Optitrack frame buffering : 2 res : " + c.size), 1);
  }
}

TEST_F(optitrack_frames_test, status_ring_levels_rotate_one_light_per_step) {
  // Eight lights: levels truncate(k * 100 / 7) for k = (i + phase) mod 8.
  const std::vector<std::uint8_t> levels = {0, 14, 28, 42, 57, 71, 85, 100};
  struct ring_case {
    unsigned phase;
    int mode;
    int component;  // -1: all dark
  };
  const ring_case cases[] = {{0, 1, 0}, {3, 1, 0}, {5, 2, 1}, {2, 0, -1}};
  for (const ring_case& c : cases) {
    const std::vector<std::uint8_t> colours = optitrack_camera::status_ring_colours(8, c.phase, c.mode);
    ASSERT_EQ(colours.size(), 24u);
    for (int i = 0; i < 8; ++i)
      for (int k = 0; k < 3; ++k) {
        const int expected = k == c.component ? levels[(i + c.phase) % 8] : 0;
        EXPECT_EQ(colours[i * 3 + k], expected) << "phase " << c.phase << " mode " << c.mode << " light " << i;
      }
  }

  start_library(camera_line + "\n");
  optitrack_camera camera("7");
  optitrack_settings settings = camera.get_settings();
  settings.ring_light_mode = 1;
  settings.status_led = true;
  settings.numeric_display = true;
  camera.apply_settings(settings, false);
  library_camera()->clear_calls();
  camera.update_status_lights();
  camera.update_status_lights();
  // The status timer may step between the test's calls: consecutive ring
  // calls differ by one step whoever made them.
  std::vector<std::vector<double>> rings;
  bool led = false, numeric = false;
  for (const lib::camera_call& call : library_camera()->calls()) {
    if (call.name == "status_ring") rings.push_back(call.values);
    if (call.name == "led") led = call.values == std::vector<double>{256, 1};
    if (call.name == "numeric") numeric = call.values == std::vector<double>{1, 0};
  }
  ASSERT_GE(rings.size(), 2u);
  for (std::size_t r = 1; r < rings.size(); ++r)
    for (int i = 0; i < 8; ++i) EXPECT_EQ(rings[r][i * 3], rings[r - 1][((i + 1) % 8) * 3]) << "step " << r;
  EXPECT_TRUE(led) << "status LED 256 on";
  EXPECT_TRUE(numeric) << "the light count on the display";
}

// The peak signal-to-noise ratio of two BGRA pictures' colour channels.
double psnr(const optitrack_picture& a, const optitrack_picture& b) {
  double sum = 0.0;
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.bytes.size() && i < b.bytes.size(); ++i) {
    if (i % 4 == 3) continue;
    const double d = double(a.bytes[i]) - double(b.bytes[i]);
    sum += d * d;
    ++count;
  }
  const double mse = count > 0 ? sum / count : 0.0;
  return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

TEST_F(optitrack_frames_test, a_colour_cameras_stream_comes_back_through_its_decoder) {
  start_library("camera serial=5 color=1 width=64 height=48 f=64\nmarker x=0 y=0 z=2 radius=5\n"
                "marker x=0.5 y=0.2 z=2 radius=4\n");
  optitrack_camera camera("5");
  step(camera, 1);  // an object frame: the discs as they are
  optitrack_picture discs;
  camera.get_picture(&discs);
  ASSERT_EQ(discs.bytes.size(), 64u * 48u * 4u);
  EXPECT_TRUE(library_camera()->get_latest_frame()->packet().empty());

  optitrack_settings settings = camera.get_settings();
  settings.mode = 9;  // "Color"
  camera.apply_settings(settings, false);
  ASSERT_NE(camera.get_decoder_module(), nullptr);
  step(camera, 1);
  EXPECT_FALSE(library_camera()->get_latest_frame()->packet().empty()) << "the frame came encoded";
  optitrack_picture decoded;
  camera.get_picture(&decoded);
  ASSERT_EQ(decoded.width, 64);
  ASSERT_EQ(decoded.bytes.size(), discs.bytes.size());
  EXPECT_GE(psnr(discs, decoded), 35.0);
  EXPECT_TRUE(camera.get_decoder_module()->is_ready());
}

TEST_F(optitrack_frames_test, a_scripted_button_press_reaches_the_system_with_the_cameras_name) {
  start_library(camera_line + " button=2\n");
  optitrack_camera camera("7");
  step(camera, 1);
  EXPECT_EQ(singleton<optitrack>::get_instance()->get_button_time(), 0);
  step(camera, 1);  // frame 2: pressed, at the program clock's 5.02 s
  EXPECT_EQ(singleton<optitrack>::get_instance()->get_button_camera(), "7");
  EXPECT_EQ(singleton<optitrack>::get_instance()->get_button_time(), 5020);
}

TEST_F(optitrack_frames_test, grayscale_frames_show_the_picture_source_through_its_homography) {
  start_library(camera_line + "\nmarker x=0 y=0 z=2\n");
  optitrack_camera camera("7");
  // A 2 x 1 picture, left half red and right half blue, stretched over the
  // camera's picture: camera pixel (x, y) -> (x / 80, y / 120).
  auto source = std::make_shared<lib::picture_source>();
  source->width = 2;
  source->height = 1;
  source->bgra = {0, 0, 255, 255, 255, 0, 0, 255};
  const double homography[9] = {1.0 / 80.0, 0, 0, 0, 1.0 / 120.0, 0, 0, 0, 1};
  std::copy(homography, homography + 9, source->homography);
  library_camera()->set_picture_source(source);
  optitrack_settings settings = camera.get_settings();
  step(camera, 1);
  optitrack_picture picture;
  camera.get_picture(&picture);
  const auto pixel = [&](int x, int y) {
    const std::uint8_t* p = &picture.bytes.at((static_cast<std::size_t>(y) * 160 + x) * 4);
    return std::vector<int>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(pixel(20, 20), (std::vector<int>{0, 0, 0})) << "an object frame shows no picture";

  settings.mode = 1;  // grayscale
  camera.apply_settings(settings, false);
  step(camera, 1);
  camera.get_picture(&picture);
  // A monochrome camera sees luminance: red 77/256 of full, blue 29/256.
  EXPECT_EQ(pixel(20, 20), (std::vector<int>{76, 76, 76})) << "left: red";
  EXPECT_EQ(pixel(140, 100), (std::vector<int>{28, 28, 28})) << "right: blue";
  EXPECT_EQ(pixel(80, 60), (std::vector<int>{255, 255, 255})) << "the marker's disc on top";
}

// The 32-bit picture is drawn only when it is asked for, from the newest
// frame: it is that frame's picture (the noise of a sensor tells one frame
// from another), stamped with its number, whatever the camera showed before.
TEST_F(optitrack_frames_test, the_picture_asked_for_is_the_newest_frame_drawn_whole) {
  start_library(camera_line + " noise=3 level=0.8\n");
  optitrack_camera camera("7");
  optitrack_settings settings = camera.get_settings();
  settings.mode = 1;  // grayscale
  camera.apply_settings(settings, false);
  const auto flat = [](std::uint8_t grey) {
    auto source = std::make_shared<lib::picture_source>();
    source->width = 4;
    source->height = 4;
    source->bgra.assign(4 * 4 * 4, grey);
    const double homography[9] = {4.0 / 160.0, 0, 0, 0, 4.0 / 120.0, 0, 0, 0, 1};
    std::copy(homography, homography + 9, source->homography);
    return source;
  };
  const auto drawn_by_library = [&] {
    const std::shared_ptr<const lib::frame> frame = library_camera()->get_latest_frame();
    std::vector<std::uint8_t> bytes(160u * 120u * 4u);
    frame->rasterize(160, 120, 160 * 4, 32, bytes.data());
    return std::pair{frame->frame_id(), bytes};
  };
  const auto mean_level = [](const std::vector<std::uint8_t>& bytes) {
    double sum = 0.0;
    for (std::size_t i = 0; i < bytes.size(); i += 4) sum += bytes[i];
    return sum / (bytes.size() / 4.0);
  };
  library_camera()->set_picture_source(flat(60));
  step(camera, 3);
  optitrack_picture first;
  camera.get_picture(&first);
  library_camera()->set_picture_source(flat(200));
  step(camera, 2);
  optitrack_picture second, again;
  camera.get_picture(&second);
  camera.get_picture(&again);
  const auto [newest_id, newest_bytes] = drawn_by_library();
  EXPECT_EQ(first.frame_id, 3);
  EXPECT_EQ(second.frame_id, 5);
  EXPECT_EQ(newest_id, 5);
  ASSERT_EQ(second.bytes.size(), newest_bytes.size());
  EXPECT_TRUE(second.bytes == newest_bytes) << "the picture is frame 5's own, noise and all";
  EXPECT_TRUE(again.bytes == second.bytes) << "asked again, the same frame's picture";
  EXPECT_EQ(again.taken_us, second.taken_us);
  EXPECT_NEAR(mean_level(first.bytes), 0.8 * 60.0, 3.0) << "frame 3 showed the first picture";
  EXPECT_NEAR(mean_level(second.bytes), 0.8 * 200.0, 3.0) << "frame 5 shows the second";
  EXPECT_FALSE(first.bytes == second.bytes);
}

TEST_F(optitrack_frames_test, the_library_clock_runs_started_cameras_at_their_rate) {
  start_library(camera_line + "\ncamera serial=8\n" + fixed_markers);
  optitrack_camera camera("7");  // at 240 frames per second; serial 8 is never started
  lib::manager::run_frame_clock(true);
  EXPECT_TRUE(test::eventually([&] { return camera.get_last_frame_id() >= 5; }));
  lib::manager::run_frame_clock(false);
  EXPECT_EQ(camera.get_newest_points().size(), 2u);
  EXPECT_EQ(lib::manager::get_camera(lib::manager::camera_list().at(1).uid)->get_latest_frame(), nullptr);
}

TEST_F(optitrack_frames_test, unplugging_at_a_scripted_frame_stops_the_camera_and_keeps_its_results) {
  start_library(camera_line + " unplug=3\n" + fixed_markers);
  optitrack_camera camera("7");
  auto& dispatcher = threading::main_thread_dispatcher::get_instance();
  dispatcher.execute();
  step(camera, 2);
  test::log_capture log;
  // Frame 3 unplugs it; the library tells on its own thread.
  std::thread library_thread([] { lib::manager::advance(); });
  library_thread.join();
  EXPECT_TRUE(camera.is_started()) << "the check waits for the main thread";
  dispatcher.execute();
  EXPECT_FALSE(camera.is_started());
  EXPECT_EQ(log.count(INFO, "Optitrack Camera : 7 - disconnected"), 1);
  lib::manager::advance();
  dispatcher.execute();
  EXPECT_EQ(log.count(INFO, "disconnected"), 1) << "once";
  optitrack_picture picture;
  camera.get_picture(&picture);
  EXPECT_EQ(picture.width, 160) << "the picture stays";
  EXPECT_EQ(camera.get_newest_points().size(), 2u) << "the history stays";
  EXPECT_EQ(camera.get_last_frame_id(), 2);
}

TEST_F(optitrack_frames_test, a_capture_thread_that_hangs_is_given_up_after_5_seconds) {
  start_library(camera_line + " stall=2\n" + fixed_markers);
  optitrack_camera camera("7");
  step(camera, 1);
  lib::manager::advance();  // frame 2: the capture thread hangs reading it
  ASSERT_TRUE(test::eventually([] { return library_camera()->stalled_readers() == 1; }));
  // Each reading of the clock moves it one second on: the 5 s pass at once.
  timing::set_time_source([this] { return now_us_ += 1e6; });
  test::cout_capture out;
  EXPECT_TRUE(camera.stop()) << "the stop goes on";
  EXPECT_NE(out.text().find("ERROR : Thread did not stop within 5 Secs "), std::string::npos);
  EXPECT_FALSE(camera.is_started());
  EXPECT_FALSE(library_camera()->is_started()) << "the camera is released all the same";
  EXPECT_FALSE(camera.start()) << "not while the old thread runs";
  library_camera()->set_stalled(false);  // the thread can end now
  timing::set_time_source([this] { return now_us_.load(); });
  ASSERT_TRUE(test::eventually([&] { return camera.start(); })) << "once it has ended";
  step(camera, 1);
}

}  // namespace
}  // namespace oxel::device
