// The editing commands of the "Cue Editor": each takes its undo step before it changes anything.
#include <algorithm>

#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/panels/cue_editor_items.h"
#include "oxel/undo_manager.h"
#include "platform/window/virtual_keys.h"

namespace oxel {

namespace {

// The key code a shortcut_key event carries in its integer value when Delete is pressed; the
// confirm_delete functions drop events with another code.
constexpr int delete_key = 46;
// Taken from the range of the execute buttons' item ids, so the limit in set_cue_id follows that
// range when it changes.
constexpr int highest_cue_id = cue_interface::offset::execute_cue_last - cue_interface::offset::execute_cue;

// Hands the step over by move, so the undo manager owns it afterwards. A command calls this after
// its early returns, so that a refused command leaves no step behind, and before its first change,
// because the step has to hold the state to return to.
void push(std::unique_ptr<undo_action> step) { singleton<undo_manager>::get_instance()->push_action(std::move(step)); }

// A modal "Confirmation Box" whose Escape button answers `cancel` and Enter button `accept`.
void confirm(const std::string& message, const std::string& accept_label, const oglui::event& accept,
             const oglui::event& cancel) {
  namespace vk = platform::window::vk;
  // The box only carries the two answers as events. Nothing is changed here: the change runs
  // later, when the chosen event reaches the editor's handlers.
  auto* box = new oglui::message_box("Confirmation Box", message, oglui::invalid_id,
                                     singleton<oglui::oglui_interface>::get_instance()->get_mouse_position(), true,
                                     oglui::message_box_button("Cancel", 0, cancel, vk::escape),
                                     oglui::message_box_button(accept_label, 1, accept, vk::enter));
  singleton<oglui::oglui_interface>::get_instance()->push_modal_container(box, true);
}

// Asks before a deletion; "Delete" sends a Delete Selection event with the
// integer value 1 to the list, "Cancel" one with 0.
void confirm_deletion(const std::string& message, int list_id) {
  oglui::event accept(oglui::type_list, list_id, 1);
  accept.event_type = oglui::event_type::delete_selection;
  // Copied after the event type is set, so that both answers reach the same delete_selection
  // branch and differ in the integer value alone. The branch needs the refusal too, because it
  // gives the focus back to the list.
  oglui::event cancel = accept;
  cancel.i_value = 0;
  confirm(message, "Delete", accept, cancel);
}

// The row the moved rows go before: the event's row, one further when dropped below it.
int drop_row(const oglui::event& e) { return static_cast<int>(e.a_data + e.c_data); }

// Puts the entries for which `chosen` holds before the drop row, keeping both
// groups' order; answers where each entry came from.
template <typename T, typename Chosen>
std::vector<std::size_t> move_before(std::vector<T>& entries, int row, const Chosen& chosen) {
  // These hold old indices, not entries. With A B C D, A and C chosen and row 3, before is {1},
  // moved is {0, 2} and after is {3}, which gives B A C D and the answer {1, 0, 2, 3}. The row
  // counts positions in the old order. A row of 0 or less puts the chosen entries first, and one
  // past the end puts them last.
  std::vector<std::size_t> before, moved, after;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (chosen(entries[i])) moved.push_back(i);
    else if (static_cast<int>(i) < row) before.push_back(i);
    else after.push_back(i);
  }
  before.insert(before.end(), moved.begin(), moved.end());
  before.insert(before.end(), after.begin(), after.end());
  std::vector<T> reordered;
  reordered.reserve(entries.size());
  // Each old index stands in exactly one of the three groups, so no entry is moved from twice and
  // none is lost.
  for (const std::size_t from : before) reordered.push_back(std::move(entries[from]));
  entries = std::move(reordered);
  return before;
}

// Accepts null, so callers can pass the result of find_editor_item directly, which is null when
// the editor or the item does not exist.
void focus(oglui::item* it) {
  if (it != nullptr) singleton<oglui::oglui_interface>::get_instance()->set_focus_item(it);
}

}  // namespace

// --------------------------------------------------------------- cues

void cue_interface::add_new_cue() {
  push(make_undo_action());
  cue made;
  new_cue(made);
  update_cue_list_view();
  update_edit_view();
}

