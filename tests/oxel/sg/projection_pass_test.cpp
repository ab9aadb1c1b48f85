// The projection and shadows frames on Mesa: a plane lit by projectors
// against a C++ model of the stage shader, the heat map, shadows, blockers,
// the lights and LED parameters, the uploaded tables, and the beams.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "oxel/sg/model_library.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_renderer.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "tests/oxel/sg/scene_drawing_support.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace {

using matrix4 = math::matrix<4, 4, double>;
using colour3 = std::array<double, 3>;
using drawing_test::rgba;

double saturate(double v) { return std::clamp(v, 0.0, 1.0); }

// The stage shader's hue-to-colour step (saturation and value 1).
colour3 hue_colour(double hue) {
  // A hue that rounds to 360 wraps to 0, so 359.6 gives pure red and not the last sector's colour.
  if (std::floor(hue + 0.5) >= 360.0) hue = 0.0;
  // The hue is split into a sector of 60 degrees and a position within it: 90 gives h = 1.5,
  // sector 1, f = 0.5, and so the colour (0.5, 1, 0).
  const double h = hue / 60.0;
  const double i = std::floor(h);
  const double f = h - i;
  const double q = 1.0 - f, t = f;
  // The sector is a whole number held as a double; comparing against halves avoids testing it for
  // equality.
  if (i < 0.5) return {1.0, t, 0.0};
  if (i < 1.5) return {q, 1.0, 0.0};
  if (i < 2.5) return {0.0, 1.0, t};
  if (i < 3.5) return {0.0, q, 1.0};
  if (i < 4.5) return {t, 0.0, 1.0};
  return {1.0, 0.0, q};
}

// What the stage shader gives a surface point lit by the table's devices,
// without blending and shadows: each device's colour (its own mixed with
// the video), scaled by its illuminance against the study's maximum,
// opacity, the portal pattern and the surface's diffuse and specular terms;
// or, with a heat map, the hue of the total illuminance.
colour3 reference_light(const float_table& povs, const float_table& params, const vector3& x, const vector3& normal,
                        const vector3& eye_at, const primitive& surface, const colour3& video, double chart,
                        double lux_min, double lux_max) {
  colour3 result{0.0, 0.0, 0.0};
  double total = 0.0;
  const vector3 eye = math::normalized(eye_at - x);
  // Each device has one row in both tables: sixteen floats of its view projection matrix in one,
  // and its parameters in texels of four floats in the other.
  for (int a = 0; a < povs.height; ++a) {
    const float* m = povs.row(a);
    const float* r = params.row(a);
    // This reads component k of texel c, so column(5, 3) is the float at index 23 of the row.
    const auto column = [r](int c, int k) { return static_cast<double>(r[c * 4 + k]); };
    double p[4];
    // The matrix is stored row by row, and the point is extended with a fourth component of 1.
    for (int i = 0; i < 4; ++i) p[i] = m[i * 4] * x.x() + m[i * 4 + 1] * x.y() + m[i * 4 + 2] * x.z() + m[i * 4 + 3];
    const double px = p[0] / p[3], py = p[1] / p[3];
    // Outside the device's image there is no light. The test is negated so that a NaN, as 0 / 0
    // would give, is skipped too.
    if (!(px > -1.0 && px < 1.0 && py > -1.0 && py < 1.0)) continue;
    double attenuation = 1.0;
    if (column(5, 3) > 0.5) {
      const double q = px * px + py * py;
      // q is the squared distance from the image's centre: full light up to 0.7, then a straight
      // fall to nothing at 1, so 0.85 gives half. The corners of the square image lie beyond 1 and
      // stay dark.
      attenuation = q > 1.0 ? 0.0 : q > 0.7 ? (1.0 - q) / 0.3 : 1.0;
    }
    // A point behind the device has a negative p[3], and the division can bring it back inside the
    // image, so depth has to be tested separately.
    if (!(p[2] > 0.0)) continue;
    const vector3 centre{column(0, 0), column(0, 1), column(0, 2)};
    const vector3 l = math::normalized(centre - x);
    const double d = math::dot(normal, l);
    colour3 c;
    for (int k = 0; k < 3; ++k) {
      const double own = column(5, k);
      // Two mixes follow each other: the video is tinted by the device's colour, then the result
      // is mixed with that colour. With own 0.5, video 1 and both factors 0.5, tinted is 0.75 and
      // the result 0.625. A second factor of 0 leaves the device's colour alone.
      const double tinted = video[k] + (video[k] * own - video[k]) * column(3, 1);
      c[k] = own + (tinted - own) * column(3, 2);
    }
    const double power = column(2, 2) * column(2, 3);
    // A device without power adds nothing to the total and its colour is not scaled by
    // illuminance, so it still lights the surface in the plain picture.
    if (power > 0.001) {
      const double dist = math::length(centre - x);
      // h is the height of the image at this distance, and h times the aspect ratio its width. For
      // 20000 lumens, 20 degrees, an aspect of 1 and a distance of 3, h is about 1.058 and the
      // illuminance about 17870.
      const double h = 2.0 * dist * std::tan(column(2, 0) * 3.1416 / 180.0 / 2.0);
      double lux = power / (h * column(2, 1) * h);
      // The higher study mode also weighs the light by the cosine of its angle to the surface.
      if (chart > 1.5) lux *= d;
      // Illuminance at or above the study's maximum gives the full colour, and below it the colour
      // darkens in proportion.
      for (double& v : c) v *= saturate(lux / lux_max);
      total += lux;
    }
    for (double& v : c) v = saturate(v * column(2, 3));
    if (column(4, 3) > 0.0) {
      // The ratio compares the viewer's distance with the device's distance per pattern cell. The
      // nearer the viewer comes, the smaller it gets and the stronger the pattern shows; at 1 it
      // has faded out.
      const double f_x = (math::length(eye_at - x) / 200.0) / (math::length(centre - x) / column(4, 0));
      const double f_y = (math::length(eye_at - x) / 200.0) / (math::length(centre - x) / column(4, 1));
      const double f = std::max(f_x, f_y);
      if (f < 1.0 && f_y < 1.0) {
        // The image coordinate is brought to 0 to 1 and multiplied by the cell count, so the
        // cosine runs through one period per cell.
        const double gx = std::cos((px * 0.5 + 0.5) * column(4, 0) * 3.1416 * 2.0) / 2.0 + 0.5;
        const double gy = std::cos((py * 0.5 + 0.5) * column(4, 1) * 3.1416 * 2.0) / 2.0 + 0.5;
        // In the middle of a cell both cosines reach their lowest, the power is 0 and the light is
        // unchanged; at a cell's edge the power is 1 and the light is darkened most.
        const double e = 1.0 - std::pow(std::max(gx, gy), column(4, 2) * 10.0);
        for (double& v : c) v *= 1.0 + (e - 1.0) * column(4, 3) * (1.0 - f);
      }
    }
    // The absolute value makes light from behind the surface count as much as light from the
    // front.
    const double diffuse_term = saturate(std::abs(d));
    // The highlight depends on the angle between the normal and the eye, and the device's
    // direction plays no part in it.
    const double specular_term = std::pow(saturate(std::abs(math::dot(normal, eye))), surface.specular_decay);
    // Devices add up without a limit here; the caller clamps the sum when it turns it into pixel
    // levels.
    for (int k = 0; k < 3; ++k)
      result[static_cast<std::size_t>(k)] +=
          c[static_cast<std::size_t>(k)] * (diffuse_term * surface.diffuse_c[k] + specular_term * surface.specular_c[k]) *
          attenuation;
  }
  if (chart > 0.5) {
    // The total runs from hue 240, blue, for no light to hue 0, red, at the maximum and beyond.
    const double level = std::min(total / lux_max, 1.0);
    result = hue_colour((2.0 / 3.0) * (1.0 - level) * 360.0);
    // Below the minimum the colour is darkened in proportion, so a point without any light is
    // black and not blue.
    if (total < lux_min)
      for (double& v : result) v *= total / lux_min;
  }
  return result;
}

