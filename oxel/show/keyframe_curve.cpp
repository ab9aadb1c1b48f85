#include "oxel/show/keyframe_curve.h"

#include "oxel/show/container_keyframe.h"


namespace oxel::show {

curve_piece curve_piece::linear(const container_keyframe& p, const container_keyframe& n, std::int64_t rate) {
  curve_piece c;
  c.t0 = static_cast<double>(p.time.to_frames_at(rate));
  c.span = static_cast<double>(n.time.to_frames_at(rate)) - c.t0;
  c.y0 = p.d_value;
  c.y3 = n.d_value;
  return c;
}

curve_piece curve_piece::eased_between(const container_keyframe& p, const container_keyframe& n, std::int64_t rate) {
  curve_piece c;
  c.eased = true;
  c.t0 = static_cast<double>(p.time.to_frames_at(rate));
  const auto t1 = static_cast<double>(n.time.to_frames_at(rate));
  const double d = t1 - c.t0;
  c.span = d;
  const double l = d / 3.0;
  c.y0 = p.d_value;
  c.y3 = n.d_value;
  const double lin = (c.y3 - c.y0) / d;
  // A handle pointing the wrong way counts as the straight line; on a linear
  // keyframe the handle's slope is relative to the straight line.
  const double out_slope = p.ease_out.first > 0.0 ? p.ease_out.second / p.ease_out.first : lin;
  c.y1 = c.y0 + out_slope * l;
  if (p.interpolation_type == 0) c.y1 += lin * l;
  const double in_slope = n.ease_in.first < 0.0 ? n.ease_in.second / n.ease_in.first : lin;
  c.y2 = c.y3 - in_slope * l;
  if (n.interpolation_type == 0) c.y2 -= lin * l;
  return c;
}

const curve_piece& keyframe_piece_cache::make(const container_keyframe& previous, const keyframe_list& list,
                                              std::size_t next_index, std::int64_t rate) {
  if (rate != rate_) {
    pieces_.clear();
    rate_ = rate;
  }
  if (pieces_.size() < list.size()) pieces_.resize(list.size());
  const container_keyframe& next = *list[next_index];
  kept_piece& kept = pieces_[next_index];
  kept.piece = previous.interpolation_type != 0 || next.interpolation_type != 0
                   ? curve_piece::eased_between(previous, next, rate)
                   : curve_piece::linear(previous, next, rate);
  kept.previous = &previous;
  kept.next = &next;
  kept.previous_fields = previous_fields(previous);
  kept.next_fields = next_fields(next);
  last_ = next_index;
  return kept.piece;
}

}  // namespace oxel::show
