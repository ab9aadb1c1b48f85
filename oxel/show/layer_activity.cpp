// The per-frame layer work of a sequence: clip mappings that follow the
// play head, and which layers render this frame.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "oxel/mapping/mapping_manager.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/show/container_state.h"
#include "oxel/sg/particle_system_primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_mappings.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/singleton.h"

namespace oxel::show {
namespace {

// The clip the layer plays at `t`: the last one starting at or before it,
// while it still runs (as playback takes it: one that runs on runs to the
// show's end).
int clip_under(const layer& row, const timing::time& t, const timing::time& show_end) {
  // The row is ordered by start frame: a clip of a later frame than `t`
  // starts after it, so the search begins at the last clip of `t`'s frame.
  const std::int64_t frame = t.to_frames();
  const auto later = std::partition_point(row.containers.begin(), row.containers.end(),
                                          [frame](const auto& clip) { return clip->start.to_frames() <= frame; });
  for (auto it = std::make_reverse_iterator(later); it != row.containers.rend(); ++it) {
    const auto& clip = *it;
    if (!(clip->start <= t)) continue;
    const auto index = static_cast<std::size_t>(std::distance(row.containers.begin(), std::prev(it.base())));
    return t < row.get_clip_span(index, show_end).end ? clip->id : -1;
  }
  return -1;
}

// True when a screen the scene shows has a sub-sequence: the root is then
// shown through screens, not by itself. The timelines of screens the scene
// does not hold (a project read before its scene, a removed object) stay
// inactive and leave the root playing.
bool shows_root_through_screens(const sequence& seq) {
  for (const sub_sequence* part : seq.sub_sequences)
    if (part->screen_id != -1 && part->active && !part->hidden_by_scene) return true;
  return false;
}

// The clip's opacity parameter as its keyframes last set it.
double clip_alpha(const layer_container& clip) { return clip.values.alpha; }

}  // namespace

std::vector<layer*> sequence::get_running_layers() const {
  std::vector<layer*> all;
  for (const sub_sequence* part : sub_sequences)
    if (part->active && part->enabled && !part->ite)
      for (layer* row : part->layers)
        if (row != nullptr) all.push_back(row);
  return all;
}

void sequence::update_container_mappings(const timing::time& t) {
  const timing::time show_end = data != nullptr ? data->max_show_time : timing::time(0.0);
  std::map<int, int> now;
  for (const layer* row : get_layers())
    if (row != nullptr) now[row->id] = clip_under(*row, t, show_end);
  if (!singleton<mapping::mapping_manager>::exists()) {
    container_map = std::move(now);
    return;
  }
  auto* mappings = singleton<mapping::mapping_manager>::get_instance();
  if (mappings->are_mappings_changed()) {
    mappings->deactivate_dynamic_mappings();
    container_map.clear();
  }
  for (const auto& [layer_id, clip_id] : now) {
    const auto before = container_map.find(layer_id);
    if (before == container_map.end()) {
      if (clip_id != -1) set_container_mappings_active(clip_id, true);
      continue;
    }
    if (before->second == clip_id) continue;
    // The new clip's mappings go on before the old clip's go off.
    if (clip_id != -1) set_container_mappings_active(clip_id, true);
    if (before->second != -1) set_container_mappings_active(before->second, false);
  }
  container_map = std::move(now);
}

void sequence::activate_source_layers(const std::vector<layer*>& rows, std::map<int, bool>& sources) const {
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    layer* row = *it;
    const auto clip = row->get_current_container();
    if (!clip) continue;
    const auto entry = sources.find(row->id);
    if (!row->layer_flag && entry != sources.end())
      row->layer_flag = row->visible && (entry->second || row->alpha * clip_alpha(*clip) > 0.0);
    if (!row->layer_flag) continue;
    const auto mark = [&sources](int layer_id) { sources[layer_id] = true; };
    const container_state& s = clip->state;
    if (s.cats.lsi != -1) mark(s.cats.lsi);
    switch (s.mm) {
      case clip_kind_fx_stack:
      case clip_kind_volumetric_fx: {
        const int inputs = s.fxs ? s.fxs->get_input_count() : 0;
        if (inputs >= 1) mark(s.fs1);
        if (inputs >= 2) mark(s.fs2);
        break;
      }
      case clip_kind_proxy:
      case clip_kind_virtual_projector:
        if (s.fs1 >= 0) mark(s.fs1);
        break;
      case clip_kind_composer:
        for (const layer_parameters& source : clip->composer_.source_ids) {
          if (clip->composer_.use_source_alpha)
            sources.try_emplace(source.id, false);
          else if (source.alpha > 0.0)
            mark(source.id);
        }
        break;
      case clip_kind_particle_system:
        for (const auto& [slot, id] : s.pss.tsid)
          if (id != -1) mark(id);
        break;
      case clip_kind_fx_graph:
        for (const auto& [slot, id] : s.fxts.fxtsrcs)
          if (id != -1) mark(id);
        break;
      default:
        break;
    }
  }
}

void sequence::update_layer_activity(const timing::time& t, int kept_layer_id, bool force) {
  const std::vector<layer*> running = get_running_layers();
  for (layer* row : running)
    if (row->visible) row->update_current_container(t, true);
  std::map<int, bool> sources;
  for (layer* row : running) {
    const auto clip = row->get_current_container();
    // A layer whose clip has ended has nothing to render.
    if (!clip) {
      row->layer_flag = false;
      continue;
    }
    const bool kept = force && row->visible && row->id == kept_layer_id;
    const bool pass_only = clip->state.mm == clip_kind_proxy && clip->state.pd;
    row->layer_flag = kept || (row->visible && row->alpha * clip_alpha(*clip) > 0.0 && !pass_only);
  }
  sub_sequence* root = find_sub_sequence_by_screen(-1);
  if (root != nullptr && !force && !has_unscreened_sub_sequence && shows_root_through_screens(*this)) {
    for (layer* row : root->layers) {
      row->layer_flag = false;
      const auto clip = row->get_current_container();
      if (!clip || clip->state.mm != clip_kind_particle_system || sg_ == nullptr) continue;
      for (sg::primitive* found : sg_->get_primitives_of_type(sg::particle_system_type)) {
        const auto* particles = dynamic_cast<const sg::particle_system_primitive*>(found);
        if (particles == nullptr || particles->graph_id != clip->state.pss.psid) continue;
        const sub_sequence* screen = find_sub_sequence_by_screen(particles->get_id());
        if (screen != nullptr && screen->active) row->layer_flag = true;
      }
    }
  }
  for (auto it = sub_sequences.rbegin(); it != sub_sequences.rend(); ++it) {
    sub_sequence* part = *it;
    if (part != root && part->active && part->linked_id == -1) activate_source_layers(part->layers, sources);
  }
  if (root != nullptr && root->linked_id == -1) activate_source_layers(root->layers, sources);
  for (layer* row : running) {
    if (!force && row->offline_render) row->layer_flag = false;
    if (row->layer_flag) {
      row->advance_playlist_media();
      row->activate_current_container();
    } else {
      row->stop();
    }
  }
  for (layer* row : get_stopped_layers()) {
    row->layer_flag = false;
    row->stop();
  }
}

}  // namespace oxel::show
