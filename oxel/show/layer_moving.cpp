// Moving and copying layers between the timeline's rows, and the playlist
// stepping of a layer's Media clip.
#include <algorithm>
#include <string>
#include <utility>

#include "oxel/mapping/mapping_manager.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"

namespace oxel::show {

namespace {

// One lookup shared by all layers, built on first use; it stays empty until set_playlist_source()
// fills it, so callers test it before calling.
layer::playlist_source& playlist_lookup() {
  static layer::playlist_source source;
  return source;
}

// Gives each clip of `copy` the I/O mappings of the clip at the same place
// of `source`: the mappings naming `prefix` + the source clip are duplicated
// naming `new_prefix` + the copied clip.
void duplicate_clip_mappings(const layer& source, const layer& copy, const std::string& prefix,
                             const std::string& new_prefix) {
  // Clips are paired by index alone, so rows of different length get no mappings at all.
  if (source.containers.size() != copy.containers.size()) return;
  auto* mappings = singleton<mapping::mapping_manager>::get_instance();
  // The space after the id ends the number: the text for clip 1 is not the beginning of the text
  // for clip 12.
  for (std::size_t i = 0; i < source.containers.size(); ++i)
    mappings->duplicate_object_mappings(prefix + "</cid> " + std::to_string(source.containers[i]->id) + " ",
                                 new_prefix + "</cid> " + std::to_string(copy.containers[i]->id) + " ");
}

}  // namespace

// `to` is the gap to insert at, counted before the move, so the row count itself is valid and
// means the end. Returns the moved row or the new copy, null when an index is out of range.
layer* sub_sequence::move_layer(int from, int to, bool copy) {
  const int n = static_cast<int>(layers.size());
  if (from < 0 || from >= n || to < 0 || to > n) return nullptr;
  layer* moving = layers[static_cast<std::size_t>(from)];
  if (copy) {
    auto* duplicate = new layer(*moving);
    duplicate->name = "Copy of " + moving->name;
    duplicate->id = take_generated_id(next_generate_layer_id, "next_generate_layer_id",
                                      [this] { return data ? data->get_largest_layer_id() : 0; });
    // Mappings name clips by id, so the copied clips need ids of their own before the caller
    // duplicates mappings for them.
    for (const auto& clip : duplicate->containers)
      clip->set_id(take_generated_id(next_generate_container_id, "next_generate_container_id",
                                     [this] { return data ? data->get_largest_container_id() : 0; }));
    layers.insert(layers.begin() + to, duplicate);
    return duplicate;
  }
  layers.insert(layers.begin() + to, moving);
  // The row stands in the list twice for a moment, and the insertion shifts the old entry when it
  // lands at or before it. With A B C D, from 1 to 3 gives A B C B D and erases index 1; from 3 to
  // 1 gives A D B C D and erases index 4.
  layers.erase(layers.begin() + (from < to ? from : from + 1));
  return moving;
}

// Clears the choice in the parts without the row, so that the current row and the current screen
// come from the same part.
void sequence::set_current_layer(int layer_id) {
  for (sub_sequence* part : sub_sequences) {
    if (part->find_layer(layer_id) != nullptr) {
      part->current_layer_id = layer_id;
      current_screen_id = part->screen_id;
    } else {
      part->current_layer_id = -1;
    }
  }
}

// Works on displayed rows, which run across sub-sequences: both rows are translated into a part
// and an index within it, and the kind of row and the two parts then decide how the move is done.
void sequence::move_layer(int from, int to, bool copy) {
  const std::vector<layer*> rows = get_displayed_layers();
  const int n = static_cast<int>(rows.size());
  if (from < 0 || from >= n || to < 0 || to > n) return;
  layer* moving = rows[static_cast<std::size_t>(from)];
  int target_row = to;
  bool after = false;
  if (to == n) {
    target_row = n - 1;
    after = true;
  }
  // A gap just above a master row belongs to the part before it, so the row goes behind the last
  // row of that part. At the very end this picks the same last row again.
  if (rows[static_cast<std::size_t>(target_row)]->holds_single_kind14_container() && to > 0) {
    target_row = to - 1;
    after = true;
  }
  layer* target = rows[static_cast<std::size_t>(target_row)];
  sub_sequence* source = find_sub_sequence_of_layer(moving->id);
  sub_sequence* destination = find_sub_sequence_of_layer(target->id);
  if (source == nullptr || destination == nullptr) return;
  const int g = source->get_layer_index(moving->id);
  const int destination_index = destination->get_layer_index(target->id) + (after ? 1 : 0);

  layer* result = nullptr;
  if (moving->holds_single_kind14_container()) {
    // A master row carries its whole sub-sequence.
    if (source == destination) return;
    int source_at = -1;
    int destination_at = -1;
    for (std::size_t i = 0; i < sub_sequences.size(); ++i) {
      if (sub_sequences[i]->id == source->id) source_at = static_cast<int>(i);
      if (sub_sequences[i]->id == destination->id) destination_at = static_cast<int>(i);
    }
    if (source_at < 0 || destination_at < 0) return;
    // Moving down always lands behind the destination part; moving up does too, except for a drop
    // at the very top, which goes in front of it.
    const bool insert_after = source_at < destination_at || to != 0;
    const int insert_at = destination_at + (insert_after ? 1 : 0);
    sub_sequences.insert(sub_sequences.begin() + insert_at, source);
    // Same shift as for rows: with parts P Q R, moving P behind R gives P Q R P and erases index
    // 0, while R to the top gives R P Q R and erases index 3.
    sub_sequences.erase(sub_sequences.begin() + (source_at < insert_at ? source_at : source_at + 1));
    result = moving;
  } else if (source == destination) {
    // Index 0 of a part is fixed: its row is not moved from here and nothing is inserted above it.
    if (g == 0 || destination_index == 0) return;
    result = source->move_layer(g, destination_index, copy);
    if (result == nullptr) return;
    if (copy) duplicate_clip_mappings(*moving, *result, "", "");
  } else {
    if (g == 0 || destination_index == 0) return;
    result = destination->insert_layer_copy(*moving, destination_index, copy);
    destination->current_layer_id = result->id;
    if (copy) {
      // Across parts the mapping text also names the sub-sequence, so both the part id and the
      // clip id are replaced.
      duplicate_clip_mappings(*moving, *result, "</ssid> " + std::to_string(source->id) + " ",
                              "</ssid> " + std::to_string(destination->id) + " ");
    } else {
      // Removed only after the insertion has read the row; `g` still fits, since the insertion
      // changed another part's list.
      source->remove_layer(g);
    }
  }
  if (result != nullptr) set_current_layer(result->id);
}

void layer::set_playlist_source(playlist_source source) { playlist_lookup() = std::move(source); }

void layer::advance_playlist_media() {
  const auto clip = get_current_container();
  // The interval must be above zero, so a clip with 0 does not step.
  if (!clip || clip->state.mm != clip_kind_media || !(clip->state.ad > 0.0) || !playlist_lookup()) return;
  const std::int64_t now = timing::get_system_time_ms_64();
  // The interval is in seconds and the clock in milliseconds: with 5, the step comes once more
  // than 5000 ms have passed.
  if (!(static_cast<double>(now - playlist_step_ms) > clip->state.ad * 1000.0)) return;
  const std::vector<std::string> names = playlist_lookup()(clip->state.pname);
  if (names.size() > 1) {
    const auto found = std::find(names.begin(), names.end(), clip->state.mn2);
    // After the last name the list starts over; a current name that is not in the list leaves the
    // clip as it is.
    if (found != names.end()) clip->state.set_media_name(std::next(found) != names.end() ? *std::next(found) : names.front());
  }
  // Stamped even when no name changed, so the lookup runs once per interval, and from now, so a
  // late call makes one step instead of catching up.
  playlist_step_ms = now;
}

}  // namespace oxel::show
