// The scene's per-frame update: fades, dirty notification, stage automation
// and the coverage step.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstdint>
#include <string>
#include <vector>

#include "oxel/gl/splines/curve_interface_impl.h"
#include "oxel/notification_listener.h"
#include "oxel/sg/coverage_internal.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace {

// The record's target value for the axis position v.
double mapped_value(automation_data record, double v) {
  // The record is a copy, so a caller can map several values with one record and its own value
  // field stays untouched.
  record.value = v;
  return record.get_value();
}

// Collects the texts sent under "SCENE_GRAPH". It has to exist before the update whose messages a
// test wants to count.
class scene_listener : public notification_listener {
 public:
  scene_listener() : notification_listener("SCENE_GRAPH") {}
  // Unsubscribes here rather than leaving it to the base class, whose destructor runs when texts
  // is already destroyed.
  ~scene_listener() override { unsubscribe(); }
  void on_notification(const notifier*, const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

// Drives the millisecond clock of the scene by hand.
class fake_clock {
 public:
  fake_clock() {
    // The source answers in microseconds, hence the factor 1000. The lambda holds this, so the
    // object must stay in place while the source is set.
    timing::set_time_source([this] { return now_ms * 1000.0; });
  }
  // Takes the lambda away before the object it points to is gone. Tests declare the clock before
  // the scene, so the scene is destroyed first and can still read the time.
  ~fake_clock() { timing::set_time_source({}); }
  double now_ms = 100000.0;
};

TEST(scene_update, a_fade_of_duration_zero_ends_on_the_first_update_and_dirties_the_depth_maps) {
  fake_clock clock;
  scene_graph scene;
  primitive* p = scene.add_primitive("wall.obj", nullptr);
  // The first update works off the changes made by adding the primitive. Clearing the request
  // after it means that a request seen later stems from the fade.
  scene.update();
  scene.sg_renderer_.get_depth_renderer().clear_update_request();
  p->set_fade_duration(0);
  // The clock does not move between this start and the update, so the fade must reach its target
  // with no time elapsed and a duration of 0.
  p->start_fade(0.25, timing::get_system_time_ms_64());
  scene.update();
  EXPECT_DOUBLE_EQ(p->get_opacity(), 0.25);
  EXPECT_FALSE(p->is_fading());
  EXPECT_TRUE(scene.sg_renderer_.get_depth_renderer().is_update_needed());
  scene.sg_renderer_.get_depth_renderer().clear_update_request();
  scene.update();
  EXPECT_FALSE(scene.sg_renderer_.get_depth_renderer().is_update_needed()) << "no fade ran";
}

TEST(scene_update, a_fade_runs_linearly_over_its_duration) {
  fake_clock clock;
  scene_graph scene;
  primitive* p = scene.add_primitive("wall.obj", nullptr);
  p->set_fade_duration(1000);
  p->start_fade(0.0, timing::get_system_time_ms_64());
  // A quarter of the 1000 ms has passed: 1 - 0.25 * (1 - 0) = 0.75.
  clock.now_ms += 250;
  scene.update();
  EXPECT_NEAR(p->get_opacity(), 0.75, 1e-9);
  // Now exactly 1000 ms have passed, and the end counts as finished: the opacity is the target
  // itself and the fade is over.
  clock.now_ms += 750;
  scene.update();
  EXPECT_DOUBLE_EQ(p->get_opacity(), 0.0);
  EXPECT_FALSE(p->is_fading());
}

TEST(scene_update, the_dirty_notification_goes_out_once_and_only_after_a_change) {
  scene_graph scene;
  scene_listener listener;
  scene.add_primitive("wall.obj", nullptr);
  scene.add_primitive("Null", nullptr);
  // Two primitives were added, yet one update sends one message: changes between updates are
  // gathered.
  scene.update();
  EXPECT_EQ(listener.texts, (std::vector<std::string>{"DIRTY_NOTIFICATION_MESSAGE"}));
  scene.update();
  scene.update();
  EXPECT_EQ(listener.texts.size(), 1u) << "nothing changed since";
  // Removing a primitive is a change too, although none of those left was touched.
  scene.remove_primitive(2);
  scene.update();
  EXPECT_EQ(listener.texts.size(), 2u);
  for (const primitive* p : scene.get_primitive_list()) EXPECT_FALSE(p->is_dirty());
}

TEST(scene_update, the_coverage_step_clears_its_flag_without_active_projectors) {
  scene_graph scene;
  auto* screen = dynamic_cast<object*>(scene.add_primitive("wall.obj", nullptr));
  ASSERT_NE(screen, nullptr);
  // A valid quad put in by hand shows whether the step ran: a run resets it, and without a run it
  // stays.
  screen->coverage_bbox = math::quad::make_unit();
  scene.set_coverage_dirty();
  scene.update();
  EXPECT_FALSE(scene.is_coverage_dirty());
  EXPECT_FALSE(scene.get_object_coverage(screen->get_id()).is_valid()) << "reset, and nothing covered it";
  // The flag is clear now, so this second quad must survive the update.
  screen->coverage_bbox = math::quad::make_unit();
  scene.update();
  EXPECT_TRUE(scene.get_object_coverage(screen->get_id()).is_valid()) << "runs only when flagged";
}

// One coverage pixel: texture coordinates as red and green, blue for "drawn".
struct coverage_pixel {
  std::uint8_t u, v;
  bool drawn = true;
};

// Packs the pixels into a buffer and extends a copy of the start box by them. The default start is
// an empty, invalid quad, so an invalid result means that no pixel counted.
math::quad covered(const std::vector<coverage_pixel>& pixels, math::quad start = math::quad()) {
  std::vector<std::uint8_t> bgr;
  // The bytes go in the order blue, green, red, so v comes before u: the pixel {51, 102} becomes
  // 255, 102, 51.
  for (const coverage_pixel& p : pixels) bgr.insert(bgr.end(), {std::uint8_t(p.drawn ? 255 : 128), p.v, p.u});
  // The last argument counts pixels, not bytes; the buffer holds three bytes for each.
  detail::extend_coverage(start, bgr.data(), static_cast<int>(pixels.size()));
  return start;
}

// Vertices 0 and 2 are opposite corners and fix the whole box. A failing ASSERT leaves just this
// helper, so the calling test goes on to its next case.
void expect_quad(const math::quad& q, double x0, double y0, double x1, double y1, const char* what) {
  ASSERT_TRUE(q.is_valid()) << what;
  EXPECT_NEAR(q.get_vertex(0)[0], x0, 1e-9) << what;
  EXPECT_NEAR(q.get_vertex(0)[1], y0, 1e-9) << what;
  EXPECT_NEAR(q.get_vertex(2)[0], x1, 1e-9) << what;
  EXPECT_NEAR(q.get_vertex(2)[1], y1, 1e-9) << what;
}

TEST(scene_coverage, pixels_extend_the_box_the_narrow_way_across_a_texture_seam) {
  EXPECT_FALSE(covered({}).is_valid()) << "nothing drawn";
  EXPECT_FALSE(covered({{51, 51, false}}).is_valid()) << "blue at 128 is background";
  // The bytes are divided by 255: 51 gives 0.2, 102 gives 0.4 and 153 gives 0.6.
  expect_quad(covered({{51, 102}, {153, 153}}), 0.2, 0.4, 0.6, 0.6, "two points less than half apart");
  // 0.95 then 0.05: 0.05 + 1 spans 0.1 where 0.05 spans 0.9, also on one
  // row, where every box is a line.
  const double u95 = 0xF2 / 255.0, u05 = 0x0D / 255.0 + 1.0;
  // Here v goes from 0 to 1 and stays a full range, while u is carried over the seam: 242 / 255 =
  // 0.949 to 13 / 255 + 1 = 1.051.
  expect_quad(covered({{0xF2, 0}, {0x0D, 255}}), u95, 0.0, u05, 1.0, "across the seam");
  expect_quad(covered({{0xF2, 77}, {0x0D, 77}}), u95, 77 / 255.0, u05, 77 / 255.0, "across the seam on one row");
  // 0.05 then 0.95: 0.95 - 1 is nearer; the box starts below 0 and moves right by 1.
  expect_quad(covered({{0x0D, 0}, {0xF2, 255}}), u95, 0.0, u05, 1.0, "across the seam, shifted");
  // The order of the pixels must not matter: starting at 0.051, the second u becomes 0.949 - 1 =
  // -0.051, and moving the box by 1 gives the same 0.949 to 1.051.
  expect_quad(covered({{0x0D, 77}, {0xF2, 77}}), u95, 77 / 255.0, u05, 77 / 255.0, "shifted, on one row");
  // The pixel is at 102 / 255 = 0.4 on both axes, so the box from 0 to 0.2 grows to 0.4 and keeps
  // its origin.
  expect_quad(covered({{102, 102}}, math::quad::from_origin_size({0.0, 0.0}, {0.2, 0.2})), 0.0, 0.0, 0.4, 0.4,
              "a box from an earlier projector grows");
}

TEST(scene_coverage, the_margin_is_a_twentieth_but_never_past_0_or_1) {
  struct row {
    const char* what;
    double x0, y0, x1, y1;        // measured
    double wx0, wy0, wx1, wy1;    // with the margin
  };
  // At the edges 0.02 - 0.05 stops at 0 and 0.97 + 0.05 stops at 1. Across the seam the right end
  // is already past 1: it gets no margin, but is not cut back to 1 either, since that would lose
  // the part beyond the seam.
  const row rows[] = {
      {"inside", 0.2, 0.3, 0.4, 0.5, 0.15, 0.25, 0.45, 0.55},
      {"at the edges", 0.0, 0.02, 1.0, 0.97, 0.0, 0.0, 1.0, 1.0},
      {"across the seam", 0.95, 0.4, 1.05, 0.6, 0.90, 0.35, 1.05, 0.65},
  };
  for (const row& r : rows) {
    math::quad q = math::quad::from_origin_size({r.x0, r.y0}, {r.x1 - r.x0, r.y1 - r.y0});
    // The margin is 0.05 in texture coordinates, not a share of the box: the first row is 0.2 wide
    // and gains 0.05 on each side, where a twentieth of its width would be 0.01.
    q.grow_clamped(0.05);
    expect_quad(q, r.wx0, r.wy0, r.wx1, r.wy1, r.what);
  }
  // An empty quad must stay empty, or an object that nothing covers would get a small box from its
  // margin alone.
  math::quad empty;
  empty.grow_clamped(0.05);
  EXPECT_FALSE(empty.is_valid());
}

// A projector that sees the rectangle x -0.5 .. 0, y -0.5 .. 0.5 of the
// plane z = 0, from z = 1 straight down its axis, with a parallel lens:
// the left half of a centred "Plane" (texture u 0 .. 0.5, v 0 .. 1).
class scene_coverage_drawn : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    // A fatal failure or a skip in the base SetUp only returns from that call, so it has to be
    // asked for here before anything is built on the setup.
    if (HasFatalFailure() || IsSkipped()) return;
    singleton<model_library>::get_instance()->reload();
    plane = dynamic_cast<object*>(scene.add_primitive("Plane", nullptr));
    ASSERT_NE(plane, nullptr);
    // The plane needs its model to be drawn, so a library without it ends the setup here instead
    // of failing later as missing coverage.
    ASSERT_NE(plane->get_model(), nullptr);
    plane->splitting = true;
    device = dynamic_cast<projector*>(scene.add_primitive("Projector", nullptr));
    ASSERT_NE(device, nullptr);
    view_control& view = device->get_current_projector_key()->get_views()[0];
    view.add_visibility_id(plane->get_id());
    // Maps the seen rectangle to -1 .. 1: 4x + 1 takes x = -0.5 to -1 and x = 0 to 1, and 2y takes
    // y = -0.5 .. 0.5 to -1 .. 1. The depth row belongs to a near distance of 0.1 and a far one of
    // 10.
    view_control::matrix4 projection;
    projection(0, 0) = 4.0;
    projection(0, 3) = 1.0;
    projection(1, 1) = 2.0;
    projection(2, 2) = -2.0 / 9.9;
    projection(2, 3) = -10.1 / 9.9;
    view_control::matrix4 modelview;
    // Moves the eye to z = 1, so the plane is at depth -1, between near and far. Just this element
    // is set, so a fresh matrix4 has to be the identity.
    modelview(2, 3) = -1.0;
    view.set_explicit_matrices(projection, modelview);
    view.use_explicit_matrices = true;
    scene.set_active_projectors({{device->get_id(), true}});
  }
  // The step clears its flag after a run, so the flag is set anew each time. Every call therefore
  // measures afresh and can be repeated after a change.
  math::quad run() {
    scene.set_coverage_dirty();
    scene.update();
    return scene.get_object_coverage(plane->get_id());
  }

