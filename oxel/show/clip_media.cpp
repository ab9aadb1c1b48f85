// What a clip shows: its media and its kind.
#include <string>
#include <vector>

#include "oxel/assert.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/media/media_library.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/clip_parameters.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/singleton.h"

namespace oxel::show {
namespace {

// These ids survive a change of kind, and layer_container::set_kind drops the rest. The test
// matches is_common_clip_parameter, so a change to one has to be made in both. For example 145
// stays with the clip, while its neighbours 144 and 146 belong to particular kinds and go.
bool is_generic_parameter(std::int64_t id) { return (id >= 0 && id <= 5) || (id >= 121 && id <= 143) || id == 145; }

}  // namespace

// A token already held is kept, so repeated calls add one user at most. When fxtid names no graph
// the token stays empty, and a later call looks the graph up again.
void graph_link::acquire_user_token() {
  if (user_token) return;
  if (graph::graph* g = singleton<graph::graph_manager>::get_instance()->find_graph_by_id(fxtid))
    user_token = g->add_user();
}

void container_state::reset_stack_fx(bool volumetric) { fxs = make_stack_fx(volumetric); }

// Setting the kind the clip already has changes nothing, so its name, media and keyframes stay. A
// real change clears the name and media name first and then swaps the parameters of the old kind
// for those of the new one.
void layer_container::set_kind(std::int32_t kind) {
  if (state.mm == kind) return;
  name.clear();
  state.set_kind(kind);
  state.set_media_name("");
  // A locked in or out point (lip, lop) outlives the change of kind; an unlocked one goes back to
  // zero.
  if (!state.lip) state.os = timing::time(0.0);
  if (!state.lop) state.oe = timing::time(0.0);
  // The ids are gathered first because erasing from a map inside its own range loop would
  // invalidate the iterator. An id found in both maps is listed twice, and the second erase finds
  // nothing to do.
  std::vector<std::int64_t> dropped;
  for (const auto& [id, entry] : default_keyframes)
    if (!is_generic_parameter(id)) dropped.push_back(id);
  for (const auto& [id, list] : keyframe_lists)
    if (!is_generic_parameter(id)) dropped.push_back(id);
  for (const std::int64_t id : dropped) {
    default_keyframes.erase(id);
    keyframe_lists.erase(id);
  }
  // The new kind's own parameters (scaling, snap, free run, ...) start at their defaults.
  for (const std::int64_t id : get_kind_clip_parameter_ids(kind))
    if (const clip_parameter* row = find_clip_parameter(id)) default_keyframes[id] = parameter_entry::from_row(*row);
  if (kind != clip_kind_composer) composer_.source_ids.clear();
}

// An id that this sub-sequence does not hold is ignored, which lets the sequence pass the same
// call to all its parts.
void sub_sequence::set_container_media_name(int container_id, const std::string& media_name, bool adjust_duration) {
  const auto clip = find_container(container_id);
  if (!clip) return;
  container_state& s = clip->state;
  switch (s.mm) {
    case clip_kind_media: {
      s.set_media_name(media_name);
      if (!s.lip) s.os = timing::time(0.0);
      if (const media::media_library* library = layer::get_media_library()) {
        const media::media item = library->get_media(media_name);
        // A media item with the extension .vci leaves fe as it was; other extensions are copied
        // into it.
        if (item.get_extension() != ".vci") s.fe = item.get_extension();
        if (!s.lop) s.oe = item.get_duration();
      }
      if (adjust_duration) {
        // A length under two frames is treated as a still: the clip gets the show's
        // clip_show_time, or zero without show data. Otherwise the out point is rounded to whole
        // frames, so 250 frames of media give a clip of 250 frames.
        if (s.oe.to_frames() < 2) {
          clip->duration = data != nullptr ? data->clip_show_time : timing::time(0.0);
        } else {
          timing::time whole;
          whole.from_frames(s.oe.to_frames());
          clip->duration = whole;
        }
      }
      break;
    }
    case clip_kind_cue:
    case clip_kind_input_device:
    case clip_kind_proxy:
    case clip_kind_fx_graph:
    case clip_kind_shadow_session:
      s.set_media_name(media_name);
      break;
    case clip_kind_master:
      break;
    default:
      OXEL_ASSERT(false, "sub_sequence::set_container_media_name :trying to change media name of a none media file clip");
      break;
  }
}

void sub_sequence::set_container_kind(int container_id, std::int32_t kind) {
  if (const auto clip = find_container(container_id)) set_container_kind(clip, nullptr, kind);
}

void sub_sequence::set_container_kind(const std::shared_ptr<layer_container>& clip, const layer* holder,
                                      std::int32_t kind) {
  if (clip->state.mm == clip_kind_master) return;
  // Read before set_kind overwrites it, because the sources below are chosen just when the clip
  // turns into an effect stack, not when it already was one.
  const std::int32_t old_kind = clip->state.mm;
  clip->set_kind(kind);
  if (kind != clip_kind_fx_stack || old_kind == clip_kind_fx_stack) return;
  if (holder == nullptr) holder = find_layer_of_container(clip);
  if (holder == nullptr) return;
  const int index = get_layer_index(holder->id);
  // Both sources start as the layer one index lower: a clip on index 3 gets the id of layers[2].
  // At index 1 or below the sources are left as they are.
  if (index > 1) {
    clip->state.fs1 = layers[static_cast<std::size_t>(index - 1)]->id;
    clip->state.fs2 = clip->state.fs1;
  }
}

void sequence::set_container_media_name(int container_id, const std::string& media_name, bool adjust_duration) {
  for (sub_sequence* part : sub_sequences) part->set_container_media_name(container_id, media_name, adjust_duration);
}

void sub_sequence::refresh_layers() {
  for (layer* row : layers) row->refresh();
}

void sequence::set_container_kind(int container_id, std::int32_t kind) {
  for (sub_sequence* part : sub_sequences) part->set_container_kind(container_id, kind);
}

}  // namespace oxel::show