void cue_interface::duplicate_cue() {
  push(make_undo_action());
  copy_cue();
  apply_view_mode();
}

// The path of the menu command, which deletes without asking. The Delete key goes through
// confirm_delete_cue and delete_cue_confirmed instead.
void cue_interface::delete_selected_cue() {
  push(make_undo_action());
  delete_cue(selected_cue_id);
  update_cue_list_view();
  update_edit_view();
  focus(find_editor_item<oglui::list>(offset::cue_list, oglui::type_list));
}

// First half of a deletion by key: it only asks, and the answer comes back to delete_cue_confirmed
// as an event of the cue list. Key presses from another station are ignored, so the question
// appears only where the key was pressed.
void cue_interface::confirm_delete_cue(const oglui::event& e) {
  const cue* c = find_cue(selected_cue_id);
  if (e.i_value != delete_key || e.network_event || c == nullptr) return;
  confirm_deletion("Are you sure you want to delete the cue '" + c->name +
                       "' from this project ? \n It will delete it from all the cuelist.",
                   base_id + offset::cue_list);
}

// Second half of the deletion by key. It deletes the cue selected when the answer arrives, not one
// remembered from the question. Any value other than 1 changes nothing and takes no undo step, but
// the focus still returns to the list.
void cue_interface::delete_cue_confirmed(const oglui::event& e) {
  if (e.i_value == 1) {
    push(make_undo_action());
    delete_cue(selected_cue_id);
    update_cue_list_view();
    update_edit_view();
  }
  focus(find_editor_item<oglui::list>(offset::cue_list, oglui::type_list));
}

// Takes the cue out of the current playlist only; the cue itself stays in the project.
void cue_interface::remove_cue_from_playlist() {
  const cue* c = find_cue(selected_cue_id);
  media_playlist* list = current_playlist();
  if (c == nullptr || list == nullptr) return;
  push(make_undo_action());
  const std::string name = c->name;
  // Playlist entries refer to cues by name, so entries are matched by name, and if the cue is
  // listed twice both entries go.
  std::erase_if(list->items, [&name](const media_playlist_item_param& entry) { return entry.name == name; });
  // The row is gone from the list shown, so the selection is dropped with it; update_edit_view
  // then shows that no cue is selected.
  selected_cue_id = -1;
  update_cue_list_view();
  update_edit_view();
}

// Runs after the list row was edited: s_value holds the new name, s_data the old one and i_value
// the row. The cue is looked up by its old name rather than by the selection, so the command does
// not depend on which cue is selected.
void cue_interface::rename_cue(oglui::event& e) {
  const std::string& new_name = e.s_value;
  const std::string& old_name = e.s_data;
  if (new_name == old_name) return;
  // Names must stay unique because playlists find their cues by name. On a clash the row gets its
  // old label back on whichever station handles the event, but the message appears only where the
  // rename was made.
  if (find_cue_id(new_name) != -1) {
    if (auto* rows = find_editor_item<oglui::list>(offset::cue_list, oglui::type_list))
      if (oglui::list_item* row = rows->get_list_item(e.i_value)) row->set_label(old_name);
    if (!e.network_event) {
      auto* box = new oglui::message_box(
          "Error renaming cue",
          "Cannot rename cue : A cue with the same name you specified already exists. Specify a different name.",
          oglui::invalid_id, singleton<oglui::oglui_interface>::get_instance()->get_mouse_position(), true,
          oglui::message_box_button("OK", 0, oglui::event(), platform::window::vk::enter));
      singleton<oglui::oglui_interface>::get_instance()->push_modal_container(box, true);
    }
    return;
  }
  cue* c = find_cue(find_cue_id(old_name));
  if (c == nullptr) return;
  push(make_undo_action());
  c->name = new_name;
  // Playlist entries hold a copy of the name. An entry left with the old one would no longer find
  // its cue, and update_cue_list_view would skip it.
  for (media_playlist& list : playlists.get_user_playlists())
    for (media_playlist_item_param& entry : list.items)
      if (entry.name == old_name) entry.name = new_name;
  update_system_playlists();
  update_edit_view();
}

// A name without a cue gives -1, which update_edit_view shows as no cue selected.
void cue_interface::select_cue_by_name(const oglui::event& e) {
  selected_cue_id = find_cue_id(e.s_value);
  update_edit_view();
}

