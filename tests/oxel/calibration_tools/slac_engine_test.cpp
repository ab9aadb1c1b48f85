// The auto-calibration engine: what it holds once built, its section of the
// project, its threads and the multi-view runner's jobs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/test_input_device.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/threading/main_thread_dispatcher.h"
#include "oxel/threading/thread_id.h"
#include "tests/support/eventually.h"
#include "tests/support/log_capture.h"
#include "tests/support/main_thread_stand_in.h"

namespace {

using oxel::calibration::multi_view_runner;
using oxel::calibration::slac_preset;
using oxel::calibration::structured_light_auto_calibration;

// Gives the section exactly as the engine writes it, so that the round-trip test can compare it
// character for character with the text it fed in.
std::string section_of(const structured_light_auto_calibration& engine) {
  std::ostringstream out;
  engine.write_xml(out);
  return out.str();
}

std::string state_text(const slac_preset& state) {
  std::ostringstream out;
  state.write_xml(out);
  return out.str();
}

// Differs from a default state in each field the tests look at, so that a value left over from the
// default shows. Its one entry, "cam", also puts a nested element into the written text, which the
// cut-short test uses as its cutting point.
slac_preset gray_state() {
  slac_preset state;
  state.name = "Gray";
  state.code_resolution = 32;
  state.pattern_mode = 2;
  state.resolution = 800;
  state.slac_data_iter.emplace_back();
  state.slac_data_iter[0].name = "cam";
  return state;
}

}  // namespace

TEST(slac_engine, a_new_engine_holds_one_state_and_the_default_code) {
  const structured_light_auto_calibration engine;
  EXPECT_EQ(engine.get_preset_count(), 1u);
  EXPECT_EQ(engine.get_current_preset_index(), 0);
  EXPECT_EQ(engine.get_current_preset().name, "Slac State");
  EXPECT_FALSE(engine.is_busy());
  const oxel::structured_light::binary_code& code = engine.get_code();
  // The iteration count follows from the resolution by powers of two: 256 is 2 to the 8th, hence
  // 8.
  EXPECT_EQ(code.resolution_, 256);
  EXPECT_EQ(code.max_iteration_, 8);
  EXPECT_EQ(code.pattern_mode_, 4u);
  EXPECT_EQ(code.total_resolution_, 1024);
  EXPECT_TRUE(code.both_axes_);
  EXPECT_EQ(engine.get_frame_count(), code.get_total_frame_count() + 2);
}

TEST(slac_engine, the_section_round_trips_and_makes_its_current_state_the_code) {
  structured_light_auto_calibration engine;
  // Must match the writer's layout to the character, since the last check compares the two texts:
  // the index stands between blanks on its tags' line, while the ground plane id has a line of its
  // own. Index 1 picks the second state, so the test also fails if the reader just keeps the
  // first.
  const std::string text = "<slac>\n<current_preset_index> 1 </current_preset_index>\n<preset_list_iter>\n" +
                           state_text(slac_preset()) + "\n</preset_list_iter>\n<preset_list_iter>\n" +
                           state_text(gray_state()) +
                           "\n</preset_list_iter>\n<ground_plane_id>\n17\n</ground_plane_id>\n</slac>\n";
  // Taken before the read, so that refreshes made while the engine was built do not count against
  // the one the read may cause.
  const int refreshes = engine.get_panel_refresh_count();
  // The tag of an enclosing element follows the section. If the reader stops right behind its own
  // closing tag, that tag is the next token in the stream; had it read too far, the rest of a
  // project would be lost to the caller.
  std::istringstream in(text + "</slac_v2>");
  engine.read_xml(in);
  std::string next;
  in >> next;
  EXPECT_EQ(next, "</slac_v2>");
  ASSERT_EQ(engine.get_preset_count(), 2u);
  EXPECT_EQ(engine.get_current_preset().name, "Gray");
  EXPECT_EQ(engine.get_code().resolution_, 32);
  // The code is set up anew from the current state: 32 is 2 to the 5th, so 5 iterations replace
  // the default 8.
  EXPECT_EQ(engine.get_code().max_iteration_, 5);
  EXPECT_EQ(engine.get_code().pattern_mode_, 2u);
  EXPECT_EQ(engine.get_code().total_resolution_, 800);
  EXPECT_EQ(engine.get_frame_count(), engine.get_code().get_total_frame_count() + 2);
  EXPECT_EQ(engine.get_multi_view_runner().get_ground_plane_id(), 17);
  EXPECT_EQ(engine.get_panel_refresh_count(), refreshes + 1);
  EXPECT_EQ(section_of(engine), text) << "written back as read";
}

