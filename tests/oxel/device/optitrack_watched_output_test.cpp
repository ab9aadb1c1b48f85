// A simulated camera that watches an output: its script names the output and
// the homography from its pixels to the output's, or where the output's
// projector truly stands and the surfaces it lights, and the picture the
// program reads back of the output (possibly reduced) is what its grayscale
// frames show.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/camera_library/camera_library.h"

namespace {

namespace lib = platform::camera_library;

class watched_output_test : public ::testing::Test {
 protected:
  // The library as a machine without cameras, whatever a test before left.
  void SetUp() override {
    lib::manager::destroy_instance();
    lib::clear_script();
  }
  void TearDown() override {
    lib::manager::destroy_instance();
    lib::clear_script();
    lib::set_time_source({});
  }
  static lib::camera* start(const std::string& script) {
    std::string error;
    EXPECT_TRUE(lib::load_script(script, &error)) << error;
    lib::manager::start();
    const std::vector<lib::camera_entry> cameras = lib::manager::camera_list();
    if (cameras.empty()) return nullptr;
    lib::camera* camera = lib::manager::get_camera(cameras.front().uid);
    camera->start();
    camera->set_video_type(1);  // grayscale: the picture shows
    return camera;
  }
  // The grey levels of the camera's newest frame, row by row.
  static std::vector<std::uint8_t> grey_frame(lib::camera& camera) {
    lib::manager::advance();
    const auto frame = camera.get_latest_frame();
    if (!frame) return {};
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(frame->width() * frame->height()));
    frame->rasterize(frame->width(), frame->height(), frame->width(), 8, grey.data());
    return grey;
  }
};

TEST_F(watched_output_test, the_script_names_the_output_and_the_homography) {
  struct row {
    std::string line;
    bool accepted;
    int output;
  };
  const row rows[] = {
      {"camera serial=1", true, -1},
      {"camera serial=1 output=12 h0=2 h2=10 h4=2 h8=1", true, 12},
      {"camera serial=1 h9=1", false, -1},
      {"camera serial=1 h=1", false, -1},
      {"camera serial=1 output=x", false, -1},
      {"camera serial=1 output=4\nprojector output=4 width=64 height=32 f=40 px=1 rx=180", true, 4},
      {"camera serial=1\nprojector width=64 height=32", false, -1},
      {"camera serial=1\nprojector output=4 width=0", false, -1},
      {"camera serial=1\nprojector output=4 q=1", false, -1},
      {"camera serial=1\nsurface x0=0 y0=0 z0=0 x1=1 y1=0 z1=0 x2=1 y2=1 z2=0 x3=0 y3=1 z3=0", true, -1},
      {"camera serial=1\nsurface x0=0 y0=0 z0=0 x1=1 y1=0 z1=0 x2=1 y2=1 z2=0 x3=0 y3=1", false, -1},
      {"camera serial=1\nsurface x4=0", false, -1},
  };
  for (const row& r : rows) {
    lib::clear_script();
    lib::manager::destroy_instance();
    std::string error;
    EXPECT_EQ(lib::load_script(r.line + "\n", &error), r.accepted) << r.line << ": " << error;
    if (!r.accepted) continue;
    lib::manager::start();
    ASSERT_EQ(lib::manager::camera_list().size(), 1u) << r.line;
    EXPECT_EQ(lib::manager::get_camera(1)->watched_output(), r.output) << r.line;
  }
}

// A 32 x 16 camera sees output pixel (2 x + 10, 2 y) at its pixel (x, y); the
// 64 x 32 output is read back at a quarter, 16 x 8, each picture pixel a
// different grey (1 + x + 16 y).
TEST_F(watched_output_test, a_reduced_read_back_reaches_the_camera_through_its_homography) {
  lib::camera* camera = start("camera serial=3 width=32 height=16 output=5 h0=2 h2=10 h4=2\n");
  ASSERT_NE(camera, nullptr);
  std::vector<std::uint8_t> bgra(16 * 8 * 4);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      std::uint8_t* p = &bgra[static_cast<std::size_t>((y * 16 + x) * 4)];
      p[0] = p[1] = p[2] = static_cast<std::uint8_t>(1 + x + 16 * y);
      p[3] = 255;
    }
  ASSERT_TRUE(camera->show_watched_output(16, 8, 64, 32, bgra));
  const std::vector<std::uint8_t> grey = grey_frame(*camera);
  ASSERT_EQ(grey.size(), 32u * 16u);
  const auto at = [&](int x, int y) { return static_cast<int>(grey[static_cast<std::size_t>(y * 32 + x)]); };
  // Camera pixel centre (0.5, 0.5) -> output (11, 1) -> picture (2, 0).
  EXPECT_EQ(at(0, 0), 1 + 2);
  // (13.5, 9.5) -> (37, 19) -> (9, 4).
  EXPECT_EQ(at(13, 9), 1 + 9 + 16 * 4);
  // (26.5, 15.5) -> (63, 31): the output's last pixel, picture (15, 7).
  EXPECT_EQ(at(26, 15), 1 + 15 + 16 * 7);
  // (27.5, 0.5) -> (65, 1): off the output, black.
  EXPECT_EQ(at(27, 0), 0);
  EXPECT_EQ(at(31, 15), 0);

  // A picture whose bytes do not match its size is refused; the last one stays.
  EXPECT_FALSE(camera->show_watched_output(16, 8, 64, 32, std::vector<std::uint8_t>(16 * 8 * 3)));
  EXPECT_FALSE(camera->show_watched_output(16, 8, 0, 32, bgra));
  EXPECT_EQ(grey_frame(*camera), grey);
}

