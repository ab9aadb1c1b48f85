// The outputs of a projector window on a 96 x 54 target: an output linked
// to a projector shows the textured stage through that projector, one
// linked to an LED processor its quads, one that links nothing the show's
// picture; and two blended projectors' outputs share their overlap.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "oxel/blending/blending_interface.h"
#include "oxel/blending/blending_parameters_data.h"
#include "oxel/gl/splines/warp.h"

#include "oxel/sg/led_processor.h"
#include "oxel/sg/led_processor_animation_key.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_animation_key_interface.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "oxel/picture/picture.h"
#include "tests/oxel/sg/scene_drawing_support.h"
#include "tests/support/cout_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::sg {
// Named, not anonymous: the test sources are compiled in batches.
namespace projector_outputs_support {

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

// The projector's warp redraws its output: untouched it keeps the picture,
// its inner control points moved right take the marks with them.
TEST_F(projector_outputs, the_projectors_warp_bends_its_output) {
  gl::splines::warp& warp = device->get_current_projector_key()->get_twister();
  warp.set_active(true);
  const mark& middle = marks[2];
  std::vector<rgba> pixels = output_of_projector();
  std::array<double, 2> c = centre_of(pixels, middle.colour);
  EXPECT_NEAR(c[0], middle.x, 1.0);
  EXPECT_NEAR(c[1], middle.y, 1.0);
  const int columns = warp.get_x_axis_control_points(), rows = warp.get_y_axis_control_points();
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      const gl::splines::warp::point p = warp.get_point(column, row);
      warp.set_point(column, row, {p.x() + 0.08, p.y()});
    }
  pixels = output_of_projector();
  c = centre_of(pixels, middle.colour);
  EXPECT_GT(c[0], middle.x + 3.0) << "moved right";
  EXPECT_NEAR(c[1], middle.y, 1.0);
}

