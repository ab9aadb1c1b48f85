#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "oxel/media/media.h"
#include "oxel/media/media_task.h"
#include "oxel/media/media_view.h"
#include "oxel/picture/picture.h"
#include "oxel/xml_stream.h"

namespace oxel {
class file_sequence;
class media_playlist_interface;
}

namespace oxel::oglui {
class container;
struct event;
}

namespace oxel::media {

class media_conflict_panel;
class media_system;
class media_task_import;

// The orders in which the playlist view lists media items.
enum class playlist_sort {
  by_name,      // names in alphabetical order, case ignored
  by_duration,  // shortest first
  by_type,      // media type, then name
  none,         // the order of the playlist
};

// The media panel's module: answers the show's questions about playlists from
// the media library and the cue system's playlists, and hands media tasks on.
// Only the playlist listing and the posting of tasks exist so far.
class media_system_module {
 public:
  // A task handed to post_task, with its forwarding flag (also sent to the
  // other servers).
  struct posted_task {
    std::shared_ptr<media_task> task;
    bool forward = false;
  };

  // The module the media system builds: without the cue system's playlists.
  explicit media_system_module(const media_system& system) : system_(system), playlists_(nullptr) {}
  media_system_module(const media_system& system, const media_playlist_interface& playlists)
      : system_(system), playlists_(&playlists) {}

  using task_sink = std::function<void(std::shared_ptr<media_task> task, bool forward)>;

  // Hands a task to the task manager; an empty task posts nothing. Until the
  // media system is started the tasks wait here in posting order.
  void post_task(std::shared_ptr<media_task> task, bool forward);
  // Where posted tasks go from now on (the started media system's task
  // manager); the tasks waiting so far go there first. Empty: they wait again.
  void set_task_sink(task_sink sink);
  std::vector<posted_task> get_posted_tasks() const;
  // Takes the waiting tasks out, oldest first.
  std::vector<posted_task> take_posted_tasks();

  // The playlist view's current sort preference; by name until changed.
  playlist_sort get_sort_preference() const { return sort_; }
  void set_sort_preference(playlist_sort sort) { sort_ = sort; }

  // Replaces `out` with the library's items for the entries of the playlist
  // named `playlist_name` (the first user playlist of that name, else a
  // built-in one; none without the cue system's playlists), keeping those whose name holds every word of `search`
  // (all when empty), sorted by the sort preference. Entries whose media the
  // library does not know are left out. False, `out` empty, when no playlist
  // has the name.
  bool get_playlist_medias(const std::string& playlist_name, std::vector<media>& out,
                           const std::string& search) const;

  // ---- Task lists, queues, finished tasks, thumbnails and view of the media
  // manager window. The set accessors of the playlist names are the library's
  // get_system_playlist_names and get_user_playlist_names; the media files of
  // an item go with delete_media_files (media_utils.h).

  // The module's three task lists: the tasks shown as ended, the pending
  // ones and the running ones.
  static constexpr int ended_list = 0;
  static constexpr int pending_list = 1;
  static constexpr int running_list = 2;

  // The media system whose library, records and view the operations below
  // use (the media system sets itself); reported when missing.
  void set_media_system(media_system* system) { media_system_ = system; }
  // Appends to one list (0 to 2); a null task or another list is ignored.
  void add_task(int list, std::shared_ptr<media_task> task);
  std::vector<std::shared_ptr<media_task>> get_tasks(int list) const;
  // The three lists in order.
  std::vector<std::shared_ptr<media_task>> get_all_tasks() const;
  // Empties the ended list; with `keep_finished` a done task (state 3) whose
  // id still has a record in the media system stays.
  void prune_tasks(bool keep_finished);
  // The ids selected in the task view.
  void set_selected_task_ids(std::set<std::string> ids);
  std::set<std::string> get_selected_task_ids() const;
  // Takes the selected tasks out of the ended (pending) list; a done task
  // with a record stays in the ended list under `keep_finished`.
  void prune_tasks_by_ids(bool keep_finished);
  void prune_pending_tasks_by_ids();
  // Whether a list changed since the task view last cleared the flag.
  bool is_task_view_dirty() const;
  void clear_task_view_dirty();

  // Posts pause tasks for the categories 0, 1, 2 and 3 in that order, then
  // marks the queues paused.
  void pause_all_queues();
  bool are_queues_paused() const;
  // What finished pause and resume tasks pass their category to.
  using category_function = std::function<void(std::uint32_t category)>;
  void set_queue_functions(category_function pause, category_function resume);

  // A finished task: move-on-top, cancel and force-error tasks act on the
  // pending tasks of their ids (the first moves them to the front, the others
  // move them to the ended list); pause and resume tasks pass their category
  // on; other kinds change nothing.
  void on_task_finished(const std::shared_ptr<media_task>& task);
  // A task received as a "task" element (its "type" and its record): rebuilt,
  // made not undoable here and posted without forwarding. Anything else is ignored.
  void on_task_text(const xml_stream& element);

  // The library playlist's items (system first, then user), those matching
  // the search when it is given or the filter flag is set, sorted by the sort
  // preference.
  std::vector<media> get_library_playlist_medias(const std::string& playlist_name, const std::string& search) const;
  void set_filter_flag(bool on) { filter_flag_ = on; }

