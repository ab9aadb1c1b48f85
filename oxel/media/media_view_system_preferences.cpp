#include "oxel/media/media_view_system_preferences.h"

#include "oxel/media/media_task.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_notification.h"

namespace oxel::media {

void media_view_system_preferences::on_notification(const std::shared_ptr<notification_object>& payload) {
  if (!payload || payload->get_type_name() != media_task_notification::type_name) return;
  const auto& note = static_cast<const media_task_notification&>(*payload);
  if (note.get_code() == media_task_notification::code_done && note.get_task() &&
      note.get_task()->get_type() == media_task_set_system_preferences::type)
    dirty = true;
}

}  // namespace oxel::media
