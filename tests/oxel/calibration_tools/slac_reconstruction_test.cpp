// The reconstruction: its file name, the points triangulated from the
// devices' records, the export of the model with its event, and the
// preview's shading.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/math/rotation.h"
#include "tests/oxel/calibration_tools/slac_test_scene.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"

namespace {

using oxel::calibration::calibration_3d_interface;
using oxel::calibration::projection_model;
using oxel::calibration::slac_correspondence_sets;
using oxel::calibration::slac_device_interfaces;
using oxel::calibration::slac_preset;
using oxel::calibration::structured_light_auto_calibration;
using vector2 = oxel::math::vector<2, double>;
using vector3 = oxel::math::vector<3, double>;
using matrix4 = oxel::math::matrix<4, 4, double>;

// The test scene keeping what the engine stores and drawing a stand-in model.
class model_scene : public oxel::test::slac_test_scene {
 public:
  struct stored {
    std::string name;
    std::vector<vector3> points;
    std::string path;
  };
  std::vector<stored> models;
  // Left empty by default, so draw_model fails until a test sets it, even when the name matches.
  std::function<void()> model_drawing;

  void store_point_model(const std::string& name, const std::vector<vector3>& points,
                         const std::string& path) override {
    models.push_back({name, points, path});
  }
  // Answers only to the name stored last. An empty list, another name or no drawing gives false
  // and draws nothing.
  bool draw_model(const std::string& name) override {
    if (models.empty() || models.back().name != name || !model_drawing) return false;
    model_drawing();
    return true;
  }
};

// Every setting besides the name and the scene state keeps its default, so a test changes only
// what it is about.
slac_preset state_with(const std::string& model_name, std::int32_t scene_state) {
  slac_preset state;
  state.spws.model_name = model_name;
  state.spws.sp_id = scene_state;
  return state;
}

// The four cases go through each source of the name. State 5 is listed as "Stage" and gives
// Stage.obj, state 6 is listed with an empty name and state 9 is not listed, so both fall back to
// Recon.obj. A model name wins over state 5 and gets no second extension.
TEST(slac_reconstruction, the_file_name_comes_from_the_model_name_or_the_scene_state) {
  model_scene scene;
  scene.scene_presets = {{"Stage", 5}, {"", 6}};
  structured_light_auto_calibration engine;
  engine.set_scene_link(&scene);
  struct name_case {
    std::string model_name;
    std::int32_t scene_state;
    std::string file_name;
  };
  const std::vector<name_case> cases = {
      {"", 5, "Stage.obj"}, {"", 6, "Recon.obj"}, {"", 9, "Recon.obj"}, {"Mesh.obj", 5, "Mesh.obj"}};
  for (const name_case& c : cases) {
    engine.set_presets({state_with(c.model_name, c.scene_state)}, 0);
    EXPECT_EQ(engine.get_reconstruction_file_name(), c.file_name) << c.model_name << " " << c.scene_state;
  }
  // Index 3 lies past the single preset, so there is no state to take a name from and the result
  // is empty, not the Recon.obj fallback.
  engine.set_presets({state_with("Mesh.obj", 5)}, 3);
  EXPECT_EQ(engine.get_reconstruction_file_name(), "") << "no current state";
}

// Two cameras and a projector around the origin, all looking at it from 4 m.
projection_model device_at(double angle) {
  return projection_model(1.0, 1.1, 0.0, {0.0, 0.0}, {0.0, 0.0}, oxel::math::rotation_y(angle),
                          vector3{0.0, 0.0, 4.0});
}

// Multiplies by the 3 x 4 matrix with a fourth coordinate of 1, then divides by the third row. The
// point must not lie in the device's own plane, where q[2] is zero.
vector2 image_of(const projection_model& model, const vector3& p) {
  const auto m = model.get_projection_matrix();
  double q[3];
  for (int r = 0; r < 3; ++r) q[r] = m(r, 0) * p[0] + m(r, 1) * p[1] + m(r, 2) * p[2] + m(r, 3);
  return {q[0] / q[2], q[1] / q[2]};
}

// Writes the 3 x 4 projection negated into the top rows and keeps 0 0 0 1 below. The factor of -1
// cancels when the image is divided by its third row, so the pixels stay the same while the sign
// of that row flips.
void set_view_model(calibration_3d_interface& c, const projection_model& model) {
  matrix4 m = matrix4::identity();
  const auto p = model.get_projection_matrix();
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 4; ++k) m(r, k) = -p(r, k);
  c.set_affine_matrix(m);
}

