// The timeline's undo actions of layer, screen and sequence edits.
#include <sstream>
#include <string>
#include <vector>

#include "oxel/show/layer.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/sequence_text.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_edits.h"
#include "oxel/show/ui/show_undo.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace oxel::show {

namespace {

// Each name does two jobs: make_show_action gets it as the action's name, and the payload uses it
// as its root element. The push methods write the show's state into that payload and the apply
// methods read it back. Adding and deleting a layer share one payload layout and undo each other
// through insert_recorded_layer and remove_recorded_layer. The modify actions record whole
// objects, and their inverse is the same kind of action, pushed again over the state of the
// moment.
constexpr const char* add_layer_name = "add_layer_action";
constexpr const char* delete_layer_name = "delete_layer_action";
constexpr const char* modify_layers_name = "modify_layers_action";
constexpr const char* modify_sequence_name = "modify_sequence_action";
constexpr const char* modify_sequences_name = "modify_sequences_action";
constexpr const char* modify_sub_sequences_name = "modify_sub_sequences_action";

// Points into the show data and owns nothing. Null data gives null, so callers need only one
// check.
sequence_interface* get_sequences(show_data* data) { return data == nullptr ? nullptr : &data->sequence_iface; }

// Turns the absent id away before the lookup, so an id that was never read ends as null like an
// unknown one. The sequence comes back mutable even though the data is const.
sequence* find_sequence_of(const show_data* data, int sequence_id) {
  if (data == nullptr || sequence_id == undo_absent_id) return nullptr;
  return data->sequence_iface.find_sequence(sequence_id);
}

// Lets an inverse action record mappings exactly when the action it reverses did. A null payload
// counts as having none.
bool has_mappings(const xml_stream_ptr& payload) { return payload && payload->find_child("mappings") != nullptr; }

// The layer payload shared by add_layer_action and delete_layer_action; with
// `selected_before`, the clip selection the undo brings back.
std::string write_layer_payload(const char* name, int sub_sequence_id, int layer_index, const layer& row,
                                bool with_mappings, const current_layer_list& current_before,
                                const std::vector<int>* selected_before = nullptr) {
  std::ostringstream out;
  out << "<" << name << ">\n";
  write_current_layers(out, current_before);
  // Null and empty differ here. Null leaves the element out, and the undo then doesn't touch the
  // selection; an empty list still writes the element, so the undo restores a selection without
  // clips.
  if (selected_before != nullptr) {
    out << "<selection>\n";
    for (const int id : *selected_before) write_payload_scalar(out, "selected_container_id", id);
    out << "</selection>\n";
  }
  write_payload_line(out, "sub_sequence_id", sub_sequence_id);
  write_payload_line(out, "layer_index", layer_index);
  // The layer is written to a stream of its own because write_payload_object takes the finished
  // text of one object.
  std::ostringstream record;
  write_layer(record, row);
  write_payload_object(out, "layer", record.str());
  // This captures the mappings as they are now, so a caller that wants the old ones has to build
  // the payload before its edit.
  if (with_mappings) write_mapping_state(out);
  out << "\n</" << name << ">\n";
  return out.str();
}

// The sub-sequence and index of a layer payload, and its layer read into a
// scratch layer; false when an id is absent or names no sub-sequence, or the
// payload holds no layer with an id.
struct layer_payload {
  // Borrowed from the show's sequences, and null until the recorded id has been found there.
  sub_sequence* part = nullptr;
  int layer_index = undo_absent_id;
  // Owned here and never part of the show itself; inserting and removing use it for its id and
  // contents.
  std::unique_ptr<layer> scratch;
};

// The payload's own value of the tag: its current layers name sub-sequences too.
bool read_own_value(const xml_stream& payload, const char* tag, int& out) {
  // If the tag is missing, the && stops before parsing and out keeps the caller's value.
  const xml_stream_ptr child = payload.find_child(tag);
  return child != nullptr && child->parse_current_value(out);
}

// Fills the result step by step, so after a false return it may be half filled. Callers use part
// and scratch only after true, which also proves that data wasn't null.
bool read_layer_payload(show_data* data, const xml_stream& payload, layer_payload& read) {
  int sub_sequence_id = undo_absent_id;
  if (!read_own_value(payload, "sub_sequence_id", sub_sequence_id) ||
      !read_own_value(payload, "layer_index", read.layer_index))
    return false;
  const sequence_interface* sequences = get_sequences(data);
  read.part = sequences != nullptr ? find_sub_sequence_in_show(*sequences, sub_sequence_id) : nullptr;
  if (read.part == nullptr) return false;
  // Checked before the scratch layer is made, so a payload without layer text never reaches the
  // reader.
  const std::string text = get_object_text(payload, "layer");
  if (text.empty()) return false;
  read.scratch = std::make_unique<layer>(data);
  std::istringstream in(text);
  read_layer(in, *read.scratch);
  // Zero passes as an id; a negative one means the text gave the layer none.
  return read.scratch->id >= 0;
}

// Needs a payload that was read successfully, since part is dereferenced without a check.
sequence* sequence_of(show_data* data, const layer_payload& read) {
  return data != nullptr ? data->sequence_iface.find_sequence_of_sub_sequence(read.part->id) : nullptr;
}

// Puts the recorded layer back with its ids, unless its sequence already has
// a layer with that id (ids stay unique); it is current in its sub-sequence.
void insert_recorded_layer(show_data* data, const layer_payload& read) {
  // Without a sequence there is nothing to search for a duplicate, and the layer is inserted
  // straight into the sub-sequence. With one, the search covers the whole sequence, not just this
  // sub-sequence.
  const sequence* seq = sequence_of(data, read);
  if (seq != nullptr && find_layer_in_sequence(*seq, read.scratch->id) != nullptr) return;
  insert_layer_copy(*read.part, *read.scratch, read.layer_index, false);
}

// Removes the layer the scratch layer names, found by id (never the first),
// as the Timeline's delete does.
void remove_recorded_layer(show_data* data, const layer_payload& read) {
  const int index = read.part->get_layer_index(read.scratch->id);
  // One test covers two cases: index 0 is the first layer, which must stay, and a negative index
  // names no layer, for instance when it is already gone.
  if (index <= 0) return;
  // The sequence's own delete is preferred and goes by id. The index serves only when no sequence
  // holds the sub-sequence.
  if (sequence* seq = sequence_of(data, read))
    delete_layer(*seq, read.scratch->id);
  else
    read.part->remove_layer(index);
}

// Reads the recorded text straight over a live object, so the object keeps its place in the show
// and pointers to it stay good. Callers check that the tag exists first, so the reader doesn't run
// for a record that isn't there.
template <typename Reader, typename Object>
void read_object(const xml_stream& element, const char* tag, Reader reader, Object& object) {
  std::istringstream in(get_object_text(element, tag));
  reader(in, object);
}

}  // namespace

