// Edits of the selected clips at one time (slice, trim in and out points)
// and the orderings every edit leaves behind.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_edits.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/sub_sequence.h"

namespace oxel::show {

namespace {

timing::time time_of_frames(std::int64_t frames) {
  timing::time t;
  t.from_frames(frames);
  return t;
}

// The value of a keyframe list at `relative` (from the clip start): the
// keyframe there, else between its neighbours (eased when either is eased),
// else the only neighbour's value. False when the list is empty.
bool list_value_at(const layer_container::keyframe_list& list, const timing::time& relative, double& value) {
  // This relies on the list being in time order: previous ends up as the last keyframe before the
  // time and next as the first one after it. Either may be null at the ends of the list.
  const container_keyframe* previous = nullptr;
  const container_keyframe* next = nullptr;
  for (const auto& keyframe : list) {
    // An exact hit returns the stored value and needs no interpolation.
    if (keyframe->time == relative) {
      value = keyframe->d_value;
      return true;
    }
    if (keyframe->time < relative)
      previous = keyframe.get();
    else if (next == nullptr)
      next = keyframe.get();
  }
  return value_between(previous, next, relative, value);
}

// The callback supplies the largest container id in the show, or 0 when there is no show data.
int take_container_id(const show_data* data) {
  return take_generated_id(next_generate_container_id, "next_generate_container_id",
                           [data] { return data ? data->get_largest_container_id() : 0; });
}

// The selected clips of the sub-sequence, layer by layer, with their layer.
std::vector<std::pair<layer*, std::shared_ptr<layer_container>>> selected_with_layers(const sub_sequence& part) {
  // The result is a separate list that shares ownership of the clips, so callers can add clips to
  // layers and sort them while they walk it.
  std::vector<std::pair<layer*, std::shared_ptr<layer_container>>> found;
  for (layer* row : part.layers)
    for (const auto& clip : row->containers)
      if (clip->selected) found.emplace_back(row, clip);
  return found;
}

// Media continuity of a cut: the first part's media ends where its new
// duration does (unless locked) and the second part's media starts there.
void continue_media(layer_container& first, layer_container& second) {
  // With media from 0 to 500 and a first part cut to 200 frames, the first part's out point and
  // the second part's in point both become 200. When the first part is at least as long as its
  // media, as with 100 frames of media in a part of 200, both parts keep their media range.
  if (first.state.mm != clip_kind_media) return;
  const std::int64_t media_frames = (first.state.oe - first.state.os).to_frames();
  if (first.duration.to_frames() >= media_frames) return;
  const timing::time q = first.state.os + first.duration;
  if (!first.state.lop) first.state.oe = q;
  if (!second.state.lip) second.state.os = first.state.oe;
}

}  // namespace

// The sort is stable, so keyframes at equal times keep their order. A parameter without a list
// gets an empty one.
void layer_container::sort_keyframes(std::int64_t parameter_id) {
  keyframe_list& list = keyframe_lists[parameter_id];
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->time < b->time; });
}

// Everything is marked changed, including keyframes that were not selected.
void layer_container::clear_keyframe_selection() {
  for (auto& [parameter, entry] : default_keyframes) {
    entry.default_keyframe.selected = false;
    entry.default_keyframe.changed = true;
  }
  for (auto& [parameter, list] : keyframe_lists)
    for (auto& keyframe : list) {
      keyframe->selected = false;
      keyframe->changed = true;
    }
}

// With later set, keyframes move back by delta after the clip's start moved earlier. Otherwise the
// start moved later by delta, so what lies before the cut goes. Keyframes at 0, 40 and 100 with a
// delta of 40 lose the first, become 0 and 60, and the value at 40 goes into the default keyframe.
void layer_container::shift_keyframes(std::int64_t parameter_id, bool later, const timing::time& delta) {
  for (auto& [parameter, list] : keyframe_lists) {
    if (parameter_id != 19 && parameter != parameter_id) continue;
    if (later) {
      for (auto& keyframe : list) {
        keyframe->time += delta;
        keyframe->changed = true;
      }
      continue;
    }
    double value = 0.0;
    // The value is sampled before the erase below, which may remove the left neighbour it is
    // interpolated from.
    const bool found = list_value_at(list, delta, value);
    // Whole frames are compared, so a keyframe within the frame of the cut is kept.
    const std::int64_t cut_frame = delta.to_frames();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [cut_frame](const auto& keyframe) { return keyframe->time.to_frames() < cut_frame; }),
               list.end());
    for (auto& keyframe : list) {
      keyframe->time -= delta;
      keyframe->changed = true;
    }
    if (container_keyframe* first = find_default_keyframe(parameter)) {
      first->changed = true;
      // An empty list has no value at the cut, and the default keyframe then keeps its own.
      if (found) first->d_value = value;
    }
  }
}

// The qualified name reaches the free function in the namespace; unqualified, the member would
// find itself and call itself without end.
void sub_sequence::clear_container_selection() { show::clear_container_selection(*this); }

void sequence::clear_container_selection() { show::clear_container_selection(*this); }

