// Jump targets of the play head, the time regions of a screen, and the
// timeline's insert-time and trim edits.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "oxel/show/clip_kind.h"
#include "oxel/show/clip_parameters.h"
#include "oxel/show/container_keyframe.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"

namespace oxel::show {
namespace {

using timing::time;

std::int64_t frames(const time& t) { return t.to_frames(); }

time from_frames(std::int64_t n) {
  time t;
  t.from_frames(n);
  return t;
}

// The end by the clip's own duration, without the cut by the next clip that `get_clip_span`
// applies.
time end_of(const layer_container& clip) { return clip.start + clip.duration; }

// Master clips are left out of trimming and of time insertion: they neither move nor limit the
// inserted amount.
bool is_master_clip(const layer_container& clip) { return clip.state.mm == clip_kind_master; }

// The clips of a row from the last to the first, the unselected ones left
// out with `selected_only`.
template <typename Visit>
void visit_backwards(const layer& row, bool selected_only, Visit&& visit) {
  // The visitor returns false to end the walk. The callers count on the row being sorted by start:
  // once a clip settles the answer, the clips before it are not looked at.
  for (auto it = row.containers.rbegin(); it != row.containers.rend(); ++it) {
    const layer_container* clip = it->get();
    if (clip == nullptr || (selected_only && !clip->selected)) continue;
    if (!visit(*clip)) return;
  }
}

// The same with where each clip runs on the row ending at `layer_end`
// (`layer::get_clip_span`: the next clip cuts it, selected or not).
template <typename Visit>
void visit_spans_backwards(const layer& row, bool selected_only, const time& layer_end, Visit&& visit) {
  // The index is kept instead of an iterator because the span depends on the clip's place in the
  // full row, unselected neighbours included. Testing before the decrement ends the unsigned count
  // at 0 without wrapping.
  for (std::size_t i = row.containers.size(); i-- > 0;) {
    const layer_container* clip = row.containers[i].get();
    if (clip == nullptr || (selected_only && !clip->selected)) continue;
    if (!visit(*clip, row.get_clip_span(i, layer_end))) return;
  }
}

// Merging of next targets: the smallest candidate other than `t`; a
// candidate equal to `t` (nothing found) loses against any real target.
void merge_next(time& result, const time& candidate, const time& t) {
  // With `t` = 10, a first row that found nothing gives 10. A candidate of 25 then replaces it, 18
  // replaces 25, and a further 10 is refused because it equals `t`. Zero candidates are passed
  // over.
  if (candidate.is_zero()) return;
  if (result.is_zero() || (candidate < result && candidate != t) || (result == t && candidate > result))
    result = candidate;
}

// Merging of previous targets: the greatest candidate strictly before `t`.
void merge_previous(time& result, const time& candidate, const time& t) {
  // A row that found nothing returns `t` itself, which fails the test `t > candidate` and so never
  // counts as a target.
  if (!candidate.is_zero() && candidate > result && t > candidate) result = candidate;
}

}  // namespace

// With clips at 10-20 and 30-40, `t` = 15 gives 20, the end of the clip under it; `t` = 25 gives
// 30, the start remembered from the clip visited before; `t` = 40 finds nothing and returns 40.
time layer::get_next_edge(const time& t, bool selected_only, const time& layer_end) const {
  time candidate = t;
  visit_spans_backwards(*this, selected_only, layer_end, [&](const layer_container& clip, const clip_span& span) {
    const time end = span.end;
    if (t >= end) return false;
    if (t >= clip.start) {
      candidate = end;
      return false;
    }
    candidate = clip.start;
    return true;
  });
  return candidate;
}

// The result is strictly after `t`: with starts at 10 and 30, `t` = 10 gives 30. The last start
// noted before the walk stops is the nearest one.
time layer::get_next_start(const time& t, bool selected_only) const {
  time candidate = t;
  visit_backwards(*this, selected_only, [&](const layer_container& clip) {
    if (t >= clip.start) return false;
    candidate = clip.start;
    return true;
  });
  return candidate;
}

// Both tests are strict, so a play head standing on an edge moves on to the one before it. With
// clips at 10-20 and 30-40, `t` = 35 gives 30, `t` = 30 gives 20, and `t` = 10 stays at 10.
time layer::get_previous_edge(const time& t, bool selected_only, const time& layer_end) const {
  time result = t;
  visit_spans_backwards(*this, selected_only, layer_end, [&](const layer_container& clip, const clip_span& span) {
    const time end = span.end;
    if (t > end) {
      result = end;
      return false;
    }
    if (t > clip.start) {
      result = clip.start;
      return false;
    }
    return true;
  });
  return result;
}

time layer::get_previous_start(const time& t, bool selected_only) const {
  time result = t;
  visit_backwards(*this, selected_only, [&](const layer_container& clip) {
    if (t > clip.start) {
      result = clip.start;
      return false;
    }
    return true;
  });
  return result;
}

time layer::get_next_keyframe_time(const time& t, bool selected_only, const time& layer_end) const {
  time result = t;
  for (std::size_t i = containers.size(); i-- > 0;) {
    layer_container* clip = containers[i].get();
    if (clip == nullptr || (selected_only && !clip->selected)) continue;
    // Clips before this one are taken to end no later, so the walk can stop here.
    if (t >= get_clip_span(i, layer_end).end) break;
    // The walk goes from late to early and overwrites the result, so the earliest clip with a
    // following keyframe wins. Keyframe times count from the clip's start, which is added to get a
    // time on the sequence.
    if (const container_keyframe* k = clip->find_next_keyframe(t, all_parameters_id, false))
      result = clip->start + k->time;
  }
  return result;
}

time layer::get_previous_keyframe_time(const time& t, bool selected_only) const {
  for (auto it = containers.rbegin(); it != containers.rend(); ++it) {
    layer_container* clip = it->get();
    // Clips that start at or after `t` are skipped. The first remaining clip with an earlier
    // keyframe decides, and one without any lets the walk go on to the clip before it.
    if (clip == nullptr || (selected_only && !clip->selected) || !(t > clip->start)) continue;
    if (const container_keyframe* k = clip->find_previous_keyframe(t, all_parameters_id, false))
      return clip->start + k->time;
  }
  return t;
}

time sub_sequence::get_next_keyframe_time(const time& t, bool selected_only, const time& layer_end) const {
  // A screen without rows returns this default time, not `t`. If there are rows but none has a
  // later keyframe, the result is `t`.
  time result;
  bool first = true;
  for (const layer* row : layers) {
    if (row == nullptr) continue;
    const time candidate = row->get_next_keyframe_time(t, selected_only, layer_end);
    if (first) result = candidate;
    first = false;
    merge_next(result, candidate, t);
  }
  return result;
}

time sub_sequence::get_previous_keyframe_time(const time& t, bool selected_only) const {
  // Unlike the layer's method, which returns `t` when it finds nothing, this one then returns the
  // default time it starts with.
  time result;
  for (const layer* row : layers)
    if (row != nullptr) merge_previous(result, row->get_previous_keyframe_time(t, selected_only), t);
  return result;
}

time sequence::get_next_keyframe_time(const time& t, bool selected_only) const {
  time result;
  bool first = true;
  for (const sub_sequence* screen : sub_sequences) {
    if (screen == nullptr) continue;
    // The sequence's duration serves as the layer end, up to which a clip can run when no other
    // clip cuts it.
    const time candidate = screen->get_next_keyframe_time(t, selected_only, duration);
    if (first) result = candidate;
    first = false;
    merge_next(result, candidate, t);
  }
  return result;
}

time sequence::get_previous_keyframe_time(const time& t, bool selected_only) const {
  time result;
  for (const sub_sequence* screen : sub_sequences)
    if (screen != nullptr) merge_previous(result, screen->get_previous_keyframe_time(t, selected_only), t);
  return result;
}

time sub_sequence::get_next_edge(const time& t, bool starts_only, bool selected_only, const time& layer_end) const {
  time result;
  bool first = true;
  for (const layer* row : layers) {
    if (row == nullptr) continue;
    // Looking for starts needs no layer end, since only the ends of clips depend on it.
    const time candidate =
        starts_only ? row->get_next_start(t, selected_only) : row->get_next_edge(t, selected_only, layer_end);
    if (first) result = candidate;
    first = false;
    merge_next(result, candidate, t);
  }
  return result;
}

time sub_sequence::get_previous_edge(const time& t, bool starts_only, bool selected_only,
                                     const time& layer_end) const {
  time result;
  for (const layer* row : layers) {
    if (row == nullptr) continue;
    merge_previous(result,
                   starts_only ? row->get_previous_start(t, selected_only)
                               : row->get_previous_edge(t, selected_only, layer_end),
                   t);
  }
  return result;
}

time sequence::get_next_edge(const time& t, bool starts_only, bool selected_only) const {
  time result;
  for (const sub_sequence* screen : sub_sequences)
    if (screen != nullptr) merge_next(result, screen->get_next_edge(t, starts_only, selected_only, duration), t);
  return result;
}

time sequence::get_previous_edge(const time& t, bool starts_only, bool selected_only) const {
  time result;
  for (const sub_sequence* screen : sub_sequences)
    if (screen != nullptr)
      merge_previous(result, screen->get_previous_edge(t, starts_only, selected_only, duration), t);
  return result;
}

time sub_sequence::get_next_region_edge(bool set_current) {
  // Without show data there is no master clock, and the search runs from the default time.
  return get_next_region_edge_at(data != nullptr ? data->master_clock.get_current_time() : time(), set_current);
}

time sub_sequence::get_previous_region_edge(bool set_current) {
  return get_previous_region_edge_at(data != nullptr ? data->master_clock.get_current_time() : time(), set_current);
}

// Walks the regions in order of start. With regions at frames 0-100 and 150-200, frame 50 gives
// 100, frame 120 gives 150 and frame 170 gives 200. Past the last region the result is that
// region's end, which then lies before `now`. Without regions the result is the default time, and
// `set_current` sets the current id to -1.
time sub_sequence::get_next_region_edge_at(const time& now, bool set_current) {
  time result;
  int found = -1;
  // Comparing whole frames makes two times within the same frame count as equal.
  const std::int64_t n = frames(now);
  for (const time_region& region : regions) {
    const time end = region.start + region.duration;
    if (n < frames(region.start)) {
      result = region.start;
      found = region.id;
      break;
    }
    if (n < frames(end)) {
      result = end;
      break;
    }
    result = end;
    found = region.id;
  }
  if (set_current) current_region_id = found;
  return result;
}

// With regions at frames 0-100 and 150-200, frame 170 gives 150, the start of the region it is in;
// frame 120 gives 100, the end of the region before the gap; frame 150 also gives 100, because a
// start must lie strictly before `now`; frame 250 gives 200.
time sub_sequence::get_previous_region_edge_at(const time& now, bool set_current) {
  time result;
  int found = -1;
  const std::int64_t n = frames(now);
  for (std::size_t i = 0; i < regions.size(); ++i) {
    const time_region& region = regions[i];
    const time end = region.start + region.duration;
    // The first region is taken in whatever its start, so `regions[i - 1]` further down is never
    // read with `i` = 0. A time before the first region therefore gives that region's start.
    if (frames(region.start) < n || i == 0) {
      if (frames(end) < n) {
        // The end of a passed region counts here only for the last one; for the others the next
        // region decides.
        if (i + 1 == regions.size()) {
          result = end;
          found = region.id;
        }
        continue;
      }
      result = region.start;
      found = region.id;
      break;
    }
    const time_region& before = regions[i - 1];
    result = before.start + before.duration;
    found = before.id;
    break;
  }
  if (set_current) current_region_id = found;
  return result;
}

void sub_sequence::set_current_region(int region_id) {
  // An id that matches no region is ignored, except while the list is empty, when any id is
  // accepted.
  if (regions.empty() || find_region(region_id) != nullptr) current_region_id = region_id;
}

void sub_sequence::select_region_at(const time& t) {
  const std::int64_t n = frames(t);
  for (const time_region& region : regions) {
    // The start belongs to the region and the end does not: frames 0-100 hold 0 to 99, and 100
    // falls to a region starting there. In a gap between regions the current one stays.
    if (frames(region.start) <= n && n < frames(region.start + region.duration)) {
      current_region_id = region.id;
      return;
    }
  }
}

void sub_sequence::sort_regions() {
  // The searches for region edges read the list in order of start. The stable sort keeps regions
  // with equal starts in the order they had.
  std::stable_sort(regions.begin(), regions.end(),
                   [](const time_region& a, const time_region& b) { return a.start < b.start; });
}

// Moves the start while the end stays fixed. For a region at 100-200 with one other at 0-80, frame
// 60 is held at 80 and the duration becomes 120; frame 250 lies past the end and becomes 199.
void sub_sequence::set_current_region_start(std::int64_t frame) {
  time_region* current = get_current_region();
  if (current != nullptr) {
    const std::int64_t end = frames(current->start) + frames(current->duration);
    if (frame > end) frame = end - 1;
    std::int64_t start = frame;
    for (const time_region& other : regions) {
      if (&other == current) continue;
      const std::int64_t other_end = frames(other.start + other.duration);
      if (frame < other_end && other_end < end) {
        start = other_end;
        break;
      }
    }
    current->start = from_frames(start);
    current->duration = from_frames(end - start);
  }
  // Sorting comes last because it moves regions within the vector, after which `current` may point
  // at a different one.
  sort_regions();
}

// Moves the end while the start stays fixed. For a region at 100-200 with the next at 300, frame
// 350 is held at 300; frame 50 lies before the start and becomes 101.
void sub_sequence::set_current_region_end(std::int64_t frame) {
  time_region* current = get_current_region();
  if (current != nullptr) {
    const std::int64_t start = frames(current->start);
    if (frame < start) frame = start + 1;
    for (const time_region& other : regions) {
      if (&other == current) continue;
      const std::int64_t other_start = frames(other.start);
      // In a list sorted by start, the first region that begins between the start and the wanted
      // end is the nearest one.
      if (start < other_start && other_start < frame) {
        frame = other_start;
        break;
      }
    }
    current->duration = from_frames(frame) - current->start;
  }
  sort_regions();
}

void sub_sequence::rename_region(int region_id, const std::string& new_name) {
  if (time_region* region = find_region(region_id)) region->name = new_name;
  sort_regions();
}

// `amount` is in frames and may be negative. Edge 0 moves the end of each selected clip and edge 1
// its start; any other value changes nothing.
void sub_sequence::trim_selected_clips(std::int64_t amount, int edge, const time& sequence_duration) {
  if (edge != 0 && edge != 1) return;
  for (layer* row : layers) {
    if (row == nullptr) continue;
    // Where each clip runs before any of them moves: a trimmed clip does
    // not change the span of the clip before it within this trim.
    std::vector<clip_span> spans;
    // Every index gets a span, unselected clips included, so that `spans[i]` belongs to
    // `containers[i]`.
    for (std::size_t i = 0; i < row->containers.size(); ++i)
      spans.push_back(row->get_clip_span(i, sequence_duration));
    bool changed = false;
    for (std::size_t i = 0; i < row->containers.size(); ++i) {
      layer_container* clip = row->containers[i].get();
      if (clip == nullptr || !clip->selected || is_master_clip(*clip)) continue;
      if (edge == 0) {
        if (!clip->runs_on()) {
          clip->duration = from_frames(frames(clip->duration) + amount);
        } else {
          // The end it shows moves; it runs on already as far as its layer goes.
          const std::int64_t out = std::min(frames(spans[i].out) + amount, frames(sequence_duration));
          // With a shown end at 500 and a sequence of 600 frames, an amount of 50 gives 550 and
          // 200 gives 600. If the shown end is already 600, a positive amount changes nothing and
          // the stored duration is left as it was.
          if (out == frames(spans[i].out)) continue;
          clip->duration = from_frames(out) - clip->start;
        }
      } else {
        // The end is read before the start moves, so it stays in place: a clip at 100-150 trimmed
        // by 20 becomes 120-150. For a clip that runs on, only the start changes.
        const time end = end_of(*clip);
        clip->start = from_frames(frames(clip->start) + amount);
        if (!clip->runs_on()) clip->duration = end - clip->start;
      }
      // Trimming by more than the clip's length would give a negative duration; it stops at zero.
      if (clip->duration < time()) clip->duration = time();
      changed = true;
    }
    // Sorting inside the loop would break the match between `spans` and `containers`, so it waits
    // until the row is done.
    if (changed) row->sort_containers();
  }
}

void sequence::trim_selected_clips(std::int64_t amount, int edge) {
  for (sub_sequence* screen : sub_sequences)
    if (screen != nullptr) screen->trim_selected_clips(amount, edge, duration);
}

// `amount` is also a result: it comes back reduced to what was really inserted. The work runs in
// two steps, first collecting what is affected and settling the amount, then moving it.
void sequence::insert_time(const time& at, time& amount, int screen_id, bool with_regions) {
  std::vector<layer_container*> clips;
  for (sub_sequence* screen : sub_sequences) {
    // The screen id -100 stands for all screens.
    if (screen == nullptr || (screen_id != -100 && screen->screen_id != screen_id)) continue;
    for (layer* row : screen->layers) {
      if (row == nullptr) continue;
      for (const std::shared_ptr<layer_container>& clip : row->containers)
        if (clip != nullptr && !is_master_clip(*clip) && end_of(*clip) >= at) clips.push_back(clip.get());
    }
  }
  // Nothing may end past the sequence's duration; a clip already ending
  // past it does not turn the insertion into a removal.
  const bool inserting = amount >= time();
  // With a duration of 1000 and an amount of 100, a clip ending at 950 cuts the amount to 50. One
  // ending at 1040 would make it -40, which is raised to 0.
  const auto cut = [&](const time& end) {
    if (end + amount > duration) amount = duration - end;
    if (inserting && amount < time()) amount = time();
  };
  // All cuts come before the first move, so every clip and region shifts by the same final amount.
  for (const layer_container* clip : clips) cut(end_of(*clip));
  // Only the regions of screen -1 move, whichever screen was asked for.
  sub_sequence* root = with_regions ? find_sub_sequence_by_screen(-1) : nullptr;
  std::vector<time_region*> moved_regions;
  if (root != nullptr) {
    for (time_region& region : root->regions) {
      if (region.start + region.duration < at) continue;
      // The pointers stay valid because the region list is neither resized nor sorted in this
      // method.
      moved_regions.push_back(&region);
      cut(region.start + region.duration);
    }
  }
  // With `at` = 100 and an amount of 20, a clip at 100-130 moves to 120-150 and one at 60-140
  // grows to 60-160. A clip ending exactly at 100 counts as well and grows to 120.
  for (layer_container* clip : clips) {
    if (clip->start >= at)
      clip->start += amount;
    else if (clip->duration > time())
      clip->duration += amount;
  }
  for (time_region* region : moved_regions) {
    if (region->start >= at)
      region->start += amount;
    else if (region->duration > time())
      region->duration += amount;
  }
}

}  // namespace oxel::show
