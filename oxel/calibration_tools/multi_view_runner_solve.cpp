// The multi-view calibration job: the driver on the runner's problem, on
// the runner's worker, while the report follows on the main thread.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "oxel/calibration/random_draws.h"
#include "oxel/calibration_tools/multi_view_runner.h"
#include "oxel/config_singleton.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/threading/main_thread_dispatcher.h"
#include "oxel/timing/clock.h"

namespace oxel::calibration {

namespace {

constexpr std::int32_t role_core = 2;
// "Use Faster Calibration": the least-squares adjuster instead of L-BFGS.
constexpr int faster_calibration_option = 47;
// Progress refreshes the report at most this often.
constexpr std::int64_t report_interval_ms = 100;

void log_job_seed(std::uint32_t seed) {
  singleton<log_manager>::get_instance()->add_message(
      "Multi-view calibration : its random draws come from seed " + std::to_string(seed) + ".", INFO, "SLAC");
}

}  // namespace

// What the job's progress callback keeps between two calls. `driver` is
// the job's own driver while it runs; the pending flag is guarded by the
// data mutex.
struct multi_view_runner::job_progress {
  std::int64_t last_report_ms = 0;
  bool pending = false;
  const multi_view_calibration* driver = nullptr;
};

bool multi_view_runner::has_core_views() const {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  for (const auto& [view, points] : problem_.observations)
    if (get_view_role(view) == role_core) return true;
  return false;
}

void multi_view_runner::start_job(multi_view_calibration::settings options) {
  // The roles are the scene's, read here on the main thread for the job.
  // A previous job still reading the problem ends first.
  finish_worker();
  options.align = !has_core_views();
  start_job([this](const multi_view_calibration::settings& s) { run_job(s); }, std::move(options));
}

bundle_adjustment_problem multi_view_runner::get_second_problem() const {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  return second_problem_;
}

multi_view_calibration multi_view_runner::get_calibration() const {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  return calibration_;
}

void multi_view_runner::set_solver(solver_function solver) {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  solver_ = std::move(solver);
}

void multi_view_runner::set_clock(std::function<std::int64_t()> clock) {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  clock_ = std::move(clock);
}

std::int64_t multi_view_runner::now_ms() const {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  return clock_ ? clock_() : timing::get_system_time_ms_64();
}

int multi_view_runner::get_report_refresh_count() const {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  return report_refreshes_;
}

void multi_view_runner::refresh_report(bool begin) {
  {
    const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
    ++report_refreshes_;
  }
  refresh(begin);
}

// The job's worker thread. The driver is the job's own; the runner's copy,
// which the report reads, is replaced under the data mutex.
void multi_view_runner::run_job(multi_view_calibration::settings options) {
  threading::main_thread_dispatcher& main_thread = threading::main_thread_dispatcher::get_instance();
  const std::weak_ptr<int> alive = alive_;
  options.refine = true;
  options.refine_two_view = true;
  options.adjuster = config_singleton::get_static_menu_state(faster_calibration_option) ? 1 : 0;
  auto progress = std::make_shared<job_progress>();
  progress->last_report_ms = now_ms();
  options.cancel = [this] { return is_cancelled(); };
  options.progress = [this, progress](double value) { on_job_progress(progress, value); };
  // The job's draws come from a generator of its own, seeded for it.
  random_draws draws(random_draws::default_seed);
  const run_draws run(draws);
  log_job_seed(draws.seed());
  multi_view_calibration driver(options);
  solver_function solver;
  {
    const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
    progress->driver = &driver;
    solver = solver_;
    calibration_ = driver;
    main_thread.post([this, alive] {
      if (alive.expired()) return;
      refresh_report(true);
      show_report();
    });
  }
  // problem_ and the given devices change only once this worker has ended.
  if (solver) {
    solver(driver, problem_, given_devices_);
  } else {
    driver.run(problem_, given_devices_);
  }
  {
    const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
    progress->driver = nullptr;
    calibration_ = driver;
    second_problem_ = driver.get_problem();
  }
  end_job();
}

void multi_view_runner::on_job_progress(const std::shared_ptr<job_progress>& state, double value) {
  const std::int64_t now = now_ms();
  if (now - state->last_report_ms <= report_interval_ms) return;
  {
    const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
    // One refresh waits on the main thread at most; this report is dropped.
    if (state->pending) return;
    state->pending = true;
    if (state->driver != nullptr) calibration_ = *state->driver;
    const std::lock_guard<std::recursive_mutex> run_lock(run_mutex_);
    progress_ = value;
  }
  state->last_report_ms = now;
  const std::weak_ptr<int> alive = alive_;
  threading::main_thread_dispatcher::get_instance().post([this, alive, state] {
    if (alive.expired()) return;
    // Taken off the queue, no refresh waits any more: a report made while
    // this one draws is taken, and one seen counted is never left waiting.
    {
      const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
      state->pending = false;
    }
    refresh_report(false);
  });
}

}  // namespace oxel::calibration