// Only builds the action; the caller hands it to the undo manager. The current layers and the
// selection come from the caller as they were before the add, because the show already may have
// moved on. Everything is written to text at once, so no reference to the row is kept.
std::unique_ptr<undo_action> time_line::push_add_layer_action(int sub_sequence_id, int layer_index, const layer& row,
                                                              const std::string& label,
                                                              const current_layer_list& current_before,
                                                              const std::vector<int>* selected_before) {
  // Null means that nothing can be recorded now. The other push methods answer the same way.
  if (!can_record_undo(*this)) return nullptr;
  return make_show_action(*this, add_layer_name, label,
                          write_layer_payload(add_layer_name, sub_sequence_id, layer_index, row, false, current_before,
                                              selected_before));
}

// Call this before the layer is deleted: the current layer and the mappings are read from the show
// as it stands.
std::unique_ptr<undo_action> time_line::push_delete_layer_action(int sub_sequence_id, int layer_index,
                                                                 const layer& row, const std::string& label) {
  if (!can_record_undo(*this)) return nullptr;
  // The current layer goes back with the layer.
  current_layer_list current;
  const sequence_interface* sequences = get_sequences(get_show_data());
  // Holds at most one pair, sub-sequence id and current layer id. If the sub-sequence isn't found
  // the list stays empty.
  if (const sub_sequence* part = sequences != nullptr ? find_sub_sequence_in_show(*sequences, sub_sequence_id) : nullptr)
    current.emplace_back(part->id, part->current_layer_id);
  return make_show_action(*this, delete_layer_name, label,
                          write_layer_payload(delete_layer_name, sub_sequence_id, layer_index, row, true, current));
}

