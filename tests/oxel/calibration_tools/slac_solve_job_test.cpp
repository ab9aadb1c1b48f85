// The multi-view solve: the problem merged with what the last job kept by
// the roles of the views, and the job on the runner's worker with its
// report refreshes, its cancel and its end on the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/calibration/multi_view_calibration.h"
#include "oxel/calibration_tools/multi_view_runner.h"
#include "oxel/config_singleton.h"
#include "oxel/math/rotation.h"
#include "oxel/threading/main_thread_dispatcher.h"
#include "tests/calibration_core/calibration_test_support.h"
#include "tests/oxel/calibration_tools/slac_test_scene.h"
#include "tests/support/eventually.h"
#include "tests/support/main_thread_stand_in.h"

namespace oxel::calibration {
namespace {

using test::slac_test_scene;
using problem = bundle_adjustment_problem;
using settings = multi_view_calibration::settings;

// The x value alone differs between observations, so a test can tell by x where a merged
// observation came from.
observation seen(double x) { return observation{x, 0.5, 1e-4}; }

// A job's driver stand-in, run on the worker: what it saw and when to go on.
struct fake_driver {
  std::atomic<bool> release{false};
  std::atomic<bool> saw_cancel{false};
  std::atomic<int> runs{0};
  // Guards seen_settings and seen_problem, which the worker writes and a test reads.
  std::mutex mutex;
  settings seen_settings;
  problem seen_problem;

  // The returned function holds this object's address, so the fake_driver has to outlive the job:
  // a test waits for the job's end, or destroys the runner, before the driver leaves scope.
  multi_view_runner::solver_function solver() {
    return [this](multi_view_calibration& driver, const problem& p, const multi_view_calibration::device_map&) {
      {
        std::lock_guard lock(mutex);
        seen_settings = driver.get_settings();
        seen_problem = p;
      }
      // Counted after the copies are made: a test that sees runs at 1 knows the job is inside the
      // solver and the settings and problem are recorded.
      ++runs;
      test::eventually([&] { return release.load() || driver.get_settings().cancel(); });
      // Read after the wait, so it tells which of the two ended it: false after a release, true
      // after a cancel.
      saw_cancel = driver.get_settings().cancel();
    };
  }
};

// The job on a runner whose main thread is a stand-in and whose clock moves
// only when told.
class calibration_job : public ::testing::Test {
 protected:
  void SetUp() override {
    // Option 47 is global state that some tests change; its value is kept here and put back in
    // TearDown.
    faster_ = config_singleton::get_static_menu_state(47);
    runner_ = std::make_unique<multi_view_runner>();
    runner_->set_clock([this] { return now_.load(); });
    // The runner's waits take no time, so pacing depends on the clock above alone.
    runner_->set_sleep([](std::int32_t) {});
  }
  void TearDown() override {
    runner_.reset();
    config_singleton::set_static_menu_state(47, faster_);
  }
  // False before the first job, when there is no worker. With several jobs on one runner, wait for
  // start_job to return before asking, or the answer may be about the previous job.
  bool finished() { return runner_->get_worker() != nullptr && runner_->get_worker()->is_finished(); }

