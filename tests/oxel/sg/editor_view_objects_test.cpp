// Objects of the scene as the editor's 3D view draws them, read back as
// pixels: a view solved from its correspondences and a Camera that follows
// its calibration draw their pyramids at the device's pose, and the
// built-in Cube is closed on every side.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "oxel/math/rotation.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "tests/oxel/sg/scene_drawing_support.h"

namespace oxel::sg {
namespace {

using namespace drawing_test;
using vec3 = math::vector<3, double>;
using mat4 = math::matrix<4, 4, double>;

constexpr int size = 128;
// Long enough for the pyramids to cover many pixels.
constexpr double pyramid_length = 1.5;

// Which pixels are lit, bottom row first.
using lit_mask = std::vector<bool>;

int lit_count(const lit_mask& mask) { return static_cast<int>(std::count(mask.begin(), mask.end(), true)); }

// Pixels lit in `a` with no lit pixel of `b` within one pixel of them.
int strays(const lit_mask& a, const lit_mask& b) {
  const auto lit_near = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int px = x + dx, py = y + dy;
        if (px >= 0 && py >= 0 && px < size && py < size && b[static_cast<std::size_t>(py * size + px)]) return true;
      }
    return false;
  };
  int n = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) n += a[static_cast<std::size_t>(y * size + x)] && !lit_near(x, y) ? 1 : 0;
  return n;
}

// Pixels lit in both.
int overlap(const lit_mask& a, const lit_mask& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] && b[i] ? 1 : 0;
  return n;
}

// The editor of a scene drawing its 3D view into a 128 x 128 target over a
// black background, without grid or axes.
class editor_view_objects : public drawing_fixture {
 protected:
  void SetUp() override {
    drawing_fixture::SetUp();
    if (HasFatalFailure()) return;
    make_target(size, size);
    if (HasFatalFailure()) return;
    scene = std::make_unique<scene_graph>();
    editor = &scene->sg_ui_;
    editor->view_control = view_control();
    editor->m_bg = {0.0, 0.0, 0.0};
    editor->show_grid = false;
    editor->show_axis = false;
    editor->rendering_mode = sg_render_options::texture;
  }
  void TearDown() override {
    scene.reset();
    drawing_fixture::TearDown();
  }
  std::vector<rgba> draw_view() {
    glViewport(0, 0, size, size);
    clear();
    editor->render_scene(size, size, false, -1);
    return read_all();
  }
  // The lit pixels of the view with only `shown` visible.
  lit_mask draw_alone(primitive* shown) {
    for (primitive* p : scene->get_primitive_list()) p->set_opacity(p == shown ? 1.0 : 0.0, false);
    const std::vector<rgba> pixels = draw_view();
    lit_mask mask;
    for (const rgba& p : pixels) mask.push_back(is_lit(p));
    return mask;
  }
  virtual_camera* add_camera(const char* kind) {
    auto* camera = dynamic_cast<virtual_camera*>(scene->add_primitive(kind, nullptr));
    EXPECT_NE(camera, nullptr);
    return camera;
  }
  // A camera of the kind whose own frame is the device's pose: where a
  // device there draws its pyramid when nothing is calibrated.
  virtual_camera* add_device_reference(const char* kind, const vec3& eye, const vec3& aim, double fovy,
                                       double aspect) {
    virtual_camera* device = add_camera(kind);
    if (device == nullptr) return nullptr;
    view_control& view = device->get_current_view_control();
    view.set_position(eye);
    // Its axis ends at the pyramid's length, as a calibrated view's does.
    view.aim_at(eye + math::normalized(aim - eye) * pyramid_length);
    view.view_fovy = fovy;
    view.view_aspect_ratio = aspect;
    view.pyramid_length = pyramid_length;
    return device;
  }
  // The editor looks from above and in front of the stage, in perspective.
  void look_at_the_stage() {
    view_control& view = editor->view_control;
    view.set_position({1.5, 3.0, 6.0});
    view.aim_at({-0.4, 0.0, 1.2});
    view.view_fovy = 40.0;
  }

  std::unique_ptr<scene_graph> scene;
  sg_ui* editor = nullptr;
};

// A device at (-1.3, 0.6, 1) looking down and to the left, 40 degrees,
// 4:3; the pixel positions of eight points through it, 0 to 1 with y down.
struct solved_device {
  vec3 eye{-1.3, 0.6, 1.0};
  vec3 aim{-1.8, 0.2, -1.5};
  double fovy = 40.0;
  double aspect = 4.0 / 3.0;
  std::vector<vec3> points{{-2.1, -0.5, -1.5}, {-1.1, -0.5, -1.8}, {-1.4, 0.7, -1.6}, {-2.3, 0.5, -1.2},
                           {-2.0, -0.4, -0.4}, {-1.2, -0.3, -0.6}, {-1.5, 0.6, -0.3}, {-1.9, 0.1, -0.9}};
  std::vector<vec3> image;

