// Cameras and projectors in the 3D view, read back as pixels: what opacity
// 0 leaves, the additive faces, the up marker, the wire shapes of the
// non-planar views and the lens points.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "oxel/sg/mesh_model.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "tests/oxel/sg/scene_drawing_support.h"

namespace oxel::sg {
namespace {

using namespace drawing_test;
using camera_point = math::vector<3, double>;

// A box of half size 0.1 about the origin, as a body model.
void add_body_model(const std::string& name) {
  auto body = std::make_shared<mesh_model>();
  for (int k = 0; k < 8; ++k)
    body->add_vertex({(k & 1) != 0 ? 0.1 : -0.1, (k & 2) != 0 ? 0.1 : -0.1, (k & 4) != 0 ? 0.1 : -0.1});
  for (const auto& q : {std::array{0, 1, 3, 2}, std::array{4, 6, 7, 5}, std::array{0, 4, 5, 1}, std::array{2, 3, 7, 6},
                        std::array{0, 2, 6, 4}, std::array{1, 5, 7, 3}})
    body->add_quad(q[0], q[1], q[2], q[3]);
  body->compute_bounding_box();
  singleton<model_library>::get_instance()->name_model(*body, name);
  singleton<model_library>::get_instance()->add_model(body);
}

// Cameras at (0, 0, 2) looking at the origin: the pyramid reaches back to
// z = 1.5 and spans +-0.44 across, +-0.25 up and down there.
class camera_drawing : public drawing_fixture {
 protected:
  void SetUp() override {
    drawing_fixture::SetUp();
    if (HasFatalFailure()) return;
    make_target(64, 64);
    add_body_model("test_body_box");
    clear();
  }
  virtual_camera* add_camera(const char* kind) {
    auto* camera = dynamic_cast<virtual_camera*>(scene.add_primitive(kind, nullptr));
    EXPECT_NE(camera, nullptr);
    if (camera == nullptr) return nullptr;
    camera->set_silhouette_opacity(1.0);
    if (auto* device = dynamic_cast<projector*>(camera)) device->body_model.model_file_name = "test_body_box";
    return camera;
  }
  static void draw(primitive& p, const std::array<double, 4>& colour = {1.0, 1.0, 1.0, 1.0}) {
    render_options options;
    options.color = colour;
    p.render(options);
  }
  // From the side (+x): the apex on the left, the far rectangle on the right.
  void look_from_the_side() { look({1.2, 0.0, 1.75}, {0.0, 0.0, 1.75}); }
  // Pixel of a point seen from the side: 53 pixels per unit about (0, 0, 1.75).
  static std::array<int, 2> side_pixel(double y, double z) {
    const double per_unit = 32.0 / (1.2 * std::tan(26.5 * 3.14159265358979 / 180.0));
    return {static_cast<int>(32 + (1.75 - z) * per_unit), static_cast<int>(32 + y * per_unit)};
  }
  // Straight down -z onto the x-y plane, 16 pixels per unit, no perspective.
  void look_from_the_front() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2.0, 2.0, -2.0, 2.0, -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }

