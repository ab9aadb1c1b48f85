#pragma once

#include <istream>
#include <ostream>

// The resolutions of a station's projector outputs and controller screen and
// a few interface switches, kept inside the station's record.
class ui_options {
 public:
  ui_options() = default;

  // "<ui_options>" with the thirteen saved fields, one per line.
  void write(std::ostream& out) const;
  // Reads the record when the next token opens it; otherwise the stream goes
  // back and nothing changes. Fields the text does not hold keep their values;
  // the run-time fields are never read.
  void read(std::istream& in);

  bool operator==(const ui_options&) const = default;

  int slider_projection_control_scale = 1000;
  int projector_x_offset = 1920;
  int projector_resolution_x = 1920;
  int projector_resolution_y = 1080;
  bool custom_projector_resolution = false;
  int controller_resolution_x = 1920;
  int controller_resolution_y = 1080;
  bool custom_controller_resolution = false;
  int view_flag = 0;         // run time only
  int canvas_view_mode = 1;  // run time only: 1 show, 3 scene, 5 both
  bool auto_move_windows = true;
  bool varelo_crash_restart = false;
  bool menu_top_toggle = true;
  bool output_sdi = false;
  bool draw_canvas_view = true;
};
