#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "oxel/calibration/bundle_adjustment.h"
#include "oxel/calibration/multi_view_calibration.h"
#include "oxel/signal.h"
#include "oxel/threading/async_task.h"

namespace oxel::sg {
class scene_graph;
}

namespace oxel::oglui {
class calibration_report_widget;
}

namespace oxel::calibration {

// Runs the multi-view calibration jobs of the auto-calibration engine, one
// at a time on its worker thread, and keeps what their report shows.
// Lock order: the data mutex, then the run mutex.
class multi_view_runner {
 public:
  using job_function = std::function<void(const multi_view_calibration::settings&)>;

  multi_view_runner();
  // Sets the cancel flag first, then waits for the worker.
  ~multi_view_runner();
  multi_view_runner(const multi_view_runner&) = delete;
  multi_view_runner& operator=(const multi_view_runner&) = delete;

  void set_scene_graph(sg::scene_graph* scene);
  sg::scene_graph* get_scene_graph() const;
  void set_ground_plane_id(std::int32_t id);
  std::int32_t get_ground_plane_id() const;

  // Starts `job` on a new worker with a copy of the calibration's settings;
  // a previous worker is deleted first, which waits for its thread.
  void start_job(job_function job);
  // Called by a job at its end, from the job's thread: the end-of-job task
  // runs on the main thread while the job's thread waits for it.
  void end_job();
  // Asks the running job to stop.
  void cancel();
  bool is_cancelled() const;
  double get_progress() const;
  void set_progress(double progress);
  // "Completed" or "Cancelled" after a job, empty before the first.
  std::string get_status_text() const;
  const threading::async_task* get_worker() const { return worker_.get(); }

  // The report's viewer (multi_view_runner_report.cpp). A viewer in its own
  // "Calibration Report" window takes the window with it when replaced; the
  // previous viewer is deleted; null makes a new one. `open_window` puts the
  // viewer in a new "Calibration Report" window. Main thread.
  void set_report_widget(oglui::calibration_report_widget* viewer, bool open_window);
  // Shows the viewer and its container, opening a report window when there is no viewer.
  void show_report();
  oglui::calibration_report_widget* get_report_widget() const;
  // Forgets the viewer; deletes it when no container holds it.
  void release_report_widget();

  // Emitted at the end of every job, on the main thread.
  signal<>& finished() { return finished_; }

  // The report of the running or last job (multi_view_runner_report.cpp).
  // The names the report gives the problem's views.
  void set_view_names(std::map<std::uint64_t, std::string> names);
  // The problem as given to the calibration, and the calibration as it stands.
  void set_problem(const bundle_adjustment_problem& problem);
  void set_calibration(const multi_view_calibration& calibration);
  // Fills the viewer from a copy of the calibration as it stands: with
  // `begin` only the rows that the job will fill, otherwise the tables, the
  // findings, the 3D view and the progress. Nothing without a viewer. Main thread.
  void refresh(bool begin);

 private:
  void end_of_job_task();

  signal<> finished_;
  sg::scene_graph* scene_ = nullptr;
  std::int32_t ground_plane_id_ = -1;
  mutable std::recursive_mutex data_mutex_;
  mutable std::recursive_mutex run_mutex_;
  double progress_ = 0.0;
  std::int32_t cancel_flag_ = 1;  // 1: the last job was cancelled, or none ran
  std::unique_ptr<threading::async_task> worker_;
  bundle_adjustment_problem problem_;
  bundle_adjustment_problem second_problem_;
  multi_view_calibration calibration_;
  multi_view_calibration::device_map given_devices_;
  multi_view_calibration::device_map report_devices_;
  std::map<std::int32_t, std::int32_t> view_roles_;
  std::string status_text_;
  oglui::calibration_report_widget* viewer_ = nullptr;
  // The report.
  std::map<std::uint64_t, std::string> view_names_;
};

}  // namespace oxel::calibration
