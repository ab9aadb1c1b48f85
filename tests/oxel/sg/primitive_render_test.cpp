// How primitives draw themselves, read back from the pixels and GL state.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/font/font_manager.h"
#include "oxel/graph/graph.h"
#include "oxel/graph/graph_manager.h"
#include "tests/support/graph_test_module.h"
#include "oxel/sg/capture_origin.h"
#include "oxel/sg/drawing_hooks.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/object.h"
#include "oxel/sg/particle_system_primitive.h"
#include "oxel/sg/primitive_data.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/volumetric_model.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/texture_test_support.h"

namespace oxel::sg {
namespace {

using gl::test::read_pixel;
using gl::test::rgba;

// One scene unit is one pixel: SetUp gives these sizes to both the offscreen target and the
// orthographic view, so the tests can write positions directly as pixel coordinates.
constexpr int target_w = 128;
constexpr int target_h = 64;

// A 16 x 16 square facet from the origin, in the model library under `name`.
void add_square_model(const std::string& name) {
  auto model = std::make_shared<mesh_model>();
  model->name = name;
  // The corners run counter-clockwise seen from +z, so the facet's own normal is (0, 0, 1). The
  // facet test also counts on this order: it looks the vertices up as indices 0 to 3 and takes
  // index 0 to be the corner at the origin.
  const std::int32_t a = model->add_vertex({0.0, 0.0, 0.0});
  const std::int32_t b = model->add_vertex({16.0, 0.0, 0.0});
  const std::int32_t c = model->add_vertex({16.0, 16.0, 0.0});
  const std::int32_t d = model->add_vertex({0.0, 16.0, 0.0});
  model->add_quad(a, b, c, d);
  model->compute_bounding_box();
  singleton<model_library>::get_instance()->add_model(model);
}

// A pixel target with a window-sized orthographic view, deep enough for
// the swapped axes, and the faces of fonts-dejavu-core.
class primitive_render : public gl::test::texture_test {
 protected:
  void SetUp() override {
    gl::test::texture_test::SetUp();
    // An ASSERT that fails in the base SetUp returns from that function alone, so the failure has
    // to be checked here before more GL work is done.
    if (HasFatalFailure()) return;
    target = std::make_unique<gl::test::offscreen_target>(target_w, target_h);
    ASSERT_TRUE(target->complete());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Depths from -100 to 100 are in view. A marker at z 500 or a primitive at z -150 falls
    // outside and is clipped, which the label tests below use.
    glOrtho(0, target_w, 0, target_h, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    singleton<font_manager>::get_instance()->set_fonts_folder("/usr/share/fonts/truetype/dejavu");
    add_square_model("render_square");
  }
  // The model library is a singleton, so a model left in it would still be there for the next
  // test. "render_point" is removed here too, though a single test adds it. The target goes before
  // the base fixture is torn down, the reverse of SetUp.
  void TearDown() override {
    singleton<model_library>::get_instance()->remove_model("render_square");
    singleton<model_library>::get_instance()->remove_model("render_point");
    singleton<font_manager>::destroy_instance();
    target.reset();
    gl::test::texture_test::TearDown();
  }
  // Reads the colour that drawing leaves behind in the GL state, which is what a following draw
  // without its own colour would use.
  static std::array<double, 4> current_colour() {
    GLdouble c[4] = {0, 0, 0, 0};
    glGetDoublev(GL_CURRENT_COLOR, c);
    return {c[0], c[1], c[2], c[3]};
  }

  std::unique_ptr<gl::test::offscreen_target> target;
};

TEST_F(primitive_render, transparency_blends_at_the_opacity_and_leaves_blending_off) {
  for (const bool transparency : {true, false}) {
    SCOPED_TRACE(transparency);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    object o("render_square");
    o.set_opacity(0.5, false);
    render_options options;
    options.transparency = transparency;
    // The alpha 0.8 and the opacity 0.5 differ, so their product 0.4 can be told from either
    // factor alone: 0.4 x 255 = 102 when blended over black.
    options.color = {1.0, 0.0, 0.0, 0.8};
    o.render(options);
    const rgba inside = read_pixel(8, 8);
    // Blended: 0.5 x 0.8 of full red over black.
    EXPECT_NEAR(inside[0], transparency ? 102 : 255, 2);
    EXPECT_EQ(read_pixel(40, 8), (rgba{0, 0, 0, 255}));
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
    const std::array<double, 4> after = current_colour();
    // The two paths leave different colours behind. After blending, the colour is white with the
    // option's own alpha 0.8; without blending, the alpha multiplied by the opacity, 0.4, stays
    // current.
    if (transparency) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(after[static_cast<std::size_t>(i)], 1.0);
      EXPECT_NEAR(after[3], 0.8, 1e-6);
    } else {
      EXPECT_NEAR(after[3], 0.4, 1e-6);
    }
  }
}

TEST_F(primitive_render, the_offset_ghost_draws_the_pose_without_offsets_in_grey) {
  object o("render_square");
  o.set_translation({0.0, 8.0, 0.0}, false);
  // With the offset the square covers x 48 to 64 and y 8 to 24; without it, x 0 to 16 at the same
  // height. The two do not overlap, so the pixels (56, 16) and (8, 16) are the middles of the real
  // pose and of the ghost.
  o.set_translation_offset({48.0, 0.0, 0.0});
  render_options options;
  options.draw_offset_ghost = true;
  options.color = {1.0, 0.0, 0.0, 1.0};
  o.render(options);
  EXPECT_EQ(read_pixel(56, 16), (rgba{255, 0, 0, 255}));
  const rgba ghost = read_pixel(8, 16);
  EXPECT_NEAR(ghost[0], 102, 2);
  EXPECT_NEAR(ghost[1], 102, 2);
  // Drawing the ghost must not change the primitive: the offset is still there after the render.
  EXPECT_EQ(o.get_translation_offset(), (vector3{48.0, 0.0, 0.0}));

  // A turn about the own axis alone draws no ghost.
  glClear(GL_COLOR_BUFFER_BIT);
  object turned("render_square");
  turned.set_translation({0.0, 8.0, 0.0}, false);
  turned.set_rotation_angle_offset(30.0);
  turned.render(options);
  EXPECT_EQ(read_pixel(100, 16), (rgba{0, 0, 0, 0}));
  EXPECT_EQ(turned.get_rotation_angle_offset(), 30.0);
}

TEST_F(primitive_render, swapped_axes_draw_y_as_z) {
  auto model = std::make_shared<mesh_model>();
  model->name = "render_point";
  // A lone vertex with no facet, so the model shows as a point. Its y of 40 and z of 5 are far
  // enough apart to tell which one ended up as the height on screen.
  model->add_vertex({10.0, 40.0, 5.0});
  singleton<model_library>::get_instance()->add_model(model);
  glPointSize(5.0f);
  for (const bool swap : {false, true}) {
    SCOPED_TRACE(swap);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    object o("render_point");
    o.swap_zy = swap;
    render_options options;
    options.use_display_list = false;
    o.render(options);
    // Unswapped, the point is at height 40; swapped, it is at height 5 and the 40 becomes depth,
    // still within the view's range of 100.
    EXPECT_EQ(read_pixel(10, swap ? 5 : 40)[0], 255);
    EXPECT_EQ(read_pixel(10, swap ? 40 : 5)[0], 0);
  }
  // The point size is GL state shared with whatever draws next, so it goes back to GL's default of
  // 1.
  glPointSize(1.0f);
}

TEST_F(primitive_render, a_built_weight_list_draws_the_warped_copy_unless_hidden) {
  // The weights' positions: the square moved 64 to the right.
  std::ostringstream block;
  block << "<primitive> <vertex_info_list>";
  // One entry per vertex of the square, in the order the model added them: the corner (0, 0) goes
  // to (64, 0), (16, 0) to (80, 0), and so on.
  for (const vector3& p : {vector3{64, 0, 0}, vector3{80, 0, 0}, vector3{80, 16, 0}, vector3{64, 16, 0}}) {
    block << " <vil_iter> ";
    write_vertex_info(block, {p, {}});
    block << " </vil_iter>";
  }
  block << " </vertex_info_list> </primitive>";
  object o("render_square");
  std::istringstream in(block.str());
  o.read_primitive_block(in);
  // Reading the block is enough to make the weights valid; no separate build step is called.
  ASSERT_TRUE(o.are_weights_valid());
  render_options options;
  o.render(options);
  // Pixel (70, 8) is inside the moved copy and (8, 8) inside the model's own square, so the pair
  // shows that the copy is drawn in place of the original, not beside it.
  EXPECT_EQ(read_pixel(70, 8)[0], 255);
  EXPECT_EQ(read_pixel(8, 8)[0], 0);

  glClear(GL_COLOR_BUFFER_BIT);
  // This menu state is what hides the warped copy. It is static, not part of the primitive, so it
  // is set back at the end to keep it from reaching other tests.
  config_singleton::set_static_menu_state(24, true);
  o.render(options);
  EXPECT_EQ(read_pixel(70, 8)[0], 0);
  config_singleton::set_static_menu_state(24, false);
}

TEST_F(primitive_render, a_facet_becomes_a_fan_with_its_normals_only_when_all_are_valid) {
  // This is the model the fixture put in the library, not a copy. Its normals can be changed
  // freely because TearDown removes it and SetUp builds a new one.
  mesh_model* square = singleton<model_library>::get_instance()->find_model("render_square");
  ASSERT_NE(square, nullptr);
  std::vector<std::int32_t> corners;
  for (mesh_model::element_circulator h(*square, square->get_mapped_index(0)); !h.done(); h.next()) corners.push_back(*h);
  ASSERT_EQ(corners.size(), 4u);
  // With a single normal in the list, 0 is the one valid index; the 5 set on a corner further down
  // is out of range.
  square->get_normals() = {{1.0, 0.0, 0.0}};
  for (const std::int32_t h : corners) square->set_normal_index(h, 0);
  // Turns the emitted positions back into vertex indices. The exact comparison works because 0 and
  // 16 are held exactly as floats; a position that matches no vertex is left out of the result.
  const auto order = [&](const std::vector<gl::vertex_t2f_n3f_v3f>& v) {
    std::vector<std::int32_t> out;
    for (const auto& p : v)
      for (std::int32_t i = 0; i < 4; ++i)
        if (square->get_vertex_position(i) == vector3{p.x, p.y, p.z}) out.push_back(i);
    return out;
  };
  std::vector<gl::vertex_t2f_n3f_v3f> v = square->make_facet_vertices();
  // The facet walk may start at any corner, so the expected fan is built from the order it really
  // gave: four corners become the triangles a, b, c and a, c, d.
  const std::int32_t a = square->get_halfedge_vertex(corners[0]), b = square->get_halfedge_vertex(corners[1]),
                     c = square->get_halfedge_vertex(corners[2]), d = square->get_halfedge_vertex(corners[3]);
  EXPECT_EQ(order(v), (std::vector<std::int32_t>{a, b, c, a, c, d}));
  for (const auto& p : v) EXPECT_EQ(p.nx, 1.0f);
  // One bad corner out of four is enough: all six vertices then get the facet's normal (0, 0, 1),
  // and the three valid corners do not keep (1, 0, 0).
  square->set_normal_index(corners[2], 5);
  v = square->make_facet_vertices();
  for (const auto& p : v) EXPECT_EQ((std::array<float, 3>{p.nx, p.ny, p.nz}), (std::array<float, 3>{0.0f, 0.0f, 1.0f}));
  // A replacement list moves the vertices it holds.
  const std::vector<vector3> moved = {{1.0, 1.0, 1.0}};
  // The list holds one entry, so vertex 0 moves to (1, 1, 1) and vertices 1 to 3 keep the model's
  // positions.
  v = square->make_facet_vertices(&moved);
  const std::vector<std::int32_t> fan{a, b, c, a, c, d};
  for (std::size_t i = 0; i < v.size(); ++i) {
    // The square lies at z 0, so z alone tells a moved vertex. The order helper cannot be used
    // here, as it compares with the model's own positions.
    const bool replaced = fan[i] == 0;
    EXPECT_EQ(v[i].z, replaced ? 1.0f : 0.0f) << i;
  }
}

TEST_F(primitive_render, marker_labels_name_the_index_and_the_tracker) {
  struct row {
    int index;
    std::int32_t tracker;
    const char* label;
    const char* overlay;
  };
  // The tracker alone chooses the form: 0 and -1 give the R label without an ID, while 1 and 17
  // give C with the ID. An index of 0 is an ordinary index, as the last row shows.
  const row rows[] = {{2, 0, "R2", "R:2"}, {2, -1, "R2", "R:2"}, {2, 17, "C2/ID17", "C:2/ID:17"}, {0, 1, "C0/ID1", "C:0/ID:1"}};
  for (const row& r : rows) {
    EXPECT_EQ(primitive::marker_label(r.index, r.tracker), r.label);
    EXPECT_EQ(primitive::overlay_label(r.index, r.tracker), r.overlay);
  }
}

TEST_F(primitive_render, a_marker_label_is_written_beside_its_point_unless_behind) {
  // Counts bright pixels in a box from 4 to 30 right of the point. The point itself is green and 3
  // pixels wide, so it cannot be counted as text.
  const auto white_near = [](int x, int y) {
    int count = 0;
    for (int yy = y - 8; yy <= y + 12; ++yy)
      for (int xx = x + 4; xx <= x + 30; ++xx) {
        const rgba p = read_pixel(xx, yy);
        if (p[0] > 128 && p[1] > 128 && p[2] > 128) ++count;
      }
    return count;
  };
  double modelview[16], projection[16];
  int viewport[4];
  for (const double z : {0.0, 500.0}) {
    SCOPED_TRACE(z);
    glClear(GL_COLOR_BUFFER_BIT);
    object o("render_square");
    o.add_ps_item({0, {40.0, 30.0, z}});
    // draw_label takes the matrices and the viewport from its caller, so they are read from the
    // same state the fixture set up for drawing.
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glPointSize(3.0f);
    o.draw_label(modelview, projection, viewport);
    glPointSize(1.0f);
    if (z == 0.0) {
      EXPECT_EQ(read_pixel(40, 30), (rgba{0, 255, 0, 255}));
      EXPECT_GT(white_near(40, 30), 3);
    } else {
      EXPECT_EQ(white_near(40, 30), 0);
    }
  }
}

TEST_F(primitive_render, the_single_primitive_render_draws_by_id_and_restores_its_states) {
  scene_graph scene;
  primitive* p = scene.add_primitive("render_square", nullptr);
  ASSERT_NE(p, nullptr);
  // The width and the texturing are set away from GL's defaults, so a call that merely reset them
  // to defaults would be caught.
  glLineWidth(2.0f);
  glEnable(GL_TEXTURE_2D);
  glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
  const std::array<double, 4> green{0.0, 1.0, 0.0, 1.0};
  // No primitive has this id, so nothing may be drawn, yet the states must still come back as they
  // were.
  scene.render_primitive(p->get_id() + 100, false, true, 0, true, true, false, false, green, 5.0);
  EXPECT_EQ(read_pixel(8, 8), (rgba{0, 0, 0, 0}));
  GLfloat width = 0;
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(width, 2.0f);
  EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_TRUE);
  // GL gives two values for the polygon mode, front and back, so the array needs room for both.
  GLint mode[2] = {0, 0};
  glGetIntegerv(GL_POLYGON_MODE, mode);
  EXPECT_EQ(mode[0], GL_FILL);
  // The hint is the exception among the states: it was GL_FASTEST before the call and is left at
  // GL_NICEST.
  GLint hint = 0;
  glGetIntegerv(GL_LINE_SMOOTH_HINT, &hint);
  EXPECT_EQ(hint, GL_NICEST);
  glDisable(GL_TEXTURE_2D);

