// The media controller's command table, its dispatch and the handlers of the
// window itself: layout, view switches and questions.
#include "oxel/media/media_controller.h"

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_view.h"

namespace oxel::media {

// dispatch works from commands_, while order_ only records the sequence. Adding the same id and
// event type twice would replace the handler in the table but list the pair twice in order_.
void media_controller::add(int offset, int event_type, handler h) {
  commands_[base_id_ + offset][event_type] = h;
  order_.emplace_back(base_id_ + offset, event_type);
}

// May be called again with another base id: the three containers are emptied first, so no entry
// for the old ids survives. base_id_ has to be set before the first add, which turns offsets into
// full ids with it; with a base of 1000, offset 52 is registered as 1052.
void media_controller::register_commands(int base_id) {
  commands_.clear();
  order_.clear();
  keep_.clear();
  base_id_ = base_id;
  using c = media_controller;
  // Event types: 0 click or menu command, 5 double click, 6 key shortcut,
  // 7 text edited, 9 resized, 10 drop, 12 value changed, 13 selection
  // changed, 14 item moved, 18 box closed, 24 menu opening, 38 column header
  // clicked, -1 message box choice. on_nothing stands for the two entries
  // that do nothing.
  add(0, 9, &c::on_layout);
  add(1, 0, &c::on_import);
  add(2, 0, &c::on_import_files);
  add(3, 0, &c::on_convert);
  add(4, 0, &c::on_refresh_library);
  add(4, 6, &c::on_refresh_library);
  add(5, 0, &c::on_cancel_refresh);
  add(6, 12, &c::on_detail_view);
  add(7, 12, &c::on_thumbnail_view);
  add(13, 12, &c::on_preview_view);
  add(12, 12, &c::on_task_view);
  add(10, 12, &c::on_hide_originals);
  add(11, 12, &c::on_group);
  add(8, 7, &c::on_search);
  add(9, 0, &c::on_settings);
  add(15, 13, &c::on_select_playlist);
  // Base + 16 is one widget with several entries, told apart by event type alone: 13 selects a
  // playlist, 14 reorders, 0 deletes, 7 takes an edited name and 10 takes dropped media.
  add(16, 13, &c::on_select_playlist);
  add(16, 14, &c::on_playlists_reordered);
  add(16, 0, &c::on_delete_playlist);  // the row's delete icon
  add(17, 0, &c::on_create_playlist);
  add(18, 0, &c::on_nothing);
  add(19, 0, &c::on_nothing);
  add(20, 0, &c::on_delete_playlist);
  add(22, 0, &c::on_duplicate_playlist);
  add(21, 0, &c::on_rename_playlist);
  add(16, 7, &c::on_playlist_name_edited);
  add(16, 10, &c::on_medias_dropped);
  add(23, 13, &c::on_media_selected);
  add(24, 13, &c::on_media_selected);
  add(23, 5, &c::on_media_double_clicked);
  add(24, 5, &c::on_media_double_clicked);
  add(23, 38, &c::on_sort);
  add(32, 13, &c::on_sort);
  add(33, 13, &c::on_sort);
  add(23, 9, &c::on_column_resized);
  // The key shortcut and the menu command share a handler, so both routes put the same question
  // before anything is deleted.
  add(25, 6, &c::on_delete_media);
  add(25, 0, &c::on_delete_media);
  add(27, 0, &c::on_force_refresh);
  add(28, 0, &c::on_remove_from_playlist);
  add(29, 0, &c::on_show_in_folder);
  add(30, 0, &c::on_sync_selected);
  add(31, 12, &c::on_column_toggled);
  add(34, 12, &c::on_thumbnail_size);
  add(35, 24, &c::on_media_menu_opening);
  add(42, 24, &c::on_task_menu_opening);
  add(45, 0, &c::on_move_tasks_on_top);
  add(46, 0, &c::on_cancel_tasks);
  add(43, 0, &c::on_retry_tasks);
  add(44, 0, &c::on_remove_tasks);
  add(49, 0, &c::on_pause_all);
  add(50, 0, &c::on_resume_all);
  add(51, 0, &c::on_cancel_all);
  add(52, 0, &c::on_clear_tasks);
  add(53, 12, &c::on_show_completed);
  for (const int offset : {54, 55, 56, 179, 57}) add(offset, 12, &c::on_setting_changed);  // import and conversion options
  add(58, 13, &c::on_setting_changed);  // Conversion codec
  add(62, 13, &c::on_setting_changed);  // Frame-Rate (Override)
  for (const int offset : {59, 60, 61}) add(offset, 12, &c::on_setting_changed);  // size limits, GPU conversion
  for (const int offset : {63, 64, 65, 66, 70}) add(offset, 13, &c::on_setting_changed);  // conversion choices
  add(67, 12, &c::on_setting_changed);  // Keyframe interval
  add(68, 12, &c::on_setting_changed);  // Quality
  add(69, 13, &c::on_setting_changed);  // Alpha Resolution
  for (const int offset : {176, 177, 178}) add(offset, 12, &c::on_setting_changed);  // bit rate, quality, key frames
  add(71, -1, &c::on_dialog_answered);
  add(71, 18, &c::on_dialog_answered);
  add(72, 12, &c::on_apply_to_next_changed);
  add(14, 0, &c::on_show_errors);
  add(36, 0, &c::on_play);
  add(37, 0, &c::on_mute_audio);
  add(38, 12, &c::on_preview_position);
  add(74, 12, &c::on_setting_changed);  // Task Group Selection
  add(76, 13, &c::on_setting_changed);  // splitting object
  // Full ids are stored, not offsets, because dispatch compares them with the id the event
  // carries.
  for (const int offset : {52, 74, 76}) keep_.insert(base_id_ + offset);
}

// Null means that either the id or this event type on it has no entry. Base + 4, for example, is
// bound for types 0 and 6, so type 12 on it gives null and dispatch leaves the event alone.
media_controller::handler media_controller::find_handler(int id, int event_type) const {
  const auto item = commands_.find(id);
  if (item == commands_.end()) return nullptr;
  const auto found = item->second.find(event_type);
  return found == item->second.end() ? nullptr : found->second;
}

bool media_controller::dispatch(oglui::event& e) {
  const handler h = find_handler(e.id, e.event_type);
  if (!h) return false;
  // The id is saved before the call because the handler receives the event by reference and may
  // change it; the test against keep_ must use the id the event came with.
  const int id = e.id;
  (this->*h)(e);
  if (keep_.count(id) == 0) e.id = oglui::invalid_id;
  return true;
}

void media_controller::on_nothing(oglui::event& e) { (void)e; }

void media_controller::on_layout(oglui::event& e) {
  // Without a media system the handler does nothing, yet dispatch still reports the event as
  // handled, because it looks only at whether an entry exists. The same holds for the other
  // handlers here that need the system.
  if (media_system* system = get_media_system())
    system->get_view().layout_panels(static_cast<int>(e.a_data), static_cast<int>(e.b_data));
}

namespace {

// Copies the view's preferences, changes one field and writes them back.
template <class Change>
void change_preferences(media_system* system, Change change) {
  if (!system) return;
  media_view& view = system->get_view();
  // The change is made on a copy, so the view still holds its old preferences when set_preferences
  // is called with the complete new set. Writing to view.preferences directly would bypass that
  // call. `change` runs before this function returns, which is why the handlers' lambdas can
  // capture the event or a local by reference.
  media_view_preferences changed = view.preferences;
  change(changed);
  view.set_preferences(changed);
}

}  // namespace

// The event's value is ignored: an event from this widget selects mode 0 even if it reports being
// switched off. Detail and thumbnail view are two values of one field, so choosing one leaves the
// other.
void media_controller::on_detail_view(oglui::event& e) {
  (void)e;
  change_preferences(get_media_system(), [](media_view_preferences& p) { p.view_mode = 0; });
}

void media_controller::on_thumbnail_view(oglui::event& e) {
  (void)e;
  change_preferences(get_media_system(), [](media_view_preferences& p) { p.view_mode = 1; });
}

// Unlike the two view modes, the preview and task panels follow the event's flag and are shown or
// hidden independently of each other.
void media_controller::on_preview_view(oglui::event& e) {
  change_preferences(get_media_system(), [&e](media_view_preferences& p) { p.preview_view_visible = e.b_value; });
}

void media_controller::on_task_view(oglui::event& e) {
  change_preferences(get_media_system(), [&e](media_view_preferences& p) { p.task_view_visible = e.b_value; });
}

void media_controller::on_hide_originals(oglui::event& e) {
  change_preferences(get_media_system(), [&e](media_view_preferences& p) { p.hide_original_format = e.b_value; });
}

void media_controller::on_group(oglui::event& e) {
  change_preferences(get_media_system(),
                     [&e](media_view_preferences& p) { p.regroup_medias_by_base_name = e.b_value; });
}

void media_controller::on_search(oglui::event& e) {
  change_preferences(get_media_system(), [&e](media_view_preferences& p) { p.search_text = e.s_value; });
}

// Serves three widgets and tells the request apart by string_id. An empty one sets property and
// direction together; "sort_by" and "sort_direction" change one of them and keep the other as the
// preferences have it. With another string_id nothing is written.
void media_controller::on_sort(oglui::event& e) {
  media_system* system = get_media_system();
  if (!system) return;
  media_sorting_preferences sorting = system->get_view().preferences.sorting_preferences;
  if (e.string_id.empty()) {
    sorting.property_type = get_property_type_from_title(e.s_value);
    sorting.ascending = e.b_value;
  } else if (e.string_id == "sort_by") {
    sorting.property_type = get_property_type_from_title(e.s_value);
  } else if (e.string_id == "sort_direction") {
    // Any text other than "Up" means descending.
    sorting.ascending = e.s_value == "Up";
  } else {
    return;
  }
  // A property of -1 is never stored. The test also covers a change of direction: while the
  // current property is -1, the new direction is dropped with it.
  if (sorting.property_type == -1) return;
  change_preferences(system, [&sorting](media_view_preferences& p) { p.sorting_preferences = sorting; });
}

void media_controller::on_play(oglui::event& e) {
  (void)e;
  if (media_system* system = get_media_system()) system->get_view().preview.toggle_play();
}

void media_controller::on_mute_audio(oglui::event& e) {
  (void)e;
  if (media_system* system = get_media_system()) system->get_view().preview.toggle_mute();
}

void media_controller::on_preview_position(oglui::event& e) {
  if (media_system* system = get_media_system()) system->get_view().preview.seek(e.d_value);
}

void media_controller::on_settings(oglui::event& e) {
  (void)e;
  if (media_system* system = get_media_system()) system->get_view().settings.open();
}

// The event is passed on whole because this handler is bound to many widgets, and its id is what
// tells which of them changed.
void media_controller::on_setting_changed(oglui::event& e) {
  if (media_system* system = get_media_system()) system->get_view().settings.on_edit(e);
}

// Bound to two event types. A message box choice (-1) carries the answer in i_value, so a choice
// of 2 is passed on as 2; a closed box (18) carries none and is passed on as -1.
void media_controller::on_dialog_answered(oglui::event& e) {
  if (media_system* system = get_media_system())
    system->get_view().dialogs.answer(e.event_type == -1 ? e.i_value : -1);
}

// Only stores the flag; the pending question stays open until on_dialog_answered runs.
void media_controller::on_apply_to_next_changed(oglui::event& e) {
  if (media_system* system = get_media_system()) system->get_view().dialogs.apply_to_next = e.b_value;
}

}  // namespace oxel::media
