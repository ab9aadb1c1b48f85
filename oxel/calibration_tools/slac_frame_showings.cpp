/*
 * Pairs each drawing with the next put-out of the same place and keeps, per place and projector,
 * the frame that is out and when it first came out there. Drawings wait in drawn_, so a put-out
 * with nothing drawn before it changes nothing. The queries count only live entries, judged by the
 * shared put_outs_ count and not by time.
 */
#include "oxel/calibration_tools/slac_frame_showings.h"

#include <algorithm>

namespace oxel::calibration {

void slac_frame_showings::clear() {
  entries_.clear();
  drawn_.clear();
  put_outs_ = 0;
}

void slac_frame_showings::restart_frames() {
  // Without the -1, a new sequence that reaches the same frame number would keep the old time, as
  // put_out stamps only a changed frame.
  for (entry& e : entries_) e.frame = -1;
  drawn_.clear();
}

void slac_frame_showings::drawn(place where, std::int32_t projector_id, std::int32_t frame) {
  for (drawing& d : drawn_)
    if (d.where == where && d.projector_id == projector_id) {
      d.frame = frame;
      return;
    }
  drawn_.push_back({where, projector_id, frame});
}

void slac_frame_showings::put_out(place where, double now_us, std::int32_t now_ms) {
  for (auto d = drawn_.begin(); d != drawn_.end();) {
    if (d->where != where) {
      ++d;
      continue;
    }
    auto e = std::find_if(entries_.begin(), entries_.end(), [&](const entry& x) {
      return x.where == where && x.projector_id == d->projector_id;
    });
    if (e == entries_.end()) {
      entries_.push_back({where, d->projector_id, -1, {}, 0});
      e = entries_.end() - 1;
    }
    // The first put-out of a frame is when it came out there.
    if (e->frame != d->frame) {
      e->frame = d->frame;
      e->since = {now_us, now_ms};
    }
    // Counts drawings put out, not calls: an entry last counted at 10 is live up to a count of 60
    // and ignored from 61.
    e->last_put_out = ++put_outs_;
    d = drawn_.erase(d);
  }
}

std::optional<slac_frame_showings::showing> slac_frame_showings::shown(std::int32_t projector_id,
                                                                      std::int32_t frame) const {
  std::optional<showing> last;
  for (const entry& e : entries_) {
    if (e.projector_id != projector_id || !is_live(e)) continue;
    if (e.frame != frame) return std::nullopt;
    if (!last || e.since.at_us > last->at_us) last = e.since;
  }
  return last;
}

bool slac_frame_showings::is_shown_here(std::int32_t projector_id) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const entry& e) { return e.projector_id == projector_id && is_live(e); });
}

}  // namespace oxel::calibration