// A 2 x 2 plane at the origin facing +z, seen from (0, 0, 2.5) through a
// 64 x 64 target; its material has no ambient light and no highlight, so
// only the projectors light it.
class projection_pass : public drawing_test::drawing_fixture {
 protected:
  void SetUp() override {
    drawing_fixture::SetUp();
    // A fatal failure in the base set-up returns from that function only, so it has to be asked
    // for here before GL is used.
    if (HasFatalFailure()) return;
    make_target(size, size);
    // The models must be in the library before the scene adds primitives that refer to them by
    // name.
    singleton<model_library>::get_instance()->create_builtin_model("Plane", 27);
    singleton<model_library>::get_instance()->create_builtin_model("Cube Full", 24);
    plane = dynamic_cast<object*>(scene.add_primitive("Plane", nullptr));
    ASSERT_NE(plane, nullptr);
    plane->sel = false;  // a new primitive comes selected
    plane->set_scale({2.0, 2.0, 1.0}, false);
    plane->ambiant_c = {0.0, 0.0, 0.0};
    plane->specular_c = {0.0, 0.0, 0.0};
    view.set_position({0.0, 0.0, 2.5});
    view.aim_at({0.0, 0.0, 0.0});
    view.view_aspect_ratio = 1.0;
    options.rendering_mode = sg_render_options::projection;
    options.background_color = {0.0, 0.0, 0.0, 1.0};
    options.aspect_ratio = 1.0;
  }
  virtual_camera* add_device(const char* kind, const vector3& at, double fovy) {
    auto* device = dynamic_cast<virtual_camera*>(scene.add_primitive(kind, nullptr));
    EXPECT_NE(device, nullptr);
    device->sel = false;
    // Outlines and haze would add pixels the light model knows nothing of, so they are turned off
    // for the comparison.
    device->set_silhouette_opacity(0.0);  // no frustum outline over the picture
    device->set_translation(at, false);
    // The direction is worked out from the device's position, so the translation must come first.
    device->look_at({0.0, 0.0, 0.0});
    device->get_current_view_control().view_fovy = fovy;
    device->get_current_view_control().view_aspect_ratio = 1.0;
    device->texture_projection_mix = 0.0;
    device->beam_opacity = 0.0;  // no haze over the picture
    return device;
  }
  object* add_cube(const vector3& at, double side) {
    auto* cube = dynamic_cast<object*>(scene.add_primitive("Cube Full", nullptr));
    EXPECT_NE(cube, nullptr);
    cube->sel = false;
    cube->set_scale({side, side, side}, false);
    cube->set_translation(at, false);
    // As with the plane, this leaves a cube black unless a device lights it.
    cube->ambiant_c = {0.0, 0.0, 0.0};
    cube->specular_c = {0.0, 0.0, 0.0};
    return cube;
  }
  // A frame with every depth map drawn again.
  std::vector<rgba> render(primitive* selected = nullptr) {
    clear();
    sg_renderer& renderer = scene.sg_renderer_;
    // This gives the devices in the scene their depth maps; without them the plane stays dark.
    renderer.set_all_projectors(true);
    // Tests change objects between two calls, and a depth map kept from the earlier frame would
    // still show the old state.
    renderer.invalidate_depth_maps();
    renderer.render_primitives(scene.get_primitive_list(), scene.primary_manipulator_, scene.secondary_manipulator_,
                               selected, nullptr, matrix4::identity(), view, options, nullptr, nullptr, nullptr,
                               nullptr);
    return read_all();
  }
  // Where the pixel's ray meets the plane z = 0; false off the plane.
  bool plane_point(int px, int py, vector3& out) const {
    const matrix4& inverse = view.get_inverse_view_projection();
    // The half aims at the pixel's centre: pixel 0 of 64 is at -0.984 and not at the edge, -1.
    const double nx = (px + 0.5) / size * 2.0 - 1.0, ny = (py + 0.5) / size * 2.0 - 1.0;
    const vector3 a = inverse.transform_point({nx, ny, -1.0});
    const vector3 b = inverse.transform_point({nx, ny, 1.0});
    // a lies on the near plane and b on the far one; t is where z passes 0 between them. With a.z
    // = 2 and b.z = -6, t is 0.25.
    const double t = a.z() / (a.z() - b.z());
    out = a + (b - a) * t;
    return std::abs(out.x()) <= 1.0 && std::abs(out.y()) <= 1.0;
  }
  // How many pixels differ from the model by more than four levels, among
  // those whose neighbours the model gives the same colour (edges of the
  // lit area fall between pixels).
  int mismatches(const std::vector<rgba>& pixels, const std::function<colour3(const vector3&)>& model) const {
    // The whole expected picture is built first, because the comparison below looks at
    // neighbouring pixels as well.
    std::vector<std::array<int, 3>> expected(static_cast<std::size_t>(size * size));
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        vector3 at;
        colour3 c{0.0, 0.0, 0.0};
        // Pixels off the plane keep the black of the background.
        if (plane_point(x, y, at)) c = model(at);
        for (std::size_t k = 0; k < 3; ++k)
          expected[static_cast<std::size_t>(y * size + x)][k] = static_cast<int>(std::lround(saturate(c[k]) * 255.0));
      }
    int bad = 0;
    const auto similar = [](const std::array<int, 3>& a, const std::array<int, 3>& b) {
      for (std::size_t k = 0; k < 3; ++k)
        if (std::abs(a[k] - b[k]) > 4) return false;
      return true;
    };
    // The outermost pixels lack a neighbour on one side, so the loop leaves them out.
    for (int y = 1; y < size - 1; ++y)
      for (int x = 1; x < size - 1; ++x) {
        const auto& e = expected[static_cast<std::size_t>(y * size + x)];
        bool stable = true;
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
          stable = stable && similar(e, expected[static_cast<std::size_t>((y + dy) * size + x + dx)]);
        if (!stable) continue;
        const rgba p = at(pixels, x, y);
        if (!similar(e, {p[0], p[1], p[2]})) {
          // The first five differences are written out and the rest are merely counted, which
          // keeps the log readable when a whole frame is wrong.
          if (bad < 5)
            ADD_FAILURE() << "pixel " << x << ", " << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2])
                          << " for " << e[0] << " " << e[1] << " " << e[2];
          ++bad;
        }
      }
    return bad;
  }
  colour3 model_at(const vector3& x, const colour3& video = {0.0, 0.0, 0.0}) const {
    // The tables are those of the last frame drawn, so this must be called after render().
    const depth_renderer& depth = scene.sg_renderer_.get_depth_renderer();
    // Outside the study task the chart is 0, which makes the model return the plain lit colour
    // whatever study mode is set.
    const bool study = options.task_mode == sg_render_options::projection_study;
    return reference_light(depth.get_pov_table(), depth.get_params_table(), x, {0.0, 0.0, 1.0}, view.get_position(),
                           *plane, video, study ? options.study_mode : 0, options.lux_min, options.lux_max);
  }

  static constexpr int size = 64;
  scene_graph scene;
  // This points at the primitive the scene holds and is good only as long as the scene keeps it.
  object* plane = nullptr;
  view_control view;
  sg_render_options options;
};

