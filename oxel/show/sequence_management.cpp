// Switching, duplicating and numbering sequences; screens, resolutions and
// current layers of a sequence.
#include <algorithm>
#include <set>
#include <string>

#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_ids.h"

namespace oxel::show {

// The stop comes before the lookup of the new id, and selecting the sequence that is already
// current leaves it running.
bool sequence_interface::set_current_sequence(int sequence_id) {
  sequence* current = get_current_sequence();
  if (current != nullptr && current->id != sequence_id) current->stop();
  if (find_sequence(sequence_id) == nullptr) return false;
  current_sequence_id = sequence_id;
  return true;
}

void sequence_interface::set_current_sequence_by_index(int index) {
  // Fetched before the id changes, because the lookup goes through current_sequence_id. Unlike
  // set_current_sequence, a bad index returns before anything is stopped.
  sequence* previous = get_current_sequence();
  if (index < 0 || index >= static_cast<int>(sequences.size())) return;
  current_sequence_id = sequences[static_cast<std::size_t>(index)]->id;
  if (previous != nullptr && previous->id != current_sequence_id) previous->stop();
}

sequence* sequence_interface::add_sequence_copy(const std::string& name, const sequence& source) {
  if (static_cast<int>(sequences.size()) >= max_sequences) return nullptr;
  const int new_id = take_generated_id(next_generate_sequence_id, "next_generate_sequence_id", [this] {
    int largest = 0;
    for (const sequence* s : sequences) largest = std::max(largest, s->id);
    return largest;
  });
  auto* copy = new sequence(name, new_id, data, scene_graph, &source);
  sequences.push_back(copy);
  // The copy must already be in the list, since set_current_sequence searches it there. Going
  // through that call also stops the sequence that was current, often the source itself.
  set_current_sequence(new_id);
  return copy;
}

sequence* sequence_interface::duplicate_current_sequence() {
  const sequence* source = get_current_sequence();
  if (source == nullptr) return nullptr;
  // The reference stays valid while the list grows, because the list holds pointers and not the
  // sequences themselves.
  return add_sequence_copy(source->name + " new", *source);
}

// The current id is reassigned whichever sequence was removed. With ids 4, 7, 9, removing position
// 1 leaves 4, 9 and makes 9 current; removing position 2 leaves 4, 7 and makes 7 current; removing
// a sole sequence gives -1.
void sequence_interface::remove_sequence_at(int index) {
  if (index < 0 || index >= static_cast<int>(sequences.size())) return;
  delete sequences[static_cast<std::size_t>(index)];
  sequences.erase(sequences.begin() + index);
  const int size = static_cast<int>(sequences.size());
  if (index < size) current_sequence_id = sequences[static_cast<std::size_t>(index)]->id;
  else if (index - 1 >= 0 && index - 1 < size) current_sequence_id = sequences[static_cast<std::size_t>(index - 1)]->id;
  else current_sequence_id = -1;
}

void sequence_interface::remove_current_sequence() {
  const auto found = std::find_if(sequences.begin(), sequences.end(),
                                  [this](const sequence* s) { return s->id == current_sequence_id; });
  // When nothing is current, -1 is passed on and the range check in remove_sequence_at turns the
  // call into a no-op.
  remove_sequence_at(found == sequences.end() ? -1 : static_cast<int>(found - sequences.begin()));
}

// Scans the whole tree of sequences, sub-sequences, layers and clips. Sequence ids 2 and 5 give a
// next id of 6, and an empty list gives 1, as the maxima start at 0. Import runs this before
// adding a sequence and again after the last file, so that new ids stay above those in use.
void sequence_interface::recompute_next_ids() {
  int sequence_max = 0;
  int sub_sequence_max = 0;
  int layer_max = 0;
  int clip_max = 0;
  for (const sequence* s : sequences) {
    sequence_max = std::max(sequence_max, s->id);
    for (const sub_sequence* part : s->sub_sequences) {
      sub_sequence_max = std::max(sub_sequence_max, part->id);
      for (const layer* row : part->layers) {
        layer_max = std::max(layer_max, row->id);
        for (const auto& clip : row->containers) clip_max = std::max(clip_max, clip->id);
      }
    }
  }
  next_generate_sequence_id = sequence_max + 1;
  next_generate_sub_sequence_id = sub_sequence_max + 1;
  next_generate_layer_id = layer_max + 1;
  next_generate_container_id = clip_max + 1;
}

void sequence_interface::set_active_screens(const std::vector<int>& screen_ids) {
  sequence* current = get_current_sequence();
  if (current == nullptr) return;
  for (sub_sequence* part : current->sub_sequences) part->active = part->screen_id == -1;
  // Reset before the loop because set_screen_active only ever raises this flag; otherwise a link
  // from an earlier selection would still count.
  current->has_unscreened_sub_sequence = false;
  for (const int screen : screen_ids) current->set_screen_active(screen, true);
}

void sequence_interface::set_scene_graph(sg::scene_graph* scene) {
  scene_graph = scene;
  // The light effects factory is a singleton with its own scene pointer, so it has to be changed
  // together with the interface's.
  singleton<media::fx::light_fx_factory>::get_instance()->scene = scene;
  for (sequence* s : sequences) {
    // Set before update_screens, so that the sequence matches its screens against the new scene.
    s->sg_ = scene;
    s->update_screens();
  }
}

// Switching on also follows the chain of linked_id and activates each sub-sequence on it;
// switching off affects only the one that owns the screen.
void sequence::set_screen_active(int screen_id, bool value) {
  sub_sequence* part = find_sub_sequence_by_screen(screen_id);
  if (part == nullptr) return;
  part->active = value;
  if (!value || part->linked_id == -1) return;
  // Guards against link cycles. If A links to B and B back to A, the walk activates B, meets A
  // again and ends. It also ends when a linked id matches no sub-sequence.
  std::set<int> visited{part->id};
  const sub_sequence* previous = part;
  while (true) {
    sub_sequence* next = find_sub_sequence(previous->linked_id);
    if (next == nullptr) break;
    next->active = value;
    if (visited.count(next->id) != 0) break;
    // Tells that a sub-sequence without a screen was reached through a link.
    if (next->screen_id == -1) has_unscreened_sub_sequence = true;
    visited.insert(next->id);
    previous = next;
  }
}

void sequence::set_screen_resolution(int screen_id, int width, int height) {
  // Screen -1 has no primitive in the scene, so its size is only stored in `resolutions`. For
  // other ids nothing is stored while there is no scene.
  if (screen_id != -1) {
    if (sg_ == nullptr) return;
    if (sg::primitive* screen = sg_->get_primitive(screen_id)) screen->set_pix_res(width, height);
  }
  resolutions[screen_id] = {width, height};
}

void sequence::set_screen_width(int screen_id, int width) {
  if (screen_id != -1) {
    if (sg_ == nullptr) return;
    // set_pix_res takes both dimensions, so the height is read back from the primitive to keep it
    // unchanged.
    if (sg::primitive* screen = sg_->get_primitive(screen_id)) screen->set_pix_res(width, screen->get_pix_res_y());
  }
  resolutions[screen_id].first = width;
}

void sequence::set_screen_height(int screen_id, int height) {
  if (screen_id != -1) {
    if (sg_ == nullptr) return;
    if (sg::primitive* screen = sg_->get_primitive(screen_id)) screen->set_pix_res(screen->get_pix_res_x(), height);
  }
  resolutions[screen_id].second = height;
}

void sequence::set_current_layer_by_index(int index) {
  const std::vector<layer*> rows = get_layers();
  if (index < 0 || index >= static_cast<int>(rows.size())) return;
  set_current_layer(rows[static_cast<std::size_t>(index)]->id);
}

// Snapshot of (sub-sequence id, current layer id) pairs. Take it before an edit and hand it to
// settle_current_layer afterwards, which finds what changed by comparing.
std::vector<std::pair<int, int>> sequence::get_current_layer_ids() const {
  std::vector<std::pair<int, int>> ids;
  for (const sub_sequence* part : sub_sequences) ids.emplace_back(part->id, part->current_layer_id);
  return ids;
}

// Picks one current layer for the sequence after an edit. With a snapshot of (1, 10), (2, 20) and
// sub-sequence 2 now at layer 25, layer 25 is chosen. If several changed, the last in list order
// wins.
void sequence::settle_current_layer(const std::vector<std::pair<int, int>>& before) {
  int made = -1;
  for (const sub_sequence* part : sub_sequences) {
    if (part->get_current_layer() == nullptr) continue;
    const auto was = std::find_if(before.begin(), before.end(), [part](const auto& p) { return p.first == part->id; });
    // A sub-sequence absent from the snapshot counts as changed, unless the snapshot is empty:
    // then there is nothing to compare with and the fallback below decides.
    if (was == before.end() ? !before.empty() : was->second != part->current_layer_id) made = part->current_layer_id;
  }
  if (made == -1) {
    // The current screen keeps its current layer; else the one marked first.
    const sub_sequence* current = get_current_sub_sequence();
    const layer* kept = current != nullptr ? current->get_current_layer() : nullptr;
    if (kept == nullptr) kept = get_current_layer();
    if (kept != nullptr) made = kept->id;
  }
  if (made != -1) set_current_layer(made);
}

void sub_sequence::set_name(const std::string& text) {
  name = text;
  // The first layer carries the same name as its sub-sequence, so both are renamed together.
  if (!layers.empty() && layers.front() != nullptr) layers.front()->name = text;
}

bool sub_sequence::set_current_layer(int layer_id) {
  // Cleared first, so an unknown id leaves the sub-sequence without a current layer instead of
  // keeping the old one.
  current_layer_id = -1;
  for (const layer* row : layers)
    if (row->id == layer_id) {
      current_layer_id = layer_id;
      return true;
    }
  return false;
}

}  // namespace oxel::show
