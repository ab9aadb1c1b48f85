// The timeline's clip edits on the show model: adding clips, set points,
// duplicating, moving and copying across layers, agglutinating and removing.
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "oxel/media/fx/light_fx.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/timing/frame_rate.h"

namespace oxel::show {

using timing::time;

namespace {

time edit_frames_time(std::int64_t frames) {
  time t;
  t.from_frames(frames);
  return t;
}

// A (possibly fractional) number of frames as a time at the show's rate.
time edit_fractional_frames(double frames) {
  return time(frames * 1e9 / static_cast<double>(timing::get_frame_rate_milli_rounded()));
}

bool is_master_layer(const layer& row) { return row.holds_single_kind14_container(); }

int take_clip_id(const show_data* data) {
  return take_generated_id(next_generate_container_id, "next_generate_container_id",
                           [data] { return data ? data->get_largest_container_id() : 0; });
}

// A copy of the clip under a new id (its correction settings take it too).
std::shared_ptr<layer_container> copy_with_new_id(const layer_container& clip, const show_data* data) {
  auto copy = std::make_shared<layer_container>(clip);
  copy->set_id(take_clip_id(data));
  // A new clip: its effects take what must stay unique (a published source).
  if (copy->state.fxs) copy->state.fxs->take_own_identity();
  return copy;
}

// The selected clips of the sub-sequence with their layers, in layer order.
std::vector<std::pair<layer*, std::shared_ptr<layer_container>>> selected_with_layers(const sub_sequence& part) {
  std::vector<std::pair<layer*, std::shared_ptr<layer_container>>> out;
  for (layer* row : part.layers)
    if (row != nullptr)
      for (const auto& clip : row->containers)
        if (clip->selected) out.emplace_back(row, clip);
  return out;
}

int index_of_layer(const sub_sequence& part, const layer* row) {
  for (std::size_t i = 0; i < part.layers.size(); ++i)
    if (part.layers[i] == row) return static_cast<int>(i);
  return -1;
}

// Runs `edit` on every selected clip of the sub-sequence but master clips,
// then orders the rows again.
template <typename Edit>
void edit_selected_points(sub_sequence& part, Edit edit) {
  for (layer* row : part.layers) {
    if (row == nullptr) continue;
    bool changed = false;
    for (const auto& clip : row->containers)
      if (clip->selected && clip->state.mm != clip_kind_master) {
        edit(*clip);
        changed = true;
      }
    if (changed) row->sort_containers();
  }
}

time fade_time(double seconds) {
  time t;
  t.from_milliseconds(static_cast<double>(static_cast<std::int64_t>(seconds * 1000.0)));
  return t;
}

// Moves the clip so that the point `from_end` before its end lies at `t`,
// in frames and never to a start below 0.
void move_end_point_to(layer_container& clip, const time& t, const time& from_end) {
  if (clip.duration.to_frames() == 0) return;
  std::int64_t shift = t.to_frames() - (clip.start + clip.duration - from_end).to_frames();
  const std::int64_t start = clip.start.to_frames();
  if (start + shift < 0) shift = -start;
  clip.start = clip.start + edit_frames_time(shift);
}

// The rows a drag has ordered: the first clip moved on a row orders the
// whole row, as the row may not have been ordered; after that each moved
// clip alone goes to its place, the rest of the row being ordered.
class ordered_rows {
 public:
  void resort(layer& row, const layer_container& moved, std::int64_t old_frame) {
    if (rows_.insert(&row).second) row.sort_containers();
    else row.resort_moved_container(&moved, old_frame);
  }

 private:
  std::set<const layer*> rows_;
};

// The layer holding each clip of a sub-sequence (the first one, as
// `find_layer_of_container` answers); none for a null sub-sequence.
class layer_holders {
 public:
  explicit layer_holders(const sub_sequence* part) {
    if (part == nullptr) return;
    for (layer* row : part->layers)
      if (row != nullptr)
        for (const auto& clip : row->containers) holders_.try_emplace(clip.get(), row);
  }
  layer* find(const layer_container& clip) const {
    const auto found = holders_.find(&clip);
    return found == holders_.end() ? nullptr : found->second;
  }