// The texture: left half orange, right half blue.
gl::texture_rectangle two_colour_texture() {
  const std::array<std::uint8_t, 12> texels{255, 128, 0, 255, 0, 64, 255, 255, 0, 0, 0, 0};
  gl::texture_rectangle t;
  t.create(2, 1, texels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  // Nearest filtering keeps a hard edge between the two texels; blending across it would not match
  // the step the test's model makes at x = 0.
  t.set_filters({GL_NEAREST, GL_NEAREST});
  return t;
}

TEST_F(projection_pass, a_projector_lights_the_plane_in_its_colour_and_texture_only_where_it_points) {
  virtual_camera* device = add_device("Projector", {0.0, 0.0, 3.0}, 20.0);
  device->projection_color = {1.0, 0.5, 0.25, 1.0};
  // At one half, both the device's own colour and the texture have to show in the result, so
  // neither can be dropped unnoticed.
  device->texture_projection_mix = 0.5;
  plane->set_texture(two_colour_texture(), math::quad::make_unit());
  const std::vector<rgba> pixels = render();
  // The unit quad spreads the two texels over the plane, so the sign of x decides which of them a
  // point shows.
  const auto video = [](const vector3& x) {
    return x.x() < 0.0 ? colour3{1.0, 128.0 / 255.0, 0.0} : colour3{0.0, 64.0 / 255.0, 1.0};
  };
  EXPECT_EQ(mismatches(pixels, [&](const vector3& x) { return model_at(x, video(x)); }), 0);
  // The image on the plane is about 1.06 wide, 2 * 3 * tan(10 degrees), against the plane's 2, so
  // a good part of the target is lit but far less than half.
  const int lit = count(pixels, drawing_test::is_lit);
  EXPECT_GT(lit, 200) << "the projector's footprint";
  EXPECT_LT(lit, size * size / 2) << "and only there";
  // The two pixels lie four columns to either side of the middle, both well within the footprint.
  EXPECT_TRUE(drawing_test::is_lit(at(pixels, 28, 32)));
  EXPECT_TRUE(drawing_test::is_lit(at(pixels, 36, 32)));
  EXPECT_NE(at(pixels, 28, 32), at(pixels, 36, 32)) << "the texture's two halves";
  EXPECT_EQ(at(pixels, 4, 4), (rgba{0, 0, 0, 255})) << "unlit plane";
}

TEST_F(projection_pass, without_depth_maps_nothing_is_lit) {
  add_device("Projector", {0.0, 0.0, 3.0}, 20.0);
  clear();
  // render() asks for maps of all projectors, so the frame is drawn by hand here with that
  // switched off.
  sg_renderer& renderer = scene.sg_renderer_;
  renderer.set_all_projectors(false);
  renderer.invalidate_depth_maps();
  renderer.render_primitives(scene.get_primitive_list(), scene.primary_manipulator_, scene.secondary_manipulator_,
                             nullptr, nullptr, matrix4::identity(), view, options, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(renderer.get_depth_maps().empty());
  EXPECT_EQ(count(read_all(), drawing_test::is_lit), 0);
}

// The incident-light study: the hue of the illuminance, the projector's
// power over its image area at the plane.
TEST_F(projection_pass, the_heat_map_shows_the_hue_of_the_illuminance) {
  add_device("Projector", {0.0, 0.0, 3.0}, 20.0);
  options.task_mode = sg_render_options::projection_study;
  options.study_mode = sg_render_options::incident_light;
  options.lux_min = 10;
  // The maximum is set above the roughly 17870 lux at the centre, so the hue there is not cut off
  // and still depends on the illuminance.
  options.lux_max = 40000;
  const std::vector<rgba> pixels = render();
  EXPECT_EQ(mismatches(pixels, [&](const vector3& x) { return model_at(x); }), 0);
  // At the centre: 20 klm over (2 x 3 x tan 10 degrees) squared.
  const double h = 2.0 * 3.0 * std::tan(10.0 * 3.1416 / 180.0);
  const colour3 centre = hue_colour(240.0 * (1.0 - 20000.0 / (h * h) / 40000.0));
  const rgba p = at(pixels, 32, 32);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(p[k], centre[k] * 255.0, 4.0) << k;
  EXPECT_EQ(at(pixels, 4, 4), (rgba{0, 0, 0, 255})) << "no light: the darkened lowest hue";
}

// A cube between a projector at the side and the plane: its shadow falls
// on the plane's centre, black in the shadows mode only.
TEST_F(projection_pass, an_occluder_casts_a_black_shadow_in_the_shadows_mode) {
  add_device("Projector", {2.0, 0.0, 2.0}, 40.0);
  // The device, the cube and the plane's centre lie on one line, as x equals z for all three. Seen
  // from above, the cube covers x from 0.35 to 0.65 and so does not hide the centre pixel.
  add_cube({0.5, 0.0, 0.5}, 0.3);
  // The projection mode is drawn first, to show that the same point is lit when shadows are not
  // taken into account.
  const std::vector<rgba> lit = render();
  EXPECT_TRUE(drawing_test::is_lit(at(lit, 32, 32)));
  options.rendering_mode = sg_render_options::shadows;
  const std::vector<rgba> shadowed = render();
  EXPECT_EQ(at(shadowed, 32, 32), (rgba{0, 0, 0, 255}));
  EXPECT_TRUE(drawing_test::is_lit(at(shadowed, 32, 12))) << "outside the shadow";
}

// A blocker in front of the plane is shaded but never lit; selected, its
// outline is black where another object's is the highlight colour.
TEST_F(projection_pass, a_blocker_is_never_lit_and_its_outline_is_black) {
  add_device("Projector", {0.0, 0.0, 3.0}, 30.0);
  object* cube = add_cube({0.0, 0.0, 0.5}, 0.5);
  // The highlight is white so that outline pixels can be told apart and counted.
  options.highlight_color = {1.0, 1.0, 1.0, 1.0};
  // The ordinary cube serves as the control: it shows that the centre pixel can be lit and that an
  // outline is drawn at all.
  std::vector<rgba> pixels = render(cube);
  EXPECT_TRUE(drawing_test::is_lit(at(pixels, 32, 32))) << "an ordinary cube is lit";
  EXPECT_GT(count(pixels, drawing_test::is_white), 10) << "its outline";
  for (std::uint32_t mode : {blending_blocker, blending_shadow_blocker}) {
    SCOPED_TRACE(mode);
    cube->blend_mode = mode;
    pixels = render(cube);
    // The cube covers this pixel, which was lit a moment ago with the same device and selection.
    EXPECT_EQ(at(pixels, 32, 32), (rgba{0, 0, 0, 255}));
    EXPECT_EQ(count(pixels, drawing_test::is_white), 0);
    EXPECT_TRUE(drawing_test::is_lit(at(pixels, 32, 14))) << "the plane around it";
  }
}

TEST_F(projection_pass, the_tables_uploaded_for_the_pass_hold_the_devices_rows) {
  virtual_camera* a = add_device("Projector", {0.0, 0.0, 3.0}, 20.0);
  // A second kind of device at another place and angle makes swapped rows show up.
  virtual_camera* b = add_device("Moving Light", {1.0, 0.5, 3.0}, 15.0);
  render();
  // The texels are read back from GL and not from the tables in memory, so the upload itself is
  // checked.
  const auto read = [](gl::texture_rectangle& t) {
    std::vector<float> texels(static_cast<std::size_t>(t.get_width() * t.get_height() * 4));
    glBindTexture(GL_TEXTURE_RECTANGLE, t.get_id());
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return texels;
  };
  depth_renderer& depth = scene.sg_renderer_.get_depth_renderer();
  // A 4 x 4 matrix takes four texels of four floats, and the height is the number of devices.
  ASSERT_EQ(depth.get_pov_texture().get_width(), 4);
  ASSERT_EQ(depth.get_pov_texture().get_height(), 2);
  ASSERT_EQ(depth.get_params_texture().get_width(), 6);
  const std::vector<float> povs = read(depth.get_pov_texture());
  const std::vector<float> params = read(depth.get_params_texture());
  // Rows follow the order in which the devices were added.
  int row = 0;
  for (virtual_camera* device : {a, b}) {
    // The matrices are captured on a copy, which leaves the device's own view control as the frame
    // left it.
    view_control v = device->get_current_view_control();
    v.capture_gl_matrices(device->get_parent_world_matrix());
    for (int k = 0; k < 16; ++k)
      EXPECT_NEAR(povs[static_cast<std::size_t>(row * 16 + k)], v.get_view_projection()[k], 1e-6) << row << " " << k;
    // Six texels of four floats make 24 floats per row.
    const float* r = &params[static_cast<std::size_t>(row * 24)];
    EXPECT_NEAR(r[0], v.get_position().x(), 1e-6);
    EXPECT_NEAR(r[4 * shader_params_array], v.view_fovy, 1e-6);
    EXPECT_EQ(r[4 * shader_params4_array + 3], device == b ? 1.0f : 0.0f);
    ++row;
  }
}

TEST_F(projection_pass, labels_holding_light_make_point_lights_up_to_the_programs_hundred) {
  sg_renderer& renderer = scene.sg_renderer_;
  // No frame has been drawn yet, so the programs must be loaded before their uniforms can be read.
  renderer.load_shaders();
  const auto light_count = [&] {
    // The fourth component of this uniform holds the number of lights in use.
    return drawing_test::uniform_values(renderer.get_shaders().shading_gl_fp, true, "light_params", 4)[3];
  };
  primitive* ceiling = scene.add_primitive("Null", nullptr);
  ceiling->set_label("Ceiling Light 2");
  ceiling->set_translation({1.0, 2.0, 3.0}, false);
  primitive* lower = scene.add_primitive("Null", nullptr);
  // The match depends on capitals: this label has no "Light" in it, so the primitive makes no
  // light and the list of three gives a count of one.
  lower->set_label("ceiling light");
  renderer.set_scene_lights({plane, lower, ceiling});
  EXPECT_EQ(light_count(), 1.0f);
  const std::vector<float> first = drawing_test::uniform_values(renderer.get_shaders().shading_gl_fp, true,
                                                                "light_pos[0]", 4);
  EXPECT_EQ(first, (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f})) << "position and opacity";
  // A list that yields no light does not reset the uniforms, so the count remains at the earlier
  // 1.
  renderer.set_scene_lights({plane, lower});
  EXPECT_EQ(light_count(), 1.0f) << "without lights the last ones stay";

  oxel::test::log_capture log;
  std::vector<primitive*> many;
  for (int i = 0; i < 103; ++i) {
    primitive* p = scene.add_primitive("Null", nullptr);
    p->set_label("Light");
    // The x position is the light's index, so reading 99 from the last slot shows that the first
    // hundred were taken, in order.
    p->set_translation({static_cast<double>(i), 0.0, 0.0}, false);
    many.push_back(p);
  }
  renderer.set_scene_lights(many);
  // The second call passes too many lights again, yet the warning is expected once.
  renderer.set_scene_lights(many);
  EXPECT_EQ(light_count(), 100.0f);
  EXPECT_EQ(drawing_test::uniform_values(renderer.get_shaders().shading_gl_fp, true, "light_pos[99]", 4)[0], 99.0f);
  EXPECT_EQ(log.count(WARNING, "the shading takes the first 100"), 1);
}

TEST_F(projection_pass, an_led_surface_without_a_pixel_count_has_a_pitch_of_a_tenth) {
  plane->display_mode = display_led_surface;
  struct row {
    int w, h;
    float pitch;
  };
  // The plane's world diagonal is that of its 2 x 2 x 0 box.
  for (const row& r : {row{0, 0, 0.1f}, row{30, 40, static_cast<float>(std::sqrt(8.0) / 50.0)}}) {
    plane->set_pix_res(r.w, r.h);
    // The frame has to be drawn first, as the uniform is read from the LED program afterwards.
    render();
    const std::vector<float> p =
        drawing_test::uniform_values(scene.sg_renderer_.get_shaders().led_gl_fp, true, "processor_param", 4);
    EXPECT_EQ(p[0], static_cast<float>(r.w));
    EXPECT_NEAR(p[2], r.pitch, 1e-6);
  }
}

// ---- Beams ----

class light_beams : public projection_pass {
 protected:
  void TearDown() override {
    // The source may be a function of the clock held by this fixture, so it is removed before the
    // fixture and its clock are gone.
    timing::set_time_source(nullptr);
    projection_pass::TearDown();
  }
  // How far each far point of the beam lies along its axis from the lens.
  static std::vector<double> reach(const std::vector<gl::vertex_c4f_n3f_v3f>& vertices) {
    std::vector<double> out;
    // The vertices come as triangles that start at the lens. One far corner of each is enough,
    // because the beam is cut square to its axis.
    for (std::size_t i = 0; i < vertices.size(); i += 3) {
      const auto& apex = vertices[i];
      const auto& far = vertices[i + 1];
      // The dot product with the lens vertex's normal, which holds the beam's axis, measures along
      // the axis and not along the longer slanted edge.
      out.push_back((far.x - apex.x) * apex.nx + (far.y - apex.y) * apex.ny + (far.z - apex.z) * apex.nz);
    }
    return out;
  }
  oxel::test::fake_clock clock;
};

TEST_F(light_beams, a_projectors_beam_reaches_past_its_frustum_by_the_throw_of_its_power) {
  virtual_camera* device = add_device("Projector", {0.0, 0.0, 3.0}, 30.0);
  view_control& v = device->get_current_view_control();
  v.pyramid_length = 0.5;
  struct row {
    double power;
    double length;
  };
  // Without power the beam is as long as the drawn frustum. A power of 2 adds sqrt(4) * 0.5 /
  // tan(15 degrees) = 3.73, which makes 4.23.
  for (const row& r : {row{0.0, 0.5}, row{2.0, 0.5 + std::sqrt(2.0 * 2.0) * 0.5 / std::tan(15.0 * std::numbers::pi / 180.0)}}) {
    SCOPED_TRACE(r.power);
    device->projector_power = r.power;
    const std::vector<gl::vertex_c4f_n3f_v3f> beam = device->projector_beam_vertices(0.5f);
    // Twelve vertices are four triangles, one for each side of the frustum.
    ASSERT_EQ(beam.size(), 12u);
    for (double d : reach(beam)) EXPECT_NEAR(d, r.length, 1e-4);
    // The alpha falls from the given value at the lens to nothing at the far end, which makes the
    // beam fade out.
    EXPECT_EQ(beam[0].a, 0.5f);
    EXPECT_EQ(beam[1].a, 0.0f);
    EXPECT_NEAR(beam[0].z, 3.0, 1e-5) << "from the lens";
  }
}

TEST_F(light_beams, the_lens_alpha_pulses_with_the_system_clock_times_the_opacity) {
  timing::set_time_source(clock.function());
  virtual_camera* device = add_device("Projector", {0.0, 0.0, 3.0}, 30.0);
  device->set_opacity(0.8, false);
  // The steps add up, so the clock has moved on by 0, 1000 and then 3500 ms when it is read.
  for (double step : {0.0, 1000.0, 2500.0}) {
    clock.advance_ms(step);
    const double t = timing::get_system_time_ms();
    EXPECT_NEAR(virtual_camera::beam_pulse_alpha(0.8, timing::get_system_time_ms()),
                0.8 * (std::cos(t * 0.001) * 0.5 + 0.5), 1e-6);
    device->draw_projector_beam();
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_NEAR(colour[3], 0.8 * (std::cos(t * 0.001) * 0.5 + 0.5), 1e-6) << "left as the lens colour";
  }
}

TEST_F(light_beams, only_perspective_views_and_solved_or_loose_calibrations_have_a_beam) {
  virtual_camera* device = add_device("Projector", {0.0, 0.0, 3.0}, 30.0);
  virtual_camera* light = add_device("Moving Light", {0.0, 0.0, 3.0}, 30.0);
  EXPECT_EQ(light->moving_light_beam_vertices(1.0f).size(), 60u);
  for (virtual_camera* d : {device, light}) {
    calibration::calibration_3d_interface& c = d->get_current_view_control().get_calib_interface();
    // Four active points without a solution stand for a calibration under way, during which the
    // projector shows no beam.
    c.set_points(std::vector<vector3>(4, vector3{0.0, 0.0, 0.0}), false);
    c.get_is_active().assign(4, true);
  }
  EXPECT_TRUE(device->projector_beam_vertices(1.0f).empty()) << "four points, not solved";
  EXPECT_EQ(light->moving_light_beam_vertices(1.0f).size(), 60u) << "a moving light has one regardless";
  // The points are made inactive before the modes are tried; otherwise the projector's beam would
  // be missing for that reason and the loop would prove nothing about it.
  for (virtual_camera* d : {device, light}) d->get_current_view_control().get_calib_interface().get_is_active().assign(4, false);
  for (int mode : {1, 2, 3, 5}) {
    SCOPED_TRACE(mode);
    device->get_current_view_control().projection_mode = mode;
    light->get_current_view_control().projection_mode = mode;
    EXPECT_TRUE(device->projector_beam_vertices(1.0f).empty());
    EXPECT_TRUE(light->moving_light_beam_vertices(1.0f).empty());
  }
}

TEST(beam_clock, counts_seconds_from_its_first_reading_and_restarts_after_2_to_the_24_ms) {
  beam_clock clock;
  // The first reading sets the start, so it gives 0 whatever the time is.
  EXPECT_EQ(clock.seconds(1000), 0.0);
  EXPECT_DOUBLE_EQ(clock.seconds(3500), 2.5);
  // The elapsed time here is exactly 2 to the 24, which still counts; the restart comes one
  // millisecond later.
  EXPECT_DOUBLE_EQ(clock.seconds(1000 + 16777216), 16777.216) << "not past the limit yet";
  EXPECT_EQ(clock.seconds(1001 + 16777216), 0.0) << "started again";
  // Time now runs from the reading that caused the restart, so 1000 ms after it gives 1 second.
  EXPECT_DOUBLE_EQ(clock.seconds(2001 + 16777216), 1.0);
}

}  // namespace
}  // namespace oxel::sg

