// The blend-mask computation on Mesa: two projectors overlapping on a wall
// share its light out in every mask type, which views see which surface,
// which objects and projectors take part, the real-time cache and how the
// scene presets hand the finished masks to the projectors.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <chrono>
#include <numbers>
#include <cmath>
#include <sstream>
#include <thread>
#include <vector>

#include "oxel/blending/blending_interface.h"
#include "oxel/blending/mask_blending.h"
#include "oxel/calibration/projection_model.h"
#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/math/rotation.h"
#include "oxel/log_level.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"
#include "tests/oxel/sg/scene_drawing_support.h"
#include "tests/support/cout_capture.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace {

constexpr int mask_side = 64;
constexpr double lens_degrees = 40.0;
constexpr double distance = 2.0;
// The projectors' images are this many mask pixels apart on the wall, so
// that pixel centres of both fall on the same wall points.
constexpr int pixel_offset = 26;

double half_width() { return distance * std::tan(lens_degrees * 3.14159265358979323846 / 360.0); }
double pixel_size() { return 2.0 * half_width() / mask_side; }

// A 2 x 2 wall at the origin and projectors 2 units in front of it, each
// looking straight at it through a square 40 degree lens; 64 x 64 masks.
class gpu_mask_pass : public drawing_test::drawing_fixture {
 protected:
  void SetUp() override {
    drawing_fixture::SetUp();
    if (HasFatalFailure()) return;
    make_target(mask_side, mask_side);
    singleton<model_library>::get_instance()->create_builtin_model("Plane", 27);
    plane = dynamic_cast<object*>(scene.add_primitive("Plane", nullptr));
    ASSERT_NE(plane, nullptr);
    plane->set_scale({2.0, 2.0, 1.0}, false);
    preset = &scene.get_scene_presets().add_scene_preset("blend");
    blending::blending_tools& o = blending().options;
    o.blending_type = 6;
    o.mask_width = mask_side;
    o.mask_height = mask_side;
  }
  projector* add_projector(double x, const std::vector<object*>& seen) {
    auto* device = dynamic_cast<projector*>(scene.add_primitive("Projector", nullptr));
    EXPECT_NE(device, nullptr);
    device->set_translation({x, 0.0, distance}, false);
    device->look_at({x, 0.0, 0.0});
    view_control& view = device->get_current_view_control();
    view.view_fovy = lens_degrees;
    view.view_aspect_ratio = 1.0;
    for (object* o : seen) view.add_visibility_id(o->get_id());
    return device;
  }
  // The projector's view solved as the projector stands: its projection
  // (world to clip), four active correspondences and the pose.
  static void calibrate(projector& device) {
    const double x = device.get_translation().x();
    // Focal f over the normalised image (half its width is 1 / 2): looking
    // along -z from (x, 0, distance), image x to the right, y down.
    const double f = distance / half_width() / 2.0;
    const calibration::projection_model model(1.0, f, 0.0, {0.0, 0.0}, {0.0, 0.0}, math::rotation_x(std::numbers::pi),
                                              math::vector<3, double>{-x, 0.0, distance});
    calibration::calibration_3d_interface& c = device.get_current_view_control().get_calib_interface();
    c.points_3d.assign(4, {0.0, 0.0, 0.0});
    c.pixels.assign(4, {0.0, 0.0, 1.0});
    c.is_active.assign(4, true);
    c.set_affine_matrix((-model.get_projection_matrix()).to_matrix4());
    c.is_3D = true;
  }
  // Two calibrated projectors whose images lie pixel_offset pixels apart.
  std::pair<projector*, projector*> calibrated_pair() {
    const double shift = pixel_offset * pixel_size() / 2.0;
    projector* left = add_projector(-shift, {plane});
    projector* right = add_projector(shift, {plane});
    calibrate(*left);
    calibrate(*right);
    return {left, right};
  }
  blending::blending_interface& blending() { return scene.get_scene_presets().get_blending(); }
  blending::mask_blending& engine() { return blending().get_mask_blending(); }
  // Computes and waits (bounded) for the worker; true once finished.
  bool compute() {
    blending().compute_masks(&scene, preset);
    for (int look = 0; look < 2000 && !blending().is_compute_finished(); ++look)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    engine().wait_until_finished();  // its last line written
    return blending().is_compute_finished();
  }
  float mask_pixel(projector& device, int x, int y) {
    const float_picture<1> mask = engine().get_mask(device.get_id());
    EXPECT_EQ(mask.width(), mask_side);
    return mask.width() == mask_side ? mask.at(x, y) : -1.0f;
  }
  // The mask value of an uncalibrated projector at the wall point.
  float mask_at(projector& device, const vector3& point) {
    const float_picture<1> mask = engine().get_mask(device.get_id());
    view_control& view = device.get_current_view_control();
    view.capture_gl_matrices(device.get_parent_world_matrix());
    matrix4 vp;
    std::copy(view.get_view_projection(), view.get_view_projection() + 16, vp.data());
    const math::vector<4, double> clip = vp.transform(math::vector<4, double>{point.x(), point.y(), point.z(), 1.0});
    const int x = static_cast<int>((clip[0] / clip[3] * 0.5 + 0.5) * mask.width());
    const int y = static_cast<int>((clip[1] / clip[3] * 0.5 + 0.5) * mask.height());
    EXPECT_TRUE(x >= 0 && y >= 0 && x < mask.width() && y < mask.height()) << x << ", " << y;
    if (x < 0 || y < 0 || x >= mask.width() || y >= mask.height()) return -1.0f;
    return mask.at(x, y);
  }

