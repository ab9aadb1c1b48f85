// The editor's planning tools: the ray-triangle test, the extension of the
// selected projectors onto the scene, the projection study of a device and
// its table.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

#include "oxel/math/ray_triangle.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/gl_test_support.h"

namespace oxel::sg {
namespace {

using vec3 = math::vector<3, double>;

// The intersection returns the parameter t of origin + t * direction, not a distance. Zero stands
// for every miss, which is why a hit closer than 0.00001 is also reported as zero. A caller has to
// treat 0 as no hit and check the sign itself, since surfaces behind the origin come back
// negative.
TEST(ray_triangle, hits_from_either_side_and_misses_parallel_outside_and_too_near) {
  const vec3 a{0.0, 0.0, 0.0}, b{1.0, 0.0, 0.0}, c{0.0, 1.0, 0.0};
  const struct {
    vec3 origin;
    vec3 direction;
    double t;
    const char* what;
  } cases[] = {
      {{0.2, 0.2, 1.0}, {0.0, 0.0, -1.0}, 1.0, "in front"},
      {{0.2, 0.2, -2.0}, {0.0, 0.0, -1.0}, -2.0, "behind the origin: a negative parameter"},
      {{0.2, 0.2, 1.0}, {0.0, 0.0, -0.5}, 2.0, "the parameter scales with the direction"},
      {{0.2, 0.2, 1.0}, {1.0, 0.0, 0.0}, 0.0, "parallel"},
      {{0.2, 0.2, 1.0}, {1.0, 0.0, 0.000005}, 0.0, "determinant within 0.00001"},
      {{0.8, 0.8, 1.0}, {0.0, 0.0, -1.0}, 0.0, "beyond the hypotenuse"},
      {{-0.1, 0.2, 1.0}, {0.0, 0.0, -1.0}, 0.0, "left of the triangle"},
      {{0.2, 0.2, 0.000005}, {0.0, 0.0, -1.0}, 0.0, "closer than 0.00001"},
  };
  for (const auto& k : cases)
    EXPECT_NEAR(math::intersect_ray_triangle(k.origin, k.direction, a, b, c), k.t, 1e-6) << k.what;
}

// A flat square of side 40 in its own z = 0 plane, centred on the origin.
void add_wall_model(const std::string& name) {
  // The vertices go in first because the quad refers to them by index, and the bounding box is
  // computed from the finished geometry before the library gets the model. The name given here is
  // the one that add_primitive later looks up.
  auto wall = std::make_shared<mesh_model>();
  for (const vec3& p : {vec3{-20.0, -20.0, 0.0}, vec3{20.0, -20.0, 0.0}, vec3{20.0, 20.0, 0.0}, vec3{-20.0, 20.0, 0.0}})
    wall->add_vertex(p);
  wall->add_quad(0, 1, 2, 3);
  wall->compute_bounding_box();
  singleton<model_library>::get_instance()->name_model(*wall, name);
  singleton<model_library>::get_instance()->add_model(wall);
}

// Shared setup for the tests that need a GL context: a current 64 x 64 window, a fresh scene per
// test and the wall model registered by name. The helpers place devices and walls in that scene
// and set the selection on which the editor's commands work.
class editor_planning : public gl::test::display_test {
 protected:
  void SetUp() override {
    display_test::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // code below would go on without a usable display.
    if (HasFatalFailure()) return;
    add_wall_model("planning_wall");
    window = gl::test::make_current_window(0, 0, 64);
    glViewport(0, 0, 64, 64);
  }
  sg_ui& editor() { return scene.sg_ui_; }
  // A device whose view stands at the eye looking along -z, drawn once.
  projector* add_device(const std::string& kind, const vec3& eye, const vec3& aim) {
    // The cast is unchecked, so kind must name a primitive that really is a projector; the tests
    // pass "Projector" and "Camera".
    auto* device = static_cast<projector*>(scene.add_primitive(kind, nullptr));
    device->set_translation(eye, true);
    view_control& view = device->get_current_view_control();
    // The aim is a point in world space, not a direction. Position and aim must both be set before
    // the matrices are captured, because unprojection uses the captured state; a later change of
    // the view needs a new capture.
    view.aim_at(aim);
    view.capture_gl_matrices(math::matrix<4, 4, double>::identity());
    return device;
  }
  object* add_wall(double z) {
    auto* wall = static_cast<object*>(scene.add_primitive("planning_wall", nullptr));
    wall->set_translation({0.0, 0.0, z}, true);
    return wall;
  }
  void select_only(primitive* p) {
    scene.deselect_all();
    p->sel = true;
  }
  // Members are destroyed in reverse order, so declaring the window before the scene keeps the GL
  // context alive while the scene is torn down.
  std::unique_ptr<gl::gl_window> window;
  scene_graph scene;
};

TEST_F(editor_planning, extension_stretches_the_throw_to_the_nearest_visible_surface) {
  add_wall(-6.0);
  add_wall(-4.0);
  // Hidden, decorative and too near surfaces on the way take nothing.
  add_wall(-3.0)->set_opacity(0.0, true);
  add_wall(-2.0)->display_mode = display_decorative;
  add_wall(-0.05);
  projector* device = add_device("Projector", {0.0, 0.0, 0.0}, {0.0, 0.0, -1.0});
  select_only(device);
  // The command is sent as a user interface event, which also covers the mapping from id to
  // action; the next test calls the extension directly.
  oglui::event e(0, editor().ui_id_base + 2380);
  EXPECT_TRUE(editor().process_event(e));
  const vec3 scale = device->get_scale();
  EXPECT_NEAR(scale.x(), 1.0, 1e-9);
  EXPECT_NEAR(scale.y(), 1.0, 1e-9);
  // Of the five walls only those at -6 and -4 qualify, and the nearer one wins. Only the z scale
  // changes, so the throw grows without widening the device in x or y.
  EXPECT_NEAR(scale.z(), 4.0, 1e-5) << "the throw ends on the wall 4 away";
  // This is an assertion because the checks below index up to element 4.
  ASSERT_EQ(device->extension_points.size(), 5u);
  for (const vec3& p : device->extension_points) EXPECT_NEAR(p.z(), -4.0, 1e-5);
  EXPECT_NEAR(device->extension_points[0].x(), 0.0, 1e-5) << "the centre ray first";
  EXPECT_LT(device->extension_points[1].x(), 0.0) << "then bottom-left";
  EXPECT_LT(device->extension_points[1].y(), 0.0);
  EXPECT_GT(device->extension_points[2].y(), 0.0) << "top-left";
  EXPECT_GT(device->extension_points[3].x(), 0.0) << "top-right";
  EXPECT_LT(device->extension_points[4].y(), 0.0) << "bottom-right";
}

TEST_F(editor_planning, a_device_facing_nothing_keeps_its_scale_and_its_own_position_five_times) {
  add_wall(-4.0);
  // The device looks along +z while the wall lies at z = -4, behind it. The ray test reports such
  // a wall with a negative parameter, which must not count as a surface to extend to.
  projector* device = add_device("Projector", {0.0, 1.0, 0.0}, {0.0, 1.0, 5.0});
  const vec3 scale = device->get_scale();
  select_only(device);
  editor().extend_selected_projectors();
  EXPECT_EQ(device->get_scale(), scale);
  ASSERT_EQ(device->extension_points.size(), 5u);
  for (const vec3& p : device->extension_points) EXPECT_EQ(p, (vec3{0.0, 1.0, 0.0}));
}

// The worked example: at the origin along -z, 30 degrees, 16:9, throw 10,
// 10 kilo-lumens, 1920 x 1080.
projector* set_up_example(projector* device) {
  view_control& view = device->get_current_view_control();
  view.view_fovy = 30.0;
  view.view_aspect_ratio = 16.0 / 9.0;
  view.pyramid_length = 10.0;
  view.set_distance(10.0);
  device->projector_power = 10.0;
  device->projector_resolution = {1920, 1080};
  view.capture_gl_matrices(math::matrix<4, 4, double>::identity());
  return device;
}

TEST_F(editor_planning, the_projection_study_of_the_worked_example_and_its_failure_cases) {
  projector* device = set_up_example(add_device("Projector", {0.0, 0.0, 0.0}, {0.0, 0.0, -1.0}));
  const projection_study s = device->compute_projection_study();
  EXPECT_NEAR(s.throw_distance, 10.0, 1e-9);
  EXPECT_NEAR(s.cone_base_height, 5.359, 5e-4);
  EXPECT_NEAR(s.cone_base_width, 9.527, 5e-4);
  EXPECT_NEAR(s.area, 51.055, 5e-4);
  EXPECT_NEAR(s.diagonal, 10.931, 5e-4);
  EXPECT_NEAR(s.lux, 195.865, 5e-4);
  EXPECT_NEAR(s.pixel_width, 4.962, 5e-4);
  EXPECT_NEAR(s.pixel_height, 4.962, 5e-4);
  EXPECT_NEAR(s.lens, 1.050, 5e-4);
  EXPECT_NEAR(s.fov_x, 50.942, 5e-4);
  EXPECT_NEAR(s.fov_y, 30.0, 1e-9);
  EXPECT_NEAR(s.azimuth, 0.0, 1e-9);
  EXPECT_NEAR(s.altitude, 0.0, 1e-9);
  // Turned a quarter to the right and up: the aim's heading and elevation.
  view_control& view = device->get_current_view_control();
  // Azimuth is measured from -z towards +x, so a heading along +x gives 90. The rise of 1 over a
  // horizontal run of 1 gives an altitude of 45.
  view.aim_at({1.0, 1.0, 0.0});
  const projection_study turned = device->compute_projection_study();
  EXPECT_NEAR(turned.azimuth, 90.0, 1e-6);
  EXPECT_NEAR(turned.altitude, 45.0, 1e-6);
  view.aim_at({0.0, 0.0, -1.0});
  // Portrait: the pixel edges swap (the image-height edge across the
  // horizontal resolution).
  view.portrait_mode = true;
  view.capture_gl_matrices(math::matrix<4, 4, double>::identity());
  const projection_study portrait = device->compute_projection_study();
  // The expected values use the portrait study's own base sizes, so these lines pin which edge
  // goes with which resolution, not the sizes themselves.
  EXPECT_NEAR(portrait.pixel_width, portrait.cone_base_height / 1920.0 * 1000.0, 1e-9);
  EXPECT_NEAR(portrait.pixel_height, portrait.cone_base_width / 1080.0 * 1000.0, 1e-9);
  view.portrait_mode = false;
  // Orthographic, no field of view: every figure zero.
  for (const auto& [fovy, mode] : {std::pair{30.0, 1}, std::pair{0.0, 0}}) {
    view.view_fovy = fovy;
    view.projection_mode = mode;
    const projection_study none = device->compute_projection_study();
    EXPECT_EQ(none.area, 0.0);
    EXPECT_EQ(none.lens, 0.0);
    EXPECT_EQ(none.throw_distance, 0.0);
  }
}

// Binary mode keeps the bytes as written, with no newline translation. A file that cannot be
// opened yields an empty string, so the comparison fails instead of throwing.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The table of a projector, a camera, a moving light and a box, against a
// file written by hand.
TEST_F(editor_planning, the_projection_study_table_holds_its_three_blocks) {
  projector* pj = add_device("Projector", {0.0, 0.0, 0.0}, {0.0, 0.0, -1.0});
  // The offset is set before set_up_example, whose capture then includes it. The table shows it as
  // a percentage: 0.1 becomes 10.000 and -0.2 becomes -20.000.
  pj->get_current_view_control().c_offset = {0.1, -0.2};
  set_up_example(pj);
  pj->set_label("PJ");
  pj->set_smd("meta");
  pj->extension_points = {{1.0, 2.0, -10.0}};
  projector* cam = add_device("Camera", {5.0, 0.0, 0.0}, {5.0, 0.0, -1.0});
  view_control& cam_view = cam->get_current_view_control();
  cam_view.set_distance(2.0);
  // Either setting alone empties the study, so the camera row shows zeros from throw distance to
  // lens, while its position, target and angles are still written.
  cam_view.view_fovy = 0.0;
  cam_view.projection_mode = 1;
  cam->projector_power = 1.0;
  cam->projector_resolution = {640, 480};
  cam->set_label("Cam");
  // The NaN coordinate must appear as 0.000. Camera points are written with spaces inside a point
  // and a comma after each, whereas the projector row separates every coordinate with a comma.
  cam->extension_points = {{1.0, 2.0, 3.0}, {std::numeric_limits<double>::quiet_NaN(), 5.0, 6.0}};
  primitive* light = scene.add_primitive("Moving Light", nullptr);
  primitive* box = add_wall(3.0);
  box->set_label("Box");
  box->set_translation({1.0, 2.0, 3.0}, true);
  box->set_rotation({10.0, 0.0, 0.0}, true);
  scene.deselect_all();
  // All four are selected together, so select_only does not fit here. The moving light is selected
  // too but gets no row of its own in the expected text.
  for (primitive* p : {static_cast<primitive*>(pj), static_cast<primitive*>(cam), light, box}) p->sel = true;
  const std::string folder = testing::TempDir() + "planning_table";
  std::filesystem::create_directories(folder);
  editor().export_projection_study_csv(folder + "/study");
  const std::string header =
      ",Name,,Position X,Position Y,Position Z,,Target X,Target Y,Target Z,,Azimuth,Altitude,,Power (K lum),"
      "Resolution X,Resolution Y,,Throw Distance,Area,Cone Base Width,Cone Base Height,Diagonal,FOVx,FOVy,,"
      "Portrait,,Pixel Width (at throw distance),Pixel Height (at throw distance),,Lux (at throw distance),Lens,"
      "Lens Shift X (%),Lens Shift Y(%),,Meta Data,,,,Lens Center X,Y,Z,,Lens B-L Corner X,Y,Z,,Lens T-L Corner "
      "X,Y,Z,,Lens T-R Corner X,Y,Z,,Lens B-R Corner X,Y,Z\n\n";
  // The degree sign is the single byte B0, not UTF-8. The camera's target lies at z = -2 because
  // its distance was set to 2, although it was aimed at z = -1.
  const std::string expected =
      "Projector\n" + header + ",PJ,,0.000,0.000,0.000,,0.000,0.000,-10.000,,0.000\xB0,0.000\xB0,,10.000,1920,1080,,10.000,51.055,9.527,5.359,10.931,50.942,"
      "30.000,,false,,4.962,4.962,,195.865,1.050,10.000,-20.000,,meta,,1.000,2.000,-10.000\n\n"
      "Camera\n" +
      header + ",Cam,,5.000,0.000,0.000,,5.000,0.000,-2.000,,0.000\xB0,0.000\xB0,,1.000,640,480,,0.000,0.000,0.000,0.000,0.000,0.000,0.000,,"
      "false,,0.000,0.000,,0.000,0.000,0.000,0.000,,1.000 2.000 3.000,0.000 5.000 6.000,\n\n"
      "\n\nObject List\n,Name,,TX,TY,TZ,,RX,RY,RZ,,SX,SY,Sz\n\n"
      ",Box,,1.000,2.000,3.000,,10.000,0.000,0.000,,1.000,1.000,1.000\n";
  EXPECT_EQ(read_all(folder + "/study.csv"), expected);
  std::filesystem::remove_all(folder);
}

// The view volume is unprojected through the view's own GL matrices.
TEST_F(editor_planning, a_projector_exports_its_view_pyramid_and_its_device_model) {
  auto body = std::make_shared<mesh_model>();
  for (const vec3& p : {vec3{0.0, 0.0, 0.0}, vec3{0.1, 0.0, 0.0}, vec3{0.0, 0.1, 0.0}}) body->add_vertex(p);
  body->add_triangle(0, 1, 2);
  singleton<model_library>::get_instance()->name_model(*body, "planning_body");
  singleton<model_library>::get_instance()->add_model(body);
  projector* device = add_device("Projector", {0.0, 0.0, 0.0}, {0.0, 0.0, -1.0});
  device->set_model_name("planning_body", false);
  select_only(device);
  const std::string folder = testing::TempDir() + "planning_export";
  std::filesystem::create_directories(folder);
  // Counts the lines that begin with the given text; the first line has no newline before it and
  // is added separately. The trailing space in "v " keeps normals and texture coordinates out of
  // the count.
  const auto count = [](const std::string& text, const std::string& start) {
    int n = 0;
    for (std::size_t at = 0; (at = text.find("\n" + start, at)) != std::string::npos; ++at) ++n;
    return n + (text.rfind(start, 0) == 0 ? 1 : 0);
  };
  editor().export_model(folder + "/pj");
  const std::string text = read_all(folder + "/pj.obj");
  EXPECT_EQ(count(text, "v "), 5 + 3) << "the eye, the four far corners and the body";
  EXPECT_EQ(count(text, "f "), 4 + 1) << "the four sides and the body's face";
  // The second export goes to the same path, so a count of 3 also shows that the earlier file was
  // replaced and not appended to.
  device->get_current_view_control().view_fovy = 0.0;
  editor().export_model(folder + "/pj");
  EXPECT_EQ(count(read_all(folder + "/pj.obj"), "v "), 3) << "only the body";
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace oxel::sg