// A clip from 100 to 300 cut at 150 becomes one from 100 to 150 and one from 150 to 300. The new
// layers are made in a first pass, before any clip is cut, and the second pass puts the second
// parts on them.
void sub_sequence::slice_selected_containers(const timing::time& t, bool on_new_layers) {
  const auto selected = selected_with_layers(*this);
  // A duration of zero marks a clip with an open end, which t can cut anywhere after its start.
  const auto spans = [&t](const layer_container& clip) {
    return t > clip.start && (t < clip.start + clip.duration || clip.duration.is_zero());
  };
  if (on_new_layers) {
    // A layer is listed once however many of its clips are cut, so it gets one new layer and not
    // one for each clip.
    std::vector<layer*> cut_layers;
    for (const auto& [row, clip] : selected)
      if (spans(*clip) && std::find(cut_layers.begin(), cut_layers.end(), row) == cut_layers.end())
        cut_layers.push_back(row);
    for (layer* row : cut_layers) {
      current_layer_id = find_layer(row->id) != nullptr ? row->id : -1;
      add_layer(true);
    }
  }
  const std::int64_t cut_frame = t.to_frames();
  for (const auto& [row, clip] : selected) {
    if (clip->state.mm == clip_kind_master) continue;
    const timing::time old_start = clip->start;
    // Taken before the duration is shortened, because the second part's length is worked out from
    // the old end.
    const timing::time end = clip->start + clip->duration;
    std::shared_ptr<layer_container> second;
    // Comparing whole frames leaves a clip alone when the cut falls in its first frame or on its
    // end, so neither part is left with no frames.
    if (old_start.to_frames() < cut_frame && cut_frame < end.to_frames()) {
      // The first part is shortened before continue_media runs, which reads the new duration to
      // place the media cut.
      clip->duration = t - old_start;
      second = std::make_shared<layer_container>(*clip);
      // The copy still carries the first part's id and needs one of its own.
      second->set_id(take_container_id(data));
      second->start = t;
      second->duration = end - t;
      continue_media(*clip, *second);
      second->shift_keyframes(19, false, t - old_start);
    } else if (t > old_start && clip->duration.is_zero()) {
      clip->duration = t - old_start;
      second = std::make_shared<layer_container>(*clip);
      second->set_id(take_container_id(data));
      second->start = t;
      // The second part of an open clip stays open, while the first part now has a length.
      second->duration = timing::time();
      continue_media(*clip, *second);
      second->shift_keyframes(19, false, t - old_start);
    } else {
      continue;
    }
    // Without a next layer the second part stays on the layer it was cut from.
    layer* target = on_new_layers ? get_next_layer(row) : row;
    if (target == nullptr) target = row;
    // The selection passes to the second part, before the clip is handed to the layer.
    clip->selected = false;
    second->selected = true;
    target->add_container(*second);
  }
}

void sub_sequence::trim_selected_containers_in(const timing::time& t) {
  for (const auto& [row, clip] : selected_with_layers(*this)) {
    if (clip->state.mm == clip_kind_master) continue;
    const timing::time end = clip->start + clip->duration;
    // An in point at or past the end of a clip with a length leaves it as
    // it is (its media in point and keyframes too).
    if (!(t < end) && !clip->duration.is_zero()) continue;
    // Moving the in point from 100 to 130 gives 30: media starts 30 frames later and keyframes
    // move 30 earlier against the new start. Moving it to 80 gives -20: keyframes move 20 later
    // and the media in point stays.
    const std::int64_t diff = t.to_frames() - clip->start.to_frames();
    const timing::time delta = time_of_frames(std::llabs(diff));
    // The media in point moves just when the trim leaves some media to play and the in point is
    // not locked.
    if (clip->state.mm == clip_kind_media && diff > 0 &&
        diff < (clip->state.oe - clip->state.os).to_frames() && !clip->state.lip)
      clip->state.os += delta;
    if (t < end) {
      clip->start = t;
      clip->duration = end - t;
    } else {
      // Reached by clips with an open end, whose start moves while the duration stays zero.
      clip->start = t;
    }
    if (clip->duration < timing::time()) clip->duration = timing::time();
    clip->shift_keyframes(19, diff <= 0, delta);
    // The start has changed, so the clip may now belong elsewhere in its layer's order.
    row->sort_containers();
  }
}

// An out point at or before the clip's start leaves the duration as it is. A clip with an open end
// gets a length here.
void sub_sequence::trim_selected_containers_out(const timing::time& t) {
  for (const auto& [row, clip] : selected_with_layers(*this)) {
    if (clip->state.mm == clip_kind_master) continue;
    if (t > clip->start) clip->duration = t - clip->start;
    if (clip->duration < timing::time()) clip->duration = timing::time();
    row->sort_containers();
  }
}

void sequence::slice_selected_containers(const timing::time& t, bool on_new_layers) {
  // Taken before the cut, because slicing onto new layers changes each part's current layer while
  // it adds them; settle_current_layer gets the earlier ids.
  const std::vector<std::pair<int, int>> current_before = get_current_layer_ids();
  for (sub_sequence* part : sub_sequences) part->slice_selected_containers(t, on_new_layers);
  settle_current_layer(current_before);
}

void sequence::trim_selected_containers_in(const timing::time& t) {
  for (sub_sequence* part : sub_sequences) part->trim_selected_containers_in(t);
}

void sequence::trim_selected_containers_out(const timing::time& t) {
  for (sub_sequence* part : sub_sequences) part->trim_selected_containers_out(t);
}

}  // namespace oxel::show
