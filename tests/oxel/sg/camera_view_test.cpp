// The views through the editor's cameras and projectors on 96 x 54
// targets: the scene or the linked camera's picture, the magnifier, a
// moving light's cross, the devices' state keys and blocker switches, the
// blend mask, a plain object's texture, the tracked blobs, the lens and warp
// passes and the auto-calibration's displays.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "tests/support/test_input_device.h"
#include "oxel/blending/blending_interface.h"
#include "oxel/device/optitrack.h"
#include "oxel/blending/mask_blending.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/font/font_manager.h"
#include "oxel/gl/splines/warp.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/sg/camera_view.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/vision/lt_id_manager.h"
#include "platform/camera_library/camera_library.h"
#include "tests/oxel/sg/scene_drawing_support.h"
#include "tests/support/eventually.h"

namespace oxel::sg {
namespace {

using namespace drawing_test;
using calibration::structured_light_auto_calibration;
using input_device::input_device_manager;

constexpr int view_w = 96, view_h = 54;

bool is_dark_view(const rgba& p) { return p[0] < 8 && p[1] < 8 && p[2] < 8; }

bool is_grey_level(const rgba& p, int level, int tolerance = 3) {
  return near_level(p[0], level, tolerance) && near_level(p[1], level, tolerance) &&
         near_level(p[2], level, tolerance);
}

// A scene with its editor and fresh device services, drawn into a 96 x 54
// target cleared to magenta (what no step draws over stays magenta).
class camera_view : public drawing_fixture {
 protected:
  void SetUp() override {
    drawing_fixture::SetUp();
    if (HasFatalFailure()) return;
    make_target(view_w, view_h);
    singleton<font_manager>::get_instance()->set_fonts_folder("/usr/share/fonts/truetype/dejavu");
    singleton<structured_light_auto_calibration>::destroy_instance();
    input_device_manager::instance().clear();
    scene = std::make_unique<scene_graph>();
    editor = &scene->sg_ui_;
    editor->width = view_w;
    editor->height = view_h;
  }
  void TearDown() override {
    scene.reset();
    input_device_manager::instance().clear();
    singleton<structured_light_auto_calibration>::destroy_instance();
    singleton<font_manager>::destroy_instance();
    drawing_fixture::TearDown();
  }
  void clear_magenta() {
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  std::vector<rgba> view_of(primitive* p, bool preview = false, bool offscreen = false) {
    clear_magenta();
    render_camera_view(*editor, p, view_w, view_h, preview, true, 1.0, offscreen);
    return read_all();
  }
  // An input device whose picture is `width` x `height` BGRA pixels of the
  // colour given per column.
  void add_device(int id, int width, int height, const std::function<std::array<std::uint8_t, 3>(int)>& rgb_of_column,
                  int kind = input_device::unknown_device_kind) {
    std::vector<std::uint8_t> bgra;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const std::array<std::uint8_t, 3> c = rgb_of_column(x);
        bgra.insert(bgra.end(), {c[2], c[1], c[0], 255});
      }
    oxel::test::add_test_input_device(id, "camera", kind)->set_frame(width, height, bgra.data());
  }
  virtual_camera* add(const char* kind) { return dynamic_cast<virtual_camera*>(scene->add_primitive(kind, nullptr)); }

