#pragma once

#include <memory>
#include <string>

#include "oxel/media/media_system_module.h"
#include "oxel/queued_notification_listener.h"
#include "oxel/undo_action.h"
#include "oxel/undoable_object.h"

namespace oxel::media {

class media_system;
class media_task;

// The undo action of a finished task that carries an inverse task: undo data
// "root" holding the inverse's "type" and its "media_task" element, redo data
// the same of the task itself. None when the owner's undo is off, or the task
// is absent, not undoable or without an inverse.
std::unique_ptr<undo_action> make_task_undo_action(undoable_object& owner, const media_task* task);

// The media system's undo part: records the media tasks that finish with an
// inverse task as undo actions, and replays an action by posting the task its
// data describe (with its undo flag cleared, so replaying records nothing
// new). Notifications queue on any thread; update handles them on the main
// thread.
class media_undo_module : public media_system_module, public queued_notification_listener, public undoable_object {
 public:
  media_undo_module();
  ~media_undo_module() override;

  void update() override { dispatch_queued_events(); }

  std::string get_name() const override { return "File_Manager"; }
  std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override;
  void apply_action(const undo_action& action) override;
  void process_notification_object(const notifier* sender,
                                   const std::shared_ptr<notification_object>& payload) override;
};

}  // namespace oxel::media
