// The sequence list of the timeline and its buttons.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/assert.h"
#include "oxel/config_singleton.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_edits.h"
#include "oxel/show/show_mappings.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace oxel::show {
namespace {

// Item offsets from the timeline's id base.
constexpr int add_sequence_offset = 1056;
// Handled in on_sequence_event, which subtracts ui_id_base from the event's id before comparing it
// with these offsets.
constexpr int duplicate_sequence_offset = 1841;
constexpr int delete_sequence_offset = 1833;
constexpr int lock_toggle_offset = 1859;
// Skin styles of the current sequence's entry while the selection is locked and not.
constexpr int locked_current_style = 152;
constexpr int unlocked_current_style = 78;
constexpr int rename_offset = 2000000;
constexpr int export_offset = 1836;
constexpr int properties_offset = 1224;
constexpr int export_result_offset = 1853;
constexpr int import_offset = 1837;
constexpr int import_result_offset = 1852;
// Row i of the list has the id ui_id_base + 1900 + i, so the fourth row answers to offset 1903.
constexpr int first_row_offset = 1900;
constexpr int last_row_offset = 1999;
// "Use new file dialog" of the static menu.
constexpr int new_file_dialog_entry = 31;

// Event kinds of the list rows.
constexpr int row_added = 0;
constexpr int row_renamed = 7;
constexpr int row_selected = 13;

// A null action is skipped, so the edit that follows still happens, only without an undo step.
void push(std::unique_ptr<undo_action> action) {
  if (action) singleton<undo_manager>::get_instance()->push_action(std::move(action));
}

oglui::oglui_interface* get_ui() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

// Without a toolkit interface nothing counts as deferred, and the caller carries on with the event
// itself.
bool deferred_outside_fullscreen(const oglui::event& e) {
  oglui::oglui_interface* ui = get_ui();
  return ui != nullptr && ui->defer_event_outside_fullscreen(e);
}

// Empty pieces are dropped: "a||b|" gives a and b, and an empty text gives no paths at all.
std::vector<std::string> split_paths(const std::string& text) {
  std::vector<std::string> paths;
  std::stringstream in(text);
  std::string path;
  while (std::getline(in, path, '|'))
    if (!path.empty()) paths.push_back(path);
  return paths;
}

// The clips of every layer of every sub-sequence, in order.
std::vector<std::shared_ptr<layer_container>> clips_of(const sub_sequence& part) {
  // Clips come layer by layer, each layer in its own order. copy_mappings relies on this order to
  // pair a clip with its copy by position.
  std::vector<std::shared_ptr<layer_container>> clips;
  for (const layer* row : part.layers)
    for (const auto& clip : row->containers) clips.push_back(clip);
  return clips;
}

void set_clip_mappings_active(int container_id, bool active) {
  if (!singleton<mapping::mapping_manager>::exists()) return;
  singleton<mapping::mapping_manager>::get_instance()->set_dynamic_mappings_active(
      make_mapping_reference(-1, -1, container_id), active);
}

// The copy takes mappings of its own, pointing at its own clips.
void copy_mappings(const sequence& from, sequence& to) {
  // Source and copy are matched purely by index, so both must have the same number of
  // sub-sequences; otherwise no mapping is touched.
  if (!OXEL_ASSERT(from.sub_sequences.size() == to.sub_sequences.size(), "sub_seqs.size() == dup_sub_seqs.size()"))
    return;
  for (std::size_t i = 0; i < from.sub_sequences.size(); ++i) {
    const auto source_clips = clips_of(*from.sub_sequences[i]);
    const auto copied_clips = clips_of(*to.sub_sequences[i]);
    // A differing clip count skips just this sub-sequence, and the remaining ones are still
    // handled.
    if (!OXEL_ASSERT(source_clips.size() == copied_clips.size(), "lcs.size() == dup_lcs.size()")) continue;
    for (std::size_t j = 0; j < source_clips.size(); ++j) {
      set_clip_mappings_active(source_clips[j]->id, false);
      // The text written here is dropped. The call receives old and new ids for all three levels:
      // clip, sub-sequence and sequence.
      std::ostringstream ignored;
      get_remapped_mappings_text(ignored, source_clips[j]->id, copied_clips[j]->id, from.sub_sequences[i]->id,
                                 to.sub_sequences[i]->id, from.id, to.id);
    }
  }
  to.container_map.clear();
}

}  // namespace