// What is reordered depends on the playlist shown: in the first built-in one it is the project's
// cues themselves, in another it is just that playlist's entries.
void cue_interface::move_cue(const oglui::event& e) {
  const cue* selected = find_cue(selected_cue_id);
  if (selected == nullptr) return;
  push(make_undo_action());
  // Copied out because move_before moves the cues and replaces the vector's contents, after which
  // the pointer to the selected cue no longer leads to it.
  const std::string name = selected->name;
  const std::int32_t id = selected->id;
  const int row = drop_row(e);
  if (playlists.get_current_playlist() == media_playlist_interface::first_built_in_number) {
    move_before(cues.edit(), row, [id](const cue& c) { return c.id == id; });
    // The built-in playlists are refreshed from the new cue order before the list view reads them.
    update_system_playlists();
  } else if (media_playlist* list = current_playlist()) {
    move_before(list->items, row, [&name](const media_playlist_item_param& entry) { return entry.name == name; });
  }
  update_cue_list_view();
  focus(find_editor_item<oglui::list>(offset::cue_list, oglui::type_list));
}

// Gives the selected cue another id. A free id is taken at once; an id in use leads to a question,
// whose accepting answer comes back through this same function with the integer value 1.
void cue_interface::set_cue_id(const oglui::event& e) {
  cue* selected = find_cue(selected_cue_id);
  const auto wanted = static_cast<std::int32_t>(e.d_value);
  if (selected == nullptr || wanted == selected->id) return;
  // An "Execute Cue" button exists for the ids 0 .. 2999 only.
  if (wanted < 0 || wanted > highest_cue_id) {
    // Nothing has changed, but the slider still shows the refused number, and the refresh puts the
    // cue's own id back.
    update_edit_view();
    return;
  }
  if (cue* other = find_cue(wanted)) {
    if (e.i_value == 1) {
      // The other cue must take the old id before the next line overwrites it. With cue 4 selected
      // and 9 wanted, the other cue becomes 4 and then the selected one 9, so ids stay unique.
      other->id = selected->id;
      selected->id = wanted;
    } else if (!e.network_event) {
      // The accepting answer imitates a change of the id slider, with the wanted id in d_value and
      // 1 in the integer value to mark the swap as agreed. Until it arrives both ids stay as they
      // are, and the refresh below returns the slider to the present id.
      oglui::event swap(oglui::type_slider, base_id + offset::cue_id_slider, 1);
      swap.event_type = oglui::event_type::value_changed;
      swap.d_value = static_cast<double>(wanted);
      confirm("There is already a cue with this ID ( " + other->name + " ). Do you want to swap the ids?",
              "Swap IDS", swap, oglui::event());
    }
  } else {
    selected->id = wanted;
  }
  // The selection is kept as an id, so it has to follow the cue to its new number, or the
  // refreshes would look for the old one.
  selected_cue_id = selected->id;
  update_cue_list_view();
  update_edit_view();
}

// The text is kept in search_text and applied by update_cue_list_view. An empty text ends the
// search and restores the colours, the add button and the dragging of rows.
void cue_interface::set_search_text(const oglui::event& e) {
  if (e.s_value == search_text) return;
  search_text = e.s_value;
  const bool searching = !search_text.empty();
  oglui::oglui_interface* ui = singleton<oglui::oglui_interface>::get_instance();
  if (auto* area = find_editor_item<oglui::widget>(offset::cue_area, oglui::type_widget)) {
    if (searching) {
      const oglui::color4 colour = ui->get_default_item_color();
      area->set_colors(colour, colour);
    } else {
      area->set_automatic_colors(true);
    }
  }
  if (oglui::item* add = find_editor_item<oglui::item>(offset::add_cue, oglui::type_button)) add->set_enabled(!searching);
  // While the list is filtered, its row numbers are not positions in the playlist: row 0 may show
  // the eighth entry. move_cue takes the drop row as a position, so rows must not be dragged then.
  if (auto* rows = find_editor_item<oglui::list>(offset::cue_list, oglui::type_list))
    rows->set_allow_internal_drops(!searching);
  update_cue_list_view();
}

// --------------------------------------------------------------- playlists

