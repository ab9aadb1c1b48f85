// The editor's model alignment: anchor fits by id or by order and the box
// that asks between them, anchor ids taken from the reference, the surface
// fit onto a point cloud, and the mesh warp onto a surface.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/log_level.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/mesh_warp.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/oxel/sg/editor_test_helpers.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace {

using oglui::test::ui;
using vec3 = math::vector<3, double>;

using oxel::sg::editor_helpers::base;

// The box is computed and the name given before the model goes into the library, because the tests
// look it up by that name straight away.
void add_model(const std::shared_ptr<mesh_model>& m, const std::string& name) {
  m->compute_bounding_box();
  singleton<model_library>::get_instance()->name_model(*m, name);
  singleton<model_library>::get_instance()->add_model(m);
}

// A unit cube about the origin, its six faces as quads.
std::shared_ptr<mesh_model> cube() {
  auto m = std::make_shared<mesh_model>();
  // The bits of i choose the signs: bit 0 for x, bit 1 for y and bit 2 for z. Vertex 5 is
  // therefore (0.5, -0.5, 0.5).
  for (int i = 0; i < 8; ++i) m->add_vertex({(i & 1) ? 0.5 : -0.5, (i & 2) ? 0.5 : -0.5, (i & 4) ? 0.5 : -0.5});
  // The corners of each quad run counter-clockwise seen from outside, so the normals point
  // outwards; 0, 2, 3, 1 is the face at z = -0.5 and faces -z.
  m->add_quad(0, 2, 3, 1);
  m->add_quad(4, 5, 7, 6);
  m->add_quad(0, 1, 5, 4);
  m->add_quad(2, 6, 7, 3);
  m->add_quad(0, 4, 6, 2);
  m->add_quad(1, 3, 7, 5);
  return m;
}

// An n x n grid over [-1, 1]^2 at height z(x, y), in triangles.
std::shared_ptr<mesh_model> grid(int n, double (*z)(double, double)) {
  auto m = std::make_shared<mesh_model>();
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // n must be at least 2, or the step would be divided by zero. With n = 7 neighbouring points
      // are 1/3 apart.
      const double x = -1.0 + 2.0 * i / (n - 1), y = -1.0 + 2.0 * j / (n - 1);
      m->add_vertex({x, y, z(x, y)});
    }
  for (int j = 0; j + 1 < n; ++j)
    for (int i = 0; i + 1 < n; ++i) {
      // Vertices are numbered row by row. For n = 7, j = 1 and i = 2, a is 9 and the cell has the
      // corners 9, 10, 17 and 16; both triangles share the diagonal 9-17.
      const int a = j * n + i;
      m->add_triangle(a, a + 1, a + n + 1);
      m->add_triangle(a, a + n + 1, a + n);
    }
  return m;
}

class model_alignment : public oglui::test::oglui_fixture {
 protected:
  void SetUp() override {
    oglui_fixture::SetUp();
    ui().set_surface_size(1920, 1080);
    // The undo manager is a singleton, so steps left from elsewhere would spoil the undo count
    // that a test checks.
    singleton<undo_manager>::get_instance()->clear();
    // The editor tells its events apart by their distance from this number, which is why the tests
    // send base + row.
    editor().ui_id_base = base;
    editor().ui_container_id = base + 1;
    add_model(cube(), "align_cube");
  }
  void TearDown() override {
    // Emptied while the scene, a member of this fixture, still exists.
    singleton<undo_manager>::get_instance()->clear();
    oglui_fixture::TearDown();
  }
  sg_ui& editor() { return scene.sg_ui_; }
  primitive* add(const std::string& model, const vec3& at) {
    primitive* p = scene.add_primitive(model, nullptr);
    p->set_translation(at, true);
    return p;
  }
  // The row sent for the target, the reference chosen first.
  bool send_row(int row, primitive* target, primitive* reference, double a = 0.0, double b = 0.0, int value = 0) {
    // The reference goes in through the editor's own state and the target through the event, as
    // its id in text form.
    editor().selected_reference_model = reference->get_id();
    oglui::event e(0, base + row);
    e.string_id = std::to_string(target->get_id());
    e.network_event = true;  // carries its slider values; no box
    e.a_data = a;
    e.b_data = b;
    e.i_value = value;
    return editor().process_event(e);
  }
  // Takes a point in the primitive's own coordinates to the world, so that two primitives with the
  // same model can be compared corner by corner.
  static vec3 world(const primitive& p, const vec3& local) { return p.get_world_matrix(false).transform_point(local); }
  scene_graph scene;
};

