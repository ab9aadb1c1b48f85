#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "oxel/show/keyframe_record.h"
#include "oxel/timing/time.h"

namespace oxel::show {

// A clip-relative time on the keyframe curves' axis: whole frames plus
// hundredths, at a rounded frame rate.
inline double curve_frames(const timing::time& t, std::int64_t rounded_rate) {
  return static_cast<double>(t.to_frames_at(rounded_rate)) +
         static_cast<double>(t.get_subframe_percent_at(rounded_rate)) * 0.01;
}

// The curve between two keyframes once its divisions are done: the frames of
// its start and its length, and its heights (for a straight piece the end
// values only). Every evaluation of a piece goes through `at`, so a piece
// kept between frames gives the same bits as one made for each value.
struct curve_piece {
  double t0 = 0.0;
  // t1 - t0; a straight piece of no length stays at its start value.
  double span = 0.0;
  double y0 = 0.0;
  double y1 = 0.0;
  double y2 = 0.0;
  double y3 = 0.0;
  bool eased = false;

  // The straight line from `p` to `n`.
  static curve_piece linear(const container_keyframe& p, const container_keyframe& n, std::int64_t rounded_rate);
  // The cubic Bezier from `p` to `n` whose inner points sit at one and two
  // thirds of the interval, at the heights the keyframes' handles give; the
  // keyframes lie on different frames.
  static curve_piece eased_between(const container_keyframe& p, const container_keyframe& n,
                                   std::int64_t rounded_rate);

  // The value at `x` (curve_frames of the time).
  double at(double x) const {
    if (!eased) {
      const double f = span > 0.0 ? (x - t0) / span : 0.0;
      return (1.0 - f) * y0 + f * y3;
    }
    const double u = (x - t0) / span;
    const double v = 1.0 - u;
    return v * v * v * y0 + 3.0 * v * v * u * y1 + 3.0 * v * u * u * y2 + u * u * u * y3;
  }
};

// The curve pieces of one parameter, for a clip that is played frame after
// frame: each piece is made once, when a frame first falls on it, and most
// frames fall on the piece of the frame before or the one after it, which are
// tried first. A piece remembers where it stands in the parameter's list and
// a copy of every keyframe field it was made from, and the cache the frame
// rate, so a keyframe edited in place, moved, removed or added, or another
// frame rate, no longer matches and the piece is made again. A copy starts
// empty: its keyframes are another clip's.
class keyframe_piece_cache {
 public:
  using keyframe_list = std::vector<std::unique_ptr<container_keyframe>>;

  keyframe_piece_cache() = default;
  keyframe_piece_cache(const keyframe_piece_cache&) {}
  keyframe_piece_cache& operator=(const keyframe_piece_cache&) {
    pieces_.clear();
    return *this;
  }
  ~keyframe_piece_cache() = default;

  // The kept piece `relative` (after the clip's start) falls strictly inside,
  // when it is the last one found or the one after it and its keyframes are
  // still neighbours `next_index - 1` (`first`, the default keyframe, for 0)
  // and `next_index` of `list`, unchanged; else null.
  const curve_piece* find(const container_keyframe& first, const keyframe_list& list, const timing::time& relative,
                          std::int64_t rounded_rate);
  // The keyframe of `list` exactly at `relative` (after the clip's start),
  // when it ends the last piece found or the one after it, and the keyframe
  // before it lies earlier: what a search of the ordered list would find
  // there. Null otherwise. Nothing is kept of it: its value is read live.
  const container_keyframe* find_exact(const keyframe_list& list, const timing::time& relative) const;
  // Makes and keeps the piece from `previous` to `list[next_index]` (on
  // different frames), eased when either is.
  const curve_piece& make(const container_keyframe& previous, const keyframe_list& list, std::size_t next_index,
                          std::int64_t rounded_rate);

 private:
  // The fields of one keyframe a piece is made from (of its handles, the
  // one that faces the piece).
  struct keyframe_fields {
    double usec = 0.0;
    double value = 0.0;
    double handle_x = 0.0;
    double handle_y = 0.0;
    std::int64_t interpolation_type = 0;
  };
  struct kept_piece {
    const container_keyframe* previous = nullptr;
    const container_keyframe* next = nullptr;
    keyframe_fields previous_fields;
    keyframe_fields next_fields;
    curve_piece piece;
  };
  static keyframe_fields previous_fields(const container_keyframe& k);
  static keyframe_fields next_fields(const container_keyframe& k);
  // Bit for bit: a zero of the other sign or a NaN is another value.
  static bool same(const keyframe_fields& a, const keyframe_fields& b) {
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    return bits(a.usec) == bits(b.usec) && bits(a.value) == bits(b.value) && bits(a.handle_x) == bits(b.handle_x) &&
           bits(a.handle_y) == bits(b.handle_y) && a.interpolation_type == b.interpolation_type;
  }
  // Piece `next_index` when it is kept and still matches `list` at `relative`.
  const curve_piece* matching(std::size_t next_index, const container_keyframe& first, const keyframe_list& list,
                              const timing::time& relative) const;

  std::int64_t rate_ = 0;
  // By the list index of the piece's later keyframe; a piece never made has
  // no keyframes.
  std::vector<kept_piece> pieces_;
  std::size_t last_ = 0;
};

// Inline: the clip's update asks once per parameter and frame.

inline keyframe_piece_cache::keyframe_fields keyframe_piece_cache::previous_fields(const container_keyframe& k) {
  return {k.time.get_usec(), k.d_value, k.ease_out.first, k.ease_out.second, k.interpolation_type};
}

inline keyframe_piece_cache::keyframe_fields keyframe_piece_cache::next_fields(const container_keyframe& k) {
  return {k.time.get_usec(), k.d_value, k.ease_in.first, k.ease_in.second, k.interpolation_type};
}

inline const curve_piece* keyframe_piece_cache::matching(std::size_t next_index, const container_keyframe& first,
                                                         const keyframe_list& list,
                                                         const timing::time& relative) const {
  if (next_index >= list.size() || next_index >= pieces_.size()) return nullptr;
  const kept_piece& kept = pieces_[next_index];
  const container_keyframe* next = list[next_index].get();
  const container_keyframe* previous = next_index == 0 ? &first : list[next_index - 1].get();
  if (next != kept.next || previous != kept.previous) return nullptr;
  if (!(relative < next->time) || (next_index != 0 && !(previous->time < relative))) return nullptr;
  if (!same(previous_fields(*previous), kept.previous_fields) || !same(next_fields(*next), kept.next_fields))
    return nullptr;
  return &kept.piece;
}

inline const curve_piece* keyframe_piece_cache::find(const container_keyframe& first, const keyframe_list& list,
                                                     const timing::time& relative, std::int64_t rate) {
  if (rate != rate_) return nullptr;
  if (const curve_piece* piece = matching(last_, first, list, relative)) return piece;
  if (const curve_piece* piece = matching(last_ + 1, first, list, relative)) {
    ++last_;
    return piece;
  }
  return nullptr;
}

inline const container_keyframe* keyframe_piece_cache::find_exact(const keyframe_list& list,
                                                                  const timing::time& relative) const {
  for (std::size_t i = last_; i <= last_ + 1 && i < list.size(); ++i) {
    const container_keyframe* k = list[i].get();
    if (k->time == relative && (i == 0 || list[i - 1]->time < relative)) return k;
  }
  return nullptr;
}

}  // namespace oxel::show
