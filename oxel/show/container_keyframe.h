#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "oxel/show/clip_parameters.h"
#include "oxel/timing/time.h"

namespace oxel::show {

// One keyframe of a clip parameter; its time is relative to the clip's start.
struct container_keyframe {
  std::int64_t parameter_name = all_parameters_id;
  timing::time time;
  double d_value = 0.0;
  std::string s_value;
  std::int32_t aux_int = 0;
  // (frame offset, value offset) of the two ease handles.
  std::pair<double, double> ease_in{-1.0, 0.0};
  std::pair<double, double> ease_out{1.0, 0.0};
  // 0 linear, any other value eased.
  std::int32_t interpolation_type = 1;
  bool selected = false;
  // A locked keyframe is never moved in time.
  bool locked = false;
  bool changed = false;

  // Equal when they fall on the same frame (at the global frame rate) with
  // the same values and the same parameter.
  bool operator==(const container_keyframe& other) const;
};

// One parameter of a clip: its default keyframe, the table row's range and
// display, and whether it is animated.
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

  // The entry of a table row: default keyframe locked at the row's default.
  static parameter_entry from_row(const clip_parameter& row);
  // The entry of a parameter without a row (colour-correction, effect).
  static parameter_entry without_row(std::int64_t id, double default_value);
};

}  // namespace oxel::show