  // The image positions as the device sees the points.
  void take_image() {
    view_control device;
    device.set_position(eye);
    device.aim_at(aim);
    device.view_fovy = fovy;
    device.view_aspect_ratio = aspect;
    glViewport(0, 0, 64, 48);
    device.capture_gl_matrices(mat4::identity());
    glViewport(0, 0, size, size);
    for (const vec3& p : points) {
      const vec3 w = device.project_point(p);
      image.push_back({w.x() / 64.0, 1.0 - w.y() / 48.0, 1.0});
    }
  }
};

// Before its solve a new camera draws its pyramid at its first eye (0, 0, 2);
// once its correspondences are solved it draws it where the device stands,
// as a camera placed there by hand does, and nowhere near the old place.
TEST_F(editor_view_objects, a_view_solved_from_its_correspondences_draws_its_pyramid_at_the_solved_pose) {
  look_at_the_stage();
  solved_device device;
  device.take_image();
  ASSERT_EQ(device.image.size(), device.points.size());

  virtual_camera* reference =
      add_device_reference("Virtual Camera", device.eye, device.aim, device.fovy, device.aspect);
  virtual_camera* solved = add_camera("Virtual Camera");
  ASSERT_NE(reference, nullptr);
  ASSERT_NE(solved, nullptr);
  solved->get_current_view_control().view_aspect_ratio = device.aspect;
  solved->get_current_view_control().pyramid_length = pyramid_length;

  const lit_mask at_the_device = draw_alone(reference);
  const lit_mask first = draw_alone(solved);
  ASSERT_GT(lit_count(at_the_device), 150) << "the device's pyramid is in view";
  ASSERT_GT(lit_count(first), 150) << "the new camera's pyramid is in view";
  ASSERT_LT(overlap(at_the_device, first), lit_count(first) / 20) << "the two places are apart on the screen";

  calibration::calibration_3d_interface& calibration = solved->get_current_view_control().get_calib_interface();
  ASSERT_TRUE(calibration.set_correspondences(device.points, device.image,
                                              std::vector<bool>(device.points.size(), true), false, true, false));
  ASSERT_TRUE(calibration.has_computed_calibration());
  const lit_mask after = draw_alone(solved);
  EXPECT_LT(strays(after, at_the_device), lit_count(at_the_device) / 20) << "the solved pyramid lies on the device's";
  EXPECT_LT(strays(at_the_device, after), lit_count(at_the_device) / 20) << "and covers all of it";
  EXPECT_LT(overlap(after, first), lit_count(first) / 20) << "nothing is left at the first eye";
}

// A new Camera whose key's view holds a computed projection and no
// correspondences (a solver's or a tracked device's) draws its pyramid where
// that projection and its tracked pose put it, and moves with the pose; it
// does not stay at its first eye (0, 0, 2).
TEST_F(editor_view_objects, a_new_camera_draws_its_pyramid_where_its_calibration_and_tracked_pose_put_it) {
  look_at_the_stage();
  auto* tracked = add_camera("Camera");
  ASSERT_NE(tracked, nullptr);
  view_control& view = tracked->get_current_view_control();
  view.pyramid_length = pyramid_length;
  const lit_mask first = draw_alone(tracked);
  ASSERT_GT(lit_count(first), 150) << "the new camera's pyramid is in view";

  // A device at (-1.2, 0.5, 1.5) looking along -z, 0.8 radians wide (the
  // focal is in image widths), 5:4.
  const double focal = 1.0 / (2.0 * std::tan(0.4));
  const double fovy = 2.0 * std::atan(std::tan(0.4) / 1.25) * 180.0 / std::numbers::pi;
  const vec3 device_eye{-1.2, 0.5, 1.5};
  const math::matrix<3, 3, double> flip_z(1, 0, 0, 0, -1, 0, 0, 0, -1);
  const calibration::projection_model device(1.25, focal, 0.0, {0.0, 0.0}, {0.0, 0.0}, flip_z,
                                             vec3{1.2, 0.5, 1.5});  // t = -R c
  calibration::calibration_3d_interface& calibration = view.get_calib_interface();
  calibration.set_affine_matrix((-device.get_projection_matrix()).to_matrix4());
  calibration.is_3D = true;
  ASSERT_TRUE(calibration.has_computed_calibration());
  ASSERT_FALSE(calibration.has_enough_active_points()) << "no correspondences";

  lit_mask before_tracking;
  for (const double shift : {0.0, -0.7}) {
    SCOPED_TRACE(testing::Message() << "tracked shift " << shift);
    calibration.set_pose_transform(mat4::translation(-shift, 0.0, 0.0));
    const vec3 eye = device_eye + vec3{shift, 0.0, 0.0};
    virtual_camera* reference = add_device_reference("Camera", eye, eye - vec3{0.0, 0.0, 1.0}, fovy, 1.25);
    ASSERT_NE(reference, nullptr);
    const lit_mask at_the_device = draw_alone(reference);
    const lit_mask drawn = draw_alone(tracked);
    ASSERT_GT(lit_count(at_the_device), 150) << "the device's pyramid is in view";
    EXPECT_LT(strays(drawn, at_the_device), lit_count(at_the_device) / 20) << "the pyramid lies on the device's";
    EXPECT_LT(strays(at_the_device, drawn), lit_count(at_the_device) / 20) << "and covers all of it";
    EXPECT_LT(overlap(drawn, first), lit_count(first) / 10) << "nothing is left at the first eye";
    if (before_tracking.empty()) before_tracking = drawn;
    else EXPECT_GT(strays(drawn, before_tracking), lit_count(drawn) / 4) << "the pyramid moved with the pose";
    scene->remove_primitive(reference->get_id());
  }
}