TEST(slac_engine, a_section_cut_short_or_empty_keeps_a_state) {
  structured_light_auto_calibration engine;
  const std::string full = "<slac>\n<current_preset_index> 0 </current_preset_index>\n<preset_list_iter>\n" +
                           state_text(gray_state()) + "\n</preset_list_iter>\n</slac>\n";
  {
    oxel::test::log_capture log;
    // Ends the text just before the state's camera entry: the name and the code resolution are
    // already in, but the closing tags of the state, the list and the section are not.
    std::istringstream in(full.substr(0, full.find("<slac_data_iter>")));
    engine.read_xml(in);
    EXPECT_EQ(log.count(oxel::ERROR, "token == ::std::string( \"</slac>\" )"), 1);
  }
  ASSERT_EQ(engine.get_preset_count(), 1u);
  EXPECT_EQ(engine.get_current_preset().name, "Gray");
  EXPECT_EQ(engine.get_current_preset().code_resolution, 32);
  // A well-formed section without any state. The "Gray" state of the read before must go, and a
  // default one takes its place, so that there is still a current state to hand out.
  std::istringstream empty("<slac>   </slac>");
  engine.read_xml(empty);
  ASSERT_EQ(engine.get_preset_count(), 1u);
  EXPECT_EQ(engine.get_current_preset().name, "Slac State");
}

TEST(slac_engine, the_timers_poll_without_a_run) {
  structured_light_auto_calibration engine;
  oxel::calibration::real_time_calibration& real_time = engine.get_real_time_calibration();
  EXPECT_FALSE(real_time.is_enabled());
  // The count rises on a timer's schedule and not on a call from here, so the test waits for it.
  // Receiving goes on while the calibration is disabled; computing does not.
  EXPECT_TRUE(oxel::test::eventually([&] { return real_time.get_receive_count() >= 3; }));
  EXPECT_EQ(real_time.get_compute_count(), 0) << "no correction while disabled";
  EXPECT_TRUE(oxel::test::eventually([&] { return engine.get_network_poll_count() >= 3; }));
  real_time.set_enabled(true);
  EXPECT_TRUE(oxel::test::eventually([&] { return real_time.get_compute_count() >= 1; }));
}

TEST(slac_engine, a_null_scene_clears_the_engine_the_real_time_calibration_and_the_runner) {
  structured_light_auto_calibration engine;
  // Any address that is not null will do, and the engine's own stays valid for the whole test.
  auto* scene = reinterpret_cast<oxel::sg::scene_graph*>(&engine);  // only stored, never used
  engine.set_scene_graph(scene);
  EXPECT_EQ(engine.get_real_time_calibration().get_scene_graph(), scene);
  EXPECT_EQ(engine.get_multi_view_runner().get_scene_graph(), scene);
  // Null has to reach the two parts as well, or they would go on holding a pointer to a scene that
  // may be gone.
  engine.set_scene_graph(nullptr);
  EXPECT_EQ(engine.get_scene_graph(), nullptr);
  EXPECT_EQ(engine.get_real_time_calibration().get_scene_graph(), nullptr);
  EXPECT_EQ(engine.get_multi_view_runner().get_scene_graph(), nullptr);
}

