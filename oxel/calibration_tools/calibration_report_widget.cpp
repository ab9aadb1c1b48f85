// The report viewer's layout, its tables and findings, and the role menu.
#include "oxel/calibration_tools/calibration_report_widget.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "oxel/calibration/multi_view_calibration_report.h"
#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/calibration_tools/calibration_report_content.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/gl/ui/oglui/view_control_widget.h"
#include "oxel/string_utils.h"

namespace oxel::oglui {

namespace {

using calibration::report_column::count;
using calibration::report_column::error;
using calibration::report_column::name;
using calibration::report_column::swatch;

// Used for widgets that need no id of their own. The views table takes the report widget's id
// instead, and the role menu entries an id offset from it.
constexpr int anonymous = invalid_id;
const char* const analysing = "Analysing...";

// A plain container with the given layout, returned by raw pointer for the code below to fill and
// hand to a parent's add_item.
widget* box(const std::string& name, int mode) {
  auto* w = new widget(name, anonymous, true, false, true);
  w->set_layout_mode(mode);
  return w;
}

// Both tables go through here so that their columns match the report_column constants used to fill
// them. Column 0 gets a width but no header, since it holds only the colour swatch.
void set_columns(table_widget& table, const char* first, const char* second, const char* third) {
  table.set_column_count(4);
  table.set_column_header(1, first);
  table.set_column_header(2, second);
  table.set_column_header(3, third);
  table.set_column_width(0, 24);
  table.set_column_width(3, 50);
  table.set_columns_resizable(true);
  table.set_mode(2);
}

// Gives report_ something to point at from construction on, so sort_views can dereference it
// before any run has delivered a report.
calibration::multi_view_calibration_report empty_report() {
  return calibration::multi_view_calibration_report(
      calibration::bundle_adjustment_problem{},
      calibration::multi_view_calibration(calibration::multi_view_calibration::settings{}), {});
}

gl::texture_rectangle make_color_swatch(const calibration::report_color& color) {
  const auto pixels = calibration::swatch_pixels(color);
  gl::texture_rectangle swatch;
  swatch.create(calibration::swatch_size, calibration::swatch_size, pixels.data(), GL_RGBA, GL_RGBA,
                GL_UNSIGNED_BYTE, false);
  return swatch;
}

}  // namespace

// The kind is a finding's severity: 0 has no icon, 1 uses style 18 and any other value style 16. A
// width of 0 or less means no wrapping, and the computed room is then ignored. With a width of
// 400, a margin of 4, a spacing of 4 and an icon 24 wide, the text gets 400 - 8 - 28 = 364.
widget* make_message_row(int kind, const std::string& text, const std::string& tooltip, int width) {
  auto* row = box("", layout_mode::row);
  int room = width - 2 * row->get_margin();
  if (kind != 0) {
    auto* icon = new button("default button", anonymous);
    icon->set_style(kind == 1 ? 18 : 16);
    row->add_item(icon);
    room -= icon->get_width() + row->get_spacing();
  }
  auto* l = new label(text, anonymous);
  // A reason with its advice below it keeps its lines; in a width, each
  // wraps within it.
  if (width > 0) {
    l->set_alignment(1, 0);
    // The lower limit of 1 covers a width smaller than the margins and icon together, where room
    // would be zero or negative.
    l->wrap_within(std::max(room, 1), l->get_height());
  } else if (text.find('\n') != std::string::npos) {
    l->set_text_mode(label::multi_line);
  }
  l->set_tooltip(tooltip);
  row->add_item(l);
  return row;
}

calibration_report_widget::calibration_report_widget(const std::string& name, int id)
    : widget(name, id, true, false, true), report_(std::make_unique<calibration::multi_view_calibration_report>(empty_report())) {
  build_layout(name);
}

// The callback is optional, hence the test. It runs in the destructor's body, while the members
// still exist.
calibration_report_widget::~calibration_report_widget() {
  if (deleted_) deleted_();
}

// Called once, from the constructor. It creates the items that later methods fill through member
// pointers, then nests them: reference table over views table on the left; 3D view, status labels,
// separator and message rows on the right.
void calibration_report_widget::build_layout(const std::string& name) {
  // Carries the report widget's own id, unlike the references table, which is anonymous.
  views_table_ = new table_widget("", get_id());
  references_table_ = new table_widget("", anonymous);
  side_container_ = box("", layout_mode::stacked);
  viewer_ = new view_control_widget("Viewer 3D", anonymous);
  status_label_ = new label("", anonymous);
  message_label_ = new label("", anonymous);
  set_layout_mode(layout_mode::row);

  widget* left = box(name, layout_mode::stacked);
  widget* references = box("", layout_mode::stacked);
  references->add_item(new label("Reference", anonymous));
  set_columns(*references_table_, "Tracker ID", "Reference error", "#Views");
  references_table_->set_size(400, 150);
  references->add_item(references_table_);
  widget* views = box("", layout_mode::stacked);
  views->add_item(new label("Reprojection", anonymous));
  set_columns(*views_table_, "View name", "Reprojection error", "#ID");
  views_table_->set_max_size(1024, 600);
  views_table_->set_size(400, 300);
  views_table_->set_header_buttons_on_hover(true);
  views->add_item(views_table_);
  left->add_item(references);
  left->add_item(views);
  add_item(left);

  viewer_->set_background_color(color4(0.25, 0.25, 0.25, 1.0));
  viewer_->set_far_plane(1000.0f);
  viewer_->set_draw_grid(true);
  viewer_->set_draw_axes(true);
  viewer_->set_draw_border(true);
  // Has to precede the labels' grid below, which reads this width for its own limit.
  viewer_->set_size(400, 300);
  // The lambda holds a plain this, so the viewer may call it only while this widget is alive.
  viewer_->set_draw_callback([this](int, int, float) { draw_scene(); });

  // Side by side where both fit in the 3D view's width, else one below the
  // other: the column stays as wide as the view.
  widget* labels = box("", layout_mode::grid);
  labels->set_max_size(viewer_->get_width(), labels->get_max_size().y());
  for (label* l : {status_label_, message_label_}) {
    l->set_font(font_settings{"arial", 36, color4(1.0, 1.0, 1.0, 1.0)});
    labels->add_item(l);
  }
  widget* right = box("", layout_mode::stacked);
  right->add_item(viewer_);
  right->add_item(labels);
  right->add_item(new line("", anonymous));
  right->add_item(side_container_);
  add_item(right);

  // One menu serves every view row; the cells are handed the same shared pointer each time the
  // table is filled.
  role_menu_ = std::make_shared<contextual_menu>("", anonymous, nullptr);
  const char* const roles[] = {"Set Role to Calibrate", "Set Role to Refine", "Set Role to Core",
                               "Set Role to Unused"};
  for (int role = 0; role < 4; ++role) {
    // All four entries share one id, and the string id tells them apart: it holds the role number,
    // which on_role_menu reads back as the first word. The order of the texts therefore defines
    // the role values 0 to 3.
    menu_button entry(roles[role], get_id() + role_menu_offset);
    entry.set_string_id(std::to_string(role));
    role_menu_->add_button(entry);
  }
}

// Clears what the previous run left, then lists the views and reference points with a placeholder
// where their errors will go. The fill methods later size the tables again and overwrite these
// cells.
void calibration_report_widget::begin_report(const calibration::multi_view_calibration_report& report) {
  // Done while the selected rows still exist. on_role_menu looks up cells by selected row, so a
  // selection kept from the previous run could point at other views.
  views_table_->clear_selection();
  views_table_->set_row_count(0);
  references_table_->set_row_count(0);
  side_container_->delete_all_items(false);
  status_label_->apply_text("");
  message_label_->apply_text("");
  frustums_.clear();
  points_.clear();
  references_.clear();
  selection_boxes_.clear();
  *report_ = report;

  // Uses the same ordering as the final table. Without statistics every view has the same error
  // key, so an ascending sort by error lists them by id.
  const std::map<std::uint64_t, int> rows = get_view_rows(report);
  views_table_->set_row_count(static_cast<int>(rows.size()));
  for (const auto& [view, row] : rows) {
    views_table_->set_cell_text(name, row, calibration::get_view_label(report.get_device_names(), view));
    // The id text identifies the view whatever its label or row. on_role_menu relies on it, so it
    // must be written wherever the name cell is.
    views_table_->set_cell_id_text(name, row, std::to_string(view));
    views_table_->set_cell_text(error, row, analysing);
    views_table_->set_cell_contextual_menu(name, row, role_menu_);
    views_table_->set_cell_contextual_menu(error, row, role_menu_);
  }
  // Before the solve the rows come from the point priors. fill_reference_table later counts them
  // anew from the reconstructed and unused points.
  const auto& references = report.get_problem().point_priors;
  references_table_->set_row_count(static_cast<int>(references.size()));
  int row = 0;
  for (const auto& [point, prior] : references) {
    references_table_->set_cell_text(name, row, std::to_string(point));
    references_table_->set_cell_text(error, row, analysing);
    ++row;
  }
}

// Stores the report and its scale for later sorting but redraws nothing; the tables change only
// when a fill method is called.
void calibration_report_widget::set_report(const calibration::multi_view_calibration_report& report, double scale) {
  *report_ = report;
  // The stored errors are unscaled, so sort_views needs this factor to show the same figures
  // again.
  error_scale_ = scale;
}

// The views come from the report passed in, but the column and direction come from the last
// sort_views call, so the user's chosen order survives a new report.
std::map<std::uint64_t, int> calibration_report_widget::get_view_rows(
    const calibration::multi_view_calibration_report& report) const {
  return calibration::order_view_rows(report.get_device_names(), report.get_reprojection_statistics(),
                                      report.get_uncalibrated_devices(), sort_column_, sort_ascending_);
}

// Rewrites every row from the report instead of moving cells, which is what lets sort_views reuse
// it for a new order.
void calibration_report_widget::fill_reprojection_table(const calibration::multi_view_calibration_report& report,
                                                        double scale) {
  const std::map<std::uint64_t, calibration::error_statistics> statistics = report.get_reprojection_statistics();
  const std::map<std::uint64_t, int> rows = get_view_rows(report);
  views_table_->set_row_count(static_cast<int>(rows.size()));
  for (const auto& [view, row] : rows) {
    views_table_->set_cell_text(name, row, calibration::get_view_label(report.get_device_names(), view));
    views_table_->set_cell_id_text(name, row, std::to_string(view));
    views_table_->set_cell_contextual_menu(name, row, role_menu_);
    views_table_->set_cell_contextual_menu(error, row, role_menu_);
    const auto s = statistics.find(view);
    // Each cell is blanked explicitly because a new sort can put this view on a row that showed a
    // calibrated one, whose swatch, count and tooltips would otherwise remain.
    if (s == statistics.end()) {
      views_table_->set_cell_texture(swatch, row, gl::texture_rectangle());
      views_table_->set_cell_text(error, row,
                                  report.get_uncalibrated_devices().count(view) != 0 ? "Not calibrated" : "Unused");
      views_table_->set_cell_text(count, row, "");
      views_table_->set_cell_tooltip(name, row, "");
      views_table_->set_cell_tooltip(error, row, "");
      continue;
    }
    // Scaled once so that colour and text agree. A mean of 0.001 at a scale of 1024 gives 1.024,
    // shown as "1.02400" in a yellow just turning to red.
    const double mean = scale * s->second.mean;
    views_table_->set_cell_texture(swatch, row, make_color_swatch(calibration::view_error_color(mean)));
    views_table_->set_cell_text(error, row, string_utils::to_fixed_string(mean, 5));
    views_table_->set_cell_text(count, row, std::to_string(s->second.count));
    const std::string tooltip = calibration::error_tooltip(s->second, scale);
    views_table_->set_cell_tooltip(name, row, tooltip);
    views_table_->set_cell_tooltip(error, row, tooltip);
  }
}

// Reconstructed points come first and unused ones after them, with one row counter running through
// both loops; the row count set here must stay the sum of the two.
void calibration_report_widget::fill_reference_table(const calibration::multi_view_calibration_report& report) {
  const auto& errors = report.get_reference_point_errors();
  const auto& unused = report.get_unreconstructed_reference_points();
  const auto& seen_by = report.get_ray_distances();
  references_table_->set_row_count(static_cast<int>(errors.size() + unused.size()));
  int row = 0;
  for (const auto& [point, distance] : errors) {
    // The colour limits and the text are both in centimetres. A distance of 0.03 shows as "3.00000
    // cm" with the colour (0.6, 1, 0).
    const double centimetres = 100.0 * distance;
    const auto views = seen_by.find(point);
    references_table_->set_cell_texture(swatch, row,
                                        make_color_swatch(calibration::reference_error_color(centimetres)));
    references_table_->set_cell_text(name, row, std::to_string(point));
    references_table_->set_cell_text(error, row, string_utils::to_fixed_string(centimetres, 5) + " cm");
    // The number of ray distances stored for the point, or 0 when it has no entry.
    references_table_->set_cell_text(count, row, std::to_string(views != seen_by.end() ? views->second.size() : 0));
    ++row;
  }
  for (std::uint64_t point : unused) {
    references_table_->set_cell_texture(swatch, row, gl::texture_rectangle());
    references_table_->set_cell_text(name, row, std::to_string(point));
    references_table_->set_cell_text(error, row, "Unused");
    references_table_->set_cell_text(count, row, "");
    ++row;
  }
}

// Replaces whatever the message column holds, including rows from show_run_outcomes. At least one
// row results, since a report without problems still yields its good verdict. Rows take the 3D
// view's width so that long texts wrap within the column.
void calibration_report_widget::fill_messages(const calibration::multi_view_calibration_report& report,
                                              double scale) {
  side_container_->delete_all_items(false);
  for (const calibration::report_finding& f :
       calibration::find_report_findings(report.get_uncalibrated_devices(), report.get_reprojection_statistics(),
                                         report.get_reference_point_errors(), scale))
    side_container_->add_item(make_message_row(f.severity, f.title, f.detail, viewer_->get_width()));
}

// Shares the message column with fill_messages, so whichever is called last is what the user sees.
void calibration_report_widget::show_run_outcomes(const std::vector<calibration::projector_solve_outcome>& outcomes) {
  side_container_->delete_all_items(false);
  int solved = 0;
  int projectors = 0;
  for (const calibration::projector_solve_outcome& outcome : outcomes) {
    const calibration::report_finding f = calibration::describe_projector_solve(outcome);
    side_container_->add_item(make_message_row(f.severity, f.title, f.detail, viewer_->get_width()));
    if (outcome.solved) ++solved;
    // A camera outcome gets a message row but does not count as a projector. One refused camera,
    // one solved projector and one failed projector read "1 of 2 projectors solved".
    if (!outcome.camera) ++projectors;
  }
  set_status_lines("Auto-Calibration",
                   std::to_string(solved) + " of " + std::to_string(projectors) + " projectors solved");
}

void calibration_report_widget::update_progress(double progress, const std::string& status_text) {
  // Takes progress as a fraction and cuts the percentage instead of rounding it: 0.429 shows 42%,
  // and 0.999 shows 99%.
  status_label_->apply_text(std::to_string(static_cast<int>(100.0 * progress)) + "%");
  message_label_->apply_text(status_text + " - ");
}

void calibration_report_widget::set_status_lines(const std::string& status, const std::string& message) {
  status_label_->apply_text(status);
  message_label_->apply_text(message);
}

// Works on the stored report, so set_report must have supplied the current report and scale first.
// The column and direction are saved before the refill because get_view_rows reads them from
// there.
void calibration_report_widget::sort_views(int column, bool ascending) {
  sort_column_ = column;
  sort_ascending_ = ascending;
  fill_reprojection_table(*report_, error_scale_);
}

// The event's text starts with the role number. A local event gets the selected views appended, so
// role 2 for views 4 and 7 becomes "2 <view_ids> 4 7 </view_ids>". A network event must already
// carry that list, and the selection in this window is then ignored.
void calibration_report_widget::on_role_menu(const calibration_lookup& views, event& e) {
  if (!e.network_event) {
    std::string ids = " <view_ids> ";
    for (int row : views_table_->get_selection().get_selected_rows())
      ids += views_table_->get_cell(name, row).id_text + " ";
    // Written into the event itself rather than a copy, so the list stays with it after this
    // method returns.
    e.string_id += ids + "</view_ids>";
  }
  std::istringstream in(e.string_id);
  int role = 0;
  std::string tag;
  // Text without a leading number and the opening tag changes nothing. An empty selection passes
  // this test but leaves no ids to loop over.
  if (!(in >> role >> tag) || tag != "<view_ids>") return;
  std::string token;
  while (in >> token && token != "</view_ids>") {
    std::size_t used = 0;
    long long id = 0;
    try {
      // stoll throws when there is no number or it is out of range, and it stops quietly at
      // trailing characters: "12a" gives 12 with used at 2, which the length check below rejects.
      // Either case ends the method, while ids read before it have already received the role.
      id = std::stoll(token, &used);
    } catch (const std::exception&) {
      return;
    }
    if (used != token.size()) return;
    // An empty lookup function or a view it does not find is skipped, and the loop goes on with
    // the next id.
    if (calibration::calibration_3d_interface* c = views ? views(static_cast<std::int32_t>(id)) : nullptr)
      c->priors_role = role;
  }
}

}  // namespace oxel::oglui
