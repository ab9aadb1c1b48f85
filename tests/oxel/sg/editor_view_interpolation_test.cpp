// The editor's view framing commands and their smooth move, the selected
// model, the fit of the 3D view widget and the window tests.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/view_control_widget.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"

namespace oxel::sg {
namespace {

using vec3 = math::vector<3, double>;

// A box from (-1, -1, -1) to (1, 1, 1) named "frame_box".
void add_box_model() {
  // Bit 0 of i picks the sign of x, bit 1 that of y and bit 2 that of z, so vertex 5 is (1, -1,
  // 1). The one quad closes only the z = -1 side; the framing tests need the box's extent, not a
  // closed surface.
  auto box = std::make_shared<mesh_model>();
  for (int i = 0; i < 8; ++i) box->add_vertex({i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0});
  box->add_quad(0, 1, 3, 2);
  box->compute_bounding_box();
  // Tests create their primitives by this name, so the model has to be in the shared library
  // before the first add_primitive("frame_box").
  singleton<model_library>::get_instance()->name_model(*box, "frame_box");
  singleton<model_library>::get_instance()->add_model(box);
}

bool near(const vec3& a, const vec3& b, double tolerance = 1e-9) { return math::length(a - b) < tolerance; }

// A scene whose editor looks through its free view, on a clock the test sets
// (milliseconds).
class editor_view : public ::testing::Test {
 protected:
  void SetUp() override {
    add_box_model();
    // The clock source reports microseconds, hence the factor of 1000. The lambda reads now_ms
    // through the fixture on every call, so a test moves time by assigning the member.
    timing::set_time_source([this] { return now_ms * 1000.0; });
    editor().view_control = view_control();
  }
  // The installed source captures this fixture, so it is replaced by an empty one before the
  // fixture is destroyed; otherwise a later clock read would go through a dangling pointer.
  void TearDown() override { timing::set_time_source({}); }
  sg_ui& editor() { return scene.sg_ui_; }
  // Runs the transition to its end and returns the view it left.
  const view_control& finish() {
    // One millisecond beyond the duration is needed: a step at exactly the end time still counts
    // as running, and only the first step after it writes the exact end view.
    now_ms += sg_ui::view_transition_ms + 1.0;
    editor().interpolate_view_control();
    return editor().get_active_view_control();
  }