TEST(multi_view_runner, a_second_job_replaces_the_worker_after_the_first_ends) {
  multi_view_runner runner;
  EXPECT_TRUE(runner.is_cancelled()) << "no job ran yet";
  std::atomic<bool> release{false};
  std::atomic<bool> first_done{false};
  runner.start_job([&](const oxel::calibration::multi_view_calibration::settings&) {
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    first_done = true;
  }, {});
  // A new runner counts as cancelled; starting a job clears that, and without this the jobs below
  // that loop until cancelled would end at once.
  EXPECT_FALSE(runner.is_cancelled());
  // Let go from elsewhere, whether or not the second start already waits.
  std::thread releaser([&] { release = true; });
  std::atomic<bool> second_ran{false};
  // Blocks this thread until the first worker's thread has ended, and that job loops until release
  // is set. Setting release here after the call would therefore hang the test, which is why
  // another thread does it.
  runner.start_job([&](const oxel::calibration::multi_view_calibration::settings&) { second_ran = true; }, {});
  EXPECT_TRUE(first_done.load()) << "replacing the first worker waited for its thread";
  releaser.join();
  EXPECT_NE(runner.get_worker(), nullptr);
  EXPECT_TRUE(oxel::test::eventually([&] { return second_ran.load(); }));
}

TEST(multi_view_runner, the_end_of_a_job_runs_on_the_main_thread_while_the_job_waits) {
  // Supplies the main thread that the end of the job is sent to. Declared before the runner, so it
  // outlives the runner.
  oxel::test::main_thread_stand_in main_thread;
  multi_view_runner runner;
  // Zero stands for "the handler has not run"; the job and the checks below rely on it.
  std::atomic<std::uint32_t> finished_on{0};
  std::atomic<bool> job_resumed{false};
  const auto connection = runner.finished().connect([&] { finished_on = oxel::threading::get_current_thread_id(); });
  runner.set_progress(0.0);
  runner.start_job([&](const oxel::calibration::multi_view_calibration::settings&) {
    runner.set_progress(0.5);
    runner.end_job();
    // Read straight after end_job returns: if that call merely queued the end and went on, the id
    // could still be zero here.
    job_resumed = finished_on.load() != 0;
  }, {});
  ASSERT_TRUE(oxel::test::eventually([&] { return runner.get_worker()->is_finished(); }));
  EXPECT_EQ(finished_on.load(), oxel::threading::main_thread_dispatcher::get_instance().get_owner());
  EXPECT_TRUE(job_resumed.load()) << "the job went on only after the main thread ran its end";
  EXPECT_EQ(runner.get_status_text(), "Completed");
  // The job had left the progress at 0.5, so 0.0 shows that the end of the job resets it.
  EXPECT_EQ(runner.get_progress(), 0.0);
  EXPECT_FALSE(runner.get_worker()->is_running());
}