 public:
  // Public because the table of changes below reaches these members through a scene_coverage_drawn
  // reference, which a test class derived from it may not do with protected ones.
  scene_graph scene;
  object* plane = nullptr;
  projector* device = nullptr;
};

TEST_F(scene_coverage_drawn, a_projector_facing_a_split_plane_gives_it_the_part_it_sees_grown_by_0_05) {
  const math::quad q = run();
  ASSERT_TRUE(q.is_valid());
  // Seen: u 0 .. 127 / 255, v 0 .. 1; grown by 0.05 but not past 0 and 1.
  EXPECT_NEAR(q.get_vertex(0)[0], 0.0, 1e-9);
  EXPECT_NEAR(q.get_vertex(0)[1], 0.0, 1e-9);
  // About 0.498 + 0.05 = 0.548. The texture coordinate is read from a byte, in steps of 1 / 255 =
  // 0.004, so the tolerance allows for about two steps.
  EXPECT_NEAR(q.get_vertex(2)[0], 127.0 / 255.0 + 0.05, 0.01);
  EXPECT_NEAR(q.get_vertex(2)[1], 1.0, 1e-9);
  EXPECT_FALSE(scene.is_coverage_dirty());
}

TEST_F(scene_coverage_drawn, only_shown_splitting_objects_of_active_projectors_get_a_quad) {
  struct row {
    const char* what;
    std::function<void(scene_coverage_drawn&)> change;
  };
  const row rows[] = {
      {"not splitting", [](scene_coverage_drawn& t) { t.plane->splitting = false; }},
      {"not shown",
       [](scene_coverage_drawn& t) {
         t.device->get_current_projector_key()->get_views()[0].remove_visibility_id(t.plane->get_id());
       }},
      {"shown as a blocker",
       [](scene_coverage_drawn& t) {
         t.device->get_current_projector_key()->get_views()[0].get_visibility_list().back().blocker = true;
       }},
      {"no active projector", [](scene_coverage_drawn& t) { t.scene.set_active_projectors({}); }},
  };
  // Proves that the unchanged setup yields a quad, so a missing one in a row below is due to that
  // row's change.
  ASSERT_TRUE(run().is_valid());
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    scene_coverage_drawn& self = *this;
    // The rows share one fixture, so what an earlier row changed is put back before the next
    // change.
    plane->splitting = true;
    view_control& view = device->get_current_projector_key()->get_views()[0];
    // Added only when missing, so the list keeps one entry for the plane. This must come before
    // the next line, which needs a last entry.
    if (view.get_visibility_list().empty()) view.add_visibility_id(plane->get_id());
    view.get_visibility_list().back().blocker = false;
    scene.set_active_projectors({{device->get_id(), true}});
    r.change(self);
    // The quad of an earlier run must not linger: the run has to reset it, even when there is
    // nothing to draw.
    EXPECT_FALSE(run().is_valid());
  }
}