// An output linked to an LED processor shows its quads: the quad that maps
// the plane's picture turned half way round over the whole output shows
// the frame upside down and mirrored.
TEST_F(projector_outputs, an_output_linked_to_an_led_processor_shows_its_mapped_quads) {
  auto* processor = dynamic_cast<led_processor*>(scene->add_primitive("LED Processor", nullptr));
  ASSERT_NE(processor, nullptr);
  auto* key = dynamic_cast<led_processor_animation_key*>(processor->get_current_key());
  ASSERT_NE(key, nullptr);
  led_processor_quad* quad = key->get_quad_count() > 0 ? key->get_quad(0) : key->add_quad(nullptr);
  quad->prim = plane->get_id();
  quad->orientation = 2;
  const std::vector<rgba> pixels = outputs_of({{0, 0, out_w, out_h, processor->get_id()}}, nullptr);
  EXPECT_EQ(scene->sg_ui_.get_drawn_outputs(), 1);
  for (const mark& m : marks) {
    const std::array<double, 2> c = centre_of(pixels, m.colour);
    EXPECT_NEAR(c[0], out_w - m.x, 1.0) << m.x << ", " << m.y;
    EXPECT_NEAR(c[1], out_h - m.y, 1.0) << m.x << ", " << m.y;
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
  // The warp's pass clears what it redraws: only inside its own output.
  device->get_current_projector_key()->get_twister().set_active(true);
  const std::vector<rgba> warped =
      outputs_of({{0, 0, 32, out_h, -1}, {32, 0, 32, out_h, device->get_id()}, {64, 0, 32, out_h, plane->get_id()}},
                 &picture);
  EXPECT_TRUE(is_green(at(warped, 31, 27)) && is_green(at(warped, 64, 27))) << "the neighbours keep the picture";
  EXPECT_EQ(count(warped, is_green), count(pixels, is_green));
  device->get_current_projector_key()->get_twister().set_active(false);
  // Without a picture only the projector's output is drawn; the rest stays as it was.
  const std::vector<rgba> alone = outputs_of({{0, 0, 32, out_h, -1}, {32, 0, 32, out_h, device->get_id()}}, nullptr);
  EXPECT_EQ(scene->sg_ui_.get_drawn_outputs(), 1);
  EXPECT_EQ(count(alone, [](const rgba& p) { return p[0] > 250 && p[1] < 5 && p[2] > 250; }), 64 * out_h)
      << "magenta where nothing was drawn";
}

// Two projectors 0.6 apart, 2 units in front of a white 2 x 2 plane, each
// looking straight at it through a square 40 degree lens: they overlap on
// x -0.43 .. 0.43. Their outputs stand side by side in a 128 x 64 target,
// the left one's first; the masks are 64 x 64, one mask pixel per output
// pixel.
class blended_outputs : public drawing_fixture {
 protected:
  static constexpr int side = 64;
  static constexpr double lens_degrees = 40.0;
  static constexpr double apart = 0.6;

  void SetUp() override {
    drawing_fixture::SetUp();
    if (HasFatalFailure()) return;
    make_target(2 * side, side);
    std::filesystem::create_directories("config");
    singleton<model_library>::get_instance()->create_builtin_model("Plane", 27);
    auto* plane = dynamic_cast<object*>(scene.add_primitive("Plane", nullptr));
    ASSERT_NE(plane, nullptr);
    plane->set_scale({2.0, 2.0, 1.0}, false);
    const std::vector<std::uint8_t> white(4 * 4 * 4, 255);
    frame.create(4, 4, white.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
    plane->set_texture(frame, math::quad::make_unit());
    scene.get_scene_presets().add_scene_preset("blend");
    for (const double x : {-apart / 2.0, apart / 2.0}) {
      auto* device = dynamic_cast<projector*>(scene.add_primitive("Projector", nullptr));
      ASSERT_NE(device, nullptr);
      device->set_translation({x, 0.0, distance}, false);
      device->look_at({x, 0.0, 0.0});
      view_control& view = device->get_current_view_control();
      view.view_fovy = lens_degrees;
      view.view_aspect_ratio = 1.0;
      view.add_visibility_id(plane->get_id());
      devices.push_back(device);
    }
    blending::blending_tools& o = scene.get_scene_presets().get_blending().options;
    o.enable_blending = true;
    o.blending_type = 6;
    o.mask_width = o.mask_height = side;
  }
  void TearDown() override {
    frame = gl::texture_rectangle();
    drawing_fixture::TearDown();
  }
  // "Compute Mask", then the scene's update that hands the masks out.
  void compute_masks() {
    scene.get_scene_presets().compute_blending_masks();
    scene.update();
  }
  std::vector<rgba> outputs() {
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene.sg_ui_.render_outputs(
        {{0, 0, side, side, devices[0]->get_id()}, {side, 0, side, side, devices[1]->get_id()}}, nullptr);
    return read_all();
  }
  // The pixel of projector k (0 left, 1 right) that lights the plane point
  // (x, y): its column and row from the bottom left.
  static std::array<int, 2> pixel_of(int k, double x, double y) {
    const double half = distance * std::tan(lens_degrees * pi / 360.0);
    const double centre = k == 0 ? -apart / 2.0 : apart / 2.0;
    return {static_cast<int>((x - centre) / half * side / 2.0 + side / 2.0),
            static_cast<int>(y / half * side / 2.0 + side / 2.0)};
  }
  // Output k's level (red) at its pixel for the plane point.
  int level(const std::vector<rgba>& pixels, int k, double x, double y) const {
    const std::array<int, 2> p = pixel_of(k, x, y);
    return at(pixels, p[0] + k * side, p[1])[0];
  }
  // The light of an output's level through the default blend curve (its
  // gamma 2.2): one where a projector lights the plane alone.
  static double light(int level) { return std::pow(level / 255.0, 2.2); }

  // Before the scene: the blending's console lines go there.
  test::cout_capture console;
  test::working_folder folder;
  scene_graph scene;
  std::vector<projector*> devices;
  gl::texture_rectangle frame;
};

TEST_F(blended_outputs, in_the_overlap_each_outputs_mask_fades_so_that_both_give_one_projectors_light) {
  scene.get_scene_presets().get_blending().options.show_blending_debug = true;
  compute_masks();
  for (projector* device : devices) ASSERT_TRUE(device->mask_texture.is_valid());
  // Blending Debug: each output shows its mask as grey, as written into
  // config/mask_N.ppm (the file's first row the mask's top).
  std::array<picture<3>, 2> written;
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(picture<3>::load_ppm("config/mask_" + std::to_string(k) + ".ppm", written[static_cast<std::size_t>(k)]))
        << k;
    ASSERT_EQ(written[static_cast<std::size_t>(k)].width(), side);
  }
  const std::vector<rgba> masks = outputs();
  const auto file_level = [&](int k, double x, double y) {
    const std::array<int, 2> p = pixel_of(k, x, y);
    return static_cast<int>(written[static_cast<std::size_t>(k)].get_value(p[0], side - 1 - p[1]));
  };
  for (const double x : {-0.3, -0.1, 0.0, 0.15, 0.3}) {
    SCOPED_TRACE(x);
    const int a = level(masks, 0, x, 0.1), b = level(masks, 1, x, 0.1);
    EXPECT_NEAR(a + b, 255, 16) << a << " + " << b;
    EXPECT_GT(a, 12);
    EXPECT_GT(b, 12);
    EXPECT_NEAR(file_level(0, x, 0.1), a, 3) << "the left mask's file";
    EXPECT_NEAR(file_level(1, x, 0.1), b, 3) << "the right mask's file";
  }
  EXPECT_GT(level(masks, 0, -0.1, 0.0), level(masks, 0, 0.3, 0.0)) << "the left one fades towards its right edge";
  EXPECT_NEAR(level(masks, 0, -0.8, 0.0), 255, 8) << "the left one alone";
  EXPECT_NEAR(level(masks, 1, 0.8, 0.0), 255, 8) << "the right one alone";

  // Without the debug display the outputs show the white plane through
  // their masks: in the overlap the two lights add up to one projector's.
  scene.get_scene_presets().get_blending().options.show_blending_debug = false;
  const std::vector<rgba> lit = outputs();
  for (const double x : {-0.3, -0.1, 0.0, 0.15, 0.3}) {
    SCOPED_TRACE(x);
    const int a = level(lit, 0, x, 0.1), b = level(lit, 1, x, 0.1);
    EXPECT_NEAR(light(a) + light(b), 1.0, 0.08) << a << " + " << b;
    EXPECT_LT(a, 250);
    EXPECT_LT(b, 250);
  }
  EXPECT_NEAR(level(lit, 0, -0.8, 0.0), 255, 4) << "the left one alone";
  EXPECT_NEAR(level(lit, 1, 0.8, -0.2), 255, 4) << "the right one alone";
}

// The share of the overlap a projector's output gives, from its mask's
// share `a`, through its blending parameters: the gain (alpha contrast),
// the S-curve of exponent alpha_blend_1, the inverse gamma, then the black
// level lifted to L / c where fewer than the count limit's projectors light
// the point (c: the mask's count channel, which a luminance mask fills with
// the share itself).
double blended_level(double content, double a, const blending::blending_parameters_data& p) {
  double c = a * p.alpha_contrast;
  c = c > 0.5 ? 1.0 - 0.5 * std::pow(std::max(2.0 * (1.0 - c), 0.0), p.alpha_blend_1) : 0.5 * std::pow(2.0 * c, p.alpha_blend_1);
  const double share = std::clamp(std::min(std::pow(c, 1.0 / p.alpha_gamma_new), 1.0), 0.0, 1.0);
  double level = content * share;
  if (a > 0.0 && a < std::trunc(p.black_level_gamma)) level = std::max(level, p.black_level / a);
  return std::min(level, 1.0);
}

// Each blending parameter of a projector reaches its output: with the
// plane a mid grey, every pixel of both outputs across the overlap shows the
// level its mask's share (read from the Blending Debug display) gives
// through that projector's parameters, the other projector keeping its
// defaults.
TEST_F(blended_outputs, each_blending_parameter_shapes_the_outputs_share_of_the_overlap_as_the_programs_compute) {
  const std::vector<std::uint8_t> grey(4 * 4 * 4, 128);
  frame.create(4, 4, grey.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  for (auto* p : scene.get_primitive_list())
    if (auto* o = dynamic_cast<object*>(p)) o->set_texture(frame, math::quad::make_unit());
  sg_animation_key_interface& presets = scene.get_scene_presets();
  presets.get_blending().options.show_blending_debug = true;
  compute_masks();
  const std::vector<rgba> masks = outputs();
  presets.get_blending().options.show_blending_debug = false;
  const double content = 128.0 / 255.0;
  using parameters = blending::blending_parameters_data;
  struct row {
    const char* name;
    std::function<void(parameters&)> set;
  };
  const row rows[] = {
      {"the defaults", [](parameters&) {}},
      {"alpha contrast 0.6", [](parameters& p) { p.alpha_contrast = 0.6; }},
      {"alpha gamma 1", [](parameters& p) { p.alpha_gamma_new = 1.0; }},
      {"alpha gamma 3.5", [](parameters& p) { p.alpha_gamma_new = 3.5; }},
      {"S-curve exponent 2.5", [](parameters& p) { p.alpha_blend_1 = 2.5; }},
      {"black level 0.3", [](parameters& p) { p.black_level = 0.3; }},
      {"black level 0.3 with a projector count limit of 0",
       [](parameters& p) {
         p.black_level = 0.3;
         p.black_level_gamma = 0.0;
       }},
  };
  const std::array<int, 5> columns{8, 24, 32, 40, 56};
  for (std::size_t k = 0; k < devices.size(); ++k) {
    blending::blending_parameters_data* own = presets.get_blending_parameters(devices[k]->get_id());
    ASSERT_NE(own, nullptr) << k;
    for (const row& r : rows) {
      SCOPED_TRACE(testing::Message() << "projector " << k << ", " << r.name);
      *own = parameters{};
      r.set(*own);
      const std::vector<rgba> lit = outputs();
      for (const int column : columns) {
        const int x = static_cast<int>(k) * side + column, y = side / 2;
        const double a = at(masks, x, y)[0] / 255.0;
        const double want = blended_level(content, a, *own) * 255.0;
        EXPECT_NEAR(at(lit, x, y)[0], want, 4.0) << "column " << column << ", share " << a;
        // The other output keeps its defaults.
        const int other = (1 - static_cast<int>(k)) * side + column;
        EXPECT_NEAR(at(lit, other, y)[0], blended_level(content, at(masks, other, y)[0] / 255.0, parameters{}) * 255.0,
                    4.0)
            << "the other output, column " << column;
      }
    }
    *own = parameters{};
  }
}

}  // namespace projector_outputs_support
}  // namespace oxel::sg
