/*
 * Builds, copies and edits the keyframe data of a timeline clip and works out where the clip runs
 * on its layer. Two maps keyed by parameter id carry the data: default_keyframes says which
 * parameters the clip has and holds their base values, and keyframe_lists holds the animation on
 * top. A parameter without an entry in the first map gets no new keyframes, so entries have to be
 * in place before keyframes are added or read in. Keyframe times are stored relative to the clip's
 * start, while callers mostly pass show time. Edits set changed marks on the entries or keyframes
 * they touch.
 */
#include "oxel/show/layer_container.h"

#include <algorithm>
#include <cmath>

#include "oxel/assert.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/clip_parameters.h"
#include "oxel/show/layer.h"
#include "oxel/graph/auto_parameter.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/panels/color_correction_slot_parameters.h"
#include "oxel/singleton.h"

namespace oxel::show {

layer* composer::find_source_layer(int layer_id) const {
  for (layer* candidate : candidate_layers)
    if (candidate != nullptr && candidate->id == layer_id) return candidate;
  return nullptr;
}

layer_container::layer_container() {
  // Only the common parameters are entered here; those of a particular kind come from
  // rebuild_kind_parameters once state.mm is set.
  for (const auto& row : get_clip_parameters())
    if (is_common_clip_parameter(row.id)) default_keyframes[row.id] = parameter_entry::from_row(row);
  add_color_correction_keyframes();
}

layer_container::layer_container(const layer_container& other) { *this = other; }

layer_container& layer_container::operator=(const layer_container& other) {
  // Without this test a self-assignment would clear keyframe_lists below and then copy from the
  // emptied map.
  if (this == &other) return *this;
  composer_ = other.composer_;
  start = other.start;
  duration = other.duration;
  name = other.name;
  selected = other.selected;
  id = other.id;
  default_keyframes = other.default_keyframes;
  keyframe_lists.clear();
  for (const auto& [parameter, list] : other.keyframe_lists) {
    auto& copy = keyframe_lists[parameter];
    // The lists own their keyframes through unique_ptr, so each one is cloned; editing the copy
    // leaves the source clip's animation alone.
    for (const auto& keyframe : list) copy.push_back(std::make_unique<container_keyframe>(*keyframe));
  }
  current_parameter = other.current_parameter;
  state = other.state;
  values = other.values;
  changed = true;
  return *this;
}

layer_container::~layer_container() { clear_keyframes(all_parameters_id); }

void layer_container::add_color_correction_keyframes() {
  const auto* cc = singleton<color_correction_interface>::get_instance();
  for (const auto& parameter : cc->get_exposable_parameters()) {
    if (!exposed_is_keyframed(*parameter)) continue;
    // Each component gets its own consecutive id: a parameter with id 40 and three components
    // yields base + 40, base + 41 and base + 42.
    for (int k = 0; k < exposed_component_count(*parameter); ++k) {
      const std::int64_t id = color_correction_parameter_base + parameter->id + k;
      // Existing entries are left as they are, so calling this again keeps values already set.
      if (default_keyframes.count(id) == 0)
        default_keyframes[id] = parameter_entry::without_row(id, exposed_component_value(*parameter, k));
    }
  }
}

void layer_container::clear_keyframes(std::int64_t parameter_id) {
  if (parameter_id == all_parameters_id) {
    // The marking has to come first, because the loop finds the affected parameters through the
    // lists that are about to go.
    for (const auto& [parameter, list] : keyframe_lists)
      if (parameter_entry* entry = find_parameter_state(parameter)) entry->changed = true;
    keyframe_lists.clear();
    return;
  }
  keyframe_lists[parameter_id].clear();
}

void layer_container::delete_selected_keyframes() {
  for (auto& [parameter, list] : keyframe_lists) {
    const auto kept = std::remove_if(list.begin(), list.end(), [](const auto& k) { return k->selected; });
    // A list that loses nothing is skipped, so its parameter isn't marked changed.
    if (kept == list.end()) continue;
    list.erase(kept, list.end());
    if (parameter_entry* entry = find_parameter_state(parameter)) entry->changed = true;
  }
}

container_keyframe* layer_container::add_keyframe_at(const timing::time& at, std::int64_t parameter_id) {
  if (!has_default_keyframe(parameter_id)) return nullptr;
  // This comes before the start-frame test so that a request exactly at the clip's start can still
  // return the default keyframe.
  if (container_keyframe* existing = find_keyframe_at(at, parameter_id)) return existing;
  if (start.to_frames() >= at.to_frames()) return nullptr;
  container_keyframe* previous = find_previous_keyframe(at, parameter_id, false);
  container_keyframe* next = find_next_keyframe(at, parameter_id, false);
  // With a neighbour on one side only, that keyframe stands in for both, so the new one takes its
  // value. With none at all, value_between returns false and d_value keeps its initial value.
  if (previous == nullptr) previous = next;
  if (next == nullptr) next = previous;
  const timing::time relative = at - start;
  auto keyframe = std::make_unique<container_keyframe>();
  keyframe->parameter_name = parameter_id;
  keyframe->time = relative;
  double value = 0.0;
  if (value_between(previous, next, relative, value)) keyframe->d_value = value;
  keyframe->changed = true;
  keyframe->compute_ease_handles(previous, next, true);
  // After the keyframes of its time, as appending and a stable sort by time
  // would place it.
  auto& list = keyframe_lists[parameter_id];
  // For times 1, 2, 2, 3 and a new keyframe at 2, upper_bound gives the position of the 3, so the
  // new one lands behind both equals and the list stays sorted.
  const auto place = std::upper_bound(list.begin(), list.end(), relative,
                                      [](const timing::time& t, const auto& k) { return t < k->time; });
  return list.insert(place, std::move(keyframe))->get();
}

parameter_entry* layer_container::add_default_keyframe(std::int64_t parameter_id, const parameter_entry& source) {
  const bool absent = default_keyframes.count(parameter_id) == 0;
  if (!OXEL_ASSERT(absent, "default_ck == 0")) return nullptr;
  parameter_entry& entry = default_keyframes[parameter_id] = source;
  // The source entry may have been made for another parameter, so its keyframe is renamed to the
  // id it is now stored under.
  entry.default_keyframe.parameter_name = parameter_id;
  return &entry;
}

std::string layer_container::get_kind_name() const { return get_clip_kind_name(state.mm); }

const std::string& layer_container::get_name() const {
  if (!name.empty()) return name;
  if (!state.mn2.empty()) return state.mn2;
  return get_clip_kind_name(state.mm);
}

// A negative frame count passes this test as well as zero.
bool layer_container::runs_on() const { return duration.to_frames() < 1; }

clip_span get_clip_span(const layer_container& clip, const layer_container* next, const timing::time& layer_end) {
  clip_span span;
  span.start = clip.start;
  span.cut = next != nullptr ? next->start : layer_end;
  span.runs_on = clip.runs_on();
  span.out = span.runs_on ? std::max(clip.start, span.cut) : clip.start + clip.duration;
  // A clip starting at 10 s with a 5 s duration and a next clip at 12 s has out 15 s, cut 12 s and
  // end 12 s. The outer max keeps end from falling before start when cut lies earlier, as with a
  // layer end of 8 s, which gives an empty span at 10 s.
  span.end = std::max(clip.start, std::min(span.out, span.cut));
  return span;
}

container_keyframe* layer_container::set_keyframe(const container_keyframe& read) {
  if (!has_default_keyframe(read.parameter_name) && read.parameter_name >= fx_graph_parameter_base &&
      state.mm == clip_kind_fx_graph) {
    // A graph source the clip keyframes has its entry only once the user
    // asked for it: a read record brings it back (with the source's name and
    // range while the graph is there).
    if (add_graph_default_keyframe(read.parameter_name) == nullptr)
      default_keyframes.emplace(read.parameter_name, parameter_entry::without_row(read.parameter_name, 0.0));
  }
  // Asked again because the graph branch above may just have added the entry.
  if (!has_default_keyframe(read.parameter_name)) {
    // A parameter of an effect kept as its text gets its entry as it is met.
    const auto* stack = dynamic_cast<const media::fx::stack_fx*>(state.fxs.get());
    if (stack == nullptr || !stack->is_kept_parameter(read.parameter_name)) return nullptr;
    default_keyframes.emplace(read.parameter_name, parameter_entry::without_row(read.parameter_name, 0.0));
  }
  container_keyframe* target = add_keyframe_at(start + read.time, read.parameter_name);
  if (target == nullptr) return nullptr;
  // The assignment below overwrites the whole keyframe, so the lock is saved first and put back
  // afterwards.
  const bool locked = target->locked;
  *target = read;
  target->locked = locked;
  target->changed = true;
  // The record may carry a time within the frame the keyframe was found on.
  sort_keyframes(read.parameter_name);
  return target;
}

// Reads state.mm and state.fxs, so both must already hold the new kind and effects when this is
// called.
void layer_container::rebuild_kind_parameters() {
  const auto& cc = singleton<color_correction_interface>::get_instance()->get_exposable_parameters();
  auto kept = [&cc](std::int64_t id) {
    if (is_common_clip_parameter(id)) return true;
    for (const auto& parameter : cc)
      if (color_correction_parameter_base + parameter->id == id) return true;
    return false;
  };
  for (auto it = default_keyframes.begin(); it != default_keyframes.end();)
    it = kept(it->first) ? std::next(it) : default_keyframes.erase(it);
  // Lists are filtered by the same rule as entries, so no animation is left behind for a parameter
  // that was dropped.
  for (auto it = keyframe_lists.begin(); it != keyframe_lists.end();)
    it = kept(it->first) ? std::next(it) : keyframe_lists.erase(it);

  const std::vector<std::int64_t> own = get_kind_clip_parameter_ids(state.mm);
  for (const std::int64_t id : own)
    if (const clip_parameter* row = find_clip_parameter(id)) default_keyframes[id] = parameter_entry::from_row(*row);
  add_stack_fx_keyframes();
  add_color_correction_keyframes();
}

void layer_container::add_stack_fx_keyframes() {
  const auto* stack = dynamic_cast<const media::fx::stack_fx*>(state.fxs.get());
  if (stack == nullptr) return;
  for (const auto& e : stack->entries) {
    if (!e.fx) continue;  // a kept record: its effect's parameters are not known
    for (const int parameter : e.fx->get_parameter_ids()) {
      // Entry ids are offset by the effect's own base: an entry with id 5000 and parameter 3 gives
      // 5003. Widening before the addition keeps the sum from overflowing int.
      const std::int64_t id = static_cast<std::int64_t>(e.id) + parameter;
      if (default_keyframes.count(id) == 0) add_default_keyframe(id);
    }
  }
}

double layer_container::get_default_value(std::int64_t parameter_id) const {
  const auto entry = default_keyframes.find(parameter_id);
  // A result of 0 can also be a real default; has_default_keyframe tells the two apart.
  return entry == default_keyframes.end() ? 0.0 : entry->second.default_keyframe.d_value;
}

void layer_container::set_id(int clip_id) {
  id = clip_id;
  state.set_id(clip_id);
}

}  // namespace oxel::show