// Records the layers as they are now, so it must run before the edit. All ids are looked up in the
// one sequence.
std::unique_ptr<undo_action> time_line::push_modify_layers_action(int sequence_id, const std::vector<int>& layer_ids,
                                                                  const std::string& label, bool with_mappings) {
  if (!can_record_undo(*this)) return nullptr;
  std::ostringstream out;
  out << "<" << modify_layers_name << ">\n";
  write_payload_scalar(out, "sequence_id", sequence_id);
  // If the sequence is missing, the action is still made but holds no layers.
  if (const sequence* seq = find_sequence_of(get_show_data(), sequence_id)) {
    write_current_layers(out, seq->get_current_layer_ids());
    for (const int id : layer_ids) {
      const layer* row = find_layer_in_sequence(*seq, id);
      // Unknown ids are dropped rather than failing the action: for ids 4 and 9 with no layer 9 in
      // the sequence, only layer 4 gets an entry.
      if (row == nullptr) continue;
      out << "<layer_iter>\n";
      write_payload_scalar(out, "layer_id", id);
      std::ostringstream record;
      write_layer(record, *row);
      write_payload_object(out, "layer", record.str());
      out << "</layer_iter>\n";
    }
  }
  if (with_mappings) write_mapping_state(out);
  out << "</" << modify_layers_name << ">\n";
  return make_show_action(*this, modify_layers_name, label, out.str());
}

// The short form for one layer, without mappings.
std::unique_ptr<undo_action> time_line::push_modify_layers_action(int sequence_id, int layer_id,
                                                                  const std::string& label) {
  return push_modify_layers_action(sequence_id, std::vector<int>{layer_id}, label, false);
}

std::unique_ptr<undo_action> time_line::push_modify_sequence_action(int sequence_id, const std::string& label,
                                                                    bool with_mappings) {
  if (!can_record_undo(*this)) return nullptr;
  std::ostringstream out;
  out << "<" << modify_sequence_name << ">\n";
  write_payload_scalar(out, "sequence_id", sequence_id);
  // An unknown sequence leaves the record out; apply_modify_sequence_action looks for that element
  // before it reads anything.
  if (const sequence* seq = find_sequence_of(get_show_data(), sequence_id)) {
    std::ostringstream record;
    write_sequence(record, *seq);
    write_payload_object(out, "sequence", record.str());
  }
  if (with_mappings) write_mapping_state(out);
  out << "</" << modify_sequence_name << ">\n";
  return make_show_action(*this, modify_sequence_name, label, out.str());
}

// Takes no id, because the whole sequence interface goes into one record.
std::unique_ptr<undo_action> time_line::push_modify_sequences_action(const std::string& label, bool with_mappings) {
  if (!can_record_undo(*this)) return nullptr;
  std::ostringstream out;
  out << "<" << modify_sequences_name << ">\n";
  std::ostringstream record;
  if (const sequence_interface* sequences = get_sequences(get_show_data()))
    write_sequence_interface(record, *sequences);
  write_payload_object(out, "sequences", record.str());
  if (with_mappings) write_mapping_state(out);
  out << "</" << modify_sequences_name << ">\n";
  return make_show_action(*this, modify_sequences_name, label, out.str());
}

