// Sequence transitions and compositions in the frame: the proxy that keeps
// the previous picture playing while it fades out, Composition clips that
// play another sequence into their layer, and composition sub-sequences.
#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "oxel/assert.h"
#include "oxel/config_singleton.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/timing/frame_rate.h"

namespace oxel::show {

namespace {

// The static menu entry "Cross Fade Optimize (WIP)".
constexpr int cross_fade_optimize_entry = 43;
// A jump of the show time beyond this many frames cross-fades.
constexpr std::int64_t jump_frames = 120;

bool is_lighting_surface(sg::scene_graph* scene, int screen_id) {
  if (scene == nullptr) return false;
  const sg::object* object = scene->get_object_primitive(screen_id);
  return object != nullptr && object->get_display_mode() == sg::display_lighting_surface;
}

}  // namespace

void sequence::stop() {
  for (sub_sequence* part : sub_sequences)
    for (layer* row : part->layers) row->stop();
  linked_sequences.clear();
}

void sequence::assign_from(sequence* other) {
  if (config_singleton::get_static_menu_state(cross_fade_optimize_entry) &&
      (other == nullptr ||
       (other->creation_ms == creation_ms && other->sub_sequences.size() == sub_sequences.size())))
    return;
  for (sub_sequence* part : sub_sequences) delete part;
  sub_sequences.clear();
  if (other == nullptr) return;
  name = other->name;
  id = other->id;
  current_screen_id = other->current_screen_id;
  has_unscreened_sub_sequence = other->has_unscreened_sub_sequence;
  resolutions = other->resolutions;
  data = other->data;
  sg_ = other->sg_;
  container_map = other->container_map;
  is_compo = other->is_compo;
  duration = other->duration;
  auto_loop = other->auto_loop;
  creation_ms = other->creation_ms;
  // One empty transition copy per position; the render copy update fills them.
  for (std::size_t i = 0; i < other->sub_sequences.size(); ++i)
    sub_sequences.push_back(new sub_sequence_proxy("", -1, -1, data, false));
}

void sequence_interface::update_render_copy(sequence& copy, sequence& source) {
  const bool optimize = config_singleton::get_static_menu_state(cross_fade_optimize_entry);
  for (std::size_t i = 0; i < copy.sub_sequences.size(); ++i) {
    sub_sequence* target = copy.sub_sequences[i];
    if (target == nullptr) continue;
    if (!optimize) {
      for (layer* row : target->layers) delete row;
      target->layers.clear();
      target->current_layer_id = -1;
      target->regions.clear();
    }
    if (i < source.sub_sequences.size() && source.sub_sequences[i] != nullptr)
      target->copy_state_from(*source.sub_sequences[i]);
  }
}

void sequence_proxy::start(const timing::time& t, const timing::time& d, double speed, sequence* s) {
  if (s != nullptr) assign_from(s);
  time_engine_.set_time(t, timing::get_precise_time_ms());
  time_engine_.set_play_speed(speed);
  // The proxy's sub-sequences take over the state of the sequence's, their
  // layers the running media players.
  if (s != nullptr && OXEL_ASSERT(s->sub_sequences.size() == sub_sequences.size(),
                                  "s->sub_sequences_.size() == sub_sequences_.size()"))
    sequence_interface::update_render_copy(*this, *s);
  for (std::size_t i = 0; i < sub_sequences.size(); ++i) {
    auto* part = dynamic_cast<sub_sequence_proxy*>(sub_sequences[i]);
    if (part == nullptr) continue;
    part->transition_from = t;
    part->transition_duration = d;
    part->transition_active = true;
    part->transition_start_ms = timing::get_system_time_ms_64();
  }
}

void sequence_proxy::render(const std::vector<sub_sequence*>& current) {
  const timing::time t = time_engine_.get_current_time();
  update_layers(t, false, false);
  const double speed = time_engine_.get_play_speed();
  sequence::render(t, speed);
  for (sub_sequence* previous : sub_sequences) {
    sub_sequence* match = nullptr;
    for (sub_sequence* candidate : current)
      if (candidate->screen_id == previous->screen_id) {
        match = candidate;
        break;
      }
    previous->apply_transition(match, is_lighting_surface(sg_, previous->screen_id));
  }
  proxy_time = t;
}

void sub_sequence::apply_transition(sub_sequence* current, bool /*lighting*/) {
  if (current == nullptr || current->screen_id != screen_id || !visible) return;
  auto* proxy = dynamic_cast<sub_sequence_proxy*>(this);
  const double progress = proxy != nullptr ? proxy->get_transition_progress() : -1.0;
  const double x = progress < 0.0 ? 1.0 : progress;
  for (layer* row : current->layers) row->render_factor = x;
  for (layer* row : layers) row->render_factor = 1.0 - x;
  // The per-output pictures of lighting surfaces are not rendered in this
  // build (see sequence::render), so only the main output fades.
  current->cross_tex(output_texture, progress);
}

void sequence::render_composition_sub_sequences(const timing::time& cross_fade, const time_code_list* time_codes) {
  sub_sequence* root = find_sub_sequence_by_screen(-1);
  for (sub_sequence* part : sub_sequences) {
    if (!part->ite) {
      linked_sequences.erase(part->screen_id);
      continue;
    }
    part->chase_time_code(time_codes);
    // The screen plays on its own clock through a private copy of the
    // root and itself; while it does, it counts as a screen of the copy.
    std::vector<sub_sequence*> live;
    if (root != nullptr && root != part) live.push_back(root);
    live.push_back(part);
    part->ite = false;
    time_engine& own = part->get_time_engine();
    const timing::time t = own.get_current_time();
    const double speed = own.get_play_speed();
    auto& slot = linked_sequences[part->screen_id];
    if (!slot) {
      slot = std::make_unique<std::pair<sequence_proxy, sequence_proxy>>();
      sequence_proxy& mirror = slot->first;
      mirror.name = name;
      mirror.id = id;
      mirror.current_screen_id = current_screen_id;
      mirror.is_compo = is_compo;
      mirror.duration = duration;
      mirror.auto_loop = auto_loop;
      mirror.proxy_time = t;
    }
    sequence_proxy& mirror = slot->first;
    mirror.resolutions = resolutions;
    mirror.data = data;
    mirror.sg_ = sg_;
    sequence_proxy& fade = slot->second;
    const std::int64_t jump = std::llabs(mirror.proxy_time.to_frames() - t.to_frames());
    sub_sequence* shown = mirror.find_sub_sequence_by_screen(part->screen_id);
    if (jump > jump_frames && cross_fade.to_frames() > 0 && shown != nullptr) {
      // The outgoing picture: this screen as the copy played it at the
      // previous time, with the copy's open players.
      for (sub_sequence* old : fade.sub_sequences) delete old;
      fade.sub_sequences.clear();
      auto* copy = new sub_sequence_proxy("", -1, -1, data, false);
      copy->assign_from(shown);
      copy->ite = false;
      fade.sub_sequences.push_back(copy);
      fade.resolutions = resolutions;
      fade.start(mirror.proxy_time, cross_fade, speed, nullptr);
    }
    if (!fade.is_transition_running()) mirror.copy_values(live);
    mirror.update_layers(t, false, false);
    mirror.render(t, speed);
    for (sub_sequence* copy : mirror.sub_sequences) {
      if (!copy->visible || copy->screen_id == -1 || !copy->output_texture.is_valid()) continue;
      for (sub_sequence* member : live)
        if (member->screen_id == copy->screen_id) member->cross_tex(copy->output_texture, 0.0);
    }
    mirror.return_containers(live);
    if (fade.is_transition_running()) fade.render({part});
    mirror.proxy_time = t;
    part->ite = true;
    if (sg_ != nullptr && publish_to_screens)
      if (sg::object* object = sg_->get_object_primitive(part->screen_id))
        object->set_texture(part->output_texture, data != nullptr ? data->canvas_quad : math::quad::make_unit());
  }
}

void sequence_interface::render_composition_clips(sequence& current, const timing::time& t) {
  const std::set<int> previous = playing_compositions;
  playing_compositions.clear();
  const double master_speed = data != nullptr ? data->master_clock.get_running_speed() : 0.0;
  for (sub_sequence* part : current.sub_sequences)
    for (layer* row : part->layers) {
      const auto clip = row->get_current_container();
      if (!clip || clip->state.mm != clip_kind_composition || !row->layer_flag) continue;
      sequence* played = find_sequence(clip->state.comst.id);
      if (played == nullptr) continue;
      if (played == &current) {
        // The sequence would draw into itself while it is being drawn.
        if (!self_composition_reported)
          singleton<log_manager>::get_instance()->add_message(
              "sequence_interface : a composition clip plays the sequence it belongs to (" + current.name +
                  "); it shows nothing",
              WARNING, "show.data");
        self_composition_reported = true;
        row->release_outputs();
        continue;
      }
      playing_compositions.insert(played->id);
      sub_sequence* root = played->find_sub_sequence_by_screen(-1);
      if (root == nullptr) continue;
      int width = 1920;
      int height = 1080;
      if (const auto found = played->resolutions.find(-1); found != played->resolutions.end()) {
        width = found->second.first;
        height = found->second.second;
      }
      if (clip->state.comst.custom) {
        width = clip->state.comst.w;
        height = clip->state.comst.h;
      }
      width = std::max(width, 1);
      height = std::max(height, 1);
      GLint viewport[4];
      glGetIntegerv(GL_VIEWPORT, viewport);
      glViewport(0, 0, width, height);
      timing::time at;
      row->get_composition_time(at, t, played->duration);
      const bool free_run = clip->values.free_run || (data != nullptr && data->global_free_run);
      double speed = clip->values.speed;
      if (!free_run) speed *= master_speed;
      if (free_run && row->clock_paused) speed = 0.0;
      played->update_layers(at, false, false);
      root->render(at, width, height, speed, nullptr, nullptr, false, GL_RGBA);
      // Its own copy: another layer may play the same sequence at another
      // time in this frame and render over the root's output.
      row->output_texture.reset();
      if (root->output_texture.is_valid()) {
        row->output_texture.allocate(root->output_texture.get_width(), root->output_texture.get_height(), GL_RGBA8);
        row->output_texture.copy_from_texture(root->output_texture);
      }
      row->output_valid = row->output_texture.is_valid();
      row->mark_picture_changed();
      glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
  for (const int id : previous) {
    if (playing_compositions.count(id) != 0) continue;
    sequence* stopped = find_sequence(id);
    if (stopped == nullptr) continue;
    stopped->stop();
    auto* mappings = singleton<mapping::mapping_manager>::get_instance();
    for (const auto& clip : stopped->get_containers())
      mappings->reset_object_mappings("</cid> " + std::to_string(clip->id) + " ", true);
    stopped->container_map.clear();
  }
}

}  // namespace oxel::show
