// The playlists panel's commands: each posts one playlist task, forwarded to
// the other servers; the panel redraws once the task is done.
#include <memory>
#include <set>
#include <string>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/media/media_controller.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_utils.h"
#include "oxel/media/media_view.h"
#include "oxel/string_utils.h"

namespace oxel::media {
namespace {

// A name no system or user playlist holds, from `base` on.
std::string unique_playlist_name(const media_library& library, const std::string& base) {
  return make_unique_name(base, [&library](const std::string& name) { return library.has_playlist(name); });
}

}  // namespace

void media_controller::on_select_playlist(oglui::event& e) {
  if (media_system* system = get_media_system())
    system->get_task_manager().post_task(make_select_playlist_task(e.s_value), true);
}

void media_controller::on_create_playlist(oglui::event& e) {
  (void)e;
  media_system* system = get_media_system();
  if (!system) return;
  const std::string name = unique_playlist_name(system->get_media_library(), "New Playlist");
  system->get_task_manager().post_task(make_create_playlist_task(name, {}), true);
}

// The menu names the row it was opened on, the delete icon its own row: both
// by the row's string id. Nothing is asked.
void media_controller::on_delete_playlist(oglui::event& e) {
  if (media_system* system = get_media_system())
    system->get_task_manager().post_task(make_delete_playlist_task(e.caller_string_id), true);
}

void media_controller::on_duplicate_playlist(oglui::event& e) {
  if (media_system* system = get_media_system())
    system->get_task_manager().post_task(make_duplicate_playlist_task(e.caller_string_id), true);
}

void media_controller::on_rename_playlist(oglui::event& e) {
  (void)e;
  if (media_system* system = get_media_system()) system->get_view().playlist.start_rename();
}

// The edited row names the old playlist by its string id and carries the
// confirmed text.
void media_controller::on_playlist_name_edited(oglui::event& e) {
  media_system* system = get_media_system();
  if (!system) return;
  const std::string& old_name = e.caller_string_id;
  if (e.s_value == old_name) return;
  const std::string new_name = unique_playlist_name(system->get_media_library(), e.s_value);
  system->get_task_manager().post_task(std::make_shared<media_task_rename_playlist>(old_name, new_name), true);
}

// The moved row is the event's integer value; its target position is the
// row it was dropped at plus one when dropped below it.
void media_controller::on_playlists_reordered(oglui::event& e) {
  media_system* system = get_media_system();
  if (!system) return;
  auto task = std::make_shared<media_task_reorder_playlist>();
  task->set_indices(make_reorder_indices(e.i_value, static_cast<int>(e.a_data + e.c_data)));
  system->get_task_manager().post_task(task, true);
}

// The drag carries the media names joined by "|"; the row under the drop
// point names the playlist.
void media_controller::on_medias_dropped(oglui::event& e) {
  media_system* system = get_media_system();
  if (!system) return;
  std::set<std::string> names;
  for (const std::string& name : string_utils::split(e.caller_string_id, '|', false))
    if (!name.empty()) names.insert(name);
  system->get_task_manager().post_task(make_add_medias_to_playlist_task(names, e.s_data), true);
}

}  // namespace oxel::media