  void expect_shares_of_one(int type);
  static float fraction(float v) { return v - std::floor(v); }

  // Before the scene: the worker's lines are written while it lives.
  test::cout_capture console;
  scene_graph scene;
  object* plane = nullptr;
  scene_state_key* preset = nullptr;
};


// Along the middle row: the left projector lights the wall alone on its
// columns 1..25 and shares 26..63 with the right one, whose columns 0..37
// are the same wall points; column 0 of the left one misses the wall.
TEST_F(gpu_mask_pass, p_space_v3_fades_the_overlap_towards_the_border_and_marks_single_coverage) {
  const auto [left, right] = calibrated_pair();
  blending().options.blending_type = 2;
  ASSERT_TRUE(compute());
  const int y = mask_side / 2;
  EXPECT_FLOAT_EQ(mask_pixel(*left, 0, y), 0.0f) << "off the wall";
  for (const int x : {1, 12, 25}) EXPECT_FLOAT_EQ(mask_pixel(*left, x, y), 11.0f) << x;
  EXPECT_GT(mask_pixel(*left, 26, y), 0.9f) << "the band's inner edge";
  EXPECT_LT(mask_pixel(*left, 63, y), 0.05f) << "the projector's border";
  for (int x = 27; x < mask_side; ++x) EXPECT_LE(mask_pixel(*left, x, y), mask_pixel(*left, x - 1, y)) << x;
  EXPECT_FLOAT_EQ(mask_pixel(*right, 50, y), 11.0f) << "the right one alone";
  EXPECT_LT(mask_pixel(*right, 0, y), 0.05f);
  EXPECT_NE(console.text().find("Blending Compute Completed"), std::string::npos);
}

// Both masks' fractional parts (the weights) add up to one on the same wall
// points; where the left projector alone lights the wall its weight is one.
// The views' own frames still look from where the projectors were placed
// (nothing updated them from the solutions): the masks follow the solved
// projections, as the projector output does.
void gpu_mask_pass::expect_shares_of_one(int type) {
  const auto [left, right] = calibrated_pair();
  blending().options.blending_type = type;
  ASSERT_TRUE(compute());
  for (const int y : {10, 32, 50})
    for (int x = pixel_offset + 1; x < mask_side - 1; x += 3) {
      const float a = fraction(mask_pixel(*left, x, y));
      const float b = fraction(mask_pixel(*right, x - pixel_offset, y));
      EXPECT_NEAR(a + b, 1.0f, 0.02f) << x << ", " << y;
    }
  const float alone = mask_pixel(*left, 10, 32);
  EXPECT_FLOAT_EQ(type == 3 ? alone - 10.0f : alone, 1.0f) << "lit by the left one only";
}