void cue_interface::add_playlist() {
  push(make_playlist_undo_action());
  playlists.add_playlist();
  update_playlist_view();
}

void cue_interface::duplicate_current_playlist() {
  const media_playlist* list = current_playlist();
  if (list == nullptr) return;
  push(make_playlist_undo_action());
  playlists.duplicate_playlist(*list);
  update_playlist_view();
}

// Only the user's own playlists can be deleted; the number of a built-in one lies outside the
// vector and returns before an undo step is taken.
void cue_interface::delete_current_playlist() {
  std::vector<media_playlist>& user = playlists.get_user_playlists();
  const int current = playlists.get_current_playlist();
  if (current < 0 || current >= static_cast<int>(user.size())) return;
  push(make_playlist_undo_action());
  user.erase(user.begin() + current);
  // The next playlist takes the place, else the last one, else "All".
  const int count = static_cast<int>(user.size());
  // With three playlists, deleting number 1 leaves 1 current, which is the former number 2;
  // deleting number 2 gives min(2, 1) = 1.
  playlists.set_current_playlist(count == 0 ? media_playlist_interface::first_built_in_number
                                            : std::min(current, count - 1));
  // The current playlist has changed, so the cue selection is settled again before the three
  // refreshes read it.
  reselect_cue();
  update_playlist_view();
  update_cue_list_view();
  update_edit_view();
}

// The range check also ensures that current_playlist(), whose name goes into the question, is one
// of the user's playlists.
void cue_interface::confirm_delete_playlist(const oglui::event& e) {
  if (e.i_value != delete_key || e.network_event) return;
  const int current = playlists.get_current_playlist();
  if (current < 0 || current >= static_cast<int>(playlists.get_user_playlists().size())) return;
  confirm_deletion("Are you sure you want to delete the cuelist '" + current_playlist()->name +
                       "' from this project ?",
                   base_id + offset::playlist_list);
}

// The undo step is taken inside delete_current_playlist, so a refusal takes none.
void cue_interface::delete_playlist_confirmed(const oglui::event& e) {
  if (e.i_value == 1) delete_current_playlist();
  focus(find_editor_item<oglui::list>(offset::playlist_list, oglui::type_list));
}

// Finds the playlist by the id the event carries, not by row or selection, so it need not be the
// current one.
void cue_interface::rename_playlist(const oglui::event& e) {
  media_playlist* list = playlists.find_playlist(e.caller_id);
  if (list == nullptr) return;
  push(make_playlist_undo_action());
  list->name = e.s_value;
  update_playlist_view();
  update_cue_list_view();
}

// A negative row means that no row is selected, and the editor then falls back to the first
// built-in playlist.
void cue_interface::select_playlist_row(const oglui::event& e) {
  playlists.set_current_playlist(e.i_value < 0 ? media_playlist_interface::first_built_in_number : e.i_value);
  reselect_cue();
  update_playlist_view();
  update_cue_list_view();
  update_edit_view();
}

// The buttons of the built-in playlists have the playlist number as their item offset, so
// subtracting base_id gives the number directly.
void cue_interface::select_system_playlist(const oglui::event& e) {
  const int number = e.id - base_id;
  playlists.set_current_playlist(number < 0 ? media_playlist_interface::first_built_in_number : number);
  update_system_playlists();
  reselect_cue();
  update_playlist_view();
  update_cue_list_view();
  update_edit_view();
}

void cue_interface::move_playlist(const oglui::event& e) {
  std::vector<media_playlist>& user = playlists.get_user_playlists();
  const int from = e.i_value;
  const int count = static_cast<int>(user.size());
  if (from < 0 || from >= count) return;
  push(make_playlist_undo_action());
  const int row = std::clamp(drop_row(e), 0, count);
  // The drop row counts rows with the moved one still in place. Moving 1 to row 4 ends at index 3,
  // because its removal shifts the later rows up by one; moving 3 to row 0 ends at 0. A drop at
  // its own row or just below changes nothing.
  const int to = from < row ? row - 1 : row;
  // Neighbouring swaps carry the playlist along and keep the order of the others. At most one of
  // the two loops runs.
  for (int at = from; at < to; ++at) std::swap(user[static_cast<std::size_t>(at)], user[static_cast<std::size_t>(at + 1)]);
  for (int at = from; at > to; --at) std::swap(user[static_cast<std::size_t>(at)], user[static_cast<std::size_t>(at - 1)]);
  if (playlists.get_current_playlist() == from) playlists.set_current_playlist(to);
  update_playlist_view();
  update_cue_list_view();
}

