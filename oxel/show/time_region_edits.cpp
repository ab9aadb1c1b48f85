// Adding and moving the time regions of a screen.
#include <algorithm>
#include <cstdint>
#include <string>

#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/sub_sequence.h"

namespace oxel::show {
namespace {

using timing::time;

time from_frames(std::int64_t n) {
  time t;
  t.from_frames(n);
  return t;
}

// The first frame after the region: ends are exclusive.
std::int64_t end_frame(const time_region& r) { return (r.start + r.duration).to_frames(); }

}  // namespace

int sub_sequence::add_time_region_between(const time& from, const time& to) {
  time_region added;
  // The callback yields the largest id in use, or 0 for an empty list.
  added.id = take_generated_id(next_generate_region_id, "next_generate_region_id", [this] {
    int largest = 0;
    for (const auto& r : regions) largest = std::max(largest, r.id);
    return largest;
  });
  added.name = "region " + std::to_string(added.id);
  added.start = from;
  // A `to` that is not after `from` gives the default length of two minutes.
  added.duration = from < to ? to - from : time(2.0 * 60.0 * 1000000.0);
  // A region starting or ending inside another starts at that one's end; the
  // length never changes, so it may then reach into a later region.
  for (const time_region& other : regions) {
    const std::int64_t other_start = other.start.to_frames();
    const std::int64_t other_end = end_frame(other);
    const std::int64_t start = added.start.to_frames();
    const std::int64_t end = end_frame(added);
    // Each test uses the start as moved so far, so one pass can push the region several times.
    // With regions at 0-100 and 100-200, a new one at 50 goes to 100 and then to 200. An end equal
    // to the other's start also counts as a hit.
    if ((start >= other_start && start < other_end) || (end >= other_start && end < other_end))
      added.start = other.start + other.duration;
  }
  regions.push_back(added);
  sort_regions();
  // Kept as an id, since sorting may change the region's index.
  current_region_id = added.id;
  return added.id;
}

int sub_sequence::add_time_region_at_current_time(const time& length) {
  // Without show data the region starts at a default time.
  const time now = data != nullptr ? data->master_clock.get_current_time() : time();
  return add_time_region_between(now, now + length);
}

void sub_sequence::move_current_time_region(std::int64_t target) {
  const time_region* moved = get_current_region();
  if (moved == nullptr) {
    sort_regions();
    return;
  }
  // A copy, so that the comparisons and the final id match do not depend on the list entry being
  // changed.
  const time_region current = *moved;
  const std::int64_t length = current.duration.to_frames();
  bool rightwards = target > current.start.to_frames();
  std::int64_t candidate = target;
  const auto n = static_cast<std::ptrdiff_t>(regions.size());
  // The whole list is walked in the direction of the move. Take regions at 0-100 and 100-150 and a
  // current one at 200-260 moved to 20: leftwards it passes the second, hits the first and has no
  // room before it, so it turns round with candidate 100, hits the second and ends at 150.
  std::ptrdiff_t i = rightwards ? 0 : n - 1;
  while (i >= 0 && i < n) {
    const time_region& other = regions[static_cast<std::size_t>(i)];
    if (!(other == current)) {
      const std::int64_t end = candidate + length;
      const std::int64_t other_start = other.start.to_frames();
      const std::int64_t other_end = end_frame(other);
      // Tested from the place found so far, so that the region never ends
      // up over one it was pushed away from.
      const bool collides = (other_start < end && end <= other_end) ||
                            (other_start <= candidate && candidate < other_end) ||
                            (candidate < other_start && end > other_end);
      if (collides) {
        if (rightwards) {
          candidate = other_end;
        } else if (other_start - length < 0) {
          // No room before it: the move goes on rightwards after it.
          candidate = other_end;
          rightwards = true;
        } else {
          // Placed to end exactly where the other starts, which is no collision: length 60 against
          // a region at 100 gives 40.
          candidate = other_start - length;
        }
      }
    }
    i += rightwards ? 1 : -1;
  }
  for (time_region& r : regions)
    if (r.id == current.id) r.start = from_frames(candidate);
  sort_regions();
}

void sequence::move_containers_in_range(std::int64_t shift, const time& start, const time& end) {
  std::vector<layer*> moved_rows;
  for (sub_sequence* part : sub_sequences) {
    if (part == nullptr) continue;
    for (const auto& clip : part->get_selected_containers()) {
      if (clip->state.mm == clip_kind_master) continue;
      // The range includes `start` and excludes `end`, and only a clip's start is tested.
      if (clip->start < start || !(clip->start < end)) continue;
      clip->start = from_frames(clip->start.to_frames() + shift);
      layer* row = part->find_layer_of_container(clip);
      if (row != nullptr && std::find(moved_rows.begin(), moved_rows.end(), row) == moved_rows.end())
        moved_rows.push_back(row);
    }
  }
  // Rows are sorted after all the clips have moved, once per row however many of its clips did.
  for (layer* row : moved_rows) row->sort_containers();
}

}  // namespace oxel::show
