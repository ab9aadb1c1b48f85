#pragma once

#include <array>
#include <string>

namespace oxel::sg {

class primitive;

// One row of the Projector View's calibration legend: its text, whether it
// shows, and its swatch colour.
struct calibration_legend_row {
  std::string text;
  bool shown = false;
  std::array<double, 4> colour{0.0, 1.0, 0.0, 1.0};
};

// The colour of v on the error scale: green at or below 0, through yellow at
// 1, to red at 2 and above.
std::array<double, 4> error_scale_colour(double v);

// `caption` followed by error x 1024 with two decimals; hidden and empty
// when the error is not above 0.00001.
calibration_legend_row calibration_legend_row_for(const std::string& caption, double error);

// Rows 1 and 2 ("Calib error : ", "Pose error : ") of a display under
// calibration: the errors of its current view's calibration. A display that
// is not a projector, camera or moving light (or none) hides both.
std::array<calibration_legend_row, 2> calibration_legend_rows(primitive* display);

}  // namespace oxel::sg
