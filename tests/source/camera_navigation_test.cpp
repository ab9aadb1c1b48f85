// Camera flight by joystick (an SDL virtual controller stands for the device)
// and the simulated headsets served by the main window's draw.
#include "header/camera_navigation.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "header/varelo_controller.h"
#include "header/varelo_model.h"
#include "header/views.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/io/dx_input.h"
#include "oxel/io/htc_vive.h"
#include "oxel/io/oculus_rift.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/monitoring/profiler_repository.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/show/show_player.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "platform/vr/openvr.h"
#include "platform/vr/ovr.h"
#include "platform/vr/simulated_headset.h"
#include "tests/oxel/device/virtual_joysticks.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/support/fake_clock.h"

namespace {

using vec3 = oxel::math::vector<3, double>;

// The eye stands 5 units from its target and looks level along -z. The x of the eye and of the
// gaze therefore both start at 0, which lets the direction checks below compare signs with 0
// instead of with a saved view.
oxel::sg::view_control make_view() {
  oxel::sg::view_control view;
  view.set_position({0.0, 1.0, 5.0});
  view.aim_at({0.0, 1.0, 0.0});
  return view;
}

// Adds the eye's shift to the look-at point's, since one of them alone can miss a move: a dolly
// keeps the look-at point and a turn on the spot keeps the eye. The sum is 0 exactly when both
// points stay put; a change that leaves both where they are, such as a roll, does not show.
double moved(const oxel::sg::view_control& a, const oxel::sg::view_control& b) {
  return oxel::math::length(a.get_position() - b.get_position()) +
         oxel::math::length(a.get_look_at_point() - b.get_look_at_point());
}

TEST(camera_navigation, speed_axis_gives_the_speed) {
  struct row {
    double axis;
    bool boost;
    double speed;
  };
  // Within 10 of the centre the speed is 1. Above that it is (axis - 10) x 0.2, so 20 gives 2 and
  // 100 gives 18. The negative rows fit the inverse, 1 / ((|axis| - 10) x 0.2): -15 gives 1 / 1
  // and -60 gives 1 / 10. Boost multiplies the result by 20, so an axis of 20 with boost gives 40.
  const row table[] = {{10, false, 1.0}, {-10, false, 1.0}, {0, true, 20.0},  {20, false, 2.0},
                       {-15, false, 1.0}, {-60, false, 0.1}, {20, true, 40.0}, {100, false, 18.0}};
  for (const row& r : table) EXPECT_DOUBLE_EQ(camera_navigation::speed_of(r.axis, r.boost), r.speed) << r.axis;
}

TEST(camera_navigation, axes_move_beyond_the_dead_zone_and_boost_multiplies) {
  // The edge of the dead zone belongs to it: 20 and -20 must leave the view untouched, and 21 is
  // the first value that moves it.
  for (int dolly_axis : {20, -20, 21}) {
    camera_navigation::action_values actions{};
    actions[1] = dolly_axis;
    oxel::sg::view_control view = make_view();
    const oxel::sg::view_control before = view;
    camera_navigation::apply_axes(view, actions, 1.0, 0.5);
    EXPECT_EQ(moved(view, before) > 0.0, std::abs(dolly_axis) > 20) << dolly_axis;
  }
  // The same three deflections are applied at speed 1 and at speed 20 from the same start. The
  // time step is kept short because a dolly changes the distance exponentially and a turn follows
  // an arc. The movements are in the ratio of the speeds only while they are small, hence the
  // tolerance around 20.
  camera_navigation::action_values actions{};
  actions[0] = 50;
  actions[1] = -40;
  actions[2] = 30;
  const oxel::sg::view_control start = make_view();
  oxel::sg::view_control plain = start;
  oxel::sg::view_control boosted = start;
  camera_navigation::apply_axes(plain, actions, camera_navigation::speed_of(0, false), 0.01);
  camera_navigation::apply_axes(boosted, actions, camera_navigation::speed_of(0, true), 0.01);
  EXPECT_NEAR(moved(boosted, start) / moved(plain, start), 20.0, 0.05);
  // Truck to the right moves the eye to the left; pan to the right turns
  // the gaze to the right (pan decreases, in radians).
  EXPECT_LT(plain.get_position().x(), 0.0);
  EXPECT_LT(plain.get_pan(), 0.0);
  EXPECT_GT(plain.get_view_direction().x(), 0.0);
  // A headset camera turns about the vertical axis with action 3, its eye kept.
  camera_navigation::action_values up_down{};
  up_down[3] = 60;
  oxel::sg::view_control headset = start;
  camera_navigation::apply_headset_turn(headset, up_down, 1.0, 0.5);
  // The eye is compared exactly because a turn must not shift it at all, while the height of the
  // gaze is allowed a rounding error.
  EXPECT_EQ(headset.get_position(), start.get_position());
  EXPECT_NE(headset.get_pan(), start.get_pan());
  EXPECT_NEAR(headset.get_view_direction().y(), start.get_view_direction().y(), 1e-12);
}

// Runs the whole path from a virtual pad through the dx_input singleton and the controller to a
// camera in the model's scene, on a clock that the test moves by hand. The controller points at
// the model, so the model is declared before it and outlives it.
class joystick_test : public ::testing::Test {
 protected:
  void SetUp() override {
    oxel::timing::set_time_source(clock.function());
    // The navigation clock lives outside the fixture. Without a reset here and in TearDown, the
    // first update of a test could measure its step from a time left by another test.
    camera_navigation::reset_clock();
    controller.set_model(&model);
  }
  void TearDown() override {
    // The singleton would otherwise carry its selection and action values into the next test. It
    // goes while the virtual pads still exist, as members are destroyed after TearDown.
    oxel::singleton<oxel::io::dx_input>::destroy_instance();
    camera_navigation::reset_clock();
    oxel::timing::set_time_source(nullptr);
  }

