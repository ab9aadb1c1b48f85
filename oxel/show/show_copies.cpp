// Copies of layers and sub-sequences: deep copies with their own clips, and
// the copies a sequence transition keeps playing.
#include <algorithm>
#include <map>
#include <utility>

#include "oxel/assert.h"
#include "oxel/config_singleton.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/timing/clock.h"

namespace oxel::show {

namespace {
// The static menu entry "Cross Fade Optimize (WIP)".
constexpr int cross_fade_optimize_entry = 43;
}  // namespace

// Rebuilds the layer from its name and data block, then takes over the settings. Playback state
// such as the current clip, the clock and the player is not carried over here. Clips go through
// add_container one by one, so the new layer does not share the source's clip list.
layer::layer(const layer& other) : layer(other.name, other.data) {
  id = other.id;
  lock = other.lock;
  visible = other.visible;
  offline_render = other.offline_render;
  alpha = other.alpha;
  for (const auto& clip : other.containers) add_container(*clip);
}

// Mirrors the source's settings, clock and current-clip state. The containers assignment copies
// shared pointers, so afterwards both layers refer to the same clip objects and an edit through
// one shows in the other. The player, opened_container_id and last_drawn_position are left alone,
// because they describe what this layer's own player has open.
void layer::follow(const layer& source) {
  name = source.name;
  data = source.data;
  id = source.id;
  current_container_id = source.current_container_id;
  current_container_kind = source.current_container_kind;
  previous_container_id = source.previous_container_id;
  current_container_index = source.current_container_index;
  lock = source.lock;
  visible = source.visible;
  offline_render = source.offline_render;
  play_speed = source.play_speed;
  alpha = source.alpha;
  crossfade_start_ms = source.crossfade_start_ms;
  playlist_step_ms = source.playlist_step_ms;
  clock_start_ms = source.clock_start_ms;
  clock_paused_ms = source.clock_paused_ms;
  aux_real_5 = source.aux_real_5;
  previous_container = source.previous_container;
  refresh_pending = source.refresh_pending;
  clock_paused = source.clock_paused;
  layer_flag = source.layer_flag;
  containers = source.containers;
}

// Splits a playing layer in two: the returned copy carries on with what is running, and the source
// is left ready to go its own way. It therefore modifies the source as well. follow must run
// first, since the later steps rely on the copy already holding the source's clip pointers and
// clock state.
std::unique_ptr<layer> layer::make_transition_copy(layer& source) {
  auto copy = std::make_unique<layer>(source.name, source.data);
  copy->follow(source);

  // The copy keeps the running clip object; the source goes on with a copy
  // of it (a Media clip is shared: its player moves below instead).
  for (auto& clip : source.containers)
    if (clip->id == source.current_container_id && clip->state.mm != clip_kind_media) {
      // clip is a reference into the source's list, so this replaces the pointer there while the
      // copy's list still holds the original object.
      clip = std::make_shared<layer_container>(*clip);
      break;
    }

  // With the menu entry on, or without an open player to hand over, both layers keep the players
  // they have and the shared state from follow is enough.
  if (config_singleton::get_static_menu_state(cross_fade_optimize_entry) || !source.player ||
      !source.player->is_open())
    return copy;
  // The copy plays on without a break; the source gets the fresh player.
  std::swap(copy->player, source.player);
  // These two values describe the open player, so they move with it. The source is marked as
  // having nothing open and stays so unless the reopen below succeeds.
  copy->opened_container_id = source.opened_container_id;
  copy->last_drawn_position = source.last_drawn_position;
  source.opened_container_id = -1;
  source.last_drawn_position = -1.0;
  if (copy->is_free_run()) {
    // Rebases the clock on a single reading of now, keeping the elapsed time. A running clock
    // started at 4000 and read at 10000 has elapsed 6000, so its start stays 4000. A clock paused
    // at 2500 gets start 7500 and keeps 2500 as its paused time.
    const std::int64_t now = timing::get_system_time_ms_64();
    const std::int64_t elapsed = source.clock_paused ? source.clock_paused_ms : now - source.clock_start_ms;
    if (copy->clock_paused) copy->clock_paused_ms = elapsed;
    copy->clock_start_ms = now - elapsed;
    const auto clip = copy->get_current_container();
    // Opens the same file in the player the source received from the swap, asking for frame
    // accuracy when there is no current clip. Frame position and speed are then read from the
    // player that kept running, so both layers show the same moment.
    if (source.player->open(copy->player->get_file_name(true), 1, clip ? clip->values.frame_accurate : true)) {
      source.player->seek(copy->player->get_current_frame(false), true);
      source.opened_container_id = copy->opened_container_id;
      source.sync_media_player(copy->player->get_play_speed());
    }
  }
  return copy;
}

namespace {

// Where a layer copy goes: before the layer at `index`, appended for -1 or
// past the end, and never before the master layer at index 0.
std::ptrdiff_t layer_copy_position(const std::vector<layer*>& layers, int index) {
  // With four layers, index 0 gives position 1, index 2 gives 2, and both -1 and 4 give 4.
  const int size = static_cast<int>(layers.size());
  if (index < 0 || index >= size) return size;
  return std::max(index, size == 0 ? 0 : 1);
}

}  // namespace

// Adds a deep copy that this sub-sequence owns through a raw pointer. The callables passed to
// take_generated_id supply the show's largest id in use, or 0 without a data block. Each call
// makes its copy current, so a caller wanting another current layer has to set it afterwards.
layer* sub_sequence::insert_layer_copy(layer& row, int index, bool new_ids) {
  auto* copy = new layer(row);
  if (new_ids) {
    copy->id = take_generated_id(next_generate_layer_id, "next_generate_layer_id",
                                 [this] { return data ? data->get_largest_layer_id() : 0; });
    for (const auto& clip : copy->containers)
      clip->set_id(take_generated_id(next_generate_container_id, "next_generate_container_id",
                                     [this] { return data ? data->get_largest_container_id() : 0; }));
  }
  layers.insert(layers.begin() + layer_copy_position(layers, index), copy);
  current_layer_id = copy->id;
  return copy;
}

// Ignores the id flag: the copy keeps the ids of the layer and its clips. The row passed in
// changes too, because make_transition_copy may take its player and replace its running clip.
layer* sub_sequence_proxy::insert_layer_copy(layer& row, int index, bool /*new_ids*/) {
  layer* copy = layer::make_transition_copy(row).release();
  layers.insert(layers.begin() + layer_copy_position(layers, index), copy);
  current_layer_id = copy->id;
  return copy;
}

// Works in two modes. Normally the existing layers are deleted and rebuilt from the other
// sub-sequence; with the menu entry on and equal layer counts, they stay and follow their
// counterparts by index. A null source takes the first mode and stops after the clearing, leaving
// the name, ids and flags as they were.
void sub_sequence::assign_from(sub_sequence* other) {
  const bool keep = config_singleton::get_static_menu_state(cross_fade_optimize_entry) && other != nullptr &&
                    other->layers.size() == layers.size();
  if (!keep) {
    for (layer* row : layers) delete row;
    layers.clear();
    current_layer_id = -1;
    regions.clear();
  }
  if (other == nullptr) return;
  name = other->name;
  label = other->label;
  id = other->id;
  screen_id = other->screen_id;
  active = other->active;
  visible = other->visible;
  minimized = other->minimized;
  reserved_flag = other->reserved_flag;
  enabled = other->enabled;
  linked_id = other->linked_id;
  ite = other->ite;
  output_alpha = other->output_alpha;
  screen_split = other->screen_split;
  empty_clear_colour = other->empty_clear_colour;
  data = other->data;
  itc_enable = other->itc_enable;
  itc_id = other->itc_id;
  if (!keep) {
    for (layer* row : other->layers) insert_layer_copy(*row, -1, false);
  } else {
    // The layers stay with their players and take the source's clips and state.
    for (std::size_t i = 0; i < layers.size(); ++i) layers[i]->follow(*other->layers[i]);
  }
  regions = other->regions;
  // Has to come after the layers are rebuilt, since each insertion overwrites the current layer.
  // The other's id still fits because the copies were requested without new ids.
  current_layer_id = other->current_layer_id;
  current_region_id = other->current_region_id;
}

// Rewrites the clip's references to layers from old ids to new ones; an id not in the map stays
// unchanged. Each field is looked up once, so with 3 to 7 and 7 to 9 in the map, a 3 becomes 7 and
// not 9. A second run with the same map could therefore change it again.
void layer_container::remap_source_layers(const std::map<int, int>& layer_ids) {
  const auto remap = [&layer_ids](int& layer_id) {
    const auto found = layer_ids.find(layer_id);
    if (found != layer_ids.end()) layer_id = found->second;
  };
  remap(state.fs1);
  remap(state.fs2);
  remap(state.cats.lsi);
  for (layer_parameters& source : composer_.source_ids) remap(source.id);
  for (auto& [input, layer_id] : state.fxts.fxtsrcs) remap(layer_id);
  for (auto& [slot, layer_id] : state.pss.tsid) remap(layer_id);
}

sub_sequence::sub_sequence(const std::string& sub_sequence_name, int sub_sequence_id, int screen,
                           const std::vector<layer*>& rows, const std::vector<time_region>& time_regions,
                           show_data* show)
    : sub_sequence(sub_sequence_name, sub_sequence_id, screen, show, false) {
  // Null rows are skipped, so the result can hold fewer layers than the list passed in.
  for (layer* row : rows)
    if (row != nullptr) insert_layer_copy(*row, -1, true);
  for (const time_region& region : time_regions) add_time_region(region, true);
  time_engine_.set_play_speed(0.0);
  // The insertions left the last copy current; the first layer takes that place here.
  current_layer_id = layers.empty() ? -1 : layers.front()->id;
}

// Builds either a default sequence with one sub-sequence or a copy of the source under new ids.
// Copying takes three passes: create the parts and record the layer ids, translate the links
// between parts, then translate the layer references in the clips. The later passes need the
// earlier ones complete, because a part or clip may refer to something that comes later in the
// list.
sequence::sequence(const std::string& sequence_name, int sequence_id, show_data* show, sg::scene_graph* scene,
                   const sequence* source)
    : name(sequence_name),
      id(sequence_id),
      creation_ms(timing::get_system_time_ms_64()),
      data(show),
      sg_(scene) {
  if (data) duration = data->sequence_show_time;
  if (source == nullptr) {
    add_sub_sequence(-1);
    resolutions[-1] = {1920, 1080};
    update_screens();
    return;
  }
  duration = source->duration;
  auto_loop = source->auto_loop;
  is_compo = source->is_compo;
  std::map<int, int> layer_ids;
  for (const sub_sequence* from : source->sub_sequences) {
    if (from == nullptr) continue;
    const int new_id = take_generated_id(next_generate_sub_sequence_id, "next_generate_sub_sequence_id",
                                         [this] { return data ? data->get_largest_sub_sequence_id() : 0; });
    auto* part = new sub_sequence(from->name, new_id, from->screen_id, from->layers, from->regions, data);
    part->active = from->active;
    part->visible = from->visible;
    part->minimized = from->minimized;
    part->reserved_flag = from->reserved_flag;
    part->linked_id = from->linked_id;
    // Old and new layers are paired by index, which makes sense only when both lists are equally
    // long. On a mismatch this part adds nothing to the map.
    if (OXEL_ASSERT(from->layers.size() == part->layers.size(), "src_ss_layers.size() == dst_ss_layers.size()"))
      for (std::size_t i = 0; i < part->layers.size(); ++i) layer_ids[from->layers[i]->id] = part->layers[i]->id;
    sub_sequences.push_back(part);
  }
  // linked_id still holds an id of the source here. It is turned into a position in the source's
  // list and then into the new id at that position. If the source parts 5 and 8 became 20 and 21,
  // a link to 5 becomes 20. A link whose target is not found becomes -1 with output alpha 0.
  for (sub_sequence* part : sub_sequences) {
    if (part->linked_id < 0) continue;
    int index = -1;
    for (std::size_t c = 0; c < source->sub_sequences.size(); ++c)
      if (source->sub_sequences[c] != nullptr && source->sub_sequences[c]->id == part->linked_id) {
        index = static_cast<int>(c);
        break;
      }
    if (index >= 0 && index < static_cast<int>(sub_sequences.size())) {
      part->linked_id = sub_sequences[static_cast<std::size_t>(index)]->id;
      if (part->linked_id == -1) part->output_alpha = 0.0;
    } else {
      part->linked_id = -1;
      part->output_alpha = 0.0;
    }
  }
  for (sub_sequence* part : sub_sequences)
    for (layer* row : part->layers)
      for (const auto& clip : row->containers) clip->remap_source_layers(layer_ids);
  // Key -1 holds the root size, the one resolution taken from the source. It is set before
  // update_screens runs.
  const auto root_size = source->resolutions.find(-1);
  resolutions[-1] = root_size != source->resolutions.end() ? root_size->second : std::pair{1920, 1080};
  update_screens();
}

// Gives new ids in place to the sub-sequences, layers and clips. The first loop records old and
// new ids, and the two after it translate links and layer references once both maps are complete.
void sequence::renew_ids() {
  std::map<int, int> part_ids;
  std::map<int, int> layer_ids;
  for (sub_sequence* part : sub_sequences) {
    if (part == nullptr) continue;
    const int part_id = take_generated_id(next_generate_sub_sequence_id, "next_generate_sub_sequence_id",
                                          [this] { return data ? data->get_largest_sub_sequence_id() : 0; });
    part_ids[part->id] = part_id;
    part->id = part_id;
    for (layer* row : part->layers) {
      if (row == nullptr) continue;
      const int layer_id = take_generated_id(next_generate_layer_id, "next_generate_layer_id",
                                             [this] { return data ? data->get_largest_layer_id() : 0; });
      // Compares with the old id, so it must run before row->id is overwritten.
      if (part->current_layer_id == row->id) part->current_layer_id = layer_id;
      layer_ids[row->id] = layer_id;
      row->id = layer_id;
      for (const auto& clip : row->containers)
        clip->set_id(take_generated_id(next_generate_container_id, "next_generate_container_id",
                                       [this] { return data ? data->get_largest_container_id() : 0; }));
    }
  }
  for (sub_sequence* part : sub_sequences) {
    if (part == nullptr || part->linked_id < 0) continue;
    const auto found = part_ids.find(part->linked_id);
    // A link to a part outside this sequence is dropped.
    part->linked_id = found != part_ids.end() ? found->second : -1;
  }
  for (sub_sequence* part : sub_sequences)
    if (part != nullptr)
      for (layer* row : part->layers)
        if (row != nullptr)
          for (const auto& clip : row->containers) clip->remap_source_layers(layer_ids);
}

// Orders clip ids by start time. The answer is false for equal starts and when either id is not
// found.
bool compare_container_start(const sequence& seq, int a, int b) {
  const auto first = seq.find_container(a);
  const auto second = seq.find_container(b);
  return first && second && first->start < second->start;
}

}  // namespace oxel::show