  scene_graph scene;
};

TEST_F(camera_drawing, at_opacity_zero_a_camera_draws_nothing_and_a_projector_only_its_body) {
  look_from_the_side();
  virtual_camera* camera = add_camera("Virtual Camera");
  draw(*camera);
  const auto inside = side_pixel(0.0, 1.65);
  const auto body = side_pixel(0.0, 2.07);
  ASSERT_TRUE(is_lit(at(read_all(), inside[0], inside[1]))) << "a visible camera shows its pyramid";
  clear();
  camera->set_opacity(0.0, false);
  draw(*camera);
  EXPECT_EQ(count(read_all(), is_lit), 0);

  virtual_camera* device = add_camera("Projector");
  device->set_opacity(0.0, false);
  draw(*device, {0.0, 1.0, 0.0, 1.0});
  const std::vector<rgba> pixels = read_all();
  EXPECT_TRUE(is_green(at(pixels, body[0], body[1]))) << "the body behind the eye";
  EXPECT_FALSE(is_lit(at(pixels, inside[0], inside[1]))) << "no faces";
  EXPECT_FALSE(near(pixels, side_pixel(0.25, 1.5)[0], side_pixel(0.25, 1.5)[1], 1, is_lit)) << "no edges";
}

// The faces add up with depth writes off: a second camera in the same place
// brightens the pyramid, even with the depth test on.
TEST_F(camera_drawing, overlapping_frusta_add_up) {
  look_from_the_side();
  glEnable(GL_DEPTH_TEST);
  const auto inside = side_pixel(0.0, 1.65);
  virtual_camera* first = add_camera("Virtual Camera");
  draw(*first);
  const int once = at(read_all(), inside[0], inside[1])[0];
  virtual_camera* second = add_camera("Virtual Camera");
  draw(*second);
  const int twice = at(read_all(), inside[0], inside[1])[0];
  glDisable(GL_DEPTH_TEST);
  // Two faces of 0.1 white on the line of sight per camera.
  EXPECT_TRUE(near_level(once, 51, 4)) << once;
  EXPECT_TRUE(near_level(twice, 102, 6)) << twice;
  GLboolean writes = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
  EXPECT_TRUE(writes) << "depth writes back on";
}

// Seen from behind the eye the pyramid covers the far rectangle; above its
// top edge only the up marker stands, and nothing below the bottom edge.
TEST_F(camera_drawing, the_up_marker_stands_on_the_images_top_edge) {
  look({0.0, 0.0, 3.0}, {0.0, 0.0, 0.0});
  virtual_camera* camera = add_camera("Virtual Camera");
  draw(*camera);
  const std::vector<rgba> pixels = read_all();
  // The far rectangle's top edge (y = 0.25 at 1.5 from the eye) is 10.6
  // pixels above the centre; the marker's middle 14 above it.
  EXPECT_TRUE(is_lit(at(pixels, 32, 45)));
  EXPECT_FALSE(near(pixels, 32, 19, 1, is_lit));
  EXPECT_FALSE(near(pixels, 24, 45, 1, is_lit)) << "narrower than the image";
}

// Cylinder, Spherical and CubeMap views are yellow wire shapes in the
// camera's own transform: half as wide again at scale 1.5.
TEST_F(camera_drawing, non_planar_views_are_yellow_wire_shapes_that_scale_with_the_camera) {
  look_from_the_front();
  struct row {
    int mode;
    double half_width;  // at scale 1, in units
  };
  for (const row& r : {row{3, 1.0}, row{2, 0.5}, row{5, 0.5}}) {
    SCOPED_TRACE(r.mode);
    for (const double scale : {1.0, 1.5}) {
      clear();
      scene.clear();
      virtual_camera* camera = add_camera("Virtual Camera");
      camera->get_current_view_control().projection_mode = r.mode;
      camera->set_translation({0.0, 0.0, 0.0}, false);
      camera->set_scale({scale, scale, scale}, false);
      draw(*camera, {0.2, 0.3, 0.4, 1.0});
      const std::vector<rgba> pixels = read_all();
      int widest = -1;
      for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 64; ++y) {
          const rgba& p = at(pixels, x, y);
          if (!is_lit(p)) continue;
          EXPECT_TRUE(is_yellow(p)) << x << ", " << y;
          widest = std::max(widest, std::abs(x - 32));
        }
      EXPECT_NEAR(widest, 16.0 * r.half_width * scale, 2.0) << "scale " << scale;
    }
  }
}

TEST_F(camera_drawing, lens_points_are_large_blue_points) {
  look_from_the_front();
  virtual_camera* camera = add_camera("Virtual Camera");
  camera->extension_points = {{1.2, 1.2, 2.0}, {-1.2, 1.2, 2.0}};
  draw(*camera);
  const std::vector<rgba> pixels = read_all();
  EXPECT_TRUE(is_blue(at(pixels, 51, 51)));
  EXPECT_TRUE(is_blue(at(pixels, 12, 51)));
  EXPECT_TRUE(is_blue(at(pixels, 51 + 6, 51))) << "15 pixels wide";
  EXPECT_FALSE(is_lit(at(pixels, 51, 12)));
}

// The pick tells primitives by the colour they drew: a camera or projector
// drawn for it shows its outline, eye, axis and lens points (and a
// projector its body) in exactly that colour, whatever its opacities, and
// a wire-shape view its shape.
TEST_F(camera_drawing, the_pick_drawing_is_flat_in_the_id_colour) {
  look_from_the_side();
  const rgba id{3, 1, 0, 255};
  struct row {
    const char* kind;
    int mode;
    double opacity;
  };
  for (const row& r : {row{"Virtual Camera", 0, 1.0}, row{"Projector", 0, 0.0}, row{"Projector", 1, 1.0},
                       row{"Virtual Camera", 3, 1.0}}) {
    SCOPED_TRACE(std::string(r.kind) + " mode " + std::to_string(r.mode));
    clear();
    scene.clear();
    virtual_camera* camera = add_camera(r.kind);
    camera->get_current_view_control().projection_mode = r.mode;
    camera->set_opacity(r.opacity, false);
    camera->extension_points = {{0.0, 0.0, 1.6}};
    glEnable(GL_BLEND);
    render_options options;
    options.color = {3.0 / 255.0, 1.0 / 255.0, 0.0, 1.0};
    options.id_colour = true;
    camera->render(options);
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "the caller's blending is given back";
    glDisable(GL_BLEND);
    const std::vector<rgba> pixels = read_all();
    const int drawn = count(pixels, [&](const rgba& p) { return p == id; });
    const int black = count(pixels, [](const rgba& p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; });
    EXPECT_GT(drawn, 20);
    EXPECT_EQ(drawn + black, 64 * 64) << "nothing but the id colour";
  }
}

}  // namespace
}  // namespace oxel::sg