TEST_F(scene_coverage_drawn, a_child_object_covers_its_parents_texture) {
  // Drawn as its parent, which draws the children this projector sees.
  // The parent moves out of sight; its child stands where the plane stood.
  object* child = dynamic_cast<object*>(scene.add_primitive("Plane", plane));
  ASSERT_NE(child, nullptr);
  plane->set_translation({5.0, 0.0, 0.0}, true);
  // Relative to the parent at x = 5, so the child ends at x = 0 in the world, in the rectangle the
  // projector sees.
  child->set_translation({-5.0, 0.0, 0.0}, true);
  plane->set_hierarchy_mode(1, true);  // the child follows: mode 2
  ASSERT_EQ(child->get_hierarchy_mode(), 2u);
  child->splitting = true;
  view_control& view = device->get_current_projector_key()->get_views()[0];
  // With the parent's own id off the list, its quad can only come from the child's being shown.
  view.remove_visibility_id(plane->get_id());
  view.add_visibility_id(child->get_id());
  const math::quad q = run();
  ASSERT_TRUE(q.is_valid()) << "the parent's quad";
  EXPECT_NEAR(q.get_vertex(2)[0], 127.0 / 255.0 + 0.05, 0.01);
  EXPECT_FALSE(scene.get_object_coverage(child->get_id()).is_valid()) << "the child has none of its own";
}