TEST(multi_view_runner, destruction_cancels_the_job_then_waits_for_it) {
  // Lives outside the block because the job writes it while the runner is being destroyed.
  std::atomic<bool> saw_cancel{false};
  {
    multi_view_runner runner;
    std::atomic<bool> started{false};
    runner.start_job([&](const oxel::calibration::multi_view_calibration::settings&) {
      started = true;
      while (!runner.is_cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      saw_cancel = true;
    }, {});
    // Waits until the job is under way, so that destruction meets a running job and the job has
    // finished with the inner flag before that flag goes out of scope.
    ASSERT_TRUE(oxel::test::eventually([&] { return started.load(); }));
  }
  EXPECT_TRUE(saw_cancel.load());
}

using point = oxel::math::vector<3, double>;

TEST(real_time_calibration, a_moved_point_filter_takes_the_history_and_leaves_an_empty_one) {
  oxel::calibration::real_time_calibration::point_filter source;
  source.filter.reset(0.001, 1e-4, 0.0, point(1, 2, 3));
  // Two corrections make the two history entries expected below; the point given to reset is not
  // one of them.
  source.filter.correct(point(1, 2, 3), 100);
  source.filter.correct(point(2, 2, 3), 120);
  source.position = point(2, 2, 3);
  source.time_stamp = 120;
  const oxel::calibration::real_time_calibration::point_filter moved = std::move(source);
  EXPECT_EQ(moved.filter.get_history().size(), 2u);
  EXPECT_EQ(moved.position, point(2, 2, 3));
  EXPECT_EQ(moved.time_stamp, 120);
  // The moved-from filter is what this checks.
  EXPECT_TRUE(source.filter.get_history().empty());
}

TEST(slac_engine, a_camera_entry_pushes_the_settings_of_each_phase_to_its_input_device) {
  namespace devices = oxel::input_device;
  devices::input_device_manager& manager = devices::input_device_manager::instance();
  // The manager is shared by the whole process, so the test empties it before adding its devices
  // and again at the end.
  manager.clear();
  auto tracking = oxel::test::add_tracking_camera_device(3, "OptiTrack - 5");
  auto plain = oxel::test::add_test_input_device(4, "capture");
  oxel::calibration::slac_preset_data entry;
  entry.output_settings.gain = 7.0;
  entry.output_settings.threshold = 51.0;
  structured_light_auto_calibration engine;

  engine.apply_view_settings_to_device(2, &entry, 3);
  const oxel::device::optitrack_settings record =
      devices::as_optitrack_input_device(tracking.get())->get_camera_settings();
  // The tracking camera takes gain and threshold in the entry's own units, while the plain device
  // below gets its threshold as a fraction of 255.
  EXPECT_EQ(record.gain, 7);
  EXPECT_EQ(record.ir_power, 0.0f);
  EXPECT_EQ(record.threshold, 51.0f);
  EXPECT_EQ(record.rate, 60);
  EXPECT_EQ(record.exposure, 4000.0f);
  EXPECT_EQ(record.mode, 1);
  EXPECT_FALSE(record.filter);
  EXPECT_FALSE(record.analyze);

  engine.apply_view_settings_to_device(1, &entry, 4);
  EXPECT_TRUE(plain->is_light_tracking()) << "the camera-calibration phase tracks beacons";
  // The beacon threshold is not the entry's: 150 / 255 is about 0.59, where the entry's 51 would
  // give 0.2.
  EXPECT_DOUBLE_EQ(plain->get_light_threshold(), 150.0 / 255.0);
  // Same device, other phase: tracking has to be switched off again and the entry's threshold put
  // back, 51 / 255 = 0.2.
  engine.apply_view_settings_to_device(2, &entry, 4);
  EXPECT_FALSE(plain->is_light_tracking());
  EXPECT_DOUBLE_EQ(plain->get_light_threshold(), 51.0 / 255.0);

  engine.apply_view_settings_to_device(2, &entry, 99);  // no such device: only the request is kept
  // One request for each of the four calls, including the one for device 99 and the two for device
  // 4, which are not merged.
  EXPECT_EQ(engine.get_view_settings_requests().size(), 4u);
  manager.clear();
}

TEST(slac_engine, destroying_the_engine_cancels_a_running_job_and_waits_for_it) {
  std::atomic<bool> saw_cancel{false};
  {
    structured_light_auto_calibration engine;
    std::atomic<bool> started{false};
    // A reference into the engine, which the job keeps using until it sees the cancel. The engine
    // must therefore wait for the job before its runner goes away.
    multi_view_runner& runner = engine.get_multi_view_runner();
    runner.start_job([&](const oxel::calibration::multi_view_calibration::settings&) {
      started = true;
      while (!runner.is_cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      saw_cancel = true;
    }, {});
    ASSERT_TRUE(oxel::test::eventually([&] { return started.load(); }));
  }
  EXPECT_TRUE(saw_cancel.load());
}