void expect_near(const vec3& a, const vec3& b, double tolerance, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << what << " [" << i << "]";
}

TEST_F(model_alignment, anchors_pair_by_id_never_by_minus_one_and_by_order_up_to_the_shorter_list) {
  primitive* reference = add("align_cube", {0.0, 0.0, 0.0});
  primitive* target = add("align_cube", {2.0, 0.0, 0.0});
  // Both primitives get the same local corners, so a right fit puts the target exactly onto the
  // reference and takes out its offset of 2 in x.
  const vec3 corners[] = {{0.5, 0.5, 0.5}, {-0.5, 0.5, 0.5}, {0.5, -0.5, 0.5}, {0.5, 0.5, -0.5}};
  for (int i = 0; i < 3; ++i) {
    reference->add_ps_item({-1, corners[i]});
    target->add_ps_item({-1, corners[i]});
  }
  // The id -1 stands for no id. If equal values were simply matched, these anchors would all pair
  // up.
  EXPECT_FALSE(target->align_to_primitive(*reference, true)) << "ids -1 pair with nothing";
  // Four target anchors against three of the reference: three pairs in order.
  target->add_ps_item({-1, corners[3]});
  // With no usable ids the row falls back to the order of the lists, and the fourth target anchor
  // has no partner.
  EXPECT_TRUE(send_row(sg_ui::align_to_anchors_row, target, reference));
  for (int i = 0; i < 3; ++i) expect_near(world(*target, corners[i]), world(*reference, corners[i]), 1e-9, "by order");
  EXPECT_EQ(singleton<undo_manager>::get_instance()->get_undo_count(), 1u) << "one undo step for the row";
}

TEST_F(model_alignment, two_shared_ids_ask_and_use_sequence_aligns_by_order) {
  primitive* reference = add("align_cube", {0.0, 0.0, 0.0});
  primitive* target = add("align_cube", {0.0, 3.0, 0.0});
  // Ids 1 and 2 shared, listed in another order on the target.
  reference->add_ps_item({1, {0.5, 0.5, 0.5}});
  reference->add_ps_item({2, {-0.5, 0.5, 0.5}});
  reference->add_ps_item({9, {0.5, -0.5, 0.5}});
  target->add_ps_item({1, {0.5, 0.5, 0.5}});
  target->add_ps_item({2, {-0.5, 0.5, 0.5}});
  target->add_ps_item({7, {0.5, -0.5, 0.5}});
  editor().selected_reference_model = reference->get_id();
  // Built by hand and not with send_row, which marks its event as a network event; the box is
  // wanted here.
  oglui::event e(0, base + sg_ui::align_to_anchors_row);
  e.string_id = std::to_string(target->get_id());
  EXPECT_TRUE(editor().process_event(e));
  ASSERT_EQ(ui().get_modal_containers().size(), 1u);
  auto* box = dynamic_cast<oglui::message_box*>(ui().get_modal_containers().back());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->get_label(), "Anchor Points Alignment");
  // rfind with start 0 can only match at the beginning, so this tests how the message starts and
  // leaves the rest open.
  EXPECT_EQ(box->get_message().rfind("Only 2 Anchor Points have the same IDs.\n", 0), 0u) << box->get_message();
  EXPECT_EQ(box->get_buttons()[0].label, "Use IDs");
  EXPECT_EQ(box->get_buttons()[1].label, "Use Sequence");
  EXPECT_EQ(box->get_buttons()[2].label, "Cancel");
  // The corner is at 0.5 in the cube and the target stands at y = 3, so 3.5 means that it has not
  // moved.
  EXPECT_EQ(world(*target, {0.5, 0.5, 0.5}).y(), 3.5) << "nothing moves before the answer";
  // The button's event is copied out of the box and handed to the editor directly, which stands in
  // for a press of the button.
  oglui::event sequence = box->get_buttons()[1].event;
  EXPECT_EQ(sequence.id, base + sg_ui::anchor_answer_row);
  EXPECT_EQ(sequence.i_value, 1);
  EXPECT_TRUE(editor().process_event(sequence));
  expect_near(world(*target, {0.5, -0.5, 0.5}), world(*reference, {0.5, -0.5, 0.5}), 1e-9,
              "the third anchors pair by order though their ids differ");
}

