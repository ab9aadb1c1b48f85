// The projectors' depth maps on Mesa: which devices get a layer, what the
// layers hold, and the two tables of matrices and device parameters.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "oxel/sg/model_library.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_renderer.h"
#include "oxel/singleton.h"
#include "tests/oxel/sg/scene_drawing_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace {

using matrix4 = math::matrix<4, 4, double>;

// A unit plane at the origin facing +z, a cube in front of it, and devices
// looking at it from +z; the cube casts shadows, the plane does not.
class depth_maps : public drawing_test::drawing_fixture {
 protected:
  void SetUp() override {
    drawing_fixture::SetUp();
    // A fatal failure in the base SetUp only leaves that function, so without this check the steps
    // below would run on a setup that did not finish.
    if (HasFatalFailure()) return;
    make_target(64, 64);
    // The models are created under the same names that add_primitive is given below.
    singleton<model_library>::get_instance()->create_builtin_model("Plane", 27);
    singleton<model_library>::get_instance()->create_builtin_model("Cube Full", 24);
    plane = dynamic_cast<object*>(scene.add_primitive("Plane", nullptr));
    cube = dynamic_cast<object*>(scene.add_primitive("Cube Full", nullptr));
    ASSERT_NE(plane, nullptr);
    ASSERT_NE(cube, nullptr);
    plane->shadow_check = false;
    cube->set_scale({0.2, 0.2, 0.2}, false);
    // At scale 0.2 the front face lies at z = 0.5 + 0.1 = 0.6, which is 2.4 from a device at z =
    // 3.
    cube->set_translation({0.0, 0.0, 0.5}, false);
  }
  virtual_camera* add_device(const char* kind, const vector3& at) {
    auto* device = dynamic_cast<virtual_camera*>(scene.add_primitive(kind, nullptr));
    EXPECT_NE(device, nullptr);
    device->set_translation(at, false);
    // Comes after the translation, since the direction to the origin depends on where the device
    // stands.
    device->look_at({0.0, 0.0, 0.0});
    return device;
  }
  std::vector<primitive*> list() { return scene.get_primitive_list(); }
  // Every layer of the depth texture, RGB floats, 512 x 512 each.
  std::vector<float> read_layers() {
    gl::texture_3d& tex = renderer().get_depth_renderer().get_depth_tex();
    std::vector<float> texels(static_cast<std::size_t>(tex.get_width() * tex.get_height() * tex.get_depth() * 3));
    glBindTexture(GL_TEXTURE_3D, tex.get_id());
    // Rows without padding, as the index arithmetic in texel() expects.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RGB, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_3D, 0);
    return texels;
  }
  // Rows count from the bottom, as GL stores them, and a texel takes three floats. Layer 1 at
  // (256, 256) starts at ((512 + 256) * 512 + 256) * 3 = 1180416. This holds only while the
  // texture has the full map size in width and height.
  static const float* texel(const std::vector<float>& layers, int layer, int x, int y) {
    constexpr int s = depth_renderer::depth_map_size;
    return &layers[static_cast<std::size_t>(((layer * s + y) * s + x) * 3)];
  }
  sg_renderer& renderer() { return scene.sg_renderer_; }
  // The request comes first because an update without one keeps the old maps, even when forced; a
  // later test relies on exactly that.
  void update(bool force) {
    renderer().get_depth_renderer().request_update();
    renderer().update_depth_maps(list(), list(), force);
  }

  scene_graph scene;
  object* plane = nullptr;
  object* cube = nullptr;
};