TEST_F(gpu_mask_pass, p_space_v3_1_shares_add_up_to_one_on_the_same_wall_points) { expect_shares_of_one(3); }

TEST_F(gpu_mask_pass, p_space_v3_4_shares_add_up_to_one_on_the_same_wall_points) { expect_shares_of_one(6); }

TEST_F(gpu_mask_pass, a_single_projector_gets_one_where_it_lights_the_wall_and_zero_elsewhere) {
  projector* device = add_projector(0.8, {plane});  // its image passes the wall's right side
  calibrate(*device);
  for (const int type : {2, 3}) {
    SCOPED_TRACE(type);
    blending().options.blending_type = type;
    ASSERT_TRUE(compute());
    EXPECT_FLOAT_EQ(mask_pixel(*device, 5, 32), 1.0f);
    EXPECT_FLOAT_EQ(mask_pixel(*device, 30, 5), 1.0f);
    EXPECT_FLOAT_EQ(mask_pixel(*device, 60, 32), 0.0f) << "beyond the wall";
  }
}

// A listed projector that draws nothing (no calibrated view) keeps no mask;
// the next one's mask lands in its own slot all the same.
TEST_F(gpu_mask_pass, each_finished_mask_lands_in_its_own_projectors_slot) {
  projector* uncalibrated = add_projector(-0.3, {plane});
  projector* device = add_projector(0.8, {plane});
  calibrate(*device);
  blending().options.blending_type = 2;
  ASSERT_TRUE(compute());
  ASSERT_EQ(engine().get_mask_data().size(), 2u);
  EXPECT_EQ(engine().get_mask_data()[0].projector_id, uncalibrated->get_id());
  EXPECT_EQ(engine().get_mask(uncalibrated->get_id()).width(), 1) << "full light";
  EXPECT_FLOAT_EQ(mask_pixel(*device, 5, 32), 1.0f);
}

// "p-space v3.2" finishes its mask on the GPU; it is read back like the
// other GPU types, so that the projectors receive it.
TEST_F(gpu_mask_pass, p_space_v3_2_masks_are_read_back_for_the_projectors) {
  const auto [left, right] = calibrated_pair();
  blending().options.blending_type = 4;
  ASSERT_TRUE(compute());
  EXPECT_EQ(engine().get_blending_mode(), blending::mask_blending::blending_mode_3_2);
  for (projector* device : {left, right}) {
    const float_picture<1> mask = engine().get_mask(device->get_id());
    ASSERT_EQ(mask.width(), mask_side);
    float largest = 0.0f;
    for (std::size_t i = 0; i < mask.size(); ++i) {
      ASSERT_TRUE(std::isfinite(mask.data()[i]));
      largest = std::max(largest, mask.data()[i]);
    }
    EXPECT_GT(largest, 0.0f) << "the finished mask, not an empty picture";
    EXPECT_FALSE(engine().get_mask_data()[device == left ? 0 : 1].edge_points.empty()) << "its border samples";
  }
}

// Types 0 and 1 come only from files: one warning, and the masks are
// computed in the previous mode (32 for a new computation object).
TEST_F(gpu_mask_pass, a_type_that_cannot_be_computed_warns_and_keeps_the_previous_mode) {
  calibrated_pair();
  for (const int type : {0, 1}) {
    SCOPED_TRACE(type);
    const test::log_capture log;
    blending().options.blending_type = type;
    ASSERT_TRUE(compute());
    EXPECT_EQ(log.count(WARNING, "cannot be computed"), 1);
    EXPECT_EQ(engine().get_blending_mode(), blending::mask_blending::blending_mode_3_2);
  }
}