TEST_F(model_alignment, ids_from_the_reference_go_to_vertices_within_the_precision) {
  primitive* reference = add("align_cube", {0.0, 0.0, 0.0});
  primitive* target = add("align_cube", {0.0, 0.0, 0.0});
  target->add_ps_item({5, {0.0, 0.0, 0.0}});
  // These two anchors are 0.29 and 0.31 away from their nearest corners. The first is taken and
  // the second is not, so the limit in effect lies between the two.
  reference->add_ps_item({11, {0.5 + 0.29, 0.5, 0.5}});
  reference->add_ps_item({12, {-0.5 - 0.31, -0.5, -0.5}});
  EXPECT_TRUE(send_row(sg_ui::ids_from_reference_row, target, reference));
  const std::vector<ps_item> anchors = target->get_rigid_points(false, false);
  ASSERT_EQ(anchors.size(), 1u) << "the old anchors cleared, the far one skipped";
  EXPECT_EQ(anchors[0].tracker_id, 11);
  // The new anchor sits on the vertex at x = 0.5 and not at the 0.79 of the reference's anchor.
  expect_near(anchors[0].position, {0.5, 0.5, 0.5}, 1e-12, "on the nearest vertex");
}

TEST_F(model_alignment, a_meshed_target_comes_back_onto_a_point_cloud_reference) {
  // The reference: points on the cube's faces, without facets.
  auto cloud = std::make_shared<mesh_model>();
  std::srand(3);
  for (int i = 0; i < 600; ++i) {
    // The six faces take turns, 100 points each: 0 and 1 are x = 0.5 and x = -0.5, then the same
    // for y and z. u and v spread the point over the face.
    const int face = i % 6;
    const double u = std::rand() / double(RAND_MAX) - 0.5, v = std::rand() / double(RAND_MAX) - 0.5;
    const double s = face % 2 == 0 ? 0.5 : -0.5;
    cloud->add_vertex(face < 2 ? vec3{s, u, v} : face < 4 ? vec3{u, s, v} : vec3{u, v, s});
  }
  add_model(cloud, "align_cloud");
  primitive* reference = add("align_cloud", {0.0, 0.0, 0.0});
  primitive* target = add("align_cube", {0.0, 0.0, 0.0});
  matrix4 shift = matrix4::identity();
  shift(0, 3) = 0.08;
  shift(1, 3) = -0.05;
  target->set_pose_matrix(shift);
  EXPECT_TRUE(send_row(sg_ui::align_to_geometry_row, target, reference, 0.5, 0.0));
  // The reference stands at the origin, so after a right fit world and local coordinates agree.
  // Three corners that are not on one line also catch a rotation, and 0.01 is well below the
  // shifts of 0.08 and 0.05.
  for (const vec3& corner : {vec3{0.5, 0.5, 0.5}, vec3{-0.5, -0.5, -0.5}, vec3{0.5, -0.5, 0.5}})
    expect_near(world(*target, corner), corner, 0.01, "the inverse of the cloud's fit brings the cube back");
}

