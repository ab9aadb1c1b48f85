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

class calibration_3d_interface;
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

  // Starts `job` on a new worker with `options`, progress 0 and the cancel
  // flag clear; a previous worker is deleted first, which waits for its thread.
  void start_job(job_function job, multi_view_calibration::settings options);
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

  // ---- The solved devices into the scene (multi_view_scanless.cpp) ----
  // Every camera and projector the last job solved takes the solved
  // projection, its lens and the correspondences of its reconstructed
  // points; its view and pose follow, and a tracking camera gets back the
  // infrared power the build switched off. Main thread, at the end of a job
  // that was not cancelled.
  void run_scanless_calibration();
  // The same from a solution given as the driver's maps (device id ->
  // model, point id -> position, device id -> point id -> observation).
  void apply_solved_devices(const multi_view_calibration::device_map& devices,
                            const multi_view_calibration::point_map& points,
                            std::map<std::uint64_t, std::map<std::uint64_t, observation>> observations);

  // Emitted at the end of every job, on the main thread.
  signal<>& finished() { return finished_; }

  // The report of the running or last job (multi_view_runner_report.cpp).
  // The names the report gives the problem's views (the labels the problem
  // build takes from the scene).
  void set_view_names(std::map<std::uint64_t, std::string> names);
  // The problem as given to the calibration, and the calibration as it stands.
  void set_problem(const bundle_adjustment_problem& problem);
  void set_calibration(const multi_view_calibration& calibration);
  // Fills the viewer from a copy of the calibration as it stands: with
  // `begin` only the rows that the job will fill, otherwise the tables, the
  // findings, the 3D view and the progress. Nothing without a viewer. Main thread.
  void refresh(bool begin);

  // ---- The problem of a job: the scene's devices, beacons and roles (multi_view_problem.cpp) ----
  // What the problem build reads of the scene (the engine hands its link on).
  void set_scene_link(slac_scene_link* link);
  // The wait between switching the tracking cameras' infrared off and reading
  // their beacons; tests pass one that returns at once. Empty: the real one.
  void set_sleep(std::function<void(std::int32_t)> sleep);
  static constexpr std::int32_t infrared_settle_ms = 800;
  // Builds the problem from the base problem (read, not changed), the
  // observations carried over from the last job, the beacons the scene
  // state's cameras see now (-1: the current scene state), the ground
  // plane's points and the views' priors and roles, then starts the job on a
  // copy of the settings. Main thread.
  void start_calibration(const multi_view_calibration::settings& settings, const bundle_adjustment_problem& base,
                         std::int32_t scene_state_id);
  // The steps of start_calibration before the job, in their order.
  void build_problem(const bundle_adjustment_problem& base, std::int32_t scene_state_id);
  void reset_problem(const bundle_adjustment_problem& base);
  void collect_observations(std::int32_t scene_state_id);
  void collect_point_priors();
  void add_default_intrinsic_priors();
  void apply_view_priors();
  void apply_roles();
  void remove_excluded_devices();
  void update_device_labels();
  // The role of a device's current view (0 calibrate, 1 refine, 2 core,
  // 3 unused); -1 when it is no camera or projector with a current view.
  std::int32_t get_view_role(std::uint64_t device) const;
  bundle_adjustment_problem get_problem() const;
  // The last job's pruned problem, whose observations the next build carries over.
  void set_second_problem(const bundle_adjustment_problem& problem);
  multi_view_calibration::device_map get_given_devices() const;
  std::map<std::uint64_t, std::string> get_device_labels() const;
  // A tracking camera's infrared power before the build switched it off, by camera id.
  std::map<std::uint64_t, std::int32_t> get_saved_ir_powers() const;

  // ---- The calibration job (multi_view_runner_solve.cpp) ----
  // A view of the problem is in role 2: the solve keeps that view's frame.
  bool has_core_views() const;
  // Starts the calibration job on the problem with a copy of those settings
  // (refined, aligned unless a core view holds the frame, two-view models
  // refined, the adjuster of option 47); a previous worker ends first. Main
  // thread.
  void start_job(multi_view_calibration::settings options);
  bundle_adjustment_problem get_second_problem() const;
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
  void run_job(multi_view_calibration::settings options);
  void on_job_progress(const std::shared_ptr<job_progress>& state, double value);
  // refresh, counted (main thread).
  void refresh_report(bool begin);
  std::int64_t now_ms() const;
  void end_of_job_task();
  calibration_3d_interface* view_calibration_of(std::uint64_t device) const;
  slac_scene_link* link_ = nullptr;
  std::function<void(std::int32_t)> sleep_;
  std::map<std::uint64_t, std::string> device_labels_;
  std::map<std::uint64_t, std::int32_t> saved_ir_powers_;
  // The last job's observations that the build carries over, until their ids are shifted in.
  std::map<std::uint64_t, std::map<std::uint64_t, observation>> carried_observations_;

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
  solver_function solver_;
  std::function<std::int64_t()> clock_;
  int report_refreshes_ = 0;
  // Work posted to the main thread holds this weakly: once the runner is
  // gone, a queued refresh does nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace oxel::calibration
