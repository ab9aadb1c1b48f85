#include "oxel/calibration_tools/multi_view_runner.h"

#include <chrono>
#include <thread>
#include <utility>

#include "oxel/calibration_tools/calibration_report_widget.h"
#include "oxel/threading/main_thread_dispatcher.h"
#include "oxel/threading/thread_id.h"

namespace oxel::calibration {

multi_view_runner::multi_view_runner() : calibration_(multi_view_calibration::settings{}) {}

multi_view_runner::~multi_view_runner() {
  {
    const std::lock_guard<std::recursive_mutex> lock(run_mutex_);
    cancel_flag_ = 1;
  }
  finish_worker();
  alive_.reset();
  release_report_widget();
}

void multi_view_runner::finish_worker() {
  if (worker_ == nullptr) return;
  // A job ends with a task the main thread runs while the job waits: on the
  // main thread, keep running the queued tasks until the job's thread is
  // done, or the two would wait for each other.
  threading::main_thread_dispatcher& dispatcher = threading::main_thread_dispatcher::get_instance();
  if (dispatcher.get_owner() == threading::get_current_thread_id()) {
    while (!worker_->is_finished()) {
      dispatcher.execute();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  worker_.reset();
}

void multi_view_runner::set_scene_graph(sg::scene_graph* scene) {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  scene_ = scene;
}

sg::scene_graph* multi_view_runner::get_scene_graph() const {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  return scene_;
}

void multi_view_runner::set_ground_plane_id(std::int32_t id) {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  ground_plane_id_ = id;
}

std::int32_t multi_view_runner::get_ground_plane_id() const {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  return ground_plane_id_;
}

void multi_view_runner::start_job(job_function job, multi_view_calibration::settings options) {
  finish_worker();
  {
    const std::lock_guard<std::recursive_mutex> lock(run_mutex_);
    progress_ = 0.0;
    cancel_flag_ = 0;
  }
  auto next = std::make_unique<threading::async_task>(
      [job = std::move(job), options = std::move(options)] { job(options); });
  // The previous worker's destructor waits for its thread, without the run
  // mutex held: that job's end runs on the main thread and takes it.
  worker_ = std::move(next);
  worker_->start_task();
}

void multi_view_runner::end_job() {
  threading::main_thread_dispatcher::get_instance().invoke_and_wait([this] { end_of_job_task(); });
}

void multi_view_runner::end_of_job_task() {
  bool cancelled = false;
  {
    const std::lock_guard<std::recursive_mutex> lock(run_mutex_);
    cancelled = cancel_flag_ == 1;
  }
  {
    const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
    status_text_ = cancelled ? "Cancelled" : "Completed";
  }
  refresh_report(false);
  if (oglui::calibration_report_widget* viewer = get_report_widget()) viewer->set_status_lines(get_status_text(), "");
  // What follows a completed job; a cancelled one leaves the scene as it was.
  if (!cancelled) {
    run_scanless_calibration();
    show_report();
  }
  finished_.emit();
  const std::lock_guard<std::recursive_mutex> lock(run_mutex_);
  progress_ = 0.0;
}

void multi_view_runner::cancel() {
  const std::lock_guard<std::recursive_mutex> lock(run_mutex_);
  cancel_flag_ = 1;
}

bool multi_view_runner::is_cancelled() const {
  const std::lock_guard<std::recursive_mutex> lock(run_mutex_);
  return cancel_flag_ == 1;
}

double multi_view_runner::get_progress() const {
  const std::lock_guard<std::recursive_mutex> lock(run_mutex_);
  return progress_;
}

void multi_view_runner::set_progress(double progress) {
  const std::lock_guard<std::recursive_mutex> lock(run_mutex_);
  progress_ = progress;
}

std::string multi_view_runner::get_status_text() const {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  return status_text_;
}

}  // namespace oxel::calibration