// The sub-sequences may belong to different sequences, so each entry carries its own sequence id.
std::unique_ptr<undo_action> time_line::push_modify_sub_sequences_action(const std::vector<int>& sub_sequence_ids,
                                                                        const std::string& label,
                                                                        bool with_mappings) {
  if (!can_record_undo(*this)) return nullptr;
  std::ostringstream out;
  out << "<" << modify_sub_sequences_name << ">\n";
  const sequence_interface* sequences = get_sequences(get_show_data());
  for (const int id : sub_sequence_ids) {
    out << "<sub_seq_iter>\n";
    const sub_sequence* part = sequences != nullptr ? sequences->find_sub_sequence(id) : nullptr;
    const sequence* seq = sequences != nullptr ? sequences->find_sequence_of_sub_sequence(id) : nullptr;
    // An id that isn't found leaves an empty entry. Applying and inverting skip it, as it has no
    // sequence id.
    if (part != nullptr && seq != nullptr) {
      write_payload_line(out, "sequence_id", seq->id);
      write_payload_line(out, "sub_sequence_id", part->id);
      // Together with the sequence id this is the key for the way back: both apply and inverse
      // find the sub-sequence by its screen, not by the id written above.
      write_payload_line(out, "sub_sequence_screen_id", part->screen_id);
      std::ostringstream record;
      write_sub_sequence(record, *part);
      write_payload_object(out, "sub_sequence", record.str());
    }
    out << "</sub_seq_iter>\n";
  }
  if (with_mappings) write_mapping_state(out);
  out << "</" << modify_sub_sequences_name << ">\n";
  return make_show_action(*this, modify_sub_sequences_name, label, out.str());
}

std::unique_ptr<undo_action> time_line::push_modify_sub_sequences_action(int sub_sequence_id,
                                                                        const std::string& label) {
  return push_modify_sub_sequences_action(std::vector<int>{sub_sequence_id}, label, false);
}

// Returns false, with nothing recorded or changed, when there is no current sequence, no marked
// layer, or only the first layer to delete.
bool time_line::delete_current_layer() {
  sequence_interface* sequences = get_sequences(get_show_data());
  sequence* current = sequences != nullptr ? sequences->get_current_sequence() : nullptr;
  if (current == nullptr) return false;
  // The layer the Timeline marks.
  const layer* marked = current->get_current_layer();
  sub_sequence* part = marked != nullptr ? current->find_sub_sequence_of_layer(marked->id) : nullptr;
  if (part == nullptr) return false;
  const int index = part->get_layer_index(marked->id);
  // The first layer stays: an action recorded for it would bring back a
  // second layer with its id.
  if (index == 0) return false;
  // The action must be built before the delete below, since it writes out the live layer. With
  // layer ids 7, 12, 15 and 12 marked, the index is 1, so the payload holds layer 12 and index 1,
  // and the undo inserts it there again.
  singleton<undo_manager>::get_instance()->push_action(push_delete_layer_action(part->id, index, *part->layers[static_cast<std::size_t>(index)],
                                             "Delete Layer"));
  // The qualifier selects the namespace's function, even if the class has a member of the same
  // name.
  show::delete_layer(*current, marked->id);
  return true;
}

// Undoes an add by removing the layer, then restoring the selection, the current layers and the
// mappings. If the layer can't be read, the last two are still restored.
void time_line::apply_add_layer_action(const undo_action& action) {
  const xml_stream_ptr payload = get_matching_payload(action);
  if (!payload) return;
  layer_payload read;
  if (read_layer_payload(get_show_data(), *payload, read)) {
    remove_recorded_layer(get_show_data(), read);
    // Restored after the removal, so it is applied to the sequence without the added layer. The
    // show data needs no null check here, because read_layer_payload has succeeded.
    const xml_stream_ptr selection = payload->find_child("selection");
    if (sequence* seq = selection ? get_show_data()->sequence_iface.find_sequence_of_sub_sequence(read.part->id)
                                  : nullptr)
      select_restored(*seq, read_own_ints(*selection, "selected_container_id"));
  }
  // Comes after the removal, so that the recorded choice stands whatever the removal did to the
  // current layer.
  if (show_data* data = get_show_data()) restore_current_layers(*payload, data->sequence_iface);
  restore_mapping_state(*payload);
}