  scene.render_primitive(p->get_id(), false, false, 0, true, true, false, false, green, 1.0);
  EXPECT_EQ(read_pixel(8, 8), (rgba{0, 255, 0, 255}));
}

}  // namespace
}  // namespace oxel::sg

namespace oxel::sg {
namespace {

// Counts the lit pixels of the box (bottom-left origin, ends included).
int lit_pixels(int x0, int y0, int x1, int y1) {
  int lit = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // Alpha is left out of the sum, so the opaque black of the clear colour counts as unlit.
      const gl::test::rgba p = gl::test::read_pixel(x, y);
      if (p[0] + p[1] + p[2] > 0) ++lit;
    }
  return lit;
}

TEST_F(primitive_render, a_null_primitive_draws_its_green_point_and_its_id_right_of_and_below_it) {
  struct row {
    std::int32_t id;
    double z;
    bool text;
    const char* what;
  };
  const row rows[] = {{-1, 0.0, false, "a new null primitive: only the point"},
                      {5, 0.0, true, "the id 5 as text"},
                      {5, -150.0, false, "behind the camera: no text"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    null_primitive n("n");
    n.null_id = r.id;
    n.set_translation({20.0, 50.0, r.z}, false);
    // Depth testing is off by default, so it is turned on for the check that the render keeps it,
    // and off again at the end of each row.
    glEnable(GL_DEPTH_TEST);
    n.render(render_options());
    // At z -150 the point lies outside the view's depth range, so it is looked for in the rows at
    // z 0 alone.
    if (r.z == 0.0) { EXPECT_EQ(read_pixel(20, 50), (rgba{0, 255, 0, 255})); }
    // The text's box: right of the point and below it, away from the point itself.
    EXPECT_EQ(lit_pixels(24, 14, 60, 40) > 0, r.text);
    EXPECT_EQ(lit_pixels(0, 0, 15, 63), 0) << "nothing left of the point";
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE) << "the states are kept";
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
    glDisable(GL_DEPTH_TEST);
  }
}

TEST_F(primitive_render, an_led_processor_draws_nothing_and_keeps_the_gl_state) {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Values that are not the default colour and are exact in binary, so the comparison after the
  // render can be an exact one.
  glColor4d(0.25, 0.5, 0.75, 1.0);
  scene_graph scene;
  primitive* processor = scene.add_primitive("LED Processor", nullptr);
  ASSERT_NE(processor, nullptr);
  processor->set_translation({20.0, 20.0, 0.0}, false);
  render_options options;
  // For an ordinary object this option changes the current colour and uses blending, so the
  // unchanged state shows that none of that path runs.
  options.transparency = true;
  processor->render(options);
  EXPECT_EQ(lit_pixels(0, 0, target_w - 1, target_h - 1), 0);
  EXPECT_EQ(current_colour(), (std::array<double, 4>{0.25, 0.5, 0.75, 1.0}));
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(primitive_render, a_volumetric_model_lays_each_effect_over_the_view_by_its_blend_mode) {
  const auto fill_blue = [] {
    glClearColor(0.0f, 0.0f, 200.0f / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  };
  volumetric_model haze("haze");
  fill_blue();
  haze.render(render_options());
  EXPECT_EQ(read_pixel(10, 10), (rgba{0, 0, 200, 255})) << "no hook: nothing drawn";

  // One effect: a red picture added over the view.
  gl::texture_rectangle red;
  const std::uint8_t texel[3] = {200, 0, 0};
  red.create(1, 1, texel, GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE, false);
  std::vector<std::array<int, 2>> processed;
  // The hook is asked for its effects during the render and holds references to local variables of
  // this test, so it must be cleared before they go out of scope.
  set_volumetric_effects_hook([&] {
    volumetric_effect added;
    // The picture already in the view is set aside before the effect runs, and comes back under
    // the output afterwards.
    added.process = [&](int w, int h) {
      processed.push_back({w, h});
      EXPECT_EQ(read_pixel(10, 10), (rgba{0, 0, 0, 255})) << "the effect runs on a black view";
    };
    added.output = [&] { return red; };
    // With this mode the output is added: (200, 0, 0) over (0, 0, 200) gives (200, 0, 200), with
    // no channel reaching 255 where clamping would hide an error.
    added.blend_mode = 2;
    return std::vector<volumetric_effect>{added};
  });
  fill_blue();
  glEnable(GL_DEPTH_TEST);
  haze.render(render_options());
  set_volumetric_effects_hook({});
  EXPECT_EQ(processed, (std::vector<std::array<int, 2>>{{target_w, target_h}}));
  EXPECT_EQ(read_pixel(10, 10), (rgba{200, 0, 200, 255})) << "the view drawn back, the output added";
  EXPECT_EQ(read_pixel(target_w - 1, target_h - 1), (rgba{200, 0, 200, 255}));
  EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE) << "the states are kept";
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
  // Depth writes matter beyond this draw: glClear obeys the mask, so with writes left off a later
  // clear would not touch the depth buffer.
  GLboolean depth_writes = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
  EXPECT_EQ(depth_writes, GL_TRUE);
  glDisable(GL_DEPTH_TEST);
}

// Drawn into a view that does not start at the target's corner, the effects
// copy from the view's corner (the capture origin), which is (0, 0) again after.
TEST_F(primitive_render, the_volumetric_pass_gives_its_effects_the_views_corner_as_capture_origin) {
  volumetric_model haze("haze");
  std::vector<std::array<int, 4>> seen;
  set_volumetric_effects_hook([&] {
    volumetric_effect probe;
    // The origin has to be read inside the callback, since it is back at (0, 0) once the render
    // returns. Two probes show that it holds for the second effect as well.
    probe.process = [&](int w, int h) { seen.push_back({fx_capture_origin.x, fx_capture_origin.y, w, h}); };
    return std::vector<volumetric_effect>{probe, probe};
  });
  glViewport(5, 3, target_w - 5, target_h - 3);
  haze.render(render_options());
  glViewport(0, 0, target_w, target_h);
  set_volumetric_effects_hook({});
  const std::array<int, 4> expected{5, 3, target_w - 5, target_h - 3};
  EXPECT_EQ(seen, (std::vector<std::array<int, 4>>{expected, expected}));
  EXPECT_EQ(fx_capture_origin.x, 0);
  EXPECT_EQ(fx_capture_origin.y, 0);
}

TEST_F(primitive_render, a_particle_system_draws_the_renderers_of_its_graph_when_it_updated_this_frame) {
  graph::graph_manager& manager = *singleton<graph::graph_manager>::get_instance();
  graph::graph* source = test::add_graph_with_id(manager, 42);
  // The modules get the ids 0, 1 and 2 in the order they are added. The middle one has another
  // type, so the calls are expected from 0 and 2.
  test::add_test_module(*source, particle_renderer_module_type);
  test::add_test_module(*source, 7);
  test::add_test_module(*source, particle_renderer_module_type);
  particle_system_primitive sparks("sparks");
  sparks.graph_id = 42;
  sparks.set_translation({5.0, 6.0, 0.0}, false);
  sparks.set_opacity(0.5, false);
  struct call {
    int module;
    double opacity, brightness, alpha, x, y;
  };
  std::vector<call> calls;
  render_options options;
  options.brightness_factor = 0.75;
  options.alpha_factor = 0.25;

  sparks.render(options);  // no hook
  set_particle_render_hook([&](graph::graph_module& m, double opacity, double brightness, double alpha) {
    GLdouble modelview[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    // GL matrices are stored by column, so elements 12 and 13 are the x and y of the translation.
    calls.push_back({m.get_module_id(), opacity, brightness, alpha, modelview[12], modelview[13]});
  });
  sparks.render(options);
  EXPECT_TRUE(calls.empty()) << "the graph did not update in this frame";
  // The update is what lets the particles draw: the same render just before it, with the hook
  // already set, made no call.
  source->update(false, 0.0f);
  sparks.render(options);
  ASSERT_EQ(calls.size(), 2u) << "one call per particle renderer";
  EXPECT_EQ(calls[0].module, 0);
  EXPECT_EQ(calls[1].module, 2);
  EXPECT_DOUBLE_EQ(calls[0].opacity, 0.5);
  EXPECT_DOUBLE_EQ(calls[0].brightness, 0.75);
  EXPECT_DOUBLE_EQ(calls[0].alpha, 0.25);
  EXPECT_DOUBLE_EQ(calls[0].x, 5.0) << "in the primitive's pose";
  EXPECT_DOUBLE_EQ(calls[0].y, 6.0);
  GLdouble after[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, after);
  EXPECT_DOUBLE_EQ(after[12], 0.0) << "the matrix is popped";
  // Starts the next frame, in which the graph no longer counts as updated. The graph itself stays,
  // and is updated once more below while the primitive points at the missing graph 7.
  manager.reset_all();
  sparks.render(options);
  sparks.graph_id = 7;
  source->update(false, 0.0f);
  sparks.render(options);
  EXPECT_EQ(calls.size(), 2u) << "next frame without an update, then a graph that does not exist";
  // The hook refers to the local list of calls, so it goes first. Destroying the manager then
  // keeps graph 42 out of later tests; neither the manager nor the source graph may be used after
  // that.
  set_particle_render_hook({});
  singleton<graph::graph_manager>::destroy_instance();
}

}  // namespace
}  // namespace oxel::sg