TEST_F(scene_coverage_drawn, two_projectors_give_the_union_of_what_they_light) {
  // A second projector with the mirrored lens sees the plane's right half.
  auto* right = dynamic_cast<projector*>(scene.add_primitive("Projector", nullptr));
  ASSERT_NE(right, nullptr);
  view_control& view = right->get_current_projector_key()->get_views()[0];
  // Copies the whole view, with the plane's id and the use of explicit matrices, so only the
  // projection is left to change.
  view = device->get_current_projector_key()->get_views()[0];
  view_control::matrix4 projection = view.get_explicit_projection();
  // 4x - 1 takes x = 0 to -1 and x = 0.5 to 1, the mirror of the first lens.
  projection(0, 3) = -1.0;
  view.set_explicit_matrices(projection, view.get_explicit_modelview());
  scene.set_active_projectors({{device->get_id(), true}, {right->get_id(), true}});
  const math::quad q = run();
  // The left projector reaches u = 0 and the right one u = 1, so the joined box fills the texture
  // and the margin has no room left.
  expect_quad(q, 0.0, 0.0, 1.0, 1.0, "both halves");
  scene.set_active_projectors({{right->get_id(), true}});
  const math::quad half = run();
  ASSERT_TRUE(half.is_valid());
  // About 0.502 - 0.05 = 0.452. The left half measured in the run before must be gone.
  EXPECT_NEAR(half.get_vertex(0)[0], 128.0 / 255.0 - 0.05, 0.01) << "the right half alone";
}

