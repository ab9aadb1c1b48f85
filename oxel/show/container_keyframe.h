#pragma once

#include <string>

#include "oxel/show/clip_parameters.h"
#include "oxel/show/keyframe_curve.h"
#include "oxel/show/keyframe_record.h"

namespace oxel::show {

// One parameter of a clip: its default keyframe (always at the clip's start)
// and the parameter's state: the table row's range and display, and whether
// it is animated (`keyframes_enabled`; clear: the default keyframe's value
// holds for the whole clip) and shown (`keyframes_visible`). The default
// keyframe record and parameter state of the keyframe model are this one entry.
struct parameter_entry {
  container_keyframe default_keyframe;
  std::string name;
  double value_min = 0.0;
  double value_max = 0.0;
  double value_default = 0.0;
  double display_offset = 0.0;
  double display_scale = 1.0;
  bool changed = true;
  bool keyframes_enabled = false;
  bool keyframes_visible = true;
  // The curve piece the clip's update last evaluated (a copy starts empty).
  mutable keyframe_piece_cache curve_cache;

  // The entry of a table row: default keyframe locked at the row's default.
  static parameter_entry from_row(const clip_parameter& row);
  // The entry of a parameter without a row (colour-correction, effect).
  static parameter_entry without_row(std::int64_t id, double default_value);
};

}  // namespace oxel::show