// Leaves the payload's current layers alone, since they describe the time before the add.
void time_line::redo_add_layer_action(const undo_action& action) {
  const xml_stream_ptr payload = get_matching_payload(action);
  if (!payload) return;
  layer_payload read;
  if (!read_layer_payload(get_show_data(), *payload, read)) return;
  // Does nothing if the sequence already has the layer, so a repeated redo adds no second one; the
  // layer is still made current below.
  insert_recorded_layer(get_show_data(), read);
  // The layer added again is the current one, as it was once added.
  if (sequence* seq = sequence_of(get_show_data(), read)) seq->set_current_layer(read.scratch->id);
}

void time_line::apply_delete_layer_action(const undo_action& action) {
  const xml_stream_ptr payload = get_matching_payload(action);
  if (!payload) return;
  layer_payload read;
  if (read_layer_payload(get_show_data(), *payload, read)) insert_recorded_layer(get_show_data(), read);
  // Must follow the insert, which makes the returned layer current. If layer 12 was deleted while
  // 15 was current, the insert selects 12 and this step goes back to 15.
  if (show_data* data = get_show_data()) restore_current_layers(*payload, data->sequence_iface);
  restore_mapping_state(*payload);
}

// Doesn't restore the payload's current layers: they were recorded while the layer still existed
// and may name it.
void time_line::redo_delete_layer_action(const undo_action& action) {
  const xml_stream_ptr payload = get_matching_payload(action);
  if (!payload) return;
  layer_payload read;
  if (read_layer_payload(get_show_data(), *payload, read)) remove_recorded_layer(get_show_data(), read);
  restore_mapping_state(*payload);
}

void time_line::apply_modify_layers_action(const undo_action& action) {
  const xml_stream_ptr payload = get_matching_payload(action);
  if (!payload) return;
  int sequence_id = undo_absent_id;
  // A missing id and an unknown sequence both end as null, which skips the layers and the current
  // layers but not the mappings.
  sequence* seq = payload->get_value("sequence_id", sequence_id) ? find_sequence_of(get_show_data(), sequence_id)
                                                                  : nullptr;
  if (seq != nullptr) {
    for (const xml_stream_ptr& item : payload->find_children("layer_iter")) {
      int layer_id = undo_absent_id;
      if (!item->get_value("layer_id", layer_id) || !item->find_child("layer")) continue;
      // Looked up afresh by id, so a layer that has since gone is skipped and not created again.
      layer* row = find_layer_in_sequence(*seq, layer_id);
      if (row == nullptr) continue;
      read_object(*item, "layer", [](std::istream& in, layer& target) { read_layer(in, target); }, *row);
      // The containers have just been read anew, so their order is put right before the layer is
      // used.
      row->sort_containers();
    }
    // The show data can't be null here, because the sequence was found through it.
    restore_current_layers(*payload, get_show_data()->sequence_iface);
  }
  restore_mapping_state(*payload);
}

void time_line::apply_modify_sequence_action(const undo_action& action) {
  const xml_stream_ptr payload = get_matching_payload(action);
  if (!payload) return;
  sequence* seq = find_sequence_of(get_show_data(), read_payload_int(*payload, "sequence_id"));
  // Both the live sequence and its record are needed; otherwise only the mappings are restored.
  if (seq != nullptr && payload->find_child("sequence"))
    read_object(*payload, "sequence", [](std::istream& in, sequence& target) { read_sequence(in, target); }, *seq);
  restore_mapping_state(*payload);
}

// Reads the record over the existing interface instead of replacing the object, so its address in
// the show data doesn't change.
void time_line::apply_modify_sequences_action(const undo_action& action) {
  const xml_stream_ptr payload = get_matching_payload(action);
  if (!payload) return;
  sequence_interface* sequences = get_sequences(get_show_data());
  if (sequences != nullptr && payload->find_child("sequences"))
    read_object(
        *payload, "sequences",
        [](std::istream& in, sequence_interface& target) { read_sequence_interface(in, target); }, *sequences);
  restore_mapping_state(*payload);
}

