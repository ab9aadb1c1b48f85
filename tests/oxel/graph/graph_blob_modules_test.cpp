/*
 * Drives blob, scene reference and drawing modules one step at a time: a test makes a module by
 * its type number, fills input slots and parameters, calls process(0) and reads the output slots.
 * Blob lists travel as shared values on the slots, and modules with a clock read a variable of the
 * test. One fixture holds just a graph, a second adds a scene registered as the global one, and a
 * third works in a GL context with a fresh texture manager. The GLEW header stands first because
 * it has to come before other GL headers.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/tex_manager.h"
#include "oxel/graph/graph.h"
#include "oxel/graph/graph_base_module/graph_3d_modules.h"
#include "oxel/graph/graph_base_module/graph_blobs_modules.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/notification_center.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/support/graph_module_types.h"

namespace oxel::graph {
namespace {

using vec3 = math::vector<3, double>;
using record = vision::light_tracker;

// dir and the remaining fields stay as the record's own defaults; a test that needs a speed sets
// dir itself.
record blob(int id, const vec3& pos, float val = 1.0f) {
  record b;
  b.id = id;
  b.pos = pos;
  b.val = val;
  return b;
}

// Puts a new list on the slot instead of changing the old one, so no record of an earlier step is
// left over. The module must have a slot of this number.
void feed(graph_module& m, int slot, std::vector<record> list) {
  m.find_slot(slot)->value = std::make_shared<blobs>(std::move(list));
}

// No value and a value of another type both give the static empty list, so an empty result alone
// does not prove that the slot holds a blob list. The reference points into the slot's value: read
// it before the next step or feed replaces that value.
const std::vector<record>& list_of(const graph_module& m, int slot) {
  static const std::vector<record> none;
  const auto* value = dynamic_cast<const blobs*>(m.find_slot(slot)->value.get());
  return value != nullptr ? value->blob_list : none;
}

std::vector<int> ids_of(const graph_module& m, int slot) {
  std::vector<int> ids;
  for (const record& r : list_of(m, slot)) ids.push_back(r.id);
  return ids;
}

// The fallback of -999 keeps a missing number apart from the 0 that modules give for "not found".
float number_of(const graph_module& m, int slot) {
  const auto* value = dynamic_cast<const graph_numeric_data*>(m.find_slot(slot)->value.get());
  return value != nullptr ? value->value : -999.0f;
}

std::vector<float> vector_of(const graph_module& m, int slot) { return get_slot_numbers(m.find_slot(slot)); }

class blob_modules : public ::testing::Test {
 protected:
  // The type is the number the graph manager creates modules by, for example 61 for the id filter
  // and 64 for the Kalman filter.
  graph_module& make(int type) { return *graph_manager::create_graph_module(g, type, ""); }
  graph g{"g", 0};
};

// Parameter 0 holds the wanted ids as text, parameter 1 the distance up to which neighbours come
// along. One module runs through all rows, so each step also has to replace the result of the row
// before.
TEST_F(blob_modules, the_filter_keeps_the_listed_ids_and_their_neighbours_each_once) {
  // 9 lies 0.3 from 3; 3 and 7 are 2 apart.
  const std::vector<record> input = {blob(3, {0, 0, 0}), blob(7, {2, 0, 0}), blob(9, {0.3, 0, 0})};
  struct row {
    const char* ids;
    float distance;
    std::vector<int> expected;
  };
  // Traced for "9": at 0.5 blob 9 comes first and then 3, which is 0.3 away; 7 is 1.7 away and
  // joins when the distance is 5. In "x 7" the x becomes id 0, which no input blob has, so just 7
  // remains.
  const row rows[] = {
      {"", 0.5f, {}},
      {"3 7", 0.0f, {3, 7}},
      {"3 7", 0.5f, {3, 7, 9}},  // each record once, not 3, 7, 3, 7, 9
      {"7  3", 0.5f, {3, 7, 9}},  // input order, extra blanks dropped
      {"9", 0.5f, {9, 3}},
      {"9", 5.0f, {9, 3, 7}},
      {"x 7", 0.0f, {7}},  // a piece that is no number reads as 0
  };
  graph_module& filter = make(61);
  for (const row& r : rows) {
    filter.get_auto_parameter_text(0)->text = r.ids;
    filter.get_auto_parameter_float(1)->value = r.distance;
    feed(filter, 0, input);
    filter.process(0);
    EXPECT_EQ(ids_of(filter, 1), r.expected) << '"' << r.ids << "\" at " << r.distance;
  }
  // The slot is filled, but with a number. The list left in the output by the last row must go, so
  // that nothing downstream works on stale blobs.
  filter.find_slot(0)->value = std::make_shared<graph_numeric_data>(1.0f);
  filter.process(0);
  EXPECT_EQ(filter.find_slot(1)->value, nullptr) << "no blob list clears the output";
}

// Slot 1 gives the position, slot 2 the speed and slot 3 the blob's val. An absent id sets the
// number to 0 while position and speed hold; a missing input empties those two slots as well.
TEST_F(blob_modules, the_info_gives_the_first_blob_of_its_id_and_keeps_position_and_speed_when_it_is_absent) {
  graph_module& info = make(58);
  info.get_auto_parameter_int(0)->value = 4;
  record found = blob(4, {1, 2, 3}, 0.75f);
  found.dir = {0.5, 0, -1};
  // Two blobs carry id 4. The first in list order has to win, so 7, 7, 7 must not turn up in the
  // outputs.
  feed(info, 0, {blob(2, {9, 9, 9}), found, blob(4, {7, 7, 7})});
  info.process(0);
  EXPECT_EQ(number_of(info, 3), 0.75f);
  EXPECT_EQ(vector_of(info, 1), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(vector_of(info, 2), (std::vector<float>{0.5f, 0, -1}));

  feed(info, 0, {blob(2, {9, 9, 9})});
  info.process(0);
  EXPECT_EQ(number_of(info, 3), 0.0f);
  EXPECT_EQ(vector_of(info, 1), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(vector_of(info, 2), (std::vector<float>{0.5f, 0, -1}));

  // No list at all is a different case from a list without the id: here the held position and
  // speed are dropped.
  info.find_slot(0)->value.reset();
  info.process(0);
  EXPECT_EQ(number_of(info, 3), 0.0f);
  EXPECT_EQ(info.find_slot(1)->value, nullptr);
  EXPECT_EQ(info.find_slot(2)->value, nullptr);
}

TEST_F(blob_modules, the_blob_and_the_bounding_box_test) {
  graph_module& source = make(56);
  source.get_auto_parameter_int(0)->value = 12;
  source.get_auto_parameter_float3(1)->value = {0.5f, -2, 3};
  source.get_auto_parameter_float(4)->value = 0.25f;
  source.process(0);
  ASSERT_EQ(list_of(source, 0).size(), 1u);
  const record& made = list_of(source, 0)[0];
  EXPECT_EQ(made.id, 12);
  EXPECT_EQ(made.pos, vec3(0.5, -2, 3));
  EXPECT_EQ(made.val, 0.25f);
  // No parameter is set for these two; 1 and -1 are what the module fills in by itself.
  EXPECT_EQ(made.mat, 1.0f);
  EXPECT_EQ(made.reserved_score, -1.0f);

  graph_module& box = make(65);
  // Blob 2 is a millionth off the origin, so a box test with a tolerance of that size or more
  // would put it on the wrong side.
  const std::vector<record> input = {blob(1, {0, 0, 0}), blob(2, {1e-6, 0, 0}), blob(3, {1, 1, 1}),
                                     blob(4, {0.5, 0.5, 1.5})};
  feed(box, 0, input);
  box.process(0);
  EXPECT_EQ(ids_of(box, 1), (std::vector<int>{1})) << "the default box holds only the origin";
  EXPECT_EQ(ids_of(box, 2), (std::vector<int>{2, 3, 4}));
  // The box now reaches from the origin to 1, 1, 1. Blob 3 sits exactly on its corner and counts
  // as inside; blob 4 is out by its z of 1.5 alone.
  box.get_auto_parameter_float3(3)->value = {1, 1, 1};
  feed(box, 0, input);
  box.process(0);
  EXPECT_EQ(ids_of(box, 1), (std::vector<int>{1, 2, 3})) << "bounds included";
  EXPECT_EQ(ids_of(box, 2), (std::vector<int>{4}));
}

TEST_F(blob_modules, the_kalman_filter_at_zeros_passes_positions_with_their_speed_and_stamps_them) {
  auto& module = static_cast<graph_blob_kalman_filter_module&>(make(64));
  std::int64_t now = 1000;
  // The lambda holds now by reference, so assigning to now before a step sets the time of that
  // step. The variable has to live as long as the module is being stepped.
  module.clock = [&now] { return now; };
  feed(module, 0, {blob(1, {0, 0, 0}), blob(2, {5, 5, 5})});
  module.process(0);
  ASSERT_EQ(list_of(module, 1).size(), 2u);
  EXPECT_EQ(list_of(module, 1)[0].dir, vec3()) << "no speed from one position";
  now = 1500;
  // Blob 2 is missing from this frame: it must not appear in the output, but its filter is kept,
  // which the count of two at the end shows.
  feed(module, 0, {blob(1, {0.5, 0, 0})});
  module.process(0);
  ASSERT_EQ(list_of(module, 1).size(), 1u);
  const record& out = list_of(module, 1)[0];
  EXPECT_EQ(out.pos, vec3(0.5, 0, 0));
  EXPECT_EQ(out.last_seen_ms, 1500);
  EXPECT_NEAR(out.dir[0], 1.0, 1e-9) << "0.5 in 0.5 s";
  EXPECT_EQ(module.get_filters().size(), 2u);
}

TEST_F(blob_modules, the_shape_tracker_finds_a_sword_or_a_ball_and_keeps_reporting_the_speed) {
  auto& tracker = static_cast<graph_blob_shape_module&>(make(62));
  std::int64_t now = 1000;
  tracker.clock = [&now] { return now; };
  // With filtering off the outputs are the found positions themselves, so they can be compared
  // exactly. It also decides what a step without a find gives, as the last part of this test
  // shows.
  tracker.get_auto_parameter_bool(4)->value = false;
  // A sword: points on one ray at 0.36 and 0.9 from its first point; a
  // blob of another id in between is not part of it.
  feed(tracker, 0, {blob(1, {0.9, 0, 0}), blob(2, {0.2, 0, 0}), blob(1, {0, 0, 0}), blob(1, {0.36, 0, 0})});
  tracker.process(0);
  EXPECT_EQ(number_of(tracker, 4), 1.0f);
  EXPECT_EQ(vector_of(tracker, 1), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(vector_of(tracker, 2), (std::vector<float>{0.9f, 0, 0}));

  // A ball: with length_2 at its default 0.9, one neighbour at 0.36 is enough.
  tracker.get_auto_parameter_selection(5)->value = 1;
  // 100 ms pass between the two shapes, so the jump from the sword's ends to the ball has a time
  // span to make a speed from.
  now = 1100;
  feed(tracker, 0, {blob(1, {1, 0, 0}), blob(1, {1.36, 0, 0})});
  tracker.process(0);
  EXPECT_EQ(number_of(tracker, 4), 1.0f);
  // The centre lies midway between the two markers, (1 + 1.36) / 2 = 1.18. A ball has no second
  // end, so both position outputs give the centre.
  EXPECT_EQ(vector_of(tracker, 1), (std::vector<float>{1.18f, 0, 0}));
  EXPECT_EQ(vector_of(tracker, 2), (std::vector<float>{1.18f, 0, 0}));
  const std::vector<float> speed = vector_of(tracker, 3);
  ASSERT_EQ(speed.size(), 3u);
  EXPECT_GT(speed[0], 0.0f) << "the second point moved along x";

  // Nothing found without filtering: zero positions, not valid, the speed still there.
  now = 1200;
  // A lone marker has no neighbour at 0.36, so it cannot make a ball.
  feed(tracker, 0, {blob(1, {1, 0, 0})});
  tracker.process(0);
  EXPECT_EQ(number_of(tracker, 4), 0.0f);
  EXPECT_EQ(vector_of(tracker, 1), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(vector_of(tracker, 2), (std::vector<float>{0, 0, 0}));
  // Equal to the speed of the step before: it is held, not worked out anew from the fall of the
  // positions to zero.
  EXPECT_EQ(vector_of(tracker, 3), speed);
}

// The sword's three markers in every record order give the same two ends;
// with the middle marker 0.1 off the axis the cosine test fails.
TEST_F(blob_modules, the_sword_is_found_in_any_record_order_and_not_with_a_bent_middle) {
  auto& tracker = static_cast<graph_blob_shape_module&>(make(62));
  std::int64_t now = 1000;
  tracker.clock = [&now] { return now; };
  tracker.get_auto_parameter_bool(4)->value = false;
  // The distances tell the ends apart. Seen from 0 the others are 0.36 and 0.9 away, from 0.9 they
  // are 0.54 and 0.9 away, and from 0.36 they are 0.36 and 0.54 away. Just the marker at 0 fits as
  // the first point, whatever its place in the list.
  const vec3 markers[3] = {{0, 0, 0}, {0.36, 0, 0}, {0.9, 0, 0}};
  // Must start sorted: next_permutation returns false once it is past the last order, so a start
  // further on would skip some of the six.
  int order[3] = {0, 1, 2};
  do {
    feed(tracker, 0, {blob(1, markers[order[0]]), blob(1, markers[order[1]]), blob(1, markers[order[2]])});
    // Moves the clock on for every step, so no two steps share a time.
    now += 10;
    tracker.process(0);
    const std::string seen = std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]);
    EXPECT_EQ(number_of(tracker, 4), 1.0f) << seen;
    EXPECT_EQ(vector_of(tracker, 1), (std::vector<float>{0, 0, 0})) << seen;
    EXPECT_EQ(vector_of(tracker, 2), (std::vector<float>{0.9f, 0, 0})) << seen;
  } while (std::next_permutation(order, order + 3));
  // The bent middle is about 0.374 from the first point, close to the 0.36 of a straight sword, so
  // its distance is a weak sign. The cosine between the directions to the middle and to the far
  // end drops from 1 to about 0.964, and that rules it out.
  feed(tracker, 0, {blob(1, {0, 0, 0}), blob(1, {0.36, 0.1, 0}), blob(1, {0.9, 0, 0})});
  now += 10;
  tracker.process(0);
  EXPECT_EQ(number_of(tracker, 4), 0.0f);
}

// The saved text has to start with the right tag. The Kalman filter writes its own class name with
// a base part nested in it, while type 56 is written as a plain graph_module.
TEST_F(blob_modules, the_family_saves_under_its_class_names) {
  graph_module& filter = make(64);
  std::ostringstream saved;
  filter.write(saved);
  // rfind with position 0 can match at the very start of the text and nowhere else, which makes it
  // a "starts with" test.
  EXPECT_EQ(saved.str().rfind("<graph_blob_kalman_filter_module>\n<base>\n", 0), 0u) << saved.str();
  graph_module& plain = make(56);
  std::ostringstream base;
  plain.write(base);
  EXPECT_EQ(base.str().rfind("<graph_module>", 0), 0u) << base.str();
}

// ---- Scene references ----

class scene_reference : public blob_modules {
 protected:
  // Modules reach the scene through this global pointer. It is set before a test makes its first
  // module, because the primitive reference has no parameters when it is made without a scene.
  void SetUp() override { set_scene_graph(&scene); }
  // The scene dies with the fixture, so the pointer must not outlast it; the test that needs to
  // run without a scene also relies on finding null here.
  void TearDown() override { set_scene_graph(nullptr); }
  graph_virtual_camera_ref_module_type& reference() {
    return static_cast<graph_virtual_camera_ref_module_type&>(make(93));
  }
  // A value that holds a null camera is a normal result meaning "none"; a slot without such a
  // value is reported as a failure.
  sg::virtual_camera* camera_of(const graph_module& m) {
    const auto* value = dynamic_cast<const graph_virtual_camera_data*>(m.find_slot(0)->value.get());
    EXPECT_NE(value, nullptr);
    return value != nullptr ? value->camera : nullptr;
  }
  // As a member of the derived class it is destroyed before the graph in the base class. By then
  // TearDown has already set the global pointer to null.
  sg::scene_graph scene;
};

TEST_F(scene_reference, the_camera_reference_lists_the_scene_cameras_and_gives_active_calibration_points) {
  sg::primitive* plain = scene.add_primitive("Virtual Camera", nullptr);
  sg::primitive* projector = scene.add_primitive("Projector", nullptr);
  scene.add_primitive("Null", nullptr);
  ASSERT_NE(projector->get_current_projector_key(), nullptr);
  calibration::calibration_3d_interface& calibration =
      projector->get_current_projector_key()->get_current_view()->get_calib_interface();
  // The three lists run in parallel, one entry for each of five points; points 1 and 3 are active.
  calibration.points_3d.assign(5, vec3());
  calibration.pixels = {vec3(0, 0, 1), vec3(0.25, 0.1, 1), vec3(0.5, 0.5, 1), vec3(0.75, 0.3, 1), vec3(1, 1, 1)};
  calibration.is_active = {false, true, false, true, false};

  graph_virtual_camera_ref_module_type& module = reference();
  // Held as a reference to the parameter's own list, so that the checks further down see each
  // rebuild. A copy would stay at three entries.
  const auto& items = module.get_auto_parameter_selection(0)->items;
  // The "none" entry, the plain camera and the projector. The "Null" primitive is no camera and
  // must not be listed.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].value, -1);
  EXPECT_EQ(items[0].name, "No Virtual Camera");
  EXPECT_EQ(items[1].value, plain->get_id());
  EXPECT_EQ(items[2].value, projector->get_id());

  // The second round shows that a repeated step gives the same. Slot 1 is checked for a value of
  // its own because list_of alone would also return an empty list for an empty slot.
  for (int frame = 0; frame < 2; ++frame) {
    module.process(0);
    EXPECT_EQ(camera_of(module), nullptr) << "nothing chosen";
    ASSERT_NE(module.find_slot(1)->value, nullptr);
    EXPECT_TRUE(list_of(module, 1).empty());
  }

  module.get_auto_parameter_selection(0)->value = plain->get_id();
  module.process(0);
  EXPECT_EQ(camera_of(module), plain);
  EXPECT_TRUE(list_of(module, 1).empty()) << "a plain camera has no calibration";

  module.get_auto_parameter_selection(0)->value = projector->get_id();
  module.process(0);
  EXPECT_EQ(camera_of(module), projector);
  // The ids are the indexes of the active points, and y is flipped: the pixel 0.25, 0.1 of point 1
  // comes out as 0.25, 0.9.
  ASSERT_EQ(ids_of(module, 1), (std::vector<int>{1, 3}));
  EXPECT_EQ(list_of(module, 1)[0].pos, vec3(0.25, 0.9, 1));
  EXPECT_EQ(list_of(module, 1)[0].val, 1.0f);

  // A camera added without a notification shows once an editor asks for the list.
  sg::primitive* added = scene.add_primitive("Camera", nullptr);
  module.update_editable_parameter(0);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[3].value, added->get_id());
  // Taken out again so that the count after the notification below is plain to follow: the "none"
  // entry and the plain camera make two.
  scene.remove_primitive(added->get_id());

  // The camera leaves the scene: the next dirty notification rebuilds the list.
  const int gone = projector->get_id();
  scene.remove_primitive(gone);
  send_notification_text(&scene, "DIRTY_NOTIFICATION_MESSAGE");
  EXPECT_EQ(items.size(), 2u);
  EXPECT_EQ(module.get_auto_parameter_selection(0)->value, gone) << "the choice is kept";
  EXPECT_EQ(module.get_auto_parameter_selection(0)->refresh_state, auto_parameter::refresh_value);
  // The kept id no longer names a camera of the scene, so the step gives a null camera and an
  // empty list instead of repeating its last results.
  module.process(0);
  EXPECT_EQ(camera_of(module), nullptr);
  EXPECT_TRUE(list_of(module, 1).empty());
}

TEST_F(scene_reference, the_primitive_reference_drives_the_chosen_primitive_and_follows_its_edits) {
  sg::primitive* node = scene.add_primitive("Null", nullptr);
  graph_module& module = make(92);
  auto* choice = module.get_auto_parameter_selection(0);
  ASSERT_FALSE(choice->items.empty());
  EXPECT_EQ(choice->items[0].name, "No Primitive");
  ASSERT_EQ(choice->items.back().value, node->get_id());
  module.process(0);
  // Looks the slot up on every call, because a step may put a new value there. An empty slot and a
  // value with a null primitive both come back as null.
  const auto primitive_of = [&module] {
    const auto* value = dynamic_cast<const graph_primitive_data*>(module.find_slot(0)->value.get());
    return value != nullptr ? value->primitive : nullptr;
  };
  EXPECT_EQ(primitive_of(), nullptr);

  choice->value = node->get_id();
  // Parameters 2, 8 and 11 are translation, scale and opacity. They reach the primitive during the
  // step, not when they are set.
  module.get_auto_parameter_float3(2)->value = {1, 2, 3};
  module.get_auto_parameter_float3(8)->value = {2, 2, 2};
  module.get_auto_parameter_float(11)->value = 0.5f;
  module.process(0);
  EXPECT_EQ(primitive_of(), node);
  EXPECT_EQ(node->get_translation(), vec3(1, 2, 3));
  EXPECT_EQ(node->get_scale(), vec3(2, 2, 2));
  EXPECT_EQ(node->get_opacity(), 0.5);

  // Moved in the scene: the parameters show where it is now.
  node->set_translation(vec3(4, 5, 6), false);
  // No step runs between the move and the check, so the notification alone has to bring the
  // parameters up to date.
  send_notification_text(&scene, "scene_graph_notification_transformation_type");
  EXPECT_EQ(module.get_auto_parameter_float3(2)->value, (auto_parameter_float3::components{4, 5, 6}));
}

// "No Primitive" leaves the box output alone; a 3D object gives its
// splitting box; picking a primitive or moving it in the scene pulls its
// values, which the next step writes back.
TEST_F(scene_reference, the_primitive_reference_pulls_picked_and_moved_primitives_and_gives_a_splitting_box) {
  auto* cube = dynamic_cast<sg::object*>(scene.add_primitive("Cube", nullptr));
  ASSERT_NE(cube, nullptr);
  // Quarters and halves are exact in float as well as double, so the box output can be compared
  // without a tolerance.
  cube->canvas_quad = math::quad::from_origin_size({0.25, 0.5}, {0.5, 0.25});
  graph_module& module = make(92);
  // Compared by pointer further down, so even a new value with the same number in the slot would
  // be noticed.
  auto sentinel = std::make_shared<graph_numeric_data>(42.0f);
  module.find_slot(2)->value = sentinel;
  module.process(0);
  ASSERT_NE(module.find_slot(0)->value, nullptr);
  EXPECT_EQ(dynamic_cast<const graph_primitive_data&>(*module.find_slot(0)->value).primitive, nullptr);
  EXPECT_EQ(module.find_slot(2)->value, sentinel) << "no primitive: the box output is untouched";

  cube->set_translation(vec3(1, 2, 3), false);
  cube->set_opacity(0.25, false);
  module.get_auto_parameter_selection(0)->value = cube->get_id();
  // Reports the pick, which is when the cube's values are pulled into the parameters. It has to
  // come before the step: the step writes the parameters to the primitive and would otherwise
  // overwrite the cube with what they held before.
  module.on_editable_parameter_change(0);
  EXPECT_EQ(module.get_auto_parameter_float3(2)->value, (auto_parameter_float3::components{1, 2, 3}));
  EXPECT_EQ(module.get_auto_parameter_float(11)->value, 0.25f);
  EXPECT_EQ(module.get_auto_parameter_float(11)->refresh_state, auto_parameter::refresh_value);
  module.process(0);
  EXPECT_EQ(vector_of(module, 2), (std::vector<float>{0.25f, 0.5f, 0.5f, 0.25f})) << "origin x, y, width, height";
  EXPECT_EQ(cube->get_translation(), vec3(1, 2, 3));

  cube->set_translation(vec3(-4, 5, 0.5), false);
  send_notification_text(&scene, "scene_graph_notification_transformation_type");
  EXPECT_EQ(module.get_auto_parameter_float3(2)->value, (auto_parameter_float3::components{-4, 5, 0.5}));
  // Just the rotation is edited. The translation written in the same step is the pulled one, so it
  // must leave the cube where it was moved.
  module.get_auto_parameter_float3(5)->value = {0, 90, 0};
  module.process(0);
  EXPECT_EQ(cube->get_translation(), vec3(-4, 5, 0.5)) << "the pulled values are written back";
  EXPECT_EQ(cube->get_rotation(), vec3(0, 90, 0));
}

// Uses the fixture that registers no scene; the assert makes sure that no other test has left one
// behind.
TEST_F(blob_modules, without_a_scene_the_primitive_reference_has_no_parameters_and_gives_null) {
  ASSERT_EQ(get_scene_graph(), nullptr);
  graph_module& module = make(92);
  EXPECT_TRUE(module.get_auto_parameters().empty());
  module.process(0);
  // The slot must still hold a primitive value, one with a null pointer in it. A cast to a
  // reference throws if the value is of another type.
  EXPECT_EQ(dynamic_cast<const graph_primitive_data&>(*module.find_slot(0)->value).primitive, nullptr);
  // Both callbacks may come although there is neither a scene nor a parameter; they must get by
  // without either and create no parameters.
  module.on_editable_parameter_change(0);
  static_cast<graph_primitive_ref_module_type&>(module).on_notification(nullptr, "DIRTY_NOTIFICATION_MESSAGE");
  EXPECT_TRUE(module.get_auto_parameters().empty());
}

// Every module of the blob, scene and serializer families reads back what
// it wrote, byte for byte; Morvane never fills its output.
TEST_F(blob_modules, every_module_reads_back_its_own_saved_bytes) {
  for (const int type : {56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 92, 93, 46, 47, 1097, 1098}) {
    graph_module& m = make(type);
    // Moves the float parameters to their minimum. Where that differs from the default, a value
    // lost in saving or reading shows up as a difference in the second text.
    for (auto* p : m.get_auto_parameters())
      if (auto* f = dynamic_cast<auto_parameter_float*>(p)) f->value = f->min_value;
    std::ostringstream saved;
    m.write(saved);
    // A second module of the same type starts from its own defaults, so what it writes afterwards
    // shows what it took from the text.
    graph_module& copy = make(type);
    std::istringstream in(saved.str());
    copy.read(in);
    std::ostringstream again;
    copy.write(again);
    EXPECT_EQ(again.str(), saved.str()) << "type " << type;
  }
  graph_module& morvane = make(57);
  EXPECT_EQ(morvane.get_auto_parameter_bool(0)->value, false);
  morvane.get_auto_parameter_bool(0)->value = true;
  for (int frame = 0; frame < 2; ++frame) morvane.process(0);
  EXPECT_EQ(morvane.find_slot(0)->value, nullptr);
  EXPECT_EQ(morvane.find_slot(0)->data_type, graph_data_type::blobs);
}

// ---- Drawing ----

// Each test has a context of its own: the texture manager starts fresh and
// deletes its pooled and queued names before the context goes, so that no
// test gets a name of an earlier test's context from the pool.
class blob_drawing : public gl::test::shader_test {
 protected:
  void SetUp() override {
    shader_test::SetUp();
    singleton<gl::tex_manager>::destroy_instance();
  }
  void TearDown() override {
    // The order matters: the graph goes first, as the slots of its modules still hold textures.
    // After that the pool is emptied and the queued names are deleted while the context exists,
    // and the base class takes the context down last.
    g.reset();
    // Without a window there is no context, and no GL call may be made to delete names.
    if (window_) {
      gl::tex_manager& textures = *singleton<gl::tex_manager>::get_instance();
      textures.clear_recycle_pool();
      textures.gc();
    }
    singleton<gl::tex_manager>::destroy_instance();
    shader_test::TearDown();
  }
  graph_module& make(int type) { return *graph_manager::create_graph_module(*g, type, ""); }
  // Held by pointer so that TearDown can destroy it ahead of the texture manager and the context;
  // a plain member would live until the fixture itself is destroyed.
  std::unique_ptr<graph> g = std::make_unique<graph>("g", 0);
};

// Without a camera: a 1920 x 1080 picture where x and y of 0..1 fill it.
TEST_F(blob_drawing, renderer_and_projector_with_and_without_a_camera) {
  graph_module& renderer = make(60);
  feed(renderer, 0, {blob(1, {0.5, 0.5, 0})});
  renderer.process(0);
  const auto* value = dynamic_cast<const graph_texture_data*>(renderer.find_slot(2)->value.get());
  ASSERT_NE(value, nullptr);
  const gl::texture_rectangle& picture = value->texture;
  ASSERT_EQ(picture.get_width(), 1920);
  ASSERT_EQ(picture.get_height(), 1080);
  std::vector<std::uint8_t> bytes(1920u * 1080u * 4u);
  glBindTexture(GL_TEXTURE_RECTANGLE, picture.get_id());
  // Rows come back without padding, which the index y * 1920 + x in the lambda below relies on.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  const auto red = [&](int x, int y) { return bytes[(static_cast<std::size_t>(y) * 1920 + x) * 4]; };
  // 0.5, 0.5 lands on pixel 960, 540. A point 20 pixels wide reaches about 10 to each side, so 15
  // to the right is already dark.
  EXPECT_EQ(red(960, 540), 255);
  EXPECT_EQ(red(960 + 15, 540), 0) << "a point of 20 pixels";
  EXPECT_EQ(red(0, 0), 0);
  EXPECT_EQ(red(1919, 1079), 0);

  // Without a camera the projector passes the blobs on as they are.
  graph_module& projector = make(59);
  feed(projector, 0, {blob(5, {0.1, 0.2, 0.3})});
  projector.process(0);
  ASSERT_EQ(list_of(projector, 2).size(), 1u);
  EXPECT_EQ(list_of(projector, 2)[0].pos, vec3(0.1, 0.2, 0.3));

  // Through a camera at (0, 0, 2) looking at the origin: the origin lands
  // mid-picture, a point nearer the camera lower in depth; the GL matrices
  // are left as they were.
  sg::scene_graph scene;
  auto* camera = static_cast<sg::virtual_camera*>(scene.add_primitive("Virtual Camera", nullptr));
  projector.find_slot(1)->value = std::make_shared<graph_virtual_camera_data>(camera);
  feed(projector, 0, {blob(1, {0, 0, 0}), blob(2, {0, 0, 1})});
  // The stack depths are read on both sides of the step: a push without its pop, or the reverse,
  // would change them.
  GLint depth_before[2] = {0, 0};
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_before[0]);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth_before[1]);
  projector.process(0);
  GLint depth_after[2] = {0, 0};
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_after[0]);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth_after[1]);
  EXPECT_EQ(depth_after[0], depth_before[0]);
  EXPECT_EQ(depth_after[1], depth_before[1]);
  ASSERT_EQ(list_of(projector, 2).size(), 2u);
  const vec3 centre = list_of(projector, 2)[0].pos;
  EXPECT_NEAR(centre[0], 0.5, 1e-6);
  EXPECT_NEAR(centre[1], 0.5, 1e-6);
  EXPECT_GT(centre[2], 0.0);
  EXPECT_LT(centre[2], 1.0);
  EXPECT_LT(list_of(projector, 2)[1].pos[2], centre[2]);

  // Through a camera the renderer draws at the camera's output size, and
  // the camera's centre of view is the picture's centre.
  camera->projector_resolution = {64, 48};
  renderer.find_slot(1)->value = std::make_shared<graph_virtual_camera_data>(camera);
  feed(renderer, 0, {blob(1, {0, 0, 0})});
  // A point of 4 pixels, small enough in a 64 x 48 picture to leave the corner dark.
  renderer.get_auto_parameter_float(0)->value = 4.0f;
  renderer.process(0);
  const auto* seen = dynamic_cast<const graph_texture_data*>(renderer.find_slot(2)->value.get());
  ASSERT_NE(seen, nullptr);
  ASSERT_EQ(seen->texture.get_width(), 64);
  ASSERT_EQ(seen->texture.get_height(), 48);
  std::vector<std::uint8_t> small(64u * 48u * 4u);
  glBindTexture(GL_TEXTURE_RECTANGLE, seen->texture.get_id());
  glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_UNSIGNED_BYTE, small.data());
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  // Pixel 32, 24 is the middle of the 64 x 48 picture; the factor 4 steps over the four bytes of a
  // pixel to its red one.
  EXPECT_EQ(small[(24u * 64u + 32u) * 4u], 255);
  EXPECT_EQ(small[0], 0);
}

// Returns width x height x 4 bytes, RGBA, starting with texture row 0 and without row padding. It
// needs the texture's context to be current and leaves no rectangle texture bound.
std::vector<std::uint8_t> read_back(const gl::texture_rectangle& t) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(t.get_width()) * t.get_height() * 4u);
  glBindTexture(GL_TEXTURE_RECTANGLE, t.get_id());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  return bytes;
}

// Four blobs of a square seen by a 64 x 48 camera at (0, 0, 2), a fifth far
// away; the surface is textured with a black 4 x 4 texture whose middle
// 2 x 2 texels are white, so a window on the blobs shows white mid-square.
class shape_drawing : public blob_drawing {
 protected:
  // The base class goes first: creating the texture needs its context, and make needs its graph.
  void SetUp() override {
    blob_drawing::SetUp();
    camera = static_cast<sg::virtual_camera*>(scene.add_primitive("Virtual Camera", nullptr));
    camera->projector_resolution = {64, 48};
    // Starts with all texels black and with zero alpha; the loops then set all four channels of
    // the texels with x and y of 1 or 2. Texel 1, 1, for example, starts at byte (1 * 4 + 1) * 4 =
    // 20.
    std::vector<std::uint8_t> texels(4 * 4 * 4, 0);
    for (int y = 1; y < 3; ++y)
      for (int x = 1; x < 3; ++x)
        for (int c = 0; c < 4; ++c) texels[(y * 4 + x) * 4 + c] = 255;
    source.create(4, 4, texels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
    renderer = static_cast<graph_blob_shape_renderer_module*>(&make(63));
    renderer->get_auto_parameter_float(0)->value = 1.0f;  // "Max Edge Length"
    renderer->get_auto_parameter_float(1)->value = 0.0f;  // the window follows at once
    renderer->find_slot(1)->value = std::make_shared<graph_virtual_camera_data>(camera);
    renderer->find_slot(2)->value = std::make_shared<graph_texture_data>(source);
  }
  // source is a member and would otherwise outlive the context. Assigning an empty texture lets go
  // of it while the texture manager can still delete its name.
  void TearDown() override {
    source = gl::texture_rectangle();
    blob_drawing::TearDown();
  }
  // Replaces just the blob list; camera and texture stay on slots 1 and 2 from one step to the
  // next. The ASSERT macros of googletest cannot be used in a function that returns a value, so a
  // missing picture is reported and then returned as an empty vector.
  std::vector<std::uint8_t> step(std::vector<record> list) {
    feed(*renderer, 0, std::move(list));
    renderer->process(0);
    const auto* value = dynamic_cast<const graph_texture_data*>(renderer->find_slot(3)->value.get());
    EXPECT_NE(value, nullptr);
    if (value == nullptr) return {};
    EXPECT_EQ(value->texture.get_width(), 64);
    return read_back(value->texture);
  }
  // The sides are 0.6 long and the diagonals about 0.85, so with the fixture's edge limit of 1
  // every corner is a neighbour of every other.
  static std::vector<record> square() {
    return {blob(1, {-0.3, -0.3, 0}), blob(2, {0.3, -0.3, 0}), blob(3, {0.3, 0.3, 0}), blob(4, {-0.3, 0.3, 0})};
  }
  static bool lit(const std::vector<std::uint8_t>& bytes, int x, int y) {
    return bytes[(static_cast<std::size_t>(y) * 64 + x) * 4] == 255;
  }
  sg::scene_graph scene;
  sg::virtual_camera* camera = nullptr;
  gl::texture_rectangle source;
  graph_blob_shape_renderer_module* renderer = nullptr;
};

TEST_F(shape_drawing, more_than_three_blobs_draw_the_textured_surface_and_lonely_blobs_are_left_out) {
  // Culling and line width are set away from GL's defaults, so the checks after the steps can tell
  // whether the module puts them back.
  glEnable(GL_CULL_FACE);
  glLineWidth(3.0f);
  std::vector<record> three = square();
  three.pop_back();
  const std::vector<std::uint8_t> cleared = step(three);
  // all_of is true for an empty range, so without this check a missing picture would pass as a
  // cleared one.
  ASSERT_FALSE(cleared.empty());
  EXPECT_TRUE(std::all_of(cleared.begin(), cleared.end(), [](std::uint8_t b) { return b == 0; }))
      << "three blobs: the cleared texture";

  std::vector<record> five = square();
  // More than 6 away from the nearest corner of the square, far over the edge limit of 1.
  five.push_back(blob(5, {5, 5, 0}));
  const std::vector<std::uint8_t> drawn = step(five);
  ASSERT_EQ(renderer->get_used_points().size(), 4u) << "the far blob has no neighbour";
  EXPECT_TRUE(lit(drawn, 32, 24)) << "the middle of the square shows the texture";
  EXPECT_FALSE(lit(drawn, 1, 1)) << "outside the square";
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  GLfloat width = 0.0f;
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(width, 3.0f);

  // Lines along the square's sides (its diagonals are too long) instead:
  // the middle stays dark, the sides show.
  renderer->get_auto_parameter_bool(2)->value = true;
  // The limit of 0.7 lies between the sides at 0.6 and the diagonals at about 0.85. Without a
  // diagonal no line crosses the middle pixel.
  renderer->get_auto_parameter_float(0)->value = 0.7f;
  const std::vector<std::uint8_t> web = step(five);
  EXPECT_FALSE(lit(web, 32, 24));
  EXPECT_GT(std::count(web.begin(), web.end(), 255), 0);
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(width, 3.0f);
  glDisable(GL_CULL_FACE);
  glLineWidth(1.0f);
}

// The window glides toward the blobs' extent (u, 1 - v through the camera's
// calibration), closing 1 - "Tex Filtering" of the gap each step.
TEST_F(shape_drawing, the_texture_window_glides_toward_the_blobs_and_a_still_window_uses_their_extent) {
  renderer->get_auto_parameter_float(1)->value = 0.8f;
  const calibration::calibration_3d_interface& calibration = camera->get_current_view_control().get_calib_interface();
  // low starts at the top of the 0..1 range and high at the bottom, so the first projected point
  // sets both and the others widen the extent.
  double low[2] = {1.0, 1.0};
  double high[2] = {0.0, 0.0};
  for (const record& b : square()) {
    const vec3 seen = calibration.project_point(b.pos, false, false);
    const double p[2] = {seen[0], 1.0 - seen[1]};
    for (int c = 0; c < 2; ++c) {
      low[c] = std::min(low[c], p[c]);
      high[c] = std::max(high[c], p[c]);
    }
  }
  // Guards the comparison below: an extent without width or height would not show whether the low
  // and high corners are mixed up.
  ASSERT_LT(low[0], high[0]);
  ASSERT_LT(low[1], high[1]);
  // The share of the way still left. Both corners of the window start at zero, so after each step
  // the error is the target times 0.8, 0.64 and 0.512. A target of 0.4 is thus approached over
  // 0.08, 0.144 and about 0.195.
  double gap = 1.0;
  for (int frame = 0; frame < 3; ++frame) {
    step(square());
    gap *= 0.8;
    for (int c = 0; c < 2; ++c) {
      EXPECT_NEAR(renderer->get_window_low()[c] - low[c], -low[c] * gap, 1e-6) << "frame " << frame;
      EXPECT_NEAR(renderer->get_window_high()[c] - high[c], -high[c] * gap, 1e-6) << "frame " << frame;
    }
  }

  // A window that never moves keeps its zero size: the blobs' extent
  // stands in, so the texture is drawn and not stretched to infinity.
  graph_blob_shape_renderer_module& still = static_cast<graph_blob_shape_renderer_module&>(make(63));
  still.get_auto_parameter_float(0)->value = 1.0f;
  // At 1 a step closes 1 - 1 = 0 of the gap, so the window stays at its starting zeros.
  still.get_auto_parameter_float(1)->value = 1.0f;
  still.find_slot(1)->value = renderer->find_slot(1)->value;
  still.find_slot(2)->value = renderer->find_slot(2)->value;
  // step works on the module behind this pointer, so the helper now drives the second module,
  // which shares the camera and texture values of the first.
  renderer = &still;
  const std::vector<std::uint8_t> drawn = step(square());
  // Shows that the window itself has not moved; the white middle checked next therefore comes from
  // the extent used in its place.
  EXPECT_EQ(still.get_window_low()[0], 0.0);
  EXPECT_EQ(still.get_window_high()[1], 0.0);
  EXPECT_TRUE(lit(drawn, 32, 24));
}

}  // namespace
}  // namespace oxel::graph