// The current sequence is looked up at the time of the call, so this has to run before another
// sequence becomes current; afterwards it would switch off the newcomer's clips instead.
void time_line::switch_current_mappings_off() {
  show_data* data = get_show_data();
  const sequence* current = data != nullptr ? data->sequence_iface.get_current_sequence() : nullptr;
  if (current == nullptr) return;
  for (const sub_sequence* part : current->sub_sequences)
    for (const auto& clip : clips_of(*part)) set_clip_mappings_active(clip->id, false);
}

void time_line::refresh_sequence_list(bool locked) {
  // Stored before the null check, so the lock state is remembered even when there is no list to
  // rebuild yet.
  sequence_list_locked = locked;
  show_data* data = get_show_data();
  if (sequence_list == nullptr || data == nullptr) return;
  const sequence_interface& sequences = data->sequence_iface;
  sequence_list->clear();
  std::vector<oglui::list_item*> rows;
  for (std::size_t i = 0; i < sequences.sequences.size(); ++i)
    rows.push_back(new oglui::list_item(sequences.sequences[i]->name,
                                        ui_id_base + first_row_offset + static_cast<int>(i)));
  sequence_list->add_list_items(rows);
  // While the selection is locked the current entry stands out and the
  // others cannot be chosen.
  const int current = sequences.get_current_sequence_index();
  // A negative index means there is no current sequence: the rows then keep their default style
  // and stay enabled, even with the lock on.
  if (current >= 0)
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (static_cast<int>(i) == current)
        rows[i]->set_style(locked ? locked_current_style : unlocked_current_style);
      else
        rows[i]->set_enabled(!locked);
    }
  sequence_list->set_editable(!locked);
  sequence_list->select_item(sequences.get_current_sequence_index());
}

