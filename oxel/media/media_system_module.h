#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/media/media.h"
#include "oxel/media/media_task.h"

namespace oxel {
class file_sequence;
class media_playlist_interface;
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
  // paused flag.
  void resume_all_tasks();
  bool are_tasks_paused() const;

 private:
  const media_system& system_;
  const media_playlist_interface* playlists_;
  mutable std::mutex tasks_mutex_;
  task_sink sink_;
  std::vector<posted_task> posted_;
  playlist_sort sort_ = playlist_sort::by_name;
  std::shared_ptr<media_conflict_panel> conflicts_;  // made on first use
  mutable std::mutex paused_mutex_;
  bool tasks_paused_ = false;
};

}  // namespace oxel::media
