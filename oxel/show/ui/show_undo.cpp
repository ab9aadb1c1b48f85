/*
 * Turns the show's edits into undo actions whose data is an XML tree, and reads values back out of
 * such trees. The write functions append elements to a text, make_show_action parses a finished
 * text into an action, and get_matching_payload hands out the tree for the read and restore
 * functions. The tags are shared by both directions and must change together. The mappings belong
 * to a single manager, so they are saved and restored as one whole state.
 */
#include "oxel/show/ui/show_undo.h"

#include <algorithm>
#include <vector>

#include "oxel/show/layer.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_edits.h"
#include "oxel/show/sub_sequence.h"

#include "oxel/mapping/mapping_manager.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace oxel::show {

bool can_record_undo(const undoable_object& owner) {
  return owner.is_undo_enabled() && singleton<undo_manager>::get_instance()->is_enable_;
}

// The payload must be one complete XML document. It is parsed before the action is made, so text
// that gives no tree yields null and no action. The action gets only the owner's address, so the
// owner has to outlive it.
std::unique_ptr<undo_action> make_show_action(undoable_object& owner, const std::string& name,
                                              const std::string& label, const std::string& payload) {
  std::istringstream in(payload);
  xml_stream_ptr tree = xml_stream::make_shared_from_stream(in, true);
  if (!tree) return nullptr;
  auto action = std::make_unique<undo_action>(&owner, name, label);
  action->set_undo_data(std::move(tree));
  return action;
}

xml_stream_ptr get_matching_payload(const undo_action& action) {
  xml_stream_ptr payload = action.get_undo_data();
  // The root tag must equal the action's name; a payload of another kind is refused with null
  // before its values are read.
  if (!payload || payload->get_tag() != action.get_name()) return nullptr;
  return payload;
}

int read_payload_int(const xml_stream& element, const std::string& tag, int fallback) {
  // The value starts as the fallback, which is the result when get_value does not set it; no
  // failure is reported.
  int value = fallback;
  element.get_value(tag, value);
  return value;
}

long long read_payload_int64(const xml_stream& element, const std::string& tag, long long fallback) {
  long long value = fallback;
  element.get_value(tag, value);
  return value;
}

int read_own_int(const xml_stream& element, int fallback) {
  int value = fallback;
  element.parse_current_value(value);
  return value;
}

void write_payload_scalar(std::ostream& out, const char* tag, long long value) {
  out << "<" << tag << ">\n" << value << "</" << tag << ">\n";
}

void write_payload_line(std::ostream& out, const char* tag, long long value) {
  out << "<" << tag << ">\n" << value << "\n</" << tag << ">\n";
}

// The record is encoded so that its own tags are not taken for elements of the payload.
// get_object_text is the counterpart that decodes it.
void write_payload_object(std::ostream& out, const char* tag, const std::string& record) {
  out << "<" << tag << ">\n" << xml_stream::encode_text(record) << "\n</" << tag << ">\n";
}

std::string get_object_text(const xml_stream& element, const char* tag) {
  const xml_stream_ptr holder = element.find_child(tag);
  if (!holder) return {};
  return xml_stream::decode_text(holder->get_value_text());
}

std::vector<int> read_own_ints(const xml_stream& payload, const char* tag) {
  std::vector<int> values;
  for (const xml_stream_ptr& item : payload.find_children(tag)) values.push_back(read_own_int(*item));
  return values;
}

std::string get_mapping_state_text() {
  std::string text;
  singleton<mapping::mapping_manager>::get_instance()->write_xml(text);
  return text;
}

void write_mapping_state(std::ostream& out) { out << "\n<mappings>\n" << get_mapping_state_text() << "\n</mappings>\n"; }

bool restore_mapping_state(const xml_stream& payload) {
  const xml_stream_ptr mappings = payload.find_child("mappings");
  if (!mappings) return false;
  const xml_stream_ptr state = mappings->get_first_child();
  if (!state) return false;
  // The tree is read as it stands: it is the text the manager wrote.
  return singleton<mapping::mapping_manager>::get_instance()->read_xml(*state);
}

std::unique_ptr<undo_action> copy_action(const undo_action& action) {
  auto copy = std::make_unique<undo_action>(action.get_owner(), action.get_name(), action.get_label());
  // Both trees are passed on by pointer, so the copy shares them with the action it came from.
  copy->set_undo_data(action.get_undo_data());
  copy->set_redo_data(action.get_redo_data());
  return copy;
}

// The copy carries the mappings as they are now in place of the recorded ones. The other children
// are written out again in their order, and the redo data is passed on as it is. A payload without
// mappings gives a plain copy.
std::unique_ptr<undo_action> copy_action_with_current_mappings(const undo_action& action) {
  const xml_stream_ptr payload = action.get_undo_data();
  if (!payload || !payload->find_child("mappings")) return copy_action(action);
  std::ostringstream text;
  text << "<" << payload->get_tag() << ">\n";
  for (const xml_stream_ptr& child : payload->get_children()) {
    if (child->get_tag() == "mappings")
      write_mapping_state(text);
    else
      text << child->to_string() << "\n";
  }
  text << "</" << payload->get_tag() << ">\n";
  std::istringstream in(text.str());
  auto copy = std::make_unique<undo_action>(action.get_owner(), action.get_name(), action.get_label());
  copy->set_undo_data(xml_stream::make_shared_from_stream(in, true));
  copy->set_redo_data(action.get_redo_data());
  return copy;
}

void select_restored(sequence& seq, const std::vector<int>& ids) {
  // The old selection goes first, so that just the listed clips end up selected. An id whose clip
  // is not found is skipped.
  clear_container_selection(seq);
  for (const int id : ids) {
    layer* row = nullptr;
    if (auto clip = find_container_in_sequence(seq, id, &row)) {
      clip->selected = true;
      row->sort_containers();
    }
  }
}

void write_current_layers(std::ostream& out, const current_layer_list& layers) {
  for (const auto& [sub_sequence_id, layer_id] : layers) {
    out << "<current_layer_iter>\n";
    write_payload_scalar(out, "sub_sequence_id", sub_sequence_id);
    write_payload_scalar(out, "current_layer_id", layer_id);
    out << "</current_layer_iter>\n";
  }
}

void restore_current_layers(const xml_stream& payload, sequence_interface& sequences) {
  std::vector<sequence*> restored;
  for (const xml_stream_ptr& item : payload.find_children("current_layer_iter")) {
    const int sub_sequence_id = read_payload_int(*item, "sub_sequence_id");
    if (sub_sequence* part = sequences.find_sub_sequence(sub_sequence_id))
      part->current_layer_id = read_payload_int(*item, "current_layer_id");
    sequence* seq = sequences.find_sequence_of_sub_sequence(sub_sequence_id);
    // Several sub-sequences can belong to one sequence, so it is noted once and settled only when
    // all the layer ids are in place. Two entries for the same sequence set two ids and lead to
    // one settle call.
    if (seq != nullptr && std::find(restored.begin(), restored.end(), seq) == restored.end()) restored.push_back(seq);
  }
  // The layer put back is the sequence's current one, its screen current again.
  for (sequence* seq : restored) seq->settle_current_layer();
}

}  // namespace oxel::show