namespace oxel::sg {
namespace {

// The GL states a frame may change on its way, by name, so that a leak
// names itself: the enables, masks, functions, bindings and texture units
// the drawing after the scene (the toolkit's texts and widgets) relies on.
std::vector<std::pair<std::string, std::vector<double>>> gl_state_snapshot() {
  // States are added in a fixed order, so two snapshots can be compared entry by entry and a
  // difference reported by its name.
  std::vector<std::pair<std::string, std::vector<double>>> states;
  // The count must be the number of values GL writes for that state, such as 2 for the polygon
  // mode and 4 for the viewport; a smaller one would let GL write past the buffer.
  const auto integers = [&](const char* name, GLenum what, int count) {
    std::vector<GLint> v(static_cast<std::size_t>(count));
    glGetIntegerv(what, v.data());
    states.emplace_back(name, std::vector<double>(v.begin(), v.end()));
  };
  const auto enabled = [&](const std::string& name, GLenum what) {
    states.emplace_back(name, std::vector<double>{glIsEnabled(what) ? 1.0 : 0.0});
  };
  for (const auto& [name, what] : std::vector<std::pair<const char*, GLenum>>{
           {"blend", GL_BLEND}, {"depth test", GL_DEPTH_TEST}, {"cull face", GL_CULL_FACE},
           {"lighting", GL_LIGHTING}, {"alpha test", GL_ALPHA_TEST}, {"stencil test", GL_STENCIL_TEST},
           {"scissor test", GL_SCISSOR_TEST}, {"polygon offset fill", GL_POLYGON_OFFSET_FILL},
           {"polygon offset line", GL_POLYGON_OFFSET_LINE}, {"colour material", GL_COLOR_MATERIAL},
           {"normalize", GL_NORMALIZE}, {"fog", GL_FOG}, {"clip plane 0", GL_CLIP_PLANE0}})
    enabled(name, what);
  GLboolean colour_mask[4] = {};
  glGetBooleanv(GL_COLOR_WRITEMASK, colour_mask);
  states.emplace_back("colour mask", std::vector<double>(colour_mask, colour_mask + 4));
  GLboolean depth_mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
  states.emplace_back("depth mask", std::vector<double>{depth_mask ? 1.0 : 0.0});
  integers("depth function", GL_DEPTH_FUNC, 1);
  integers("blend source", GL_BLEND_SRC_RGB, 1);
  integers("blend destination", GL_BLEND_DST_RGB, 1);
  integers("blend source alpha", GL_BLEND_SRC_ALPHA, 1);
  integers("blend destination alpha", GL_BLEND_DST_ALPHA, 1);
  integers("blend equation", GL_BLEND_EQUATION_RGB, 1);
  integers("polygon mode", GL_POLYGON_MODE, 2);
  integers("shade model", GL_SHADE_MODEL, 1);
  integers("viewport", GL_VIEWPORT, 4);
  integers("draw framebuffer", GL_DRAW_FRAMEBUFFER_BINDING, 1);
  integers("read framebuffer", GL_READ_FRAMEBUFFER_BINDING, 1);
  integers("draw buffer", GL_DRAW_BUFFER, 1);
  integers("program", GL_CURRENT_PROGRAM, 1);
  integers("program pipeline", GL_PROGRAM_PIPELINE_BINDING, 1);
  integers("active texture", GL_ACTIVE_TEXTURE, 1);
  integers("client active texture", GL_CLIENT_ACTIVE_TEXTURE, 1);
  integers("array buffer", GL_ARRAY_BUFFER_BINDING, 1);
  integers("element buffer", GL_ELEMENT_ARRAY_BUFFER_BINDING, 1);
  integers("matrix mode", GL_MATRIX_MODE, 1);
  GLint environment = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &environment);
  states.emplace_back("texture environment", std::vector<double>{static_cast<double>(environment)});
  for (const auto& [name, what] : std::vector<std::pair<const char*, GLenum>>{
           {"vertex array", GL_VERTEX_ARRAY}, {"normal array", GL_NORMAL_ARRAY},
           {"colour array", GL_COLOR_ARRAY}, {"texture coordinate array", GL_TEXTURE_COORD_ARRAY}})
    enabled(name, what);
  // The loop below switches the active unit, so it is remembered here and set again afterwards, or
  // the snapshot would itself change what it measures.
  GLint active = GL_TEXTURE0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  for (int unit = 0; unit < 8; ++unit) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    const std::string u = "unit " + std::to_string(unit) + " ";
    enabled(u + "texture 2D", GL_TEXTURE_2D);
    enabled(u + "texture rectangle", GL_TEXTURE_RECTANGLE);
    enabled(u + "texture 3D", GL_TEXTURE_3D);
    // The temporary string lives until the call returns, and the helper copies the name into its
    // entry before that.
    integers((u + "2D binding").c_str(), GL_TEXTURE_BINDING_2D, 1);
    integers((u + "rectangle binding").c_str(), GL_TEXTURE_BINDING_RECTANGLE, 1);
    integers((u + "3D binding").c_str(), GL_TEXTURE_BINDING_3D, 1);
    std::array<double, 16> texture_matrix{};
    glMatrixMode(GL_TEXTURE);
    glGetDoublev(GL_TEXTURE_MATRIX, texture_matrix.data());
    // The mode is left at modelview whatever it was before, so the caller has to select modelview
    // before the first snapshot.
    glMatrixMode(GL_MODELVIEW);
    states.emplace_back(u + "texture matrix", std::vector<double>(texture_matrix.begin(), texture_matrix.end()));
  }
  glActiveTexture(static_cast<GLenum>(active));
  std::array<double, 4> colour{};
  glGetDoublev(GL_CURRENT_COLOR, colour.data());
  states.emplace_back("colour", std::vector<double>(colour.begin(), colour.end()));
  return states;
}

