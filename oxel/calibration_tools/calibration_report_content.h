#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "oxel/calibration/index_sets.h"
#include "oxel/calibration/multi_view_calibration_report.h"
#include "oxel/calibration/projection_model.h"
#include "oxel/gl/vertex_layouts.h"

// What the report of a multi-view calibration shows, apart from the widgets
// that show it: colours, labels, the verdict, the order of the view rows and
// the 3D lines of the devices and reference points. Reprojection errors come
// in normalised image units and are shown times the report's scale (pixels
// of a 1024-pixel image); reference distances in metres, shown in centimetres.
namespace oxel::calibration {

using report_color = std::array<double, 4>;

// Green up to `low`, green to yellow up to `middle`, yellow to red up to
// `high`, red above; a value below `low` or not a number is green.
report_color error_color(double value, double low, double middle, double high);
// A scaled mean reprojection error: green at 0, yellow at 1, red from 2.
inline report_color view_error_color(double scaled_error) { return error_color(scaled_error, 0.0, 1.0, 2.0); }
// A reference distance in centimetres: green at 0, yellow at 5, red from 10.
inline report_color reference_error_color(double centimetres) { return error_color(centimetres, 0.0, 5.0, 10.0); }

// The 8 x 8 RGBA pixels of a colour swatch, each channel int(c * 255).
inline constexpr int swatch_size = 8;
std::array<std::uint8_t, swatch_size * swatch_size * 4> swatch_pixels(const report_color& color);

// The name the report gives a view, or "View #" and its id.
std::string get_view_label(const std::map<std::uint64_t, std::string>& names, std::uint64_t id);

// The sample standard deviation of the errors; 0 for fewer than two.
double standard_deviation(const error_statistics& statistics);
// "Min: ", "Max: " and "Std deviation: " lines of the scaled errors.
std::string error_tooltip(const error_statistics& statistics, double scale);

// One entry of the report's findings: 0 fine, 1 warning, 2 error.
struct report_finding {
  std::string title;
  std::string detail;
  int severity = 0;
};

// The checks of a finished calibration, in the order they are listed; a
// clean result gives the single "Everything looks fine!".
std::vector<report_finding> find_report_findings(const index_set& uncalibrated_views,
                                                 const std::map<std::uint64_t, error_statistics>& statistics,
                                                 const std::map<std::uint64_t, double>& reference_errors,
                                                 double scale);

// What an auto-calibration run did with one projector, or why it could not
// start on a camera (`camera`: `device` names the camera, nothing is solved).
struct projector_solve_outcome {
  std::string device;
  bool camera = false;
  bool solved = false;
  double error = 0.0;  // scaled: pixels of a 1024-pixel image
  int used = 0;        // correspondences the solve kept
  int left_out = 0;    // correspondences gathered and left out of the solve
  std::string reason;  // why it failed or was refused
  std::string detail;  // more of why, for the reason's tooltip (the reason itself when empty)
  std::vector<std::string> advice;  // what to change, whole sentences shown under the reason
  std::uint32_t seed = 0;  // of the solve's random draws
  // A solved pose's uncertainty (the bound the solve met): scene units
  // (metres) and degrees.
  bool uncertainty_known = false;
  double position_uncertainty = 0.0;
  double turn_uncertainty = 0.0;
  double position_bound = 0.01;  // what the position's uncertainty was held to
};

// The report's line for one outcome: a solved projector's error, its point
// counts and its pose's uncertainty (a warning from an error above 1, an
// error above 2, as the views' colours), or the reason a solve failed or was refused (an error), with
// the advice on lines of its own below it.
report_finding describe_projector_solve(const projector_solve_outcome& outcome);

// The columns of the views table.
namespace report_column {
inline constexpr int swatch = 0;
inline constexpr int name = 1;
inline constexpr int error = 2;
inline constexpr int count = 3;
}  // namespace report_column

// View id -> row of the views table, sorted by a column: the name (equal
// names keep id order), the mean error (views without errors after every
// other in ascending order) or the error count. Every named, calibrated or
// uncalibrated view has a row.
std::map<std::uint64_t, int> order_view_rows(const std::map<std::uint64_t, std::string>& names,
                                             const std::map<std::uint64_t, error_statistics>& statistics,
                                             const index_set& uncalibrated_views, int column, bool ascending);

// The device's centre and the four image corners at depth 1, as eight
// lines (16 vertices): centre to each corner, then the corners' outline.
std::vector<gl::vertex_c4f_v3f> frustum_vertices(const projection_model& device, const report_color& color);
// Three lines of 0.2 units through a point, along x, y and z (6 vertices).
std::vector<gl::vertex_c4f_v3f> reference_cross(const math::vector<3, double>& point, const report_color& color);
// The 12 edges (24 white vertices) of the box around a device's centre and image corners at depth 1.
std::vector<gl::vertex_c4f_v3f> device_box_vertices(const projection_model& device);

// Where the report's view looks from to see the whole result: the box of the
// points and of the device centres nearer than 1000 units to the origin
// (farther ones are taken for outliers). False when there is nothing to frame.
struct report_framing {
  math::vector<3, double> centre;
  math::vector<3, double> eye;
};
bool frame_result(const std::map<std::uint64_t, projection_model>& devices,
                  const std::map<std::uint64_t, math::vector<3, double>>& points, report_framing& framing);

}  // namespace oxel::calibration
