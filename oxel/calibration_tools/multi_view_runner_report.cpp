// Where the report's viewer shows: embedded in the "SLAC" window, or in a
// "Calibration Report" window of its own when no such window was built.
#include <algorithm>
#include <mutex>

#include "oxel/calibration/multi_view_calibration_report.h"
#include "oxel/calibration_tools/calibration_report_widget.h"
#include "oxel/calibration_tools/multi_view_runner.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/singleton.h"

namespace oxel::calibration {

namespace {

oglui::oglui_interface* toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

bool is_top_level(const oglui::container* c) {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || c == nullptr) return false;
  const std::vector<oglui::container*>& tops = ui->get_top_containers();
  return std::find(tops.begin(), tops.end(), c) != tops.end();
}

}  // namespace

void multi_view_runner::set_report_widget(oglui::calibration_report_widget* viewer, bool open_window) {
  if (viewer_ != nullptr && is_top_level(viewer_->get_parent())) {
    // The window goes with the old viewer, which then tells us.
    toolkit()->remove_container(viewer_->get_parent(), true);
  }
  if (viewer == nullptr) viewer = new oglui::calibration_report_widget("", oglui::invalid_id);
  oglui::calibration_report_widget* previous = viewer_;
  if (previous != nullptr && previous != viewer) {
    previous->set_deleted_callback(nullptr);
    delete previous;
  }
  viewer_ = viewer;
  viewer_->set_deleted_callback([this, viewer] {
    if (viewer_ == viewer) viewer_ = nullptr;
  });
  // Without a toolkit nothing would hold the window: the viewer stays loose.
  if (open_window && toolkit() != nullptr) {
    auto* window = new oglui::widget("Calibration Report", oglui::invalid_id, true, true, false);
    viewer_->set_bar_visible(true);
    window->add_item(viewer_);
    toolkit()->add_container(window);
  }
}

void multi_view_runner::show_report() {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  // No toolkit, no window to show it in (a server without interface).
  if (toolkit() == nullptr) return;
  if (viewer_ == nullptr) set_report_widget(nullptr, true);
  if (oglui::container* parent = viewer_->get_parent()) parent->set_visible(true);
  viewer_->set_visible(true);
}

oglui::calibration_report_widget* multi_view_runner::get_report_widget() const {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  return viewer_;
}

void multi_view_runner::release_report_widget() {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  if (viewer_ == nullptr) return;
  viewer_->set_deleted_callback(nullptr);
  // A viewer in a container goes with it; a loose one is ours to delete.
  if (viewer_->get_parent() == nullptr) delete viewer_;
  viewer_ = nullptr;
}

void multi_view_runner::set_view_names(std::map<std::uint64_t, std::string> names) {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  device_labels_ = std::move(names);
}

void multi_view_runner::set_problem(const bundle_adjustment_problem& problem) {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  problem_ = problem;
}

void multi_view_runner::set_calibration(const multi_view_calibration& calibration) {
  const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
  calibration_ = calibration;
}

void multi_view_runner::refresh(bool begin) {
  // The job's thread writes the calibration under the data mutex: the report
  // is built from a copy, without the lock.
  multi_view_calibration current(multi_view_calibration::settings{});
  bundle_adjustment_problem problem;
  std::map<std::uint64_t, std::string> names;
  oglui::calibration_report_widget* viewer = nullptr;
  {
    const std::lock_guard<std::recursive_mutex> lock(data_mutex_);
    if (viewer_ == nullptr) return;
    viewer = viewer_;
    current = calibration_;
    problem = problem_;
    names = device_labels_;
  }
  // A pass still running holds its newest solution in its adjuster.
  current.update_from_adjuster();
  const multi_view_calibration_report report(problem, current, names);
  if (begin) {
    viewer->begin_report(report);
    return;
  }
  constexpr double scale = 1024.0;
  viewer->set_report(report, scale);
  viewer->fill_reprojection_table(report, scale);
  viewer->fill_reference_table(report);
  viewer->fill_messages(report, scale);
  viewer->build_scene_content(report, scale);
  viewer->update_progress(get_progress(), current.get_status());
}

}  // namespace oxel::calibration