TEST_F(depth_maps, forced_devices_take_the_layers_of_their_places_with_one_table_row_each) {
  virtual_camera* p1 = add_device("Projector", {0.0, 0.0, 3.0});
  virtual_camera* p2 = add_device("Moving Light", {1.0, 0.0, 3.0});
  virtual_camera* dark = add_device("Projector", {-1.0, 0.0, 3.0});
  virtual_camera* p3 = add_device("Projector", {0.0, 1.0, 3.0});
  // Zero opacity takes this device out. It was added between p2 and p3, so p3 must get layer 2 and
  // not 3: layers are counted over the devices that have a map.
  dark->set_opacity(0.0, false);
  // These settings are traced to their places in the table row of p3 at the end of the test.
  p3->projection_color = {0.25, 0.5, 0.75, 1.0};
  p3->projector_power = 7.0;
  p3->blend_channel = 3;
  p3->shadow_map_z_offset = 0.02;
  p3->get_current_view_control().view_fovy = 40.0;
  renderer().set_all_projectors(true);
  update(true);

  const auto& maps = renderer().get_depth_maps();
  ASSERT_EQ(maps.size(), 3u) << "the dark projector has none";
  EXPECT_EQ(maps.count(dark->get_id()), 0u);
  EXPECT_EQ(maps.at(p1->get_id()).layer, 0);
  EXPECT_EQ(maps.at(p2->get_id()).layer, 1);
  EXPECT_EQ(maps.at(p3->get_id()).layer, 2);
  EXPECT_EQ(renderer().get_depth_renderer().get_depth_tex().get_depth(), 3);
  EXPECT_EQ(renderer().get_depth_renderer().get_depth_tex().get_width(), 512);

  const float_table& povs = renderer().get_depth_renderer().get_pov_table();
  const float_table& params = renderer().get_depth_renderer().get_params_table();
  ASSERT_EQ(povs.height, 3);
  ASSERT_EQ(params.height, 3);
  // The width counts groups of four floats, which is why the checks below address a value as 4 *
  // group + component. The position and the shadow switch fill the first group.
  EXPECT_EQ(params.width, 6);
  int row = 0;
  for (virtual_camera* device : {p1, p2, p3}) {
    SCOPED_TRACE(device->get_label());
    // The row is the device's view-projection matrix as GL builds it.
    view_control v = device->get_current_view_control();
    // Works on a copy of the view control, so the device's own matrices are not touched by the
    // check.
    v.capture_gl_matrices(device->get_parent_world_matrix());
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(povs.row(row)[k], v.get_view_projection()[k], 1e-6) << k;
    const float* r = params.row(row);
    const vector3 at = v.get_position();
    EXPECT_NEAR(r[0], at.x(), 1e-6);
    EXPECT_NEAR(r[1], at.y(), 1e-6);
    EXPECT_NEAR(r[2], at.z(), 1e-6);
    EXPECT_EQ(r[3], 1.0f) << "shadows on";
    // The layer stored in the row equals the row number, which ties a row in both tables to its
    // layer of the texture.
    EXPECT_EQ(r[4 * shader_params0_array + 3], static_cast<float>(row)) << "the layer";
    EXPECT_EQ(r[4 * shader_params4_array + 3], device == p2 ? 1.0f : 0.0f) << "moving light";
    ++row;
  }
  const float* r3 = params.row(2);
  // 3.5 is exact in a float, so equality is fine here; cut down to an integer it gives channel 3
  // again.
  EXPECT_EQ(r3[4 * shader_params0_array], 3.5f) << "blend channel + 0.5";
  EXPECT_NEAR(r3[4 * shader_params_array], 40.0, 1e-6);
  // The power of 7 is stored times 1000. Floats near 7000 lie about 0.0005 apart, hence the wider
  // tolerance.
  EXPECT_NEAR(r3[4 * shader_params_array + 2], 7000.0, 1e-3);
  EXPECT_NEAR(r3[4 * shader_params_array + 3], 1.0, 1e-6);
  EXPECT_NEAR(r3[4 * shader_params2_array + 3], 0.02, 1e-6);
  EXPECT_NEAR(r3[4 * shader_params3_array], 1920.0, 1e-6);
  EXPECT_NEAR(r3[4 * shader_params4_array], 0.25, 1e-6);
  EXPECT_NEAR(r3[4 * shader_params4_array + 2], 0.75, 1e-6);
}