// The synthetic scene: the projector's pixels on the plane z = 0 and the
// camera pixels they fall in. The cameras' fine pixels keep the rounding
// of a point's image to its pixel's centre below 0.3 mm.
class plane_reconstruction : public ::testing::Test {
 protected:
  static constexpr std::int32_t camera_a = 1, camera_b = 2, projector = 3, object = 9;
  // An image one unit wide spans about 4 m at a distance of 4 m, so a fine pixel covers 4 / 8192
  // m, about 0.49 mm, and its centre is at most half of that away along each axis.
  static constexpr std::int32_t fine = 8192, projector_width = 64, projector_height = 48;

  void SetUp() override {
    // The cameras have to stay the first two entries, because their resolution is set by index,
    // here and in the test with the decoded pictures.
    scene.primitives = {oxel::test::slac_test_scene::camera(camera_a, "a", -1),
                        oxel::test::slac_test_scene::camera(camera_b, "b", -1),
                        oxel::test::slac_test_scene::projector(projector, "p", projector_width, projector_height),
                        oxel::test::slac_test_scene::object(object)};
    scene.primitives[0].resolution = scene.primitives[1].resolution = {fine, fine};
    const std::vector<std::pair<std::int32_t, projection_model>> devices = {
        {camera_a, device_at(-0.4)}, {camera_b, device_at(0.4)}, {projector, device_at(0.0)}};
    // The interfaces point into the scene's own calibrations, so the scene must outlive them. The
    // same models stay in the map as the reference the tests project with.
    for (const auto& [id, model] : devices) {
      models[id] = model;
      set_view_model(scene.calibrations[id], model);
      interfaces[id] = &scene.calibrations[id];
    }
    interfaces[object] = &scene.calibrations[object];
    engine.set_scene_link(&scene);
    engine.set_presets({state_with("", -1)}, 0);
    engine.set_models_folder("models//");

    auto& set = sets[projector];
    const projection_model& p = models[projector];
    // Takes every eighth pixel starting at 4: eight columns (4 to 60) by six rows (4 to 44), which
    // makes 48 points.
    for (int y = 4; y < projector_height; y += 8)
      for (int x = 4; x < projector_width; x += 8) {
        // The projector pixel's centre on the plane.
        const vector2 centre{(x + 0.5) / projector_width, (y + 0.5) / projector_height};
        // Two points on the pixel's ray, one on each side of the plane. The next line finds where
        // z is zero between them: for the central ray z runs from -3 to 1, so the fraction is -3 /
        // (-3 - 1) = 0.75.
        const vector3 near = p.unproject(centre, 1.0), far = p.unproject(centre, 5.0);
        const vector3 on_plane = near + (far - near) * (near[2] / (near[2] - far[2]));
        // The id joins the projector and the row-major pixel index. The first pixel (4, 4) has
        // index 4 + 4 * 64 = 260, added to four times the id range.
        const std::uint64_t point = (projector + 1ull) * oxel::calibration::slac_point_id_range + x + y * projector_width;
        truth[point] = on_plane;
        // The projector is listed as a device in its own set, so its ray takes part beside those
        // of the two cameras.
        set[projector][static_cast<std::uint64_t>(x + y * projector_width)] = point;
        for (const std::int32_t camera : {camera_a, camera_b}) {
          const vector2 u = image_of(models[camera], on_plane);
          // The key is the row-major index of the fine pixel that holds the image. Flooring drops
          // the position inside the pixel, which is the rounding the tolerances allow for.
          set[camera][static_cast<std::uint64_t>(std::floor(u[0] * fine)) +
                      fine * static_cast<std::uint64_t>(std::floor(u[1] * fine))] = point;
        }
      }
    // Seen by one camera and an object only.
    set[camera_a][17] = lone_point;
    set[object][3] = lone_point;
  }

  // Cannot collide with a projector pixel's id, since those start above four times the id range.
  static constexpr std::uint64_t lone_point = 5;
  model_scene scene;
  // Declared after the scene, so it is destroyed first and its scene link never outlasts the
  // scene.
  structured_light_auto_calibration engine;
  std::map<std::int32_t, projection_model> models;
  slac_device_interfaces interfaces;
  slac_correspondence_sets sets;
  std::map<std::uint64_t, vector3> truth;
};

