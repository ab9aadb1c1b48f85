// Finding a clip's keyframes by time and evaluating its parameters from them.
#include <algorithm>
#include <cstdlib>

#include "oxel/show/layer_container.h"
#include "oxel/timing/frame_rate.h"

namespace oxel::show {

namespace {

// Starting distance of the nearest search, in frames; a candidate replaces it only by being
// strictly closer.
constexpr std::int64_t no_distance = 99999999999LL;

// First keyframe of an ascending list whose time is strictly after `relative`.
layer_container::keyframe_list::iterator first_after(layer_container::keyframe_list& list,
                                                     const timing::time& relative) {
  // upper_bound calls its comparison with the time first and the keyframe second, the reverse of
  // lower_bound below. With keyframes at 1, 2 and 3 s and `relative` at 2 s it gives the one at 3
  // s; past the last keyframe it gives end().
  return std::upper_bound(list.begin(), list.end(), relative,
                          [](const timing::time& t, const auto& k) { return t < k->time; });
}

// First keyframe whose time is at or after `relative`.
layer_container::keyframe_list::iterator first_at_or_after(layer_container::keyframe_list& list,
                                                           const timing::time& relative) {
  // A keyframe exactly at `relative` is itself the result, so whatever stands before the result is
  // strictly earlier. The searches rely on this when they step back with std::prev. Like any
  // binary search it needs the list in ascending time.
  return std::lower_bound(list.begin(), list.end(), relative,
                          [](const auto& k, const timing::time& t) { return k->time < t; });
}

// Over every parameter of the clip (with `only_shown`, those `shown` accepts):
// the keyframe `pick` gives for it that lies nearest to the frame of `t`;
// ties go to the lower parameter id.
template <class Shown, class Pick>
container_keyframe* nearest_of_parameters(layer_container& clip, const timing::time& t, bool only_shown,
                                          const Shown& shown, Pick& pick) {
  // `t` is a show time while `pick` returns keyframes with clip-relative times. A parameter is
  // considered only through its entry in keyframe_lists, and the result is null when no parameter
  // yields a candidate.
  container_keyframe* best = nullptr;
  std::int64_t best_distance = no_distance;
  const std::int64_t frame = t.to_frames();
  for (auto& [parameter, list] : clip.keyframe_lists) {
    if (only_shown && !shown(parameter)) continue;
    container_keyframe* candidate = pick(parameter, list);
    if (candidate == nullptr) continue;
    // The clip's start is added before the conversion, so both sides are frames on the show's
    // timeline. Keyframes that differ by less than a frame can therefore tie.
    const std::int64_t distance = std::llabs((clip.start + candidate->time).to_frames() - frame);
    if (distance < best_distance) {
      best = candidate;
      best_distance = distance;
    }
  }
  return best;
}


}  // namespace

// The pointer leads into the map's own entry, so it must not be kept after that entry is erased.
container_keyframe* layer_container::find_default_keyframe(std::int64_t parameter_id) {
  const auto entry = default_keyframes.find(parameter_id);
  return entry == default_keyframes.end() ? nullptr : &entry->second.default_keyframe;
}

parameter_entry* layer_container::find_parameter_state(std::int64_t parameter_id) {
  const auto entry = default_keyframes.find(parameter_id);
  return entry == default_keyframes.end() ? nullptr : &entry->second;
}

bool layer_container::has_default_keyframe(std::int64_t parameter_id) const {
  return default_keyframes.count(parameter_id) != 0;
}

bool layer_container::is_keyframes_enabled(std::int64_t parameter_id) const {
  const auto entry = default_keyframes.find(parameter_id);
  return entry != default_keyframes.end() && entry->second.keyframes_enabled;
}

bool layer_container::is_keyframes_visible(std::int64_t parameter_id) const {
  const auto entry = default_keyframes.find(parameter_id);
  return entry != default_keyframes.end() && entry->second.keyframes_visible;
}

std::vector<std::int64_t> layer_container::get_enabled_keyframe_parameters() const {
  std::vector<std::int64_t> ids;
  for (const auto& [parameter, entry] : default_keyframes)
    if (entry.keyframes_enabled) ids.push_back(parameter);
  return ids;
}

// Each parameter contributes its default keyframe first, then its list in order. With
// all_parameters_id the result is grouped by parameter and is not in time order as a whole.
std::vector<container_keyframe*> layer_container::get_keyframes(std::int64_t parameter_id) {
  std::vector<container_keyframe*> result;
  auto append = [&](std::int64_t parameter, keyframe_list& list) {
    if (container_keyframe* first = find_default_keyframe(parameter)) result.push_back(first);
    for (const auto& keyframe : list) result.push_back(keyframe.get());
  };
  if (parameter_id != all_parameters_id) {
    // Indexing inserts an empty list for a parameter that has none yet, so this look-up can add an
    // entry to keyframe_lists.
    append(parameter_id, keyframe_lists[parameter_id]);
    return result;
  }
  for (auto& [parameter, list] : keyframe_lists) append(parameter, list);
  return result;
}

container_keyframe* layer_container::find_keyframe_at(const timing::time& t, std::int64_t parameter_id) {
  // A zero duration means the clip has no end limit. Otherwise the end itself still counts: a clip
  // from 10 s lasting 5 s is searched at 15 s but not beyond.
  if (t < start || (!duration.is_zero() && t > start + duration)) return nullptr;
  // The clip's start belongs to the default keyframe alone; the lists are not searched there.
  if (t == start) return find_default_keyframe(parameter_id);
  const timing::time relative = t - start;
  auto search = [&relative](keyframe_list& list) -> container_keyframe* {
    // The match is on exact time, not on the frame: a keyframe elsewhere within the same frame is
    // not a hit.
    const auto found = first_at_or_after(list, relative);
    return found != list.end() && (*found)->time == relative ? found->get() : nullptr;
  };
  if (parameter_id != all_parameters_id) return search(keyframe_lists[parameter_id]);
  for (auto& [parameter, list] : keyframe_lists)
    if (container_keyframe* hit = search(list)) return hit;
  return nullptr;
}

container_keyframe* layer_container::find_previous_keyframe(const timing::time& t, std::int64_t parameter_id,
                                                            bool only_shown) {
  // Nothing can precede the clip's start, where the default keyframe stands.
  if (t <= start) return nullptr;
  const timing::time relative = t - start;
  const auto shown = [this](std::int64_t p) { return is_keyframes_enabled(p) && is_keyframes_visible(p); };
  // The last keyframe of one parameter (default included) before `relative`.
  auto last_before = [&](std::int64_t parameter, keyframe_list& list) -> container_keyframe* {
    const auto after = first_at_or_after(list, relative);
    // A list keyframe before `relative` wins over the default one, which is used only when the
    // list has nothing earlier.
    if (after != list.begin()) return std::prev(after)->get();
    container_keyframe* first = find_default_keyframe(parameter);
    return first != nullptr && first->time < relative ? first : nullptr;
  };
  if (parameter_id != all_parameters_id) {
    keyframe_list& list = keyframe_lists[parameter_id];
    const bool empty = list.empty() && !has_default_keyframe(parameter_id);
    // A parameter with neither list keyframes nor a default one gives null here. One that
    // `only_shown` excludes answers with its default keyframe, without a search by time.
    if (empty || (only_shown && !shown(parameter_id))) return find_default_keyframe(parameter_id);
    return last_before(parameter_id, list);
  }
  return nearest_of_parameters(*this, t, only_shown, shown, last_before);
}

container_keyframe* layer_container::find_next_keyframe(const timing::time& t, std::int64_t parameter_id,
                                                        bool only_shown) {
  if (t < start) return find_default_keyframe(parameter_id);
  const timing::time relative = t - start;
  const auto shown = [this](std::int64_t p) { return is_keyframes_enabled(p) && is_keyframes_visible(p); };
  auto first_past = [&](std::int64_t parameter, keyframe_list& list) -> container_keyframe* {
    container_keyframe* first = find_default_keyframe(parameter);
    // The default keyframe is tested ahead of the list and, when it lies later than `relative`, is
    // returned without looking further.
    if (first != nullptr && first->time > relative) return first;
    // Strictly after, so a keyframe standing at `t` is never its own successor and repeated calls
    // move forward.
    const auto found = first_after(list, relative);
    return found == list.end() ? nullptr : found->get();
  };
  if (parameter_id != all_parameters_id) {
    keyframe_list& list = keyframe_lists[parameter_id];
    if (only_shown && !shown(parameter_id)) return nullptr;
    return first_past(parameter_id, list);
  }
  return nearest_of_parameters(*this, t, only_shown, shown, first_past);
}

// An exact hit ends the search at once. Otherwise the neighbours on both sides are compared, and a
// side without a keyframe leaves the answer to the other.
container_keyframe* layer_container::find_nearest_keyframe(const timing::time& t, std::int64_t parameter_id) {
  if (container_keyframe* at = find_keyframe_at(t, parameter_id)) return at;
  container_keyframe* previous = find_previous_keyframe(t, parameter_id, false);
  container_keyframe* next = find_next_keyframe(t, parameter_id, false);
  if (previous == nullptr) return next;
  if (next == nullptr) return previous;
  const std::int64_t frame = (t - start).to_frames();
  const std::int64_t to_next = std::llabs(next->time.to_frames() - frame);
  const std::int64_t to_previous = std::llabs(previous->time.to_frames() - frame);
  // A tie goes to the earlier keyframe: with neighbours at frames 10 and 20, frame 15 gives the
  // one at 10 and frame 16 the one at 20.
  return to_next < to_previous ? next : previous;
}

// Returns false, with `value` untouched, when there is no keyframe to take a value from. The
// single-parameter branch must keep giving the same answer as the three separate searches used for
// all_parameters_id.
bool layer_container::get_keyframed_value(const timing::time& t, std::int64_t parameter_id, double& value) {
  if (parameter_id != all_parameters_id) {
    // The searches below in one pass: one look-up of the parameter's default
    // keyframe and list, one binary search.
    const container_keyframe* first = find_default_keyframe(parameter_id);
    keyframe_list& list = keyframe_lists[parameter_id];
    const container_keyframe* previous = nullptr;
    const container_keyframe* next = nullptr;
    if (t < start) {
      // Before the clip there is only a next keyframe, so value_between holds the default
      // keyframe's value.
      next = first;
    } else {
      const timing::time relative = t - start;
      // Same limits as in find_keyframe_at: beyond the clip's end a keyframe is no longer an exact
      // hit, and the value comes from its neighbours.
      const bool inside = duration.is_zero() || !(t > start + duration);
      if (t == start && first != nullptr) {
        value = first->d_value;
        return true;
      }
      // With list keyframes at 2 s and 6 s and `relative` at 3 s, `found` is the one at 6 s; it
      // becomes `next` and the one before it `previous`.
      auto found = first_at_or_after(list, relative);
      const bool exact = found != list.end() && (*found)->time == relative;
      if (exact && inside && t != start) {
        value = (*found)->d_value;
        return true;
      }
      if (t > start) {
        if (found != list.begin())
          previous = std::prev(found)->get();
        else if (first != nullptr && first->time < relative)
          previous = first;
      }
      if (first != nullptr && first->time > relative) {
        next = first;
      } else {
        // An exact match that was not taken above is stepped over, since `next` has to lie
        // strictly after `relative`.
        if (exact) ++found;
        if (found != list.end()) next = found->get();
      }
    }
    return value_between(previous, next, t - start, value);
  }
  if (container_keyframe* at = find_keyframe_at(t, parameter_id)) {
    value = at->d_value;
    return true;
  }
  const container_keyframe* previous = find_previous_keyframe(t, parameter_id, false);
  const container_keyframe* next = find_next_keyframe(t, parameter_id, false);
  return value_between(previous, next, t - start, value);
}

// Selected default keyframes come first, then those of the lists, so callers must not expect time
// order.
std::vector<container_keyframe*> layer_container::get_selected_keyframes() {
  std::vector<container_keyframe*> result;
  for (auto& [parameter, entry] : default_keyframes)
    if (entry.default_keyframe.selected) result.push_back(&entry.default_keyframe);
  for (auto& [parameter, list] : keyframe_lists)
    for (const auto& keyframe : list)
      if (keyframe->selected) result.push_back(keyframe.get());
  return result;
}

// Null unless exactly one keyframe of the whole clip is selected and it belongs to
// current_parameter. The count is tested first because front() needs a non-empty vector.
container_keyframe* layer_container::get_single_selected_keyframe() {
  const auto selected_keyframes = get_selected_keyframes();
  if (selected_keyframes.size() != 1 || selected_keyframes.front()->parameter_name != current_parameter)
    return nullptr;
  return selected_keyframes.front();
}

bool value_between(const container_keyframe* previous, const container_keyframe* next, const timing::time& relative,
                   double& value) {
  return value_between(previous, next, relative, value, timing::get_frame_rate_milli_rounded());
}

// With a keyframe on one side only, its value is held; with none, the result is false and `value`
// is left alone. Taking `rate` as an argument lets a caller read the frame rate once for many
// values.
bool value_between(const container_keyframe* previous, const container_keyframe* next, const timing::time& relative,
                   double& value, std::int64_t rate) {
  if (previous == nullptr && next == nullptr) return false;
  if (previous == nullptr || next == nullptr) {
    value = (previous != nullptr ? previous : next)->d_value;
    return true;
  }
  // One eased end is enough to ease the whole piece: types 0 and 1 give the eased curve, and only
  // 0 with 0 gives the straight line.
  value = previous->interpolation_type != 0 || next->interpolation_type != 0
              ? interpolate_eased(*previous, *next, relative, rate)
              : interpolate_linear(*previous, *next, relative, rate);
  return true;
}

}  // namespace oxel::show
