// Moving lights following their targets: the nearest pan in the head's
// reach, the fade that hides a large move, the switch-off reset to the
// master level, the lost target and the read-back into the light's view.
#include "oxel/sg/fixture_tracking.h"

#include <gtest/gtest.h>

#include <cmath>

#include "oxel/calibration/pan_tilt.h"
#include "oxel/config_singleton.h"
#include "oxel/io/artnet.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "tests/support/fake_clock.h"
#include "tests/support/dmx_fixture.h"

namespace oxel::sg {
namespace {

using vector3 = math::vector<3, double>;
constexpr double pi = 3.14159265358979323846;
constexpr int fixture_id = 8801;
constexpr int new_fade_option = 52;
constexpr int channel_release_option = 48;

io::dmx::artnet_fixture_manager& fixtures() { return singleton<io::artnet>::get_instance()->get_fixture_manager(); }
// The fixture is handed out by value, so a change to it reaches the manager only when the test
// passes it back through copy_fixture_from. A missing fixture fails the test here and yields a
// default one, so the caller goes on without a null dereference.
io::dmx::artnet_fixture fixture_now() {
  const std::shared_ptr<io::dmx::artnet_fixture> f = singleton<io::artnet>::get_instance()->get_fixture_clone(fixture_id);
  EXPECT_NE(f, nullptr);
  return f != nullptr ? *f : io::dmx::artnet_fixture();
}

TEST(closest_angle_in_range, picks_the_nearest_turn_in_reach_or_the_nearer_limit_side) {
  struct row {
    double a, c, lo, hi, expected;
  };
  // Angles a whole turn apart are the same direction: -170 equals 190, which lies only 10 from
  // 200. If no turn fits, the limit nearer to some turn wins: for 100 in 10..20 that is 20, 80
  // away. From 181 the turn at 360 is nearer (179 against 181), while at exactly 180 the tie stays
  // with 0.
  for (const row r : {row{-170, 200, -270, 270, 190}, row{30, 0, -270, 270, 30}, row{300, 0, -90, 90, -60},
                      row{100, 0, 10, 20, 20}, row{-100, 0, 10, 20, 10}, row{15, 0, 10, 20, 15},
                      row{0, 181, -360, 360, 360}, row{0, 180, -360, 360, 0}, row{0, -181, -360, 360, -360}}) {
    EXPECT_DOUBLE_EQ(closest_angle_in_range(r.a, r.c, r.lo, r.hi), r.expected)
        << r.a << " near " << r.c << " in " << r.lo << ".." << r.hi;
  }
}

TEST(large_move_darkness, fades_out_stays_dark_and_fades_back_and_a_zero_ramp_is_instant) {
  struct row {
    std::int64_t elapsed, ease_in, dark, ease_out;
    double expected;
  };
  // The phases follow one another: with 1000, 500 and 1000 ms, darkness climbs until 1000, holds
  // at 1 until 1500 and is back at 0 at 2500. So 2000 ms is halfway up again, and with no fade
  // back 1499 ms is still fully dark.
  for (const row r : {row{0, 1000, 500, 1000, 0.0}, row{500, 1000, 500, 1000, 0.5}, row{1200, 1000, 500, 1000, 1.0},
                      row{2000, 1000, 500, 1000, 0.5}, row{2500, 1000, 500, 1000, 0.0},
                      row{0, 0, 500, 1000, 1.0}, row{1499, 1000, 500, 0, 1.0}, row{0, 0, 0, 0, 0.0},
                      row{10, 0, 100, 0, 1.0}}) {
    const double d = large_move_darkness(r.elapsed, r.ease_in, r.dark, r.ease_out);
    // A ramp of length zero would give 0 / 0 if the elapsed time were divided by it.
    EXPECT_TRUE(std::isfinite(d));
    EXPECT_DOUBLE_EQ(d, r.expected) << r.elapsed << " ms of " << r.ease_in << " + " << r.dark << " + " << r.ease_out;
  }
}

class fixture_tracking : public ::testing::Test {
 protected:
  void SetUp() override {
    // Time moves only when a test advances this clock, which makes the fade levels exact.
    timing::set_time_source(clock.function());
    // The fixture manager belongs to a singleton that outlives the test, so it is emptied here and
    // again in TearDown.
    fixtures().clear();
    // The head's reach in degrees and its intensity (0 to 1).
    test::add_fixture(fixtures(), test::dmx_fixture(fixture_id, {{3, 0, -270, 270}, {4, 2, -135, 135}, {7, 4, 0, 1, 1.0}}));
    light = dynamic_cast<projector*>(scene.add_primitive("Moving Light", nullptr));
    ASSERT_NE(light, nullptr);
    key = light->get_current_projector_key();
    ASSERT_NE(key, nullptr);
    // The light at (0, 0, 2) looks down -z; its reference points that way
    // at pan 30, tilt 40.
    math::matrix<3, 4, double> frame;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) frame(i, j) = i == j ? 1.0 : 0.0;
    frame(2, 3) = 2.0;
    key->get_current_view()->set_frame(frame);
    key->fix_id = fixture_id;
    key->fix_st_enable = true;
    key->fix_track_mode = 0;
    key->fix_direction = {0.0, 0.0, -1.0};
    key->fix_up_vector = {0.0, 1.0, 0.0};
    key->fix_pt = {30.0, 40.0};
    key->fix_flip_quick_tilt = false;
    target = scene.add_primitive("Null", nullptr);
    key->fix_screen_id = target->get_id();
  }
  void TearDown() override {
    // Menu states are static and would carry over into later tests; each test leaves the new fade
    // off and the channel release on.
    config_singleton::set_static_menu_state(new_fade_option, false);
    config_singleton::set_static_menu_state(channel_release_option, true);
    fixtures().clear();
    // The time source comes from the clock member, so it is taken away while that member still
    // exists.
    timing::set_time_source(nullptr);
  }
  // One pass of the tracking. The clock moves first, so the pass sees the new time; 0 ms runs a
  // pass at the current instant.
  void frame(double ms = 20.0) {
    clock.advance_ms(ms);
    scene.sg_ui_.fixture_tracking();
  }
  // Starts from the stored fixture, so that intensity, controls and break modes survive and only
  // pan and tilt change.
  void set_fixture(double pan, double tilt) {
    io::dmx::artnet_fixture f = fixture_now();
    f.set_pan(pan);
    f.set_tilt(tilt);
    singleton<io::artnet>::get_instance()->copy_fixture_from(f.id, &f);
  }

