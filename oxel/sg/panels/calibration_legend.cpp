/*
 * Turns the two errors of a display's current calibration into captioned, coloured legend rows.
 * The row builder scales each error once, so text and colour agree, and a display that fails a
 * check yields two hidden default rows.
 */
#include "oxel/sg/panels/calibration_legend.h"

#include <cstdio>

#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/view_control.h"
#include "oxel/sg/virtual_camera.h"

namespace oxel::sg {

std::array<double, 4> error_scale_colour(double v) {
  if (v <= 0.0) return {0.0, 1.0, 0.0, 1.0};
  if (v <= 1.0) return {v, 1.0, 0.0, 1.0};
  if (v <= 2.0) return {1.0, 2.0 - v, 0.0, 1.0};
  return {1.0, 0.0, 0.0, 1.0};
}

calibration_legend_row calibration_legend_row_for(const std::string& caption, double error) {
  calibration_legend_row row;
  // The negated test also catches NaN, which fails every comparison, so the row stays hidden. An
  // error of 0.001 scales to 1.024: the text ends in "1.02" and the colour is {1.0, 0.976, 0.0,
  // 1.0}.
  if (!(error > 0.00001)) return row;
  const double scaled = error * 1024.0;
  char value[64];
  std::snprintf(value, sizeof value, "%.2f", scaled);
  row.text = caption + value;
  row.shown = true;
  row.colour = error_scale_colour(scaled);
  return row;
}

std::array<calibration_legend_row, 2> calibration_legend_rows(primitive* display) {
  if (display == nullptr) return {};
  const std::int32_t type = display->type();
  if (type != projector_type && type != camera_type && type != moving_light_type) return {};
  auto* device = dynamic_cast<virtual_camera*>(display);
  if (device == nullptr) return {};
  const calibration::calibration_3d_interface& calibration = device->get_current_view_control().get_calib_interface();
  return {calibration_legend_row_for("Calib error : ", calibration.c_err),
          calibration_legend_row_for("Pose error : ", calibration.p_err)};
}

}  // namespace oxel::sg
