#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/media/media_system_module.h"
#include "oxel/media/media_task_executor.h"
#include "oxel/notifier.h"
#include "oxel/threading/timer.h"

namespace oxel::media {

class media_task;

// Queues the media tasks and runs them on the executors by category. Posted
// tasks wait in the pending queue (also before the executors exist); every
// 100 ms the periodic step runs the scheduling step of each executor: an idle
// one takes the first pending task of its category, a running or paused one
// has its state mirrored into its task, a finished one hands its task to the
// outcome handling. Finished tasks stay in the finished list while anything
// else holds them. Every change is reported through the notifier
// "MEDIA_TASK_MANAGER" (kinds of media_task_notification). Control tasks
// (category 8: move on top, cancel, force error, pause, resume) act at once
// when posted and are neither queued nor reported.
class media_task_manager : public media_system_module {
 public:
  static constexpr const char* notifier_name = "MEDIA_TASK_MANAGER";
  static constexpr int stop_polls = 50;

  media_task_manager();
  // Stops.
  ~media_task_manager() override;

  // Builds the ten executors when there are none (three import lanes, three
  // conversions, APK, refresh, library, preferences), gives each the media
  // system and starts the 100 ms timer (unless switched off).
  void initialize() override;
  // Stops the timer, drops the waiting tasks, cancels the running ones and
  // waits for the executors (at most 50 looks 100 ms apart).
  void release() override;
  // With false the periodic step runs only when called (tests, a media
  // system started without timers).
  void set_timer_enabled(bool on) { timer_enabled_ = on; }

  // Hands a task on: with `forward` to the other servers as well. A library
  // refresh is dropped while one runs and replaces the queued ones; a control
  // task acts at once; an import of a media name already queued or running is
  // dropped; any other task becomes Pending at the end of the queue and is
  // reported with kind 0. An empty task is ignored.
  void post_task(const std::shared_ptr<media_task>& task, bool forward = false);

  // The timer's step: the scheduling step of every executor in order, then
  // the finished tasks that nothing else holds are dropped (kind 1, and 7
  // for the last one).
  void run_periodic_step();
  void run_scheduling_step(media_task_executor& executor);

  // The outcome of a run: the task leaves the running list for the finished
  // list as Done (kind 8, then its follow-ups are posted), Cancelled (9) or
  // Error (an ERROR on "media.task", kind 10, then a forwarded force-error
  // task for its id).
  void on_task_done(const std::shared_ptr<media_task>& task);
  void on_task_cancelled(const std::shared_ptr<media_task>& task);
  void on_task_failed(const std::shared_ptr<media_task>& task);
  // Stores the progress and reports kind 4.
  void set_task_progress(const std::shared_ptr<media_task>& task, double progress);

  // The control operations of one task id: a pending task moves to the front
  // (kind 2); cancelling (state 4, kind 9) or failing (state 5, kind 10) a
  // pending task moves it to the finished list, a running one only gets the
  // state and its executor ends it.
  void move_task_on_top(const std::string& id);
  void cancel_task(const std::string& id);
  void force_error_on_task(const std::string& id);
  // The running executors of the category become paused (resume: the paused
  // ones running again); the next scheduling step tells their tasks.
  void pause_category(std::uint32_t category);
  void resume_category(std::uint32_t category);
  // Pause (resume) the three import lanes and set (clear) the paused flag:
  // the application holds the imports while it calibrates.
  void pause_all();
  void resume_all();
  bool is_paused() const;

  // The pending, running and finished task of that id, searched in this
  // order; null when none.
  std::shared_ptr<media_task> find_task(const std::string& id) const;
  // Copies taken under the manager's mutex.
  std::vector<std::shared_ptr<media_task>> get_pending_tasks() const;
  std::vector<std::shared_ptr<media_task>> get_running_tasks() const;
  std::vector<std::shared_ptr<media_task>> get_finished_tasks() const;
  // Pending, then running, then finished.
  std::vector<std::shared_ptr<media_task>> get_all_tasks() const;

  const notifier& get_notifier() const { return notifier_; }
  std::size_t get_executor_count() const;
  media_task_executor* get_executor(std::size_t index) const;
  // Test seam: replaces the executors (before initialize and any step).
  void set_executors(std::vector<std::unique_ptr<media_task_executor>> executors);
  // Test seam: the wait between two looks of release (100 ms).
  void set_stop_poll_ms(int ms) { stop_poll_ms_ = ms; }

 private:
  // Notifications are collected under the mutex and sent, in order, once it
  // is released: a listener may reach back into the manager or the network.
  struct note {
    int kind;
    std::shared_ptr<media_task> task;
  };
  class pending_notes;
  void notify(int kind, const std::shared_ptr<media_task>& task);
  void end_task(const std::string& id, int state, int kind);
  void finish(const std::shared_ptr<media_task>& task, int state, int kind);
  void set_category_state(std::uint32_t category, int from, int to);
  void run_control_task(const media_task& task);

  notifier notifier_{notifier_name};
  timer timer_{100};
  bool timer_enabled_ = true;
  mutable std::recursive_mutex mutex_;
  bool paused_ = false;
  std::vector<std::shared_ptr<media_task>> pending_;
  std::vector<std::shared_ptr<media_task>> running_;
  std::vector<std::shared_ptr<media_task>> finished_;
  std::vector<std::unique_ptr<media_task_executor>> executors_;
  // Notes waiting to be sent; depth_ counts the nested operations that hold the mutex.
  std::vector<note> notes_;
  int depth_ = 0;
  // The tasks posted by the outcome handling, once the notes are out.
  std::vector<std::pair<std::shared_ptr<media_task>, bool>> deferred_posts_;
  int stop_poll_ms_ = 100;
};

}  // namespace oxel::media
