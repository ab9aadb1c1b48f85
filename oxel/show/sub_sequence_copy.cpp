// The render copy of the current sequence follows the sequence object to
// object: settings and clocks are copied, clips shared, and open media
// players change hands so that playback goes on without reopening files.
#include <utility>

#include "oxel/config_singleton.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/timing/clock.h"

namespace oxel::show {

namespace {
// The static menu entry "Cross Fade Optimize (WIP)".
constexpr int cross_fade_optimize_entry = 43;
}  // namespace

void layer::copy_state_from(layer& source) {
  name = source.name;
  id = source.id;
  lock = source.lock;
  visible = source.visible;
  offline_render = source.offline_render;
  alpha = source.alpha;
  render_factor = source.render_factor;
  clock_start_ms = source.clock_start_ms;
  clock_paused_ms = source.clock_paused_ms;
  clock_paused = source.clock_paused;
  playlist_step_ms = source.playlist_step_ms;
  data = source.data;
  // The run-time clip ids change sides: the copy plays what the source
  // played, the source starts over from what the copy had.
  std::swap(current_container_id, source.current_container_id);
  std::swap(previous_container_id, source.previous_container_id);
  std::swap(current_container_index, source.current_container_index);
  rendering = false;
  cross_faded = false;
  previous_container.reset();
  refresh_pending = true;

  containers = source.containers;
  state_copy_ms = timing::get_system_time_ms_64();
  // A running clip that is not a Media clip keeps run-time state of its own
  // (effects, graphs): the copy takes a copy of it. Media clips stay shared.
  for (auto& clip : containers)
    if (clip->id == current_container_id) {
      if (clip->state.mm != clip_kind_media) clip = std::make_shared<layer_container>(*clip);
      break;
    }

  if (player && source.player && source.player->is_open()) {
    if (is_free_run()) {
      const std::int64_t now = timing::get_system_time_ms_64();
      const std::int64_t elapsed = source.clock_paused ? source.clock_paused_ms : now - source.clock_start_ms;
      if (clock_paused) clock_paused_ms = elapsed;
      clock_start_ms = now - elapsed;
      source.free_run_seek_container_id = source.opened_container_id;
      source.free_run_seek_frame = source.player->get_current_frame(true);
    }
    std::swap(player, source.player);
    std::swap(play_speed, source.play_speed);
    std::swap(opened_container_id, source.opened_container_id);
    std::swap(last_drawn_position, source.last_drawn_position);
    // The copy shows the frame at once.
    if (source.output_texture.is_valid()) output_texture.copy_from_texture(source.output_texture);
    mark_picture_changed();
    return;
  }
  output_texture.reset();
  source.output_texture.reset();
  mark_picture_changed();
  source.mark_picture_changed();
}

void sub_sequence::copy_state_from(sub_sequence& source) {
  name = source.name;
  label = source.label;
  id = source.id;
  screen_id = source.screen_id;
  visible = source.visible;
  minimized = source.minimized;
  active = source.active;
  reserved_flag = source.reserved_flag;
  enabled = source.enabled;
  render_output_id = source.render_output_id;
  linked_id = source.linked_id;
  linked_input_state = source.linked_input_state;
  ite = source.ite;
  itc_enable = source.itc_enable;
  itc_id = source.itc_id;
  itc_aplay = source.itc_aplay;
  itc_apause = source.itc_apause;
  itc_state = source.itc_state;
  itc_time = source.itc_time;
  next_generate_region_id = source.next_generate_region_id;
  output_alpha = source.output_alpha;
  screen_split = source.screen_split;
  empty_clear_colour = source.empty_clear_colour;
  hidden_by_scene = source.hidden_by_scene;
  current_layer_id = source.current_layer_id;
  data = source.data;

  // The clocks' mutexes are taken one at a time inside each call.
  time_engine& from = source.get_time_engine();
  time_engine_.set_frame_rate(from.get_frame_rate());
  time_engine_.set_time(from.get_current_time(), timing::get_system_time_ms_64());
  time_engine_.set_play_speed(from.get_play_speed());

  const bool reuse = config_singleton::get_static_menu_state(cross_fade_optimize_entry);
  if (!reuse || layers.size() != source.layers.size()) {
    for (layer* row : layers) delete row;
    layers.clear();
    // Rebuilt: the last layer appended ends as the current one.
    current_layer_id = -1;
    for (layer* row : source.layers) insert_layer_copy(*row, -1, false);
  }
  if (reuse)
    for (std::size_t i = 0; i < layers.size(); ++i) layers[i]->copy_state_from(*source.layers[i]);

  regions.clear();
  for (const time_region& region : source.regions) add_time_region(region, false);
  current_region_id = source.current_region_id;
}

void layer::copy_values(const layer& live) {
  lock = live.lock;
  visible = live.visible;
  offline_render = live.offline_render;
  alpha = live.alpha;
  if (containers.size() != live.containers.size()) {
    containers = live.containers;
    return;
  }
  for (std::size_t i = 0; i < containers.size(); ++i) containers[i] = live.containers[i];
}

void layer::return_containers(layer& live) const {
  if (containers.size() != live.containers.size()) return;
  for (std::size_t i = 0; i < containers.size(); ++i) live.containers[i] = containers[i];
}

void sub_sequence::copy_values(sub_sequence& live) {
  if (layers.size() != live.layers.size()) {
    rebuild_copy(live);
    return;
  }
  name = live.name;
  id = live.id;
  screen_id = live.screen_id;
  current_layer_id = live.current_layer_id;
  linked_id = live.linked_id;
  visible = live.visible;
  minimized = live.minimized;
  active = live.active;
  enabled = live.enabled;
  ite = live.ite;
  next_generate_region_id = live.next_generate_region_id;
  data = live.data;
  // Each clock takes its own lock inside these calls.
  time_engine& from = live.get_time_engine();
  time_engine_.set_frame_rate(from.get_frame_rate());
  time_engine_.set_time(from.get_current_time(), 0);
  time_engine_.set_play_speed(from.get_play_speed());
  for (std::size_t i = 0; i < layers.size(); ++i) layers[i]->copy_values(*live.layers[i]);
}

void sub_sequence::rebuild_copy(sub_sequence& live) {
  for (layer* row : layers) delete row;
  layers.clear();
  current_layer_id = -1;
  regions.clear();
  // A plain sub-sequence copies its layers whole (new players); the copies
  // then share the live clips, as the refresh layer by layer does.
  for (layer* row : live.layers) insert_layer_copy(*row, -1, false);
  regions = live.regions;
  current_region_id = live.current_region_id;
  label = live.label;
  reserved_flag = live.reserved_flag;
  output_alpha = live.output_alpha;
  screen_split = live.screen_split;
  empty_clear_colour = live.empty_clear_colour;
  copy_values(live);
}

void sub_sequence::return_containers(sub_sequence& live) const {
  if (layers.size() != live.layers.size()) return;
  for (std::size_t i = 0; i < layers.size(); ++i) layers[i]->return_containers(*live.layers[i]);
}

void sequence::copy_values(const std::vector<sub_sequence*>& live) {
  if (sub_sequences.size() == live.size()) {
    for (std::size_t i = 0; i < live.size(); ++i) sub_sequences[i]->copy_values(*live[i]);
    return;
  }
  for (sub_sequence* part : sub_sequences) delete part;
  sub_sequences.clear();
  for (sub_sequence* part : live) {
    auto* copy = new sub_sequence(part->name, part->id, part->screen_id, part->data, false);
    copy->rebuild_copy(*part);
    sub_sequences.push_back(copy);
  }
}

void sequence::return_containers(const std::vector<sub_sequence*>& live) const {
  for (sub_sequence* part : live)
    for (const sub_sequence* copy : sub_sequences)
      if (copy->screen_id == part->screen_id) {
        copy->return_containers(*part);
        break;
      }
}

}  // namespace oxel::show