TEST_F(plane_reconstruction, the_plane_is_reconstructed_within_a_millimetre_and_a_lone_ray_is_left_out) {
  ASSERT_EQ(truth.size(), 48u);
  // The object has no entry here, which leaves the lone point with a single usable ray, too few to
  // triangulate.
  std::map<std::int32_t, std::array<std::int32_t, 2>> sizes{
      {camera_a, {fine, fine}}, {camera_b, {fine, fine}}, {projector, {projector_width, projector_height}}};
  const auto points = engine.triangulate_output(sets[projector], interfaces, sizes);
  ASSERT_EQ(points.size(), truth.size()) << "every projector pixel, not the point one camera saw";
  for (const auto& [id, position] : points) {
    // Checked before the lookup below, because operator[] on the map would add a zero vector for
    // an unknown id and compare against that.
    ASSERT_EQ(truth.count(id), 1u) << id;
    EXPECT_LT(oxel::math::length(position - truth[id]), 0.001) << id;
  }

  // The whole model, the object of the set given no size by the scene.
  const std::vector<vector3> model = engine.reconstruct_model(sets, interfaces);
  EXPECT_EQ(model.size(), truth.size());
}

TEST_F(plane_reconstruction, the_ray_tests_come_from_the_state) {
  slac_preset state = state_with("", -1);
  // The cameras stand 0.8 rad apart, so their rays meet at about 46 degrees at most, and a
  // camera's ray meets the projector's at about 23 degrees near the centre. No pair reaches 60.
  state.spws.min_ra = 60.0;  // wider than the devices' rays meet
  engine.set_presets({state}, 0);
  EXPECT_TRUE(engine.reconstruct_model(sets, interfaces).empty());
  // Lowered so that the angles pass again and the empty result below can come only from the ray
  // length. Even straight down to the plane a camera's ray is 4 * cos(0.4), about 3.68 m, which is
  // over 3.
  state.spws.min_ra = 15.0;
  state.spws.max_rl = 3.0;  // every device stands 4 m away
  engine.set_presets({state}, 0);
  EXPECT_TRUE(engine.reconstruct_model(sets, interfaces).empty());
}

// A camera's correspondences count its pixels in the picture it decoded:
// the scene keeps its cameras at their default 1280 x 1024 while the
// pictures are 640 x 480. Taken from Gaussian grid samples, the plane comes
// back within the 6 mm a picture pixel spans on it, and the calibration
// problem sees each point at its pixel's centre.
TEST_F(plane_reconstruction, camera_pixels_count_in_the_decoded_picture_whatever_the_scene_resolution) {
  constexpr std::int32_t picture_width = 640, picture_height = 480;
  // Reading the keys with this width would misplace them. The middle pixel (320, 240) of a 640
  // wide picture has key 153920, which at a width of 1280 would be column 320 of row 120.
  scene.primitives[0].resolution = scene.primitives[1].resolution = {1280, 1024};
  slac_preset state = state_with("", -1);
  state.pattern_mode = 0;
  engine.set_presets({state}, 0);
  slac_correspondence_sets extracted;
  for (const std::int32_t camera : {camera_a, camera_b}) {
    oxel::calibration::slac_preset_data view;
    view.input_id = camera;
    view.decoded_images[0].width = picture_width;
    view.decoded_images[0].height = picture_height;
    for (const auto& [point, on_plane] : truth) {
      // Undoes the id built in SetUp: 260 gives column 260 % 64 = 4 and row 260 / 64 = 4.
      const std::uint64_t pixel = point - (projector + 1ull) * oxel::calibration::slac_point_id_range;
      const double x = static_cast<double>(pixel % projector_width), y = static_cast<double>(pixel / projector_width);
      const vector2 u = image_of(models[camera], on_plane);
      // The sample holds the camera position first and the projector position second, the latter
      // with its vertical axis flipped: row 4 of 48 is stored as 1 - 4.5 / 48 = 0.90625.
      view.grid_samples[0].push_back({u[0], u[1], (x + 0.5) / projector_width, 1.0 - (y + 0.5) / projector_height});
    }
    // Both cameras add to the same projector's set, so the points they share end up under common
    // ids and can be triangulated.
    engine.extract_correspondences(projector, 0, view, extracted[projector]);
  }
  const std::vector<vector3> model = engine.reconstruct_model(extracted, interfaces);
  ASSERT_EQ(model.size(), truth.size());
  std::size_t i = 0;
  // Relies on the model coming back in ascending id order, the order of the truth map. The size
  // check above keeps the index in range.
  for (const auto& [point, on_plane] : truth) EXPECT_LT(oxel::math::length(model[i++] - on_plane), 0.006) << point;

  const oxel::calibration::bundle_adjustment_problem problem =
      engine.build_calibration_problem(extracted, interfaces, true);
  const auto seen = problem.observations.find(camera_a);
  ASSERT_NE(seen, problem.observations.end());
  ASSERT_EQ(seen->second.size(), truth.size());
  for (const auto& [point, o] : seen->second) {
    const vector2 u = image_of(models[camera_a], truth[point]);
    // Half a pixel is the furthest a centre can be from the image it stands for: 0.5 / 640 across
    // and 0.5 / 480 down.
    EXPECT_NEAR(o.x, u[0], 0.5 / picture_width) << point;
    EXPECT_NEAR(o.y, u[1], 0.5 / picture_height) << point;
  }
}

