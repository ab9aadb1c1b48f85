/*
 * Gives a part its task posting, playlist lookups and event callbacks. A posted task goes straight
 * to the sink if one is set; otherwise it waits in a queue, guarded by a mutex, until a sink is
 * set or the queue is taken. Playlist queries turn entry names into library media, filter them by
 * search words and sort them in the chosen order. Events are looked up by item id, then by event
 * type.
 */
#include "oxel/media/media_system_module.h"

#include <algorithm>
#include <utility>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/media/media_system.h"
#include "oxel/playlist.h"
#include "oxel/string_utils.h"

namespace oxel::media {

namespace {

// User playlists are searched first, so one that shares its name with a built-in playlist hides
// it.
const ::oxel::media_playlist* find_by_name(const media_playlist_interface& playlists, const std::string& name) {
  for (const ::oxel::media_playlist& playlist : playlists.get_user_playlists())
    if (playlist.name == name) return &playlist;
  // The first null ends the search, so built-in numbers must run without gaps: a playlist after a
  // gap would not be found.
  for (int number = media_playlist_interface::first_built_in_number;; ++number) {
    const ::oxel::media_playlist* built_in = playlists.get_playlist(number);
    if (!built_in) return nullptr;
    if (built_in->name == name) return built_in;
  }
}

// Names compare without case first, so "b" follows "A"; the exact name breaks ties.
bool name_before(const media& a, const media& b) {
  return string_utils::compare_ignoring_case(a.get_name(), b.get_name()) < 0;
}

}  // namespace

void media_system_module::post_task(std::shared_ptr<media_task> task, bool forward) {
  if (!task) return;
  task_sink sink;
  {
    std::lock_guard lock(tasks_mutex_);
    if (!sink_) {
      posted_.push_back({std::move(task), forward});
      return;
    }
    // The sink is copied under the lock and called outside it, so a sink that posts another task
    // does not meet a lock its own thread holds.
    sink = sink_;
  }
  sink(std::move(task), forward);
}

void media_system_module::set_task_sink(task_sink sink) {
  std::vector<posted_task> waiting;
  {
    std::lock_guard lock(tasks_mutex_);
    sink_ = std::move(sink);
    // With an empty sink the waiting tasks stay queued, and later posts join them.
    if (sink_) waiting.swap(posted_);
  }
  for (posted_task& p : waiting) sink_(std::move(p.task), p.forward);
}

std::vector<media_system_module::posted_task> media_system_module::get_posted_tasks() const {
  std::lock_guard lock(tasks_mutex_);
  return posted_;
}

// Unlike get_posted_tasks, this empties the queue, so a waiting task is handed to one taker only.
std::vector<media_system_module::posted_task> media_system_module::take_posted_tasks() {
  std::lock_guard lock(tasks_mutex_);
  std::vector<posted_task> taken;
  taken.swap(posted_);
  return taken;
}

bool media_system_module::get_playlist_medias(const std::string& playlist_name, std::vector<media>& out,
                                              const std::string& search) const {
  // The output is emptied even when the call then returns false. True with an empty list means the
  // playlist exists but no entry passed.
  out.clear();
  if (!playlists_) return false;
  const ::oxel::media_playlist* playlist = find_by_name(*playlists_, playlist_name);
  if (!playlist) return false;
  const media_library& library = system_.get_media_library();
  for (const media_playlist_item_param& entry : playlist->items) {
    media item = library.get_media(entry.name);
    // Entries the library does not know come back empty and are skipped; an entry listed twice
    // appears twice.
    if (item.empty() || !string_utils::contains_all_words(item.get_name(), search)) continue;
    out.push_back(std::move(item));
  }
  sort_items(out);
  return true;
}

void media_system_module::sort_items(std::vector<media>& items) const {
  switch (sort_) {
    case playlist_sort::by_name:
      std::stable_sort(items.begin(), items.end(), name_before);
      break;
    case playlist_sort::by_duration:
      // The sort is stable, so items of equal duration keep their playlist order.
      std::stable_sort(items.begin(), items.end(),
                       [](const media& a, const media& b) {
        return a.get_property_value<timing::time>(media_property_duration) <
               b.get_property_value<timing::time>(media_property_duration);
      });
      break;
    case playlist_sort::by_type:
      std::stable_sort(items.begin(), items.end(), [](const media& a, const media& b) {
        if (a.get_media_type() != b.get_media_type()) return a.get_media_type() < b.get_media_type();
        return name_before(a, b);
      });
      break;
    case playlist_sort::none:
      break;
  }
}

}  // namespace oxel::media

namespace oxel::media {

void media_system_module::register_event_callback(int item_id, int event_type, event_callback callback) {
  // Registering the same item and event type again replaces the earlier callback.
  event_callbacks_[item_id][event_type] = std::move(callback);
}

void media_system_module::unregister_event_callbacks(int item_id) { event_callbacks_.erase(item_id); }

bool media_system_module::oglui_callback(oglui::event& e) {
  const auto item = event_callbacks_.find(e.id);
  if (item == event_callbacks_.end()) return false;
  const auto found = item->second.find(e.event_type);
  if (found == item->second.end() || !found->second) return false;
  // The id is saved first because the callback receives the event by reference and may change it.
  const int id = e.id;
  // A copy: the callback may drop its own entry.
  const event_callback callback = found->second;
  callback(e);
  // If the callback removed item 7, say, the event leaves with invalid_id instead of 7, yet still
  // counts as handled.
  if (!is_item_registered(id)) e.id = oglui::invalid_id;
  return true;
}

}  // namespace oxel::media