// The built-in "Cube" is a whole box: the surface that Align and Warp sample
// covers all six faces with outward normals, and a shifted Cube aligns back
// onto a Cube reference.
TEST_F(model_alignment, the_built_in_cube_is_sampled_on_six_faces_and_aligns_onto_a_cube) {
  singleton<model_library>::get_instance()->reload();
  primitive* reference = add("Cube", {0.0, 0.0, 0.0});
  std::vector<vec3> points, normals;
  ASSERT_TRUE(sg_ui::sample_object_surface(*reference, points, normals));
  ASSERT_FALSE(points.empty());
  std::array<int, 6> per_face{};  // +x, -x, +y, -y, +z, -z
  int inward = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    for (int axis = 0; axis < 3; ++axis) {
      const double x = points[i][axis];
      // The slot is 2 * axis, plus 1 on the negative side, so -z is counted in slot 5. A point on
      // an edge of the box counts for both faces.
      if (std::abs(std::abs(x) - 0.5) < 1e-9) ++per_face[static_cast<std::size_t>(2 * axis + (x < 0 ? 1 : 0))];
    }
    // The box is centred on the origin, so the vector to a point on its surface and an outward
    // normal there have a positive product, 0.5 on a flat face.
    if (math::dot(points[i], normals[i]) <= 0.0) ++inward;
  }
  // An even spread would give each face a sixth of the points; half of that is asked for. Of 1200
  // points that is more than 100 per face.
  for (std::size_t f = 0; f < per_face.size(); ++f)
    EXPECT_GT(per_face[f], static_cast<int>(points.size() / 12)) << "face " << f;
  EXPECT_EQ(inward, 0) << "every sampled normal points out of the box";

  primitive* target = add("Cube", {0.0, 0.0, 0.0});
  matrix4 shift = matrix4::identity();
  shift(0, 3) = 0.06;
  shift(2, 3) = -0.04;
  target->set_pose_matrix(shift);
  EXPECT_TRUE(send_row(sg_ui::align_to_geometry_row, target, reference, 0.5, 0.0));
  for (const vec3& corner : {vec3{0.5, 0.5, 0.5}, vec3{-0.5, -0.5, -0.5}, vec3{0.5, -0.5, 0.5}})
    expect_near(world(*target, corner), corner, 0.01, "the shifted Cube comes back onto the Cube");
}

// The height is 0.3 in the middle and falls to about 0.005 at the corners of the grid.
double bump(double x, double y) { return 0.3 * std::exp(-2.0 * (x * x + y * y)); }
double flat(double, double) { return 0.0; }

TEST(mesh_warp, a_bent_plane_moves_towards_a_flat_target_keeping_its_topology) {
  auto bent = grid(7, bump);
  // The warp changes the mesh in place, so the numbers to compare with are taken beforehand.
  const std::int32_t vertices = bent->get_element_count(), facets = bent->get_facet_count();
  const std::vector<std::int32_t> first_facet = bent->get_facet_vertices(0);
  // The lambda reads the mesh at the time of the call, so the same function gives the height
  // before and after the warp.
  const auto mean_height = [&] {
    double sum = 0.0;
    for (std::int32_t v = 0; v < vertices; ++v) sum += std::abs(bent->get_vertex_position(v).z());
    return sum / vertices;
  };
  const double before = mean_height();
  auto target = grid(15, flat);
  std::vector<vec3> points = target->get_vertex_positions();
  warp_settings settings;
  settings.search_radius = 0.0;  // every sample pairs, however far
  settings.sample_count = 300;
  settings.iterations = 3;
  settings.solver_iterations = 40;
  std::srand(11);
  mesh_warp warp(settings);
  warp.warp(*bent, points);
  // Without a search limit no sample drops out: all 300 find a partner, and so do the 15 x 15 =
  // 225 target points.
  EXPECT_EQ(warp.get_sample_pair_count(), 300u);
  EXPECT_EQ(warp.get_target_pair_count(), points.size());
  // The target is the plane z = 0, so the mean height is the mean distance still to go.
  EXPECT_LT(mean_height(), before / 2.0) << "from " << before;
  EXPECT_EQ(bent->get_element_count(), vertices);
  EXPECT_EQ(bent->get_facet_count(), facets);
  EXPECT_EQ(bent->get_facet_vertices(0), first_facet);
  EXPECT_EQ(bent->edge_attributes().attribute_count(), 0u) << "the edge weights go with the warp";
}

// Points on the unit sphere, fixed by the seed.
std::shared_ptr<mesh_model> sphere_cloud(std::size_t count) {
  auto m = std::make_shared<mesh_model>();
  // Seeded on each call, so a smaller cloud is the beginning of a larger one.
  std::srand(5);
  while (static_cast<std::size_t>(m->get_element_count()) < count) {
    const vec3 p{std::rand() / double(RAND_MAX) * 2.0 - 1.0, std::rand() / double(RAND_MAX) * 2.0 - 1.0,
                 std::rand() / double(RAND_MAX) * 2.0 - 1.0};
    const double l = math::length(p);
    // Points in the unit ball are kept and pushed out to the sphere, which favours no direction as
    // the corners of the cube would. Very short vectors are dropped because they are divided by
    // their length.
    if (l > 0.1 && l <= 1.0) m->add_vertex(p / l);
  }
  return m;
}