 private:
  std::unordered_map<const layer_container*, layer*> holders_;
};

}  // namespace

void layer::remove_container(int container_id) {
  const auto found = std::find_if(containers.begin(), containers.end(),
                                   [container_id](const auto& clip) { return clip->id == container_id; });
  if (found != containers.end()) containers.erase(found);
}

void layer::remove_selected_containers() {
  std::erase_if(containers, [](const auto& clip) { return clip->selected; });
}

std::shared_ptr<layer_container> sub_sequence::add_container(int layer_id, const time& start, int kind) {
  layer* row = find_layer(layer_id);
  if (row == nullptr || is_master_layer(*row) || row->lock) return nullptr;
  layer_container clip;
  clip.set_id(take_clip_id(data));
  clip.start = start;
  if (kind != clip_kind_master && data != nullptr) clip.duration = data->clip_show_time;
  auto stored = row->add_container(clip);
  set_container_kind(stored, row, kind);
  stored->rebuild_kind_parameters();
  return stored;
}

std::shared_ptr<layer_container> sub_sequence::add_container_copy(int layer_id, const layer_container& clip) {
  layer* row = find_layer(layer_id);
  if (row == nullptr || is_master_layer(*row) || row->lock) return nullptr;
  return row->add_container(*copy_with_new_id(clip, data));
}

void sub_sequence::set_selected_in_point(const time& t) {
  edit_selected_points(*this, [&t](layer_container& clip) { clip.start = t; });
}

void sub_sequence::set_selected_fade_in_point(const time& t) {
  edit_selected_points(*this, [&t](layer_container& clip) { clip.start = t - fade_time(clip.state.fi); });
}

void sub_sequence::set_selected_out_point(const time& t) {
  if (t.is_zero()) return;
  edit_selected_points(*this, [&t](layer_container& clip) { move_end_point_to(clip, t, time()); });
}

void sub_sequence::set_selected_fade_out_point(const time& t) {
  if (t.is_zero()) return;
  edit_selected_points(*this,
                       [&t](layer_container& clip) { move_end_point_to(clip, t, fade_time(clip.state.fo)); });
}

void sub_sequence::shift_selected_containers(double frames, int layer_offset, bool copy) {
  const time shift = edit_fractional_frames(frames);
  ordered_rows ordered;
  for (const auto& [source, clip] : selected_with_layers(*this)) {
    const int target_index = index_of_layer(*this, source) + layer_offset;
    if (target_index < 0 || target_index >= static_cast<int>(layers.size()) || is_master_layer(*source)) continue;
    layer* target = layers[static_cast<std::size_t>(target_index)];
    if (copy) {
      auto made = copy_with_new_id(*clip, data);
      made->start = clip->start + shift;
      clip->selected = false;
      target->add_container(*made);
    } else if (target == source) {
      const std::int64_t old_frame = clip->start.to_frames();
      clip->start = clip->start + shift;
      ordered.resort(*source, *clip, old_frame);
    } else {
      layer_container moved(*clip);
      moved.start = clip->start + shift;
      source->remove_container(clip->id);
      target->add_container(moved);
    }
  }
}

void sub_sequence::duplicate_selected_containers() {
  std::vector<layer*> sources;
  for (const auto& [row, clip] : selected_with_layers(*this))
    if (std::find(sources.begin(), sources.end(), row) == sources.end()) sources.push_back(row);
  for (layer* row : sources) {
    if (is_master_layer(*row)) continue;
    current_layer_id = row->id;
    add_layer(true);
  }
  shift_selected_containers(0.0, 1, true);
}

std::shared_ptr<layer_container> sequence::add_container(int layer_id, const time& start, int kind) {
  sub_sequence* part = find_sub_sequence_of_layer(layer_id);
  return part != nullptr ? part->add_container(layer_id, start, kind) : nullptr;
}

std::shared_ptr<layer_container> sequence::add_container_copy(int layer_id, const layer_container& clip) {
  sub_sequence* part = find_sub_sequence_of_layer(layer_id);
  return part != nullptr ? part->add_container_copy(layer_id, clip) : nullptr;
}

void sequence::set_selected_in_point(const time& t) {
  for (sub_sequence* part : sub_sequences) part->set_selected_in_point(t);
}

void sequence::set_selected_fade_in_point(const time& t) {
  for (sub_sequence* part : sub_sequences) part->set_selected_fade_in_point(t);
}

void sequence::set_selected_out_point(const time& t) {
  for (sub_sequence* part : sub_sequences) part->set_selected_out_point(t);
}

void sequence::set_selected_fade_out_point(const time& t) {
  for (sub_sequence* part : sub_sequences) part->set_selected_fade_out_point(t);
}

void sequence::duplicate_selected_containers() {
  const std::vector<std::pair<int, int>> current_before = get_current_layer_ids();
  for (sub_sequence* part : sub_sequences) part->duplicate_selected_containers();
  settle_current_layer(current_before);
}

void sequence::remove_selected_containers() {
  for (sub_sequence* part : sub_sequences)
    for (layer* row : part->layers)
      if (row != nullptr && !is_master_layer(*row)) row->remove_selected_containers();
}

std::vector<std::shared_ptr<layer_container>> sequence::get_source_users(
    const std::shared_ptr<layer_container>& clip) const {
  std::vector<std::shared_ptr<layer_container>> users;
  if (!clip) return users;
  const layer* holder = find_layer_of_container(clip);
  if (holder == nullptr) return users;
  const time end = clip->start + clip->duration;
  for (const auto& other : get_containers()) {
    if (other == clip) continue;
    const bool overlaps = (clip->duration.is_zero() || other->start < end) &&
                          (other->duration.is_zero() || clip->start < other->start + other->duration);
    if (overlaps && other->uses_layer_as_source(holder->id)) users.push_back(other);
  }
  return users;
}

void sequence::move_selected_containers(double frames, int grabbed_layer_id, int target_layer_id, bool copy,
                                        bool adjust_sources) {
  std::vector<std::shared_ptr<layer_container>> clips;
  for (const auto& clip : get_selected_containers())
    if (clip->state.mm != clip_kind_master) clips.push_back(clip);
  if (clips.empty()) return;
  const auto shift_everywhere = [&] {
    for (sub_sequence* part : sub_sequences) part->shift_selected_containers(frames, 0, copy);
  };
  if (grabbed_layer_id == target_layer_id) {
    shift_everywhere();
    return;
  }
  sub_sequence* source = find_sub_sequence_of_container(clips.front()->id);
  // Each clip's layer in the source screen, looked up once: a clip keeps
  // its layer until its own turn below.
  const layer_holders holders(source);
  const bool one_screen = std::all_of(clips.begin(), clips.end(),
                                      [&](const auto& clip) { return holders.find(*clip) != nullptr; });
  if (!one_screen) {
    shift_everywhere();
    return;
  }
  sub_sequence* target = find_sub_sequence_of_layer(target_layer_id);
  if (target == nullptr) return;
  target->minimized = false;
  int base = target->get_layer_index(target_layer_id);
  if (base <= 0) base = 1;
  const int src = source->get_layer_index(grabbed_layer_id);
  if (source == target && base == src) {
    shift_everywhere();
    return;
  }
  const auto index_in_source = [&](const std::shared_ptr<layer_container>& clip) {
    return index_of_layer(*source, holders.find(*clip));
  };
  // Rows added for the clips become current as they come (the last one stays).
  const std::vector<std::pair<int, int>> current_before = get_current_layer_ids();
  // Room for every clip's row below the drop row.
  int k = base;
  for (const auto& clip : clips) {
    k = k + index_in_source(clip) - src;
    while (k >= static_cast<int>(target->layers.size())) target->add_layer(false);
    if (k > 0) {
      k = base;
    } else {
      base += 1 - k;
      k = base;
    }
  }
  std::map<int, int> users;
  if (adjust_sources)
    for (const auto& clip : clips)
      for (const auto& user : get_source_users(clip))
        if (!copy || user->selected) users[user->id] = user->id;
  std::map<int, int> layer_map;
  const time shift = edit_fractional_frames(frames);
  ordered_rows ordered;
  for (const auto& clip : clips) {
    layer* from = holders.find(*clip);
    if (from == nullptr) continue;
    const int index = std::max(1, index_of_layer(*source, from) + base - src);
    while (index >= static_cast<int>(target->layers.size())) target->add_layer(false);
    layer* to = target->layers[static_cast<std::size_t>(index)];
    layer_map[from->id] = to->id;
    if (copy) {
      auto made = copy_with_new_id(*clip, data);
      made->start = clip->start + shift;
      if (adjust_sources) {
        const auto user = users.find(clip->id);
        if (user != users.end()) user->second = made->id;
      }
      clip->selected = false;
      to->add_container(*made);
    } else if (to == from) {
      const std::int64_t old_frame = clip->start.to_frames();
      clip->start = clip->start + shift;
      ordered.resort(*from, *clip, old_frame);
    } else {
      layer_container moved(*clip);
      moved.start = clip->start + shift;
      from->remove_container(clip->id);
      to->add_container(moved);
    }
  }
  settle_current_layer(current_before);
  if (!adjust_sources) return;
  for (const auto& [user_id, mapped_id] : users)
    if (const auto user = find_container(mapped_id)) user->remap_source_layers(layer_map);
}

void sequence::agglutinate_containers(const time& ref, time& offset, int screen_id, bool move_regions) {
  std::vector<layer_container*> clips;
  for (sub_sequence* part : sub_sequences) {
    if (part == nullptr || (screen_id != -100 && part->screen_id != screen_id)) continue;
    for (layer* row : part->layers)
      if (row != nullptr)
        for (const auto& clip : row->containers)
          if (clip->state.mm != clip_kind_master && clip->start + clip->duration >= ref) clips.push_back(clip.get());
  }
  const auto limit = [&offset](const time& most) {
    if (most.to_frames() < offset.to_frames()) offset = most;
  };
  const time one_frame = edit_frames_time(1);
  // A clip or region spanning `ref` keeps at least one frame: a clip of no
  // length would play to the end of the show.
  for (const layer_container* clip : clips) {
    if (clip->start >= ref)
      limit(clip->start);
    else if (clip->duration.to_frames() > 0)
      limit(clip->duration - one_frame);
  }
  std::vector<time_region*> regions;
  if (sub_sequence* root = move_regions ? find_sub_sequence_by_screen(-1) : nullptr) {
    for (time_region& region : root->regions) {
      if (region.start + region.duration < ref) continue;
      regions.push_back(&region);
      if (region.start >= ref)
        limit(region.start);
      else
        limit(region.duration - one_frame);
    }
  }
  if (offset < time()) offset = time();
  for (layer_container* clip : clips) {
    if (clip->start >= ref)
      clip->start -= offset;
    else if (clip->duration.to_frames() > 0)
      clip->duration -= offset;
  }
  for (time_region* region : regions) {
    if (region->start >= ref)
      region->start -= offset;
    else
      region->duration -= offset;
  }
  for (sub_sequence* part : sub_sequences)
    for (layer* row : part->layers)
      if (row != nullptr) row->sort_containers();
}

}  // namespace oxel::show