TEST_F(scene_coverage_drawn, a_null_or_other_device_in_the_list_is_reported_and_the_others_measured) {
  primitive* camera = scene.add_primitive("Virtual Camera", nullptr);
  ASSERT_NE(camera, nullptr);
  oxel::test::log_capture log;
  {
    const oxel::test::expect_assertions expected;
    // Calls the renderer directly, because the scene takes active projectors by id and could not
    // be given a null. The real projector comes last, so stopping at a bad entry would leave the
    // plane without its quad.
    scene.sg_renderer_.compute_coverage_bboxes({nullptr, camera, device}, scene.get_primitive_list());
  }
  // One message for each bad entry: the null is reported here and must not go on to the type
  // check, which would read through it.
  EXPECT_EQ(log.count(ERROR, "(*it) != 0"), 1);
  EXPECT_EQ(log.count(ERROR, "(*it)->type() == projector_type"), 1);
  EXPECT_TRUE(plane->coverage_bbox.is_valid()) << "the projector after them";
}

// A curve whose segments run straight between the points.
gl::splines::curve_interface straight_curve(const std::vector<gl::splines::vector2d>& points) {
  gl::splines::curve_interface curve;
  for (std::size_t i = 0; i < points.size(); ++i) {
    gl::splines::control_point p;
    p.position = points[i];
    const gl::splines::vector2d before = i > 0 ? points[i - 1] : points[i];
    const gl::splines::vector2d after = i + 1 < points.size() ? points[i + 1] : points[i];
    // Handles a third of the way to the neighbours make the segment straight and evenly paced.
    // Between (0, 0) and (1, 0.5) they are (1/3, 1/6) and (2/3, 1/3). An end point has no
    // neighbour on one side, so that handle falls on the point itself.
    p.ease_in = points[i] + (before - points[i]) * (1.0 / 3.0);
    p.ease_out = points[i] + (after - points[i]) * (1.0 / 3.0);
    curve.add_control_point(p);
  }
  return curve;
}

// The source range s1 .. s2 goes into src_v1 and src_v2, the target range a1 .. a2 into axis_v1
// and axis_v2. The id names the axis that is read, while axis selects the part of the pose that is
// written.
automation_data record(int axis_id, int axis, double s1, double s2, double a1, double a2, bool clamp) {
  automation_data d;
  d.id = axis_id;
  d.axis = axis;
  d.src_v1 = s1;
  d.src_v2 = s2;
  d.axis_v1 = a1;
  d.axis_v2 = a2;
  d.clamp_enable = clamp;
  return d;
}