  test::fake_clock clock;
  scene_graph scene;
  projector* light = nullptr;
  projector_animation_key* key = nullptr;
  primitive* target = nullptr;
};

TEST_F(fixture_tracking, a_target_along_the_reference_direction_gives_the_reference_pan_and_tilt_and_the_view_follows) {
  target->set_translation({0.0, 0.0, -3.0}, true);
  frame();
  const io::dmx::artnet_fixture f = fixture_now();
  EXPECT_NEAR(f.get_pan(), 30.0, 1e-9);
  EXPECT_NEAR(f.get_tilt(), 40.0, 1e-9);
  EXPECT_NEAR(f.get_intensity(), 1.0, 1e-12) << "a small move keeps the light on";
  const view_control& view = *key->get_current_view();
  EXPECT_NEAR(view.get_pan(), 30.0 * pi / 180.0, 1e-9) << "the read-back turns the view";
  // The view counts in radians and its tilt is a quarter turn ahead of the head's: 40 degrees on
  // the head are 130 in the view.
  EXPECT_NEAR(view.get_tilt(), 40.0 * pi / 180.0 + pi / 2.0, 1e-9);
  // A target at the light itself changes nothing.
  set_fixture(5.0, 6.0);
  // The direction to the target now has length zero and gives no angles, so the 5 and 6 set above
  // must survive the pass.
  target->set_translation({0.0, 0.0, 2.0}, true);
  frame();
  EXPECT_DOUBLE_EQ(fixture_now().get_pan(), 5.0);
  EXPECT_DOUBLE_EQ(fixture_now().get_tilt(), 6.0);
}

TEST_F(fixture_tracking, a_calibrated_head_is_turned_so_that_its_off_axis_beam_points_where_the_axis_did) {
  target->set_translation({1.0, 0.5, -3.0}, true);
  frame();
  // Taken before any calibration is set: these angles aim the bare head axis and are the reference
  // for both halves of the test.
  const double axis_pan = fixture_now().get_pan(), axis_tilt = fixture_now().get_tilt();
  // The lens's principal point off the axis, in a hand-set calibration.
  calibration::calibration_3d_interface& lens = key->get_current_view()->get_calib_interface();
  lens.set_calibration_mode(1);
  lens.has_lens_shift = true;
  lens.set_shift_x(0.08);
  lens.set_shift_y(-0.05);
  set_fixture(0.0, 0.0);
  frame();
  const io::dmx::artnet_fixture f = fixture_now();
  // True when exactly one of the two reversals holds; a head that pans counterclockwise and is
  // also inverted turns the normal way again.
  const bool invert = !f.get_clockwise_panning() != f.is_pan_inverted();
  constexpr double degree = pi / 180.0;
  // Guards against a pass that ignores the lens shift: the angles would then equal the axis
  // angles, and this check would fail.
  EXPECT_GT(std::abs(f.get_pan() - axis_pan) + std::abs(f.get_tilt() - axis_tilt), 0.5) << "the angles moved";
  const vector3 wanted = calibration::pan_tilt_direction(axis_pan * degree, axis_tilt * degree, invert);
  // In the head's own frame the axis is y, so the shifted beam is the axis plus 0.08 along x and
  // -0.05 along z, turned by the new pan and tilt.
  const vector3 beam = calibration::pan_tilt_rotation(f.get_pan() * degree, f.get_tilt() * degree, invert)
                           .transform(vector3{0.08, 1.0, -0.05});
  // The beam is longer than 1, hence the division. A cosine within 1e-6 of 1 allows about 0.08
  // degrees between the directions.
  EXPECT_NEAR(dot(beam, wanted) / math::length(beam), 1.0, 1e-6) << "the beam along the former axis";
  // Without a valid calibration the head axis is aimed again.
  lens.has_lens_shift = false;
  set_fixture(0.0, 0.0);
  frame();
  EXPECT_NEAR(fixture_now().get_pan(), axis_pan, 1e-9);
  EXPECT_NEAR(fixture_now().get_tilt(), axis_tilt, 1e-9);
}

TEST_F(fixture_tracking, a_large_move_fades_out_goes_the_safe_way_while_dark_and_fades_back) {
  target->set_translation({0.0, 0.0, -3.0}, true);
  // Pan 260 and pan -100 are the same direction. From 100 the first is 160 degrees away and the
  // second 200, so 260 is the normal choice.
  key->fix_pt = {260.0, 0.0};
  key->fix_flip_fade_angle = 20.0;
  // The fade times are in seconds: 1, 0.5 and 1 make the head dark from 1000 to 1500 ms and fully
  // lit again at 2500 ms.
  key->fix_flip_ease_in = 1.0;
  key->fix_flip_fade_time = 0.5;
  key->fix_flip_ease_out = 1.0;
  set_fixture(100.0, 0.0);
  // 260 is the nearest turn in -270..270; the safe one inside -250..250 is -100.
  struct step {
    double ms, pan, intensity;
  };
  // The times are steps, not totals: the passes run at 0, 500, 1200, 1500, 2000 and 2600 ms. The
  // pan is the safe one only in the two fully dark passes.
  const step steps[] = {{0.0, 260.0, 1.0}, {500.0, 260.0, 0.5}, {700.0, -100.0, 0.0}, {300.0, -100.0, 0.0},
                        {500.0, 260.0, 0.5}, {600.0, 260.0, 1.0}};
  double at = 0.0;
  for (const step& s : steps) {
    // Each frame starts from where the head is: keep it at 100 so that the
    // move stays large.
    set_fixture(100.0, 0.0);
    frame(s.ms);
    at += s.ms;
    const io::dmx::artnet_fixture f = fixture_now();
    EXPECT_NEAR(f.get_pan(), s.pan, 1e-9) << at << " ms";
    EXPECT_NEAR(f.get_intensity(), s.intensity, 1e-9) << at << " ms";
  }
}

TEST_F(fixture_tracking, switching_tracking_off_sends_the_outputs_to_the_dmx_fill_once) {
  // The intensity (key 4) as a dimmer 0..255, an inverted control on key 5
  // and, in break 2 (an input), a control that reads.
  io::dmx::artnet_fixture f = fixture_now();
  // The pointer leads into the local copy, so this and the controls below take effect with
  // copy_fixture_from.
  f.find_control_by_type(7)->max_value = 255.0;
  io::dmx::fixture_control inverted;
  inverted.control_type = 40;
  inverted.dmx_channel = 5;
  inverted.max_value = 255.0;
  inverted.is_inverted = true;
  io::dmx::fixture_control reading = inverted;
  reading.control_type = 41;
  reading.is_inverted = false;
  // Break 2 keeps this control apart from the inverted one on the same channel: its key is 512 + 5
  // = 517.
  reading.break_group_value_ = 2;
  reading.value = 7.0;
  f.fixture_template.set_control(inverted);
  f.fixture_template.set_control(reading);
  f.set_io_mode(io::dmx::io_mode_input, 2);
  singleton<io::artnet>::get_instance()->copy_fixture_from(f.id, &f);
  singleton<io::artnet>::get_instance()->set_dmx_fill(51);
  light->set_opacity(0.5, true);
  // A pass with tracking on has to come first, because the reset answers the change from on to
  // off.
  frame();
  const auto level = [](const io::dmx::artnet_fixture& of, int control_key) {
    return of.fixture_template.controls.at(control_key).value;
  };
  EXPECT_NEAR(level(fixture_now(), 4), 127.5, 1e-9) << "tracking sends the opacity";
  key->fix_st_enable = false;
  frame();
  io::dmx::artnet_fixture reset = fixture_now();
  EXPECT_NEAR(level(reset, 4), 51.0, 1e-9) << "fill 51 of 255";
  // Counted down from the maximum: 255 - 51 = 204.
  EXPECT_NEAR(level(reset, 5), 204.0, 1e-9) << "an inverted control from the top";
  EXPECT_NEAR(level(reset, 517), 7.0, 1e-9) << "inputs stay";
  reset.fixture_template.controls.at(4).value = 99.0;
  singleton<io::artnet>::get_instance()->copy_fixture_from(reset.id, &reset);
  frame();
  EXPECT_NEAR(level(fixture_now(), 4), 99.0, 1e-9) << "only the switch resets";
  // The fill level lives in the singleton and TearDown does not restore it.
  singleton<io::artnet>::get_instance()->set_dmx_fill(255);
}

TEST_F(fixture_tracking, a_lost_target_fades_only_with_the_new_fade_options_and_the_intensity_shows_the_opacity) {
  key->fix_screen_id = -1;
  key->tracker_lost_fade = 2.0;
  key->fix_st_enable = true;
  light->set_opacity(1.0, true);
  frame();
  EXPECT_FALSE(light->is_fading()) << "without the option the light stays";
  config_singleton::set_static_menu_state(new_fade_option, true);
  frame();
  EXPECT_TRUE(light->is_fading()) << "the light fades out";
  // The fade starts in this very pass, so no time has yet reduced the opacity of 1.
  EXPECT_DOUBLE_EQ(fixture_now().get_intensity(), 1.0) << "and shows its opacity";
}

TEST_F(fixture_tracking, a_break_released_from_input_to_output_while_not_tracking_goes_to_the_dmx_fill_once) {
  // Shading on: the light works on a copy of the fixture; off: it reads the
  // break modes through the node. Input and output together count as input.
  struct row {
    bool shading;
    int first_mode;
  };
  const row rows[] = {{true, io::dmx::io_mode_input}, {false, io::dmx::io_mode_input},
                      {false, io::dmx::io_mode_input_output}};
  config_singleton::set_static_menu_state(channel_release_option, true);
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "shading " << r.shading << ", break 1 first in mode " << r.first_mode);
    // A new scene for each row, so that no break mode seen in an earlier row can count as a
    // change.
    scene_graph fresh;
    auto* head = dynamic_cast<projector*>(fresh.add_primitive("Moving Light", nullptr));
    ASSERT_NE(head, nullptr);
    projector_animation_key* k = head->get_current_projector_key();
    ASSERT_NE(k, nullptr);
    k->fix_id = fixture_id;
    // Tracking is off from the first pass, so the reset on switching it off cannot be what moves
    // the level.
    k->fix_st_enable = false;
    head->enable_shading = r.shading;

