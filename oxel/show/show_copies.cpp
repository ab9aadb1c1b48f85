// Copies of layers and sub-sequences: deep copies with their own clips, and
// the copies a sequence transition keeps playing.
#include <algorithm>
#include <utility>

#include "oxel/config_singleton.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/timing/clock.h"

namespace oxel::show {

namespace {
// The static menu entry "Cross Fade Optimize (WIP)".
constexpr int cross_fade_optimize_entry = 43;
}  // namespace

layer::layer(const layer& other) : layer(other.name, other.data) {
  id = other.id;
  visible = other.visible;
  offline_render = other.offline_render;
  alpha = other.alpha;
  for (const auto& clip : other.containers) add_container(*clip);
}

std::unique_ptr<layer> layer::make_transition_copy(layer& source) {
  auto copy = std::make_unique<layer>(source.name, source.data);
  copy->id = source.id;
  copy->current_container_id = source.current_container_id;
  copy->previous_container_id = source.previous_container_id;
  copy->current_container_index = source.current_container_index;
  copy->lock = source.lock;
  copy->visible = source.visible;
  copy->offline_render = source.offline_render;
  copy->play_speed = source.play_speed;
  copy->alpha = source.alpha;
  copy->crossfade_start_ms = source.crossfade_start_ms;
  copy->playlist_step_ms = source.playlist_step_ms;
  copy->clock_start_ms = source.clock_start_ms;
  copy->clock_paused_ms = source.clock_paused_ms;
  copy->aux_real_5 = source.aux_real_5;
  copy->previous_container = source.previous_container;
  copy->refresh_pending = source.refresh_pending;
  copy->clock_paused = source.clock_paused;
  copy->layer_flag = source.layer_flag;
  copy->containers = source.containers;

  // The copy keeps the running clip object; the source goes on with a copy
  // of it (a Media clip is shared: its player moves below instead).
  for (auto& clip : source.containers)
    if (clip->id == source.current_container_id && clip->state.mm != clip_kind_media) {
      clip = std::make_shared<layer_container>(*clip);
      break;
    }

  if (config_singleton::get_static_menu_state(cross_fade_optimize_entry) || !source.player ||
      !source.player->is_open())
    return copy;
  // The copy plays on without a break; the source gets the fresh player.
  std::swap(copy->player, source.player);
  copy->opened_container_id = source.opened_container_id;
  copy->last_drawn_position = source.last_drawn_position;
  source.opened_container_id = -1;
  source.last_drawn_position = -1.0;
  if (copy->is_free_run()) {
    const std::int64_t now = timing::get_system_time_ms_64();
    const std::int64_t elapsed = source.clock_paused ? source.clock_paused_ms : now - source.clock_start_ms;
    if (copy->clock_paused) copy->clock_paused_ms = elapsed;
    copy->clock_start_ms = now - elapsed;
    const auto clip = copy->get_current_container();
    if (source.player->open(copy->player->get_file_name(true), 1, clip ? clip->values.frame_accurate : true)) {
      source.player->seek(copy->player->get_current_frame(false), true);
      source.opened_container_id = copy->opened_container_id;
      source.sync_media_player(copy->player->get_play_speed());
    }
  }
  return copy;
}

layer* sub_sequence::insert_layer_copy(layer& row, int index, bool new_ids) {
  auto* copy = new layer(row);
  if (new_ids) {
    copy->id = take_generated_id(next_generate_layer_id, "next_generate_layer_id",
                                 [this] { return data ? data->get_largest_layer_id() : 0; });
    for (const auto& clip : copy->containers)
      clip->set_id(take_generated_id(next_generate_container_id, "next_generate_container_id",
                                     [this] { return data ? data->get_largest_container_id() : 0; }));
  }
  const auto at = index < 0 || index >= static_cast<int>(layers.size()) ? layers.end() : layers.begin() + index;
  layers.insert(at, copy);
  current_layer_id = copy->id;
  return copy;
}

layer* sub_sequence_proxy::insert_layer_copy(layer& row, int index, bool /*new_ids*/) {
  layer* copy = layer::make_transition_copy(row).release();
  const auto at = index < 0 || index >= static_cast<int>(layers.size()) ? layers.end() : layers.begin() + index;
  layers.insert(at, copy);
  current_layer_id = copy->id;
  return copy;
}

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
    regions = other->regions;
  }
  current_layer_id = other->current_layer_id;
  current_region_id = other->current_region_id;
}

}  // namespace oxel::show
