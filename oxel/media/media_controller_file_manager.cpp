// The media controller's file manager commands: library refresh, selection,
// columns, thumbnail size, the media list's menu and its commands on the
// selected media, and the errors of the media tasks.
#include <mutex>
#include <set>
#include <string>

#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_level.h"
#include "oxel/media/media_controller.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_pickers.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_view.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/system/win32/file_facts.h"

namespace oxel::media {
namespace {

// The mutex and the opener are function-local statics, created on first use. An opener can thus be
// installed during another file's static initialisation without depending on the order in which
// files are initialised.
std::mutex& opener_mutex() {
  static std::mutex mutex;
  return mutex;
}

media_controller::log_view_opener& opener() {
  static media_controller::log_view_opener function;
  return function;
}

}  // namespace

// The opener is shared by all controllers, and a new one replaces the last. Installing an empty
// function turns "Show Error(s)" into a command that does nothing.
void media_controller::set_log_view_opener(log_view_opener function) {
  std::lock_guard lock(opener_mutex());
  opener() = std::move(function);
}

void media_controller::on_refresh_library(oglui::event& e) {
  (void)e;
  media_system* system = get_media_system();
  if (!system) return;
  // The monitored directories are read from the preferences at each request, so a change to them
  // counts from the next refresh on.
  system->get_task_manager().post_task(
      std::make_shared<media_task_refresh_library>(system->get_system_preferences().monitored_directories), true);
}

void media_controller::on_cancel_refresh(oglui::event& e) {
  if (media_system* system = get_media_system())
    system->get_task_manager().post_task(std::make_shared<media_task_cancel_task>(e.string_id), true);
}

// Single and double clicks differ only in the flag set on the task. The selection is not changed
// here but by the posted task, so code that runs right after this call may still see the old one.
void media_controller::select_medias(const oglui::event& e, bool double_click) {
  media_system* system = get_media_system();
  if (!system) return;
  // The names arrive in one string: "a.mov|b.mov" gives two. '|' can serve as separator because
  // Windows does not allow it in file names.
  const std::vector<std::string> names = string_utils::split(e.s_data, '|', false);
  auto task = std::make_shared<media_task_select_medias>();
  task->set_media_names({names.begin(), names.end()});
  task->set_double_click_selection(double_click);
  system->get_task_manager().post_task(task, true);
}

void media_controller::on_media_selected(oglui::event& e) { select_medias(e, false); }

void media_controller::on_media_double_clicked(oglui::event& e) { select_medias(e, true); }

void media_controller::on_column_resized(oglui::event& e) {
  media_system* system = get_media_system();
  if (!system || e.mouse_state == 3) return;
  system->get_view().detail.set_column_width(get_property_type_from_title(e.s_value),
                                             static_cast<std::uint32_t>(e.d_value));
}

// The column's title comes in string_id here, while on_column_resized finds it in s_value. The
// change is made for the current playlist.
void media_controller::on_column_toggled(oglui::event& e) {
  media_system* system = get_media_system();
  if (!system) return;
  const media_library& library = system->get_media_library();
  system->get_view().detail.set_property_visible(library, library.get_current_playlist(),
                                                 get_property_type_from_title(e.string_id), e.b_value);
}

void media_controller::on_thumbnail_size(oglui::event& e) {
  if (media_system* system = get_media_system())
    system->get_view().thumbnail.set_thumb_size(static_cast<std::int32_t>(e.d_value));
}

// Deletes nothing itself: it prepares the whole task and attaches it to the question's "Delete"
// button. The selection and the playlist are read when the question is queued, not when it is
// answered.
void media_controller::on_delete_media(oglui::event& e) {
  (void)e;
  media_system* system = get_media_system();
  if (!system) return;
  const media_library& library = system->get_media_library();
  const std::string current = library.get_current_playlist();
  auto task = std::make_shared<media_task_delete_medias>();
  task->set_media_names(library.get_selected_medias());
  // The task gets a playlist name only when the current playlist is a user playlist; for the
  // others, such as the built-in categories, the name is left empty.
  task->set_playlist_name(library.has_user_playlist(current) ? current : std::string());
  task->set_excluded_ip_addresses(system->get_system_preferences().get_excluded_ip_addresses());
  media_dialog question;
  question.kind = "Delete";
  question.title = "Delete Media";
  question.message = "Are you sure you want to delete the selected media(s) ? This action cannot be undone.";
  question.buttons[0] = {"Delete", task, 13, nullptr};
  question.buttons[1] = {"Cancel", nullptr, 27, nullptr};
  system->get_view().dialogs.queue(std::move(question));
}

// Unlike on_refresh_library, this names the selected media in the task as well as the monitored
// directories.
void media_controller::on_force_refresh(oglui::event& e) {
  (void)e;
  media_system* system = get_media_system();
  if (!system) return;
  system->get_task_manager().post_task(
      std::make_shared<media_task_refresh_media>(system->get_media_library().get_selected_medias(),
                                                 system->get_system_preferences().monitored_directories),
      true);
}

// Does not check the kind of playlist itself; on_media_menu_opening is what disables the entry
// while the current playlist is not a user playlist.
void media_controller::on_remove_from_playlist(oglui::event& e) {
  (void)e;
  media_system* system = get_media_system();
  if (!system) return;
  const media_library& library = system->get_media_library();
  system->get_task_manager().post_task(
      make_remove_medias_from_playlist_task(library.get_selected_medias(), library.get_current_playlist()), true);
}

void media_controller::on_show_in_folder(oglui::event& e) {
  (void)e;
  media_system* system = get_media_system();
  if (!system) return;
  const media_library& library = system->get_media_library();
  const std::set<std::string> selected = library.get_selected_medias();
  // Only one file is shown, however many are selected. The set is sorted, so with "b.mov" and
  // "a.mov" selected it is "a.mov", whichever was clicked first. The empty case has to leave here,
  // as *begin() of an empty set is undefined.
  if (selected.empty()) return;
  const std::string path = get_media_path(library.get_media(*selected.begin()));
  if (win32::is_file(path)) {
    show_in_explorer(path);
    return;
  }
  // The message needs the user interface; without one the command ends silently.
  if (!singleton<oglui::oglui_interface>::exists()) return;
  auto* box = new oglui::message_box("File not found", "The file : " + path + " was not found on the local system",
                                     oglui::invalid_id, oglui::vector2i(0, 0), true,
                                     oglui::message_box_button("Ok", 0, oglui::event(), 13));
  singleton<oglui::oglui_interface>::get_instance()->push_modal_container(box, true);
}

void media_controller::on_media_menu_opening(oglui::event& e) {
  (void)e;
  media_system* system = get_media_system();
  if (!system) return;
  const media_library& library = system->get_media_library();
  // One convertible name in the selection is enough to enable the convert entry, and an empty
  // selection disables it. The test goes by the name's extension, so no file is opened.
  bool convertible = false;
  for (const std::string& name : library.get_selected_medias()) convertible = convertible || is_convertible_extension(name);
  const bool user_playlist = library.has_user_playlist(library.get_current_playlist());
  const std::shared_ptr<oglui::contextual_menu> menu = system->get_view().get_media_menu();
  // Entries are matched by full id, so the menu must have been built with the same base id as this
  // controller. Both states are set at each opening, enabled or not, so nothing lingers from an
  // earlier selection; other entries are left as they are.
  for (oglui::item* entry : menu->get_items_widget()->get_items()) {
    if (entry->get_id() == base_id_ + media_view_toolbar::convert_offset) entry->set_enabled(convertible);
    if (entry->get_id() == base_id_ + media_view::remove_from_playlist_offset) entry->set_enabled(user_playlist);
  }
}

void media_controller::on_show_errors(oglui::event& e) {
  (void)e;
  if (!get_media_system()) return;
  // The opener is copied under the lock and called after its release. A slow opener then blocks
  // nobody, and one that calls set_log_view_opener itself does not deadlock on the non-recursive
  // mutex.
  log_view_opener function;
  {
    std::lock_guard lock(opener_mutex());
    function = opener();
  }
  // The second argument is a mask with one bit per level, so this asks for the error level alone;
  // a level numbered 3 would give 8.
  if (function) function("global.media", 1u << ERROR);
}

}  // namespace oxel::media
