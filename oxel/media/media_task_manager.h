#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "oxel/media/media_task_executor.h"
#include "oxel/notifier.h"
#include "oxel/threading/timer.h"

namespace oxel::media {

class media_system;
class media_task;

// Queues the media tasks and runs them on the executors by category. Every
// 100 ms its tick hands the next waiting task of a category to an idle
// executor of that category, collects finished runs and reports them through
// the notifier "MEDIA_TASK_MANAGER" (codes of media_task_notification).
// Control tasks (category 8: move to top, cancel, force error, pause, resume)
// act on the queue at once when posted.
class media_task_manager {
 public:
  static constexpr const char* notifier_name = "MEDIA_TASK_MANAGER";
  // Notification codes besides posted (0), progress (4) and the three ends.
  static constexpr int code_released = 1;
  static constexpr int code_cancelled = 9;
  static constexpr int code_failed = 10;
  static constexpr int code_list_empty = 7;
  static constexpr int stop_polls = 50;

  media_task_manager();
  // Stops.
  ~media_task_manager();
  media_task_manager(const media_task_manager&) = delete;
  media_task_manager& operator=(const media_task_manager&) = delete;

  // Builds the ten executors (three import lanes, three conversions, APK,
  // refresh, library, preferences), gives them the media system and starts
  // the tick timer. With `run_timer` false the tick runs only when called.
  void initialize(media_system* system, bool run_timer = true);
  // Stops the timer, drops the waiting tasks, cancels the running ones and
  // waits for the executors (at most 50 looks 100 ms apart).
  void stop();

  // A new task waits for its executor (state 0, notification 0); a control
  // task acts at once. Null is ignored.
  void post_task(const std::shared_ptr<media_task>& task);
  void tick();

  // Cancels (state 4) or fails (state 5) the task of that id: a waiting one
  // leaves the queue for the finished list with notification 9 (10); a
  // running one gets the state and its executor ends it.
  void cancel_task(const std::string& id);
  void force_error_on_task(const std::string& id);
  void move_task_on_top(const std::string& id);
  // Pause or resume the tasks of a category: running ones get state 2 (1);
  // waiting ones are not started meanwhile.
  void pause_category(std::uint32_t category);
  void resume_category(std::uint32_t category);
  // Pause (resume) the three import lanes and set (clear) the paused flag.
  void pause_all();
  void resume_all();
  bool is_paused() const;

  const notifier& get_notifier() const { return notifier_; }
  std::size_t get_executor_count() const;
  media_task_executor* get_executor(std::size_t index) const;
  std::vector<std::shared_ptr<media_task>> get_pending_tasks() const;
  std::vector<std::shared_ptr<media_task>> get_running_tasks() const;
  std::vector<std::shared_ptr<media_task>> get_finished_tasks() const;
  // Test seam: replaces the executors (before any tick).
  void set_executors(std::vector<std::unique_ptr<media_task_executor>> executors);
  // Test seam: the wait between two looks of stop (100 ms).
  void set_stop_poll_ms(int ms) { stop_poll_ms_ = ms; }

 private:
  struct note {
    int code;
    std::shared_ptr<media_task> task;
  };
  void send(std::vector<note>& notes);
  void end_waiting_task(const std::string& id, int state, int code, std::vector<note>& notes);

  notifier notifier_{notifier_name};
  timer timer_{100};
  mutable std::recursive_mutex mutex_;
  bool paused_ = false;
  std::set<std::uint32_t> paused_categories_;
  std::vector<std::shared_ptr<media_task>> pending_;
  std::vector<std::shared_ptr<media_task>> running_;
  std::vector<std::shared_ptr<media_task>> finished_;
  std::vector<std::unique_ptr<media_task_executor>> executors_;
  int stop_poll_ms_ = 100;
};

}  // namespace oxel::media
