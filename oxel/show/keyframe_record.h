#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "oxel/show/clip_parameters.h"
#include "oxel/timing/time.h"

namespace oxel::show {

// One keyframe of a clip parameter; its time is relative to the clip's start.
// `parameter_name` is the parameter id, `aux_int` the part the keyframe editor
// holds (0 point, 1 in handle, 2 out handle), `locked` the default keyframe's
// mark (is_default).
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

  std::pair<double, double> get_ease_in() const { return ease_in; }
  std::pair<double, double> get_ease_out() const { return ease_out; }
  // Recomputes the handles from the neighbours (either may be null): each
  // reaches a third of the way to its neighbour (at least one frame) and, with
  // `follow_curve`, to the height the eased curve between the neighbours has
  // there; with both neighbours the two handles are made collinear and of
  // equal length. The in handle's x stays at most -1, the out handle's at
  // least 1. Marks the keyframe changed.
  void compute_ease_handles(const container_keyframe* previous, const container_keyframe* next, bool follow_curve);
};

}  // namespace oxel::show
