// The GPU blend-mask pass on Mesa: two projectors overlapping on a plane
// share its light out, which views see which surface, and which objects and
// projectors take part.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "oxel/blending/blending_interface.h"
#include "oxel/blending/mask_blending.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"
#include "tests/oxel/sg/scene_drawing_support.h"

namespace oxel::sg {
namespace {

// A 2 x 2 plane at the origin and projectors 2 units in front of it, each
// looking straight at the plane through a square 40 degree lens; blending
// type 6 with 64 x 64 masks.
class gpu_mask_pass : public drawing_test::drawing_fixture {
 protected:
  void SetUp() override {
    drawing_fixture::SetUp();
    if (HasFatalFailure()) return;
    make_target(64, 64);
    singleton<model_library>::get_instance()->create_builtin_model("Plane", 27);
    plane = dynamic_cast<object*>(scene.add_primitive("Plane", nullptr));
    ASSERT_NE(plane, nullptr);
    plane->set_scale({2.0, 2.0, 1.0}, false);
    preset = &scene.get_scene_presets().add_scene_preset("blend");
    blending::blending_tools& o = blending().options;
    o.blending_type = 6;
    o.mask_width = 64;
    o.mask_height = 64;
  }
  projector* add_projector(double x, const std::vector<object*>& seen) {
    auto* device = dynamic_cast<projector*>(scene.add_primitive("Projector", nullptr));
    EXPECT_NE(device, nullptr);
    device->set_translation({x, 0.0, 2.0}, false);
    device->look_at({x, 0.0, 0.0});
    view_control& view = device->get_current_view_control();
    view.view_fovy = 40.0;
    view.view_aspect_ratio = 1.0;
    for (object* o : seen) view.add_visibility_id(o->get_id());
    return device;
  }
  blending::blending_interface& blending() { return scene.get_scene_presets().get_blending(); }
  // The mask value of the projector at the plane point.
  float mask_at(projector& device, const vector3& point) {
    const blending::projector_mask mask = blending().find_mask(device.get_id());
    view_control& view = device.get_current_view_control();
    view.capture_gl_matrices(device.get_parent_world_matrix());
    matrix4 vp;
    std::copy(view.get_view_projection(), view.get_view_projection() + 16, vp.data());
    const math::vector<4, double> clip = vp.transform(math::vector<4, double>{point.x(), point.y(), point.z(), 1.0});
    const int x = static_cast<int>((clip[0] / clip[3] * 0.5 + 0.5) * mask.width);
    const int y = static_cast<int>((clip[1] / clip[3] * 0.5 + 0.5) * mask.height);
    EXPECT_TRUE(x >= 0 && y >= 0 && x < mask.width && y < mask.height) << x << ", " << y;
    if (x < 0 || y < 0 || x >= mask.width || y >= mask.height) return -1.0f;
    return mask.values[static_cast<std::size_t>(y * mask.width + x)];
  }

  scene_graph scene;
  object* plane = nullptr;
  scene_state_key* preset = nullptr;
};

// The lenses overlap on x -0.43 .. 0.43: there the two masks add up to one,
// and where one projector alone lights the plane its mask is one.
TEST_F(gpu_mask_pass, two_overlapping_projectors_share_the_light_where_both_reach) {
  projector* left = add_projector(-0.3, {plane});
  projector* right = add_projector(0.3, {plane});
  blending().compute(scene, preset);
  ASSERT_TRUE(blending().is_result_ready());
  ASSERT_EQ(blending().find_mask(left->get_id()).width, 64);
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
        blending::gather_mask_views(scene, blending::get_blending_projectors(scene, preset));
    EXPECT_EQ(seen.views_by_object.count(other->get_id()), 0u);
    blending().reset_masks();
    blending().compute(scene, preset);
    EXPECT_EQ(blending().find_mask(both->get_id()).width, 64) << "the plane's mask";
    EXPECT_NEAR(mask_at(*both, {-0.3, 0.0, 0.0}), 1.0, 0.05) << "the plane alone, not shared";
  }
  EXPECT_EQ(blending().find_mask(only_other->get_id()).width, 1) << "never stored";
}

TEST_F(gpu_mask_pass, without_blending_projectors_nothing_is_stored_and_the_target_is_released) {
  add_projector(0.0, {});  // sees nothing
  GLint before = -1;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &before);
  blending().compute(scene, preset);
  GLint after = -2;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &after);
  EXPECT_EQ(after, before);
  blending::mask_blending& engine = blending().get_mask_blending();
  EXPECT_FALSE(engine.mask_framebuffer().is_bound());
  EXPECT_NE(engine.mask_framebuffer().get_draw_fbo(), 0u) << "made and bound by the pass";
  EXPECT_EQ(engine.get_projector_count(), 0);
  EXPECT_TRUE(engine.get_mask_data().empty());
  EXPECT_EQ(blending().find_mask(1).width, 1);
}

TEST_F(gpu_mask_pass, the_slots_follow_the_projector_list) {
  projector* a = add_projector(-0.3, {plane});
  projector* b = add_projector(0.3, {plane});
  blending::mask_blending& engine = blending().get_mask_blending();
  engine.update_mask_data({a, b});
  ASSERT_EQ(engine.get_mask_data().size(), 2u);
  engine.update_mask_data({b, a});
  EXPECT_EQ(engine.get_mask_data()[0].projector_id, b->get_id()) << "same count: the ids change";
  engine.update_mask_data({a});
  EXPECT_EQ(engine.get_projector_count(), 1);
  EXPECT_EQ(engine.get_mask_data()[0].projector_id, a->get_id());
}

}  // namespace
}  // namespace oxel::sg
