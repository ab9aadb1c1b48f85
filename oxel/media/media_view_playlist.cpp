// The playlists panel of the media manager window.
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/media_task.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/media/media_view.h"

namespace oxel::media {

oglui::widget* media_view_playlist::build(int base_id) {
  base_id_ = base_id;
  root_ = new oglui::widget("Playlist", oglui::invalid_id, visible_, true, true);
  root_->set_min_size(180, 300);
  auto* system = new oglui::list("System Playlists", base_id + system_playlists_offset, true, false, true);
  system->set_items_size(180, 24);
  root_->add_item(system);
  auto* separator = new oglui::line(180, 24, 1.0f, false, oglui::invalid_id);
  separator->set_style(2);
  root_->add_item(separator);
  auto* buttons = new oglui::widget("", oglui::invalid_id, true, false, true);
  buttons->set_layout_mode(1);
  auto* create = new oglui::button("Create Playlist", base_id + create_playlist_offset);
  create->set_tooltip("Create Playlist");
  create->set_style(60);
  create->set_size(32, 32);
  buttons->add_item(create);
  root_->add_item(buttons);
  auto* user = new oglui::list("User Playlists", base_id + user_playlists_offset, true, false, true);
  user->set_items_size(180, 24);
  user->set_editable(true);
  user->set_items_draggable(true);
  user->set_allow_internal_drops(true);
  user->set_accept_drops(true);
  user->set_drop_ids({base_id + media_view_detail::table_offset, base_id + media_view_thumbnail::list_offset});
  if (!menu_) {
    menu_ = std::make_shared<oglui::contextual_menu>("", oglui::invalid_id);
    const std::pair<const char*, int> entries[] = {{"Duplicate playlist", duplicate_playlist_offset},
                                                   {"Rename playlist", rename_playlist_offset},
                                                   {"Delete playlist", delete_playlist_offset}};
    for (const auto& [label, offset] : entries) {
      oglui::menu_button entry(label, base_id + offset);
      entry.set_size(180, 24);
      menu_->add_button(entry);
    }
  }
  user->set_item_contextual_menu(menu_);
  root_->add_item(user);
  return root_;
}

void media_view_playlist::on_notification(const std::shared_ptr<notification_object>& payload) {
  if (!payload || payload->get_type_name() != media_task_notification::type_name) return;
  const auto& note = static_cast<const media_task_notification&>(*payload);
  const std::shared_ptr<media_task>& task = note.get_task();
  if (task && note.get_code() == media_task_notification::code_done && task->get_type() >= 6 &&
      task->get_type() <= 13)
    dirty = true;
}

}  // namespace oxel::media