void cue_interface::drop_cues_on_playlist(const oglui::event& e) {
  std::vector<media_playlist>& user = playlists.get_user_playlists();
  const int row = static_cast<int>(e.c_data);
  auto* cue_rows = find_editor_item<oglui::list>(offset::cue_list, oglui::type_list);
  // The integer value names the list the rows were dragged from; only cues from the editor's own
  // cue list are accepted, and only on an existing playlist row.
  if (e.i_value != base_id + offset::cue_list || row < 0 || row >= static_cast<int>(user.size()) || cue_rows == nullptr)
    return;
  push(make_playlist_undo_action());
  media_playlist& target = user[static_cast<std::size_t>(row)];
  for (const oglui::list_item* dropped : cue_rows->get_selected_items()) {
    const std::string& name = dropped->get_label();
    // A cue is added to a playlist at most once this way. The check runs again for each dropped
    // row, so it also sees names added just before.
    const bool listed = std::any_of(target.items.begin(), target.items.end(),
                                    [&name](const media_playlist_item_param& entry) { return entry.name == name; });
    if (!listed) target.items.push_back({name, true});
  }
  update_playlist_view();
  update_cue_list_view();
}

// --------------------------------------------------------------- events of the selected cue

void cue_interface::select_events(const oglui::event& e) {
  cue* c = find_cue(selected_cue_id);
  if (c == nullptr) return;
  // Two kinds of selection are kept: one leading event in selected_event, and a flag on each event
  // of the whole selection. The flags are written for the unselected events too, which clears the
  // former selection.
  c->selected_event = e.i_value;
  for (std::size_t i = 0; i < c->event_list.size(); ++i)
    c->event_list[i].selected =
        std::find(e.l_value.begin(), e.l_value.end(), static_cast<std::int32_t>(i)) != e.l_value.end();
}

// The cue comes from the id the event row carries, which add_event_row sets to the cue's id, and
// the event from the row number.
void cue_interface::rename_event(const oglui::event& e) {
  cue* c = find_cue(e.caller_id);
  if (c == nullptr || e.i_value < 0 || e.i_value >= static_cast<int>(c->event_list.size())) return;
  push(make_undo_action());
  c->event_list[static_cast<std::size_t>(e.i_value)].name = e.s_value;
}

void cue_interface::move_selected_events(const oglui::event& e) {
  cue* c = find_cue(selected_cue_id);
  if (c == nullptr) return;
  push(make_undo_action());
  // The answer gives, for each new position, the old index. With {1, 0, 2} and selected_event 0,
  // the match is at position 1, which becomes the new selected_event.
  const std::vector<std::size_t> order =
      move_before(c->event_list, drop_row(e), [](const cue_event_info& step) { return step.selected; });
  // The selected event stays the same event at its new place.
  for (std::size_t i = 0; i < order.size(); ++i)
    if (static_cast<std::int32_t>(order[i]) == c->selected_event) {
      c->selected_event = static_cast<std::int32_t>(i);
      break;
    }
  update_edit_view();
  focus(find_editor_item<oglui::list>(offset::event_list, oglui::type_list));
}

void cue_interface::duplicate_selected_events() {
  cue* c = find_cue(selected_cue_id);
  if (c == nullptr) return;
  push(make_undo_action());
  // Fixed before the loop, because the copies are appended to the same vector and would otherwise
  // be visited and duplicated as well.
  const std::size_t count = c->event_list.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (!c->event_list[i].selected) continue;
    // The copy is made while the flag is still set and the original is cleared after it, so the
    // selection passes to the copies. From A, B, C with B and C selected comes A, B, C, B, C with
    // the last two selected and selected_event 4.
    cue_event_info copy = c->event_list[i];
    c->event_list[i].selected = false;
    c->event_list.push_back(std::move(copy));
  }
  c->selected_event = static_cast<std::int32_t>(c->event_list.size()) - 1;
  update_edit_view();
  focus(find_editor_item<oglui::list>(offset::event_list, oglui::type_list));
}