  test::main_thread_stand_in main_thread_;
  bool faster_ = false;
  // Atomic because the solvers of the progress tests move it on the worker while the runner's
  // clock reads it.
  std::atomic<std::int64_t> now_{50000};
  std::unique_ptr<multi_view_runner> runner_;
};

// The launch keeps what the last job saw of the views not recalibrated:
// views 10 to 13 in roles 0 to 3, 14 a view whose primitive is gone, 20 a
// camera only the new problem observes.
TEST_F(calibration_job, the_launch_keeps_observations_by_role_above_the_new_point_ids) {
  slac_test_scene scene;
  for (std::int32_t id : {10, 11, 12, 13, 20}) {
    scene.primitives.push_back(slac_test_scene::camera(id, "view " + std::to_string(id), -1));
    // View 20 gets role 0, the role of view 10, so the new observations of 20 displace the kept
    // ones of 10. Views 11, 12 and 13 have roles 1, 2 and 3.
    scene.calibrations[id].priors_role = id == 20 ? 0 : id - 10;
  }
  multi_view_runner& runner = *runner_;
  runner.set_scene_link(&scene);
  problem kept;
  for (const std::uint64_t v : {10u, 11u, 12u, 13u, 14u}) {
    kept.observations[v][0] = seen(0.1);
    // A second point with a gap before it shows that kept ids are shifted, not renumbered: 0 and 5
    // become 42 and 47.
    kept.observations[v][5] = seen(0.2);
  }
  runner.set_second_problem(kept);
  problem given;
  given.observations[20][3] = seen(0.3);
  // 41 is the largest new point id, so kept ids move up by 42 and cannot collide with new ones.
  given.observations[20][41] = seen(0.4);
  runner.build_problem(given, -1);
  const problem merged = runner.get_problem();

  std::vector<std::uint64_t> views;
  for (const auto& [view, points] : merged.observations) views.push_back(view);
  EXPECT_EQ(views, (std::vector<std::uint64_t>{11, 12, 14, 20})) << "10 is solved afresh, 13 is unused";
  for (const std::uint64_t view : {11u, 12u, 14u}) {
    SCOPED_TRACE(view);
    EXPECT_EQ(merged.observations.at(view).at(42).x, 0.1) << "kept point 0 above the largest new id 41";
    EXPECT_EQ(merged.observations.at(view).at(47).x, 0.2);
  }
  EXPECT_EQ(runner.get_device_labels(),
            (std::map<std::uint64_t, std::string>{{11, "view 11"}, {12, "view 12"}, {20, "view 20"}}))
      << "a view whose primitive is gone has no name";
  EXPECT_TRUE(runner.has_core_views());

  // The kept problem has to be emptied too, otherwise its views would be merged into the empty one
  // again.
  runner.set_second_problem(problem{});
  runner.build_problem(problem{}, -1);
  EXPECT_FALSE(runner.has_core_views()) << "no observations";
}

TEST_F(calibration_job, ends_completed_or_cancelled_and_starts_with_a_clear_flag) {
  struct row {
    bool cancel;
    const char* status;
  };
  for (const row& r : {row{false, "Completed"}, row{true, "Cancelled"}}) {
    SCOPED_TRACE(r.status);
    fake_driver driver;
    runner_->set_solver(driver.solver());
    std::atomic<int> ends{0};
    const auto connection = runner_->finished().connect([&] { ++ends; });
    main_thread_.run([&] { runner_->start_job(settings{}); }).wait();
    // Wait until the solver is entered, so that the checks below look at a running job and not at
    // one about to start.
    ASSERT_TRUE(test::eventually([&] { return driver.runs.load() == 1; }));
    EXPECT_FALSE(runner_->is_cancelled()) << "a job starts with the flag cleared";
    EXPECT_EQ(runner_->get_progress(), 0.0);
    if (r.cancel) {
      // release stays false in this row, so the cancel is what ends the solver's wait.
      runner_->cancel();
    } else {
      driver.release = true;
    }
    ASSERT_TRUE(test::eventually([&] { return finished(); }));
    EXPECT_EQ(driver.saw_cancel.load(), r.cancel);
    EXPECT_EQ(runner_->get_status_text(), r.status);
    EXPECT_EQ(ends.load(), 1);
    EXPECT_EQ(runner_->get_progress(), 0.0);
  }
}

TEST_F(calibration_job, settings_take_refinement_the_core_frame_and_the_adjuster_of_option_47) {
  slac_test_scene scene;
  scene.primitives.push_back(slac_test_scene::camera(12, "core", 1));
  scene.calibrations[12].priors_role = 2;
  runner_->set_scene_link(&scene);
  struct row {
    bool faster;
    bool core;
    std::int32_t adjuster;
  };
  for (const row& r : {row{false, false, 0}, row{true, true, 1}}) {
    SCOPED_TRACE(testing::Message() << "option 47 " << r.faster << ", core view " << r.core);
    config_singleton::set_static_menu_state(47, r.faster);
    problem base;
    // View 12 is in the scene with role 2 and counts as a core view; view 30 has no entry in the
    // scene and does not.
    base.observations[r.core ? 12 : 30][1] = seen(0.5);
    fake_driver driver;
    // Released in advance, so the solver returns as soon as it has recorded what it was given.
    driver.release = true;
    runner_->set_solver(driver.solver());
    settings given;
    given.robust = true;
    given.max_epipolar_error = 0.05;
    main_thread_.run([&] { runner_->start_calibration(given, base, -1); }).wait();
    ASSERT_TRUE(test::eventually([&] { return finished(); }));
    std::lock_guard lock(driver.mutex);
    EXPECT_EQ(driver.seen_settings.adjuster, r.adjuster);
    EXPECT_EQ(driver.seen_settings.align, !r.core) << "a core view keeps its frame";
    EXPECT_TRUE(driver.seen_settings.refine);
    EXPECT_TRUE(driver.seen_settings.refine_two_view);
    EXPECT_TRUE(driver.seen_settings.robust) << "the caller's settings stay";
    EXPECT_EQ(driver.seen_settings.max_epipolar_error, 0.05);
    // One view in both rows: view 30 of the first row does not turn up in the second row's
    // problem.
    EXPECT_EQ(driver.seen_problem.observations.size(), 1u);
    EXPECT_EQ(runner_->get_calibration().get_settings().adjuster, r.adjuster) << "the report's copy";
  }
}

// A driver that reports progress every millisecond of the job's clock.
TEST_F(calibration_job, progress_refreshes_the_report_at_most_every_100_ms) {
  // Filled on the worker and read by the test after the job has finished, so it needs no lock.
  std::vector<std::int64_t> taken_at;
  const std::int64_t start = now_.load();
  runner_->set_solver([&](multi_view_calibration& driver, const problem&, const multi_view_calibration::device_map&) {
    // A refresh still waiting would make the runner drop reports, which would shift the times
    // expected below.
    test::eventually([&] { return runner_->get_report_refresh_count() == 1; });  // the start's
    for (int ms = 1; ms <= 1000; ++ms) {
      now_ = start + ms;
      const double value = ms / 1000.0;
      driver.get_settings().progress(value);
      // A report that is taken stores its value as the progress; a dropped one leaves the older
      // value, so comparing the two tells them apart.
      if (runner_->get_progress() != value) continue;
      taken_at.push_back(ms);
      // Let the main thread take it before the next report.
      const int expected = 1 + static_cast<int>(taken_at.size());
      test::eventually([&] { return runner_->get_report_refresh_count() == expected; });
    }
  });
  main_thread_.run([&] { runner_->start_job(settings{}); }).wait();
  ASSERT_TRUE(test::eventually([&] { return finished(); }));
  // More than 100 ms must pass since the last report taken: at 100 the gap is exactly 100 and the
  // report is dropped, at 101 it is taken. The next is 101 later, at 202, and after 909 the next
  // would be 1010, past the loop's end.
  EXPECT_EQ(taken_at, (std::vector<std::int64_t>{101, 202, 303, 404, 505, 606, 707, 808, 909}));
}

TEST_F(calibration_job, a_report_while_one_waits_for_the_main_thread_is_dropped) {
  std::vector<double> stored;
  std::atomic<bool> reported{false};
  const std::int64_t start = now_.load();
  runner_->set_solver([&](multi_view_calibration& driver, const problem&, const multi_view_calibration::device_map&) {
    for (int i = 1; i <= 4; ++i) {
      // Steps of 150 ms exceed the 100 ms limit, so time is no reason to drop a report here; what
      // drops reports 2 to 4 is the refresh of the first, still waiting.
      now_ = start + 150 * i;
      driver.get_settings().progress(i / 10.0);
      stored.push_back(runner_->get_progress());
    }
    // Frees the main thread, which can then run the waiting refresh.
    reported = true;
    // The start's refresh, then the one report taken.
    test::eventually([&] { return runner_->get_report_refresh_count() == 2; });
    now_ = start + 1000;
    driver.get_settings().progress(0.9);
    stored.push_back(runner_->get_progress());
  });
  // The main thread is busy until the first reports are in.
  main_thread_.run([&] {
    // Start and wait share one main thread task, so no refresh can run there between the start and
    // the fourth report.
    runner_->start_job(settings{});
    test::eventually([&] { return reported.load(); });
  });
  ASSERT_TRUE(test::eventually([&] { return finished(); }));
  // 0.1 is taken and stays while 0.2 to 0.4 are dropped; 0.9 is taken once the refresh has run.
  EXPECT_EQ(stored, (std::vector<double>{0.1, 0.1, 0.1, 0.1, 0.9}));
}

TEST_F(calibration_job, a_second_solve_waits_for_the_first_jobs_thread) {
  fake_driver first;
  runner_->set_solver(first.solver());
  main_thread_.run([&] { runner_->start_job(settings{}); }).wait();
  ASSERT_TRUE(test::eventually([&] { return first.runs.load() == 1; }));
  fake_driver second;
  second.release = true;
  // The future is kept and not waited for at once, because this task blocks in the runner until
  // the first job is over.
  std::future<void> started = main_thread_.run([&] {
    runner_->set_solver(second.solver());
    runner_->start_job(settings{});
  });
  EXPECT_EQ(started.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout) << "the first still runs";
  first.release = true;
  ASSERT_EQ(started.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // The second start waits for the running job and does not cancel it.
  EXPECT_FALSE(first.saw_cancel.load());
  ASSERT_TRUE(test::eventually([&] { return finished(); }));
  EXPECT_EQ(second.runs.load(), 1);
}

TEST_F(calibration_job, a_runner_destroyed_on_the_main_thread_cancels_and_lets_the_job_end) {
  fake_driver driver;
  runner_->set_solver(driver.solver());
  main_thread_.run([&] { runner_->start_job(settings{}); }).wait();
  ASSERT_TRUE(test::eventually([&] { return driver.runs.load() == 1; }));
  // The driver is never released, so the job can end only through the cancel of the runner's
  // destruction. That destruction occupies the main thread, so it must not wait for a job that in
  // turn needs that thread to end.
  std::future<void> destroyed = main_thread_.run([&] { runner_.reset(); });
  ASSERT_EQ(destroyed.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "no hang at quit";
  EXPECT_TRUE(driver.saw_cancel.load());
}

// The real driver on two devices seeing twelve points exactly, twice.
TEST_F(calibration_job, the_driver_solves_the_problem_and_keeps_it_for_the_next_job) {
  // A fixed seed gives the same twelve points on each run.
  calibration_test::seeded_random random(5);
  const projection_model a = calibration_test::synthetic_projector();
  const projection_model b(1.0, 0.9, 0.0, {-0.03, 0.02}, {0.0, 0.0}, math::rotation_x(-0.1) * math::rotation_y(0.35),
                           {-0.3, 0.1, 4.5});
  problem base;
  // The new ids are 10 to 21, with the same id in both views for the same point; the shared ids
  // are what ties the two devices together.
  std::uint64_t id = 10;
  for (const math::vector<3, double>& x : calibration_test::points_seen_by(a, random, 12)) {
    const auto qa = a.project(x), qb = b.project(x);
    base.observations[1][id] = observation{qa[0], qa[1], 1e-6};
    base.observations[2][id] = observation{qb[0], qb[1], 1e-6};
    ++id;
  }
  // Every reading of the clock is 150 ms on: each report the driver makes
  // while no refresh waits copies the running driver for the report.
  runner_->set_clock([this] { return now_ += 150; });
  // The order matters: the expected point counts take the false row as the first job and the true
  // row as the second, which finds the first one's observations kept.
  for (const bool faster : {false, true}) {
    SCOPED_TRACE(faster ? "least-squares adjuster" : "L-BFGS adjuster");
    config_singleton::set_static_menu_state(47, faster);
    main_thread_.run([&] { runner_->start_calibration(settings{}, base, -1); }).wait();
    ASSERT_TRUE(test::eventually([&] { return finished(); }));
    EXPECT_EQ(runner_->get_status_text(), "Completed");
    const multi_view_calibration result = runner_->get_calibration();
    EXPECT_EQ(result.get_devices().size(), 2u);
    // The second job keeps the first one's observations under new point ids.
    const std::size_t points = faster ? 24u : 12u;
    EXPECT_EQ(result.get_points().size(), points);
    EXPECT_EQ(runner_->get_second_problem().observations.at(2).size(), points);
    EXPECT_GT(runner_->get_report_refresh_count(), 2) << "reports during the solve";
  }
}

}  // namespace
}  // namespace oxel::calibration