// What a layer holds: the scaled depth and the caster's number where the
// cube is, the clear colour elsewhere; a plane without the shadow check and
// a transparent cube are not drawn; a smaller map fills the lower left.
TEST_F(depth_maps, a_layer_holds_only_the_visible_shadow_casters_inside_the_devices_resolution) {
  virtual_camera* device = add_device("Projector", {0.0, 0.0, 3.0});
  device->get_current_view_control().view_aspect_ratio = 1.0;
  // Set once and checked after each update: drawing the maps clears to values of its own, such as
  // the 1.0e6 found at the edge, and must then put the caller's colour back.
  glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
  renderer().set_all_projectors(true);
  struct row {
    const char* name;
    double cube_opacity;
    int resolution;
    bool cube_seen;
  };
  // At 256 x 256 a map covers a quarter of its 512 x 512 layer.
  for (const row& r : {row{"full map", 1.0, 512, true}, row{"quarter map", 1.0, 256, true},
                       row{"transparent cube", 0.0, 512, false}}) {
    SCOPED_TRACE(r.name);
    // All rows share one cube and one device, so both settings are written again on each pass.
    cube->set_opacity(r.cube_opacity, false);
    device->shadow_map_resolution = {r.resolution, r.resolution};
    update(true);
    const std::vector<float> layers = read_layers();
    ASSERT_FALSE(layers.empty());
    std::array<GLfloat, 4> clear{};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear.data());
    EXPECT_EQ(clear, (std::array<GLfloat, 4>{0.25f, 0.5f, 0.75f, 1.0f})) << "the caller's clear colour";
    // The middle of the map, not of the layer: 256 for the full map but 128 for the smaller one.
    const int centre = r.resolution / 2;
    const float* middle = texel(layers, 0, centre, centre);
    if (r.cube_seen) {
      // The cube's front face lies 2.4 in front of the lens.
      EXPECT_GT(middle[0], 0.0f);
      EXPECT_LT(middle[0], 0.03f);
      EXPECT_EQ(middle[0], middle[1]);
      // Casters are numbered from 1, which leaves 0 to mean that no caster was drawn at this
      // texel.
      EXPECT_EQ(middle[2], 1.0f) << "the first caster";
    } else {
      EXPECT_EQ(middle[2], 0.0f);
    }
    // The plane fills the view's edge but is no caster: nothing there, a
    // depth beyond any surface.
    const float* edge = texel(layers, 0, r.resolution / 8, centre);
    EXPECT_EQ(edge[0], 1.0e6f);
    EXPECT_EQ(edge[2], 0.0f);
    if (r.resolution < 512) {
      // A 256 map covers x and y from 0 to 255, so this point and the next lie outside it and must
      // stay as cleared.
      const float* outside = texel(layers, 0, 384, 384);
      EXPECT_EQ(outside[2], 0.0f) << "nothing beyond the map's own size";
      const float* upper_centre = texel(layers, 0, 256, 256 + 128);
      EXPECT_EQ(upper_centre[2], 0.0f);
    }
  }
}

TEST_F(depth_maps, without_all_devices_or_a_dirty_one_every_entry_goes_and_the_tables_are_empty) {
  add_device("Projector", {0.0, 0.0, 3.0});
  renderer().set_all_projectors(true);
  update(true);
  ASSERT_EQ(renderer().get_depth_maps().size(), 1u);
  // The helper still raises the request, so the renderer does its work; but with all devices no
  // longer asked for and none dirty, it selects nothing and drops what the first pass left.
  renderer().set_all_projectors(false);
  update(false);
  EXPECT_TRUE(renderer().get_depth_maps().empty());
  EXPECT_EQ(renderer().get_depth_renderer().get_pov_table().height, 0);
  EXPECT_TRUE(renderer().get_depth_renderer().get_pov_table().empty());
  EXPECT_TRUE(renderer().get_depth_renderer().get_params_table().empty());
}

