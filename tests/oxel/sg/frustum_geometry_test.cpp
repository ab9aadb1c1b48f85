// A camera's view shape from its own GL matrices: the calibration gate, the
// perspective pyramid and its length, lens shift, the orthographic box, the
// mesh it makes and where the body model stands.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "oxel/math/rotation.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/gl_test_support.h"

namespace oxel::sg {
namespace {

using frustum_vector = math::vector<3, double>;
using frustum_matrix = math::matrix<4, 4, double>;

// A virtual camera at (0, 0, 2) looking at the origin (pyramid length 0.5,
// 53 degrees, aspect 16:9), with a current context.
class frustum_geometry : public gl::test::display_test {
 public:
  void SetUp() override {
    display_test::SetUp();
    if (HasFatalFailure()) return;
    window = gl::test::make_current_window();
    glViewport(0, 0, 64, 64);
    camera = dynamic_cast<virtual_camera*>(scene.add_primitive("Virtual Camera", nullptr));
    ASSERT_NE(camera, nullptr);
  }
  view_control& view() { return camera->get_current_view_control(); }
  // n active correspondences, none solved.
  void set_active_points(int n) {
    calibration::calibration_3d_interface& c = view().get_calib_interface();
    c.set_points(std::vector<frustum_vector>(static_cast<std::size_t>(n), frustum_vector{0.0, 0.0, 0.0}), false);
    c.get_is_active().assign(static_cast<std::size_t>(n), true);
  }

  std::unique_ptr<gl::gl_window> window;
  scene_graph scene;
  virtual_camera* camera = nullptr;
};

void expect_near_vector(const frustum_vector& a, const frustum_vector& b, double tolerance = 1e-5) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tolerance) << "coordinate " << k;
}

frustum_vector unit_axis(const frustum_points& f) { return math::normalized(f.axis_end - f.apex); }

// How far each far corner lies along the axis.
std::array<double, 4> depths(const frustum_points& f) {
  std::array<double, 4> d{};
  for (std::size_t i = 0; i < 4; ++i) d[i] = math::dot(f.corners[i] - f.apex, unit_axis(f));
  return d;
}

// One table over what the views give: the gate, the fields of view that
// stop at the eye and the axis, the pyramid's length and lens shift.
TEST_F(frustum_geometry, each_view_gives_its_points) {
  struct row {
    const char* name;
    std::function<void(frustum_geometry&)> set_up;
    bool drawn;
    bool corners;   // the far rectangle is written
    double length;  // of the pyramid along its axis
  };
  const std::vector<row> rows = {
      {"four active unsolved points", [](frustum_geometry& t) { t.set_active_points(4); }, false, false, 0.0},
      {"three active points", [](frustum_geometry& t) { t.set_active_points(3); }, true, true, 0.5},
      {"fovy 0", [](frustum_geometry& t) { t.view().view_fovy = 0.0; }, true, false, 0.0},
      {"fovy -5", [](frustum_geometry& t) { t.view().view_fovy = -5.0; }, true, false, 0.0},
      {"fovy 180", [](frustum_geometry& t) { t.view().view_fovy = 180.0; }, true, false, 0.0},
      {"max_plength 0", [](frustum_geometry& t) { t.view().max_plength = 0.0; }, true, true, 0.5},
      {"max_plength shorter", [](frustum_geometry& t) { t.view().max_plength = 0.2; }, true, true, 0.2},
      {"max_plength longer", [](frustum_geometry& t) { t.view().max_plength = 3.0; }, true, true, 0.5},
      {"lens shift", [](frustum_geometry& t) { t.view().c_offset = {0.3, -0.2}; }, true, true, 0.5},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    scene.clear();
    camera = dynamic_cast<virtual_camera*>(scene.add_primitive("Virtual Camera", nullptr));
    ASSERT_NE(camera, nullptr);
    r.set_up(*this);
    frustum_points f;
    f.apex = {7.0, 7.0, 7.0};  // not written when the gate closes
    ASSERT_EQ(camera->compute_frustum(f), r.drawn);
    mesh_model mesh;
    camera->build_frustum_mesh(mesh);
    if (!r.drawn) {
      expect_near_vector(f.apex, {7.0, 7.0, 7.0});
      EXPECT_EQ(mesh.get_element_count(), 0);
      continue;
    }
    expect_near_vector(f.apex, {0.0, 0.0, 2.0});
    expect_near_vector(f.axis_end, {0.0, 0.0, 0.0});
    if (!r.corners) {
      for (const frustum_vector& c : f.corners) expect_near_vector(c, {0.0, 0.0, 0.0});
      EXPECT_EQ(mesh.get_element_count(), 0) << "no mesh without a pyramid";
      continue;
    }
    // The far rectangle is perpendicular to the axis at the length.
    for (const double d : depths(f)) EXPECT_NEAR(d, r.length, 1e-9);
    for (const frustum_vector& c : f.near_corners) expect_near_vector(c, {0.0, 0.0, 0.0});
    EXPECT_EQ(mesh.get_element_count(), 5);
    EXPECT_EQ(mesh.get_facet_count(), 4);
    // Centred on the axis, unless the lens is shifted.
    const frustum_vector centre = (f.corners[0] + f.corners[1] + f.corners[2] + f.corners[3]) * 0.25;
    const frustum_vector on_axis = f.apex + unit_axis(f) * r.length;
    const bool shifted = std::string(r.name) == "lens shift";
    EXPECT_EQ(math::length(centre - on_axis) > 0.05, shifted) << math::length(centre - on_axis);
    // The bottom edge is the width: 16:9 of the left edge.
    EXPECT_NEAR(math::length(f.corners[1] - f.corners[0]) / math::length(f.corners[3] - f.corners[0]), 16.0 / 9.0,
                1e-6);
  }
}