  double now_ms = 1.0e6;
  scene_graph scene;
};

TEST_F(editor_view, reset_view_at_the_default_view_starts_nothing_and_elsewhere_goes_back) {
  // The view already equals the default one, so there is nothing to move and the transition stays
  // inactive.
  editor().reset_view();
  EXPECT_FALSE(editor().view_interpolation.active);
  editor().view_control.set_position({3.0, 1.0, 2.0});
  editor().reset_view();
  ASSERT_TRUE(editor().view_interpolation.active);
  EXPECT_TRUE(finish() == view_control());
}

TEST_F(editor_view, frame_all_looks_from_five_units_in_front_of_the_centre) {
  // No geometry: the origin.
  editor().view_control.set_position({3.0, 1.0, 2.0});
  editor().frame_all();
  EXPECT_TRUE(near(finish().get_position(), {0.0, 0.0, 5.0}));
  primitive* cube = scene.add_primitive("frame_box", nullptr);
  cube->set_translation({10.0, 0.0, 0.0}, false);
  // The projector must not enter the bounds: if it did, the centre could leave x = 10 and the
  // position expected below would no longer hold.
  scene.add_primitive("Projector", nullptr);  // not geometry
  editor().frame_all();
  const view_control& v = finish();
  EXPECT_TRUE(near(v.get_position(), {10.0, 0.0, 5.0}));
  EXPECT_DOUBLE_EQ(v.get_pan(), 0.0);
  EXPECT_DOUBLE_EQ(v.get_tilt(), 0.0);
  EXPECT_DOUBLE_EQ(v.get_distance(), 5.0);
}

TEST_F(editor_view, frame_object_backs_off_until_the_box_fills_the_field_of_view) {
  editor().frame_selected_primitive();
  EXPECT_FALSE(editor().view_interpolation.active) << "nothing selected";
  scene.add_primitive("frame_box", nullptr)->sel = true;
  editor().frame_selected_primitive();
  const view_control& v = finish();
  // The diagonal of the 2 x 2 x 2 box, sqrt(4 + 4 + 4) = 3.464.
  const double s = std::sqrt(12.0);
  // The first term is the distance at which the diagonal spans twice 26.5 degrees: 3.464 / (2 *
  // 0.4986) = 3.474. The factor in the second is 1 / sqrt(12), so that term is 1, half the box's
  // side, and the sum is 4.474.
  const double expected = s / (2.0 * std::tan(26.5 * std::numbers::pi / 180.0)) + s * 0.2886751345948129;
  EXPECT_NEAR(expected, 4.474, 1e-3);
  EXPECT_TRUE(near(v.get_position(), {0.0, 0.0, expected}));
  EXPECT_TRUE(near(v.get_look_at_point(), {0.0, 0.0, 0.0}));
}

TEST_F(editor_view, orthographic_frame_object_keeps_the_viewing_direction) {
  // A field of view of 0 makes the view orthographic, where the size on screen comes from
  // ortho_width and ortho_height instead of the eye's distance.
  editor().view_control.view_fovy = 0.0;
  editor().view_control.view_aspect_ratio = 2.0;
  scene.add_primitive("frame_box", nullptr)->sel = true;
  editor().frame_selected_primitive();
  const view_control& v = finish();
  EXPECT_TRUE(near(v.get_view_direction(), {0.0, 0.0, -1.0})) << "still looking along -z";
  EXPECT_TRUE(near(v.get_look_at_point(), {0.0, 0.0, 0.0}));
  EXPECT_GT(v.get_position().z(), 0.0);
  // Half the diagonal, 1.732, becomes the height, and the width is that times the aspect ratio of
  // 2, 3.464.
  EXPECT_DOUBLE_EQ(v.ortho_width, std::sqrt(12.0) / 2.0 * 2.0);
  EXPECT_DOUBLE_EQ(v.ortho_height, std::sqrt(12.0) / 2.0);
}

TEST_F(editor_view, an_uncalibrated_camera_is_framed_by_its_own_view) {
  primitive* camera = scene.add_primitive("Camera", nullptr);
  // A reference into the camera's own key, so the edits below change the view that framing reads.
  view_control& own = *camera->get_current_projector_key()->get_current_view();
  own.set_position({4.0, 3.0, 1.0});
  own.aim_at({0.0, 1.0, 0.0});
  camera->sel = true;
  editor().frame_selected_primitive();
  EXPECT_TRUE(finish() == own);
}

TEST_F(editor_view, a_transition_ends_at_the_first_step_after_1500_ms_with_the_exact_end_view) {
  editor().view_control.set_position({3.0, 1.0, 2.0});
  const double t = now_ms;
  editor().reset_view();
  now_ms = t + 750.0;
  EXPECT_TRUE(editor().interpolate_view_control());
  // Copied by value, because the next steps overwrite the editor's view.
  const vec3 halfway = editor().view_control.get_position();
  EXPECT_TRUE(near(halfway, vec3{1.5, 0.5, 2.0}, 1e-6)) << "the easing is symmetric about the middle";
  now_ms = t + 1500.0;
  // At exactly 1500 ms the step still reports a running transition, although the position has
  // already arrived within tolerance.
  EXPECT_TRUE(editor().interpolate_view_control());
  EXPECT_TRUE(near(editor().view_control.get_position(), {0.0, 0.0, 2.0}, 1e-9));
  now_ms = t + 1501.0;
  EXPECT_FALSE(editor().interpolate_view_control());
  EXPECT_TRUE(editor().view_control == view_control());
  // Ending also resets the bookkeeping, with -1 as the end time of an idle transition.
  EXPECT_EQ(editor().view_interpolation.end_time, -1.0);
  EXPECT_EQ(editor().view_interpolation.current_time, 0.0);
}

TEST_F(editor_view, selecting_an_absent_model_selects_none_and_frames_all) {
  primitive* cube = scene.add_primitive("frame_box", nullptr);
  cube->set_translation({10.0, 0.0, 0.0}, false);
  // Set beforehand so that the check below proves the failed selection cleared it.
  editor().list_selection_flag = true;
  editor().select_model(99, true);
  EXPECT_EQ(editor().selected_sg_model, -1);
  EXPECT_FALSE(editor().list_selection_flag);
  EXPECT_TRUE(near(finish().get_position(), {10.0, 0.0, 5.0}));
  // An existing one is selected and, framed, becomes the view's subject.
  cube->sel = true;
  // With false as the second argument the selection changes without starting a move; finish() has
  // already ended the earlier one, so an active flag here could only come from this call.
  editor().select_model(cube->get_id(), false);
  EXPECT_EQ(editor().selected_sg_model, cube->get_id());
  EXPECT_FALSE(editor().view_interpolation.active);
}

TEST_F(editor_view, the_commands_come_as_toolkit_events_from_the_id_base) {
  editor().ui_id_base = 120000000;
  editor().view_control.set_position({3.0, 1.0, 2.0});
  oglui::event e;
  e.id = 120000000 + sg_ui::reset_view_command;
  EXPECT_TRUE(editor().process_event(e));
  EXPECT_TRUE(finish() == view_control());
  e.id = 120000000 + sg_ui::frame_all_command;
  editor().view_control.set_position({3.0, 1.0, 2.0});
  EXPECT_TRUE(editor().process_event(e));
  EXPECT_TRUE(near(finish().get_position(), {0.0, 0.0, 5.0}));
  // An offset that matches no command leaves the event unhandled, which the false result reports.
  e.id = 120000000 + 7777;
  EXPECT_FALSE(editor().process_event(e));
}

class editor_window : public oglui::test::oglui_fixture {};

TEST_F(editor_window, the_view_widget_is_the_largest_centred_rectangle_of_the_ratio) {
  scene_graph scene;
  sg_ui& editor = scene.sg_ui_;
  editor.ui_id_base = 120000000;
  editor.ui_container_id = 120000001;
  EXPECT_FALSE(editor.is_window_visible());
  auto* window = new oglui::widget("3D Scene", editor.ui_container_id, false, true, false);
  // The editor fits the widget found under this id, so it has to be the base plus
  // view_widget_offset.
  auto* view = new oglui::view_control_widget("", editor.ui_id_base + sg_ui::view_widget_offset);
  window->add_item(view);
  oglui::test::ui().add_container(window);
  window->set_visible(true);
  EXPECT_TRUE(editor.is_window_visible());
  EXPECT_TRUE(editor.is_window_on_top());
  struct row {
    int width, height;
    double aspect;
    int x, y, w, h;
  };
  // Each row gives the editor's size and ratio, then the expected x, y, width and height. For 1000
  // x 800 at 16:9 the full width gives a height of 562.5, cut to 562, and y = (800 - 562) / 2 =
  // 119. In the last row the ratio asks for a width of 10, but the widget gets 16, centred at x =
  // 42.
  for (const row& r : {row{1000, 800, 16.0 / 9.0, 0, 119, 1000, 562}, row{800, 1000, 0.5, 150, 0, 500, 1000},
                       row{800, 800, 16.0 / 9.0, 0, 175, 800, 450}, row{800, 800, 0.5, 200, 0, 400, 800},
                       row{100, 20, 0.5, 42, 0, 16, 20}}) {
    SCOPED_TRACE(::testing::Message() << r.width << " x " << r.height << " at " << r.aspect);
    editor.width = r.width;
    editor.height = r.height;
    editor.fit_view_widget_to_aspect(r.aspect);
    EXPECT_EQ(view->get_position().x(), r.x);
    EXPECT_EQ(view->get_position().y(), r.y);
    EXPECT_EQ(view->get_size().x(), r.w);
    EXPECT_EQ(view->get_size().y(), r.h);
  }
  // The last row left the widget 16 wide; the wider editor would make a refit show.
  editor.width = 300;
  editor.fit_view_widget_to_aspect(0.0);
  EXPECT_EQ(view->get_size().x(), 16) << "a ratio of 0 changes nothing";
  // Another window registered after it covers it once shown, not while hidden.
  auto* other = new oglui::widget("Other", 120000002, false, true, false);
  oglui::test::ui().add_container(other);
  EXPECT_TRUE(editor.is_window_on_top());
  other->show();
  EXPECT_FALSE(editor.is_window_on_top());
}

}  // namespace
}  // namespace oxel::sg