  // An item's thumbnail: for a name the library lacks the default of key -1,
  // else its own thumbnail or the default of its media kind; when none is
  // there a 1 x 1 black picture.
  picture<3> get_thumbnail(const std::string& media_name) const;

  // Stores the view preferences in the media system's view, refreshes it and
  // raises the four panels' refresh flags.
  void set_view_preferences(const media_view_preferences& preferences);
  media_view_preferences get_view_preferences() const;
  // The refresh flags of the playlist, detail, thumbnail and task panels.
  std::array<bool, 4> take_panel_refresh_flags();

  // Erases the task's record in the media system.
  void forget_task_record(const std::string& task_id);

  // The label of a task kind code ("Import Media" for 0); empty for the
  // control kinds and unknown codes.
  static std::string get_task_kind_name(int kind);


  // ---- Import of selected files, conflicts, pausing and resuming
  // (media_import_files.cpp).

  // Turns each path into an import task (an image sequence of `sequences`
  // whose path it is into a sequence import) chained with the work the
  // preferences ask for: conversion (then deletion of the imported file and a
  // library refresh), model loading, APK installation. With `conflict_check`
  // a name the library already holds goes to the conflict dialog; the others
  // are posted with forwarding. Paths without a destination folder for their
  // kind, with an unknown extension or without their sequence are skipped.
  void import_files(const std::vector<std::string>& paths, const std::vector<file_sequence>& sequences,
                    bool conflict_check);
  // Queues the question for an import of a name the library holds: the
  // answers post the import (an image sequence merged or overwritten) or
  // only the playlist task (keep the existing media), or nothing.
  void open_conflict_dialog(std::shared_ptr<media_task_import> import, std::shared_ptr<media_task> playlist_task,
                            std::int32_t kind, const std::string& name);
  // The conflict dialog's panel; its choices post through post_task.
  media_conflict_panel& get_conflict_panel();
  // On the page titled "Task List": posts pause tasks for categories 0 to 3
  // (the import lanes and the conversions), forwarded; the paused flag is
  // left alone (the application's pause sets it). Any other page: nothing.
  void pause_all_tasks(const std::string& page_title);
  // Posts resume tasks for categories 0 to 3, forwarded, and clears the
  // paused flag (are_queues_paused).
  void resume_all_tasks();

  // The toolkit events of the media manager's items: one callback per item
  // id and event type, on the main thread. Registering again replaces it.
  using event_callback = std::function<void(oglui::event&)>;
  void register_event_callback(int item_id, int event_type, event_callback callback);
  // Drops every callback of the item (a callback may drop its own item).
  void unregister_event_callbacks(int item_id);
  bool is_item_registered(int item_id) const { return event_callbacks_.count(item_id) != 0; }
  // Calls the callback of the event's item id and event type and claims the
  // event; when the item is no longer registered after the call, the
  // event's id becomes the anonymous id so that no later handler acts on it.
  // An item id or event type without a callback is not claimed.
  bool oglui_callback(oglui::event& e);
  // The per-frame update (media_file_manager_panel.cpp): the show tells
  // it every frame whether the File Manager window is displayed. Until the
  // media manager's views come there is nothing queued to hand on nor a view
  // to refresh; the state is kept and the calls counted.
  void update(bool file_manager_displayed);
  bool is_panel_displayed() const { return panel_displayed_; }
  int get_update_count() const { return update_count_; }
  // The file manager panel with its items numbered from `id_base`: a
  // container without title bar named "File Manager" (id `id_base`), for
  // the caller's window to own. Until the media manager's views come it is empty.
  oglui::container* build_file_manager(int id_base);
  // Empties the command table (every event callback) and registers the
  // media manager's commands for the items from `id_base`; the media
  // manager's views bring their commands, none is registered yet.
  void register_commands(int id_base);
  int get_commands_id_base() const { return commands_id_base_; }
  int get_file_manager_id_base() const { return file_manager_id_base_; }

 private:
  std::map<int, std::map<int, event_callback>> event_callbacks_;
  bool panel_displayed_ = false;
  int update_count_ = 0;
  int commands_id_base_ = -1;
  int file_manager_id_base_ = -1;
  // Sorts by the sort preference.
  void sort_items(std::vector<media>& items) const;
  bool system_ready() const;
  // Posts one task of kind T per category 0 to 3, in that order.
  template <class T>
  void post_category_tasks(bool forward);

  media_system* media_system_ = nullptr;
  mutable std::mutex lists_mutex_;
  std::array<std::vector<std::shared_ptr<media_task>>, 3> task_lists_;
  std::set<std::string> selected_task_ids_;
  bool task_view_dirty_ = false;
  bool queues_paused_ = false;
  category_function pause_function_;
  category_function resume_function_;
  bool filter_flag_ = false;
  std::array<bool, 4> panel_refresh_{};

  const media_system& system_;
  const media_playlist_interface* playlists_;
  mutable std::mutex tasks_mutex_;
  task_sink sink_;
  std::vector<posted_task> posted_;
  playlist_sort sort_ = playlist_sort::by_name;
  std::shared_ptr<media_conflict_panel> conflicts_;  // made on first use
};

}  // namespace oxel::media