// Serves both the answer to the question and the menu command, which sets the integer value to 1
// itself.
void cue_interface::delete_selected_events(const oglui::event& e) {
  cue* c = find_cue(selected_cue_id);
  if (e.i_value == 1 && c != nullptr) {
    push(make_undo_action());
    std::erase_if(c->event_list, [](const cue_event_info& step) { return step.selected; });
    const auto count = static_cast<std::int32_t>(c->event_list.size());
    // Keeps the leading index inside the shortened list. With five events, the last two deleted
    // and index 4, it becomes 2, and that event is then flagged as selected. An emptied list gives
    // -1, and nothing is flagged.
    if (c->selected_event >= count) c->selected_event = count - 1;
    if (c->selected_event >= 0) c->event_list[static_cast<std::size_t>(c->selected_event)].selected = true;
    update_edit_view();
  }
  focus(find_editor_item<oglui::list>(offset::event_list, oglui::type_list));
}

void cue_interface::confirm_delete_event(const oglui::event& e) {
  const cue* c = find_cue(selected_cue_id);
  if (e.i_value != delete_key || e.network_event || c == nullptr || c->selected_event < 0 ||
      c->selected_event >= static_cast<int>(c->event_list.size()))
    return;
  confirm_deletion("Are you sure you want to delete the cue action '" +
                       c->event_list[static_cast<std::size_t>(c->selected_event)].name + "' from this project ?",
                   base_id + offset::event_list);
}

// Stores the value of a control in an event's row. The control's id encodes both row and column,
// as add_event_row builds it.
void cue_interface::on_event_row_control(const oglui::event& e) {
  cue* c = find_cue(selected_cue_id);
  const int index = e.id - base_id - offset::event_row;
  // With eight ids to a row, for example, index 19 would be row 2, column 3. The row is checked
  // against the present list, since a row's control may name an event that is no longer there.
  const int row = index / events_per_row;
  if (c == nullptr || row < 0 || row >= static_cast<int>(c->event_list.size())) return;
  cue_event_info& step = c->event_list[static_cast<std::size_t>(row)];
  switch (index % events_per_row) {
    case timing_column:
      step.execution_time.from_frames(static_cast<std::int64_t>(e.d_value));
      break;
    case delay_column:
      step.execution_delay.from_frames(static_cast<std::int64_t>(e.d_value));
      break;
    case value_column: {
      // The incoming event names the editor's control, while the stored one names the item the cue
      // drives. The value is taken over whole and the target's two ids are put back, or the cue
      // would drive its own editor row.
      const std::int32_t id = step.event.id;
      const std::string string_id = step.event.string_id;
      step.event = e;
      step.event.id = id;
      step.event.string_id = string_id;
      break;
    }
    case ease_in_column:
      step.ease_in = e.d_value;
      break;
    case ease_out_column:
      step.ease_out = e.d_value;
      break;
    default:
      break;
  }
}

void cue_interface::sort_events_by_delay() {
  cue* c = find_cue(selected_cue_id);
  if (c == nullptr) return;
  push(make_undo_action());
  std::sort(c->event_list.begin(), c->event_list.end(), [](const cue_event_info& a, const cue_event_info& b) {
    return a.execution_delay < b.execution_delay;
  });
  update_edit_view();
}

// Spaces the selected events evenly, in list order. With an offset of 10 frames, selected delays
// of 5, 50 and 7 become 15, 25 and 35: only the first keeps its own delay as the base.
void cue_interface::apply_offset() {
  cue* c = find_cue(selected_cue_id);
  if (c == nullptr) return;
  push(make_undo_action());
  timing::time step_offset;
  step_offset.from_frames(offset_frames);
  bool first = true;
  timing::time previous;
  for (cue_event_info& step : c->event_list) {
    if (!step.selected) continue;
    step.execution_delay = first ? step.execution_delay + step_offset : previous + step_offset;
    // Holds the delay just written, not the former one, so that the offsets add up from event to
    // event. Unselected events in between do not interrupt the chain.
    previous = step.execution_delay;
    first = false;
  }
  apply_view_mode();
}

}  // namespace oxel
