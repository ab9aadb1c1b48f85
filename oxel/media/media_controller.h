#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "oxel/media/media_system_module.h"

namespace oxel {
class file_sequence;
}

namespace oxel::oglui {
struct event;
}

namespace oxel::media {

class media_task;
class media_task_import;

// The media system's controller: the command table that binds the events of
// the media manager window's widgets (ids from the window's base id) to their
// handlers, and the import entry with its conflict question. Handlers run on
// the main thread inside dispatch; they change nothing themselves but post
// media tasks, queue questions and write the view's preferences back.
class media_controller : public media_system_module {
 public:
  // The import file dialog answers on this item.
  static constexpr int import_files_offset = 2;
  using handler = void (media_controller::*)(oglui::event& e);

  // Empties the table, keeps `base_id` and registers the window's 84
  // commands in their order; the events of base + 52, 74 and 76 keep their
  // id once handled.
  void register_commands(int base_id);
  // Runs the handler of the event's id and event type and reports the event
  // handled; its id then becomes -999999999 unless it is one of those kept.
  // An event without an entry is left as it is (false).
  bool dispatch(oglui::event& e);
  int get_base_id() const { return base_id_; }
  // The registered (id, event type) pairs in the order of registration.
  const std::vector<std::pair<int, int>>& get_command_order() const { return order_; }
  handler find_handler(int id, int event_type) const;

  // The import entry: one import task per path (a ".seq" name imports the
  // sequence of that name), followed by the work the preferences ask for
  // (conversion, then deletion of the original and a library refresh; model
  // loading; APK installation). With `check_conflicts` a name the library
  // already holds asks the conflict question instead of posting. Paths
  // without a destination folder for their kind, with an unknown extension
  // or without their sequence are skipped.
  void import_files(const std::vector<std::string>& paths, const std::vector<file_sequence>& sequences,
                    bool check_conflicts);
  // "Sync Selected": imports the selected media again, without the conflict
  // question, so that their files go to the other servers once more. A
  // converted item sends its original; a ".vci" without one is left out with
  // a WARNING.
  void sync_selected_medias();
  // Queues the question for an import of a name the library holds: Merge or
  // Overwrite (which clears the import's merge flag first) post `import`,
  // Keep Existing posts `keep` (may be empty), Cancel nothing.
  void queue_conflict_dialog(std::shared_ptr<media_task_import> import, std::shared_ptr<media_task> keep,
                             std::int32_t kind, const std::string& name);
  // The import file chooser: the toolkit's file dialog answering on base + 2
  // ("Import file(s)", "Open"); nothing for an empty filter.
  void choose_import_files(const oglui::event& click, const std::string& filter);

  // What opens the program's log view on a channel with a level mask
  // ("Show Error(s)"); the application installs it.
  using log_view_opener = std::function<void(const std::string& channel, std::uint32_t level_mask)>;
  static void set_log_view_opener(log_view_opener opener);

 private:
  void add(int offset, int event_type, handler h);

  // The window (this file's handlers).
  void on_layout(oglui::event& e);
  void on_detail_view(oglui::event& e);
  void on_thumbnail_view(oglui::event& e);
  void on_preview_view(oglui::event& e);
  void on_task_view(oglui::event& e);
  void on_dialog_answered(oglui::event& e);
  void on_apply_to_next_changed(oglui::event& e);
  // The settings panel: "Settings" opens it, its widgets edit the preferences.
  void on_settings(oglui::event& e);
  void on_setting_changed(oglui::event& e);
  // The preview's player.
  void on_play(oglui::event& e);
  void on_mute_audio(oglui::event& e);
  void on_preview_position(oglui::event& e);
  // The tasks overview (media_controller_tasks.cpp).
  void on_task_menu_opening(oglui::event& e);
  void on_retry_tasks(oglui::event& e);
  void on_remove_tasks(oglui::event& e);
  void on_move_tasks_on_top(oglui::event& e);
  void on_cancel_tasks(oglui::event& e);
  void on_pause_all(oglui::event& e);
  void on_resume_all(oglui::event& e);
  void on_cancel_all(oglui::event& e);
  void on_clear_tasks(oglui::event& e);
  void on_show_completed(oglui::event& e);
  // The commands whose panels come later, and the entries that do nothing.
  void on_nothing(oglui::event& e);
  // Import and conversion (media_controller_import.cpp).
  void on_import(oglui::event& e);
  void on_import_files(oglui::event& e);
  void on_convert(oglui::event& e);
  void on_sync_selected(oglui::event& e);
  // The playlists (media_controller_playlists.cpp).
  void on_select_playlist(oglui::event& e);
  void on_create_playlist(oglui::event& e);
  void on_delete_playlist(oglui::event& e);
  void on_duplicate_playlist(oglui::event& e);
  void on_rename_playlist(oglui::event& e);
  void on_playlist_name_edited(oglui::event& e);
  void on_playlists_reordered(oglui::event& e);
  void on_medias_dropped(oglui::event& e);
  // The file manager (media_controller_file_manager.cpp).
  void on_refresh_library(oglui::event& e);
  void on_cancel_refresh(oglui::event& e);
  void on_hide_originals(oglui::event& e);
  void on_group(oglui::event& e);
  void on_search(oglui::event& e);
  void on_media_selected(oglui::event& e);
  void on_media_double_clicked(oglui::event& e);
  void on_sort(oglui::event& e);
  void on_column_resized(oglui::event& e);
  void on_delete_media(oglui::event& e);
  void on_force_refresh(oglui::event& e);
  void on_remove_from_playlist(oglui::event& e);
  void on_show_in_folder(oglui::event& e);
  void on_column_toggled(oglui::event& e);
  void on_thumbnail_size(oglui::event& e);
  void on_media_menu_opening(oglui::event& e);
  void on_show_errors(oglui::event& e);
  void select_medias(const oglui::event& e, bool double_click);

  std::map<int, std::map<int, handler>> commands_;
  std::vector<std::pair<int, int>> order_;
  std::set<int> keep_;
  int base_id_ = -999999999;
};

}  // namespace oxel::media
