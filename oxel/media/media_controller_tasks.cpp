// The tasks overview's commands: its row menu acts on the tasks of the
// selected rows (the menu's caller is the table, "Task List"), its buttons on
// every task; the queue changes only through the control tasks they post.
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/media/media_controller.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_view.h"

namespace oxel::media {

void media_controller::on_task_menu_opening(oglui::event& e) {
  if (media_system* system = get_media_system()) system->get_view().tasks.show_menu_entries(e.caller_string_id);
}

void media_controller::on_retry_tasks(oglui::event& e) {
  if (media_system* system = get_media_system()) system->get_view().tasks.retry(e.caller_string_id);
}

void media_controller::on_remove_tasks(oglui::event& e) {
  if (media_system* system = get_media_system()) system->get_view().tasks.remove(e.caller_string_id);
}

void media_controller::on_move_tasks_on_top(oglui::event& e) {
  if (media_system* system = get_media_system()) system->get_view().tasks.move_on_top(e.caller_string_id);
}

void media_controller::on_cancel_tasks(oglui::event& e) {
  if (media_system* system = get_media_system()) system->get_view().tasks.cancel(e.caller_string_id);
}

void media_controller::on_pause_all(oglui::event& e) {
  if (media_system* system = get_media_system()) system->get_view().tasks.pause_all(e.string_id);
}

void media_controller::on_resume_all(oglui::event& e) {
  if (media_system* system = get_media_system()) system->get_view().tasks.resume_all(e.string_id);
}

void media_controller::on_cancel_all(oglui::event& e) {
  if (media_system* system = get_media_system()) system->get_view().tasks.cancel_all(e.string_id);
}

void media_controller::on_clear_tasks(oglui::event& e) {
  if (media_system* system = get_media_system()) system->get_view().tasks.clear(e.string_id);
}

void media_controller::on_show_completed(oglui::event& e) {
  if (media_system* system = get_media_system()) system->get_view().tasks.set_show_completed(e.b_value);
}

}  // namespace oxel::media