// The lenses overlap on x -0.43 .. 0.43: there the two masks add up to one,
// and where one projector alone lights the plane its mask is one.
TEST_F(gpu_mask_pass, two_overlapping_projectors_share_the_light_where_both_reach) {
  projector* left = add_projector(-0.3, {plane});
  projector* right = add_projector(0.3, {plane});
  blending().compute_masks(&scene, preset);
  ASSERT_TRUE(blending().is_compute_finished());
  ASSERT_EQ(engine().get_mask(left->get_id()).width(), 64);
  for (const double x : {-0.3, 0.0, 0.2}) {
    SCOPED_TRACE(x);
    const float a = mask_at(*left, {x, 0.1, 0.0});
    const float b = mask_at(*right, {x, 0.1, 0.0});
    EXPECT_NEAR(a + b, 1.0, 0.05);
    EXPECT_GT(a, 0.05f);
    EXPECT_GT(b, 0.05f);
  }
  EXPECT_NEAR(mask_at(*left, {-0.8, 0.0, 0.0}), 1.0, 0.05) << "the left one alone";
  EXPECT_NEAR(mask_at(*right, {0.8, -0.2, 0.0}), 1.0, 0.05) << "the right one alone";
  EXPECT_GT(mask_at(*left, {-0.1, 0.0, 0.0}), mask_at(*left, {0.3, 0.0, 0.0})) << "fading towards its edge";
}

TEST_F(gpu_mask_pass, a_surface_seen_by_two_views_of_one_projector_lists_both_the_later_as_its_slot) {
  projector* first = add_projector(-0.3, {plane});
  projector* second = add_projector(0.3, {plane});
  projector_animation_key* key = first->get_current_projector_key();
  ASSERT_NE(key, nullptr);
  key->get_views().push_back(key->get_views()[0]);
  const blending::mask_views seen = blending::gather_mask_views(scene, {first, second});
  const std::vector<view_control*>& list = seen.views_by_object.at(plane->get_id());
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], &key->get_views()[0]);
  EXPECT_EQ(list[1], &key->get_views()[1]);
  EXPECT_EQ(seen.view_slot_by_object.at(plane->get_id()).at(first->get_id()), 1);
  EXPECT_EQ(seen.view_slot_by_object.at(plane->get_id()).at(second->get_id()), 2);
  EXPECT_EQ(seen.projector_by_view.at(list[1]), first);
  EXPECT_EQ(seen.projector_by_view.at(list[2]), second);
}

// More views cover one object than the weighting program holds: the first
// 100 are weighed and one warning says so.
TEST_F(gpu_mask_pass, more_than_a_hundred_covering_views_are_cut_with_one_warning) {
  blending().options.mask_width = blending().options.mask_height = 8;
  projector* device = add_projector(0.0, {plane});
  std::vector<view_control>& views = device->get_current_projector_key()->get_views();
  while (views.size() < 101) views.push_back(views[0]);
  const test::log_capture log;
  blending().compute_masks(&scene, preset);
  EXPECT_EQ(log.count(WARNING, "the first 100 are weighed"), 1);
  EXPECT_EQ(engine().get_mask(device->get_id()).width(), 8);
}

// An object in any of the three modes that take no part is listed by no
// view and shares no light: the plane's mask stays whole, and a projector
// that sees only that object takes no part and stores no mask.
TEST_F(gpu_mask_pass, objects_not_for_blending_and_blockers_never_contribute) {
  object* other = dynamic_cast<object*>(scene.add_primitive("Plane", nullptr));
  ASSERT_NE(other, nullptr);
  projector* both = add_projector(-0.3, {plane, other});
  projector* only_other = add_projector(0.3, {other});
  for (const std::uint32_t mode : {blending_not_for_blending, blending_blocker, blending_shadow_blocker}) {
    SCOPED_TRACE(mode);
    other->blend_mode = mode;
    const blending::mask_views seen =
        blending::gather_mask_views(scene, blending::mask_blending::get_blending_projectors(scene, preset));
    EXPECT_EQ(seen.views_by_object.count(other->get_id()), 0u);
    blending().compute_masks(&scene, preset);
    EXPECT_EQ(engine().get_mask(both->get_id()).width(), 64) << "the plane's mask";
    EXPECT_NEAR(mask_at(*both, {-0.3, 0.0, 0.0}), 1.0, 0.05) << "the plane alone, not shared";
  }
  EXPECT_EQ(engine().get_mask(only_other->get_id()).width(), 1) << "never stored";
}