TEST_F(frustum_geometry, portrait_mode_turns_the_pyramid_through_the_matrices) {
  view().portrait_mode = true;
  frustum_points f;
  ASSERT_TRUE(camera->compute_frustum(f));
  EXPECT_NEAR(math::length(f.corners[3] - f.corners[0]) / math::length(f.corners[1] - f.corners[0]), 16.0 / 9.0,
              1e-6)
      << "taller than wide";
}

TEST_F(frustum_geometry, a_moved_parent_moves_the_shape) {
  primitive* parent = scene.add_primitive("Null Primitive", nullptr);
  ASSERT_NE(parent, nullptr);
  camera = dynamic_cast<virtual_camera*>(scene.add_primitive("Virtual Camera", parent));
  ASSERT_NE(camera, nullptr);
  parent->set_translation({1.0, 0.5, 0.0}, false);
  frustum_points f;
  ASSERT_TRUE(camera->compute_frustum(f));
  expect_near_vector(f.apex, {1.0, 0.5, 2.0});
  expect_near_vector(f.axis_end, {1.0, 0.5, 0.0});
  for (const double d : depths(f)) EXPECT_NEAR(d, 0.5, 1e-9);
}

// The orthographic box: the near rectangle spans the orthographic size on
// the near plane, the far one lies the pyramid length beyond it; a length
// of 0 makes them one.
TEST_F(frustum_geometry, an_orthographic_view_gives_a_box_from_the_near_plane) {
  view().projection_mode = 1;
  view().ortho_width = 0.4;
  view().ortho_height = 0.3;
  for (const double length : {0.5, 0.0}) {
    SCOPED_TRACE(length);
    view().pyramid_length = length;
    frustum_points f;
    ASSERT_TRUE(camera->compute_frustum(f));
    EXPECT_NEAR(math::length(f.near_corners[1] - f.near_corners[0]), 0.8, 1e-6);
    EXPECT_NEAR(math::length(f.near_corners[3] - f.near_corners[0]), 0.6, 1e-6);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(math::length(f.corners[i] - f.near_corners[i]), static_cast<float>(length), 1e-6);
      EXPECT_LT(f.corners[i].z(), f.near_corners[i].z() + 1e-9) << "further along the view";
    }
    mesh_model mesh;
    camera->build_frustum_mesh(mesh);
    EXPECT_EQ(mesh.get_element_count(), 8);
    EXPECT_EQ(mesh.get_facet_count(), 2);
  }
}

// A solved calibration draws through the calibration's matrices and from
// its solved pose: the eye is the solved device centre, not the view's own
// eye at (0, 0, 2), and the axis runs the way the device looks.
TEST_F(frustum_geometry, a_solved_calibration_places_the_eye_at_the_solved_device) {
  set_active_points(4);
  calibration::calibration_3d_interface& c = view().get_calib_interface();
  // A device at (0.5, 0, 3) looking along -z (device z is the world's -z).
  const double focal = 1.0 / (2.0 * std::tan(0.4));
  const math::matrix<3, 3, double> flip_z(1, 0, 0, 0, -1, 0, 0, 0, -1);
  const calibration::projection_model device(1.0, focal, 0.0, {0.0, 0.0}, {0.0, 0.0}, flip_z,
                                             frustum_vector{-0.5, 0.0, 3.0});  // t = -R c
  c.set_affine_matrix((-device.get_projection_matrix()).to_matrix4());
  c.is_3D = true;
  frustum_points points;
  ASSERT_TRUE(camera->compute_frustum(points));
  EXPECT_TRUE(view().use_custom_matrix);
  expect_near_vector(points.apex, {0.5, 0.0, 3.0});
  expect_near_vector(view().get_position(), {0.5, 0.0, 3.0});
  EXPECT_NEAR(math::length(points.axis_end - points.apex), 0.5, 1e-6);
  expect_near_vector(unit_axis(points), {0.0, 0.0, -1.0});
}

