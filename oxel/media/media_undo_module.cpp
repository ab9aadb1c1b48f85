/*
 * Turns finished media tasks into undo actions and replays those actions as new tasks. A done
 * notification reaches process_notification_object, which stores the task and its inverse as XML
 * and pushes the action to the undo manager. Replaying goes the other way: apply_action rebuilds a
 * task from the undo data and posts it to the task manager. The layout written by task_data is the
 * one apply_action expects.
 */
#include "oxel/media/media_undo_module.h"

#include "oxel/log_stream.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace oxel::media {
namespace {

xml_stream_ptr task_data(const media_task& task) {
  xml_stream_ptr root = xml_stream::create("root");
  root->add_child(xml_stream::make_shared_element("type", std::to_string(task.get_type())));
  root->add_child(task.to_xml());
  return root;
}

}  // namespace

std::unique_ptr<undo_action> make_task_undo_action(undoable_object& owner, const media_task* task) {
  if (!owner.is_undo_enabled()) return nullptr;
  if (!task || !task->is_undoable()) return nullptr;
  // The inverse is asked for once the task is done, and both tasks are stored as XML, so the
  // action keeps no pointer to either.
  const std::shared_ptr<media_task> inverse = task->get_inverse_task();
  if (!inverse) return nullptr;
  auto action = std::make_unique<undo_action>(&owner, task->get_name(), task->get_name());
  action->set_undo_data(task_data(*inverse));
  action->set_redo_data(task_data(*task));
  return action;
}

media_undo_module::media_undo_module() : queued_notification_listener(media_task_manager::notifier_name) {}

// Unsubscribes before the base classes are torn down, while the object can still receive a
// notification.
media_undo_module::~media_undo_module() { unsubscribe(); }

// apply_action reads only the undo data, so swapping the two sets is what makes a redo: applying
// the swapped action posts the original task.
std::unique_ptr<undo_action> media_undo_module::make_inverse_action(const undo_action& action) {
  auto inverse = std::make_unique<undo_action>(this, action.get_name(), action.get_label());
  inverse->set_undo_data(action.get_redo_data());
  inverse->set_redo_data(action.get_undo_data());
  return inverse;
}

void media_undo_module::apply_action(const undo_action& action) {
  const xml_stream_ptr data = action.get_undo_data();
  // The type is needed before the task can be built, since it selects the kind to create. Missing
  // data, a missing element and an unreadable number all end in the same logged error, with
  // nothing posted.
  int type = -1;
  const xml_stream_ptr type_element = data ? data->find_child("type") : nullptr;
  if (!type_element || !type_element->parse_current_value(type)) {
    log_error.begin_message("media") << "media_undo_module : undo data without a task type" << log_end;
    return;
  }
  std::shared_ptr<media_task> task = create_media_task(type, *data);
  if (!task) {
    log_error.begin_message("media") << "media_undo_module : no task of type " << type << " to undo with"
                                     << log_end;
    return;
  }
  // Must come before posting: when this task finishes, make_task_undo_action sees the cleared flag
  // and returns null.
  task->set_undoable(false);
  if (media_system* system = get_media_system()) system->get_task_manager().post_task(task, true);
}

void media_undo_module::process_notification_object(const notifier*,
                                                    const std::shared_ptr<notification_object>& payload) {
  if (!payload || payload->get_type_name() != media_task_notification::type_name) return;
  const auto& note = static_cast<const media_task_notification&>(*payload);
  // Cancelled and failed tasks also count as finished, but they leave no undo action.
  if (note.get_code() != media_task_notification::code_done) return;
  if (std::unique_ptr<undo_action> action = make_task_undo_action(*this, note.get_task().get()))
    singleton<undo_manager>::get_instance()->push_action(std::move(action));
}

}  // namespace oxel::media
