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

class slac_scene_link;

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
  // Shows the viewer and its container, opening a report window when there
  // is no viewer; nothing without a toolkit.
  void show_report();
  oglui::calibration_report_widget* get_report_widget() const;
  // Forgets the viewer; deletes it when no container holds it.
  void release_report_widget();

  // Emitted at the end of every job, on the main thread.
  signal<>& finished() { return finished_; }

  // ---- Solve launch and the calibration job (multi_view_runner_solve.cpp) ----
  // Where the views' roles and names are read; the engine installs its scene's.
  void set_scene_link(slac_scene_link* link);
  // The role of a view's calibration (0 calibrate, 1 refine, 2 core, 3
  // unused); -1 when the id is no longer a camera or projector with a view.
  std::int32_t get_view_role(std::uint64_t id) const;
  // The problem becomes `problem` plus the kept problem's observations of
  // every view not in role 0, their point ids moved above the largest of
  // `problem`, so that none meets a new point.
  void merge_kept_observations(const bundle_adjustment_problem& problem);
  // Views in role 3 leave the problem: observations and priors.
  void remove_unused_views();
  // The names of the problem's views that still exist.
  void update_view_names();
  std::map<std::uint64_t, std::string> get_view_names() const;
  // A view of the problem is in role 2: the solve keeps that view's frame.
  bool has_core_views() const;
  // Runs the calibration job on the problem with those settings (refined,
  // aligned unless a core view holds the frame, two-view models refined,
  // the adjuster of option 47) on a new worker; a previous worker is deleted
  // first, which waits for its thread. Main thread.
  void start_solve(multi_view_calibration::settings options);
  // The launch of a calibration: the base problem with the kept
  // observations, unused views removed, the names, then the job.
  void start_calibration(const multi_view_calibration::settings& options, const bundle_adjustment_problem& base,
                         std::int32_t scene_state_id);
  bundle_adjustment_problem get_problem() const;
  // The problem the last job ended with, from which the next one keeps observations.
  bundle_adjustment_problem get_kept_problem() const;
  void set_kept_problem(const bundle_adjustment_problem& problem);
  // A copy of the calibration as the report last took it.
  multi_view_calibration get_calibration() const;
  // The job's run of the driver; tests give their own.
  using solver_function =
      std::function<void(multi_view_calibration&, const bundle_adjustment_problem&, const multi_view_calibration::device_map&)>;
  void set_solver(solver_function solver);
  // The job's millisecond clock (the system's by default).
  void set_clock(std::function<std::int64_t()> clock);
  // Report refreshes run on the main thread (progress and job ends).
  int get_report_refresh_count() const;

 private:
  struct job_progress;
  // Waits for the worker's thread and deletes it.
  void finish_worker();
  void launch(std::function<void(const multi_view_calibration::settings&)> job,
              multi_view_calibration::settings options);
  void run_job(multi_view_calibration::settings options);
  void on_job_progress(const std::shared_ptr<job_progress>& state, double value);
  // Copies the calibration into the report widget (main thread).
  void refresh_report();
  std::int64_t now_ms() const;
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
  slac_scene_link* scene_link_ = nullptr;
  std::map<std::uint64_t, std::string> view_names_;
  solver_function solver_;
  std::function<std::int64_t()> clock_;
  int report_refreshes_ = 0;
  // Work posted to the main thread holds this weakly: once the runner is
  // gone, a queued refresh does nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace oxel::calibration
