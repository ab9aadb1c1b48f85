// Undo of the clip editor's edits.
#include <sstream>
#include <string>
#include <vector>

#include "oxel/media/fx/stack_fx.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/sequence_text.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_edits.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/show_undo.h"

namespace oxel::show {

namespace {

// Three kinds of clip editor edit are stored as tagged text and played back into the live show:
// changed clips, one clip's effects and a screen's properties. The push methods write the current
// state of their targets into a payload, so they must run before the edit they are meant to undo.
// make_inverse_action reads the targets out of an existing action and pushes them again, which
// captures the state to return to, and so has to come before apply_action overwrites that state.
// apply_action picks the matching apply method by action name, then reports the update.
constexpr const char* modify_containers = "modify_containers_action";
constexpr const char* modify_fx = "modify_fx_action";
constexpr const char* modify_screen_properties = "modify_screen_properties";
// The panel bit of the clip editor's update reports.
constexpr std::uint32_t clip_editor_report_mask = 2;

// Missing show data and an absent id both come back as null, so callers treat them like a sequence
// that was not found.
sequence* find_sequence(const show_data* data, int sequence_id) {
  if (data == nullptr || sequence_id == undo_absent_id) return nullptr;
  return data->sequence_iface.find_sequence(sequence_id);
}

// The value is followed directly by its closing tag: sequence_id 7 becomes <sequence_id>, a line
// break, then 7</sequence_id>.
void write_scalar(std::ostream& out, const char* tag, long long value) {
  out << "<" << tag << ">\n" << value << "</" << tag << ">\n";
}

// Overwrites the clip in place. False means the item held no record text and the clip is
// unchanged, so callers can skip it.
bool read_clip_text(const xml_stream& item, layer_container& clip) {
  const std::string text = get_object_text(item, "container");
  if (text.empty()) return false;
  std::istringstream in(text);
  read_container(in, clip);
  return true;
}

}  // namespace

// Returns null when undo can't be recorded. An unknown sequence still yields an action, with the
// two ids but no clip records, and ids without a clip are skipped, so the payload may hold fewer
// records than ids passed in.
std::unique_ptr<undo_action> layer_interface::push_modify_containers_action(int sequence_id,
                                                                           int multiple_selection_item,
                                                                           const std::vector<int>& container_ids,
                                                                           const std::string& label,
                                                                           bool with_mappings) {
  if (!can_record_undo(*this)) return nullptr;
  std::ostringstream out;
  out << "<" << modify_containers << ">\n";
  write_scalar(out, "sequence_id", sequence_id);
  write_scalar(out, "multiple_selection_item_id", multiple_selection_item);
  if (const sequence* seq = find_sequence(get_show_data(), sequence_id)) {
    for (const int id : container_ids) {
      const auto clip = find_container_in_sequence(*seq, id);
      if (!clip) continue;
      out << "<container_iter>\n";
      write_scalar(out, "container_id", id);
      std::ostringstream record;
      write_container(record, *clip);
      write_payload_object(out, "container", record.str());
      out << "</container_iter>\n";
    }
  }
  // Mappings are saved outside the sequence lookup, so they are kept even if the sequence was not
  // found.
  if (with_mappings) out << "<mappings>\n" << get_mapping_state_text() << "</mappings>\n";
  out << "</" << modify_containers << ">\n";
  return make_show_action(*this, modify_containers, label, out.str());
}

// Saves the whole clip, not just the effect; fx_base_id serves to select that effect again after
// the restore. The clip id is written together with the clip's record, so an action made without a
// clip carries the sequence id alone.
std::unique_ptr<undo_action> layer_interface::push_modify_fx_action(int sequence_id, int container_id,
                                                                   int fx_base_id) {
  if (!can_record_undo(*this)) return nullptr;
  std::ostringstream out;
  out << "<" << modify_fx << ">\n";
  write_scalar(out, "sequence_id", sequence_id);
  if (const sequence* seq = find_sequence(get_show_data(), sequence_id)) {
    if (const auto clip = find_container_in_sequence(*seq, container_id)) {
      write_scalar(out, "container_id", container_id);
      write_scalar(out, "fx_base_id", fx_base_id);
      std::ostringstream record;
      write_container(record, *clip);
      write_payload_object(out, "container", record.str());
    }
  }
  out << "</" << modify_fx << ">\n";
  return make_show_action(*this, modify_fx, modify_fx, out.str());
}

std::unique_ptr<undo_action> layer_interface::push_modify_screen_properties(int sub_sequence_id) {
  if (!can_record_undo(*this)) return nullptr;
  std::ostringstream out;
  out << "<" << modify_screen_properties << ">\n";
  // The tag says sequence_id but the value is a sub-sequence id. The apply method looks it up as
  // one too, so both sides must change together.
  write_scalar(out, "sequence_id", sub_sequence_id);
  // The values of the sub-sequence the id names, whichever screen is current.
  show_data* data = get_show_data();
  sub_sequence* part = data != nullptr ? data->sequence_iface.find_sub_sequence(sub_sequence_id) : nullptr;
  sequence* seq = data != nullptr ? data->sequence_iface.find_sequence_of_sub_sequence(sub_sequence_id) : nullptr;
  // Both objects are needed: the sequence keeps the resolution, looked up by screen id, while the
  // sub-sequence has the pass flag and the link.
  if (part != nullptr && seq != nullptr) {
    const std::pair<int, int> resolution = seq->get_screen_resolution(part->screen_id);
    write_payload_line(out, "seq_width", resolution.first);
    write_payload_line(out, "seq_height", resolution.second);
    write_payload_line(out, "seq_ppr", part->has_master_layer_pass() ? 1 : 0);
    write_payload_line(out, "seq_linked_id", part->linked_id);
  }
  out << "</" << modify_screen_properties << ">\n";
  return make_show_action(*this, modify_screen_properties, modify_screen_properties, out.str());
}

// Collects the clip ids from the old payload and pushes them again, which records those clips as
// they are now. The label and the multiple selection item are carried over from the action, and
// mappings are included if the action had them.
std::unique_ptr<undo_action> layer_interface::make_inverse_modify_containers_action(const undo_action& action) {
  const xml_stream_ptr payload = get_matching_payload(action);
  int sequence_id = undo_absent_id;
  int item_id = undo_absent_item_id;
  std::vector<int> ids;
  if (payload && payload->get_value("sequence_id", sequence_id) &&
      payload->get_value("multiple_selection_item_id", item_id)) {
    for (const xml_stream_ptr& item : payload->find_children("container_iter"))
      ids.push_back(read_payload_int(*item, "container_id"));
  }
  return push_modify_containers_action(sequence_id, item_id, ids, action.get_label(),
                                       payload && payload->find_child("mappings") != nullptr);
}

std::unique_ptr<undo_action> layer_interface::make_inverse_modify_fx_action(const undo_action& action) {
  const xml_stream_ptr payload = get_matching_payload(action);
  // Absent ids make the push find no sequence, so the result is an action without a clip record.
  if (!payload) return push_modify_fx_action(undo_absent_id, undo_absent_id, undo_absent_id);
  return push_modify_fx_action(read_payload_int(*payload, "sequence_id"), read_payload_int(*payload, "container_id"),
                               read_payload_int(*payload, "fx_base_id"));
}

std::unique_ptr<undo_action> layer_interface::make_inverse_modify_screen_properties(const undo_action& action) {
  const xml_stream_ptr payload = get_matching_payload(action);
  return push_modify_screen_properties(payload ? read_payload_int(*payload, "sequence_id") : undo_absent_id);
}

// Must see the show before the action is applied. An unknown name gives null.
std::unique_ptr<undo_action> layer_interface::make_inverse_action(const undo_action& action) {
  const std::string& name = action.get_name();
  if (name == modify_containers) return make_inverse_modify_containers_action(action);
  if (name == modify_fx) return make_inverse_modify_fx_action(action);
  if (name == modify_screen_properties) return make_inverse_modify_screen_properties(action);
  return nullptr;
}

// Works in two passes: the first reads the records into the clips, the second selects the clips
// and refreshes their layers. Mappings are restored even when the sequence is gone.
void layer_interface::apply_modify_containers_action(const undo_action& action) {
  const xml_stream_ptr payload = get_matching_payload(action);
  if (!payload) return;
  int sequence_id = undo_absent_id;
  int item_id = undo_absent_item_id;
  sequence* seq = nullptr;
  if (payload->get_value("sequence_id", sequence_id) && payload->get_value("multiple_selection_item_id", item_id))
    seq = find_sequence(get_show_data(), sequence_id);
  if (seq != nullptr) {
    std::vector<std::pair<int, bool>> restored;  // id, media changed
    for (const xml_stream_ptr& item : payload->find_children("container_iter")) {
      const int id = read_payload_int(*item, "container_id");
      const auto clip = id == undo_absent_id ? nullptr : find_container_in_sequence(*seq, id);
      if (!clip) continue;
      // Copied before the record overwrites the clip, or there would be nothing left to compare
      // with.
      const std::string media = clip->state.mn2;
      if (!read_clip_text(*item, *clip)) continue;
      // The id is taken after the read, so the second pass searches by the id the clip has now.
      restored.emplace_back(clip->id, clip->state.mn2 != media);
    }
    // Has to come before the loop below, which marks the restored clips as selected.
    clear_container_selection(*seq);
    for (const auto& [id, media_changed] : restored) {
      layer* row = nullptr;
      const auto clip = find_container_in_sequence(*seq, id, &row);
      if (!clip) continue;
      clip->selected = true;
      if (media_changed) {
        // The players hold the old media: both close, the layer plays on.
        if (row->player) row->player->close();
        if (row->previous_player) row->previous_player->close();
        row->clock_paused = false;
      }
      // The loop walks the collected ids, not the layer's own list, so reordering the layer here
      // does not disturb it.
      row->sort_containers();
    }
    multiple_selection_item_id = item_id;
  }
  restore_mapping_state(*payload);
}

// Leaves early, with the selection untouched, if the sequence, the clip or its record text is
// missing.
void layer_interface::apply_modify_fx_action(const undo_action& action) {
  const xml_stream_ptr payload = get_matching_payload(action);
  if (!payload) return;
  sequence* seq = find_sequence(get_show_data(), read_payload_int(*payload, "sequence_id"));
  const int container_id = read_payload_int(*payload, "container_id");
  if (seq == nullptr || container_id == undo_absent_id) return;
  const int fx_base_id = read_payload_int(*payload, "fx_base_id");
  const auto clip = find_container_in_sequence(*seq, container_id);
  // The record sits directly under the payload here, with no container_iter around it, so the
  // payload itself is passed as the item.
  if (!clip || !read_clip_text(*payload, *clip)) return;
  // Fetched after the read, which may have replaced the effects. With no effects, or effects of
  // another type, the cast gives null and the index is left alone. With entry ids 4, 9, 12 and
  // fx_base_id 9, selected_index becomes 1.
  if (auto* stack = dynamic_cast<media::fx::stack_fx*>(clip->state.fxs.get())) {
    for (std::size_t i = 0; i < stack->entries.size(); ++i)
      if (stack->entries[i].id == fx_base_id) stack->selected_index = static_cast<int>(i);
  }
  clear_container_selection(*seq);
  clip->selected = true;
}

// A property whose tag is missing from the payload keeps its present value.
void layer_interface::apply_modify_screen_properties(const undo_action& action) {
  const xml_stream_ptr payload = get_matching_payload(action);
  show_data* data = get_show_data();
  int sub_sequence_id = undo_absent_id;
  if (!payload || data == nullptr || !payload->get_value("sequence_id", sub_sequence_id)) return;
  sub_sequence* part = data->sequence_iface.find_sub_sequence(sub_sequence_id);
  sequence* seq = data->sequence_iface.find_sequence_of_sub_sequence(sub_sequence_id);
  if (part == nullptr || seq == nullptr) return;
  int value = 0;
  if (payload->get_value("seq_width", value)) {
    seq->get_screen_resolution(part->screen_id);
    // Resolutions are keyed by screen id, so sub-sequences of this sequence with the same screen
    // id share the size.
    seq->resolutions[part->screen_id].first = value;
  }
  if (payload->get_value("seq_height", value)) {
    seq->get_screen_resolution(part->screen_id);
    seq->resolutions[part->screen_id].second = value;
  }
  if (payload->get_value("seq_ppr", value)) part->set_master_layer_pass(value != 0);
  if (payload->get_value("seq_linked_id", value)) {
    part->linked_id = value;
    // linked_input_state is not in the payload, so for any other id it stays as it is.
    if (value == -1) part->linked_input_state = 0.0;
  }
}

void layer_interface::apply_action(const undo_action& action) {
  const std::string& name = action.get_name();
  if (name == modify_containers)
    apply_modify_containers_action(action);
  else if (name == modify_fx)
    apply_modify_fx_action(action);
  else if (name == modify_screen_properties)
    apply_modify_screen_properties(action);
  else
    return;
  // Reached for the three known names, even if the apply method found nothing to restore.
  if (has_update_callback()) call_update_callback_ids(1, clip_editor_report_mask);
}

}  // namespace oxel::show
