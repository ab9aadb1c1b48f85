// A tracking camera's picture in a texture, on a display: as it came, moved
// back through the lens by the grid pass, and the last buffered slot.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cmath>
#include <string>
#include <vector>

#include "oxel/device/optitrack.h"
#include "oxel/device/optitrack_camera.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/eventually.h"

namespace oxel::device {
namespace {

namespace lib = platform::camera_library;

// One marker far off the centre of a 160 x 120 camera (focal length 160):
// its pinhole pixel is (80 + 48, 60 + 24); the lens pulls it ~3 pixels in.
const std::string scene = "camera serial=3 width=160 height=120 f=160 k1=-0.6\nmarker x=0.6 y=0.3 z=2\n";
constexpr double pinhole_x = 128.0, pinhole_y = 84.0;

class optitrack_texture_test : public gl::test::texture_test {
 protected:
  void SetUp() override {
    gl::test::texture_test::SetUp();
    if (HasFatalFailure()) return;
    singleton<optitrack>::destroy_instance();
    lib::manager::destroy_instance();
    std::string error;
    ASSERT_TRUE(lib::load_script(scene, &error)) << error;
    singleton<optitrack>::get_instance()->set_library_enabled(true);
  }
  void TearDown() override {
    singleton<optitrack>::destroy_instance();
    lib::manager::destroy_instance();
    lib::clear_script();
    lib::set_time_source({});
    gl::test::texture_test::TearDown();
  }
  static void next_frame(optitrack_camera& camera) {
    const int last = camera.get_last_frame_id();
    lib::manager::advance();
    ASSERT_TRUE(test::eventually([&] { return camera.get_last_frame_id() == (last < 0 ? 1 : last + 1); }));
  }
  static void set_lens_mode(optitrack_camera& camera, int mode) {
    optitrack_settings settings = camera.get_settings();
    settings.lens_correction = mode;
    camera.apply_settings(settings, false);
  }
};

// The centre of the lit texels (red above half), in picture pixels with y
// downwards; `upright`: the texture's first row is the picture's bottom.
struct centroid {
  double x = -1.0, y = -1.0;
  int lit = 0;
};
centroid lit_centre(gl::texture& texture, bool upright) {
  const std::vector<std::uint8_t> rgba = gl::test::read_texture_rgba(texture);
  const int w = texture.get_width(), h = texture.get_height();
  centroid c;
  double sx = 0.0, sy = 0.0;
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) {
      if (rgba[(static_cast<std::size_t>(row) * w + x) * 4] < 128) continue;
      const int y = upright ? h - 1 - row : row;
      sx += x + 0.5;
      sy += y + 0.5;
      ++c.lit;
    }
  if (c.lit > 0) {
    c.x = sx / c.lit;
    c.y = sy / c.lit;
  }
  return c;
}

TEST_F(optitrack_texture_test, the_picture_as_it_came_and_moved_back_through_the_lens) {
  optitrack_camera camera("3");
  ASSERT_TRUE(camera.is_started());
  set_lens_mode(camera, 0);
  next_frame(camera);
  gl::texture_rectangle plain;
  camera.update_texture(plain);
  ASSERT_EQ(plain.get_width(), 160);
  ASSERT_EQ(plain.get_height(), 120);
  EXPECT_TRUE(plain.get_flip()) << "rows arrive top first";
  const centroid raw = lit_centre(plain, false);
  ASSERT_GT(raw.lit, 10) << "a disc";
  // Where the camera's markers say the disc is.
  const optitrack_point marker = camera.get_newest_points().at(0);
  EXPECT_NEAR(raw.x, marker[0] * 160.0, 0.5);
  EXPECT_NEAR(raw.y, (1.0 - marker[1]) * 120.0, 0.5);
  EXPECT_GT(std::hypot(raw.x - pinhole_x, raw.y - pinhole_y), 2.0) << "the lens moved it";

  set_lens_mode(camera, 1);
  gl::texture_rectangle corrected;
  camera.update_texture(corrected);
  ASSERT_EQ(corrected.get_width(), 160);
  EXPECT_FALSE(corrected.get_flip()) << "the grid pass draws it upright";
  const centroid moved = lit_centre(corrected, true);
  ASSERT_GT(moved.lit, 10);
  EXPECT_NEAR(moved.x, pinhole_x, 1.0);
  EXPECT_NEAR(moved.y, pinhole_y, 1.0);
}

TEST_F(optitrack_texture_test, buffered_mode_uploads_the_last_slot_in_red) {
  optitrack_camera camera("3");
  set_lens_mode(camera, 0);
  camera.set_frame_buffering(3);
  gl::texture_rectangle texture;
  camera.update_texture(texture);
  EXPECT_FALSE(texture.is_valid()) << "nothing buffered yet";
  next_frame(camera);
  next_frame(camera);
  camera.update_texture(texture);
  ASSERT_EQ(texture.get_width(), 160);
  EXPECT_TRUE(texture.get_flip());
  const std::vector<std::uint8_t> rgba = gl::test::read_texture_rgba(texture);
  const centroid lit = lit_centre(texture, false);
  ASSERT_GT(lit.lit, 10);
  const std::size_t at = (static_cast<std::size_t>(lit.y) * 160 + static_cast<std::size_t>(lit.x)) * 4;
  EXPECT_EQ(rgba[at], 255);
  EXPECT_EQ(rgba[at + 1], 0) << "one channel";
}

// A camera that delivers its pictures 20 ms after taking them: the picture
// an upload brings was taken 20 ms before the camera's thread had it, on
// the program's clock (the library's own clock stands still here); in the
// buffered mode too.
TEST_F(optitrack_texture_test, an_uploaded_picture_tells_when_the_camera_took_it) {
  singleton<optitrack>::destroy_instance();
  lib::manager::destroy_instance();
  lib::set_time_source([] { return std::int64_t{7'000'000}; });
  std::string error;
  ASSERT_TRUE(lib::load_script("camera serial=4 width=16 height=12 latency=20\n", &error)) << error;
  singleton<optitrack>::get_instance()->set_library_enabled(true);
  optitrack_camera camera("4");
  set_lens_mode(camera, 0);
  for (const unsigned buffering : {0u, 2u}) {
    SCOPED_TRACE(buffering);
    camera.set_frame_buffering(buffering);
    const double before = timing::get_precise_time_us();
    next_frame(camera);
    const double after = timing::get_precise_time_us();
    gl::texture_rectangle texture;
    std::int64_t taken = -1;
    camera.update_texture(texture, &taken);
    ASSERT_TRUE(texture.is_valid());
    EXPECT_GE(static_cast<double>(taken), before - 20'000 - 1);
    EXPECT_LE(static_cast<double>(taken), after - 20'000 + 1);
  }
}

}  // namespace
}  // namespace oxel::device