// The Cube is closed: looked into along a diagonal, each of the three faces
// that a cube of three inner walls would leave open (the rays through it
// leave by another of them) shows the cube's colour on every pixel, never
// the background, in the textured and the shaded modes.
TEST_F(editor_view_objects, the_built_in_cube_shows_every_face_closed) {
  singleton<model_library>::get_instance()->create_builtin_model("Cube", 0);
  ASSERT_NE(scene->add_primitive("Cube", nullptr), nullptr);
  editor->m_bg = {0.25, 0.5, 0.75};
  const rgba background{64, 128, 191, 255};
  struct face {
    const char* name;
    vec3 centre, u, v;  // the face's middle and its two half edges
    vec3 eye;           // orthographic, looking at the origin
  };
  const face faces[] = {
      {"+z", {0.0, 0.0, 0.5}, {0.5, 0.0, 0.0}, {0.0, 0.5, 0.0}, {-3.0, 0.0, 3.0}},
      {"+x", {0.5, 0.0, 0.0}, {0.0, 0.0, 0.5}, {0.0, 0.5, 0.0}, {3.0, -3.0, 0.0}},
      {"+y", {0.0, 0.5, 0.0}, {0.5, 0.0, 0.0}, {0.0, 0.0, 0.5}, {0.0, 3.0, -3.0}},
  };
  for (const int mode : {sg_render_options::texture, sg_render_options::projection}) {
    for (const face& f : faces) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", face " << f.name);
      editor->rendering_mode = mode;
      view_control& view = editor->view_control;
      view = view_control();
      view.view_fovy = 0.0;
      view.ortho_width = 1.0;
      view.set_position(f.eye);
      view.aim_at({0.0, 0.0, 0.0});
      const std::vector<rgba> pixels = draw_view();
      view.capture_gl_matrices(mat4::identity());
      const auto pixel_of = [&](double a, double b) {
        const vec3 w = view.project_point(f.centre + f.u * a + f.v * b);
        return std::array<int, 2>{static_cast<int>(std::floor(w.x())), static_cast<int>(std::floor(w.y()))};
      };
      for (const auto& corner : {pixel_of(-1.0, -1.0), pixel_of(1.0, 1.0)})
        ASSERT_TRUE(corner[0] >= 0 && corner[1] >= 0 && corner[0] < size && corner[1] < size) << "the face is in view";
      const auto middle = pixel_of(0.0, 0.0);
      const rgba colour = at(pixels, middle[0], middle[1]);
      EXPECT_GT(std::abs(colour[0] - background[0]) + std::abs(colour[1] - background[1]) +
                    std::abs(colour[2] - background[2]),
                60)
          << "the face's middle is not the background";
      if (mode == sg_render_options::texture) {
        EXPECT_TRUE(is_white(colour)) << "an untextured object is white";
      }
      // Every pixel of the face, short of its edges, has the middle's colour.
      int other = 0;
      for (int i = -58; i <= 58; ++i)
        for (int j = -58; j <= 58; ++j) {
          const auto p = pixel_of(i / 60.0, j / 60.0);
          const rgba c = at(pixels, p[0], p[1]);
          other += std::abs(c[0] - colour[0]) + std::abs(c[1] - colour[1]) + std::abs(c[2] - colour[2]) > 12 ? 1 : 0;
        }
      EXPECT_EQ(other, 0) << "of the face's pixels";
    }
  }
}

}  // namespace
}  // namespace oxel::sg