class reconstruction_export : public oxel::oglui::test::event_recording_fixture {};

TEST_F(reconstruction_export, the_model_goes_to_the_scene_and_its_path_to_the_result_event) {
  model_scene scene;
  scene.scene_presets = {{"Stage", 5}};
  structured_light_auto_calibration engine;
  engine.set_scene_link(&scene);
  engine.set_presets({state_with("", 5)}, 0);
  // The folder ends in two slashes, yet the expected path has one before the file name.
  engine.set_models_folder("/data/models//");
  slac_correspondence_sets nothing_decoded;

  EXPECT_EQ(engine.export_reconstruction(nothing_decoded, {}), "/data/models/Stage.obj");
  ASSERT_EQ(scene.models.size(), 1u);
  EXPECT_EQ(scene.models[0].name, "Stage.obj");
  EXPECT_EQ(scene.models[0].path, "/data/models/Stage.obj");
  EXPECT_TRUE(scene.models[0].points.empty()) << "a model without vertices";
  EXPECT_TRUE(events.empty()) << "no event id";

  // The export sends its event only once an id is set; the call above already returned the path
  // and stored the model without one.
  engine.set_result_event_id(4321);
  engine.export_reconstruction(nothing_decoded, {});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, 4321);
  EXPECT_EQ(events[0].s_value, "/data/models/Stage.obj");
}

class reconstruction_preview : public oxel::gl::test::shader_test {};

TEST_F(reconstruction_preview, the_model_is_grey_from_dark_edge_on_to_light_facing_and_the_colour_is_kept) {
  oxel::gl::test::shader_target target(64, 64, false);
  ASSERT_TRUE(target.complete());
  model_scene scene;
  // With no model name and scene state -1 the engine asks for Recon.obj, so the model must be
  // stored under that name before the drawing.
  scene.models.push_back({"Recon.obj", {}, ""});
  // Two screen quads: the left one's normal faces the viewer, the right
  // one's lies in the view plane.
  scene.model_drawing = [] {
    glBegin(GL_QUADS);
    glNormal3f(0.0f, 0.0f, 1.0f);
    glVertex2f(0, 0), glVertex2f(32, 0), glVertex2f(32, 64), glVertex2f(0, 64);
    glNormal3f(1.0f, 0.0f, 0.0f);
    glVertex2f(32, 0), glVertex2f(64, 0), glVertex2f(64, 64), glVertex2f(32, 64);
    glEnd();
  };
  structured_light_auto_calibration engine;
  engine.set_scene_link(&scene);
  engine.set_presets({state_with("", -1)}, 0);
  // An unusual colour, set before the drawing, so that the check at the end can tell whether the
  // preview restored it.
  glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
  engine.draw_reconstruction();

  const std::vector<oxel::gl::test::rgba_f> pixels = target.read();
  // Both samples are in row 32, at columns 10 and 50, well away from the seam between the quads at
  // column 32.
  const auto& facing = pixels[32 * 64 + 10];
  const auto& edge_on = pixels[32 * 64 + 50];
  for (int k = 0; k < 3; ++k) {
    // The expected greys are 0.7 * 255 = 178.5 and 0.3 * 255 = 76.5. The margin of 1.5 absorbs the
    // rounding to whole colour steps.
    EXPECT_NEAR(facing[k], 0.7f * 255.0f, 1.5f) << k;
    EXPECT_NEAR(edge_on[k], 0.3f * 255.0f, 1.5f) << k;
  }
  // Full opacity shows that the current colour's alpha of 0.4 does not reach the picture.
  EXPECT_EQ(facing[3], 255.0f);
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_FLOAT_EQ(colour[2], 0.3f);
  EXPECT_FLOAT_EQ(colour[3], 0.4f);
}

}  // namespace
