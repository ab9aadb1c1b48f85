/*
 * Computes the ease handles of keyframes, builds the parameter entries that hold a default
 * keyframe, and evaluates the curve between two keyframes. The short interpolation overloads fetch
 * the current frame rate and pass it to the long ones, which leave the curve itself to
 * curve_piece. The handles depend on the same evaluation, as following the curve means sampling
 * the eased piece between the neighbours.
 */
#include "oxel/show/container_keyframe.h"

#include <cmath>

#include "oxel/show/keyframe_curve.h"
#include "oxel/show/layer_container.h"
#include "oxel/timing/frame_rate.h"

namespace oxel::show {

namespace {

// The start of whole frame `frame`.
timing::time time_of_frame(std::int64_t frame) {
  timing::time t;
  t.from_frames(frame);
  return t;
}

}  // namespace

// Times are compared by whole frame, so two times within one frame count as equal. Handles and the
// locked and changed marks are not compared.
bool container_keyframe::operator==(const container_keyframe& other) const {
  return time.to_frames() == other.time.to_frames() && d_value == other.d_value &&
         s_value == other.s_value && parameter_name == other.parameter_name;
}

// Either neighbour may be null; that side's handle then keeps its old value apart from the final
// clamp. Handles are offsets from this keyframe, in frames and in value.
void container_keyframe::compute_ease_handles(const container_keyframe* previous, const container_keyframe* next,
                                              bool follow_curve) {
  const auto b = static_cast<double>(time.to_frames());
  // The eased curve between the neighbours at `tt`, relative to this value.
  auto height_at = [&](const timing::time& tt) {
    if (!follow_curve || previous == nullptr || next == nullptr) return 0.0;
    return interpolate_eased(*previous, *next, tt) - d_value;
  };
  if (previous != nullptr) {
    // A third of the distance, but at least one frame. For keyframes at 0, 30 and 90, the one at
    // 30 reaches back 10 frames to 20 and ahead 20 frames to 50.
    const double d = std::max((b - static_cast<double>(previous->time.to_frames())) / 3.0, 1.0);
    const timing::time tt = time_of_frame(static_cast<std::int64_t>(std::trunc(b - d)));
    ease_in = {static_cast<double>(tt.to_frames()) - b, height_at(tt)};
  }
  if (next != nullptr) {
    const double d = std::max((static_cast<double>(next->time.to_frames()) - b) / 3.0, 1.0);
    const timing::time tt = time_of_frame(static_cast<std::int64_t>(std::trunc(b + d)));
    ease_out = {static_cast<double>(tt.to_frames()) - b, height_at(tt)};
  }
  // Both handles get the combined length in opposite directions, so they lie on one straight line
  // and the curve passes without a kink. In the example -10 and 20 become -30 and 30.
  if (previous != nullptr && next != nullptr) {
    const std::pair<double, double> a{ease_in.first - ease_out.first, ease_in.second - ease_out.second};
    ease_in = a;
    ease_out = {-a.first, -a.second};
  }
  // Keeps each handle at least one frame on its own side, also where a missing neighbour left an
  // old value.
  ease_in.first = std::min(ease_in.first, -1.0);
  ease_out.first = std::max(ease_out.first, 1.0);
  changed = true;
}

parameter_entry parameter_entry::from_row(const clip_parameter& row) {
  parameter_entry entry;
  entry.default_keyframe.parameter_name = row.id;
  entry.default_keyframe.d_value = row.default_value;
  entry.default_keyframe.locked = true;
  entry.default_keyframe.changed = true;
  entry.name = row.name;
  entry.value_min = row.minimum;
  entry.value_max = row.maximum;
  entry.value_default = row.default_value;
  entry.display_offset = row.display_offset;
  entry.display_scale = row.display_scale;
  return entry;
}

// Only the default keyframe is filled in; with no row to read, the minimum and maximum both stay 0
// and the display scale 1.
parameter_entry parameter_entry::without_row(std::int64_t id, double default_value) {
  parameter_entry entry;
  entry.default_keyframe.parameter_name = id;
  entry.default_keyframe.d_value = default_value;
  entry.default_keyframe.locked = true;
  entry.default_keyframe.changed = true;
  return entry;
}

double interpolate_linear(const container_keyframe& p, const container_keyframe& n, const timing::time& t) {
  return interpolate_linear(p, n, t, timing::get_frame_rate_milli_rounded());
}

double interpolate_linear(const container_keyframe& p, const container_keyframe& n, const timing::time& t,
                          std::int64_t rate) {
  const curve_piece line = curve_piece::linear(p, n, rate);
  // Keyframes on different frames are never equal: the full comparison is
  // only needed for two of one frame.
  if (!(line.span > 0.0) && p == n) return p.d_value;
  return line.at(curve_frames(t, rate));
}

double interpolate_eased(const container_keyframe& p, const container_keyframe& n, const timing::time& t) {
  return interpolate_eased(p, n, t, timing::get_frame_rate_milli_rounded());
}

double interpolate_eased(const container_keyframe& p, const container_keyframe& n, const timing::time& t,
                         std::int64_t rate) {
  // Equal keyframes share their frame: the frames alone decide.
  if (p.time.to_frames_at(rate) == n.time.to_frames_at(rate)) return p.d_value;
  return curve_piece::eased_between(p, n, rate).at(curve_frames(t, rate));
}

}  // namespace oxel::show