  oxel::test::fake_clock clock;
  oxel::test::virtual_joysticks pads;
  oxel::varelo_model model;
  varelo_controller controller;
};

// A camera added to the scene under that label, standing back from the
// origin and looking at it.
oxel::sg::virtual_camera* add_camera(oxel::sg::scene_graph& scene, const std::string& label) {
  // The primitive is made by its type name, so the cast checks that a camera really came back;
  // null tells the caller it did not. The pointer is for use only, and no test here deletes it.
  auto* made = dynamic_cast<oxel::sg::virtual_camera*>(scene.add_primitive("Camera", nullptr));
  if (made == nullptr) return nullptr;
  made->set_label(label);
  made->set_translation({0.0, 1.7, 5.0}, false);
  made->look_at({0.0, 1.7, 0.0});
  return made;
}

TEST_F(joystick_test, virtual_joystick_flies_the_selected_camera) {
  ASSERT_TRUE(pads.attach());
  oxel::io::dx_input& joystick = *oxel::singleton<oxel::io::dx_input>::get_instance();
  joystick.reset();
  oxel::sg::scene_graph& scene = model.get_data().get_scene_graph();
  oxel::sg::virtual_camera* cam = add_camera(scene, "flight");
  ASSERT_NE(cam, nullptr);
  pads.set_axis(0, 1, -99);  // dolly forward
  pads.set_axis(0, 4, 99);   // full speed
  // Button indices count from 0 while the names count from 1: index 3 is "Joy button 4" and
  // arrives as action 10, and index 2, pressed further down, is "Joy button 3".
  pads.set_button(0, 3, true);
  controller.update();  // the first update only starts the clock
  EXPECT_FALSE(joystick.is_camera_list_needed()) << "the scene's cameras were handed over";
  EXPECT_EQ(joystick.get_action_values()[1], -99);
  EXPECT_EQ(joystick.get_action_values()[4], 99);
  EXPECT_EQ(joystick.get_action_values()[10], 1);
  EXPECT_TRUE(joystick.get_changed_actions().empty()) << "the controller empties the changed actions";
  // A copy, so it keeps the starting view while the camera flies on.
  const oxel::sg::view_control before = cam->get_current_view_control();
  clock.advance_ms(100);
  controller.update();
  EXPECT_EQ(cam->get_current_view_control().get_distance(), before.get_distance()) << "no camera chosen, none flown";

  // The update without a selection has already used up its 100 ms, so the next step lasts 0.1 s
  // and not 0.2 s. The expected distance below depends on that.
  joystick.set_selection(cam->get_id());
  clock.advance_ms(100);
  controller.update();
  // With the numbers put in, the amount is 0.176 and the distance shrinks by exp(-0.0176), to
  // about 98.3 % of what it was.
  const double before_distance = before.get_distance();
  // The step: a dolly amount of 99 x 0.01 x 17.8 x 0.1 s x 0.1 (speed
  // (99 - 10) x 0.2), the distance shrinking by exp(-0.1 x amount) with
  // the look-at point kept.
  EXPECT_NEAR(cam->get_current_view_control().get_distance(), before_distance * std::exp(-0.1 * 99 * 0.01 * 17.8 * 0.1 * 0.1),
              1e-9);
  // The camera's primitive stands where its view went.
  EXPECT_LT(oxel::math::length(cam->get_translation() - cam->get_current_view_control().get_position()), 1e-12);
  // The axis was pushed to -99, and negative means forward: the camera has to come nearer to the
  // origin from z = 5.
  EXPECT_LT(cam->get_translation().z(), 5.0);
  EXPECT_NEAR(oxel::math::length(cam->get_current_view_control().get_look_at_point() - before.get_look_at_point()), 0.0,
              1e-12);
  // "Joy button 3" held boosts twenty times.
  const double plain_distance = cam->get_current_view_control().get_distance();
  // The boost multiplies the speed of 17.8 to 356, so this step of equal length shrinks the
  // distance by exp(-0.352), to about 70 %. It is measured from the distance after the plain step,
  // not from the start.
  pads.set_button(0, 2, true);
  clock.advance_ms(100);
  controller.update();
  EXPECT_NEAR(cam->get_current_view_control().get_distance(),
              plain_distance * std::exp(-0.1 * 99 * 0.01 * 17.8 * 20 * 0.1 * 0.1), 1e-9);
}

// A GL context for the headsets' eye framebuffers.
class headset_test : public oxel::gl::test::display_test {
 protected:
  void SetUp() override {
    display_test::SetUp();
    // A fatal assertion in the base class only leaves that function, so it has to be asked for
    // here before anything relies on the GL context. TearDown runs even after this early return
    // and must cope with a setup that was not completed.
    if (HasFatalFailure()) return;
    oxel::timing::set_time_source(clock.function());
    camera_navigation::reset_clock();
    controller.set_model(&model);
    platform::vr::simulation::reset();
    platform::vr::simulation::set_present(true);
  }
  // The singletons and the player factory outlive the fixture, so each is cleared for the next
  // test. The headset objects go before the simulation is reset, so that they shut down against
  // the runtime they were started with.
  void TearDown() override {
    model.attach_show(nullptr);
    oxel::singleton<oxel::io::dx_input>::destroy_instance();
    oxel::singleton<htc_vive>::destroy_instance();
    oxel::singleton<oculus_rift>::destroy_instance();
    platform::vr::simulation::reset();
    camera_navigation::reset_clock();
    oxel::timing::set_time_source(nullptr);
    oxel::show::set_player_factory(nullptr);
    oxel::singleton<oxel::color_correction_interface>::destroy_instance();
    oxel::singleton<oxel::mapping::mapping_manager>::destroy_instance();
    oxel::singleton<oxel::monitoring::profiler_repository>::destroy_instance();
  }

