// What the "Cue Editor" does with the events of its items.
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/panels/cue_editor_items.h"

namespace oxel {

// Offers the event to the three groups of items in turn, and the first one that answers true ends
// the search. The recording filter comes before them, because some handlers write into the event.
// Whatever was handled marks the project as changed.
void cue_interface::on_ui_event(oglui::event& e) {
  if (!has_editor()) return;
  filter_record_event(e);
  const bool handled = on_playlist_event(e) || on_cue_list_event(e) || on_edit_event(e);
  const bool clear = !handled && e.id == base_id + offset::clear_progress;
  if (clear) {
    active_events.clear();
    update_progress_view();
  }
  if (handled || clear) notify_dirty();
}

// Starts editing in the selected row, so the right row must be selected before the call. The new
// name arrives later, as a rename event of the list.
void cue_interface::rename_current_row(int list_offset) const {
  if (auto* rows = find_editor_item<oglui::list>(list_offset, oglui::type_list)) rows->edit_selected_item();
}

// Must run after update_playlist_view has given the list its new row, since it takes the last row
// as the playlist just made. Without rows the last index is -1, and the first built-in playlist
// becomes current.
void cue_interface::take_playlist_row_as_current() {
  auto* rows = find_editor_item<oglui::list>(offset::playlist_list, oglui::type_list);
  if (rows == nullptr) return;
  const int last = rows->get_row_count() - 1;
  rows->select_item(last);
  playlists.set_current_playlist(last < 0 ? media_playlist_interface::first_built_in_number : last);
}

bool cue_interface::on_playlist_event(oglui::event& e) {
  const int item = e.id - base_id;
  const bool local = !e.network_event;
  switch (item) {
    case offset::create_playlist:
    case offset::duplicate_playlist:
      if (item == offset::create_playlist) {
        add_playlist();
      } else {
        duplicate_current_playlist();
      }
      // Selects the row before the rename below, which edits whatever row is selected. The other
      // stations also switch to the new playlist, but only the one where the command was given
      // opens the text for editing.
      take_playlist_row_as_current();
      if (local) rename_current_row(offset::playlist_list);
      // The current playlist was changed after the command's own refresh, so the cue list has to
      // be rebuilt for it.
      update_cue_list_view();
      return true;
    case offset::delete_playlist:
      delete_current_playlist();
      return true;
    case offset::rename_playlist:
      // Built-in playlists have numbers beyond the user's own and no row in this list, so there is
      // nothing to edit for them.
      if (local && playlists.get_current_playlist() < static_cast<int>(playlists.get_user_playlists().size()))
        rename_current_row(offset::playlist_list);
      return true;
    case offset::playlist_list:
      switch (e.event_type) {
        case oglui::event_type::shortcut_key: confirm_delete_playlist(e); break;
        case oglui::event_type::rename: rename_playlist(e); break;
        case oglui::event_type::drop: drop_cues_on_playlist(e); break;
        case oglui::event_type::selection_changed: select_playlist_row(e); break;
        case oglui::event_type::selection_moved: move_playlist(e); break;
        case oglui::event_type::delete_selection: delete_playlist_confirmed(e); break;
        default: break;
      }
      return true;
    case offset::view_full:
    case offset::view_list:
      view_mode = item == offset::view_full ? 0 : 1;
      apply_view_mode();
      return true;
    case offset::toggle_view:
      // Another station sends the view it chose.
      if (local) e.i_value = view_mode != 1 ? 1 : 0;
      view_mode = e.i_value;
      apply_view_mode();
      return true;
    case offset::search_cues:
      // Only moves the keyboard to the search field, so it concerns just the station where it was
      // asked for. The search itself starts with the event of that field.
      if (local)
        if (auto* search = find_editor_item<oglui::label>(offset::search_field, oglui::type_label)) {
          singleton<oglui::oglui_interface>::get_instance()->set_focus_item(search);
          search->set_edit_mode(true);
        }
      return true;
    default:
      break;
  }
  // Reached only by ids without a case above. The offsets from system_playlist up to the list's
  // own belong to the buttons of the built-in playlists.
  if (item >= offset::system_playlist && item < offset::playlist_list) {
    select_system_playlist(e);
    return true;
  }
  return false;
}

bool cue_interface::on_cue_list_event(oglui::event& e) {
  const int item = e.id - base_id;
  const bool local = !e.network_event;
  switch (item) {
    case offset::add_cue:
      add_new_cue();
      // The cue is created on all stations that get the event, but the name is typed on one, and
      // the others receive the finished rename.
      if (local) rename_current_row(offset::cue_list);
      return true;
    case offset::delete_cue:
      delete_selected_cue();
      return true;
    case offset::remove_from_playlist:
      remove_cue_from_playlist();
      return true;
    case offset::duplicate_cue:
      duplicate_cue();
      return true;
    case offset::rename_cue:
      // Opens the row for editing and changes no data; rename_cue does the work once the new name
      // is entered.
      if (local) rename_current_row(offset::cue_list);
      return true;
    case offset::cue_list:
      switch (e.event_type) {
        case oglui::event_type::shortcut_key: confirm_delete_cue(e); break;
        case oglui::event_type::rename: rename_cue(e); break;
        case oglui::event_type::selection_changed: select_cue_by_name(e); break;
        case oglui::event_type::selection_moved: move_cue(e); break;
        case oglui::event_type::delete_selection: delete_cue_confirmed(e); break;
        default: break;
      }
      return true;
    case offset::search_field:
      set_search_text(e);
      return true;
    default:
      break;
  }
  // The buttons have consecutive ids, so the offset from the first one is the id of the cue to
  // start: the button twelve above the first starts cue 12.
  if (is_execute_cue_button(e.id)) {
    // While recording, a press is only recorded.
    if (!is_recording()) start_cue(item - offset::execute_cue, true);
    return true;
  }
  return false;
}

bool cue_interface::on_edit_event(oglui::event& e) {
  const int item = e.id - base_id;
  const bool local = !e.network_event;
  switch (item) {
    case offset::event_list:
      switch (e.event_type) {
        case oglui::event_type::shortcut_key: confirm_delete_event(e); break;
        case oglui::event_type::rename: rename_event(e); break;
        case oglui::event_type::selection_changed: select_events(e); break;
        case oglui::event_type::selection_moved: move_selected_events(e); break;
        case oglui::event_type::delete_selection: delete_selected_events(e); break;
        default: break;
      }
      return true;
    case offset::apply_offset:
      // The event carries the offset to the other stations.
      if (local) {
        // Each station has its own offset_frames, set by its slider. The sender writes its value
        // into the event and a receiver adopts it before applying, so both compute the same
        // delays.
        e.a_data = static_cast<double>(offset_frames);
      } else {
        offset_frames = static_cast<std::int64_t>(e.a_data);
      }
      apply_offset();
      return true;
    case offset::cue_id_slider:
      set_cue_id(e);
      return false;
    case offset::offset_slider:
      // Only remembers the offset; no delay changes until it is applied.
      offset_frames = static_cast<std::int64_t>(e.d_value);
      return false;
    case offset::duplicate_event:
      duplicate_selected_events();
      return true;
    case offset::rename_event:
      if (local) rename_current_row(offset::event_list);
      return true;
    case offset::delete_event:
      // The menu command needs no question, so the event is given the value that stands for a
      // confirmed deletion.
      e.i_value = 1;
      delete_selected_events(e);
      return true;
    case offset::delay_header:
      sort_events_by_delay();
      return true;
    case offset::widget:
      // A resize concerns the layout alone and is reported as not handled, so it does not mark the
      // project as changed.
      if (e.event_type == oglui::event_type::resize) layout_ui();
      return false;
    default:
      break;
  }
  // All controls in the event rows share one range of ids, and on_event_row_control works out row
  // and column from the offset.
  if (item >= offset::event_row && item <= offset::event_row_last) {
    on_event_row_control(e);
    return true;
  }
  return false;
}

}  // namespace oxel
