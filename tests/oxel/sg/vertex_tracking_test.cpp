// Vertex tracking and mesh warping of the primitive base, on a model from
// the library, and aligning one primitive onto another by markers.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/io/artnet.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/morvane_primitive.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/object.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/math/rotation.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/support/dmx_fixture.h"

namespace oxel::sg {
namespace {

// A model of ten points 0.25 apart along x, in the library while the fixture lives.
class vertex_tracking : public ::testing::Test {
 protected:
  // The vertices lie at x = 0, 0.25 and so on up to 2.25. Objects refer to the model by name, so
  // it must be named and in the library before a case builds one.
  void SetUp() override {
    auto model = std::make_shared<mesh_model>();
    for (int i = 0; i < 10; ++i) model->add_vertex({0.25 * i, 0.0, 0.0});
    library()->name_model(*model, name);
    library()->add_model(model);
  }
  // The library is a singleton and outlives the case; a model left behind would be found by later
  // cases under the same name.
  void TearDown() override { library()->remove_model(name); }
  static model_library* library() { return singleton<model_library>::get_instance(); }

  const std::string name = "tracking_line.obj";
};

TEST_F(vertex_tracking, moving_a_vertex_spreads_with_a_gaussian_within_the_radius) {
  object o(name);
  o.set_v_radius(0.5);
  o.set_v_sigma(0.25);
  o.set_sel_vertex_index(5);
  // Rebuilding fills one record per vertex but leaves the weights invalid; the move below is what
  // computes them.
  o.rebuild_vertex_info();
  ASSERT_EQ(o.get_vertex_info_list().size(), 10u);
  EXPECT_FALSE(o.are_weights_valid());
  const vector3 d{0.0, 0.5, -0.25};
  // move_vertex takes the target position, not an offset, hence the sum: vertex 5 goes from (1.25,
  // 0, 0) to (1.25, 0.5, -0.25).
  o.move_vertex(5, o.get_vertex_info_list()[5].pos + d);
  EXPECT_TRUE(o.are_weights_valid());
  EXPECT_TRUE(o.is_warped_copy_stale());
  for (int i = 0; i < 10; ++i) {
    // The distance from the picked vertex along the line. Vertices 3 to 7 lie within 0.5 and move;
    // 2 and 8 are at 0.75 and stay.
    const double w = std::abs(i - 5) * 0.25;
    const vector3 expected = vector3{0.25 * i, 0.0, 0.0} + (w <= 0.5 ? o.gauss(w) : 0.0) * d;
    const vector3 got = o.get_vertex_info_list()[static_cast<std::size_t>(i)].pos;
    EXPECT_NEAR(math::length(got - expected), 0.0, 1e-12) << "vertex " << i;
  }
  EXPECT_EQ(o.get_vertex_info_list()[5].pos, (vector3{1.25, 0.5, -0.25})) << "the picked vertex lands on p";
  // Vertex 7 is exactly 0.5 away, so this pins the radius as inclusive for moving, in contrast to
  // the colours below.
  EXPECT_EQ(o.get_vertex_info_list()[7].pos.y(), 0.5 * o.gauss(0.5)) << "a weight at the radius still moves";
  EXPECT_EQ(o.get_vertex_info_list()[8].pos, (vector3{2.0, 0.0, 0.0}));
  // The colours: the weight at the radius adds nothing.
  const auto colours = o.get_vertex_weight_colours();
  ASSERT_EQ(colours.size(), 10u);
  // The picked vertex is yellow instead of following its neighbours' pattern (1 - g, g, 0, g),
  // which would give pure green for g = 1.
  EXPECT_EQ(colours[5], (std::array<float, 4>{1.0f, 1.0f, 0.0f, 1.0f}));
  // Narrowed to float before the subtraction below, because the colours are compared exactly and
  // must round the same way.
  const auto near = static_cast<float>(o.gauss(0.25));
  EXPECT_EQ(colours[6], (std::array<float, 4>{1.0f - near, near, 0.0f, near}));
  EXPECT_EQ(colours[7], (std::array<float, 4>{1.0f, 0.0f, 0.0f, 0.0f}));
  // Asking for the warped positions rebuilds the copy that the move had marked stale, and so
  // clears the mark.
  const auto& warped = o.get_warped_positions();
  ASSERT_EQ(warped.size(), 10u);
  EXPECT_EQ(warped[5], (vector3{1.25, 0.5, -0.25}));
  EXPECT_FALSE(o.is_warped_copy_stale());
  o.move_vertex(42, {0.0, 0.0, 0.0});
  EXPECT_EQ(o.get_vertex_info_list()[0].pos, (vector3{0.0, 0.0, 0.0})) << "an index outside the list moves nothing";
  // The object has no transformation of its own, so world and local coordinates agree; with no
  // vertex selected the result falls back to the origin.
  EXPECT_EQ(o.get_selected_vertex_world(), (vector3{1.25, 0.5, -0.25}));
  o.set_sel_vertex_index(-1);
  EXPECT_EQ(o.get_selected_vertex_world(), (vector3{0.0, 0.0, 0.0}));
}

TEST_F(vertex_tracking, tracking_weights_every_vertex_to_every_marker_in_distance_order) {
  object o(name);
  o.set_translation({0.0, 1.0, 0.0}, false);  // world distances are unchanged by a shift
  // The first marker lies on vertex 0 and the second on vertex 8, so the nearer marker changes
  // along the line.
  o.add_ps_item({7, {0.0, 0.0, 0.0}});
  o.add_ps_item({9, {2.0, 0.0, 0.0}});
  // Turning tracking on builds the records and weights by itself; no rebuild is called first.
  o.set_v_tracking(true);
  EXPECT_TRUE(o.are_weights_valid());
  ASSERT_EQ(o.get_vertex_info_list().size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) {
    const auto& wl = o.get_vertex_info_list()[i].wl;
    ASSERT_EQ(wl.size(), 2u) << i;
    EXPECT_LE(wl[0].w, wl[1].w) << i;
    const double to_first = 0.25 * static_cast<double>(i);
    // The list is sorted by distance, so a marker's place in it varies and psi, its index among
    // the markers, has to identify it. Vertex 5 is 1.25 from the first marker and 0.75 from the
    // second, so there the second comes first; vertex 4 is 1.0 from both.
    const weight_item& first = wl[0].psi == 0 ? wl[0] : wl[1];
    const weight_item& second = wl[0].psi == 0 ? wl[1] : wl[0];
    EXPECT_EQ(first.ti, 7);
    EXPECT_EQ(second.ti, 9);
    EXPECT_DOUBLE_EQ(first.w, to_first);
    EXPECT_DOUBLE_EQ(second.w, std::abs(2.0 - to_first));
  }
  o.set_v_tracking(false);
  EXPECT_FALSE(o.are_weights_valid());
  for (const vertex_info& record : o.get_vertex_info_list()) {
    // Without tracking the weights go back to one per vertex, and the id -1 marks them as tied to
    // no tracker.
    ASSERT_EQ(record.wl.size(), 1u) << "weights to the selected vertex";
    EXPECT_EQ(record.wl[0].ti, -1);
  }
  EXPECT_EQ(o.get_vertex_info_list()[0].wl[0].psi, 0) << "vertex 0 lies on the first marker";
  o.clear_vertex_info();
  EXPECT_TRUE(o.get_vertex_info_list().empty());

  // No model of this name is in the library, so there is nothing to make records from, and
  // rebuilding and moving must cope with an empty list.
  object without("not loaded");
  without.rebuild_vertex_info();
  EXPECT_TRUE(without.get_vertex_info_list().empty());
  without.move_vertex(0, {1.0, 1.0, 1.0});
  EXPECT_TRUE(without.get_vertex_info_list().empty());
}

TEST_F(vertex_tracking, toggling_markers_and_their_tracker_ids) {
  object o(name);
  // With false as the second argument an unused place gets a new marker, which has no tracker yet
  // (-1) and becomes the selected one.
  o.toggle_ps_item({1.0, 1.0, 1.0}, false);
  ASSERT_EQ(o.get_ps_items().size(), 1u);
  EXPECT_EQ(o.get_ps_items()[0].tracker_id, -1);
  EXPECT_EQ(o.get_selected_ps_item(), 0);
  o.toggle_ps_item({3.0, 0.0, 0.0}, false);
  EXPECT_EQ(o.get_selected_ps_item(), 1);
  // 0.005 from the first marker, so it counts as that marker; true as the second argument selects
  // without adding or removing.
  o.toggle_ps_item({1.0, 1.0, 1.005}, true);
  EXPECT_EQ(o.get_selected_ps_item(), 0) << "select only";
  EXPECT_EQ(o.get_ps_items().size(), 2u);
  o.set_v_tracking(true);
  o.set_selected_ps_item_tracker_id(12);
  EXPECT_EQ(o.get_selected_ps_item_id(), 12);
  // Vertex 0 is about 1.73 from the first marker and 3 from the second, so the renamed marker
  // leads its list. The old id -1 here would mean that the weights were not rebuilt.
  EXPECT_EQ(o.get_vertex_info_list()[0].wl[0].ti, 12) << "a new id rebuilds the weights";
  // 0.009 away, just inside the limit. Removing the first marker moves the other one down to index
  // 0.
  o.toggle_ps_item({1.0, 1.009, 1.0}, false);
  ASSERT_EQ(o.get_ps_items().size(), 1u) << "closer than 0.01 removes it";
  EXPECT_EQ(o.get_ps_items()[0].position, (vector3{3.0, 0.0, 0.0}));
  // The limit itself is outside: the comparison with 0.01 is strict.
  EXPECT_EQ(o.find_ps_item_at({3.0, 0.0, 0.01}), -1) << "0.01 away is not at the marker";
  o.reset_all();
  EXPECT_TRUE(o.get_ps_items().empty());
  // Resetting also drops the weights, since they refer by index to markers that no longer exist.
  for (const vertex_info& record : o.get_vertex_info_list()) EXPECT_TRUE(record.wl.empty());
}

TEST_F(vertex_tracking, snapping_keeps_markers_near_a_vertex_on_it_and_drops_the_others) {
  auto* config = singleton<config_singleton>::get_instance();
  // The precision is a process-wide setting, so it is kept here and put back at the end of the
  // case.
  const double old = config->get_update_ids_ref_point_precision();
  config->set_update_ids_ref_point_precision(0.1);
  object o(name);
  // The shift puts vertex i at world x = 10 + 0.25 i, so mixing up local and world coordinates
  // would miss every vertex.
  o.set_translation({10.0, 0.0, 0.0}, false);
  object other("other");
  other.add_ps_item({3, {10.5 + 0.05, 0.02, 0.0}});  // 0.054 from vertex 2 (world x 10.5)
  other.add_ps_item({4, {10.25, 0.5, 0.0}});         // 0.5 away from every vertex
  other.add_ps_item({5, {12.3, 0.0, 0.0}});          // 0.05 past the last vertex
  // This marker is not in the result, although it lies on vertex 0: the snapped markers replace
  // the list instead of joining it.
  o.add_ps_item({1, {0.0, 0.0, 0.0}});
  // Each marker of the other object is taken in world space, compared with the nearest vertex and,
  // if within 0.1, stored at that vertex with its tracker id. The one at 12.3 goes to vertex 9 at
  // 12.25, which is 2.25 locally; the one 0.5 above vertex 1 is dropped.
  o.snap_ps_items_to_model(other);
  ASSERT_EQ(o.get_ps_items().size(), 2u);
  EXPECT_EQ(o.get_ps_items()[0].tracker_id, 3);
  EXPECT_EQ(o.get_ps_items()[0].position, (vector3{0.5, 0.0, 0.0})) << "on the vertex, in local coordinates";
  EXPECT_EQ(o.get_ps_items()[1].tracker_id, 5);
  EXPECT_EQ(o.get_ps_items()[1].position, (vector3{2.25, 0.0, 0.0}));
  config->set_update_ids_ref_point_precision(old);
}

TEST_F(vertex_tracking, recursive_marker_lists_skip_descendants_at_opacity_zero) {
  auto parent = std::make_shared<object>(name);
  auto shown = std::make_shared<object>("shown");
  auto hidden = std::make_shared<object>("hidden");
  parent->add_child(shown);
  parent->add_child(hidden);
  parent->set_translation({1.0, 0.0, 0.0}, false);
  shown->set_translation({0.0, 2.0, 0.0}, false);
  hidden->set_opacity(0.0, false);
  parent->add_ps_item({1, {0.0, 0.0, 0.0}});
  shown->add_ps_item({2, {0.0, 0.0, 1.0}});
  hidden->add_ps_item({3, {0.0, 0.0, 0.0}});
  const auto ids = [](const std::vector<ps_item>& items) {
    std::vector<std::int32_t> out;
    for (const ps_item& i : items) out.push_back(i.tracker_id);
    return out;
  };
  // The first argument adds the descendants and the second leaves out the object's own markers, so
  // the three calls give both, the child's alone and the parent's alone.
  EXPECT_EQ(ids(parent->get_rigid_points(true, false)), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(ids(parent->get_rigid_points(true, true)), (std::vector<std::int32_t>{2}));
  EXPECT_EQ(ids(parent->get_rigid_points(false, false)), (std::vector<std::int32_t>{1}));
  const auto world = parent->get_world_rigid_points(true, false);
  ASSERT_EQ(world.size(), 2u);
  EXPECT_EQ(world[0].position, (vector3{1.0, 0.0, 0.0}));
  // The child's marker (0, 0, 1) gains the child's shift of 2 in y and then the parent's shift of
  // 1 in x.
  EXPECT_EQ(world[1].position, (vector3{1.0, 2.0, 1.0})) << "through the child's world matrix";
  EXPECT_EQ(parent->get_ps_item_positions_world(true), (std::vector<vector3>{{1.0, 0.0, 0.0}, {1.0, 2.0, 1.0}}));
  auto fixture = std::make_shared<morvane_primitive>("fixture");
  fixture->add_ps_item({4, {0.0, 0.0, 0.0}});
  parent->add_child(fixture);
  EXPECT_EQ(ids(parent->get_rigid_points(true, false)), (std::vector<std::int32_t>{1, 2})) << "the fixture offers none";
  // Asking the fixture directly gives nothing either, yet its stored marker stays, as the next
  // check shows.
  EXPECT_TRUE(fixture->get_world_rigid_points(false, false).empty());
  EXPECT_EQ(fixture->get_ps_items().size(), 1u);
  parent->clear();
}

TEST_F(vertex_tracking, a_model_made_from_markers_has_one_vertex_per_marker) {
  object o(name);
  o.add_ps_item({1, {1.0, 2.0, 3.0}});
  o.add_ps_item({2, {4.0, 5.0, 6.0}});
  // The new model takes the object's own model name, so the lookup finds two vertices in place of
  // the fixture's ten, and TearDown removes it under that name.
  o.make_model_from_ps_items();
  const mesh_model* model = library()->find_model(name);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->get_vertex_positions(), (std::vector<vector3>{{1.0, 2.0, 3.0}, {4.0, 5.0, 6.0}}));
}

// A rigid motion of the test: a turn about (1, 2, 3) and a shift.
vector3 moved(const vector3& p) {
  // The axis is made a unit vector first, as an axis-angle rotation expects; otherwise the matrix
  // would also distort lengths and no exact rigid fit would exist.
  const math::matrix<3, 3, double> r = math::rotation_axis_angle(0.7, math::normalized(vector3{1.0, 2.0, 3.0}));
  return r.transform(p) + vector3{0.5, -2.0, 3.0};
}

// The indices follow the order in which the markers were added. World positions are compared, so
// the whole pose of each primitive counts.
double world_gap(const primitive& a, std::size_t i, const primitive& b, std::size_t j) {
  const auto pa = a.get_world_rigid_points(false, false);
  const auto pb = b.get_world_rigid_points(false, false);
  return math::length(pa[i].position - pb[j].position);
}

// The marker tool through real GL matrices: a 100 x 100 viewport showing x
// from -0.25 to 2.25, so vertex i (x = 0.25 i) projects to pixel column
// 10 i + 10 on the middle row.
class marker_picking : public gl::test::display_test {
 protected:
  void SetUp() override {
    display_test::SetUp();
    // A fatal failure in the base class returns from that function alone, so without this check
    // the GL calls below would run without a window.
    if (HasFatalFailure()) return;
    window = gl::test::make_current_window(0, 0, 100);
    auto model = std::make_shared<mesh_model>();
    for (int i = 0; i < 10; ++i) model->add_vertex({0.25 * i, 0.0, 0.0});
    singleton<model_library>::get_instance()->name_model(*model, name);
    singleton<model_library>::get_instance()->add_model(model);
    glViewport(0, 0, 100, 100);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-0.25, 2.25, -1.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  void TearDown() override {
    singleton<model_library>::get_instance()->remove_model(name);
    window.reset();
    display_test::TearDown();
  }
  const std::string name = "picking_line.obj";
  // decltype does not evaluate the call, so this names the return type without opening a window;
  // SetUp creates it.
  decltype(gl::test::make_current_window(0, 0, 1)) window;
};

TEST_F(marker_picking, the_marker_tool_toggles_and_selects_markers_at_the_vertex_nearest_the_pointer) {
  object o(name);
  constexpr int toggle = 4, select = 1, tool = primitive::marker_tool_mode;
  // Vertex 2 projects to column 30 on row 50, so the pointer is about two pixels off. The marker
  // must land on the vertex itself, not under the pointer.
  o.pick_ps_item(31, 52, toggle, false, tool);
  ASSERT_EQ(o.get_ps_items().size(), 1u) << "a marker on vertex 2";
  EXPECT_EQ(o.get_ps_items()[0].position, (vector3{0.5, 0.0, 0.0}));
  EXPECT_EQ(o.get_selected_ps_item(), 0);
  o.pick_ps_item(78, 49, toggle, false, tool);
  ASSERT_EQ(o.get_ps_items().size(), 2u) << "and one on vertex 7";
  EXPECT_EQ(o.get_ps_items()[1].position, (vector3{1.75, 0.0, 0.0}));
  o.pick_ps_item(29, 50, select, false, tool);
  EXPECT_EQ(o.get_selected_ps_item(), 0) << "selects vertex 2's marker";
  // Vertex 4 is right under the pointer, but selecting a vertex without a marker clears the
  // selection instead of keeping the old one.
  o.pick_ps_item(50, 50, select, false, tool);
  EXPECT_EQ(o.get_selected_ps_item(), -1) << "vertex 4 holds none";
  // Too far from any vertex, another mode, the modifier or another event kind: nothing.
  for (const auto& [x, y, kind, modifier, mode] :
       {std::tuple{31, 65, toggle, false, tool}, std::tuple{31, 50, toggle, false, 2},
        std::tuple{31, 50, toggle, true, tool}, std::tuple{31, 50, 2, false, tool}}) {
    // The first row is 15 pixels below or above the line. The other three point one pixel from
    // vertex 2, so each is refused for its mode, modifier or event kind and not for its distance.
    o.pick_ps_item(x, y, kind, modifier, mode);
    EXPECT_EQ(o.get_ps_items().size(), 2u) << x << " " << y << " " << kind << " " << modifier << " " << mode;
  }
  o.pick_ps_item(30, 50, toggle, false, tool);
  ASSERT_EQ(o.get_ps_items().size(), 1u) << "toggling vertex 2 again removes its marker";
  EXPECT_EQ(o.get_ps_items()[0].position, (vector3{1.75, 0.0, 0.0}));
}

TEST(primitive_alignment, by_id_uses_exactly_the_markers_that_share_an_id) {
  object a("a");
  object b("b");
  // The turned and shifted pose makes local and world positions differ, so an alignment that used
  // local coordinates would fail.
  a.set_translation({3.0, 0.0, 1.0}, false);
  a.set_rotation({10.0, 20.0, 30.0}, false);
  const std::vector<vector3> base{{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
  // b carries the moved points 1, 2, 3 (ids 1 to 3) and one without a partner.
  b.add_ps_item({2, moved(base[1])});
  // A far point with an id that the other primitive lacks; letting it into the fit would spoil the
  // 1e-9 match. Id 5 plays the same part on the other side.
  b.add_ps_item({8, {100.0, 100.0, 100.0}});
  b.add_ps_item({1, moved(base[0])});
  b.add_ps_item({3, moved(base[2])});
  // a's markers, in its own frame, sit where its world matrix puts base.
  const matrix4 inverse = a.get_inverse_world_matrix(false);
  a.add_ps_item({3, inverse.transform_point(base[2])});
  a.add_ps_item({5, {-50.0, 7.0, 2.0}});
  a.add_ps_item({1, inverse.transform_point(base[0])});
  a.add_ps_item({2, inverse.transform_point(base[1])});
  ASSERT_TRUE(a.align_to_primitive(b, true));
  // The markers are added in different orders, so the index pairs (0, 3), (2, 2) and (3, 0) stand
  // for ids 3, 1 and 2. Pairing by position in the list would not reach this precision.
  EXPECT_LT(world_gap(a, 0, b, 3), 1e-9);
  EXPECT_LT(world_gap(a, 2, b, 2), 1e-9);
  EXPECT_LT(world_gap(a, 3, b, 0), 1e-9);
  EXPECT_EQ(a.get_translation(), (vector3{0.0, 0.0, 0.0})) << "the pose went into the freeze";
}

TEST(primitive_alignment, by_order_pairs_the_first_markers_and_no_pair_fails) {
  object a("a");
  object b("b");
  const std::vector<vector3> base{{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {7, 7, 7}, {-3, 1, 0}};
  for (std::size_t i = 0; i < 5; ++i) a.add_ps_item({static_cast<std::int32_t>(10 + i), base[i]});
  // The ids run from 0 to 2 here and from 10 to 14 on the other side, so none match and a success
  // can come from the order alone. With three markers against five, the last two are left out.
  for (std::size_t i = 0; i < 3; ++i) b.add_ps_item({static_cast<std::int32_t>(i), moved(base[i])});
  ASSERT_TRUE(a.align_to_primitive(b, false));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_LT(world_gap(a, i, b, i), 1e-9) << i;
  EXPECT_GT(world_gap(a, 3, b, 0), 1.0);

  object lone("lone");
  // A pose other than the identity, so that the check after the failed alignment can tell that a
  // failure still clears the earlier pose.
  lone.set_init_pose(matrix4::translation(1.0, 2.0, 3.0));
  lone.add_ps_item({1, {0.0, 0.0, 0.0}});
  object stranger("stranger");
  stranger.add_ps_item({2, {1.0, 1.0, 1.0}});
  EXPECT_FALSE(lone.align_to_primitive(stranger, true));
  EXPECT_EQ(lone.get_init_pose(), matrix4::identity());
  object empty("empty");
  EXPECT_FALSE(lone.align_to_primitive(empty, false));
  EXPECT_EQ(lone.get_init_pose(), matrix4::identity());
}

TEST(camera_pose_reset, a_projector_stands_at_its_reset_current_view_and_only_that_view_resets) {
  projector device("pj");
  primitive_animation_key_set& keys = device.get_animation_keys();
  auto* first = device.get_current_projector_key();
  ASSERT_NE(first, nullptr);
  // The new view becomes the current one, so view 0 can serve as the view that a reset must leave
  // alone.
  first->add_view();  // two views: the second is current
  ASSERT_EQ(first->cur_vc, 1);
  first->get_view(0)->set_position({9.0, 9.0, 9.0});
  first->get_view(1)->set_position({4.0, 5.0, 6.0});
  first->get_view(1)->set_view_fovy(12.0);
  keys.add_key("other");
  auto* second = device.find_projector_key(keys.get_key(1)->id);
  ASSERT_NE(second, nullptr);
  second->get_current_view()->set_position({7.0, 7.0, 7.0});
  device.get_view_control().set_position({8.0, 8.0, 8.0});
  // Makes the first key current again, so that the reset reaches its second view and the key just
  // added stays out of it.
  keys.set_current_key_index(0);
  device.set_translation({1.0, 2.0, 3.0}, false);
  device.set_scale({2.0, 2.0, 2.0}, false);

  device.reset_transformation();
  // A freshly reset view supplies the expected values, so the test does not depend on what the
  // defaults are.
  view_control fresh;
  fresh.reset();
  EXPECT_EQ(first->get_view(1)->get_position(), fresh.get_position());
  EXPECT_EQ(first->get_view(1)->get_view_fovy(), fresh.get_view_fovy());
  EXPECT_EQ(device.get_translation(), fresh.get_position()) << "at the reset view's position";
  EXPECT_EQ(device.get_scale(), (vector3{1.0, 1.0, 1.0}));
  EXPECT_EQ(first->get_view(0)->get_position(), (vector3{9.0, 9.0, 9.0})) << "another view of the key";
  EXPECT_EQ(second->get_current_view()->get_position(), (vector3{7.0, 7.0, 7.0})) << "another key";
  EXPECT_EQ(device.get_view_control().get_position(), (vector3{8.0, 8.0, 8.0})) << "the device's own view";

  virtual_camera camera("cam");
  camera.get_view_control().set_position({3.0, 3.0, 3.0});
  // Here the camera's own view is the one that resets, whereas the projector above keeps its own
  // view and resets the one in its current key.
  camera.reset_transformation();
  EXPECT_EQ(camera.get_view_control().get_position(), fresh.get_position()) << "a virtual camera's own view";
  EXPECT_EQ(camera.get_translation(), fresh.get_position());

  // The reset ends with the class's refresh: a projector lays its array out
  // again around its new place.
  projector parent("array");
  auto cell = std::make_shared<projector>("cell");
  parent.add_child(cell);
  parent.array.aw = 2;
  parent.array.ah = 1;
  parent.array.awo = 3.0;
  parent.set_translation({5.0, 1.0, 0.0}, false);
  // In an array 2 wide with a spacing of 3.0 the one cell sits 3 to the left of its parent: 5 - 3
  // = 2 in x, and y follows the parent.
  EXPECT_EQ(cell->get_translation(), (vector3{2.0, 1.0, 0.0}));
  parent.reset_transformation();
  // The same offset, now around the place the reset gave the parent. A cell still at (2, 1, 0)
  // would mean that the array was not laid out again.
  EXPECT_EQ(cell->get_translation(), (vector3{-3.0, 0.0, 0.0}) + parent.get_translation());
}

// The fixture reference of a device's current key comes from its first view;
// a moving light's view first takes its pose from the fixture's pan and tilt
// (pan 90, tilt 90 turn the head axis to +x), a projector's view stays.
TEST(fixture_home, a_moving_light_looks_where_its_fixture_points_and_the_key_keeps_that_reference) {
  auto& fixtures = singleton<io::artnet>::get_instance()->get_fixture_manager();
  io::dmx::artnet_fixture fixture = test::dmx_fixture(7501, {{3, 0, -270, 270, 90.0}, {4, 2, -135, 135, 90.0}});
  test::add_fixture(fixtures, fixture);
  // Both passes use the same fixture and the same settings and differ in the device type, so a
  // different direction must come from that type.
  for (const bool moving : {true, false}) {
    projector device(moving ? "light" : "projector");
    if (moving) device.set_type(moving_light_type);
    projector_animation_key* key = device.get_current_projector_key();
    ASSERT_NE(key, nullptr);
    key->add_view();  // the first view is the reference, not the current one
    // Ties the key to the fixture added above by its id, which is how the refresh finds the pan
    // and tilt.
    key->set_fix_id(7501);
    view_control& first = *key->get_view(0);
    calibration::calibration_3d_interface& calibration = first.get_calib_interface();
    calibration.set_calibration_mode(1);
    calibration.affine_matrix = matrix4(-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1);
    first.set_position({0.0, 0.0, 0.0});

    device.refresh_fixture_home();
    const vector3 direction = key->get_fix_direction();
    const vector3 expected = moving ? vector3{1.0, 0.0, 0.0} : vector3{0.0, 0.0, -1.0};
    // A tolerance is needed because turning by 90 degrees goes through sines and cosines, which do
    // not come out as exact zeros; the values below are compared exactly.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(direction[k], expected[k], 1e-9) << moving << " " << k;
    EXPECT_EQ(key->get_fix_center(), first.get_position());
    EXPECT_EQ(key->get_fix_up_vector(), (vector3{0.0, 1.0, 0.0}));
    // The pan and tilt are stored in the key for both devices, even though the projector's view
    // does not turn with them.
    EXPECT_EQ(key->get_fix_pt()[0], 90.0);
    EXPECT_EQ(key->get_fix_pt()[1], 90.0);
    // The refresh writes the pose into the first view's calibration for the moving light; for the
    // projector that transform must still be the identity.
    EXPECT_EQ(calibration.pose_transform == matrix4::identity(), !moving) << "only a moving light follows the fixture";
  }
}

}  // namespace
}  // namespace oxel::sg
