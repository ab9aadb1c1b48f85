#pragma once

#include <memory>
#include <string>

#include "oxel/media/media_task.h"
#include "oxel/notification_object.h"

namespace oxel::media {

// What the media task manager sends about a task: its kind (0 posted, 1 a
// finished task dropped, 2 moved to the front, 3 started, 4 progress, 5
// paused, 6 resumed, 7 the last finished task dropped, 8 done, 9 cancelled,
// 10 failed; above 7 the task has finished) and the task.
class media_task_notification : public notification_object {
 public:
  static constexpr const char* type_name = "MEDIA_TASK_NOTIFICATION_TYPE";
  static constexpr int code_posted = 0;
  static constexpr int code_released = 1;
  static constexpr int code_moved_on_top = 2;
  static constexpr int code_started = 3;
  static constexpr int code_progress = 4;
  static constexpr int code_paused = 5;
  static constexpr int code_resumed = 6;
  static constexpr int code_list_empty = 7;
  static constexpr int code_done = 8;
  static constexpr int code_cancelled = 9;
  static constexpr int code_failed = 10;

  media_task_notification(int code, std::shared_ptr<media_task> task) : code_(code), task_(std::move(task)) {}
  std::string get_type_name() const override { return type_name; }
  int get_code() const { return code_; }
  bool is_finished() const { return code_ > 7; }
  const std::shared_ptr<media_task>& get_task() const { return task_; }

 private:
  int code_;
  std::shared_ptr<media_task> task_;
};

}  // namespace oxel::media
