// Which clips are selected, and the keyframe edits of the clip editors.
#include <mutex>

#include "oxel/assert.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_edits.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/timing/clock.h"

namespace oxel::show {

namespace {

// Selects on every sub-sequence the clips `pick` accepts, on unlocked
// layers unless `locked_too`, after clearing the whole selection.
template <class Pick>
void select_where(sequence& seq, bool locked_too, const Pick& pick) {
  // Clearing comes first and covers locked layers too, so a clip on a locked layer loses its
  // selection even when the loop below then skips that layer.
  seq.clear_container_selection();
  for (sub_sequence* part : seq.sub_sequences)
    for (layer* row : part->layers) {
      if (row->lock && !locked_too) continue;
      // Master clips are left out whatever the predicate says, which keeps them from being
      // selected together with others.
      for (auto& clip : row->containers)
        if (clip->state.mm != clip_kind_master && pick(*clip)) clip->selected = true;
    }
}

// The clip a step from the current layer's selection or from `t` reaches.
std::shared_ptr<layer_container> step_target(const sub_sequence& part, const timing::time& t, bool forward,
                                             const timing::time& layer_end) {
  // Without a current layer, or with a locked one, there is no target and select_step leaves the
  // selection as it is.
  layer* row = part.find_layer(part.current_layer_id);
  if (row == nullptr || row->lock) return nullptr;
  // The nearest clip start after (before) `from`; `from` itself when none.
  const auto nearest_start = [row, forward](const timing::time& from) {
    // With clip starts at 0, 100 and 250, a step forward from 100 gives 250 and a step back gives
    // 0. A step forward from 250 finds nothing later and returns 250, so the same clip is reached
    // again.
    bool found = false;
    timing::time best = from;
    for (const auto& clip : row->containers) {
      const bool beyond = forward ? clip->start > from : clip->start < from;
      if (!beyond) continue;
      if (!found || (forward ? clip->start < best : clip->start > best)) best = clip->start;
      found = true;
    }
    return best;
  };
  // The step starts from the selection just when exactly one clip is selected and it lies on the
  // current layer. In other cases it starts from t.
  const auto selected = part.get_selected_containers();
  if (selected.size() == 1 && row->contains_container(selected.front()))
    return row->find_container_at(nearest_start(selected.front()->start), layer_end);
  // A clip under t is taken first, in both directions; the nearest start counts only when t falls
  // in a gap.
  if (auto under = row->find_container_at(t, layer_end)) return under;
  return row->find_container_at(nearest_start(t), layer_end);
}

// The old selection is cleared after a target is found, so a step that leads nowhere does not
// deselect anything.
void select_step(sub_sequence& part, const timing::time& t, bool forward, const timing::time& layer_end) {
  if (auto chosen = step_target(part, t, forward, layer_end)) {
    part.clear_container_selection();
    chosen->selected = true;
  }
}

}  // namespace

void sequence::select_all_containers() {
  select_where(*this, false, [](const layer_container&) { return true; });
}

void sequence::select_all_media_containers() {
  select_where(*this, false, [](const layer_container& clip) { return clip.state.mm == clip_kind_media; });
}

// Only the start of a clip decides, and the end of the range is excluded. For a range from 100 to
// 200, a clip starting at 100 is taken, while one starting at 200, or at 50 and running to 150, is
// not. Locked layers take part here, unlike in the two selections above.
void sequence::select_containers_in_range(const timing::time& a, const timing::time& b) {
  select_where(*this, true, [&a, &b](const layer_container& clip) { return a <= clip.start && clip.start < b; });
}

void sub_sequence::select_next_container(const timing::time& t, const timing::time& layer_end) {
  select_step(*this, t, true, layer_end);
}

void sub_sequence::select_previous_container(const timing::time& t, const timing::time& layer_end) {
  select_step(*this, t, false, layer_end);
}

// Each sub-sequence steps on its own current layer, with the sequence's duration passed as the
// layer end.
void sequence::select_next_container(const timing::time& t) {
  for (sub_sequence* part : sub_sequences) part->select_next_container(t, duration);
}

void sequence::select_previous_container(const timing::time& t) {
  for (sub_sequence* part : sub_sequences) part->select_previous_container(t, duration);
}

// Without toggle the given clips replace the selection; with it each given clip is flipped and the
// others stay. Ids that no clip has are skipped.
void sequence::select_containers(const std::vector<int>& container_ids, bool toggle) {
  // A master clip given alone replaces the selection even when toggling was asked for.
  if (container_ids.size() == 1) {
    const auto only = find_container(container_ids.front());
    if (only && only->state.mm == clip_kind_master) toggle = false;
  }
  if (!toggle) clear_container_selection();
  for (const int container_id : container_ids)
    if (auto clip = find_container(container_id)) clip->selected = toggle ? !clip->selected : true;
  // A master clip is only ever selected alone.
  const auto selected = get_selected_containers();
  // This looks at the whole selection, not just the given ids, so toggling another clip on beside
  // a selected master drops the master.
  if (selected.size() > 1)
    for (const auto& clip : selected)
      if (clip->state.mm == clip_kind_master) clip->selected = false;
}

// Sub-sequences that do not hold the clip keep their time; one that does is moved to the clip's
// start.
void sequence::select_container_and_seek(int container_id) {
  clear_container_selection();
  for (sub_sequence* part : sub_sequences) {
    auto clip = part->find_container(container_id);
    if (!clip) continue;
    part->clear_container_selection();
    clip->selected = true;
    part->set_time(clip->start);
  }
}

// Keyframe times count from the clip's start: with the clip at 100 and t at 130 the keyframe is
// stored at 30. Without a single selected keyframe, or with a locked one, nothing changes.
void layer_container::set_selected_keyframe_time(const timing::time& t) {
  container_keyframe* keyframe = get_single_selected_keyframe();
  if (keyframe == nullptr || keyframe->locked) return;
  keyframe->time = t - start;
  keyframe->changed = true;
  // The list has to be in time order again, because list_value_at and its neighbour search depend
  // on it.
  sort_keyframes(keyframe->parameter_name);
}

// With create set, a keyframe is added at t before the lookup. The result is false when there is
// still no keyframe there or its parameter has no default keyframe, and the value is then not
// written.
bool layer_container::set_keyframe_value(std::int64_t parameter_id, bool create, const timing::time& t,
                                         double value) {
  if (create) add_keyframe_at(t, parameter_id);
  container_keyframe* keyframe = find_keyframe_at(t, parameter_id);
  if (keyframe == nullptr) return false;
  if (!OXEL_ASSERT(has_default_keyframe(keyframe->parameter_name), "kfi != 0")) return false;
  keyframe->d_value = value;
  keyframe->changed = true;
  return true;
}

namespace {

// The value is given on the parameter's own scale, but the handle stores its distance from the
// keyframe: 0.8 on a keyframe of 0.5 is kept as 0.3.
void set_ease(layer_container& clip, std::int64_t parameter_id, bool create, const timing::time& t, double value,
              bool incoming) {
  if (create) clip.add_keyframe_at(t, parameter_id);
  container_keyframe* keyframe = clip.find_keyframe_at(t, parameter_id);
  if (keyframe == nullptr) return;
  auto& moved = incoming ? keyframe->ease_in : keyframe->ease_out;
  auto& other = incoming ? keyframe->ease_out : keyframe->ease_in;
  moved.second = value - keyframe->d_value;
  keyframe->changed = true;
  // Interpolation type 1 keeps both handles on one straight line through the keyframe, so a moved
  // handle of (2, 0.3) makes the other (-2, -0.3).
  if (keyframe->interpolation_type == 1) other = {-moved.first, -moved.second};
}

}  // namespace

void layer_container::set_keyframe_ease_in(std::int64_t parameter_id, bool create, const timing::time& t,
                                           double value) {
  set_ease(*this, parameter_id, create, t, value, true);
}

void layer_container::set_keyframe_ease_out(std::int64_t parameter_id, bool create, const timing::time& t,
                                            double value) {
  set_ease(*this, parameter_id, create, t, value, false);
}

namespace {

// The parameter's entry, or every entry for id 19.
template <class Apply>
void for_parameters(layer_container& clip, std::int64_t parameter_id, const Apply& apply) {
  // Ids are looked up among the default keyframes, so a parameter without a default entry is
  // passed over without an error.
  if (parameter_id == all_parameters_id) {
    for (auto& [parameter, entry] : clip.default_keyframes) apply(parameter, entry);
    return;
  }
  const auto entry = clip.default_keyframes.find(parameter_id);
  if (entry != clip.default_keyframes.end()) apply(parameter_id, entry->second);
}

}  // namespace

void layer_container::set_keyframes_changed(std::int64_t parameter_id, bool value) {
  for_parameters(*this, parameter_id, [this, value](std::int64_t parameter, parameter_entry& entry) {
    entry.changed = value;
    entry.default_keyframe.changed = value;
    // Indexing creates an empty list for a parameter that had none. The surrounding loop runs over
    // default_keyframes, so this insertion does not disturb it.
    for (auto& keyframe : keyframe_lists[parameter]) keyframe->changed = value;
  });
}

// Just the switch of the entry changes; the keyframes stay in their list and can be enabled again
// later.
void layer_container::set_keyframes_enabled(std::int64_t parameter_id, bool enabled) {
  for_parameters(*this, parameter_id, [enabled](std::int64_t, parameter_entry& entry) {
    entry.changed = true;
    entry.keyframes_enabled = enabled;
  });
}

void layer_container::set_keyframes_visible(std::int64_t parameter_id, bool value) {
  for_parameters(*this, parameter_id, [this, value](std::int64_t parameter, parameter_entry& entry) {
    entry.keyframes_visible = value;
    // Hiding also deselects the keyframes, so none stays selected while it cannot be seen. Showing
    // them again does not bring the selection back.
    if (value) return;
    entry.default_keyframe.selected = false;
    entry.default_keyframe.changed = true;
    for (auto& keyframe : keyframe_lists[parameter]) {
      keyframe->selected = false;
      keyframe->changed = true;
    }
  });
}

}  // namespace oxel::show