// The projector of output 5 stands at the origin looking along +z (a 40 x 20
// output, focal 20 pixels) at a wall 4 m away (2 m high); a 1 m square board
// hangs 2 m in front of it, right of the projector's axis. The 20 x 20
// camera (focal 10) stands 1 m to the projector's right, looking the same
// way. Each output pixel (i, j) is grey 4 i + 2 j + 10: sampled between
// pixel centres the grey is that of the exact output position the camera
// sees, read back whole or at half the output's size.
TEST_F(watched_output_test, a_camera_sees_the_surfaces_as_the_true_projector_lights_them) {
  lib::camera* camera = start(
      "camera serial=3 width=20 height=20 f=10 px=1 output=5\n"
      "projector output=5 width=40 height=20 f=20\n"
      "surface x0=-10 y0=-2 z0=4 x1=10 y1=-2 z1=4 x2=10 y2=2 z2=4 x3=-10 y3=2 z3=4\n"
      "surface x0=0.6 y0=-0.5 z0=2 x1=1.6 y1=-0.5 z1=2 x2=1.6 y2=0.5 z2=2 x3=0.6 y3=0.5 z3=2\n");
  ASSERT_NE(camera, nullptr);
  const auto output_picture = [](int width, int height, int scale) {
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width * height * 4));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // The grey at this pixel's centre in output pixels.
        const double u = (x + 0.5) * scale - 0.5, v = (y + 0.5) * scale - 0.5;
        std::uint8_t* p = &bgra[static_cast<std::size_t>((y * width + x) * 4)];
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(4 * u + 2 * v + 10);
        p[3] = 255;
      }
    return bgra;
  };
  struct seen {
    int x, y;
    int grey;
    const char* what;
  };
  const seen table[] = {
      // The wall at (0, -0.2, 4): the projector's output pixel (20, 9).
      {7, 9, 4 * 20 + 2 * 9 - 3 + 10, "the wall where the projector's axis meets it"},
      // The board at (1.1, -0.1, 2): output pixel (31, 9).
      {10, 9, 4 * 31 + 2 * 9 - 3 + 10, "the board, nearer than the wall"},
      // The wall at (2.8, -0.2, 4), in the board's shadow.
      {14, 9, 0, "the board's shadow on the wall"},
      // Above the wall: nothing to light.
      {7, 0, 0, "no surface"},
  };
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    ASSERT_TRUE(camera->show_watched_output(40 / scale, 20 / scale, 40, 20, output_picture(40 / scale, 20 / scale, scale)));
    const std::vector<std::uint8_t> grey = grey_frame(*camera);
    ASSERT_EQ(grey.size(), 20u * 20u);
    for (const seen& s : table)
      EXPECT_NEAR(grey[static_cast<std::size_t>(s.y * 20 + s.x)], s.grey, 1) << s.what;
  }
}

// A camera with a latency of 20 ms delivers at each frame what it saw 20 ms
// before, stamped with that moment (or, one that stamps its deliveries,
// with the moment it came): the output's grey of then, black before it was
// first handed a picture; without one it shows the newest grey.
TEST_F(watched_output_test, a_camera_with_a_latency_shows_what_it_saw_that_long_before) {
  for (const bool stamps_delivery : {false, true}) {
    SCOPED_TRACE(stamps_delivery ? "stamped as it came" : "stamped as it saw");
    std::int64_t now = 1'000'000;
    lib::set_time_source([&now] { return now; });
    lib::camera* camera = start(std::string("camera serial=3 width=4 height=4 output=5 latency=20") +
                                (stamps_delivery ? " stamps_delivery=1\n" : "\n"));
    ASSERT_NE(camera, nullptr);
    const auto show_grey = [&](std::uint8_t level) {
      std::vector<std::uint8_t> bgra(4 * 4 * 4, level);
      ASSERT_TRUE(camera->show_watched_output(4, 4, 4, 4, bgra));
    };
    // What the newest frame shows at its middle, and when it says it was
    // taken.
    const auto seen = [&] {
      const std::vector<std::uint8_t> grey = grey_frame(*camera);
      return std::pair<int, std::int64_t>{grey.empty() ? -1 : grey[5], camera->get_latest_frame()->exposure_us()};
    };
    const std::int64_t stamp_lag = stamps_delivery ? 0 : 20'000;
    show_grey(100);  // at 1.000 s
    now += 10'000;
    EXPECT_EQ(seen(), (std::pair<int, std::int64_t>{0, 1'010'000 - stamp_lag})) << "before the first picture";
    now += 20'000;
    show_grey(200);  // at 1.030 s
    now += 10'000;
    EXPECT_EQ(seen(), (std::pair<int, std::int64_t>{100, 1'040'000 - stamp_lag}));
    now += 10'000;
    EXPECT_EQ(seen(), (std::pair<int, std::int64_t>{200, 1'050'000 - stamp_lag})) << "taken as the second came";
    now += 500'000;
    EXPECT_EQ(seen(), (std::pair<int, std::int64_t>{200, 1'550'000 - stamp_lag}));
    lib::manager::destroy_instance();
    lib::clear_script();
  }

  struct row {
    const char* line;
    bool accepted;
  };
  for (const row& r : {row{"camera serial=1 latency=0\n", true}, row{"camera serial=1 latency=250.5\n", true},
                       row{"camera serial=1 latency=-1\n", false}, row{"camera serial=1 latency=x\n", false}}) {
    lib::clear_script();
    std::string error;
    EXPECT_EQ(lib::load_script(r.line, &error), r.accepted) << r.line << error;
  }
}

}  // namespace
