// Renumbering the show's ids after loads and pastes, and small upkeep of clips.
#include <map>

#include "oxel/media/fx/light_fx.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_ids.h"

namespace oxel::show {

namespace {

// The search for the largest id is passed as a callback because `take_generated_id` runs it only
// when the counter stands at the lowest or highest int. A sequence without show data reports 0, so
// such a counter restarts at 1.
int next_id(int& counter, const char* name, const show_data* data, int (show_data::*largest)() const) {
  return take_generated_id(counter, name, [data, largest] { return data ? (data->*largest)() : 0; });
}

// New ids for the sub-sequences, layers and clips of `seq` from the running
// counters; the old -> new maps of its sub-sequences and layers.
void take_new_ids(sequence& seq, std::map<int, int>& sub_sequence_ids, std::map<int, int>& layer_ids) {
  for (sub_sequence* part : seq.sub_sequences) {
    const int id = next_id(next_generate_sub_sequence_id, "next_generate_sub_sequence_id", seq.data,
                           &show_data::get_largest_sub_sequence_id);
    // When two sub-sequences carry the same old id, the later one overwrites the entry, and links
    // to that id follow the later one.
    sub_sequence_ids[part->id] = id;
    part->id = id;
  }
  for (sub_sequence* part : seq.sub_sequences)
    for (layer* row : part->layers) {
      const int id =
          next_id(next_generate_layer_id, "next_generate_layer_id", seq.data, &show_data::get_largest_layer_id);
      layer_ids[row->id] = id;
      if (part->current_layer_id == row->id) part->current_layer_id = id;
      row->id = id;
      for (const auto& clip : row->containers) {
        const int clip_id = next_id(next_generate_container_id, "next_generate_container_id", seq.data,
                                    &show_data::get_largest_container_id);
        if (row->current_container_id == clip->id) row->current_container_id = clip_id;
        if (row->previous_container_id == clip->id) row->previous_container_id = clip_id;
        clip->set_id(clip_id);
      }
    }
}

// Links and layer references inside the sequence, once every id is known.
void follow_new_ids(sequence& seq, const std::map<int, int>& sub_sequence_ids, const std::map<int, int>& layer_ids) {
  // An id that is not in the map is kept as it stands, so a link to something outside this
  // sequence survives. Negative links are not looked up.
  for (sub_sequence* part : seq.sub_sequences) {
    if (part->linked_id >= 0) {
      const auto found = sub_sequence_ids.find(part->linked_id);
      if (found != sub_sequence_ids.end()) part->linked_id = found->second;
    }
    for (layer* row : part->layers)
      for (const auto& clip : row->containers) clip->remap_source_layers(layer_ids);
  }
}

}  // namespace

// Two passes are needed because a link may name a sub-sequence further down the list, whose new id
// exists only after the first pass. The counters are not reset here, so the new ids go on from the
// running values.
void sequence::renumber_ids() {
  std::map<int, int> sub_sequence_ids;
  std::map<int, int> layer_ids;
  take_new_ids(*this, sub_sequence_ids, layer_ids);
  follow_new_ids(*this, sub_sequence_ids, layer_ids);
}

// Restarts the four counters and numbers the whole show from 0. The resets stand before the loop,
// so ids run on across sequences: with two sub-sequences in the first sequence and one in the
// second, they become 0, 1 and 2.
void sequence_interface::renumber_ids() {
  next_generate_sequence_id = 0;
  next_generate_sub_sequence_id = 0;
  next_generate_layer_id = 0;
  next_generate_container_id = 0;
  // The old value is saved because `current_sequence_id` changes inside the loop. With old ids 1
  // and 0 and 1 current, the first sequence becomes 0; comparing the second one's old id 0 with
  // the changed value would match again.
  const int old_current = current_sequence_id;
  std::map<int, int> sequence_ids;
  for (sequence* s : sequences) {
    const int id = take_generated_id(next_generate_sequence_id, "next_generate_sequence_id", [] { return 0; });
    // `emplace` keeps the first entry, so composition clips that name a duplicated old id follow
    // the first sequence that had it.
    sequence_ids.emplace(s->id, id);
    if (s->id == old_current) current_sequence_id = id;
    s->id = id;
    // Links between sub-sequences and the layers of graph inputs follow too,
    // so that a show read from an older file names its own objects again.
    std::map<int, int> sub_sequence_ids;
    std::map<int, int> layer_ids;
    take_new_ids(*s, sub_sequence_ids, layer_ids);
    follow_new_ids(*s, sub_sequence_ids, layer_ids);
  }
  // Composition clips name the sequence they play.
  for (sequence* s : sequences)
    for (const auto& clip : s->get_containers()) {
      // This waits until every sequence has its new id, since a composition may play a sequence
      // later in the list. An id that names none of them is left alone.
      if (clip->state.mm != clip_kind_composition) continue;
      const auto found = sequence_ids.find(clip->state.comst.id);
      if (found != sequence_ids.end()) clip->state.comst.id = found->second;
    }
}

// The keyframe list is emptied but its entry stays in the map, while the default keyframe is
// removed altogether. An unknown parameter creates no entry.
void layer_container::clear_parameter_keyframes(std::int64_t parameter_id) {
  const auto list = keyframe_lists.find(parameter_id);
  if (list != keyframe_lists.end()) list->second.clear();
  default_keyframes.erase(parameter_id);
}

// A clip may take its input only from a row with a smaller index than its own. For a clip on row
// 2, a source on row 1 stays, and one on row 2 or 3 is reset to -1.
void sub_sequence::clear_invalid_sources() {
  // A reference to a layer of another screen counts as above every row.
  const auto at_or_below = [this](int layer_id, int d) { return get_layer_index(layer_id) >= d; };
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const int d = static_cast<int>(i);
    for (const auto& clip : layers[i]->containers) {
      container_state& st = clip->state;
      switch (st.mm) {
        case clip_kind_fx_stack:
        case clip_kind_volumetric_fx: {
          // Without an effect object the number of inputs is unknown, so both sources stay as they
          // are.
          if (!st.fxs) break;
          const int inputs = st.fxs->get_input_count();
          if (inputs == 0) {
            st.fs1 = -1;
            st.fs2 = -1;
          } else if (inputs == 1) {
            if (at_or_below(st.fs1, d)) st.fs1 = -1;
            st.fs2 = -1;
          } else if (inputs == 2) {
            if (at_or_below(st.fs1, d)) st.fs1 = -1;
            if (at_or_below(st.fs2, d)) st.fs2 = -1;
          }
          break;
        }
        case clip_kind_proxy:
        case clip_kind_virtual_projector:
          if (at_or_below(st.fs1, d)) st.fs1 = -1;
          st.fs2 = -1;
          break;
        // A composer keeps its sources in its own list, so the two state fields are cleared and
        // the row rule is applied to each list entry.
        case clip_kind_composer:
          st.fs1 = -1;
          st.fs2 = -1;
          for (layer_parameters& source : clip->composer_.source_ids)
            if (at_or_below(source.id, d)) source.id = -1;
          break;
        default:
          st.fs1 = -1;
          st.fs2 = -1;
          break;
      }
    }
  }
}

}  // namespace oxel::show