// A new Camera whose key's view holds a computed projection and no
// correspondences (a solver's or a tracked device's) looks from where that
// projection and its tracked pose put it, and moves when the pose moves; it
// no longer stays at its first eye (0, 0, 2) looking along -z.
TEST_F(frustum_geometry, a_new_camera_follows_its_calibration_and_its_tracked_pose) {
  auto* tracked = dynamic_cast<virtual_camera*>(scene.add_primitive("Camera", nullptr));
  ASSERT_NE(tracked, nullptr);
  ASSERT_NE(tracked->get_current_projector_key(), nullptr);
  view_control& view = tracked->get_current_view_control();
  ASSERT_EQ(&view, tracked->get_current_projector_key()->get_current_view()) << "the key's view";
  calibration::calibration_3d_interface& c = view.get_calib_interface();
  // A device at (1, 0.5, 4) looking along -z, then tracked 0.5 along x.
  const double focal = 1.0 / (2.0 * std::tan(0.4));
  const math::matrix<3, 3, double> flip_z(1, 0, 0, 0, -1, 0, 0, 0, -1);
  const calibration::projection_model device(1.25, focal, 0.0, {0.05, 0.0}, {0.0, 0.0}, flip_z,
                                             frustum_vector{-1.0, 0.5, 4.0});  // t = -R c
  c.set_affine_matrix((-device.get_projection_matrix()).to_matrix4());
  c.is_3D = true;
  const frustum_vector seen{0.2, 0.1, 0.0};
  for (const double shift : {0.0, 0.5}) {
    SCOPED_TRACE(testing::Message() << "tracked shift " << shift);
    c.set_pose_transform(frustum_matrix::translation(-shift, 0.0, 0.0));
    const frustum_vector eye{1.0 + shift, 0.5, 4.0};
    frustum_points points;
    ASSERT_TRUE(tracked->compute_frustum(points));
    expect_near_vector(points.apex, eye);
    EXPECT_LT(unit_axis(points).z(), -0.99) << "looking along -z through the image centre, off the lens axis";
    expect_near_vector(frustum_vector(tracked->get_device_model_matrix().get_column3(3)), eye);
    // A point through the view's matrices lands where the calibration
    // projects it (0 to 1, y down).
    view.capture_gl_matrices(tracked->get_parent_world_matrix());
    const frustum_vector window = view.project_point(seen);
    const frustum_vector image = c.project_point(seen, true, true);
    EXPECT_NEAR(window.x() / 64.0, image.x(), 1e-6);
    EXPECT_NEAR(1.0 - window.y() / 64.0, image.y(), 1e-6);
  }
}

TEST_F(frustum_geometry, the_body_model_turns_for_portrait_and_while_uncalibrated) {
  const frustum_matrix pose = frustum_matrix::from_3x4(view().get_view_matrix(), {0.0, 0.0, 0.0, 1.0});
  const frustum_matrix quarter = math::rotation4_z(std::numbers::pi / 2.0);
  const frustum_matrix half = math::rotation4_y(std::numbers::pi);
  struct row {
    bool portrait;
    int active_points;
    frustum_matrix expected;
  };
  const row rows[] = {{false, 0, pose * half},
                      {true, 0, pose * quarter * half},
                      {false, 4, pose},
                      {true, 4, pose * quarter}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "portrait " << r.portrait << " points " << r.active_points);
    view().portrait_mode = r.portrait;
    set_active_points(r.active_points);
    const frustum_matrix m = camera->get_device_model_matrix();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.data()[i], r.expected.data()[i], 1e-12) << i;
  }
}

TEST(primitive_vertex_info, the_positions_are_those_of_the_vertex_info_list_in_order) {
  singleton<model_library>::get_instance()->create_builtin_model("Cube Full", 24);
  scene_graph scene;
  primitive* box = scene.add_primitive("Cube Full", nullptr);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->get_vertex_info_positions().empty());
  box->rebuild_vertex_info();
  const std::vector<frustum_vector> model = box->get_model_vertices();
  ASSERT_FALSE(model.empty());
  EXPECT_EQ(box->get_vertex_info_positions(), model);
  box->move_vertex(0, model[0] + frustum_vector{0.0, 0.0, 1.0});
  EXPECT_NEAR(box->get_vertex_info_positions()[0].z(), model[0].z() + 1.0, 1e-12) << "moved points as they are now";
}

}  // namespace
}  // namespace oxel::sg