TEST_F(model_alignment, triangulation_makes_the_selected_clouds_meshes_with_outward_normals) {
  add_model(sphere_cloud(500), "align_sphere");
  primitive* cloud = add("align_sphere", {0.0, 0.0, 0.0});
  // A device is no plain object: its model stays a cloud.
  add_model(sphere_cloud(20), "align_device_cloud");
  primitive* device = scene.add_primitive("Projector", nullptr);
  device->set_model_name("align_device_cloud", false);
  scene.deselect_all();
  // Both are selected, so if the device's cloud stays as it is, that is due to its kind and not to
  // the selection.
  cloud->sel = device->sel = true;
  // "Compute Triangulation" with its sliders' values: 1 step, radius 1, 40 neighbours.
  oglui::event e(0, base + 2706);
  e.network_event = true;
  e.a_data = 1.0;
  e.b_data = 1.0;
  e.c_data = 40.0;
  editor().process_event(e);
  const mesh_model* m = singleton<model_library>::get_instance()->find_model("align_sphere");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->get_element_count(), 500);
  // A closed triangle mesh of this kind has 2 n - 4 facets, 996 for 500 points; the lower limit
  // leaves room for some gaps.
  EXPECT_GT(m->get_facet_count(), 900) << "a closed surface of about 2 n triangles";
  ASSERT_EQ(m->get_normals().size(), 500u);
  ASSERT_EQ(m->get_texcoords().size(), 500u);
  for (std::int32_t v = 0; v < m->get_element_count(); ++v) {
    const vec3& p = m->get_vertex_position(v);
    // The run may move the points a little, so a distance within 0.05 of the unit sphere is
    // enough.
    ASSERT_NEAR(math::length(p), 1.0, 0.05) << v;
    // On a sphere about the origin the position itself is the outward direction.
    ASSERT_GT(math::dot(m->get_normals()[static_cast<std::size_t>(v)], p), 0.0) << "outward at " << v;
  }
  EXPECT_EQ(singleton<model_library>::get_instance()->find_model("align_device_cloud")->get_facet_count(), 0);
  const std::int32_t h = m->get_mapped_index(0);
  EXPECT_EQ(m->get_normal_index(h), m->get_halfedge_vertex(h)) << "normals per vertex";
  EXPECT_EQ(m->get_texcoord_index(h), m->get_halfedge_vertex(h)) << "texture coordinates per vertex";
}

TEST_F(model_alignment, triangulation_of_a_line_of_points_and_of_too_few_neighbours) {
  // One x and one y for every point: the planar scale falls back to 1.
  auto line = std::make_shared<mesh_model>();
  // The heights are uneven on purpose: 0, 0.11, 0.22, 0.30 and so on. x and y have no extent at
  // all.
  for (int i = 0; i < 40; ++i) line->add_vertex({0.5, -0.25, 0.1 * i + 0.01 * (i % 3)});
  add_model(line, "align_line");
  primitive* p = add("align_line", {0.0, 0.0, 0.0});
  scene.deselect_all();
  p->sel = true;
  editor().triangulate_selected_point_clouds(1, 0.0, 10);
  const mesh_model* m = singleton<model_library>::get_instance()->find_model("align_line");
  ASSERT_EQ(m->get_texcoords().size(), 40u);
  // A division by the zero extent in x or y would show up here as an infinite or undefined value.
  for (const vec3& t : m->get_texcoords())
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(t[k]));
  // Two neighbours are too few to fit: the model stays, with a warning.
  test::log_capture log;
  // Copied after the first run, so the comparison shows what the second call alone does.
  const std::vector<vec3> before = m->get_vertex_positions();
  editor().triangulate_selected_point_clouds(0, 0.0, 2);
  EXPECT_EQ(m->get_vertex_positions(), before);
  EXPECT_EQ(log.count(WARNING, "Compute Triangulation"), 1);
}

}  // namespace
}  // namespace oxel::sg
