#include "oxel/calibration_tools/multi_view_runner.h"

#include <utility>

#include "oxel/threading/main_thread_dispatcher.h"

namespace oxel::calibration {

multi_view_runner::multi_view_runner() : calibration_(multi_view_calibration::settings{}) {}

multi_view_runner::~multi_view_runner() {
  {
    const std::lock_guard<std::recursive_mutex> lock(run_mutex_);
    cancel_flag_ = 1;
  }
  worker_.reset();
  release_report_widget();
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

void multi_view_runner::start_job(job_function job) {
  {
    const std::lock_guard<std::recursive_mutex> lock(run_mutex_);
    progress_ = 0.0;
    cancel_flag_ = 0;
  }
  multi_view_calibration::settings options;
  {
    const std::lock_guard<std::recursive_mutex> data_lock(data_mutex_);
    options = calibration_.get_settings();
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
  if (!cancelled) run_scanless_calibration();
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
