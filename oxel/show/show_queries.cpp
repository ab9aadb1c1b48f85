/*
 * Answers questions about the show tree, where sequences hold sub-sequences, these hold layers and
 * layers hold clips. Lookups run from the top down in list order and mostly stop at the first
 * match; a miss gives null, -1 or an empty list. What is current is stored as ids (sequence,
 * screen, layer) and resolved again at each call, so an id whose object is gone simply finds
 * nothing. The sequence interface picks the sequence first, optionally stepping into the one a
 * selected composition clip plays, and passes the question down. Nearly everything only reads;
 * is_source_adjustment_needed also unfolds a sub-sequence.
 */
#include <algorithm>

#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"

namespace oxel::show {

namespace {

// The two vectors must be different objects, because insert may not take its range from the vector
// it grows.
template <class T>
void append(std::vector<T>& to, const std::vector<T>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

// Clips.

bool layer_container::uses_layer_as_source(int layer_id) const {
  // The clip's kind decides which stored ids count as sources. A proxy with fs1 = 4 and fs2 = 7
  // uses layer 4 but not layer 7, while an fx stack with the same values uses both.
  switch (state.mm) {
    case clip_kind_fx_stack:
    case clip_kind_volumetric_fx:
      return state.fs1 == layer_id || state.fs2 == layer_id;
    case clip_kind_proxy:
    case clip_kind_virtual_projector:
      return state.fs1 == layer_id;
    default:
      return false;
  }
}

// Layers.

std::shared_ptr<layer_container> layer::get_container_at(int index) const {
  if (index < 0 || index >= static_cast<int>(containers.size())) return nullptr;
  return containers[static_cast<std::size_t>(index)];
}

// Relies on the clips being sorted by start. Going from the back, the first clip that has started
// decides alone: if it has already ended the answer is null, and earlier clips are not tried. Ends
// are inclusive, so with clips at 0 to 10 and 10 to 20, time 10 matches both and gives the later
// one.
std::shared_ptr<layer_container> layer::find_container_at(const timing::time& t, const timing::time& layer_end) const {
  for (std::size_t i = containers.size(); i-- > 0;) {
    const auto& clip = containers[i];
    if (!(clip->start <= t)) continue;
    return t <= get_clip_span(i, layer_end).end ? clip : nullptr;
  }
  return nullptr;
}

bool layer::contains_container(const std::shared_ptr<layer_container>& clip) const {
  return std::any_of(containers.begin(), containers.end(), [&](const auto& c) { return c == clip; });
}

// Gives fs1 whatever the clip's kind, so a value here does not mean that uses_layer_as_source
// would accept it; -1 also stands for no current clip.
int layer::get_current_source_layer_id() const {
  const auto clip = get_current_container();
  return clip ? clip->state.fs1 : -1;
}

int layer::get_current_second_source_layer_id() const {
  const auto clip = get_current_container();
  return clip ? clip->state.fs2 : -1;
}

// The global switch wins over the clip's own setting and applies even when the layer has no
// current clip. A layer without show data falls through to the clip.
bool layer::is_free_run() const {
  if (data != nullptr && data->global_free_run) return true;
  const auto clip = get_current_container();
  return clip && clip->values.free_run;
}

bool layer::has_playable_current_container() const {
  const auto clip = get_current_container();
  return clip && clip->state.mm != clip_kind_empty;
}

// The size test comes first so that front() is never called on an empty list.
// sub_sequence::get_displayed_layers keeps such a row on display when its sub-sequence is
// minimized.
bool layer::holds_single_kind14_container() const {
  return containers.size() == 1 && containers.front()->state.mm == clip_kind_master;
}

// Sub-sequences.

layer* find_layer_in_sub_sequences(const sub_sequence* first, int layer_id, const sub_sequence* second) {
  // The first sub-sequence takes precedence when both hold the id; either pointer may be null.
  if (first != nullptr)
    if (layer* found = first->find_layer(layer_id)) return found;
  return second != nullptr ? second->find_layer(layer_id) : nullptr;
}

std::shared_ptr<layer_container> sub_sequence::find_container(int container_id) const {
  // The list of rows may contain null entries, so they are skipped here and in the other walks of
  // this class.
  for (const layer* row : layers)
    if (row != nullptr)
      if (auto clip = row->find_container(container_id)) return clip;
  return nullptr;
}

std::vector<std::shared_ptr<layer_container>> sub_sequence::get_containers() const {
  std::vector<std::shared_ptr<layer_container>> all;
  for (const layer* row : layers)
    if (row != nullptr) append(all, row->containers);
  return all;
}

std::vector<std::shared_ptr<layer_container>> sub_sequence::get_selected_containers() const {
  std::vector<std::shared_ptr<layer_container>> selected;
  for (const layer* row : layers)
    if (row != nullptr)
      for (const auto& clip : row->containers)
        if (clip->selected) selected.push_back(clip);
  return selected;
}

std::vector<int> sub_sequence::get_selected_container_ids() const {
  std::vector<int> ids;
  for (const auto& clip : get_selected_containers()) ids.push_back(clip->id);
  return ids;
}

// Needs exactly one selected clip: two selected clips give null just as none does.
std::shared_ptr<layer_container> sub_sequence::get_single_selected_container() const {
  const auto selected = get_selected_containers();
  return selected.size() == 1 ? selected.front() : nullptr;
}

layer* sub_sequence::get_current_layer() const { return find_layer(current_layer_id); }

bool sub_sequence::has_layer(int layer_id) const { return find_layer(layer_id) != nullptr; }

// The pointer leads into the regions list itself, so it must not be kept across a change that adds
// or removes regions.
time_region* sub_sequence::find_region(int region_id) {
  for (auto& region : regions)
    if (region.id == region_id) return &region;
  return nullptr;
}

time_region* sub_sequence::get_current_region() { return find_region(current_region_id); }

// Clips are matched by pointer, not by id, so a copy of a clip is not found.
layer* sub_sequence::find_layer_of_container(const std::shared_ptr<layer_container>& clip) const {
  for (layer* row : layers)
    if (row != nullptr && row->contains_container(clip)) return row;
  return nullptr;
}

layer* sub_sequence::get_layer_at(int index) const {
  if (index < 0 || index >= static_cast<int>(layers.size())) return nullptr;
  return layers[static_cast<std::size_t>(index)];
}

// Null rows count towards the index, which keeps it usable with get_layer_at.
int sub_sequence::get_layer_index(int layer_id) const {
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (layers[i] != nullptr && layers[i]->id == layer_id) return static_cast<int>(i);
  return -1;
}

int sub_sequence::get_current_layer_index() const { return get_layer_index(current_layer_id); }

// For the last row the index runs one past the end and get_layer_at turns it into null.
layer* sub_sequence::get_next_layer(const layer* row) const {
  if (row == nullptr) return nullptr;
  return get_layer_at(get_layer_index(row->id) + 1);
}

std::vector<layer*> sub_sequence::get_displayed_layers() const {
  std::vector<layer*> shown;
  if (!visible) return shown;
  // Minimizing hides the rows except those holding a single master clip; an invisible sub-sequence
  // has already returned an empty list above.
  for (layer* row : layers)
    if (row != nullptr && (row->holds_single_kind14_container() || !minimized)) shown.push_back(row);
  return shown;
}

// Sequences.

std::shared_ptr<layer_container> sequence::find_container(int container_id) const {
  // Unlike the rows of a sub-sequence, the entries of sub_sequences are used without a null test
  // throughout, so the list must not hold null.
  for (const sub_sequence* part : sub_sequences)
    if (auto clip = part->find_container(container_id)) return clip;
  return nullptr;
}

std::vector<std::shared_ptr<layer_container>> sequence::get_containers() const {
  std::vector<std::shared_ptr<layer_container>> all;
  for (const sub_sequence* part : sub_sequences) append(all, part->get_containers());
  return all;
}

std::vector<std::shared_ptr<layer_container>> sequence::get_selected_containers() const {
  std::vector<std::shared_ptr<layer_container>> all;
  for (const sub_sequence* part : sub_sequences) append(all, part->get_selected_containers());
  return all;
}

std::vector<int> sequence::get_selected_container_ids() const {
  std::vector<int> ids;
  for (const sub_sequence* part : sub_sequences) append(ids, part->get_selected_container_ids());
  return ids;
}

// The count of one applies to each sub-sequence by itself, not to the whole sequence. With two
// clips selected in the first sub-sequence and one in the second, the answer is the second's clip.
std::shared_ptr<layer_container> sequence::get_single_selected_container() const {
  for (const sub_sequence* part : sub_sequences)
    if (auto clip = part->get_single_selected_container()) return clip;
  return nullptr;
}

layer* sequence::find_layer(int layer_id) const {
  for (const sub_sequence* part : sub_sequences)
    if (layer* row = part->find_layer(layer_id)) return row;
  return nullptr;
}

layer* sequence::find_layer_of_container(const std::shared_ptr<layer_container>& clip) const {
  for (const sub_sequence* part : sub_sequences)
    if (layer* row = part->find_layer_of_container(clip)) return row;
  return nullptr;
}

clip_span sequence::get_clip_span(const layer_container& clip) const {
  for (const sub_sequence* part : sub_sequences)
    for (const layer* row : part->layers) {
      if (row == nullptr) continue;
      // The clip is recognised by its address, because the row's own get_clip_span wants its
      // index. The argument must therefore be the held clip and not a copy.
      for (std::size_t i = 0; i < row->containers.size(); ++i)
        if (row->containers[i].get() == &clip) return row->get_clip_span(i, duration);
    }
  // A clip that no row holds is measured by the free function; the qualifier is needed since the
  // member of the same name hides it.
  return show::get_clip_span(clip, nullptr, duration);
}

std::vector<layer*> sequence::get_layers() const {
  std::vector<layer*> all;
  for (const sub_sequence* part : sub_sequences) append(all, part->layers);
  return all;
}

// The index runs through all sub-sequences in order, null rows included. With three rows in the
// first sub-sequence, the first row of the second has index 3, while sub_sequence::get_layer_index
// gives 0 for it.
int sequence::get_layer_index(int layer_id) const {
  const auto all = get_layers();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] != nullptr && all[i]->id == layer_id) return static_cast<int>(i);
  return -1;
}

// Each sub-sequence keeps a current layer of its own. The first one that resolves to a row wins,
// whether or not its sub-sequence is the current one.
layer* sequence::get_current_layer() const {
  for (const sub_sequence* part : sub_sequences)
    if (layer* row = part->get_current_layer()) return row;
  return nullptr;
}

// Gives the stored id without looking the layer up, so it can name a layer that get_current_layer
// does not find.
int sequence::get_first_current_layer_id() const {
  for (const sub_sequence* part : sub_sequences)
    if (part->current_layer_id != -1) return part->current_layer_id;
  return -1;
}

sub_sequence* sequence::get_current_sub_sequence() const {
  sub_sequence* current = nullptr;
  // There is no early exit, so when several sub-sequences share the current screen id the last one
  // is taken.
  for (sub_sequence* part : sub_sequences)
    if (part->screen_id == current_screen_id) current = part;
  return current;
}

int sequence::get_current_sub_sequence_id() const {
  const sub_sequence* current = get_current_sub_sequence();
  return current != nullptr ? current->id : -1;
}

sub_sequence* sequence::get_sub_sequence_at(int index) const {
  if (index < 0 || index >= static_cast<int>(sub_sequences.size())) return nullptr;
  return sub_sequences[static_cast<std::size_t>(index)];
}

sub_sequence* sequence::find_sub_sequence_of_layer(int layer_id) const {
  for (sub_sequence* part : sub_sequences)
    if (part->has_layer(layer_id)) return part;
  return nullptr;
}

sub_sequence* sequence::find_sub_sequence_of_container(int container_id) const {
  for (sub_sequence* part : sub_sequences)
    if (part->find_container(container_id)) return part;
  return nullptr;
}

// The root is the sub-sequence with screen id -1. The caller gets a copy of its regions, and
// changes to that copy do not reach the sequence.
std::vector<time_region> sequence::get_root_regions() const {
  for (const sub_sequence* part : sub_sequences)
    if (part->screen_id == -1) return part->regions;
  return {};
}

std::pair<int, int> sequence::get_screen_resolution(int screen_id) { return resolutions[screen_id]; }

std::vector<sub_sequence*> sequence::get_playing_sub_sequences() const {
  std::vector<sub_sequence*> playing;
  for (sub_sequence* part : sub_sequences)
    if (part->active && part->enabled && !part->ite) playing.push_back(part);
  return playing;
}

// Here active is not asked, unlike in get_playing_sub_sequences. The two lists never overlap, as
// one requires ite and the other excludes it.
std::vector<sub_sequence*> sequence::get_own_clock_sub_sequences() const {
  std::vector<sub_sequence*> own;
  for (sub_sequence* part : sub_sequences)
    if (part->enabled && part->ite) own.push_back(part);
  return own;
}

std::vector<layer*> sequence::get_playing_layers() const {
  std::vector<layer*> all;
  for (const sub_sequence* part : get_playing_sub_sequences()) append(all, part->layers);
  return all;
}

// This is not the complement of get_playing_layers: a sub-sequence that is active, enabled and has
// ite set appears in neither.
std::vector<layer*> sequence::get_stopped_layers() const {
  std::vector<layer*> all;
  for (const sub_sequence* part : sub_sequences)
    if (!part->active || !part->enabled) append(all, part->layers);
  return all;
}

std::vector<layer*> sequence::get_sync_layers() const {
  std::vector<layer*> all;
  for (const sub_sequence* part : sub_sequences) {
    if (!part->ite) {
      append(all, part->layers);
      continue;
    }
    // A sub-sequence with ite set contributes the layers of the sequence linked under its screen
    // id in place of its own, and nothing when there is no link.
    const auto linked = linked_sequences.find(part->screen_id);
    if (linked != linked_sequences.end() && linked->second) append(all, linked->second->first.get_layers());
  }
  return all;
}

bool sequence::has_overlapping_source_user(const std::shared_ptr<layer_container>& clip) const {
  // A clip that this sequence does not hold has no layer another clip could use as source, so the
  // search over all clips is spared.
  if (!clip || find_layer_of_container(clip) == nullptr) return false;
  for (const auto& other : get_containers())
    if (other != clip && clip_uses_layer_of(*other, *clip)) return true;
  return false;
}

// True when the user clip names the layer holding the other clip as a source and both share some
// time. The layer comes from the clip's place in the tree, found by address.
bool sequence::clip_uses_layer_of(const layer_container& user, const layer_container& clip) const {
  const layer* holder = nullptr;
  for (const sub_sequence* part : sub_sequences)
    for (const layer* row : part->layers)
      for (const auto& held : row->containers)
        if (held.get() == &clip) holder = row;
  if (holder == nullptr) return false;
  const double start = clip.start.get_usec();
  const double length = clip.duration.get_usec();
  const double other_start = user.start.get_usec();
  const double other_length = user.duration.get_usec();
  // A length of 0 means the clip has no end. Bounds are strict, so clips that only touch do not
  // overlap: with a clip at 10 of length 5, a user at 15 fails 15 < 15. Were the clip's length 0,
  // a user at 100 would overlap it.
  const bool overlaps = (length == 0.0 || other_start < start + length) &&
                        (other_length == 0.0 || start < other_start + other_length);
  return overlaps && user.uses_layer_as_source(holder->id);
}

// Tells whether moving the selected clips between the layers would affect clips that use them as a
// source. A copy leaves the originals in place and never needs it. Master clips are ignored, and
// the rest must all lie in one sub-sequence.
bool sequence::is_source_adjustment_needed(int from_layer_id, int to_layer_id, bool copy) {
  if (copy) return false;
  std::vector<std::shared_ptr<layer_container>> clips;
  for (const auto& clip : get_selected_containers())
    if (clip->state.mm != clip_kind_master) clips.push_back(clip);
  if (clips.empty()) return false;
  const sub_sequence* source = find_sub_sequence_of_container(clips.front()->id);
  for (const auto& clip : clips)
    if (source == nullptr || find_sub_sequence_of_container(clip->id) != source) return false;
  if (from_layer_id == to_layer_id) return false;
  sub_sequence* target = find_sub_sequence_of_layer(to_layer_id);
  if (target == nullptr) return false;
  // The target is unfolded before the remaining tests, so this change stays even when the answer
  // is false.
  target->minimized = false;
  int t = target->get_layer_index(to_layer_id);
  // Row 0 is not taken as a destination; index 0 becomes 1. Moving from row 1 to row 0 of the same
  // sub-sequence thus counts as no move and answers false below.
  if (t <= 0) t = 1;
  // The loop above has already returned when source is null, so it can be used here without a
  // test.
  const int s = find_layer(from_layer_id) == nullptr ? 0 : source->get_layer_index(from_layer_id);
  if (source == target && s == t) return false;
  for (const auto& clip : clips)
    for (const auto& other : get_containers())
      if (other != clip && clip_uses_layer_of(*other, *clip)) return true;
  return false;
}

std::vector<layer*> sequence::get_displayed_layers() const {
  std::vector<layer*> all;
  for (const sub_sequence* part : sub_sequences)
    if (part->visible) append(all, part->get_displayed_layers());
  return all;
}

// Collects the root's rows first and the layer's own sub-sequence after them. For a layer at index
// 3 outside the root, with four root rows, that is root rows 1 to 3, then own rows 1 and 2. A
// layer in the root gets only the rows before it. Row 0 is left out of both ranges.
std::vector<layer*> sequence::get_layers_below(int layer_id) const {
  std::vector<layer*> below;
  const sub_sequence* s = find_sub_sequence_of_layer(layer_id);
  const sub_sequence* m = nullptr;
  for (const sub_sequence* part : sub_sequences)
    if (part->screen_id == -1) {
      m = part;
      break;
    }
  if (s == nullptr || m == nullptr) return below;
  const int index = s->get_layer_index(layer_id);
  const auto take = [&below](const sub_sequence* from, int first, int last) {
    for (int i = first; i <= last; ++i)
      if (layer* row = from->get_layer_at(i)) below.push_back(row);
  };
  if (s->id != m->id) {
    take(m, 1, static_cast<int>(m->layers.size()) - 1);
    // Row 0 of the layer's sub-sequence is added only when its linked id leads to an existing
    // sub-sequence.
    if (s->linked_id != -1 && find_sub_sequence(s->linked_id) != nullptr && !s->layers.empty())
      below.push_back(s->layers.front());
  }
  take(s, 1, index - 1);
  return below;
}

// The sequence interface.

sequence* sequence_interface::get_current_sequence(bool follow) const {
  // Following goes one step only: a composition selected inside the played sequence is not
  // entered. If the clip's sequence does not exist, the current one is kept.
  sequence* current = find_sequence(current_sequence_id);
  if (follow && follow_composition && current != nullptr) {
    const auto clip = current->get_single_selected_container();
    if (clip && clip->state.mm == clip_kind_composition)
      if (sequence* played = find_sequence(clip->state.comst.id)) return played;
  }
  return current;
}

timing::time sequence_interface::get_composition_time() const {
  const sequence* current = find_sequence(current_sequence_id);
  if (current == nullptr || data == nullptr) return timing::time(0.0);
  const auto clip = current->get_single_selected_container();
  if (!clip || clip->state.mm != clip_kind_composition) return timing::time(0.0);
  const layer* row = current->get_current_layer();
  if (row == nullptr) return timing::time(0.0);
  // The clock is read once so that both range tests and the conversion use the same moment. Both
  // ends are inclusive and a zero duration has no end: a clip at 10 of duration 5 still counts at
  // 15.
  const timing::time now = data->master_clock.get_current_time();
  const bool started = now >= clip->start;
  const bool not_ended = clip->duration.is_zero() || now <= clip->start + clip->duration;
  const sequence* played = find_sequence(clip->state.comst.id);
  if (!started || !not_ended || played == nullptr) return timing::time(0.0);
  timing::time result;
  row->get_composition_time(result, now, played->duration);
  return result;
}

int sequence_interface::get_current_sequence_id(bool follow) const {
  if (follow && follow_composition)
    if (const sequence* current = find_sequence(current_sequence_id)) {
      const auto clip = current->get_single_selected_container();
      // The clip's id is returned without checking that such a sequence exists, whereas
      // get_current_sequence falls back to the current one in that case.
      if (clip && clip->state.mm == clip_kind_composition) return clip->state.comst.id;
    }
  return current_sequence_id;
}

sequence* sequence_interface::get_sequence_at(int index) const {
  if (index < 0 || index >= static_cast<int>(sequences.size())) return nullptr;
  return sequences[static_cast<std::size_t>(index)];
}

int sequence_interface::get_current_sequence_index() const {
  for (std::size_t i = 0; i < sequences.size(); ++i)
    if (sequences[i]->id == current_sequence_id) return static_cast<int>(i);
  return -1;
}

std::vector<sequence*> sequence_interface::get_composition_sequences() const {
  std::vector<sequence*> compositions;
  for (sequence* s : sequences)
    if (s->is_compo) compositions.push_back(s);
  return compositions;
}

sub_sequence* sequence_interface::find_sub_sequence(int sub_sequence_id) const {
  for (const sequence* s : sequences)
    if (sub_sequence* part = s->find_sub_sequence(sub_sequence_id)) return part;
  return nullptr;
}

sequence* sequence_interface::find_sequence_of_sub_sequence(int sub_sequence_id) const {
  for (sequence* s : sequences)
    if (s->find_sub_sequence(sub_sequence_id) != nullptr) return s;
  return nullptr;
}

sub_sequence* sequence_interface::find_sub_sequence_of_container(int container_id) const {
  for (const sequence* s : sequences)
    if (sub_sequence* part = s->find_sub_sequence_of_container(container_id)) return part;
  return nullptr;
}

// Only the named sub-sequence is searched; a clip living in another one gives null.
std::shared_ptr<layer_container> sequence_interface::find_container(int sub_sequence_id, int container_id) const {
  const sub_sequence* part = find_sub_sequence(sub_sequence_id);
  return part != nullptr ? part->find_container(container_id) : nullptr;
}

sub_sequence* sequence_interface::get_current_sub_sequence(bool follow) const {
  const sequence* current = get_current_sequence(follow);
  return current != nullptr ? current->get_current_sub_sequence() : nullptr;
}

int sequence_interface::get_current_sub_sequence_id(bool follow) const {
  const sub_sequence* part = get_current_sub_sequence(follow);
  return part != nullptr ? part->id : -1;
}

// Takes the current layer of the current sub-sequence, which can differ from
// sequence::get_current_layer, where the first sub-sequence with one wins.
layer* sequence_interface::get_current_layer(bool follow) const {
  const sub_sequence* part = get_current_sub_sequence(follow);
  return part != nullptr ? part->get_current_layer() : nullptr;
}

// With follow on, the selection read is that of the played sequence, not the composition clip that
// led there.
std::shared_ptr<layer_container> sequence_interface::get_selected_container(bool follow) const {
  const sub_sequence* part = get_current_sub_sequence(follow);
  return part != nullptr ? part->get_single_selected_container() : nullptr;
}

int sequence_interface::get_selected_container_id(bool follow) const {
  const auto clip = get_selected_container(follow);
  return clip ? clip->id : -1;
}

sub_sequence* sequence_interface::get_root_sub_sequence(bool follow) const {
  const sequence* current = get_current_sequence(follow);
  if (current == nullptr) return nullptr;
  for (sub_sequence* part : current->sub_sequences)
    if (part->screen_id == -1) return part;
  return nullptr;
}

}  // namespace oxel::show