  std::unique_ptr<scene_graph> scene;
  sg_ui* editor = nullptr;
};

const auto red_columns = [](int) { return std::array<std::uint8_t, 3>{255, 0, 0}; };

TEST_F(camera_view, a_virtual_camera_shows_the_scene_or_its_linked_picture_reduced_in_calibration) {
  virtual_camera* camera = add("Virtual Camera");
  ASSERT_NE(camera, nullptr);
  // No linked device: the scene with its grey background.
  std::vector<rgba> pixels = view_of(camera);
  EXPECT_TRUE(is_grey_level(at(pixels, 2, 2), 51)) << "the background";
  EXPECT_TRUE(is_grey_level(at(pixels, 90, 50), 51));

  add_device(3, 8, 8, red_columns);
  camera->linked_camera_data_id = 3;
  struct row {
    int task_mode;
    double zoom;
    int inside_x0, inside_x1;  // the picture's columns
  };
  const row rows[] = {{sg_render_options::modeling, 0.5, 0, 95},
                      {sg_render_options::calibration, 1.0, 0, 95},
                      {sg_render_options::calibration, 0.5, 24, 71}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "task " << r.task_mode << ", zoom " << r.zoom);
    editor->task_mode = r.task_mode;
    editor->cdo.window_zoom = r.zoom;
    pixels = view_of(camera);
    // Off the grid's middle lines, which the scene draws over the picture.
    EXPECT_TRUE(is_red(at(pixels, r.inside_x0 + 1, 20)));
    EXPECT_TRUE(is_red(at(pixels, r.inside_x1 - 1, 20)));
    EXPECT_TRUE(is_red(at(pixels, 40, 20)));
    if (r.inside_x0 > 0) {
      EXPECT_FALSE(is_red(at(pixels, r.inside_x0 - 3, 20))) << "left of the picture";
      EXPECT_FALSE(is_red(at(pixels, 48, 5))) << "below the picture";
      EXPECT_TRUE(is_red(at(pixels, 40, 16))) << "the picture's lower part";
    }
  }
}

TEST_F(camera_view, the_magnifier_shows_the_current_pixel_five_times_enlarged_in_red) {
  // The picture is blue left of column 25 of 96 and green from there on.
  add_device(4, view_w, view_h, [](int x) {
    return x < 25 ? std::array<std::uint8_t, 3>{0, 0, 255} : std::array<std::uint8_t, 3>{0, 255, 0};
  });
  virtual_camera* camera = add("Camera");
  ASSERT_NE(camera, nullptr);
  camera->linked_camera_data_id = 4;
  calibration::calibration_3d_interface& calibration =
      camera->get_current_projector_key()->get_current_view()->get_calib_interface();
  // The current pixel at x 0.25 (column 24), y 0.75.
  calibration.points_3d = {{0.0, 0.0, 0.0}};
  calibration.pixels = {{0.25, 0.75, 1.0}};
  calibration.is_active = {true};
  calibration.current_point = 0;
  std::vector<rgba> pixels = view_of(camera);
  EXPECT_TRUE(is_green(at(pixels, 27, 13))) << "unmagnified, column 27 is green";

  editor->cdo.display_zoom = true;
  pixels = view_of(camera);
  // Around (24, 13.5) the 0.2 x 0.2 quad shows 0.04 x 0.04 of the picture:
  // the edge one column right of the pixel lands five columns right of it.
  EXPECT_TRUE(is_blue(at(pixels, 27, 13))) << "the edge moved out by five";
  EXPECT_TRUE(is_green(at(pixels, 31, 13)));
  EXPECT_TRUE(near(pixels, 14, 13, 1, is_red)) << "the outline's left edge";
  EXPECT_TRUE(near(pixels, 24, 19, 1, is_red)) << "the outline's top edge";
  EXPECT_TRUE(is_green(at(pixels, 40, 13))) << "outside the magnifier";
}

TEST_F(camera_view, a_moving_light_gets_a_green_cross_over_its_picture) {
  add_device(5, 8, 8, red_columns);
  virtual_camera* light = add("Moving Light");
  ASSERT_NE(light, nullptr);
  // The scene drawn after the picture has no grid or axes over the cross.
  editor->show_grid = editor->show_axis = false;
  light->linked_camera_data_id = 5;
  const std::vector<rgba> pixels = view_of(light);
  EXPECT_TRUE(near(pixels, 5, 27, 1, is_green));
  EXPECT_TRUE(near(pixels, 48, 5, 1, is_green));
  EXPECT_TRUE(is_red(at(pixels, 10, 10)));
}

TEST_F(camera_view, a_projector_without_state_key_draws_no_scene) {
  virtual_camera* device = add("Projector");
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(is_grey_level(at(view_of(device), 2, 2), 51)) << "with its key, the background";
  device->get_animation_keys().clear();
  ASSERT_EQ(device->get_current_projector_key(), nullptr);
  EXPECT_EQ(count(view_of(device), [](const rgba& p) { return p[0] > 250 && p[1] < 5 && p[2] > 250; }),
            view_w * view_h);
}

TEST_F(camera_view, blockers_get_their_own_blend_mode_back_after_each_view) {
  singleton<model_library>::get_instance()->create_builtin_model("Plane", 27);
  auto* wall = dynamic_cast<object*>(scene->add_primitive("Plane", nullptr));
  auto* floor = dynamic_cast<object*>(scene->add_primitive("Plane", nullptr));
  ASSERT_NE(wall, nullptr);
  ASSERT_NE(floor, nullptr);
  wall->blend_mode = blending_shadow_projection;
  virtual_camera* device = add("Projector");
  projector_animation_key* key = device->get_current_projector_key();
  key->add_view();
  for (view_control& view : key->get_views()) {
    view.add_visibility_id(wall->get_id());
    view.add_visibility_id(floor->get_id());
    for (visibility_entry& entry : view.get_visibility_list()) entry.blocker = true;
  }
  view_of(device);
  EXPECT_EQ(wall->blend_mode, static_cast<std::uint32_t>(blending_shadow_projection));
  EXPECT_EQ(floor->blend_mode, static_cast<std::uint32_t>(blending_use_in_blending));
}

TEST_F(camera_view, a_projectors_blend_mask_shows_as_grey) {
  virtual_camera* device = add("Projector");
  auto* p = dynamic_cast<projector*>(device);
  ASSERT_NE(p, nullptr);
  const std::vector<float> mask(4 * 4, 0.5f);
  p->mask_texture.create(4, 4, mask.data(), GL_RED, GL_R32F, GL_FLOAT, false);
  blending::blending_tools& options = scene->get_scene_presets().get_blending().options;
  options.enable_blending = true;
  options.blending_type = 8;
  options.show_blending_debug = true;
  EXPECT_EQ(count(view_of(device), [](const rgba& q) { return is_grey_level(q, 128, 2); }), view_w * view_h);
  // The previews' state shows the scene instead.
  options.blending_type = 7;
  EXPECT_TRUE(is_grey_level(at(view_of(device), 2, 2), 51));
}

// Two projectors at one place, both seeing a wall that fills their views:
// in the real-time type the preview weighs them against each other through
// the blending cache (half the light each, 186 after the default blend
// curve); in a mask type without a mask the light stays whole.
TEST_F(camera_view, a_projectors_preview_shares_the_light_through_the_real_time_cache) {
  singleton<model_library>::get_instance()->create_builtin_model("Plane", 27);
  auto* wall = dynamic_cast<object*>(scene->add_primitive("Plane", nullptr));
  ASSERT_NE(wall, nullptr);
  wall->set_scale({4.0, 4.0, 1.0}, false);
  std::vector<virtual_camera*> devices;
  for (int i = 0; i < 2; ++i) {
    virtual_camera* device = add("Projector");
    ASSERT_NE(device, nullptr);
    device->set_translation({0.0, 0.0, 2.0}, false);
    device->look_at({0.0, 0.0, 0.0});
    view_control& view = device->get_current_view_control();
    view.view_fovy = 40.0;
    view.add_visibility_id(wall->get_id());
    devices.push_back(device);
  }
  sg_animation_key_interface& presets = scene->get_scene_presets();
  blending::blending_interface& blending = presets.get_blending();
  blending.options.enable_blending = true;
  const struct {
    int type;
    int level;
  } cases[] = {{7, 186}, {6, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    blending.options.blending_type = c.type;
    blending.compute_masks(scene.get(), presets.get_current_scene_preset());
    const std::vector<rgba> seen = view_of(devices[0], true);
    for (const int x : {5, view_w / 2, view_w - 5}) EXPECT_TRUE(is_grey_level(at(seen, x, view_h / 2), c.level)) << x;
  }
}

// In the projection mode a projector's view lights what it sees with the
// scene's projectors, also when it is the first view drawn after the depth
// maps were asked for: what it sees holds no projector, yet the maps are
// the scene's.
TEST_F(camera_view, a_projectors_view_drawn_first_in_projection_is_lit_by_the_scene_s_projectors) {
  singleton<model_library>::get_instance()->create_builtin_model("Plane", 27);
  auto* wall = dynamic_cast<object*>(scene->add_primitive("Plane", nullptr));
  ASSERT_NE(wall, nullptr);
  wall->set_scale({4.0, 4.0, 1.0}, false);
  // A green picture on the wall, which the projectors' light shows.
  const std::vector<std::uint8_t> texels{0, 200, 0, 255, 0, 200, 0, 255, 0, 200, 0, 255, 0, 200, 0, 255};
  gl::texture_rectangle picture;
  picture.create(2, 2, texels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  wall->set_texture(picture, math::quad::make_unit());
  virtual_camera* device = add("Projector");
  ASSERT_NE(device, nullptr);
  device->set_translation({0.0, 0.0, 2.0}, false);
  device->look_at({0.0, 0.0, 0.0});
  device->get_current_view_control().view_fovy = 40.0;
  device->get_current_view_control().add_visibility_id(wall->get_id());
  device->beam_opacity = 0.0;  // no haze over the picture
  editor->rendering_mode = sg_render_options::projection;
  sg_renderer& renderer = scene->sg_renderer_;
  renderer.set_all_projectors(true);
  renderer.invalidate_depth_maps();
  const std::vector<rgba> seen = view_of(device);
  EXPECT_EQ(renderer.get_depth_maps().count(device->get_id()), 1u) << "the projector has its depth map";
  const int lit = count(seen, [](const rgba& q) { return q[1] > 150 && q[0] < 80 && q[2] < 80; });
  EXPECT_GT(lit, view_w * view_h / 2) << "the wall's picture is lit";
}

TEST_F(camera_view, an_object_shows_its_texture_over_the_viewport) {
  singleton<model_library>::get_instance()->create_builtin_model("Plane", 27);
  primitive* plane = scene->add_primitive("Plane", nullptr);
  ASSERT_NE(plane, nullptr);
  const std::uint8_t texels[4 * 2 * 4] = {0, 200, 0, 255, 0, 200, 0, 255, 0, 200, 0, 255, 0, 200, 0, 255,
                                          0, 200, 0, 255, 0, 200, 0, 255, 0, 200, 0, 255, 0, 200, 0, 255};
  gl::texture_rectangle picture;
  picture.create(4, 2, texels, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  plane->set_texture(picture, math::quad::make_unit());
  EXPECT_EQ(count(view_of(plane), is_green), view_w * view_h);
  EXPECT_DOUBLE_EQ(editor->view_aspect, 2.0);
  // In the texture-space mode the editor draws it itself.
  editor->preview_mode = 1;
  EXPECT_EQ(count(view_of(plane), is_green), 0);
}

TEST_F(camera_view, tracked_blobs_show_as_red_points_with_level_bars_and_ids) {
  virtual_camera* camera = add("Camera");
  ASSERT_NE(camera, nullptr);
  oxel::test::add_test_input_device(6, "tracker");
  camera->linked_camera_data_id = 6;
  std::shared_ptr<input_device::input_device> device = input_device_manager::instance().get_input_device(6);
  device->set_blobs({{0.25, 0.25, 0.5, 7}});
  struct row {
    bool flipped;
    int point_row;  // from the bottom
  };
  for (const row r : {row{false, 13}, row{true, 40}}) {
    SCOPED_TRACE(r.flipped);
    device->set_image_flipped(r.flipped);
    const std::vector<rgba> pixels = view_of(camera);
    EXPECT_TRUE(near(pixels, 24, r.point_row, 1, is_red)) << "the blob";
    // The bar of 40 x 0.5 - 2 = 18 pixels from x + 6, 12 pixels above.
    EXPECT_TRUE(is_green(at(pixels, 32, r.point_row + 12)));
    EXPECT_TRUE(is_green(at(pixels, 46, r.point_row + 12)));
    EXPECT_FALSE(is_green(at(pixels, 50, r.point_row + 12))) << "the bar's end";
    EXPECT_TRUE(near(pixels, 29, r.point_row + 12, 1, is_blue)) << "the bar's outline";
    // The id below right of the point.
    int white = 0;
    for (int y = r.point_row - 14; y <= r.point_row; ++y)
      for (int x = 34; x < 48; ++x) white += y >= 0 && is_white(at(pixels, x, y)) ? 1 : 0;
    EXPECT_GT(white, 5) << "the id's text";
  }
}

// A tracking camera's light, identified by the camera's tracker from a
// blinking beacon, is circled with the radius the tracker matches it with
// (its window size, a tenth of the view's width here).
TEST_F(camera_view, a_tracking_camera_s_lights_are_circled_with_the_tracker_s_radius) {
  namespace lib = platform::camera_library;
  const auto reset_library = [] {
    singleton<device::optitrack>::destroy_instance();
    lib::manager::destroy_instance();
    lib::clear_script();
  };
  reset_library();
  // The tracker's budget and time stamps read this clock: one frame (10 ms) per step.
  std::atomic<double> now_us{5e6};
  timing::set_time_source([&now_us] { return now_us.load(); });
  vision::lt_id_manager ids;
  ids.set_code_length(14);
  // A 160 x 120 camera (focal length 160): the beacon shows at pixel (56, 76).
  std::string error;
  ASSERT_TRUE(lib::load_script("camera serial=7 width=160 height=120 f=160\nmarker x=-0.3 y=0.2 z=2 code=" +
                                   std::to_string(ids.id_to_code(17)) + "\n",
                               &error))
      << error;
  singleton<device::optitrack>::get_instance()->set_library_enabled(true);
  auto tracker = oxel::test::add_tracking_camera_device(5, "7");
  tracker->attach_camera("7");
  ASSERT_NE(tracker->get_camera(), nullptr);
  device::optitrack_settings settings = tracker->get_camera_settings();
  settings.analyze = true;
  settings.wsize = 0.1;
  tracker->set_camera_settings(settings);
  const auto identified = [&] {
    for (const vision::light_tracker& light : tracker->get_tracked_objects(false))
      if (light.id == 17) return true;
    return false;
  };
  for (int frame = 1; frame <= 300 && !identified(); ++frame) {
    now_us += 10'000.0;
    lib::manager::advance();
    ASSERT_TRUE(test::eventually([&] { return tracker->get_camera()->get_last_frame_id() == frame; })) << frame;
  }
  ASSERT_TRUE(identified());
  EXPECT_DOUBLE_EQ(tracker->get_light_level(17), static_cast<double>(0.1f));

  virtual_camera* camera = add("Camera");
  ASSERT_NE(camera, nullptr);
  camera->linked_camera_data_id = 5;
  const std::vector<rgba> pixels = view_of(camera);
  // The light at (56 / 160, 1 - 76 / 120) of the view, rows counted from the bottom.
  const int x = 34, y = 20, r = 10;
  EXPECT_TRUE(near(pixels, x, y, 1, is_red)) << "the light";
  EXPECT_TRUE(near(pixels, x - r, y, 1, is_blue)) << "the circle, left";
  EXPECT_TRUE(near(pixels, x, y - r, 1, is_blue)) << "the circle, below";
  EXPECT_FALSE(near(pixels, x - r / 2, y - r / 2, 1, is_blue)) << "inside the circle";
  timing::set_time_source({});
  input_device_manager::instance().clear();
  tracker.reset();  // its camera goes before the library
  reset_library();
}

TEST_F(camera_view, the_orientation_turns_mirrors_and_scales) {
  struct row {
    int flip, rotation;
    double scale;
    math::vector<3, double> image_of_x;
  };
  const row rows[] = {{0, 0, 1.0, {1.0, 0.0, 0.0}},  {0, 1, 1.0, {0.0, 1.0, 0.0}}, {0, 2, 1.0, {-1.0, 0.0, 0.0}},
                      {0, 3, 1.0, {0.0, -1.0, 0.0}}, {4, 0, 1.0, {-1.0, 0.0, 0.0}}, {5, 0, 1.0, {1.0, 0.0, 0.0}},
                      {0, 0, 0.5, {0.5, 0.0, 0.0}},  {0, 1, 0.5, {0.0, 0.5, 0.0}}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "flip " << r.flip << ", rotation " << r.rotation << ", scale " << r.scale);
    math::matrix<4, 4, double> m;
    EXPECT_EQ(&get_view_orientation_matrix(*editor, m, r.flip, r.rotation, r.scale), &m);
    const math::vector<3, double> x = m.transform_point({1.0, 0.0, 0.0});
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(x[k], r.image_of_x[k], 1e-12) << k;
  }
  math::matrix<4, 4, double> flop;
  get_view_orientation_matrix(*editor, flop, 5, 0, 1.0);
  EXPECT_NEAR(flop.transform_point({0.0, 1.0, 0.0}).y(), -1.0, 1e-12);
}

// The viewport black with a white column at x = 92 and a white pixel in the
// middle, redrawn through a lens.
class camera_view_lens : public camera_view {
 protected:
  std::vector<rgba> through_lens(double k1) {
    clear();
    glColor4d(1.0, 1.0, 1.0, 1.0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, view_w, 0.0, view_h, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRecti(92, 0, 94, view_h);
    glRecti(48, 27, 49, 28);
    view_control view;
    calibration::calibration_3d_interface& calibration = view.get_calib_interface();
    // The principal point in the middle of the unit image.
    math::matrix<4, 4, double> k = math::matrix<4, 4, double>::identity();
    k(0, 2) = 0.5;
    k(1, 2) = 0.5;
    calibration.intrinsic_matrix = k;
    calibration.intrinsic_inverse_matrix = k.inverse();
    calibration.set_k1(k1);
    draw_lens_distortion(*editor, view);
    return read_all();
  }
  static int column_of_line(const std::vector<rgba>& pixels, int row) {
    for (int x = view_w - 1; x >= 50; --x)
      if (pixels[static_cast<std::size_t>(row * view_w + x)][0] > 100) return x;
    return -1;
  }
};

TEST_F(camera_view_lens, no_distortion_keeps_the_picture_and_k1_pulls_the_edge_in) {
  const std::vector<rgba> plain = through_lens(0.0);
  EXPECT_TRUE(is_white(at(plain, 48, 27)));
  EXPECT_NEAR(column_of_line(plain, 50), 93, 1);
  int unchanged = 0;
  const std::vector<rgba> before = [&] {
    clear();
    return through_lens(0.0);
  }();
  for (std::size_t i = 0; i < plain.size(); ++i)
    unchanged += std::abs(plain[i][0] - before[i][0]) <= 1 ? 1 : 0;
  EXPECT_EQ(unchanged, view_w * view_h);
  const std::vector<rgba> barrel = through_lens(0.2);
  EXPECT_TRUE(is_white(at(barrel, 48, 27))) << "the centre stays";
  // Near the corner r^2 is about 0.4: the line comes in by about 3 pixels.
  const int moved = column_of_line(barrel, 50);
  EXPECT_GT(moved, 85);
  EXPECT_LT(moved, 92) << "the line near the edge moves toward the centre";
}

TEST_F(camera_view, the_warp_redraws_the_view_through_its_grid_and_orientation) {
  // Red on the left third, black elsewhere.
  const auto paint = [] {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, view_w, 0.0, view_h, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4d(1.0, 0.0, 0.0, 1.0);
    glRecti(0, 0, 32, view_h);
  };
  gl::splines::warp grid;
  grid.set_active(true);
  struct row {
    const char* what;
    int flip;
    bool left_red, right_red;
  };
  const row rows[] = {{"an untouched grid", 0, true, false}, {"mirrored in x", 4, false, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    paint();
    math::matrix<4, 4, double> orientation;
    get_view_orientation_matrix(*editor, orientation, r.flip, 0, 1.0);
    draw_warp_output(*editor, grid, false, orientation);
    const std::vector<rgba> pixels = read_all();
    EXPECT_EQ(is_red(at(pixels, 10, 27)), r.left_red);
    EXPECT_EQ(is_red(at(pixels, 85, 27)), r.right_red);
    EXPECT_TRUE(is_dark_view(at(pixels, 48, 27)) || !is_red(at(pixels, 48, 27)));
  }
  // A control point moved right drags the picture with it.
  paint();
  grid.set_point(1, 1, {grid.get_point(1, 1).x() + 0.2, grid.get_point(1, 1).y()});
  grid.set_point(1, 2, {grid.get_point(1, 2).x() + 0.2, grid.get_point(1, 2).y()});
  math::matrix<4, 4, double> identity = math::matrix<4, 4, double>::identity();
  draw_warp_output(*editor, grid, true, identity);
  EXPECT_TRUE(is_red(at(read_all(), 40, 27))) << "the red third reaches further right";
}

// In Calibration the projector's window view shows the cube it looks at
// over the calibration background.
TEST_F(camera_view, in_calibration_a_projector_shows_what_it_looks_at_over_the_calibration_background) {
  virtual_camera* device = add("Projector");
  ASSERT_NE(device, nullptr);
  ASSERT_NE(scene->add_primitive("Cube", nullptr), nullptr);
  device->set_translation({0.0, 0.0, 3.0}, true);
  device->look_at({0.0, 0.0, 0.0});
  editor->task_mode = sg_render_options::calibration;
  const std::vector<rgba> pixels = view_of(device);
  const auto red = [](const rgba& q) { return q[0] > 250 && q[1] < 5 && q[2] < 5; };
  EXPECT_TRUE(red(at(pixels, 2, 2))) << "the background";
  EXPECT_FALSE(red(at(pixels, view_w / 2, view_h / 2))) << "the cube in the middle";
  EXPECT_GT(count(pixels, red), view_w * view_h / 2);
}

// With the calibration display on, a chosen projector's preview alone
// draws; when the display chosen is no projector (none, a camera, an LED
// processor, a primitive since removed) the previews of the projectors whose
// calibration view is on draw.
TEST_F(camera_view, calibration_previews_show_only_the_chosen_projector) {
  virtual_camera* first = add("Projector");
  virtual_camera* second = add("Projector");
  virtual_camera* camera = add("Camera");
  primitive* processor = scene->add_primitive("LED Processor", nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(processor, nullptr);
  ASSERT_EQ(camera->type(), camera_type);
  ASSERT_EQ(processor->type(), led_processor_type);
  editor->task_mode = sg_render_options::calibration;
  editor->cdo.enable = true;
  const std::int32_t removed = 987654;
  ASSERT_EQ(scene->get_primitive(removed), nullptr);
  struct row {
    const char* what;
    std::int32_t chosen;
    bool calib_view;
    bool first_drawn, second_drawn;
  };
  const row rows[] = {
      {"none chosen, both shown for calibration", -1, true, true, true},
      {"none chosen, neither shown for calibration", -1, false, false, false},
      {"the first chosen", first->get_id(), false, true, false},
      {"the first chosen, both shown for calibration", first->get_id(), true, true, false},
      {"a camera chosen, both shown for calibration", camera->get_id(), true, true, true},
      {"a camera chosen, neither shown for calibration", camera->get_id(), false, false, false},
      {"an LED processor chosen", processor->get_id(), true, true, true},
      {"a removed primitive chosen", removed, true, true, true},
  };
  const auto drawn = [this](primitive* p) {
    const std::vector<rgba> pixels = view_of(p, true, true);
    return count(pixels, [](const rgba& q) { return q[0] > 250 && q[1] < 5 && q[2] > 250; }) < view_w * view_h;
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    editor->selected_calibration_display_id = r.chosen;
    for (virtual_camera* device : {first, second}) dynamic_cast<projector*>(device)->calib_view = r.calib_view;
    EXPECT_EQ(drawn(first), r.first_drawn);
    EXPECT_EQ(drawn(second), r.second_drawn);
  }
  // Outside Calibration every preview draws, on a black ground.
  editor->task_mode = sg_render_options::modeling;
  const std::vector<rgba> pixels = view_of(second, true, true);
  EXPECT_TRUE(is_grey_level(at(pixels, 2, 2), 0, 2));
}

TEST_F(camera_view, the_auto_calibration_displays_replace_the_view) {
  structured_light_auto_calibration& service = *singleton<structured_light_auto_calibration>::get_instance();
  virtual_camera* camera = add("Camera");
  virtual_camera* device = add("Projector");
  device->projector_resolution = {800, 600};
  service.set_camera_display(true, 0.25f);
  EXPECT_TRUE(is_grey_level(at(view_of(camera), 10, 10), 64)) << "the camera display";
  // A busy calibration shows the projector's pattern and nothing more: black
  // for a projector that is not the run's current output.
  service.set_pattern_state(false, 0.75f);
  service.set_busy(true);
  EXPECT_TRUE(is_grey_level(at(view_of(device), 10, 10), 0, 2));
  const structured_light_auto_calibration::pattern_request asked = service.get_last_pattern_request();
  EXPECT_EQ(asked.projector_id, device->get_id());
  EXPECT_EQ(asked.width, 800);
  EXPECT_EQ(asked.height, 600);
  // Offscreen previews show the scene.
  EXPECT_TRUE(is_grey_level(at(view_of(device, true, true), 10, 10), 0, 2)) << "the preview's black ground";
  // Idle with its preview on: the preview.
  service.set_busy(false);
  service.set_pattern_preview(true, 0.5f);
  EXPECT_TRUE(is_grey_level(at(view_of(device), 10, 10), 128));
}

}  // namespace
}  // namespace oxel::sg