void time_line::apply_modify_sub_sequences_action(const undo_action& action) {
  const xml_stream_ptr payload = get_matching_payload(action);
  if (!payload) return;
  const sequence_interface* sequences = get_sequences(get_show_data());
  for (const xml_stream_ptr& item : payload->find_children("sub_seq_iter")) {
    int sequence_id = undo_absent_id;
    int screen_id = undo_absent_id;
    // Also passes over the empty entries written for ids that weren't found.
    if (sequences == nullptr || !item->get_value("sequence_id", sequence_id) ||
        !item->get_value("sub_sequence_screen_id", screen_id))
      continue;
    sequence* seq = sequences->find_sequence(sequence_id);
    sub_sequence* part = seq != nullptr ? seq->find_sub_sequence_by_screen(screen_id) : nullptr;
    if (part == nullptr || !item->find_child("sub_sequence")) continue;
    // Taken before the read overwrites the sub-sequence, because settle_current_layer needs the
    // current layers from before it.
    const std::vector<std::pair<int, int>> current_before = seq->get_current_layer_ids();
    read_object(
        *item, "sub_sequence", [](std::istream& in, sub_sequence& target) { read_sub_sequence(in, target); }, *part);
    seq->settle_current_layer(current_before);
  }
  restore_mapping_state(*payload);
}

// Call this before the action is applied: it records the present state of the same layers, and
// that is what the inverse brings back. Without a matching payload it yields an action with an
// absent sequence id and no layers.
std::unique_ptr<undo_action> time_line::make_inverse_modify_layers_action(const undo_action& action) {
  const xml_stream_ptr payload = get_matching_payload(action);
  int sequence_id = undo_absent_id;
  std::vector<int> ids;
  if (payload && payload->get_value("sequence_id", sequence_id))
    for (const xml_stream_ptr& item : payload->find_children("layer_iter")) {
      int id = undo_absent_id;
      if (item->get_value("layer_id", id)) ids.push_back(id);
    }
  return push_modify_layers_action(sequence_id, ids, action.get_label(), has_mappings(payload));
}

// Takes over the sequence id, the label and the use of mappings from the action, while the
// sequence itself is recorded as it is now.
std::unique_ptr<undo_action> time_line::make_inverse_modify_sequence_action(const undo_action& action) {
  const xml_stream_ptr payload = get_matching_payload(action);
  const int sequence_id = payload ? read_payload_int(*payload, "sequence_id") : undo_absent_id;
  return push_modify_sequence_action(sequence_id, action.get_label(), has_mappings(payload));
}

std::unique_ptr<undo_action> time_line::make_inverse_modify_sequences_action(const undo_action& action) {
  return push_modify_sequences_action(action.get_label(), has_mappings(get_matching_payload(action)));
}

// Finds its targets by sequence and screen, as the apply method does, so that both work on the
// same sub-sequences.
std::unique_ptr<undo_action> time_line::make_inverse_modify_sub_sequences_action(const undo_action& action) {
  const xml_stream_ptr payload = get_matching_payload(action);
  std::vector<int> ids;
  const sequence_interface* sequences = get_sequences(get_show_data());
  if (payload && sequences != nullptr)
    for (const xml_stream_ptr& item : payload->find_children("sub_seq_iter")) {
      int sequence_id = undo_absent_id;
      int screen_id = undo_absent_id;
      if (!item->get_value("sequence_id", sequence_id) || !item->get_value("sub_sequence_screen_id", screen_id))
        continue;
      const sequence* seq = sequences->find_sequence(sequence_id);
      const sub_sequence* part = seq != nullptr ? seq->find_sub_sequence_by_screen(screen_id) : nullptr;
      // Uses the id found now, not the recorded one: if the entry names id 5 on screen 2 and that
      // screen's sub-sequence now has id 8, the inverse records 8.
      if (part != nullptr) ids.push_back(part->id);
    }
  return push_modify_sub_sequences_action(ids, action.get_label(), has_mappings(payload));
}

}  // namespace oxel::show