TEST_F(gpu_mask_pass, without_blending_projectors_no_slot_no_worker_and_every_mask_texture_goes) {
  projector* device = add_projector(0.0, {});  // sees nothing
  device->mask_texture.create(1, 1, nullptr, GL_LUMINANCE, GL_RGBA32F, GL_FLOAT, false);
  GLint before = -1;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &before);
  blending().options.blending_type = 2;
  blending().compute_masks(&scene, preset);
  GLint after = -2;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &after);
  EXPECT_EQ(after, before);
  EXPECT_FALSE(engine().mask_framebuffer().is_bound());
  EXPECT_NE(engine().mask_framebuffer().get_draw_fbo(), 0u) << "made and bound by the pass";
  EXPECT_EQ(engine().get_projector_count(), 0);
  EXPECT_TRUE(engine().get_mask_data().empty());
  EXPECT_FALSE(engine().is_running()) << "no worker run";
  ASSERT_TRUE(blending().is_compute_finished());
  scene.update();
  EXPECT_FALSE(device->mask_texture.is_valid());
  EXPECT_FALSE(blending().is_computed()) << "handed out";
  EXPECT_EQ(console.text().find("Blending Compute Completed"), std::string::npos);
}

TEST_F(gpu_mask_pass, the_slots_follow_the_projector_list) {
  projector* a = add_projector(-0.3, {plane});
  projector* b = add_projector(0.3, {plane});
  engine().update_mask_data({a, b});
  ASSERT_EQ(engine().get_mask_data().size(), 2u);
  engine().update_mask_data({b, a});
  EXPECT_EQ(engine().get_mask_data()[0].projector_id, b->get_id()) << "same count: the ids change";
  engine().update_mask_data({a});
  EXPECT_EQ(engine().get_projector_count(), 1);
  EXPECT_EQ(engine().get_mask_data()[0].projector_id, a->get_id());
}

std::vector<float> red_of(gl::texture_rectangle& texture) {
  std::vector<float> rgba(static_cast<std::size_t>(texture.get_width() * texture.get_height() * 4));
  texture.bind();
  glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_FLOAT, rgba.data());
  std::vector<float> red;
  for (std::size_t i = 0; i < rgba.size(); i += 4) red.push_back(rgba[i]);
  return red;
}

// The first scene update after a computation hands the masks out: the
// entry's mask texture holds the computed mask and the projector shares it;
// a projector that does not blend loses its mask; later updates leave them.
TEST_F(gpu_mask_pass, finished_masks_reach_the_blending_projectors_at_the_next_update) {
  const auto [left, right] = calibrated_pair();
  projector* aside = add_projector(3.0, {});
  aside->mask_texture.create(1, 1, nullptr, GL_LUMINANCE, GL_RGBA32F, GL_FLOAT, false);
  scene_state_key* current = scene.get_scene_presets().get_current_scene_preset();
  ASSERT_EQ(current, preset);
  blending().options.blending_type = 2;
  ASSERT_TRUE(compute());
  EXPECT_FALSE(left->mask_texture.is_valid()) << "not before the update";
  scene.update();
  EXPECT_FALSE(blending().is_computed());
  for (projector* device : {left, right}) {
    scene_animation_key_data* entry = preset->find_entry(device->get_id());
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(device->mask_texture.is_valid());
    EXPECT_TRUE(device->mask_texture.shares_record_with(entry->mask));
    const float_picture<1> mask = engine().get_mask(device->get_id());
    EXPECT_EQ(red_of(device->mask_texture), std::vector<float>(mask.data(), mask.data() + mask.size()));
  }
  EXPECT_FALSE(aside->mask_texture.is_valid());
  const gl::texture_rectangle kept = left->mask_texture;
  scene.set_coverage_dirty();
  scene.update();
  EXPECT_TRUE(left->mask_texture.shares_record_with(kept)) << "nothing new to hand out";

  // A projector without an entry in the preset gets no mask either.
  preset->remove_entry(left->get_id());
  ASSERT_TRUE(compute());
  scene.update();
  EXPECT_FALSE(left->mask_texture.is_valid());
  EXPECT_TRUE(right->mask_texture.is_valid());
}

