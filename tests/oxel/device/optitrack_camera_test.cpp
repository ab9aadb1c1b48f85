// The tracking cameras: the library link, one camera's start, its settings
// record as the simulated camera receives it, video modes and presets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "oxel/device/optitrack.h"
#include "oxel/device/optitrack_camera.h"
#include "oxel/log_level.h"
#include "oxel/singleton.h"
#include "oxel/threading/main_thread_dispatcher.h"
#include "oxel/timing/clock.h"
#include "tests/support/log_capture.h"

namespace oxel::device {
namespace {

namespace lib = platform::camera_library;
using calls = std::vector<lib::camera_call>;

// Each test here works on process-wide state: the optitrack singleton, the library's manager, the
// loaded script and the time source. The fixture clears all of it on both sides of a test, so no
// test depends on the order in which they run.
class optitrack_test : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override {
    reset();
    timing::set_time_source({});
  }
  // The system goes first, while the library it listens to still exists. The manager is destroyed
  // separately because a test may leave it without a system. The script is cleared last, as it
  // outlives both: a system built again reads the same cameras until the script is cleared.
  static void reset() {
    singleton<optitrack>::destroy_instance();
    lib::manager::destroy_instance();
    lib::clear_script();
  }
  // Asking for the instance builds one if there is none, so a test that wants to know whether a
  // system exists must ask singleton::exists() instead.
  static optitrack& system() { return *singleton<optitrack>::get_instance(); }
  // ASSERT_TRUE needs a function that returns void, and its failure leaves this helper only; the
  // calling test runs on with the failure recorded.
  static void script(const std::string& text) {
    std::string error;
    ASSERT_TRUE(lib::load_script(text, &error)) << error;
  }
  // Positions count from 0 in the library's order, unlike system().get_camera(), which counts from
  // 1: library_camera(0) and get_camera(1) mean the same camera. A position past the end gives
  // null.
  static lib::camera* library_camera(int position) {
    const auto list = lib::manager::camera_list();
    return position < static_cast<int>(list.size()) ? lib::manager::get_camera(list[position].uid) : nullptr;
  }
};

TEST_F(optitrack_test, a_disabled_library_lists_nothing_and_is_never_started) {
  script("camera serial=1234\n");
  EXPECT_TRUE(system().get_camera_names().empty());
  EXPECT_EQ(system().get_camera(1), nullptr);
  EXPECT_FALSE(system().are_cameras_initialized());
  EXPECT_FALSE(lib::manager::is_active()) << "queries of a disabled library do not start it";
  // Both calls would have to reach the library if there were anything to undo. With nothing
  // registered they must leave it alone, which the repeated is_active() check shows.
  system().unregister_listener();
  system().set_library_enabled(false);
  EXPECT_FALSE(lib::manager::is_active());
}

TEST_F(optitrack_test, enabling_registers_once_and_names_follow_the_library_order) {
  script("# two cameras\ncamera serial=12345\n\ncamera serial=1234 revision=14\n");
  system().set_library_enabled(true);
  // The second enabling must not add the listener again, or each library event would be heard
  // twice.
  system().set_library_enabled(true);
  EXPECT_EQ(lib::manager::listeners().size(), 1u);
  EXPECT_EQ(system().get_camera_names(), (std::vector<std::string>{"OptiTrack - 12345", "OptiTrack - 1234"}));
  ASSERT_NE(system().get_camera(2), nullptr);
  EXPECT_EQ(system().get_camera(2)->serial(), 1234);
  EXPECT_EQ(system().get_camera(3), nullptr);

  // "1234" is within both names: the first listed wins.
  optitrack_camera by_digits("1234");
  EXPECT_EQ(by_digits.get_serial(), 12345);
  // Both search texts lead to camera 12345, so the first object lets go of it before the second
  // one starts it.
  by_digits.stop();
  optitrack_camera by_name("OptiTrack - 1234");
  EXPECT_EQ(by_name.get_serial(), 12345) << "a substring match, as the serial digits";

  system().set_library_enabled(false);
  EXPECT_TRUE(lib::manager::listeners().empty());
}

TEST_F(optitrack_test, unregistering_after_the_library_is_destroyed_does_nothing) {
  script("camera serial=7\n");
  system().set_library_enabled(true);
  // shutdown() takes the library's manager down with it, so the unregistering that follows finds
  // no manager to remove a listener from.
  system().shutdown();
  EXPECT_FALSE(lib::manager::is_active());
  system().unregister_listener();
  EXPECT_FALSE(lib::manager::is_active()) << "not started again by the unregistering";
}

TEST_F(optitrack_test, a_button_press_keeps_the_camera_and_the_time) {
  double now_us = 5'000'000.0;
  // The source gives microseconds and the button time is in milliseconds: 5,000,000 becomes 5000,
  // and 250,000 more makes it 5250. The lambda reads now_us by reference, so changing the variable
  // moves the clock.
  timing::set_time_source([&] { return now_us; });
  EXPECT_EQ(system().get_button_time(), 0);
  system().on_camera_button("OptiTrack - 1234");
  EXPECT_EQ(system().get_button_camera(), "OptiTrack - 1234");
  EXPECT_EQ(system().get_button_time(), 5000);
  now_us += 250'000.0;
  system().on_camera_button("OptiTrack - 1234");
  EXPECT_EQ(system().get_button_camera(), "OptiTrack - 1234");
  EXPECT_EQ(system().get_button_time(), 5250);
}

TEST_F(optitrack_test, a_script_line_that_cannot_be_read_is_refused) {
  script("camera serial=1\n");
  std::string error;
  EXPECT_FALSE(lib::load_script("camera revision=3\n", &error));
  EXPECT_NE(error.find("serial"), std::string::npos);
  // The key that scripts use is "color", so "colour" is unknown, and the error names the offending
  // key.
  EXPECT_FALSE(lib::load_script("camera serial=2 colour=1\n", &error));
  EXPECT_NE(error.find("colour"), std::string::npos);
  EXPECT_FALSE(lib::load_script("projector serial=2\n", &error));
  // The library is enabled only after the three refusals, so the single name listed shows that a
  // refused text does not replace or empty the script loaded before it.
  system().set_library_enabled(true);
  EXPECT_EQ(system().get_camera_names(), std::vector<std::string>{"OptiTrack - 1"}) << "the loaded script stays";
}

TEST_F(optitrack_test, starting_logs_the_camera_and_sends_it_the_whole_record) {
  script("camera serial=4321 revision=21 width=160 height=120\n");
  system().set_library_enabled(true);
  test::log_capture log;
  optitrack_camera camera("4321");
  ASSERT_TRUE(camera.is_started());
  EXPECT_EQ(log.count(INFO, "Optitrack Camera : 4321 - started"), 1);
  EXPECT_EQ(camera.get_width(), 160);
  EXPECT_EQ(camera.get_height(), 120);
  EXPECT_EQ(camera.get_settings().revision, 21);
  EXPECT_FALSE(camera.start()) << "already started";

  // The status timer's steps may follow (after its first half second).
  calls sent = library_camera(0)->calls();
  const calls expected = {{"start", {}},
                          {"text_overlay", {0}},
                          {"numeric", {1, 33}},
                          {"object_color", {0xffffff}},
                          {"video_type", {2}},
                          {"ir_filter", {1}},
                          {"intensity", {0}},
                          {"continuous_ir", {0}},
                          {"high_power", {0}},
                          {"exposure", {500}},
                          {"threshold", {200}},
                          {"imager_gain", {0}},
                          {"frame_rate", {240}},
                          {"aec", {0}},
                          {"agc", {0}}};
  // This must hold before the resize: a shorter list would otherwise be padded with empty calls
  // and the comparison would no longer show what was really sent.
  ASSERT_GE(sent.size(), expected.size());
  sent.resize(expected.size());
  EXPECT_EQ(sent, expected);

  camera.stop();
  EXPECT_FALSE(camera.is_started());
  EXPECT_FALSE(library_camera(0)->is_started());
  EXPECT_EQ(camera.get_serial(), -1);
}

TEST_F(optitrack_test, a_camera_that_matches_nothing_or_a_disabled_library_starts_nothing) {
  script("camera serial=1234\n");
  // The object keeps its search text although nothing was found, so the later start() can look
  // again and succeed once the library is enabled.
  optitrack_camera before_enabling("1234");
  EXPECT_FALSE(before_enabling.is_started());
  system().set_library_enabled(true);
  optitrack_camera unmatched("9999");
  EXPECT_FALSE(unmatched.is_started());
  EXPECT_EQ(unmatched.get_serial(), -1);
  EXPECT_EQ(unmatched.get_width(), 0);
  EXPECT_TRUE(unmatched.get_video_mode_names().empty());
  EXPECT_TRUE(before_enabling.start()) << "started once the library is on";
}

TEST_F(optitrack_test, revisions_with_the_programs_own_lens_values) {
  struct lens_case {
    int revision;
    int mode_after_start;
    double k1, centre_x;
  };
  // Each case is offered cx=80 and k1=0.25 by the script, but only revision 21 takes them.
  // Revisions 33 and 37 start with correction mode 0, k1 0 and a centre of their own; 29 starts in
  // mode 1 with k1 0.1 and centre 1024.
  const lens_case cases[] = {{33, 0, 0.0, 640}, {37, 0, 0.0, 960}, {29, 1, 0.1, 1024}, {21, 1, 0.25, 80}};
  for (const lens_case& c : cases) {
    // The revision comes from the script, so system and library are rebuilt for each case; the
    // camera of the previous pass has already gone out of scope.
    reset();
    script("camera serial=5 cx=80 k1=0.25 revision=" + std::to_string(c.revision) + "\n");
    system().set_library_enabled(true);
    optitrack_camera camera("5");
    ASSERT_NE(camera.get_lens_model(), nullptr);
    EXPECT_EQ(camera.get_lens_correction_mode(), c.mode_after_start) << c.revision;
    EXPECT_DOUBLE_EQ(camera.get_lens_model()->k1, c.k1) << c.revision;
    EXPECT_DOUBLE_EQ(camera.get_lens_model()->centre_x, c.centre_x) << c.revision;
    EXPECT_DOUBLE_EQ(camera.get_settings().lens_K1, c.k1) << "the record takes the model's coefficients";
  }
}

TEST_F(optitrack_test, settings_reach_the_camera_field_by_field) {
  script("camera serial=1 revision=14\ncamera serial=2 revision=7\ncamera serial=3 revision=21 color=1\n");
  system().set_library_enabled(true);
  optitrack_camera mono("OptiTrack - 1");
  optitrack_camera seven("OptiTrack - 2");
  optitrack_camera colour("OptiTrack - 3");
  // Dropping the calls made by the start leaves only what apply_settings sends, so whole lists can
  // be compared below.
  for (int i = 0; i < 3; ++i) library_camera(i)->clear_calls();

  optitrack_settings grayscale = mono.get_settings();
  grayscale.mode = 1;
  grayscale.rate = 120;
  mono.apply_settings(grayscale, false);
  EXPECT_EQ(library_camera(0)->calls(),
            (calls{{"video_type", {1}}, {"mjpeg_quality", {100}}, {"frame_rate", {30}}}));
  EXPECT_EQ(mono.get_settings().rate, 30) << "the forced rate is kept";
  library_camera(0)->clear_calls();
  // The record passed in still asks for rate 120 while the camera holds the forced 30. Sending
  // nothing therefore means that the forced value counts for the comparison, not the one asked
  // for.
  mono.apply_settings(grayscale, false);
  EXPECT_TRUE(library_camera(0)->calls().empty()) << "an unchanged record sends nothing";

  struct exposure_case {
    optitrack_camera* camera;
    int position;
    double sent;
  };
  // The same exposure of 500 is sent as 29 to revision 14, as 25 to revision 7 and unchanged to
  // revision 21. The records have not changed, so the force flag is what makes the camera send the
  // field at all.
  for (const exposure_case& c : {exposure_case{&mono, 0, 29}, {&seven, 1, 25}, {&colour, 2, 500}}) {
    library_camera(c.position)->clear_calls();
    c.camera->apply_settings(c.camera->get_settings(), true);
    // This stays false when no exposure call is made, so a missing call fails just as a wrong
    // value does.
    bool found = false;
    for (const lib::camera_call& call : library_camera(c.position)->calls())
      if (call.name == "exposure") found = call.values == std::vector<double>{c.sent};
    EXPECT_TRUE(found) << "exposure 500 on camera " << c.position;
  }

  // Object modes: 7 draws no pictures.
  optitrack_settings object = mono.get_settings();
  // Modes 7 and 2 both end as library video type 2, so the type alone cannot tell them apart;
  // is_picture_mode() has to go by the record's mode.
  object.mode = 7;
  mono.apply_settings(object, false);
  EXPECT_EQ(library_camera(0)->video_type(), 2);
  EXPECT_FALSE(mono.is_picture_mode());
  object.mode = 2;
  mono.apply_settings(object, false);
  EXPECT_EQ(library_camera(0)->video_type(), 2);
  EXPECT_TRUE(mono.is_picture_mode());

  // Colour and back: the same decoder module is detached and re-attached.
  optitrack_settings colour_mode = colour.get_settings();
  colour_mode.mode = 9;
  colour.apply_settings(colour_mode, false);
  // The address is kept to compare identity later: leaving mode 9 detaches the module from the
  // library camera, but the tracking camera must hold on to the decoder and attach the same one
  // again.
  const optitrack_h264_decoder* decoder = colour.get_decoder_module();
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(library_camera(2)->modules().size(), 1u);
  library_camera(2)->clear_calls();
  colour_mode.mode = 6;
  colour.apply_settings(colour_mode, false);
  // The exact list shows that a mode change sends only what depends on the mode: exposure,
  // threshold and the other unchanged fields are not repeated.
  EXPECT_EQ(library_camera(2)->calls(), (calls{{"video_type", {6}}, {"remove_module", {}}, {"mjpeg_quality", {100}}}));
  EXPECT_TRUE(library_camera(2)->modules().empty());
  colour_mode.mode = 9;
  colour.apply_settings(colour_mode, false);
  EXPECT_EQ(colour.get_decoder_module(), decoder);
  ASSERT_EQ(library_camera(2)->modules().size(), 1u);
  EXPECT_EQ(library_camera(2)->modules()[0], decoder);
}

TEST_F(optitrack_test, analyzer_settings_and_lens_coefficients_from_the_record) {
  script("camera serial=1 k2=0.125\n");
  system().set_library_enabled(true);
  optitrack_camera camera("1");
  optitrack_settings r = camera.get_settings();
  struct radius_case {
    double wsize;
    float radius;
  };
  // The search radius is wsize limited to 0..1: 1.7 becomes 1, -0.2 becomes 0, and 0.25 lies
  // within the range and passes unchanged.
  for (const radius_case& c : {radius_case{1.7, 1.0f}, {-0.2, 0.0f}, {0.25, 0.25f}}) {
    r.wsize = c.wsize;
    camera.apply_settings(r, false);
    EXPECT_FLOAT_EQ(camera.get_analysis_settings().search_radius, c.radius) << c.wsize;
  }
  r.smooth = 3.0;
  r.extra = 2500.0;
  r.analyze = true;
  r.lens_K1 = 0.5;
  // -10 marks a coefficient as not given. lens_K1 is taken from the record as 0.5, while k2 keeps
  // the script's 0.125.
  r.lens_K2 = -10.0;
  camera.apply_settings(r, true);
  EXPECT_DOUBLE_EQ(camera.get_analysis_settings().smooth, 1.0);
  EXPECT_EQ(camera.get_analysis_settings().extra, 2);
  EXPECT_TRUE(camera.is_analyze_enabled());
  EXPECT_DOUBLE_EQ(camera.get_lens_model()->k1, 0.5);
  EXPECT_DOUBLE_EQ(camera.get_lens_model()->k2, 0.125) << "-10 is not set, even when forced";
}

TEST_F(optitrack_test, video_modes_of_a_colour_and_a_monochrome_camera) {
  script("camera serial=1\ncamera serial=2 color=1\n");
  system().set_library_enabled(true);
  auto names = [](const optitrack_camera& camera) {
    std::vector<std::string> out;
    for (const optitrack_video_mode& mode : camera.get_video_mode_names()) out.push_back(mode.name);
    return out;
  };
  optitrack_camera mono("OptiTrack - 1");
  optitrack_camera colour("OptiTrack - 2");
  EXPECT_EQ(names(mono),
            (std::vector<std::string>{"Object - black", "Precision", "Segment", "Grayscale", "Object", "MJPEG"}));
  EXPECT_EQ(names(colour), (std::vector<std::string>{"Object - black", "Precision", "Segment", "Object", "Color"}));
  EXPECT_EQ(colour.get_video_mode_names().back().value, 9);
}

TEST_F(optitrack_test, presets_are_saved_and_applied_by_id) {
  // No script is loaded and the library is off, so this camera never starts; its settings record
  // and presets work without a device.
  optitrack_camera camera("none");
  std::vector<std::string> names;
  for (const optitrack_preset& preset : camera.get_presets()) names.push_back(preset.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Slot 1", "SLAC Input", "SLAC Output", "Slot 4", "Slot 5"}));
  EXPECT_EQ(camera.get_preset(7).id, -1);
  // An unknown id gives a preset with id -1 and default settings, so callers must check the id
  // before they use the settings.
  EXPECT_EQ(camera.get_preset(7).settings, optitrack_settings{});

  optitrack_settings r = camera.get_settings();
  r.exposure = 120.0f;
  camera.apply_settings(r, false);
  camera.save_preset(1);
  camera.save_preset(9);
  EXPECT_FLOAT_EQ(camera.get_preset(1).settings.exposure, 120.0f);
  // The record moves away from the saved 120, so reading 120 after apply_preset(1) can only come
  // from the preset. It also shows that saving took a copy that later changes do not touch.
  r.exposure = 300.0f;
  camera.apply_settings(r, false);
  camera.apply_preset(1);
  EXPECT_FLOAT_EQ(camera.get_settings().exposure, 120.0f);
  camera.apply_preset(9);
  EXPECT_FLOAT_EQ(camera.get_settings().exposure, 120.0f) << "an unknown id changes nothing";

  camera.clear_presets();
  camera.add_preset(optitrack_preset(4, "Mine"));
  EXPECT_EQ(camera.get_presets().size(), 1u);
  EXPECT_EQ(camera.get_preset(4).name, "Mine");
  camera.set_current_preset(4);
  EXPECT_EQ(camera.get_current_preset(), 4);
}

TEST_F(optitrack_test, an_unplugged_camera_is_stopped_once_on_the_main_thread) {
  script("camera serial=11\ncamera serial=12\n");
  system().set_library_enabled(true);
  // Held by pointer so that it can be destroyed below while a check for it is still waiting in the
  // dispatcher.
  auto first = std::make_unique<optitrack_camera>("11");
  optitrack_camera second("12");
  auto& dispatcher = threading::main_thread_dispatcher::get_instance();
  // Work posted earlier is run off first, so the later execute() calls show only the effect of the
  // unplugging.
  dispatcher.execute();
  test::log_capture log;
  // The library tells on its own thread; the check runs at the next step.
  std::thread library_thread([] { lib::manager::unplug(lib::manager::camera_list()[0].uid); });
  library_thread.join();
  // The unplug has been reported by now, yet the camera still runs: the library's thread only
  // posts the check, and the stop happens in execute().
  EXPECT_TRUE(first->is_started());
  dispatcher.execute();
  EXPECT_FALSE(first->is_started());
  EXPECT_TRUE(second.is_started()) << "only the unplugged camera stops";
  EXPECT_EQ(log.count(INFO, "Optitrack Camera : 11 - disconnected"), 1);
  std::thread again([] { lib::manager::unplug(lib::manager::camera_list()[0].uid); });
  again.join();
  first.reset();  // a check posted for a camera that is gone is skipped
  dispatcher.execute();
  EXPECT_EQ(log.count(INFO, "disconnected"), 1);
}

// The system singleton may be destroyed while a camera is still attached (its
// manager and the library cameras go with it): the camera's later stop and
// destruction must not reach the destroyed library camera.
TEST_F(optitrack_test, a_camera_outliving_the_system_is_released_by_its_shutdown) {
  script("camera serial=21\n");
  for (const bool explicit_stop : {true, false}) {
    SCOPED_TRACE(explicit_stop ? "stopped, then destroyed" : "destroyed only");
    system().set_library_enabled(true);
    auto camera = std::make_unique<optitrack_camera>("21");
    ASSERT_TRUE(camera->is_started());
    // The capture thread has to be at work when the system goes, since the shutdown must also end
    // that thread.
    lib::manager::advance(2);  // frames reach the capture thread
    singleton<optitrack>::destroy_instance();
    ASSERT_FALSE(lib::manager::is_active());
    EXPECT_FALSE(camera->is_started());
    EXPECT_EQ(camera->get_serial(), -1);
    // Stopping a camera that the shutdown has already stopped still reports success.
    if (explicit_stop) { EXPECT_TRUE(camera->stop()); }
    camera.reset();
  }
  // A system built again hands the camera out again, and its shutdown stops
  // a camera started under it.
  system().set_library_enabled(true);
  optitrack_camera again("21");
  ASSERT_TRUE(again.is_started());
  EXPECT_EQ(again.get_serial(), 21);
  system().shutdown();
  EXPECT_FALSE(again.is_started());
  EXPECT_TRUE(lib::manager::listeners().empty());
}

// A camera's button press goes to the system that handed the camera out, on
// the library's thread; a press that comes while that system is being
// destroyed (here from a closing slot that runs before the camera's own)
// builds no new system.
TEST_F(optitrack_test, a_button_press_reaches_the_cameras_system_and_never_builds_another) {
  script("camera serial=31 button=1 button=3\n");
  // Frame 3 comes while the system closes, before the camera hears of it.
  const signal<>::connection pressing = system().library_closing.connect([] { lib::manager::advance(); });
  system().set_library_enabled(true);
  optitrack_camera camera("31");
  ASSERT_TRUE(camera.is_started());
  std::thread library_thread([] { lib::manager::advance(); });
  library_thread.join();
  EXPECT_EQ(system().get_button_camera(), "31");
  EXPECT_GT(system().get_button_time(), 0);
  // Frame 2 has to be used up here so that the frame advanced by the closing slot is number 3, the
  // one with the second press.
  lib::manager::advance();  // frame 2: no press
  singleton<optitrack>::destroy_instance();
  // exists() is asked because system() would itself build the instance whose absence is being
  // checked.
  EXPECT_FALSE(singleton<optitrack>::exists()) << "the press during the destruction built a new system";
  EXPECT_FALSE(camera.is_started());
}

// A camera that outlived its system and started again under a new one hears
// that system's unplug.
TEST_F(optitrack_test, a_camera_started_again_under_a_new_system_is_stopped_when_unplugged) {
  script("camera serial=41\n");
  system().set_library_enabled(true);
  optitrack_camera camera("41");
  ASSERT_TRUE(camera.is_started());
  singleton<optitrack>::destroy_instance();
  ASSERT_FALSE(camera.is_started());
  system().set_library_enabled(true);
  // The first system took its connections with it, so this start must attach the camera to the new
  // system's signals as well as to the new library camera. Otherwise the unplug below would go
  // unheard.
  ASSERT_TRUE(camera.start());
  auto& dispatcher = threading::main_thread_dispatcher::get_instance();
  dispatcher.execute();
  test::log_capture log;
  std::thread library_thread([] { lib::manager::unplug(lib::manager::camera_list()[0].uid); });
  library_thread.join();
  dispatcher.execute();
  EXPECT_FALSE(camera.is_started()) << "the unplug of the new system is not heard";
  EXPECT_EQ(log.count(INFO, "Optitrack Camera : 41 - disconnected"), 1);
}

}  // namespace
}  // namespace oxel::device