  oxel::test::fake_clock clock;
  oxel::test::virtual_joysticks pads;
  oxel::varelo_model model;
  varelo_controller controller;
};

TEST_F(headset_test, a_press_of_joy_button_4_recentres_only_an_oculus_camera) {
  auto window = oxel::gl::test::make_current_window();
  oculus_rift& oculus = *oxel::singleton<oculus_rift>::get_instance();
  oculus.set_headset_enabled(true);
  ASSERT_EQ(oculus.initialise(), 0);
  oxel::sg::scene_graph& scene = model.get_data().get_scene_graph();
  // The label is matched as written: "my oculus" counts and "OCULUS" does not. This differs from
  // the search for the camera to draw, which lower-cases the name and accepts "OCULUS view" in the
  // next test.
  struct row {
    const char* name;
    int recentres;
  };
  // "Joy button 4" is action 10: a press recentres, holding it does not again.
  const row table[] = {{"my oculus", 1}, {"OCULUS", 0}, {"htc-vive", 0}};
  oxel::io::dx_input& joystick = *oxel::singleton<oxel::io::dx_input>::get_instance();
  ASSERT_TRUE(pads.attach());
  joystick.reset();
  for (const row& r : table) {
    // The counter runs on across the rows, so each row looks at the difference.
    const int before = platform::vr::ovr::simulation::get_recentres();
    joystick.set_selection(add_camera(scene, r.name)->get_id());
    pads.set_button(0, 3, true);
    // The first update sees the button go down, the second sees it still held. A recentre on every
    // update would count 2 for the first row.
    controller.update();
    controller.update();
    EXPECT_EQ(platform::vr::ovr::simulation::get_recentres() - before, r.recentres) << r.name;
    // The release needs an update of its own to be noticed. Without it the next row's press would
    // look like holding on, and its expected 0 would prove nothing about the label.
    pads.set_button(0, 3, false);
    controller.update();
  }
}

TEST_F(headset_test, vive_gets_one_image_pair_per_step_from_the_main_context) {
  oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
  model.get_local_station().ui.draw_canvas_view = false;
  views v;
  v.set_model(&model);
  v.set_controller(&controller);
  v.set_main_msaa(false);
  v.set_display_source([] {
    return std::vector<display_layout::entry>{
        {0, {{320, 240, 0, 0}}}, {0, {{160, 120, 320, 0}}}, {0, {{160, 120, 480, 0}}}};
  });
  model.set_views(&v);
  // Clearing first makes the number of windows certain: the main window and the two outputs added
  // here give the 3 checked below, one for each display. Several windows are needed to show that
  // the headsets are not served once per window.
  model.get_local_station().outputs.clear();
  model.get_local_station().add_output();
  model.get_local_station().add_output();
  v.init_windows(true);
  ASSERT_EQ(v.get_window_count(), 3);
  v.set_windows_visible(true);

  htc_vive& vive = *oxel::singleton<htc_vive>::get_instance();
  // The headsets are only enabled here; it is the drawing in update() that has to initialise them,
  // with the right context current.
  vive.set_headset_enabled(true);
  // The Oculus frame finds its camera by the lower-cased name.
  oculus_rift& oculus = *oxel::singleton<oculus_rift>::get_instance();
  oculus.set_headset_enabled(true);
  const std::uint32_t starts_before = platform::vr::openvr::get_init_token();
  oxel::sg::primitive* rift_camera = add_camera(model.get_data().get_scene_graph(), "OCULUS view");
  oxel::sg::sg_ui& editor_ui = model.get_data().get_scene_graph().sg_ui_;
  oxel::sg::view_control& editor = editor_ui.get_active_view_control();
  editor.set_position({3.0, 4.0, 5.0});
  // A copy beside the reference above: the position set here is unlike any headset camera's, so a
  // headset frame that wrote to the editor's view would show in the comparison at the end.
  const oxel::sg::view_control editor_before = editor;

  v.update();
  v.update();
  ASSERT_TRUE(vive.is_initialised());
  ASSERT_TRUE(oculus.is_initialised());
  EXPECT_EQ(platform::vr::openvr::get_init_token() - starts_before, 1u) << "started once";
  // Framebuffers are not shared between contexts: the eye targets are the main context's.
  ASSERT_TRUE(v.get_main_context()->make_current());
  EXPECT_EQ(glIsFramebuffer(vive.get_render_target(true).render_framebuffer), GL_TRUE) << "made in the main context";

  // One pair per step and runtime, whatever the number of windows, Oculus first.
  using platform::vr::runtime;
  // Two steps x two runtimes x two eyes make 8 pictures.
  const auto& received = platform::vr::simulation::get_submissions();
  ASSERT_EQ(received.size(), 8u);
  const runtime order[] = {runtime::ovr, runtime::openvr};
  for (std::size_t i = 0; i < received.size(); ++i) {
    // Pictures come in pairs, so i / 2 numbers the pair and its parity tells the runtime. For i =
    // 5 the pair is 2, which is even, so it is from ovr, and i % 2 = 1 gives the second eye.
    EXPECT_EQ(received[i].from, order[(i / 2) % 2]) << i;
    EXPECT_EQ(received[i].eye, static_cast<int>(i % 2)) << i;
    EXPECT_EQ(received[i].picture.width, platform::vr::simulation::eye_width) << i;
  }
  // The scene (the editor's background and axes, the other camera) seen
  // from each eye of the moving head: the eyes differ, and so do the steps.
  const auto& vive_first = received[2];
  // Indices 2 and 6 are the same Vive eye in the first and the second step, so a difference
  // between them comes from the step and not from the eye.
  const auto& vive_second = received[6];
  EXPECT_NE(vive_first.picture.rgba, received[3].picture.rgba) << "the eyes stand apart";
  EXPECT_NE(vive_first.picture.rgba, vive_second.picture.rgba) << "the scripted pose moves";
  EXPECT_NE(received[0].picture.rgba, received[1].picture.rgba) << "the Oculus eyes stand apart";
  EXPECT_EQ(oculus.get_frame_index(), 2);

  oxel::sg::scene_graph& scene = model.get_data().get_scene_graph();
  // Cameras are listed in the order they were added, so the one the test made is at the front and
  // the one the Vive made is at the back.
  ASSERT_EQ(scene.get_camera_primitives().size(), 2u) << "the Oculus used its camera, the Vive made one";
  EXPECT_EQ(scene.get_camera_primitives().front(), rift_camera);
  auto* cam = dynamic_cast<oxel::sg::virtual_camera*>(scene.get_camera_primitives().back());
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->get_label(), "htc-vive");
  EXPECT_DOUBLE_EQ(cam->get_opacity(), 1.0);
  EXPECT_TRUE(editor_ui.show_grid);
  // Drawing for the headsets must leave the editor as it was: its eye has not moved, and the
  // explicit matrices are switched on for the headset camera alone.
  EXPECT_EQ(editor.get_position(), editor_before.get_position());
  EXPECT_FALSE(editor.use_explicit_matrices);
  EXPECT_TRUE(cam->get_current_view_control().use_explicit_matrices) << "the headset camera renders through its eyes";
  EXPECT_NEAR(cam->get_current_view_control().get_look_at_point().y(), cam->get_current_view_control().get_position().y(),
              1e-12);
}

}  // namespace