// A loaded project computes its masks at the next update and hands them
// out once the worker is done.
TEST_F(gpu_mask_pass, a_loaded_project_computes_its_masks_at_the_next_update) {
  const auto [left, right] = calibrated_pair();
  sg_animation_key_interface& presets = scene.get_scene_presets();
  blending().options.blending_type = 2;
  std::stringstream saved;
  presets.write_xml(saved);
  blending().options.blending_type = 7;
  presets.read_xml(saved);
  ASSERT_EQ(blending().options.blending_type, 2);
  preset = presets.get_current_scene_preset();
  ASSERT_NE(preset, nullptr);
  scene.update();
  EXPECT_FALSE(blending().is_compute_requested());
  for (int look = 0; look < 2000 && !blending().is_compute_finished(); ++look)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  engine().wait_until_finished();
  scene.update();
  ASSERT_TRUE(left->mask_texture.is_valid());
  EXPECT_EQ(left->mask_texture.get_width(), mask_side);
  EXPECT_FLOAT_EQ(mask_pixel(*left, 12, 32), 11.0f);
}

// Type 7 keeps, per blend channel and object, one entry per covering view,
// never marks masks as computed and takes every mask texture away at each
// update; type 8 builds the same cache and asks every projector to bake.
TEST_F(gpu_mask_pass, the_real_time_types_keep_a_cache_of_the_covering_views) {
  const auto [left, right] = calibrated_pair();
  right->contrast = 0.7;
  right->blend_channel = 2;
  right->get_current_view_control().get_calib_interface().is_3D = false;  // points, no solution
  projector_animation_key* key = left->get_current_projector_key();
  key->get_views().push_back(key->get_views()[0]);
  left->mask_texture.create(1, 1, nullptr, GL_LUMINANCE, GL_RGBA32F, GL_FLOAT, false);
  blending().options.blending_type = 7;
  scene.set_coverage_dirty();
  scene.update();
  EXPECT_FALSE(blending().is_computed());
  EXPECT_FALSE(left->mask_texture.is_valid());
  const blending::blending_cache& cache = engine().get_blending_cache();
  ASSERT_EQ(cache.size(), 2u);
  const std::vector<blending::blending_cache_entry>& on_0 = cache.at(0).at(plane->get_id());
  ASSERT_EQ(on_0.size(), 2u) << "both views of the left projector";
  EXPECT_EQ(on_0[0].projector_id, left->get_id());
  EXPECT_EQ(on_0[1].projector_index, 0);
  EXPECT_DOUBLE_EQ(on_0[0].contrast, 1.0);
  EXPECT_EQ(on_0[0].z_check, 1) << "solved";
  const std::vector<blending::blending_cache_entry>& on_2 = cache.at(2).at(plane->get_id());
  ASSERT_EQ(on_2.size(), 1u);
  EXPECT_EQ(on_2[0].projector_index, 1);
  EXPECT_DOUBLE_EQ(on_2[0].contrast, 0.7);
  EXPECT_EQ(on_2[0].z_check, 0) << "enough points but no solution";
  EXPECT_NEAR(on_2[0].centre.z(), distance, 1e-9);
  // The solved view's matrix is its solution's, as the output draws: a wall
  // point right of and above the left projector's axis lies right and up in
  // its image, in front of it.
  const double left_x = left->get_translation().x();
  const math::vector<4, double> clip = on_0[0].view_projection.transform(math::vector<4, double>{0.3, 0.2, 0.0, 1.0});
  EXPECT_GT(clip[3], 0.0);
  EXPECT_NEAR(clip[0] / clip[3], (0.3 - left_x) / half_width(), 1e-6);
  EXPECT_NEAR(clip[1] / clip[3], 0.2 / half_width(), 1e-6);

  blending().options.blending_type = 8;
  engine().get_blending_cache().clear();
  left->mask_stale = right->mask_stale = false;
  scene.get_scene_presets().compute_blending_masks();
  EXPECT_TRUE(left->mask_stale);
  EXPECT_TRUE(right->mask_stale);
  EXPECT_EQ(engine().get_blending_cache().size(), 2u);
  EXPECT_FALSE(blending().is_computed());
}

}  // namespace
}  // namespace oxel::sg