TEST(scene_update, automation_values_map_from_the_source_to_the_target_range) {
  struct row {
    double s1, s2, a1, a2;
    bool clamp;
    double v, expected;
    const char* what;
  };
  // The value becomes a fraction of the source range and is then laid over the target: 5 of 0 ..
  // 10 is 0.5 and gives 150, and 20 is 2.0 and gives 300 unless clamped. In the reversed range 12
  // lies before the start 10; without the clamp it would give (12 - 10) / (0 - 10) = -0.2 and so
  // 80. Equal source ends would mean a division by zero.
  const row rows[] = {
      {0, 10, 100, 200, false, 5, 150, "inside"},
      {0, 10, 100, 200, false, 20, 300, "beyond the range without clamp"},
      {0, 10, 100, 200, true, 20, 200, "clamped"},
      {10, 0, 100, 200, true, 12, 100, "reversed range clamps to 10"},
      {3, 3, 7, 9, false, 50, 7, "equal source ends give axis_v1"},
  };
  for (const row& r : rows) {
    EXPECT_DOUBLE_EQ(mapped_value(record(1, 0, r.s1, r.s2, r.a1, r.a2, r.clamp), r.v), r.expected) << r.what;
  }
  // With the curve on, the normalised value passes through it: the new
  // record's diagonal changes nothing, a bent curve bends the result, a
  // value of no segment stays, and the curve's answer is kept in 0..1.
  struct curve_row {
    std::vector<gl::splines::vector2d> points;
    double v, expected;
    const char* what;
  };
  // The records map 0 .. 10 to 0 .. 90, so the result is 90 times the curve's answer at v / 10. On
  // the half slope 5 becomes 0.5, then 0.25, then 22.5. On the bent curve 7.5 becomes 0.75, where
  // the second segment is flat at 1, giving 90.
  const curve_row curve_rows[] = {
      {{}, 5, 45, "the new record's diagonal"},
      {{{0.0, 0.0}, {1.0, 0.5}}, 5, 22.5, "half the slope"},
      {{{0.0, 0.0}, {0.5, 1.0}, {1.0, 1.0}}, 7.5, 90, "the second segment"},
      {{{0.2, 0.0}, {1.0, 1.0}}, 1, 9, "no segment holds 0.1"},
      {{{0.0, 0.0}, {1.0, 2.0}}, 5, 90, "above 1 is kept at 1"},
      {{{0.0, 0.0}}, 5, 45, "one point is no curve"},
  };
  for (const curve_row& r : curve_rows) {
    automation_data d = record(1, 0, 0, 10, 0, 90, false);
    d.curve_interpolation_enable = true;
    // An empty list leaves the curve the record was created with, which is what the first row is
    // about.
    if (!r.points.empty()) d.curve = straight_curve(r.points);
    EXPECT_NEAR(mapped_value(d, r.v), r.expected, 1e-9) << r.what;
    d.curve_interpolation_enable = false;
    // The same record with its curve still in place: switched off, it must fall back to the plain
    // factor 90 / 10 = 9.
    EXPECT_DOUBLE_EQ(mapped_value(d, r.v), r.v * 9) << r.what << ": the curve is off";
  }
}

