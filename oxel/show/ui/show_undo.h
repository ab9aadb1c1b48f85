#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/undo_action.h"
#include "oxel/undoable_object.h"
#include "oxel/xml_stream.h"

namespace oxel::show {

class sequence;
class sequence_interface;

// What the show's undo actions share: recording checks, the payload frame,
// the mapping state that travels with an action, and the copied inverses.

// Id read when a payload lacks the field.
inline constexpr int undo_absent_id = -1;
// `multiple_selection_item_id` when absent: the toolkit's anonymous item id.
inline constexpr int undo_absent_item_id = -999999999;

// True when an action may be recorded: the owner's undo flag and the undo
// manager's are both on.
bool can_record_undo(const undoable_object& owner);

// A new action of the owner whose undo data is the payload text parsed; the
// redo data stays empty. Null when the text holds no element.
std::unique_ptr<undo_action> make_show_action(undoable_object& owner, const std::string& name,
                                              const std::string& label, const std::string& payload);

// The action's payload when its root tag is the action's name, else null.
xml_stream_ptr get_matching_payload(const undo_action& action);

// The first element with the tag within `element` (itself first), read as an
// int; `fallback` when absent or not a number.
int read_payload_int(const xml_stream& element, const std::string& tag, int fallback = undo_absent_id);
long long read_payload_int64(const xml_stream& element, const std::string& tag, long long fallback);
// The value of the element itself, or `fallback`.
int read_own_int(const xml_stream& element, int fallback = undo_absent_id);

// "<tag>\n" value "</tag>\n" and "<tag>\n" value "\n</tag>\n".
void write_payload_scalar(std::ostream& out, const char* tag, long long value);
void write_payload_line(std::ostream& out, const char* tag, long long value);
// An object's record travels in a payload as one line of text that the
// element tree keeps byte for byte (xml_stream::encode_text): any name a
// record holds comes back unchanged.
// "<tag>\n" the encoded record "\n</tag>\n".
void write_payload_object(std::ostream& out, const char* tag, const std::string& record);
// The record written by write_payload_object under the element's direct child
// `tag`, or empty when there is none.
std::string get_object_text(const xml_stream& element, const char* tag);
// The own values of the root's direct children with that tag, in order.
std::vector<int> read_own_ints(const xml_stream& payload, const char* tag);

// The current layer of sub-sequences, (sub-sequence id, layer id) pairs:
// an edit that adds or removes layers moves it, and its undo puts it back.
using current_layer_list = std::vector<std::pair<int, int>>;
// Selects exactly the clips named, each layer's clips sorted by start.
void select_restored(sequence& seq, const std::vector<int>& ids);
// One `current_layer_iter` per pair.
void write_current_layers(std::ostream& out, const current_layer_list& layers);
// Each sub-sequence named by the payload's pairs (in any sequence of the
// show) takes its current layer back; the current layer each sequence then
// marks is its current one (`sequence::settle_current_layer`).
void restore_current_layers(const xml_stream& payload, sequence_interface& sequences);

// The mapping manager's whole state as its `<mapping_manager>` text.
std::string get_mapping_state_text();
// Appends "\n<mappings>\n", the state, "\n</mappings>\n".
void write_mapping_state(std::ostream& out);
// When the payload has a `mappings` element with a first child, the mapping
// manager takes that state whole. True when it did.
bool restore_mapping_state(const xml_stream& payload);

// A copy of the action (owner, name, label) sharing both of its trees.
std::unique_ptr<undo_action> copy_action(const undo_action& action);
// A copy whose payload has the children of its `mappings` element replaced by
// the current mapping state; a payload without one is shared unchanged. The
// redo data is shared.
std::unique_ptr<undo_action> copy_action_with_current_mappings(const undo_action& action);

}  // namespace oxel::show
