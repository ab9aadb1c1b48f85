// The outputs of a projector window on a 96 x 54 target: an output linked
// to a projector shows the textured stage through that projector, one that
// links nothing the show's picture.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "oxel/sg/model_library.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "tests/oxel/sg/scene_drawing_support.h"

namespace oxel::sg {
namespace {

using namespace drawing_test;

constexpr int out_w = 96, out_h = 54;
constexpr double pi = 3.14159265358979323846;
// The projector stands 2 units in front of the plane; with a vertical field
// of 2 atan(1 / 2) its view spans 2 units high there, and the plane is made
// 2 units high and 16 / 9 as wide: it fills the view.
constexpr double distance = 2.0;
const double fovy_degrees = 2.0 * std::atan(0.5) * 180.0 / pi;
constexpr double plane_h = 2.0, plane_w = plane_h * 16.0 / 9.0;

using rgb = std::array<int, 3>;

// The marks of the frame: pure colours in 4 x 4 squares, centred on the
// texel corner (x, y) counted from the bottom left.
struct mark {
  int x, y;
  rgb colour;
};
const mark marks[] = {{20, 16, {255, 0, 0}}, {76, 16, {0, 255, 0}}, {48, 40, {0, 0, 255}}, {30, 40, {255, 255, 0}}};

// The clip's frame, bottom row first: blocks of 8 x 6 texels in muted
// colours that differ from block to block, and the marks.
rgb frame_texel(int x, int y) {
  for (const mark& m : marks)
    if (x >= m.x - 2 && x < m.x + 2 && y >= m.y - 2 && y < m.y + 2) return m.colour;
  return {40 + 12 * (x / 8), 40 + 18 * (y / 6), 120};
}

class projector_outputs : public drawing_fixture {
 protected:
  void SetUp() override {
    drawing_fixture::SetUp();
    if (HasFatalFailure()) return;
    make_target(out_w, out_h);
    scene = std::make_unique<scene_graph>();
    singleton<model_library>::get_instance()->create_builtin_model("Plane", 27);
    plane = dynamic_cast<object*>(scene->add_primitive("Plane", nullptr));
    ASSERT_NE(plane, nullptr);
    plane->set_scale({plane_w, plane_h, 1.0}, false);
    std::vector<std::uint8_t> texels;
    for (int y = 0; y < out_h; ++y)
      for (int x = 0; x < out_w; ++x) {
        const rgb c = frame_texel(x, y);
        texels.insert(texels.end(), {static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                                     static_cast<std::uint8_t>(c[2]), 255});
      }
    frame.create(out_w, out_h, texels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
    plane->set_texture(frame, math::quad::make_unit());
    device = dynamic_cast<projector*>(scene->add_primitive("Projector", nullptr));
    ASSERT_NE(device, nullptr);
    device->set_translation({0.0, 0.0, distance}, false);
    device->look_at({0.0, 0.0, 0.0});
    view_control& view = device->get_current_view_control();
    view.view_fovy = fovy_degrees;
    view.view_aspect_ratio = 16.0 / 9.0;
  }
  void TearDown() override {
    frame = gl::texture_rectangle();
    scene.reset();
    drawing_fixture::TearDown();
  }
  std::vector<rgba> outputs_of(const std::vector<output_viewport>& areas, gl::texture_rectangle* picture) {
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene->sg_ui_.render_outputs(areas, picture);
    return read_all();
  }
  std::vector<rgba> output_of_projector() { return outputs_of({{0, 0, out_w, out_h, device->get_id()}}, nullptr); }

  // The centre of the pixels of the colour, in pixel units from the bottom
  // left corner; {-1, -1} when there are none.
  std::array<double, 2> centre_of(const std::vector<rgba>& pixels, const rgb& colour) const {
    double sx = 0.0, sy = 0.0;
    int n = 0;
    for (int y = 0; y < out_h; ++y)
      for (int x = 0; x < out_w; ++x) {
        const rgba p = at(pixels, x, y);
        bool same = true;
        for (int c = 0; c < 3; ++c) same = same && std::abs(p[static_cast<std::size_t>(c)] - colour[static_cast<std::size_t>(c)]) < 60;
        if (!same) continue;
        sx += x + 0.5;
        sy += y + 0.5;
        ++n;
      }
    if (n == 0) return {-1.0, -1.0};
    return {sx / n, sy / n};
  }

  std::unique_ptr<scene_graph> scene;
  object* plane = nullptr;
  projector* device = nullptr;
  gl::texture_rectangle frame;
};

TEST_F(projector_outputs, a_plane_that_fills_the_projectors_view_gives_the_clips_frame) {
  const std::vector<rgba> pixels = output_of_projector();
  EXPECT_EQ(scene->sg_ui_.get_drawn_outputs(), 1);
  int close = 0;
  double total_difference = 0.0;
  for (int y = 0; y < out_h; ++y)
    for (int x = 0; x < out_w; ++x) {
      const rgb want = frame_texel(x, y);
      const rgba got = at(pixels, x, y);
      int worst = 0;
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(got[static_cast<std::size_t>(c)] - want[static_cast<std::size_t>(c)]);
        worst = std::max(worst, d);
        total_difference += d;
      }
      close += worst <= 12 ? 1 : 0;
    }
  // Only texels on the blocks' and marks' edges may take a neighbour's colour.
  EXPECT_GE(close, out_w * out_h * 95 / 100);
  EXPECT_LT(total_difference / (out_w * out_h * 3), 4.0);
  for (const mark& m : marks) {
    const std::array<double, 2> c = centre_of(pixels, m.colour);
    EXPECT_NEAR(c[0], m.x, 0.6) << m.x << ", " << m.y;
    EXPECT_NEAR(c[1], m.y, 0.6) << m.x << ", " << m.y;
  }
}

// Turned about its vertical axis, a projector sees the plane through the
// homography K R^T K^-1 of the two poses (K its pixel intrinsics, R the
// turn): each mark lands where that map sends the mark's frame position.
TEST_F(projector_outputs, a_turned_projector_moves_the_marks_where_the_homography_of_the_poses_puts_them) {
  const double f = (out_h / 2.0) / std::tan(fovy_degrees * pi / 360.0);
  for (const double degrees : {6.0, -9.0}) {
    SCOPED_TRACE(degrees);
    const double a = degrees * pi / 180.0;
    // Turned by a toward +x (to the right seen from behind the projector).
    device->look_at({distance * std::tan(a), 0.0, 0.0});
    const std::vector<rgba> pixels = output_of_projector();
    for (const mark& m : marks) {
      SCOPED_TRACE(testing::Message() << "mark at " << m.x << ", " << m.y);
      // The ray of the mark in the first pose's camera frame (x right, y up,
      // looking along -z), turned into the second pose's frame: a turn to
      // the right by a is a rotation of the frame about y by -a.
      const double rx = (m.x - out_w / 2.0) / f, ry = (m.y - out_h / 2.0) / f, rz = -1.0;
      const double x2 = std::cos(a) * rx + std::sin(a) * rz;
      const double z2 = -std::sin(a) * rx + std::cos(a) * rz;
      const double u = out_w / 2.0 + f * x2 / -z2;
      const double v = out_h / 2.0 + f * ry / -z2;
      const std::array<double, 2> c = centre_of(pixels, m.colour);
      EXPECT_NEAR(c[0], u, 0.75);
      EXPECT_NEAR(c[1], v, 0.75);
      // The turn moves the picture the other way by about f tan a.
      EXPECT_LT(degrees > 0 ? c[0] - m.x : m.x - c[0], -f * std::tan(std::abs(a)) * 0.8);
    }
  }
}

TEST_F(projector_outputs, outputs_without_a_linked_projector_show_the_picture_side_by_side_with_one_that_has) {
  std::vector<std::uint8_t> green(4 * 4 * 4, 0);
  for (std::size_t i = 0; i < green.size(); i += 4) green[i + 1] = green[i + 3] = 255;
  gl::texture_rectangle picture;
  picture.create(4, 4, green.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  // The left half links nothing, the right half the projector, a third
  // output an id that is no projector (the plane's).
  const std::vector<rgba> pixels =
      outputs_of({{0, 0, 32, out_h, -1}, {32, 0, 32, out_h, device->get_id()}, {64, 0, 32, out_h, plane->get_id()}},
                 &picture);
  EXPECT_EQ(scene->sg_ui_.get_drawn_outputs(), 3);
  int green_outside = 0, green_inside = 0;
  for (int y = 0; y < out_h; ++y)
    for (int x = 0; x < out_w; ++x) (x >= 32 && x < 64 ? green_inside : green_outside) += is_green(at(pixels, x, y));
  EXPECT_EQ(green_outside, 2 * 32 * out_h) << "the picture in the first and the third";
  EXPECT_LT(green_inside, 32) << "the projector's output, its green mark only";
  const rgb middle = frame_texel(48, 27);
  const rgba seen = at(pixels, 48, 27);
  EXPECT_NEAR(seen[0], middle[0], 12);
  EXPECT_NEAR(seen[2], middle[2], 12);
  // Without a picture only the projector's output is drawn; the rest stays as it was.
  const std::vector<rgba> alone = outputs_of({{0, 0, 32, out_h, -1}, {32, 0, 32, out_h, device->get_id()}}, nullptr);
  EXPECT_EQ(scene->sg_ui_.get_drawn_outputs(), 1);
  EXPECT_EQ(count(alone, [](const rgba& p) { return p[0] > 250 && p[1] < 5 && p[2] > 250; }), 64 * out_h)
      << "magenta where nothing was drawn";
}

}  // namespace
}  // namespace oxel::sg