TEST(scene_update, automation_moves_primitives_only_while_the_receiver_is_active) {
  scene_graph scene;
  primitive* p = scene.add_primitive("Null", nullptr);
  p->add_default_automation_data();
  automation_data* d = p->get_automation_data(0);
  ASSERT_NE(d, nullptr);
  *d = record(4, 1, 0, 1, 0, 10, false);
  automation_axis state;
  state.position = 0.5;
  // The axis number matches the record's id 4; the record's own axis, 1, means the y translation.
  scene.get_automation().set_axis(4, state);
  ASSERT_TRUE(scene.get_automation().is_active()) << "a new receiver is active";
  {
    // The flag is changed under the receiver's mutex, and the block gives the lock back before the
    // scene updates.
    const std::lock_guard<std::recursive_mutex> lock(scene.get_automation().mutex);
    scene.get_automation().active = false;
  }
  for (int i = 0; i < 3; ++i) scene.update();
  EXPECT_EQ(p->get_translation(), (vector3{0.0, 0.0, 0.0})) << "receiver inactive";
  {
    const std::lock_guard<std::recursive_mutex> lock(scene.get_automation().mutex);
    scene.get_automation().active = true;
  }
  scene.update();
  // Position 0.5 of 0 .. 1 mapped to 0 .. 10 gives 5.
  EXPECT_DOUBLE_EQ(p->get_translation()[1], 5.0);
  EXPECT_DOUBLE_EQ(d->value, 0.5) << "the record keeps the axis position of the frame";
  d->active = false;
  // This position would move the primitive to 10, so staying at 5 shows that the record was passed
  // over.
  state.position = 1.0;
  scene.get_automation().set_axis(4, state);
  scene.update();
  EXPECT_DOUBLE_EQ(p->get_translation()[1], 5.0) << "an inactive record moves nothing";
}

TEST(scene_update, automation_axes_select_the_pose_component) {
  const std::map<std::int32_t, automation_axis> axes = {{2, automation_axis{}}};
  struct row {
    int axis;
    vector3 t, r;
    double a;
  };
  // Both target ends are 4, so the result is 4 whatever the axis position. Axis 0 to 2 is the
  // translation, 3 the axis rotation angle, 4 to 6 the rotation, and 12 selects nothing.
  const row rows[] = {
      {0, {4, 0, 0}, {0, 0, 0}, 0}, {1, {0, 4, 0}, {0, 0, 0}, 0}, {2, {0, 0, 4}, {0, 0, 0}, 0},
      {3, {0, 0, 0}, {0, 0, 0}, 4}, {4, {0, 0, 0}, {4, 0, 0}, 0}, {5, {0, 0, 0}, {0, 4, 0}, 0},
      {6, {0, 0, 0}, {0, 0, 4}, 0}, {12, {0, 0, 0}, {0, 0, 0}, 0},
  };
  for (const row& r : rows) {
    // A new scene for each row, as a value left by the row before would look like a wrong
    // component.
    scene_graph scene;
    primitive* p = scene.add_primitive("Null", nullptr);
    p->add_default_automation_data();
    *p->get_automation_data(0) = record(2, r.axis, 0, 1, 4, 4, false);
    scene_graph::apply_automation(*p, axes, 0, 0.0);
    EXPECT_EQ(p->get_translation(), r.t) << r.axis;
    EXPECT_EQ(p->get_rotation(), r.r) << r.axis;
    EXPECT_DOUBLE_EQ(p->get_axis_rotation_angle(), r.a) << r.axis;
  }
}

TEST(scene_update, automation_axis_seven_turns_the_model_centre_about_x) {
  scene_graph scene;
  primitive* p = scene.add_primitive("Null", nullptr);
  p->set_tco({0.0, -1.0, 0.0});  // no model: centre 0, so d = (0, 1, 0)
  p->add_default_automation_data();
  *p->get_automation_data(0) = record(2, 7, 0, 1, 90, 90, false);
  // Both target ends are 90, so the turn is 90 degrees at any axis position.
  scene_graph::apply_automation(*p, {{2, automation_axis{}}}, 0, 0.0);
  const double h = 90 * 3.1416 / 180;
  // Turning d = (0, 1, 0) about x gives (0, cos h, sin h), and the translation is the difference
  // to d: cos h - 1 in y and sin h in z.
  EXPECT_NEAR(p->get_translation()[1], std::cos(h) - 1.0, 1e-12);
  EXPECT_NEAR(p->get_translation()[1], -1.0, 1e-4);
  EXPECT_NEAR(p->get_translation()[2], 1.0, 1e-4);
  // With 3.1416, h is about 3.7e-6 larger than half of pi, and so cos h is off 0 by as much. The
  // bound of 1e-12 above is tight enough to notice it; the 1e-4 ones are not.
  EXPECT_NE(p->get_translation()[1], std::cos(M_PI / 2) - 1.0) << "the 3.1416 constant, not pi";
}

}  // namespace
}  // namespace oxel::sg
