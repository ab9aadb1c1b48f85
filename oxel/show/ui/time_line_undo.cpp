// The timeline's undo actions of clip edits.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/show/clip_text.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/sequence_text.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_edits.h"
#include "oxel/show/ui/show_undo.h"
#include "oxel/assert.h"
#include "oxel/show/ui/time_line.h"

namespace oxel::show {

namespace {

// Records clip edits as tagged text and plays that text back for undo and redo. The push methods
// write a payload whose root tag is the action's name, so one constant serves as both.
// apply_action picks the undo by that name; apply_redo runs duplicates and splits again and hands
// the other clip actions to apply_action. make_inverse_action has to run before the action is
// applied, because the inverse of an add or a modify is written from the clips as they stand at
// that moment.
constexpr const char* add_containers = "add_containers_action";
constexpr const char* delete_containers = "delete_containers_action";
constexpr const char* modify_containers = "modify_containers_action";
constexpr const char* duplicate_containers = "duplicate_containers_action";
constexpr const char* split_duplicate_containers = "split_duplicate_containers_action";

// Null covers no show, an absent id and an unknown sequence alike; the callers then skip the clip
// work but may still write or restore mappings.
sequence* find_sequence(const show_data* data, int sequence_id) {
  if (data == nullptr || sequence_id == undo_absent_id) return nullptr;
  return data->sequence_iface.find_sequence(sequence_id);
}

// The value stands on a new line after the opening tag and is followed directly by the closing
// tag.
void write_scalar(std::ostream& out, const char* tag, long long value) {
  out << "<" << tag << ">\n" << value << "</" << tag << ">\n";
}

// The clip is written to a stream of its own first, because the payload takes it as one finished
// text. read_clip_text is the way back.
void write_clip(std::ostream& out, const char* tag, const layer_container& clip) {
  std::ostringstream record;
  write_container(record, clip);
  write_payload_object(out, tag, record.str());
}

// The `container_id` of every `container_iter` of the payload, in order.
std::vector<int> read_container_ids(const xml_stream& payload) {
  std::vector<int> ids;
  // Absent ids stay in the list, so whoever removes clips by it has to test for undo_absent_id.
  for (const xml_stream_ptr& item : payload.find_children("container_iter"))
    ids.push_back(read_payload_int(*item, "container_id"));
  return ids;
}

// Reads the clip text held by the item's `tag` element into `clip`; false
// when the item holds none.
bool read_clip_text(const xml_stream& item, const char* tag, layer_container& clip) {
  const std::string text = get_object_text(item, tag);
  // Returning before the read leaves the clip as it was, so callers can skip it without having
  // damaged it.
  if (text.empty()) return false;
  std::istringstream in(text);
  // The text is read into the existing clip object, so pointers to it held elsewhere stay valid.
  read_container(in, clip);
  return true;
}

// Undo of a duplicate or a split: the new layers go.
void delete_added_layers(sequence& seq, const xml_stream& payload) {
  for (const int id : read_own_ints(payload, "added_layer_id")) delete_layer(seq, id);
}

// Undo of a duplicate: the new layers go, the duplicated clips are selected again.
void undo_duplicate(sequence& seq, const xml_stream& payload) {
  // Layers go before the selection is rebuilt, so the selection is made from the clips that
  // remain.
  delete_added_layers(seq, payload);
  clear_container_selection(seq);
  for (const int id : read_own_ints(payload, "selected_container_id"))
    if (auto clip = find_container_in_sequence(seq, id)) clip->selected = true;
}

// Undo of a split: the new layers go, each cut clip takes back its text.
void undo_split(sequence& seq, const xml_stream& payload) {
  delete_added_layers(seq, payload);
  std::vector<int> restored;
  for (const xml_stream_ptr& item : payload.find_children("selected_container_iter")) {
    const int id = read_payload_int(*item, "container_id");
    if (id == undo_absent_id) continue;
    const auto clip = find_container_in_sequence(seq, id);
    if (!clip || !read_clip_text(*item, "container", *clip)) continue;
    // The id is taken after the text was read into the clip, so it is the one the clip bears now.
    restored.push_back(clip->id);
  }
  select_restored(seq, restored);
}

// Runs a recorded edit again on every sub-sequence and gives the new layers
// and clips the ids recorded the first time, so later actions naming them
// find them.
template <typename Edit>
void run_edit_again(sequence& seq, const xml_stream& payload, const std::vector<int>& to_select, Edit edit) {
  // Recorded ids are matched to the new layers and clips by position alone, so they must have been
  // recorded in the order in which get_layers and each layer's clip list give them.
  const std::vector<int> added_layers_id = read_own_ints(payload, "added_layer_id");
  const std::vector<int> added_containers_id = read_own_ints(payload, "added_container_id");
  // The edit works on selected clips, so the selection recorded with the action has to be set up
  // first, whatever is selected now.
  clear_container_selection(seq);
  for (const int id : to_select)
    if (auto clip = find_container_in_sequence(seq, id)) clip->selected = true;
  // Taken before the edit: a layer whose pointer is not in this list afterwards is one the edit
  // made. Ids would not do, as they are about to be replaced.
  const std::vector<layer*> pre_action_layers = get_layers(seq);
  const std::vector<std::pair<int, int>> current_before = seq.get_current_layer_ids();
  for (sub_sequence* part : seq.sub_sequences) edit(*part);
  seq.settle_current_layer(current_before);
  std::vector<layer*> post_action_layers;
  for (layer* row : get_layers(seq))
    if (std::find(pre_action_layers.begin(), pre_action_layers.end(), row) == pre_action_layers.end())
      post_action_layers.push_back(row);
  // With another number of layers than recorded, pairing by position would give wrong ids. The
  // edit then stays done, and its layers and clips keep the fresh ids.
  if (!OXEL_ASSERT(added_layers_id.size() == post_action_layers.size())) return;
  // Runs on over all new layers and is not reset for each: if the first holds 2 clips and the
  // second 1, they take the recorded clip ids 0 and 1, then 2.
  int counter = 0;
  for (std::size_t k = 0; k < post_action_layers.size(); ++k) {
    // Example: the edit made layer 12 named "layer 12" and the recorded id is 7. A
    // current_layer_id of 12 becomes 7 and the name "layer 7"; a layer with another name keeps it.
    layer* row = post_action_layers[k];
    // The edit made the new layer current under the id it gave it.
    if (sub_sequence* part = seq.find_sub_sequence_of_layer(row->id))
      if (part->current_layer_id == row->id) part->current_layer_id = added_layers_id[k];
    // A new layer is named after its id: it takes the recorded name too.
    if (row->name == "layer " + std::to_string(row->id)) row->name = "layer " + std::to_string(added_layers_id[k]);
    // The id changes last, because the lookup and both comparisons above still need the one the
    // edit gave.
    row->id = added_layers_id[k];
    for (const auto& clip : row->containers) {
      if (OXEL_ASSERT(counter < (int)added_containers_id.size()) &&
          clip->id != added_containers_id[static_cast<std::size_t>(counter)])
        clip->set_id(added_containers_id[static_cast<std::size_t>(counter)]);
      // Counted even when the clip already had the right id, to keep later clips in step with the
      // list.
      ++counter;
    }
  }
}

void redo_duplicate(sequence& seq, const xml_stream& payload) {
  run_edit_again(seq, payload, read_own_ints(payload, "selected_container_id"),
                 [](sub_sequence& part) { part.duplicate_selected_containers(); });
}

// The timeline's own slice: the redo gives the clips the edit gave.
void redo_split(sequence& seq, const xml_stream& payload, const timing::time& at) {
  // A split records its clips as items with text, not as plain selected ids, so the ids are
  // collected from the items. The text itself is used by undo_split alone.
  std::vector<int> to_select;
  for (const xml_stream_ptr& item : payload.find_children("selected_container_iter"))
    to_select.push_back(read_payload_int(*item, "container_id"));
  run_edit_again(seq, payload, to_select,
                 [&at](sub_sequence& part) { part.slice_selected_containers(at, true); });
}

bool is_layer_action(const std::string& name) {
  // These names have apply methods of their own; listing them here lets apply_action tell them
  // from unknown names before it does anything.
  return name == "add_layer_action" || name == "delete_layer_action" || name == "modify_layers_action" ||
         name == "modify_sequence_action" || name == "modify_sequences_action" ||
         name == "modify_sub_sequences_action";
}

}  // namespace

// Called after the edit, when the added ids are known. The current layers may have changed by
// then, so the caller passes in those from before it. One payload serves both ways: undo deletes
// the added layers, redo repeats the edit and hands the same ids out again.
std::unique_ptr<undo_action> time_line::push_duplicate_containers_action(
    int sequence_id, const std::vector<int>& selected_container_ids, const std::vector<int>& added_layer_ids,
    const std::vector<int>& added_container_ids, const std::string& label, const current_layer_list& current_before) {
  if (!can_record_undo(*this)) return nullptr;
  std::ostringstream out;
  out << "<" << duplicate_containers << ">\n";
  write_current_layers(out, current_before);
  write_scalar(out, "sequence_id", sequence_id);
  // Without the sequence the payload still gets its id, the current layers and the mapping state,
  // which undo can restore on their own.
  if (find_sequence(get_show_data(), sequence_id) != nullptr) {
    for (const int id : selected_container_ids) write_scalar(out, "selected_container_id", id);
    for (const int id : added_layer_ids) write_scalar(out, "added_layer_id", id);
    for (const int id : added_container_ids) write_scalar(out, "added_container_id", id);
  }
  write_mapping_state(out);
  out << "</" << duplicate_containers << ">\n";
  return make_show_action(*this, duplicate_containers, label, out.str());
}

// `copies` are the cut clips as they were before the split. The cut changes the clips themselves,
// so undo needs their full text, where a duplicate needs just ids.
std::unique_ptr<undo_action> time_line::push_split_duplicate_containers_action(
    int sequence_id, const timing::time& at, const std::vector<std::shared_ptr<layer_container>>& copies,
    const std::vector<int>& added_layer_ids, const std::vector<int>& added_container_ids, const std::string& label,
    const current_layer_list& current_before) {
  if (!can_record_undo(*this)) return nullptr;
  std::ostringstream out;
  out << "<" << split_duplicate_containers << ">\n";
  write_current_layers(out, current_before);
  write_scalar(out, "sequence_id", sequence_id);
  // The cut is kept as a frame count; apply_redo turns it back into a time with from_frames.
  write_payload_line(out, "time", at.to_frames());
  if (find_sequence(get_show_data(), sequence_id) != nullptr) {
    for (const auto& copy : copies) {
      if (!copy) continue;
      out << "<selected_container_iter>\n";
      write_scalar(out, "container_id", copy->id);
      write_clip(out, "container", *copy);
      out << "</selected_container_iter>\n";
    }
    for (const int id : added_layer_ids) write_scalar(out, "added_layer_id", id);
    for (const int id : added_container_ids) write_scalar(out, "added_container_id", id);
  }
  write_mapping_state(out);
  out << "</" << split_duplicate_containers << ">\n";
  return make_show_action(*this, split_duplicate_containers, label, out.str());
}

// Undoing an add means removing clips, so ids are enough here and no clip text is written.
std::unique_ptr<undo_action> time_line::push_add_containers_action(int sequence_id,
                                                                   const std::vector<int>& container_ids,
                                                                   const std::string& label, bool with_mappings,
                                                                   bool with_selection) {
  if (!can_record_undo(*this)) return nullptr;
  std::ostringstream out;
  out << "<" << add_containers << ">\n";
  write_scalar(out, "sequence_id", sequence_id);
  // This is the selection at the time of the call. It has an element of its own, and undo changes
  // the selection from it just when that element is there.
  if (const sequence* seq = with_selection ? find_sequence(get_show_data(), sequence_id) : nullptr) {
    out << "<selection>\n";
    for (const int id : seq->get_selected_container_ids()) write_scalar(out, "selected_container_id", id);
    out << "</selection>\n";
  }
  for (const int id : container_ids) {
    out << "<container_iter>\n";
    write_scalar(out, "container_id", id);
    out << "</container_iter>\n";
  }
  if (with_mappings) write_mapping_state(out);
  out << "</" << add_containers << ">\n";
  return make_show_action(*this, add_containers, label, out.str());
}

// Must be called while the clips still exist: their text and layer are read from the live
// sequence, and a clip no longer found is left out.
std::unique_ptr<undo_action> time_line::push_delete_containers_action(int sequence_id,
                                                                      const std::vector<int>& container_ids,
                                                                      const std::string& label) {
  if (!can_record_undo(*this)) return nullptr;
  std::ostringstream out;
  out << "<" << delete_containers << ">\n";
  write_scalar(out, "sequence_id", sequence_id);
  if (const sequence* seq = find_sequence(get_show_data(), sequence_id)) {
    for (const int id : container_ids) {
      layer* row = nullptr;
      const auto clip = find_container_in_sequence(*seq, id, &row);
      if (!clip || row == nullptr) continue;
      out << "<container_iter>\n";
      // The layer is recorded because undo creates the clip anew and has to know where to put it.
      write_scalar(out, "layer_id", row->id);
      write_scalar(out, "container_id", id);
      write_clip(out, "container", *clip);
      out << "</container_iter>\n";
    }
  }
  write_mapping_state(out);
  out << "</" << delete_containers << ">\n";
  return make_show_action(*this, delete_containers, label, out.str());
}

// Takes the clips as they are now, so it has to be called before they are changed. No mapping
// state is written, and apply_action restores none for this action.
std::unique_ptr<undo_action> time_line::push_modify_containers_action(int sequence_id,
                                                                      const std::vector<int>& container_ids,
                                                                      const std::string& label) {
  if (!can_record_undo(*this)) return nullptr;
  std::ostringstream out;
  out << "<" << modify_containers << ">\n";
  write_scalar(out, "sequence_id", sequence_id);
  if (const sequence* seq = find_sequence(get_show_data(), sequence_id)) {
    write_current_layers(out, seq->get_current_layer_ids());
    for (const int id : container_ids) {
      const auto clip = find_container_in_sequence(*seq, id);
      if (!clip) continue;
      out << "<container_iter>\n";
      write_scalar(out, "container_id", id);
      write_clip(out, "container", *clip);
      out << "</container_iter>\n";
    }
  }
  out << "</" << modify_containers << ">\n";
  return make_show_action(*this, modify_containers, label, out.str());
}

std::unique_ptr<undo_action> time_line::make_inverse_action(const undo_action& action) {
  const std::string& name = action.get_name();
  // These payloads hold what both directions need, so a copy does as the inverse.
  if (name == duplicate_containers || name == split_duplicate_containers || name == "delete_layer_action")
    return copy_action_with_current_mappings(action);
  if (name == "add_layer_action") return copy_action(action);
  if (name == "modify_layers_action") return make_inverse_modify_layers_action(action);
  if (name == "modify_sequence_action") return make_inverse_modify_sequence_action(action);
  if (name == "modify_sequences_action") return make_inverse_modify_sequences_action(action);
  if (name == "modify_sub_sequences_action") return make_inverse_modify_sub_sequences_action(action);
  // A payload of another root reads every id as absent.
  const xml_stream_ptr payload = get_matching_payload(action);
  // Without a matching payload the sequence id is absent and the list empty; the add, delete and
  // modify branches below then make an action that changes no clips.
  const int sequence_id = payload ? read_payload_int(*payload, "sequence_id") : undo_absent_id;
  const std::vector<int> ids =
      payload && sequence_id != undo_absent_id ? read_container_ids(*payload) : std::vector<int>{};
  // The added clips are still there at this point, so their full text can be saved before undo
  // removes them.
  if (name == add_containers) return push_delete_containers_action(sequence_id, ids, action.get_label());
  // Ids suffice, as the clips come back with this undo. Mappings are recorded again just when the
  // deletion had recorded them.
  if (name == delete_containers)
    return push_add_containers_action(sequence_id, ids, action.get_label(),
                                      payload && payload->find_child("mappings") != nullptr);
  // Swaps states: the payload being applied holds the old text, and the new action saves the
  // present text of the same clips.
  if (name == modify_containers) return push_modify_containers_action(sequence_id, ids, action.get_label());
  return nullptr;
}

void time_line::apply_action(const undo_action& action) {
  const std::string& name = action.get_name();
  const bool known = name == add_containers || name == delete_containers || name == modify_containers ||
                     name == duplicate_containers || name == split_duplicate_containers || is_layer_action(name);
  // An unknown name returns here, before the update callbacks at the end.
  if (!known) return;
  if (name == "add_layer_action") {
    apply_add_layer_action(action);
  } else if (name == "delete_layer_action") {
    apply_delete_layer_action(action);
  } else if (name == "modify_layers_action") {
    apply_modify_layers_action(action);
  } else if (name == "modify_sequence_action") {
    apply_modify_sequence_action(action);
  } else if (name == "modify_sequences_action") {
    apply_modify_sequences_action(action);
  } else if (name == "modify_sub_sequences_action") {
    apply_modify_sub_sequences_action(action);
  } else if (const xml_stream_ptr payload = get_matching_payload(action)) {
    sequence* seq = find_sequence(get_show_data(), read_payload_int(*payload, "sequence_id"));
    if (name == duplicate_containers) {
      if (seq != nullptr) undo_duplicate(*seq, *payload);
      // Comes after the added layers were deleted, so that the recorded current layers have the
      // last word.
      restore_current_layers(*payload, get_show_data()->sequence_iface);
      restore_mapping_state(*payload);
    } else if (name == split_duplicate_containers) {
      if (seq != nullptr) undo_split(*seq, *payload);
      restore_current_layers(*payload, get_show_data()->sequence_iface);
      restore_mapping_state(*payload);
    } else if (name == add_containers) {
      if (seq != nullptr) {
        // Clips go first and the recorded selection is set after, on what is left.
        for (const int id : read_container_ids(*payload))
          if (id != undo_absent_id) remove_container(*seq, id);
        if (const xml_stream_ptr selection = payload->find_child("selection"))
          select_restored(*seq, read_own_ints(*selection, "selected_container_id"));
      }
      restore_mapping_state(*payload);
    } else if (name == delete_containers) {
      if (seq != nullptr) {
        std::vector<int> restored;
        for (const xml_stream_ptr& item : payload->find_children("container_iter")) {
          const int layer_id = read_payload_int(*item, "layer_id");
          // Checked before the clip is created, so an item without a layer or text does not leave
          // an empty clip behind.
          if (layer_id == undo_absent_id || get_object_text(*item, "container").empty()) continue;
          const auto clip = create_container_on_layer(*seq, layer_id);
          if (!clip) continue;
          read_clip_text(*item, "container", *clip);
          // A clip made by create_container_on_layer is filled from its text first; the id
          // collected for the selection is the one it has after that.
          restored.push_back(clip->id);
        }
        select_restored(*seq, restored);
      }
      restore_mapping_state(*payload);
    } else if (seq != nullptr) {  // modify_containers_action: no mapping state
      std::vector<int> restored;
      for (const xml_stream_ptr& item : payload->find_children("container_iter")) {
        const int id = read_payload_int(*item, "container_id");
        if (id == undo_absent_id) continue;
        const auto clip = find_container_in_sequence(*seq, id);
        if (!clip || !read_clip_text(*item, "container", *clip)) continue;
        restored.push_back(clip->id);
      }
      select_restored(*seq, restored);
      // Inside the branch that has a sequence, as the current layers were written under the same
      // condition.
      restore_current_layers(*payload, get_show_data()->sequence_iface);
    }
  }
  // The rows show the restored clips.
  call_update_callback(type::show_update_event::clips_changed);
  call_update_callback(1);
}

void time_line::apply_redo(const undo_action& action) {
  const std::string& name = action.get_name();
  if (name == "add_layer_action") {
    redo_add_layer_action(action);
  } else if (name == "delete_layer_action") {
    redo_delete_layer_action(action);
  } else if (name != duplicate_containers && name != split_duplicate_containers) {
    // Returns at once because apply_action sends the update callbacks itself; going on would send
    // them twice.
    return apply_action(action);
  } else if (const xml_stream_ptr payload = get_matching_payload(action)) {
    sequence* seq = find_sequence(get_show_data(), read_payload_int(*payload, "sequence_id"));
    if (name == duplicate_containers) {
      if (seq != nullptr) redo_duplicate(*seq, *payload);
    } else {
      long long frames = 0;
      // Without a recorded time there is no place to cut, so the split is not repeated, though the
      // mapping state below is still restored.
      if (seq != nullptr && payload->get_value("time", frames)) {
        timing::time at;
        at.from_frames(frames);
        redo_split(*seq, *payload, at);
      }
    }
    // Follows the repeated edit, so the recorded mapping state is put back over the finished
    // layers and clips.
    restore_mapping_state(*payload);
  }
  call_update_callback(type::show_update_event::clips_changed);
  call_update_callback(1);
}

}  // namespace oxel::show