// A device drawn again after one that is not keeps a layer of its own, and
// one that joins the set (a new texture) has every device drawn again.
TEST_F(depth_maps, a_dirty_device_after_a_clean_one_never_shares_its_layer) {
  virtual_camera* first = add_device("Projector", {0.0, 0.0, 3.0});
  virtual_camera* second = add_device("Projector", {0.0, 0.0, 3.0});
  renderer().set_all_projectors(true);
  update(true);
  // The second device's map, then its cube moves out of its view only.
  second->set_translation({0.0, 0.0, -3.0}, false);
  // From z = -3 towards z = -6 the device faces away from the cube, which is now behind it.
  second->look_at({0.0, 0.0, -6.0});
  // Marks this one device as dirty. The update is then called directly and unforced, so the first
  // device counts as clean.
  renderer().request_depth_map_update(second->get_id());
  renderer().update_depth_maps(list(), list(), false);
  // A reference to the renderer's own map, so the entry of the third device shows up in it later
  // without asking again.
  const auto& maps = renderer().get_depth_maps();
  EXPECT_EQ(maps.at(first->get_id()).layer, 0);
  // If layers were counted over the redrawn devices alone, the second would get layer 0 and
  // overwrite the first one's map.
  EXPECT_EQ(maps.at(second->get_id()).layer, 1);
  std::vector<float> layers = read_layers();
  EXPECT_EQ(texel(layers, 0, 256, 256)[2], 1.0f) << "the first device's map is kept";
  EXPECT_EQ(texel(layers, 1, 256, 256)[2], 0.0f) << "the second sees nothing now";

  // A third device: a texture of three layers, all drawn.
  virtual_camera* third = add_device("Projector", {0.0, 0.0, 3.0});
  renderer().get_depth_renderer().request_update();
  renderer().update_depth_maps(list(), list(), false);
  ASSERT_EQ(renderer().get_depth_renderer().get_depth_tex().get_depth(), 3);
  EXPECT_EQ(maps.at(third->get_id()).layer, 2);
  layers = read_layers();
  // A changed layer count means a new texture without the old contents, so the first device has to
  // be drawn again although nothing about it changed.
  EXPECT_EQ(texel(layers, 0, 256, 256)[2], 1.0f) << "drawn again into the new texture";
  EXPECT_EQ(texel(layers, 2, 256, 256)[2], 1.0f);
}

TEST_F(depth_maps, with_the_flag_down_an_update_keeps_the_maps_and_tables) {
  virtual_camera* device = add_device("Projector", {0.0, 0.0, 3.0});
  renderer().set_all_projectors(true);
  update(true);
  // A copy of the values, so that it can be compared after the next update.
  const std::vector<float> before = renderer().get_depth_renderer().get_pov_table().values;
  device->set_translation({2.0, 0.0, 3.0}, false);
  renderer().set_all_projectors(false);
  // The device has moved, the selection has changed and the update is forced, yet no request was
  // raised first, so none of this may count.
  renderer().update_depth_maps(list(), list(), true);
  EXPECT_EQ(renderer().get_depth_maps().size(), 1u);
  EXPECT_EQ(renderer().get_depth_renderer().get_pov_table().values, before) << "nothing redone";
  EXPECT_EQ(renderer().get_depth_projector_ids().size(), 1u);
}

TEST_F(depth_maps, a_copy_into_a_layer_outside_the_texture_is_reported_and_skipped) {
  oxel::test::log_capture log;
  depth_renderer& depth = renderer().get_depth_renderer();
  // Two layers make 0 and 1 valid. The copies below try 2, one past the end, and -1, just before
  // the start.
  depth.allocate_depth_texture(8, 8, 2);
  {
    const oxel::test::expect_assertions expected;
    depth.copy_to_layer(2);
    depth.copy_to_layer(-1);
  }
  // The logged text is the failed condition itself, once for each of the two calls.
  EXPECT_EQ(log.count(ERROR, "z_pos >= 0 && z_pos < depth_tex_3d_.depth()"), 2);
  // The result tells whether a new texture was made: false for the same size, true when only the
  // number of layers differs.
  EXPECT_FALSE(depth.allocate_depth_texture(8, 8, 2)) << "the same size keeps the texture";
  EXPECT_TRUE(depth.allocate_depth_texture(8, 8, 3));
}

}  // namespace
}  // namespace oxel::sg