// What the toolkit draws after the scene finds the states it left: the
// projection and shadows frames, with a textured plane, a projector (its
// depth map), an occluder and a lit LED wall, leave every state as it was,
// from a fresh context's states and from those of the toolkit's frame,
// inside which a Projector View draws (its texts go over their panels at
// equal depth: a depth function left at "less" drops them).
TEST_F(projection_pass, the_projection_and_shadows_frames_leave_every_gl_state_as_they_found_it) {
  add_device("Projector", {0.0, 0.0, 3.0}, 20.0);
  plane->set_texture(two_colour_texture(), math::quad::make_unit());
  object* cube = add_cube({0.0, 0.0, 0.5}, 0.3);
  cube->shadow_check = true;
  object* wall = add_cube({1.5, 0.0, 0.0}, 0.5);
  wall->display_mode = display_led_surface;
  wall->set_texture(two_colour_texture(), math::quad::make_unit());
  // The label holds "Light", so the frames also pass through the setting of scene lights.
  add_cube({0.0, 1.5, 1.0}, 0.1)->set_label("Key Light");
  for (const bool in_the_toolkits_frame : {false, true}) {
    SCOPED_TRACE(in_the_toolkits_frame ? "inside the toolkit's frame" : "from a fresh context");
    glMatrixMode(GL_MODELVIEW);
    if (in_the_toolkits_frame) {
      // Each pass begins by setting both the depth test and its function, so nothing carries over
      // from the pass before.
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
    } else {
      glDisable(GL_DEPTH_TEST);
      glDepthFunc(GL_LESS);
    }
    // Blending is on with a function other than GL's default, so code that resets to the defaults,
    // and does not restore, is caught.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4d(1.0, 1.0, 1.0, 1.0);
    // Errors left from the set-up are drained first, so the checks below see only what the
    // snapshot and the frames cause.
    while (glGetError() != GL_NO_ERROR) {
    }
    const auto before = gl_state_snapshot();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the states read";
    // Both modes are compared with the one snapshot taken before them, so a state lost in the
    // first frame is reported for the second as well unless that frame happens to set it back.
    for (const int mode : {sg_render_options::projection, sg_render_options::shadows}) {
      options.rendering_mode = mode;
      render();
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "mode " << mode;
      const auto after = gl_state_snapshot();
      // The loop indexes both snapshots together, so a difference in size has to end the test
      // here.
      ASSERT_EQ(after.size(), before.size());
      for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i].second, before[i].second) << "mode " << mode << ": " << before[i].first;
    }
  }
}

}  // namespace
}  // namespace oxel::sg
