#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/gl/vertex_layouts.h"

namespace oxel::calibration {
class calibration_3d_interface;
class multi_view_calibration_report;
struct projector_solve_outcome;
}  // namespace oxel::calibration

namespace oxel::oglui {

class contextual_menu;
class label;
class table_widget;
class view_control_widget;
struct event;

// The viewer of the multi-view calibration's report, shown in the "SLAC"
// window or in a "Calibration Report" window of its own: a table of the
// reference points, a table of the views, a 3D view of the calibrated
// devices and points, two status lines, the findings below them and a menu
// that gives the selected views a calibration role. The runner owns it and
// fills it from each job's report; whoever holds it is told when the
// toolkit deletes it with its container.
class calibration_report_widget : public widget {
 public:
  // The role entries' id, the widget's own id plus this; their string ids
  // "0" to "3" are the roles.
  static constexpr int role_menu_offset = 1;
  // A view's calibration by its id, null for what is no camera or projector.
  using calibration_lookup = std::function<calibration::calibration_3d_interface*(std::int32_t view_id)>;

  calibration_report_widget(const std::string& name, int id);
  ~calibration_report_widget() override;
  calibration_report_widget(const calibration_report_widget&) = delete;
  calibration_report_widget& operator=(const calibration_report_widget&) = delete;

  void set_deleted_callback(std::function<void()> callback) { deleted_ = std::move(callback); }

  // A job starts: every view and reference point of the report reads
  // "Analysing..." until results come; the findings and status lines are emptied.
  void begin_report(const calibration::multi_view_calibration_report& report);
  // Keeps a copy of the report and its error scale for later refills (a sort).
  void set_report(const calibration::multi_view_calibration_report& report, double scale);
  // The views' rows: colour, name, mean error, observation count, and the
  // error spread as the tooltip; "Not calibrated" or "Unused" without errors.
  void fill_reprojection_table(const calibration::multi_view_calibration_report& report, double scale);
  // The reference points' rows: colour, id, distance in cm and the views that saw it.
  void fill_reference_table(const calibration::multi_view_calibration_report& report);
  // The findings as message rows under the 3D view.
  void fill_messages(const calibration::multi_view_calibration_report& report, double scale);
  // The frustums, points and reference crosses of the 3D view; frames the
  // result once after a recentre request.
  void build_scene_content(const calibration::multi_view_calibration_report& report, double scale);
  // The outcomes of an auto-calibration run's projector solves, one row each
  // in the findings; the status lines read "Auto-Calibration" and how many
  // projectors were solved.
  void show_run_outcomes(const std::vector<calibration::projector_solve_outcome>& outcomes);
  // "42%" and the calibration's current step.
  void update_progress(double progress, const std::string& status_text);
  // The first line "Completed" or "Cancelled", the second one empty.
  void set_status_lines(const std::string& status, const std::string& message);
  // View id -> row of the views table under the current sort.
  std::map<std::uint64_t, int> get_view_rows(const calibration::multi_view_calibration_report& report) const;
  // A header click: sorts by that column and refills the views from the saved report.
  void sort_views(int column, bool ascending);
  // The boxes around the calibrated views selected in the views table.
  void build_selection_boxes();
  // The 3D view's drawing.
  void draw_scene();
  // A role entry chosen: the event's string id is the role; a local event
  // gets " <view_ids> ", the selected views' ids and "</view_ids>" appended
  // (other servers read them from it). Every listed view gets the role.
  void on_role_menu(const calibration_lookup& views, event& e);
  void request_recentre() { recentre_ = true; }

  const calibration::multi_view_calibration_report& get_report() const { return *report_; }
  double get_error_scale() const { return error_scale_; }
  int get_sort_column() const { return sort_column_; }
  bool is_sort_ascending() const { return sort_ascending_; }
  table_widget* get_views_table() const { return views_table_; }
  table_widget* get_references_table() const { return references_table_; }
  // The findings' rows.
  widget* get_side_container() const { return side_container_; }
  view_control_widget* get_viewer() const { return viewer_; }
  label* get_status_label() const { return status_label_; }
  label* get_message_label() const { return message_label_; }
  const std::shared_ptr<contextual_menu>& get_role_menu() const { return role_menu_; }
  const std::vector<gl::vertex_c4f_v3f>& get_frustum_vertices() const { return frustums_; }
  const std::vector<gl::vertex_3f>& get_point_vertices() const { return points_; }
  const std::vector<gl::vertex_c4f_v3f>& get_reference_vertices() const { return references_; }
  const std::vector<gl::vertex_c4f_v3f>& get_selection_vertices() const { return selection_boxes_; }

 private:
  void build_layout(const std::string& name);

  table_widget* views_table_ = nullptr;
  table_widget* references_table_ = nullptr;
  widget* side_container_ = nullptr;
  view_control_widget* viewer_ = nullptr;
  label* status_label_ = nullptr;
  label* message_label_ = nullptr;
  std::shared_ptr<contextual_menu> role_menu_;
  bool sort_ascending_ = true;
  std::int32_t sort_column_ = 1;
  bool recentre_ = true;
  std::unique_ptr<calibration::multi_view_calibration_report> report_;
  double error_scale_ = 1.0;
  std::vector<gl::vertex_c4f_v3f> frustums_;
  std::vector<gl::vertex_3f> points_;
  std::vector<gl::vertex_c4f_v3f> references_;
  std::vector<gl::vertex_c4f_v3f> selection_boxes_;
  std::function<void()> deleted_;
};

// A message row of the findings: an icon button (style 18 for a warning, 16
// for an error, none for kind 0) and the label with the detail as its tooltip.
// With a width, the row is no wider: its text wraps within it.
widget* make_message_row(int kind, const std::string& text, const std::string& tooltip, int width = 0);

}  // namespace oxel::oglui