// Returns 1 for an id that belongs to the list or its buttons and 0 for anything else. Row ids are
// tested first, then the fixed button offsets.
int time_line::on_sequence_event(const oglui::event& e) {
  const int id = e.id - ui_id_base;
  const bool network = e.remote_event;
  show_data* data = get_show_data();
  sequence_interface* sequences = data != nullptr ? &data->sequence_iface : nullptr;
  // Empties the clip map of whichever sequence is current at the moment of the call, so calling it
  // before and after a switch reaches both sequences.
  const auto re_arm = [&] {
    if (sequence* current = sequences != nullptr ? sequences->get_current_sequence() : nullptr)
      current->container_map.clear();
  };
  const auto focus_list = [&] {
    if (sequence_list != nullptr) sequence_list->focus_selected_item();
  };
  const auto add_sequence = [&](bool focus) {
    // The undo action is made before anything changes. The mappings go off while the old sequence
    // is still current, and focus comes after the refresh because that replaces all rows.
    push(push_modify_sequences_action("Add Sequence", false));
    switch_current_mappings_off();
    if (sequences != nullptr) sequences->add_sequence();
    refresh_sequence_list(sequence_list_locked);
    call_update_callback(1);
    if (focus) focus_list();
    re_arm();
  };
  const auto import_paths = [&](const std::vector<std::string>& paths) {
    push(push_modify_sequences_action("Import Sequence", false));
    switch_current_mappings_off();
    // The selection is cleared on the sequence that is current before the import.
    if (sequence* current = sequences != nullptr ? sequences->get_current_sequence() : nullptr)
      clear_container_selection(*current);
    if (sequences != nullptr) sequences->import_sequences(paths);
    refresh_sequence_list(sequence_list_locked);
    call_update_callback(1);
    focus_list();
    re_arm();
  };

  if (id >= first_row_offset && id <= last_row_offset) {
    if (e.event_type == row_selected) {
      // Past this check sequences cannot be null, which is why the switch by index below needs no
      // test of its own.
      if (data == nullptr) {
        call_update_callback(1);
        return 1;
      }
      switch_current_mappings_off();
      re_arm();
      // Read from the show data, because refresh_sequence_list(false) below resets the list's own
      // flag, sequence_list_locked.
      const bool locked = data->is_current_sequence_selection_locked;
      refresh_sequence_list(false);
      sequences->set_current_sequence_by_index(e.i_value);
      // With the lock on, the list is built a second time now that the index has moved: the newly
      // chosen row gets style 152, the others are disabled and sequence_list_locked is true again.
      if (locked) refresh_sequence_list(true);
      re_arm();
    } else if (e.event_type == row_added) {
      // add_sequence reports the update itself, so returning here avoids a second report.
      add_sequence(false);
      return 1;
    } else if (e.event_type == row_renamed && sequences != nullptr) {
      // The event carries a row index, not a sequence id. If no sequence is found there, no undo
      // step is made either.
      if (sequence* renamed = sequences->get_sequence_at(e.i_value)) {
        push(push_modify_sequence_action(renamed->id, "Rename Sequence", false));
        renamed->name = e.s_value;
        refresh_sequence_list(sequence_list_locked);
      }
    }
    call_update_callback(1);
    return 1;
  }

  const bool new_dialog = config_singleton::get_static_menu_state(new_file_dialog_entry);
  switch (id) {
    case add_sequence_offset:
      add_sequence(true);
      return 1;
    case duplicate_sequence_offset: {
      push(push_modify_sequences_action("Duplicate Sequence", true));
      // Fetched before duplicating, so that it names the original when the mappings are copied.
      sequence* source = sequences != nullptr ? sequences->get_current_sequence() : nullptr;
      sequence* copy = source != nullptr ? sequences->duplicate_current_sequence() : nullptr;
      if (source != nullptr && copy != nullptr) copy_mappings(*source, *copy);
      refresh_sequence_list(sequence_list_locked);
      break;
    }
    case delete_sequence_offset:
      push(push_modify_sequences_action("Delete Sequence", true));
      if (sequences != nullptr) {
        sequences->remove_current_sequence();
        // The show keeps at least one sequence: deleting the last one leaves the list empty, and a
        // fresh one is added at once.
        if (sequences->sequences.empty()) sequences->add_sequence();
      }
      refresh_sequence_list(sequence_list_locked);
      re_arm();
      break;
    case lock_toggle_offset:
      // The lock lives in two places, the show data and the list's own flag. Both take the event's
      // value here; without show data only the list's flag changes.
      if (data != nullptr) data->is_current_sequence_selection_locked = e.b_value;
      refresh_sequence_list(e.b_value);
      break;
    case rename_offset:
      // Remote events do not open the name editor, though they still count as handled and are
      // reported below.
      if (!network && sequence_list != nullptr) sequence_list->edit_selected_item();
      break;
    case properties_offset:
      if (!network) show_sequence_properties();
      break;
    // With the new dialog configured, a remote event opens nothing. Otherwise the toolkit may
    // defer the event, and then no dialog opens on this pass.
    case export_offset:
      // This platform has only the toolkit's dialog; with the configuration
      // asking for the old one, full screen is still left first.
      if (new_dialog ? !network : !deferred_outside_fullscreen(e))
        if (sequences != nullptr) sequences->export_current_sequence_dialog(ui_id_base + export_result_offset);
      break;
    // The dialog was given this id, so its answer arrives as a separate event: b_value must be
    // true, and s_value holds the path to export to.
    case export_result_offset:
      if (!network && e.b_value && sequences != nullptr) sequences->export_sequence(e.s_value);
      break;
    case import_offset:
      if (new_dialog ? !network : !deferred_outside_fullscreen(e))
        if (sequences != nullptr) sequences->import_sequences_dialog(ui_id_base + import_result_offset);
      break;
    case import_result_offset:
      if (!network && e.b_value) {
        // Several chosen files arrive in one text separated by '|'. import_paths reports the
        // update itself, hence the direct return.
        import_paths(split_paths(e.s_value));
        return 1;
      }
      break;
    default:
      // Left without reporting an update, since the id is not one of this list's.
      return 0;
  }
  call_update_callback(1);
  return 1;
}

}  // namespace oxel::show
