/*
 * Finds, adds and removes layers and clips by id across a sequence's sub-sequences. Searches go in
 * list order and stop at the first match, so the result depends on that order if an id occurs
 * twice. Removing a clip, by contrast, visits every layer. Layers are handed out as raw pointers
 * that stay owned by their sub-sequence, while clips are shared pointers.
 */
#include "oxel/show/show_edits.h"

#include <algorithm>

#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_ids.h"

namespace oxel::show {

sub_sequence* find_sub_sequence_in_show(const sequence_interface& sequences, int sub_sequence_id) {
  for (const sequence* seq : sequences.get_sequences())
    if (sub_sequence* part = seq->find_sub_sequence(sub_sequence_id)) return part;
  return nullptr;
}

// A non-null owner is written on both outcomes, so the caller need not initialise it.
std::shared_ptr<layer_container> find_container_in_sub_sequence(const sub_sequence& part, int container_id,
                                                                 layer** owner) {
  for (layer* row : part.layers)
    if (auto clip = row->find_container(container_id)) {
      if (owner != nullptr) *owner = row;
      return clip;
    }
  if (owner != nullptr) *owner = nullptr;
  return nullptr;
}

layer* find_layer_in_sequence(const sequence& seq, int layer_id) {
  for (const sub_sequence* part : seq.sub_sequences)
    if (layer* row = part->find_layer(layer_id)) return row;
  return nullptr;
}

std::shared_ptr<layer_container> find_container_in_sequence(const sequence& seq, int container_id, layer** owner) {
  for (const sub_sequence* part : seq.sub_sequences)
    for (layer* row : part->layers)
      if (auto clip = row->find_container(container_id)) {
        if (owner != nullptr) *owner = row;
        return clip;
      }
  if (owner != nullptr) *owner = nullptr;
  return nullptr;
}

void remove_container(sequence& seq, int container_id) {
  for (sub_sequence* part : seq.sub_sequences)
    for (layer* row : part->layers) {
      auto& clips = row->containers;
      // This exemption looks at the lone master clip's kind before any id is compared, so a
      // matching id does not remove it.
      if (clips.size() == 1 && clips.front()->state.mm == clip_kind_master) continue;
      clips.erase(std::remove_if(clips.begin(), clips.end(),
                                 [container_id](const auto& clip) { return clip->id == container_id; }),
                  clips.end());
    }
}

// The returned pointer and the layer's list share one clip object, so fields the caller sets
// afterwards apply to the clip on the layer. It starts as a Media clip.
std::shared_ptr<layer_container> create_container_on_layer(sequence& seq, int layer_id) {
  layer* row = find_layer_in_sequence(seq, layer_id);
  if (row == nullptr) return nullptr;
  // No id is taken from the counter: the caller gives the clip its own.
  auto clip = std::make_shared<layer_container>();
  clip->state.set_kind(clip_kind_media);
  row->containers.push_back(clip);
  return clip;
}

void clear_container_selection(sub_sequence& part) {
  for (layer* row : part.layers)
    for (auto& clip : row->containers) clip->selected = false;
}

void clear_container_selection(sequence& seq) {
  for (sub_sequence* part : seq.sub_sequences) clear_container_selection(*part);
}

std::vector<layer*> get_layers(const sequence& seq) {
  std::vector<layer*> rows;
  for (const sub_sequence* part : seq.sub_sequences) rows.insert(rows.end(), part->layers.begin(), part->layers.end());
  return rows;
}

bool delete_layer(sequence& seq, int layer_id) {
  for (sub_sequence* part : seq.sub_sequences)
    for (std::size_t i = 0; i < part->layers.size(); ++i)
      if (part->layers[i]->id == layer_id) {
        // Refusing here ends the whole search; later sub-sequences are not tried.
        if (i == 0) return false;
        // The current layer is read before the removal, and afterwards its pointer is only tested
        // for null. If 7 is current and 9 is deleted, kept is 7 and is set again. If 7 itself is
        // deleted, kept is -1 and the neighbour chosen by remove_layer is used. With no current
        // layer, -1 is set.
        const layer* current = seq.get_current_layer();
        const int kept = current != nullptr && current->id != layer_id ? current->id : -1;
        part->remove_layer(static_cast<int>(i));
        // The sub-sequence moved its own current layer to a neighbour: that
        // holds only when the removed layer was the current one.
        seq.set_current_layer(current != nullptr && kept == -1 ? part->current_layer_id : kept);
        return true;
      }
  return false;
}

// Builds the layer on the receiving part's data block, not the source's, and leaves the source
// unchanged. With new ids, each clip is renumbered before it joins the list.
layer* insert_layer_copy(sub_sequence& part, const layer& source, int index, bool new_ids) {
  const auto largest_layer = [&part] { return part.data ? part.data->get_largest_layer_id() : 0; };
  const auto largest_clip = [&part] { return part.data ? part.data->get_largest_container_id() : 0; };
  auto* row = new layer(source.name, part.data);
  row->id = new_ids ? take_generated_id(next_generate_layer_id, "next_generate_layer_id", largest_layer) : source.id;
  row->lock = source.lock;
  row->visible = source.visible;
  row->offline_render = source.offline_render;
  row->alpha = source.alpha;
  for (const auto& clip : source.containers) {
    auto copy = std::make_shared<layer_container>(*clip);
    if (new_ids)
      copy->set_id(take_generated_id(next_generate_container_id, "next_generate_container_id", largest_clip));
    row->containers.push_back(std::move(copy));
  }
  // With three layers, index 0 lands at 1, while -1 and 3 both land at 3.
  const bool append = index < 0 || index >= static_cast<int>(part.layers.size());
  // The master layer stays first.
  const int at = append ? static_cast<int>(part.layers.size()) : std::max(index, part.layers.empty() ? 0 : 1);
  part.layers.insert(part.layers.begin() + at, row);
  part.current_layer_id = row->id;
  return row;
}

}  // namespace oxel::show