    // A plain level on break 1, which the light neither reads nor writes.
    io::dmx::artnet_fixture f = fixture_now();
    io::dmx::fixture_control level;
    level.control_type = 40;
    level.dmx_channel = 9;
    level.max_value = 255.0;
    level.value = 7.0;
    f.fixture_template.set_control(level);
    // Replaces the whole map: break 1 starts over in this row's mode and break 5 has no entry
    // until the first pass adds one.
    f.io_modes = {{1, r.first_mode}};
    singleton<io::artnet>::get_instance()->copy_fixture_from(f.id, &f);
    singleton<io::artnet>::get_instance()->set_dmx_fill(51);
    const auto level_now = [] { return fixture_now().fixture_template.controls.at(9).value; };

    // The first pass only learns the modes; with nothing earlier to compare, the level stays at 7.
    fresh.sg_ui_.fixture_tracking();
    EXPECT_EQ(fixture_now().io_modes.at(5), io::dmx::io_mode_input) << "a break without a mode becomes an input";
    EXPECT_DOUBLE_EQ(level_now(), 7.0);

    f = fixture_now();
    f.set_io_mode(io::dmx::io_mode_output, 1);
    singleton<io::artnet>::get_instance()->copy_fixture_from(f.id, &f);
    // Break 1 was an input in the previous pass and is an output now, which triggers the reset.
    fresh.sg_ui_.fixture_tracking();
    EXPECT_DOUBLE_EQ(level_now(), 51.0) << "the released output goes to the fill";

    f = fixture_now();
    f.fixture_template.controls.at(9).value = 99.0;
    singleton<io::artnet>::get_instance()->copy_fixture_from(f.id, &f);
    // The mode is the same as in the pass before, so a level written since then is kept.
    fresh.sg_ui_.fixture_tracking();
    EXPECT_DOUBLE_EQ(level_now(), 99.0) << "only the change resets";
  }
  singleton<io::artnet>::get_instance()->set_dmx_fill(255);
}

}  // namespace
}  // namespace oxel::sg
